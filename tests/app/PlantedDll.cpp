// A DLL planted beside a copy of Keyloom.exe, as one left in a downloads folder
// would be, under the name of a DLL a program might load (built as winmm.dll,
// version.dll, uxtheme.dll and dwmapi.dll). Loaded, it leaves a file in its folder
// named after itself: winmm.loaded for winmm.dll.

#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    std::wstring marker(path, length);
    marker.replace(marker.rfind(L'.'), std::wstring::npos, L".loaded");
    const HANDLE file =
        CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return TRUE;
}

// winmm's functions that Keyloom.exe once imported, so that a program importing them
// starts with this DLL in winmm's place.
extern "C" __declspec(dllexport) UINT WINAPI timeBeginPeriod(UINT)
{
    return 0;
}

extern "C" __declspec(dllexport) UINT WINAPI timeEndPeriod(UINT)
{
    return 0;
}
