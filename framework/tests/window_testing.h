// What the window, dialog and control tests share: a test platform with an
// application and a shown window made in code, and views, drawers and
// behaviors that write what happens to them into one log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/handlers/application.h"
#include "framework/handlers/behavior.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/drawers.h"
#include "framework/views/view.h"
#include "framework/views/view_ref.h"
#include "framework/windows/window.h"

namespace window_testing {

inline std::string CodeText(std::uint32_t c) { return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)}; }
inline std::string RectText(const RRect16& r) {
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
           std::to_string(r.right);
}

// The log the views, drawers and behaviors below write into (nil: none).
// The alert an editable field reports an invalid entry through: alert 300,
// its message in STR# 300 (bad, small, large, number, too long).
inline const std::string kValidationAlertSource = R"(
    resource 'STR#' 300 { strings = [ "bad", "small", "large", "number", "too long" ] }
    resource 'ALRT' 300 { bounds = (80, 100, 190, 440)  items = 300 }
    resource 'DITL' 300 {
        items = [ button { bounds = (78, 250, 98, 330)  text = "OK" }, static_text { bounds = (10, 20, 70, 330)  text = "^0" } ]
    }
)";

inline std::vector<std::string>* gLog = nullptr;
inline void Note(const std::string& line) {
    if (gLog) gLog->push_back(line);
}

// A view that logs its content drawing, click hooks, commands, context menus
// and accelerators, passing everything on as a plain view does.
class RLoggingView : public RView {
public:
    void DrawContent(const RRect& area) override {
        Note("content " + Name() + " " + RectText(area.ToRect16()));
    }
    void ClickHook(RPoint point, REvent*, RPoint16) override {
        Note("click " + Name() + " " + std::to_string(point.v) + "," + std::to_string(point.h));
    }
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override {
        auto* from = dynamic_cast<REventHandler*>(source);
        Note("command " + Name() + " " + std::to_string(number) + (from ? " from " + CodeText(from->Identifier().code) : ""));
        RView::ProcessCommand(number, source, data);
    }
    std::int32_t GetCommandNumber() override { return commandNumber; }
    bool Validate() override {
        Note("validate " + Name());
        return !refusesValidation;
    }
    std::string Name() { return CodeText(Identifier().code); }

    std::int32_t commandNumber = 0;
    bool refusesValidation = false;
};

// A window that logs the commands it processes.
class RLoggingWindow final : public RWindow {
public:
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override {
        auto* from = dynamic_cast<REventHandler*>(source);
        Note("window " + std::to_string(number) + (from ? " from " + CodeText(from->Identifier().code) : ""));
        RWindow::ProcessCommand(number, source, data);
    }
};

// A drawer that logs its drawing and overlays; pass 0 with an outset of 2.
class RLoggingDrawer final : public RDrawer {
public:
    RLoggingDrawer(const char* name, std::uint8_t pass) : name_(name) {
        SetPass(pass);
        SetOwned(true);
    }
    void Draw(RView&, const RRect&) override { Note("draw " + name_); }
    void DrawOverlay(RView&, const RRect&, std::int16_t from, std::int16_t to) override {
        Note("overlay " + name_ + " " + std::to_string(from) + ">" + std::to_string(to));
    }
    void Outset(RRect16& rect) override {
        if (Pass() == 0) rect.Inset({-2, -2});
    }

private:
    std::string name_;
};

// A behavior that logs its hooks; its answers are set by the test.
class RLoggingBehavior final : public RBehavior {
public:
    void DrawHook(void*) override { Note("hook"); }
    bool CursorHook(RPoint16) override {
        Note("cursor hook");
        return takesCursor;
    }
    bool PreviewMouseDown(RPoint16, REvent*, RPoint16) override {
        Note("preview");
        return takesClick;
    }
    bool takesCursor = false;
    bool takesClick = false;
};

template <class View = RLoggingView>
View* MakeLoggingView(RView* parent, const char (&id)[5], const RRect& frame) {
    auto* view = new View;
    view->SetIdentifier(RFourCharCode(FourCharCode(id)));
    if (parent) parent->AddSubview(view);
    view->MoveResize(frame, false);
    return view;
}

// A test platform, an application over it and a window 200 high and 300
// wide at (10, 20), shown; the bed deletes the window unless it is gone.
class RWindowBed {
public:
    explicit RWindowBed(RWindow* made = nullptr) {
        RegisterDrawerClasses();
        window = made ? made : new RWindow;
        ref_ = window->GetViewRef();
        ref_->AddRef();
        window->SetIdentifier(RFourCharCode(FourCharCode("WIND")));
        window->MoveResize({10, 20, 210, 320}, false);
        // As the loader does: no document, so the application is its owner.
        window->AttachContext(nullptr);
    }
    ~RWindowBed() {
        if (ref_->View()) delete ref_->View();
        ref_->Release();
    }
    RWindowBed(const RWindowBed&) = delete;
    RWindowBed& operator=(const RWindowBed&) = delete;

    RTestNativeWindow* Native() const { return platform.NativeWindowOf(*window); }
    bool WindowAlive() const { return ref_->View() != nullptr; }

    RTestPlatform platform;
    RApplication application;
    RWindow* window = nullptr;

private:
    RViewRef* ref_ = nullptr;
};

}  // namespace window_testing
