#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "TrayIcon.h"

namespace keyloom::testing {
namespace {

using ui::TrayIcon;

// A shell that records what it is asked and answers as the case says.
struct FakeShell {
    bool notificationArea = true;  // false: it holds no icon at all
    bool addTimesOut = false;      // it takes an added icon and reports failure
    bool holdsIcon = false;
    std::vector<DWORD> asked{};
};

FakeShell* shell = nullptr;

BOOL WINAPI FakeNotify(DWORD message, PNOTIFYICONDATAW data)
{
    shell->asked.push_back(message);
    if (!shell->notificationArea || data->uID != TrayIcon::kId)
        return FALSE;
    switch (message) {
    case NIM_ADD:
        if (shell->holdsIcon)
            return FALSE;
        shell->holdsIcon = true;
        return shell->addTimesOut ? FALSE : TRUE;
    case NIM_MODIFY:
        return shell->holdsIcon;
    case NIM_DELETE:
        return std::exchange(shell->holdsIcon, false);
    default:
        return FALSE;
    }
}

struct ShellCase {
    const char* name;
    FakeShell shell;
    bool shown;                   // what Show gives
    std::vector<DWORD> onShow;    // what the shell is asked by Show
    std::vector<DWORD> atTheEnd;  // and as the icon goes
};

void PrintTo(const ShellCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrayIconAgainstShell : public ::testing::TestWithParam<ShellCase> {};

// The icon the shell holds after Show is the program's to keep and to remove at the
// end, however the shell reported the add; one it refused is asked for again.
TEST_P(TrayIconAgainstShell, HoldsWhatTheShellHolds)
{
    FakeShell fake = GetParam().shell;
    shell = &fake;
    auto icon = std::make_unique<TrayIcon>(nullptr, WM_APP, nullptr, &FakeNotify);
    EXPECT_EQ(icon->Show(), GetParam().shown);
    EXPECT_EQ(fake.asked, GetParam().onShow);
    fake.asked.clear();
    icon.reset();
    EXPECT_EQ(fake.asked, GetParam().atTheEnd);
    EXPECT_FALSE(fake.holdsIcon) << "the icon is left behind";
    shell = nullptr;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Shells, TrayIconAgainstShell,
    ::testing::Values(ShellCase{"TakesTheIcon", {}, true, {NIM_ADD}, {NIM_DELETE}},
                      ShellCase{"TakesItAfterATimeOut", {.addTimesOut = true}, true, {NIM_ADD, NIM_MODIFY}, {NIM_DELETE}},
                      ShellCase{"HasNoNotificationArea", {.notificationArea = false}, false, {NIM_ADD, NIM_MODIFY}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace keyloom::testing
