// What the view tests share: frames, views made in one line, a root that
// stands for a window, and a native window that records what it is told.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/platform/native_ui.h"
#include "framework/views/view.h"

namespace view_testing {

inline RRect Frame(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right) {
    return {top, left, bottom, right};
}

// A plain view with that identifier and frame, added to the parent (which owns it).
inline RView* MakeView(RView* parent, const char (&id)[5], const RRect& frame) {
    auto* view = new RView;
    view->SetIdentifier(RFourCharCode(FourCharCode(id)));
    if (parent) parent->AddSubview(view);
    view->MoveResize(frame, false);
    return view;
}

class RRecordingNativeWindow final : public RNativeWindow {
public:
    RRecordingNativeWindow() : RNativeWindow(RWindowAttributes{}) {}
    void SetDrawingOrigin(std::int16_t h, std::int16_t v) override { Log("SetDrawingOrigin", h, v); }
    void OffsetClip(RPoint16 offset) override { Log("OffsetClip", offset.h, offset.v); }
    void ClipToRect(const RRect16& r) override {
        log.push_back("ClipToRect " + std::to_string(r.top) + " " + std::to_string(r.left) + " " +
                      std::to_string(r.bottom) + " " + std::to_string(r.right));
    }
    std::vector<std::string> log;

private:
    void Log(const char* what, int a, int b) { log.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b)); }
};

// The root of a tree in a window: it focuses itself (as a window does) and
// answers the native window it was given.
class RRootView final : public RView {
public:
    explicit RRootView(RNativeWindow* window) : window_(window) {}
    RNativeWindow* NativeWindow() override { return window_; }
    bool FocusSuperview() override { return window_ != nullptr; }

private:
    RNativeWindow* window_;
};

}  // namespace view_testing
