#include "FormLayout.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "ScopedGdi.h"

namespace keyloom::ui {

namespace {

constexpr int kFontHeight = 11;  // 8 point
// However wide the face that stands in for the font, it is not made smaller than this.
constexpr int kLeastFontHeight = 8;
// Room a caption leaves at the sides of its control: a push button's frame and focus
// rectangle; a group box's frame and the gap before its caption.
constexpr int kButtonCaptionMargin = 4;
constexpr int kGroupCaptionMargin = 8;
constexpr int kItemHeight = 13;
constexpr int kDropDownBorders = 2;

constexpr RECT Bounds(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;

// clang-format off
const ControlLayout kLayout[] = {
    {IdLabel1,    WC_STATICW,   L"Интервал щелчков в мс (1 сек=1000 мс)",   Bounds(8, 10, 205, 13),    kLabel, 0, IdForm},
    {IdLabel2,    WC_STATICW,   L"Комбинация нажатий",                      Bounds(8, 74, 109, 13),    kLabel, 0, IdForm},
    {IdLabel3,    WC_STATICW,   L"Окно",                                    Bounds(176, 106, 26, 13),  kLabel, 0, IdForm},
    {IdLabel4,    WC_STATICW,   L"Интервал пропусков в мс (1 сек=1000 мс)", Bounds(8, 42, 214, 13),    kLabel, 0, IdForm},
    {IdSpinEdit1, nullptr,      nullptr,                                    Bounds(216, 8, 89, 22),    0, 0, IdForm},
    {IdButton1,   WC_BUTTONW,   L"Инфо",                                    Bounds(24, 184, 57, 25),   kButton, 0, IdForm},
    {IdGroupBox1, WC_BUTTONW,   L"Горячие клавиши",                         Bounds(8, 128, 161, 49),   kChild | BS_GROUPBOX, WS_EX_CONTROLPARENT, IdForm},
    {IdButonon,   WC_BUTTONW,   L"Применить",                               Bounds(8, 16, 89, 25),     kButton, 0, IdGroupBox1},
    {IdComboBox1, WC_COMBOBOXW, L"",                                        Bounds(104, 20, 49, 21),   kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, IdGroupBox1},
    {IdButton2,   WC_BUTTONW,   L"Свернуть",                                Bounds(120, 184, 65, 25),  kButton, 0, IdForm},
    {IdDaxsq,     WC_BUTTONW,   L"обновить",                                Bounds(96, 104, 75, 17),   kButton, 0, IdForm},
    {IdEdit1,     WC_EDITW,     L"1",                                       Bounds(128, 72, 177, 21),  kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, IdForm},
    {IdListBox1,  WC_LISTBOXW,  L"",                                        Bounds(208, 104, 97, 105), kChild | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, IdForm},
    {IdSpinEdit2, nullptr,      nullptr,                                    Bounds(224, 40, 81, 22),   0, 0, IdForm},
};
// clang-format on

// The room a control leaves for its caption, or none when its text is no caption.
std::optional<int> CaptionRoom(const ControlLayout& c, const LayoutScale& scale)
{
    const int width = scale.Scale(static_cast<int>(c.bounds.right - c.bounds.left));
    const std::wstring_view className = c.className ? c.className : L"";
    if (className == WC_STATICW)
        return width;
    if (className != WC_BUTTONW)
        return std::nullopt;
    const int margin = (c.style & BS_TYPEMASK) == BS_GROUPBOX ? kGroupCaptionMargin : kButtonCaptionMargin;
    return width - 2 * scale.Scale(margin);
}

bool CaptionsFit(HDC dc, HFONT font, const LayoutScale& scale)
{
    const ScopedSelection selected(dc, font);
    return std::ranges::none_of(kLayout, [&](const ControlLayout& c) {
        const std::optional<int> room = CaptionRoom(c, scale);
        SIZE extent{};
        return room && GetTextExtentPoint32W(dc, c.text, lstrlenW(c.text), &extent) && extent.cx > *room;
    });
}

HFONT CreateCaptionFont(int height)
{
    // The captions are Russian: a face picked for another code page's charset may
    // have no Cyrillic letters.
    return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

// Sets a combo box's selection field to `field` high; returns how much the whole box
// is then short of `height`.
int ComboBoxShortfall(HWND comboBox, int field, int height)
{
    SendMessageW(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    RECT box;
    return GetWindowRect(comboBox, &box) ? height - static_cast<int>(box.bottom - box.top) : 0;
}

// A combo box's height follows its font, which does not grow in step with the dpi,
// so its selection field is set to make the whole box `height` high. The box adds a
// fixed amount to the field, which differs between systems (and is not what Wine's
// CB_GETITEMHEIGHT tells), so a first try measures it.
void SetComboBoxHeight(HWND comboBox, int height)
{
    if (const int shortfall = ComboBoxShortfall(comboBox, height, height))
        ComboBoxShortfall(comboBox, height + shortfall, height);
}

}  // namespace

std::span<const ControlLayout> FormControls()
{
    return kLayout;
}

ControlId ParentOf(ControlId id)
{
    const auto control = std::ranges::find(kLayout, id, &ControlLayout::id);
    return control == std::end(kLayout) ? IdForm : control->parent;
}

// The layout fits MS Sans Serif; where another face stands in for it (Wine gives
// DejaVu Sans, about 15 % wider), the font is made smaller.
HFONT CreateFittingFont(const LayoutScale& scale)
{
    const ScopedScreenDc screen;
    const int least = scale.Scale(kLeastFontHeight);
    for (int height = scale.Scale(kFontHeight);; --height) {
        const HFONT font = CreateCaptionFont(height);
        // Without a screen to measure on, the layout's own size is the best guess.
        if (!font || height <= least || !screen.get() || CaptionsFit(screen.get(), font, scale))
            return font;
        DeleteObject(font);
    }
}

void PlaceControl(HWND control, const ControlLayout& layout, const LayoutScale& scale, HFONT font)
{
    const RECT bounds = scale.Scale(layout.bounds);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    const int height = bounds.bottom - bounds.top;
    const int itemHeight = scale.Scale(kItemHeight);
    // A combo box's window height takes in the room for its drop-down list.
    const bool combo = layout.id == IdComboBox1;
    const int dropDown = combo ? static_cast<int>(kHotkeyItems.size()) * itemHeight + scale.Scale(kDropDownBorders) : 0;
    SetWindowPos(control, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, height + dropDown,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (combo) {
        SendMessageW(control, CB_SETITEMHEIGHT, 0, itemHeight);
        SetComboBoxHeight(control, height);
    } else if (layout.id == IdListBox1) {
        SendMessageW(control, LB_SETITEMHEIGHT, 0, itemHeight);
    }
}

}  // namespace keyloom::ui
