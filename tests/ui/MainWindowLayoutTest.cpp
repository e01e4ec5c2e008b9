#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Dpi.h"
#include "OtherProgramInput.h"
#include "TrayProbe.h"
#include "Unit1.h"

namespace keyloom::testing {
namespace {

using ui::ControlId;
using ui::TForm1;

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

// The dpi the test was started at: scripts/wine-run sets up a Wine prefix whose
// display has KEYLOOM_WINE_DPI dots per inch; without it Wine's display has 96.
UINT DisplayDpi()
{
    const char* dpi = std::getenv("KEYLOOM_WINE_DPI");
    return dpi ? static_cast<UINT>(std::atoi(dpi)) : 96;
}

// A length laid out at 96 dpi in pixels at `dpi`.
int Scaled(int length, UINT dpi)
{
    return MulDiv(length, static_cast<int>(dpi), 96);
}

HFONT FontOf(HWND window)
{
    return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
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

// The width `text` takes in `font`.
int TextWidth(HFONT font, const std::wstring& text)
{
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    SIZE extent{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return extent.cx;
}

// A control with a caption, and the room its caption must leave free at each side,
// in pixels at 96 dpi: a push button's frame and focus rectangle take 4, a group box's
// frame and the gap before its caption 8; a label draws to its edges.
struct Captioned {
    ControlId id;
    int sideMargin;
};

constexpr Captioned kCaptioned[] = {{ui::IdLabel1, 0},  {ui::IdLabel2, 0},  {ui::IdLabel3, 0},
                                    {ui::IdLabel4, 0},  {ui::IdButton1, 4}, {ui::IdGroupBox1, 8},
                                    {ui::IdButonon, 4}, {ui::IdButton2, 4}, {ui::IdDaxsq, 4}};

// Each label's and button's caption fits its control, inside its margins, in the
// font the form chose, and the font is no smaller than it must be: either the
// layout's 8 point, or one pixel more would not fit some caption. Wine draws every
// face as DejaVu Sans, about 15 % wider than the MS Sans Serif the layout was made for.
void ExpectCaptionsFitJustSo(const TForm1& form, UINT dpi)
{
    const HFONT font = FontOf(form.Control(ui::IdLabel1));
    LOGFONTW logFont{};
    ASSERT_TRUE(GetObjectW(font, sizeof logFont, &logFont));
    EXPECT_LE(-logFont.lfHeight, Scaled(11, dpi)) << "8 point, or less where a wider face stands in";
    bool onePixelMoreFits = -logFont.lfHeight < Scaled(11, dpi);
    logFont.lfHeight -= 1;
    const HFONT larger = CreateFontIndirectW(&logFont);
    for (const Captioned& c : kCaptioned) {
        const HWND control = form.Control(c.id);
        RECT inside;
        GetClientRect(control, &inside);
        const int room = inside.right - 2 * Scaled(c.sideMargin, dpi);
        const std::wstring caption = TextOf(control);
        EXPECT_LE(TextWidth(font, caption), room) << "control id " << c.id << " at " << dpi << " dpi";
        onePixelMoreFits = onePixelMoreFits && TextWidth(larger, caption) <= room;
    }
    DeleteObject(larger);
    EXPECT_FALSE(onePixelMoreFits) << "the font is smaller than the captions need at " << dpi << " dpi";
}

// Every rectangle, the font and the list's item height as laid out at 96 dpi, scaled to
// `dpi`. The form scales left, top, width and height each on its own with MulDiv,
// as the expectations do, so every pixel is exact, not only within a rounding.
void ExpectLayoutAt(const TForm1& form, UINT dpi)
{
    for (const ExpectedControl& e : kExpected) {
        SCOPED_TRACE(::testing::Message() << "control id " << e.id << " at " << dpi << " dpi");
        const HWND control = form.Control(e.id);
        ASSERT_NE(control, nullptr);
        const RECT r = RectInParent(control);
        EXPECT_EQ(r.left, Scaled(e.left, dpi));
        EXPECT_EQ(r.top, Scaled(e.top, dpi));
        EXPECT_EQ(r.right - r.left, Scaled(e.width, dpi));
        EXPECT_EQ(r.bottom - r.top, Scaled(e.height, dpi));
        LOGFONTW logFont{};
        ASSERT_TRUE(GetObjectW(FontOf(control), sizeof logFont, &logFont));
        EXPECT_STREQ(logFont.lfFaceName, L"MS Sans Serif");
        EXPECT_EQ(logFont.lfCharSet, RUSSIAN_CHARSET) << "a face with Cyrillic letters on any code page";
        EXPECT_EQ(FontOf(control), FontOf(form.Control(ui::IdLabel1))) << "one font for all";
    }
    ExpectCaptionsFitJustSo(form, dpi);
    // Only the list box's: Wine sizes the items of a combo box that does not draw
    // them itself by its font alone.
    EXPECT_EQ(SendMessageW(form.Control(ui::IdListBox1), LB_GETITEMHEIGHT, 0, 0), Scaled(13, dpi));
    // A spin edit's arrows fill the right end of its inside.
    for (const ControlId spin : {ui::IdSpinEdit1, ui::IdSpinEdit2}) {
        SCOPED_TRACE(::testing::Message() << "arrows of control id " << spin << " at " << dpi << " dpi");
        const HWND edit = form.Control(spin);
        RECT inside;
        GetClientRect(edit, &inside);
        const RECT arrows = RectInParent(GetWindow(edit, GW_CHILD));
        EXPECT_EQ(arrows.right - arrows.left, Scaled(15, dpi));
        EXPECT_EQ(arrows.right, inside.right);
        EXPECT_EQ(arrows.bottom - arrows.top, inside.bottom);
    }
}

TEST_F(MainWindow, SeesTheDpiOfItsDisplayAndTheCodePageOfItsLocale)
{
    EXPECT_EQ(ui::WindowDpi(form.Handle()), DisplayDpi());
    EXPECT_EQ(ui::SystemDpi(), DisplayDpi());
    // scripts/wine-run makes a prefix in KEYLOOM_WINE_LOCALE's locale; unless the
    // Russian one is really there, its run would prove nothing of code page 1251.
    const char* locale = std::getenv("KEYLOOM_WINE_LOCALE");
    if (locale && std::string_view(locale).starts_with("ru_RU")) {
        EXPECT_EQ(GetACP(), 1251u);
    }
}

TEST_F(MainWindow, EveryControlStandsWhereTheLayoutPutsIt)
{
    for (const ExpectedControl& e : kExpected) {
        SCOPED_TRACE(::testing::Message() << "control id " << e.id);
        const HWND control = form.Control(e.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), e.className);
        EXPECT_EQ(TextOf(control), e.text);
        const HWND parent = e.parent ? form.Control(e.parent) : form.Handle();
        EXPECT_EQ(GetParent(control), parent);
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, e.tabStop);
        EXPECT_TRUE(IsWindowVisible(control));
    }
    ExpectLayoutAt(form, DisplayDpi());
}

// WM_DPICHANGED comes when the window is dragged onto a display of another dpi.
// Wine has one dpi for all displays and never sends it, so the test does.
TEST_F(MainWindow, FollowsTheWindowToDisplaysOfOtherDpi)
{
    struct Move {
        UINT dpi;
        RECT suggested;
    };
    const Move moves[] = {
        {120, {300, 120, 700, 440}},
        {192, {40, 30, 700, 520}},
        {DisplayDpi(), {192, 107, 540, 370}},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(::testing::Message() << "moved to " << move.dpi << " dpi");
        const HFONT before = FontOf(form.Control(ui::IdEdit1));
        SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(move.dpi, move.dpi),
                     reinterpret_cast<LPARAM>(&move.suggested));
        ExpectLayoutAt(form, move.dpi);
        RECT frame;
        GetWindowRect(form.Handle(), &frame);
        EXPECT_TRUE(EqualRect(&frame, &move.suggested)) << "the suggested rectangle";
        EXPECT_EQ(GetObjectType(before), 0u) << "the font of the dpi left behind is deleted";
    }
}

// Holds fonts until the process can make no more, as a system out of GDI objects
// would refuse them; releases them when it goes.
class GdiObjectsUsedUp {
public:
    GdiObjectsUsedUp()
    {
        // Wine's table holds 64K objects, Windows' quota for a process 10,000 by default.
        while (held_.size() < 100'000) {
            const HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                           L"MS Sans Serif");
            if (!font)
                break;
            held_.push_back(font);
        }
    }
    ~GdiObjectsUsedUp()
    {
        for (const HFONT font : held_)
            DeleteObject(font);
    }
    GdiObjectsUsedUp(const GdiObjectsUsedUp&) = delete;
    GdiObjectsUsedUp& operator=(const GdiObjectsUsedUp&) = delete;
    bool UsedUp() const { return held_.size() < 100'000; }

private:
    std::vector<HFONT> held_;
};

TEST_F(MainWindow, WhereNoFontForTheNewDpiCanBeMadeKeepsItsLayoutAndFontAndMovesOnly)
{
    const HFONT before = FontOf(form.Control(ui::IdEdit1));
    RECT frameBefore;
    GetWindowRect(form.Handle(), &frameBefore);
    const RECT suggested{60, 50, 700, 520};
    {
        const GdiObjectsUsedUp usedUp;
        ASSERT_TRUE(usedUp.UsedUp());
        SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    }
    ExpectLayoutAt(form, DisplayDpi());
    EXPECT_EQ(FontOf(form.Control(ui::IdEdit1)), before);
    EXPECT_NE(GetObjectType(before), 0u) << "the font in use is kept";
    RECT frame;
    GetWindowRect(form.Handle(), &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    EXPECT_EQ(frame.right - frame.left, frameBefore.right - frameBefore.left) << "the size of the kept layout";
    EXPECT_EQ(frame.bottom - frame.top, frameBefore.bottom - frameBefore.top);
}

TEST_F(MainWindow, TabMovesThroughTheControlsInTheirOrder)
{
    const ControlId order[] = {ui::IdSpinEdit1, ui::IdButton1, ui::IdButonon,  ui::IdComboBox1, ui::IdButton2,
                               ui::IdDaxsq,     ui::IdEdit1,   ui::IdListBox1, ui::IdSpinEdit2, ui::IdSpinEdit1};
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
    EXPECT_EQ(TextOf(window), L"Keyloom");
    const UINT dpi = DisplayDpi();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, Scaled(313, dpi));
    EXPECT_EQ(client.bottom, Scaled(229, dpi));
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, Scaled(192, dpi));
    EXPECT_EQ(frame.top, Scaled(107, dpi));

    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_SYSMENU) << "close button";
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "not resizable, close button only";
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "small caption";
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW) << "a taskbar button while shown";
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
}

TEST_F(MainWindow, StartsWithTheDefaults)
{
    EXPECT_EQ(SendMessageW(form.Control(ui::IdComboBox1), CB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(SendMessageW(form.Control(ui::IdComboBox1), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(form.Control(ui::IdListBox1), LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(form.CycleRunning());
    EXPECT_EQ(form.TargetWindow(), nullptr);
    EXPECT_FALSE(ShellHoldsIcon(form.Handle())) << "no tray icon before the first hiding";
}

}  // namespace
}  // namespace keyloom::testing
