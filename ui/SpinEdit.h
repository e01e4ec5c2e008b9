#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "Dpi.h"

namespace keyloom::ui {

// The whole number a spin edit's text holds: an optional sign and digits that fit
// an int; anything else is not a whole number.
std::optional<int> ParseWholeNumber(std::wstring_view text);

// An edit with up and down arrows holding a whole number within [min, max].
// Arrows and arrow keys step by 1 within the range; only digits, signs and the
// decimal separator can be typed. A typed value outside the range counts as typed
// until the field loses the focus, when it is brought to the nearer bound.
class SpinEdit {
public:
    SpinEdit(int minValue, int maxValue) : min_(minValue), max_(maxValue) {}
    SpinEdit(const SpinEdit&) = delete;
    SpinEdit& operator=(const SpinEdit&) = delete;

    // Creates the edit and its arrows as a child of `parent`, still without a place
    // (see Place); false on failure.
    bool Create(HWND parent, int id, int value);
    // Puts the edit at `bounds` (pixels in the parent) in `font`, with arrows as wide
    // as `scale` makes them.
    void Place(const RECT& bounds, HFONT font, const LayoutScale& scale);

    // The typed whole number, or the minimum when the text is not one.
    int Value() const;
    void SetValue(int value);

private:
    static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool AcceptsCharacter(wchar_t c) const;
    void Step(int delta);
    void ClampToRange();
    void FitTextBesideArrows();
    void PlaceArrows();

    int min_;
    int max_;
    wchar_t decimalSeparator_ = L'.';
    HWND edit_ = nullptr;
    HWND arrows_ = nullptr;
    int arrowsWidth_ = 0;
};

}  // namespace keyloom::ui
