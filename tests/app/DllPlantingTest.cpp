#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RunningProgram.h"
#include "Unit1.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

// DLLs a program might load, planted beside it (PlantedDll.cpp).
constexpr const wchar_t* kPlanted[] = {L"winmm", L"version", L"uxtheme", L"dwmapi"};

std::wstring Joined(const std::set<std::wstring>& names)
{
    std::wstring joined;
    for (const std::wstring& name : names)
        joined += (joined.empty() ? L"" : L", ") + name + L".dll";
    return joined.empty() ? L"none" : joined;
}

// A folder of its own holding a copy of a program and planted DLLs (by default all of
// them), as a downloads folder might; removed with the object.
class PlantedFolder {
public:
    explicit PlantedFolder(const std::wstring& program,
                           std::vector<const wchar_t*> dlls = {std::begin(kPlanted), std::end(kPlanted)})
        : dlls_(std::move(dlls))
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"keyloom-planted-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++made_);
        CreateDirectoryW(folder_.c_str(), nullptr);
        const size_t folderEnd = program.find_last_of(L"\\/");
        program_ = folder_ + L"\\" + program.substr(folderEnd == std::wstring::npos ? 0 : folderEnd + 1);
        copied_ = CopyFileW(program.c_str(), program_.c_str(), FALSE) != FALSE;
        const std::wstring planted = PathUnderTest(KEYLOOM_PLANTED_DLLS, L"tests\\app\\planted");
        for (const wchar_t* dll : dlls_)
            copied_ =
                copied_ && CopyFileW((planted + L"\\" + dll + L".dll").c_str(), File(dll, L".dll").c_str(), FALSE);
    }

    ~PlantedFolder()
    {
        DeleteFileW(program_.c_str());
        for (const wchar_t* dll : dlls_) {
            DeleteFileW(File(dll, L".dll").c_str());
            // Case does not matter to the file system, whatever case the marker has.
            DeleteFileW(File(dll, L".loaded").c_str());
        }
        RemoveDirectoryW(folder_.c_str());
    }

    PlantedFolder(const PlantedFolder&) = delete;
    PlantedFolder& operator=(const PlantedFolder&) = delete;

    bool Ready() const { return copied_; }
    const std::wstring& Program() const { return program_; }

    // The planted DLLs that were loaded, each named by the marker it left: its name as
    // the program imported it, in lower case ("WINMM.loaded" for WINMM.DLL).
    std::set<std::wstring> Loaded() const
    {
        std::set<std::wstring> loaded;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder_ + L"\\*.loaded").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return loaded;
        do {
            std::wstring name(found.cFileName);
            name.resize(name.rfind(L'.'));
            CharLowerW(name.data());
            loaded.insert(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return loaded;
    }

private:
    std::wstring File(const wchar_t* dll, const wchar_t* extension) const { return folder_ + L"\\" + dll + extension; }

    static inline int made_ = 0;
    std::vector<const wchar_t*> dlls_;
    std::wstring folder_;
    std::wstring program_;
    bool copied_ = false;
};

// Starts the program and waits until it has ended by itself.
bool RunToTheEnd(const std::wstring& program, const std::wstring& arguments = L"")
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    const bool ended = WaitForSingleObject(process.hProcess, kReactionTimeoutMs) == WAIT_OBJECT_0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

// Keyloom.exe started from a folder that holds planted DLLs, as from a downloads
// folder. Windows looks for a DLL that is not a known DLL in the program's folder
// first; Wine prefers its built-in DLLs unless WINEDLLOVERRIDES, in the environment
// Wine started with, names them "n,b" (CTest sets it for this test program). A
// program that loads winmm.dll as Keyloom once did shows the planted one loads then.
// No planted DLL may load because Keyloom imports or loads it. The system's own DLLs
// may load one before Keyloom's first line runs, which nothing in Keyloom can prevent:
// a program that ends at its first line, with Keyloom's imports and manifest, shows
// which, each DLL planted alone, as one may stop the start. Under Wine these are
// version.dll, which its user32 imports (a planted one lacking its functions stops
// every program with a window), and uxtheme.dll, which its comctl32 loads as it
// starts. The test names them and plants the others beside Keyloom.
TEST(DllPlanting, NoDllBesideKeyloomLoadsButThoseTheSystemLoadsBeforeItsFirstLine)
{
    const std::wstring firstLineProgram = PathUnderTest(KEYLOOM_FIRST_LINE_PROGRAM, L"tests\\app\\first_line.exe");
    const PlantedFolder unguarded(firstLineProgram, {L"winmm"});
    ASSERT_TRUE(unguarded.Ready());
    ASSERT_TRUE(RunToTheEnd(unguarded.Program(), L"winmm.dll"));
    ASSERT_TRUE(unguarded.Loaded().contains(L"winmm"))
        << "a planted DLL does not load here at all; under Wine, set WINEDLLOVERRIDES=winmm,version,uxtheme,dwmapi=n,b";

    std::set<std::wstring> beforeTheFirstLine;
    for (const wchar_t* dll : kPlanted) {
        const PlantedFolder alone(firstLineProgram, {dll});
        ASSERT_TRUE(alone.Ready());
        ASSERT_TRUE(RunToTheEnd(alone.Program()));
        if (alone.Loaded().contains(dll))
            beforeTheFirstLine.insert(dll);
    }
    std::wcout << L"Planted DLLs the system loads before a program's first line: " << Joined(beforeTheFirstLine)
               << L'\n';
    std::vector<const wchar_t*> others;
    for (const wchar_t* dll : kPlanted)
        if (!beforeTheFirstLine.contains(dll))
            others.push_back(dll);
    ASSERT_TRUE(std::ranges::find(others, std::wstring_view(L"winmm")) != others.end());

    const PlantedFolder keyloom(KeyloomFile(), others);
    ASSERT_TRUE(keyloom.Ready());
    {
        RunningProgram program(L"\"" + keyloom.Program() + L"\"", ui::TForm1::kClassName);
        ASSERT_NE(program.Window(), nullptr) << "the copy of Keyloom.exe showed no window";
        EXPECT_TRUE(program.Close());
    }
    const std::set<std::wstring> loaded = keyloom.Loaded();
    EXPECT_TRUE(loaded.empty()) << "planted DLLs loaded into Keyloom: " << ::testing::PrintToString(Joined(loaded));
}

}  // namespace
}  // namespace keyloom::testing
