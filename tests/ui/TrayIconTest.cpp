#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CaseNames.h"
#include "TrayIcon.h"

namespace keyloom::testing {
namespace {

using ui::TrayIcon;

// A shell that records what it is asked and answers as the case says.
struct FakeShell {
    bool notificationArea = true;  // false: it holds no icon at all
    bool addTimesOut = false;      // it takes an added icon and reports failure
    bool holdsIcon = false;
    UINT version = 0;  // of the icon's messages

    std::vector<DWORD> asked{};  // NOLINT(readability-redundant-member-init): GCC's -Wmissing-field-initializers

    // A taskbar created anew has lost every icon; a busy one refuses them all.
    void Restart(bool busy)
    {
        holdsIcon = false;
        version = 0;
        notificationArea = !busy;
    }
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
        shell->version = 0;
        return shell->addTimesOut ? FALSE : TRUE;
    case NIM_MODIFY:
        return shell->holdsIcon;
    case NIM_SETVERSION:
        if (shell->holdsIcon)
            shell->version = data->uVersion;
        return shell->holdsIcon;
    case NIM_DELETE:
        return std::exchange(shell->holdsIcon, false);
    default:
        return FALSE;
    }
}

struct ShellCase : NamedCase {
    FakeShell shell;
    bool shown;                   // what Show gives
    std::vector<DWORD> onShow;    // what the shell is asked by Show
    std::vector<DWORD> atTheEnd;  // and as the icon goes
};

// A tray icon against the fake shell, which the case may set up first.
template <typename Case>
class AgainstFakeShell : public ::testing::TestWithParam<Case> {
protected:
    explicit AgainstFakeShell(FakeShell start = {}) : fake(std::move(start)) { shell = &fake; }
    ~AgainstFakeShell() override { shell = nullptr; }

    // With version 4 Enter on the icon comes as NIN_KEYSELECT; with 0, as a right click.
    void ExpectVersion4WhenHeld(bool held) const
    {
        EXPECT_EQ(fake.version, held ? NOTIFYICON_VERSION_4 : 0u) << "Enter on the icon would come as a right click";
    }

    FakeShell fake;
    std::unique_ptr<TrayIcon> icon = std::make_unique<TrayIcon>(nullptr, WM_APP, nullptr, &FakeNotify);
};

class TrayIconAgainstShell : public AgainstFakeShell<ShellCase> {
protected:
    TrayIconAgainstShell() : AgainstFakeShell(GetParam().shell) {}
};

// The icon the shell holds after Show is the program's to keep and to remove at the
// end, however the shell reported the add; one it refused is asked for again.
TEST_P(TrayIconAgainstShell, HoldsWhatTheShellHolds)
{
    EXPECT_EQ(icon->Show(), GetParam().shown);
    EXPECT_EQ(fake.asked, GetParam().onShow);
    ExpectVersion4WhenHeld(GetParam().shown);
    fake.asked.clear();
    icon.reset();
    EXPECT_EQ(fake.asked, GetParam().atTheEnd);
    EXPECT_FALSE(fake.holdsIcon) << "the icon is left behind";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Shells, TrayIconAgainstShell,
    ::testing::Values(ShellCase{"TakesTheIcon", {}, true, {NIM_ADD, NIM_SETVERSION}, {NIM_DELETE}},
                      ShellCase{"TakesItAfterATimeOut", {.addTimesOut = true}, true,
                                {NIM_ADD, NIM_MODIFY, NIM_SETVERSION}, {NIM_DELETE}},
                      ShellCase{"HasNoNotificationArea", {.notificationArea = false}, false, {NIM_ADD, NIM_MODIFY}, {}}),
    CaseName());
// clang-format on

// The shell broadcasts "TaskbarCreated" after it restarted, when it may still be too
// busy to take the icon, and at times when it kept its icons.
struct RestartCase : NamedCase {
    bool lostTheIcons;
    bool busy;
    bool held;                            // what OnTaskbarCreated gives
    std::vector<DWORD> onTaskbarCreated;  // what the shell is asked then
};

class TrayIconAfterShellRestart : public AgainstFakeShell<RestartCase> {};

// An icon refused at "TaskbarCreated" is not the program's: it is asked for again at
// the next Show, and not removed at the end.
TEST_P(TrayIconAfterShellRestart, HoldsWhatTheNewShellHolds)
{
    const RestartCase& c = GetParam();
    ASSERT_TRUE(icon->Show());
    fake.asked.clear();
    if (c.lostTheIcons)
        fake.Restart(c.busy);

    EXPECT_EQ(icon->OnTaskbarCreated(), c.held);
    EXPECT_EQ(fake.asked, c.onTaskbarCreated);
    ExpectVersion4WhenHeld(c.held);

    fake.notificationArea = true;
    fake.asked.clear();
    EXPECT_TRUE(icon->Show());
    const std::vector<DWORD> askedAgain = c.held ? std::vector<DWORD>{} : std::vector<DWORD>{NIM_ADD, NIM_SETVERSION};
    EXPECT_EQ(fake.asked, askedAgain) << "Show asks again for the icon only while the shell does not hold it";
    fake.asked.clear();
    icon.reset();
    EXPECT_EQ(fake.asked, std::vector<DWORD>{NIM_DELETE});
}

INSTANTIATE_TEST_SUITE_P(
    Shells, TrayIconAfterShellRestart,
    ::testing::Values(RestartCase{"TakesTheIconAgain", true, false, true, {NIM_ADD, NIM_SETVERSION}},
                      RestartCase{"IsBusy", true, true, false, {NIM_ADD, NIM_MODIFY}},
                      RestartCase{"KeptTheIcons", false, false, true, {NIM_ADD, NIM_MODIFY, NIM_SETVERSION}}),
    CaseName());

}  // namespace
}  // namespace keyloom::testing
