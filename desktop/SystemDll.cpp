#include "SystemDll.h"

#include <string>

#include "RunTimeFunctions.h"

namespace keyloom::desktop {

namespace {

// Windows 8, and Windows 7 with KB2533623; older systems refuse the flag.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;

std::wstring SystemFolderPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

void LimitDllSearchToSystemFolder()
{
    if (auto* setDefault = LoadedFunction(kSetDefaultDllDirectories)) {
        // Silent by design: should it fail, the program runs on as it would have anyway.
        setDefault(kLoadLibrarySearchSystem32);
        return;
    }
    // Windows 7 without KB2533623 can take the current folder out of the search, no
    // more; the program's folder stays first.
    SetDllDirectoryW(L"");
}

SystemDll::SystemDll(const wchar_t* name) : module_(LoadLibraryExW(name, nullptr, kLoadLibrarySearchSystem32))
{
    // Where the flag is unknown, the full path names the system folder's copy.
    if (!module_ && GetLastError() == ERROR_INVALID_PARAMETER) {
        const std::wstring path = SystemFolderPath(name);
        if (!path.empty())
            module_ = LoadLibraryW(path.c_str());
    }
}

SystemDll::~SystemDll()
{
    if (module_)
        FreeLibrary(module_);
}

}  // namespace keyloom::desktop
