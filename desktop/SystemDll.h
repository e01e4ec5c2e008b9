#pragma once

#include <windows.h>

namespace keyloom::desktop {

// Players start Keyloom.exe from wherever they saved it, often a downloads folder,
// which Windows searches for a DLL before the system folder. The program therefore
// imports only DLLs that the system always loads from its own folder (known DLLs, and
// comctl32, which the manifest's side-by-side dependency names), and loads anything
// else, and functions newer than Windows 7, only from the system folder.

// A function the program looks up at run time rather than imports: the DLL that
// has it, its name, and its type as `Function`. RunTimeFunctions.h lists them.
template <typename Function>
struct SystemFunction {
    const wchar_t* dll;
    const char* name;
};

// A function of a loaded module; null when the module or the function is missing.
// FARPROC is not the function's type: the cast goes through void (*)(), which GCC's
// -Wcast-function-type and clang take for any function's type.
template <typename Function>
Function* FunctionIn(HMODULE module, const SystemFunction<Function>& function)
{
    return module ? reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, function.name)))
                  : nullptr;
}

// Looks a function up in a DLL the process has loaded already; null when that
// Windows lacks it.
template <typename Function>
Function* LoadedFunction(const SystemFunction<Function>& function)
{
    return FunctionIn(GetModuleHandleW(function.dll), function);
}

// From now on, DLLs that the process loads, the system's own loading included (visual
// styles, for example), come from the system folder only, never from the program's
// folder or the current one. The first thing the program does.
void LimitDllSearchToSystemFolder();

// A DLL of the system folder, loaded at run time and freed with the object.
class SystemDll {
public:
    // Loads `name` (as "winmm.dll") from the system folder; null when it cannot.
    explicit SystemDll(const wchar_t* name);
    ~SystemDll();
    SystemDll(const SystemDll&) = delete;
    SystemDll& operator=(const SystemDll&) = delete;

    explicit operator bool() const { return module_ != nullptr; }

    // One of its functions; null when it lacks it or was not loaded.
    template <typename Function>
    Function* Find(const SystemFunction<Function>& function) const
    {
        return FunctionIn(module_, function);
    }

private:
    HMODULE module_;
};

}  // namespace keyloom::desktop
