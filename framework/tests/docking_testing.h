// What the docking and workspace tests share: a test platform with an
// application whose frame client area is 1000 wide and 700 high, and
// dockable windows made in code that answer a band's length and thickness
// as their preferred size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/view_loader.h"
#include "framework/windows/docking.h"

namespace docking_testing {

inline std::string RectText(const RRect16& r) {
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
           std::to_string(r.right);
}
inline std::string RectText(const RRect& r) { return RectText(r.ToRect16()); }

// Length along a band and thickness across it; floating: length wide.
class RBandWindow final : public RDockableWindow {
public:
    bool PreferredSize(std::int16_t mode, RPoint16& size, bool apply) override {
        if (apply) ++applied;
        const RPoint16 before = size;
        if (mode == kLayoutVertical) size = {thickness, length};
        else size = {length, thickness};
        return !(before == size);
    }
    std::int16_t length = 100;
    std::int16_t thickness = 30;
    std::int32_t applied = 0;
};

class RDockBed {
public:
    RDockBed() {
        application.SetFrameClientExtent(1000, 700);
        platform.frameState = 1;
        platform.frameRect = {20, 20, 748, 1004};
    }
    ~RDockBed() {
        for (RWindow* window : made) delete window;
        DeleteDockManager();
        InitLookAndFeel();
    }
    RDockBed(const RDockBed&) = delete;
    RDockBed& operator=(const RDockBed&) = delete;

    // A window of that title, length and thickness on a side, shown unless asked.
    RBandWindow* Make(const char* title, std::int16_t side, std::int16_t length, std::int16_t thickness = 30,
                      bool show = true) {
        auto* window = new RBandWindow;
        made.push_back(window);
        window->length = length;
        window->thickness = thickness;
        window->SetTitle(RString255(title));
        window->AttachContext(nullptr);
        window->SetDockSide(side, false);
        if (show) window->Show();
        return window;
    }
    template <class Window>
    Window* Adopt(Window* window) {
        made.push_back(window);
        window->AttachContext(nullptr);
        return window;
    }
    // The window of a View resource when it is of that class (the bed deletes it).
    template <class Window>
    Window* Open(std::int16_t id) {
        RView* view = GetViewLoader().OpenWindow(id, nullptr);
        auto* window = dynamic_cast<Window*>(view);
        if (window) made.push_back(window);
        else delete view;
        return window;
    }
    RRect16 Insets() const { return application.FrameClientInsets(); }
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (std::int32_t i = 1; i <= DockManager().Count(); ++i) names.push_back(DockTitle(*DockManager().At(i)).CStr());
        return names;
    }
    static std::string Text(RMemoryStream& stream) { return stream.Text(); }

    RTestPlatform platform;
    RApplication application;
    std::vector<RWindow*> made;
};

}  // namespace docking_testing
