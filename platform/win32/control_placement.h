// Putting a native control window over its view, and parking it in the
// repository window when the view is not being drawn.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

class RView;

// The control's window (`control`) or its Clipper host (`outer`, the control
// itself when it has none) becomes a child of the native window at the
// view's frame, seen through `context` (the native window's drawing context:
// its viewport origin places the view, its clip box bounds a host; nil: the
// window's own). With a nil native window the control is parked instead.
// `extraHeight` is a drop-down list's height below its field; `messageFocus`
// gives or takes the focus by message only (floating windows), `focusToFrame`
// sends the focus to the frame when parking, `takeFocus` moves the focus at
// all.
void PlaceNativeControl(HWND outer, HWND control, RView& view, HWND nativeWindow, HDC context,
                        std::int16_t extraHeight, bool messageFocus, bool focusToFrame, bool takeFocus);

// A window's redraw suspended while its children move: its update region is
// kept and invalidated again at the end, so nothing that was due is lost.
class RRedrawGuard {
public:
    explicit RRedrawGuard(HWND window);
    ~RRedrawGuard();
    RRedrawGuard(const RRedrawGuard&) = delete;
    RRedrawGuard& operator=(const RRedrawGuard&) = delete;

private:
    HWND window_;
    HRGN update_ = nullptr;
};
