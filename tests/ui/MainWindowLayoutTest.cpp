#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "Unit1.h"

namespace keyloom::testing {
namespace {

using ui::ControlId;
using ui::TForm1;

std::wstring Text(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
    }

    void SetUp() override { ASSERT_TRUE(form.Create(GetModuleHandleW(nullptr), SW_SHOWNORMAL)); }

    TForm1 form;
};

struct ExpectedControl {
    ControlId id;
    const wchar_t* className;
    const wchar_t* text;  // null: not compared (spin edits hold numbers, checked elsewhere)
    int left, top, width, height;
    ControlId parent;  // 0: the form
    bool tabStop;
};

const ExpectedControl kExpected[] = {
    {ui::IdLabel1, L"Static", L"Интервал щелчков в мс (1 сек=1000 мс)", 8, 10, 205, 13, ControlId{}, false},
    {ui::IdLabel2, L"Static", L"Комбинация нажатий", 8, 74, 109, 13, ControlId{}, false},
    {ui::IdLabel3, L"Static", L"Окно", 176, 106, 26, 13, ControlId{}, false},
    {ui::IdLabel4, L"Static", L"Интервал пропусков в мс (1 сек=1000 мс)", 8, 42, 214, 13, ControlId{}, false},
    {ui::IdSpinEdit1, L"Edit", L"500", 216, 8, 89, 22, ControlId{}, true},
    {ui::IdButton1, L"Button", L"Инфо", 24, 184, 57, 25, ControlId{}, true},
    {ui::IdGroupBox1, L"Button", L"Горячие клавиши", 8, 128, 161, 49, ControlId{}, false},
    {ui::IdButonon, L"Button", L"Применить", 8, 16, 89, 25, ui::IdGroupBox1, true},
    {ui::IdComboBox1, L"ComboBox", L"F1", 104, 20, 49, 21, ui::IdGroupBox1, true},
    {ui::IdButton2, L"Button", L"Свернуть", 120, 184, 65, 25, ControlId{}, true},
    {ui::IdDaxsq, L"Button", L"обновить", 96, 104, 75, 17, ControlId{}, true},
    {ui::IdEdit1, L"Edit", L"1", 128, 72, 177, 21, ControlId{}, true},
    {ui::IdListBox1, L"ListBox", L"", 208, 104, 97, 105, ControlId{}, true},
    {ui::IdSpinEdit2, L"Edit", L"500", 224, 40, 81, 22, ControlId{}, true},
};

TEST_F(MainWindow, EveryControlStandsWhereTheLayoutPutsIt)
{
    for (const ExpectedControl& e : kExpected) {
        SCOPED_TRACE(::testing::Message() << "control id " << e.id);
        const HWND control = form.Control(e.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), e.className);
        EXPECT_EQ(Text(control), e.text);
        const RECT r = RectInParent(control);
        EXPECT_EQ(r.left, e.left);
        EXPECT_EQ(r.top, e.top);
        EXPECT_EQ(r.right - r.left, e.width);
        EXPECT_EQ(r.bottom - r.top, e.height);
        const HWND parent = e.parent ? form.Control(e.parent) : form.Handle();
        EXPECT_EQ(GetParent(control), parent);
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, e.tabStop);
        EXPECT_TRUE(IsWindowVisible(control));
    }
}

TEST_F(MainWindow, TabMovesThroughTheControlsInTheirOrder)
{
    const ControlId order[] = {ui::IdSpinEdit1, ui::IdButton1,  ui::IdButonon, ui::IdComboBox1, ui::IdButton2,
                               ui::IdDaxsq,     ui::IdEdit1,    ui::IdListBox1, ui::IdSpinEdit2, ui::IdSpinEdit1};
    HWND current = form.Control(order[0]);
    for (size_t i = 1; i < std::size(order); ++i) {
        current = GetNextDlgTabItem(form.Handle(), current, FALSE);
        EXPECT_EQ(current, form.Control(order[i])) << "tab stop " << i;
    }
}

TEST_F(MainWindow, IsASmallAlwaysOnTopToolWindow)
{
    const HWND window = form.Handle();
    EXPECT_EQ(ClassOf(window), L"TForm1");
    EXPECT_EQ(Text(window), L"Keyloom");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 313);
    EXPECT_EQ(client.bottom, 229);
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 192);
    EXPECT_EQ(frame.top, 107);

    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_SYSMENU) << "close button";
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "not resizable, close button only";
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "small caption";
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW) << "a taskbar button while shown";
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
}

TEST_F(MainWindow, ControlsUseTheEightPointSansSerifFont)
{
    for (const ExpectedControl& e : kExpected) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(form.Control(e.id), WM_GETFONT, 0, 0));
        LOGFONTW logFont{};
        ASSERT_TRUE(GetObjectW(font, sizeof logFont, &logFont)) << "control id " << e.id;
        EXPECT_STREQ(logFont.lfFaceName, L"MS Sans Serif");
        EXPECT_EQ(logFont.lfHeight, -11);
    }
}

TEST_F(MainWindow, StartsWithTheDefaults)
{
    EXPECT_EQ(SendMessageW(form.Control(ui::IdComboBox1), CB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(SendMessageW(form.Control(ui::IdComboBox1), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(form.Control(ui::IdListBox1), LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(form.Cycle().Running());
    EXPECT_EQ(form.TargetWindow(), nullptr);
    EXPECT_FALSE(form.Tray1()->Visible()) << "no tray icon before the first hiding";
}

}  // namespace
}  // namespace keyloom::testing
