#include "SpinEdit.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ExceptionBarrier.h"
#include "WindowText.h"

namespace keyloom::ui {

namespace {

constexpr UINT_PTR kSubclassId = 1;
constexpr int kArrowsWidth = 15;  // at kLayoutDpi

wchar_t LocaleDecimalSeparator()
{
    wchar_t separator[4] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) > 1 ? separator[0] : L'.';
}

}  // namespace

std::optional<int> ParseWholeNumber(std::wstring_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
        if (value > 2147483648LL)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

bool SpinEdit::Create(HWND parent, int id, int value)
{
    decimalSeparator_ = LocaleDecimalSeparator();
    edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                            0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (!edit_)
        return false;
    // The arrows live inside the edit, at its right end, like one control.
    arrows_ =
        CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, edit_, nullptr, nullptr, nullptr);
    if (!arrows_ || !SetWindowSubclass(edit_, &SpinEdit::EditProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(min_), max_);
    SetValue(value);
    return true;
}

void SpinEdit::Place(const RECT& bounds, HFONT font, const LayoutScale& scale)
{
    arrowsWidth_ = scale.Scale(kArrowsWidth);
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowPos(edit_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceArrows();
    // A new font resets the text's rectangle even when the size stays.
    FitTextBesideArrows();
}

int SpinEdit::Value() const
{
    return ParseWholeNumber(WindowText(edit_)).value_or(min_);
}

void SpinEdit::SetValue(int value)
{
    // user32's own formatting: std::to_wstring would link in the C runtime's
    // whole printf family (about 28 KiB of the program).
    wchar_t text[12];  // "-2147483648" and its end
    wsprintfW(text, L"%d", value);
    SetWindowTextW(edit_, text);
}

void SpinEdit::PlaceArrows()
{
    RECT client;
    GetClientRect(edit_, &client);
    SetWindowPos(arrows_, nullptr, client.right - arrowsWidth_, 0, arrowsWidth_, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void SpinEdit::FitTextBesideArrows()
{
    RECT text;
    GetClientRect(edit_, &text);
    text.right -= arrowsWidth_;
    SendMessageW(edit_, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&text));
}

bool SpinEdit::AcceptsCharacter(wchar_t c) const
{
    const bool control = c < L' ';  // backspace, and the clipboard and select-all shortcuts
    return control || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == decimalSeparator_;
}

void SpinEdit::Step(int delta)
{
    // Widened: a step up from the largest int, or down from the smallest, overflows it.
    const long long stepped = static_cast<long long>(Value()) + delta;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, min_, max_)));
    SendMessageW(edit_, EM_SETSEL, 0, -1);
}

void SpinEdit::ClampToRange()
{
    const std::optional<int> typed = ParseWholeNumber(WindowText(edit_));
    if (typed && (*typed < min_ || *typed > max_))
        SetValue(std::clamp(*typed, min_, max_));
}

LRESULT SpinEdit::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR:
        if (!AcceptsCharacter(static_cast<wchar_t>(wParam))) {
            MessageBeep(MB_OK);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            Step(wParam == VK_UP ? 1 : -1);
            return 0;
        }
        break;
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
            // The arrows count upwards; the value moves with them by one either way.
            Step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1);
            return 1;  // keep the arrows' own position unchanged
        }
        break;
    case WM_KILLFOCUS: {
        // The edit takes the loss first: a clamp that fails (memory ran out reading the
        // text) must not leave it believing it still has the focus, deaf to the click
        // that would give it back.
        const LRESULT result = DefSubclassProc(edit_, message, wParam, lParam);
        ClampToRange();
        return result;
    }
    case WM_SIZE:
        FitTextBesideArrows();
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit_, &SpinEdit::EditProc, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(edit_, message, wParam, lParam);
}

LRESULT CALLBACK SpinEdit::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
{
    return desktop::BoxOnFailure(GetAncestor(edit, GA_ROOT), LRESULT{0},
                                 [&] { return reinterpret_cast<SpinEdit*>(self)->OnMessage(message, wParam, lParam); });
}

}  // namespace keyloom::ui
