#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace keyloom::ui {

// Owners of icons and GDI objects: each releases its object once.
struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using ScopedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;
template <typename GdiObject>
using ScopedGdiObject = std::unique_ptr<std::remove_pointer_t<GdiObject>, GdiObjectDeleter>;
using ScopedFont = ScopedGdiObject<HFONT>;

// The screen's device context, released when it goes; null when there is none.
class ScopedScreenDc {
public:
    ScopedScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScopedScreenDc()
    {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScopedScreenDc(const ScopedScreenDc&) = delete;
    ScopedScreenDc& operator=(const ScopedScreenDc&) = delete;

    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// An object selected into a device context, and the one it replaced selected back
// when it goes.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~ScopedSelection()
    {
        if (previous_)
            SelectObject(dc_, previous_);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace keyloom::ui
