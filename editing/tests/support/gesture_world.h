// GestureWorld: an editing view over a small document, drawn into a memory
// device context of the stand-in (a device port: its raster modes are exact,
// so exclusive-or feedback drawn twice leaves no trace), with the tool box of
// the program's own tools and an undo list, driven by gesture scripts as the
// main view drives it. No test framework: the gesture tests and the tools'
// fuzz target share it.
//
// A script is a list of steps separated by ";", each a verb and its words:
//   down X,Y | move X,Y | up [X,Y] | double X,Y   the mouse, in view pixels
//   second X,Y                                    a click of the other button
//   key esc|enter|del|backspace|C                a key (C one character)
//   scroll DX,DY                                  the view scrolls under a drag
//   zoom in|out | rotate DEGREES                  the view changes
//   shift | ctrl | alt | space | none             the keys held change
// Words after the verb: shift, ctrl, alt, space (held from that step on),
// none (every modifier released), pN (the pressure).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/seams.h"
#include "drawing/format/object_format.h"
#include "drawing/model/graph_comp.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "platform/winapi/winapi_testing.h"
#include "render/port.h"
#include "render/seams.h"
#include "render/update_rects.h"

namespace gesture {

constexpr int kWidth = 240;
constexpr int kHeight = 180;

// The main view of the world's editing view: no window, a fixed visible
// area, and the rectangles the view invalidated kept for the next paint.
class Owner : public EditingViewOwner {
public:
    RRect16 PortVisibleRect() const override { return RRect16{0, 0, kHeight, kWidth}; }
    bool IsVisible() const override { return true; }
    HWND NativeWindow() const override { return nullptr; }
    void InvalidateRect(const RRect16& r) override { invalid.push_back(RECT{r.left, r.top, r.right, r.bottom}); }
    void ValidateRect(const RRect16&) override {}
    void DrawRectNow(const RECT& r) override { invalid.push_back(r); }
    void UpdateScrollExtent() override {}
    void ShowZoom(double) override {}
    void SetZoom(double) override {}
    void CenterContent() override {}
    void SetStatusText(const char*) override {}
    void Focus() override {}

    std::vector<RECT> invalid;
};

// The device context the view's port is pushed on.
inline HDC& PortDC() {
    static HDC dc = nullptr;
    return dc;
}
inline HDC WorldViewPortDC(RView*) { return PortDC(); }
inline RRect16 WorldVisibleRect(RView*) { return RRect16{0, 0, kHeight, kWidth}; }
// Any non-nil main view: the port layer only hands it back to the slots.
inline RView* WorldMainView(ViewTransform*) {
    static int token = 0;
    return reinterpret_cast<RView*>(&token);
}

// A white memory context of the world's size with its own bitmap.
class Surface {
public:
    Surface() {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    HDC dc() const { return dc_; }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> out;
        out.reserve(static_cast<std::size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) out.push_back(GetPixel(dc_, x, y));
        return out;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

class World {
public:
    explicit World(std::int32_t undoLevels = 20) : undo(undoLevels) {
        view.SetOwner(&owner);
        view.ResetState(0);
        view.angle = 0;
        view.SetScale(1.0, 1.0);
        view.SetOrigin(FloatPoint{0.0f, static_cast<float>(kHeight)});
        view.objects = CompList(&head);
        view.undoList = &undo;
        PortDC() = surface.dc();
        gEditingView = &view;
        box = std::make_unique<TBx>();
        gToolBox = box.get();
    }
    ~World() {
        WinTestReleaseAllKeys();
        gToolBox = nullptr;
        box.reset();
        gEditingView = nullptr;
        undo.Clear();
        view.objects = CompList();
        DeleteCompChain(&head);
        PortDC() = nullptr;
        view.SetOwner(nullptr);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The document from its object text (the list, then its dependencies);
    // false when the text does not read.
    bool Load(const std::string& text) {
        DeleteCompChain(&head);
        RMemoryStream s(const_cast<char*>(text.data()), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
        bool ok = true;
        RGuarded([&] { ReadComp(s, &head, false); ReadDependencies(s, &head); }, [&](RFailureFrame&) { ok = false; });
        view.objects = CompList(&head);
        for (GraphComp* c = head; c; c = c->next) c->ComputeBounds();
        return ok;
    }
    // The document made of these components (owned from here on), in order.
    void Adopt(const std::vector<GraphComp*>& items) {
        DeleteCompChain(&head);
        GraphComp* previous = nullptr;
        for (GraphComp* c : items) {
            c->prev = previous;
            c->next = nullptr;
            if (previous)
                previous->next = c;
            else
                head = c;
            previous = c;
            c->ComputeBounds();
        }
        view.objects = CompList(&head);
    }
    // The document's object text.
    std::string Text() {
        RMemoryStream s;
        WriteCompList(s, head);
        WriteDependencies(s, &head);
        return s.Text();
    }

    bool SelectTool(std::int32_t command) { return box->SelectTool(command, false) != nullptr || box->CurrentTool(); }

    // The whole view drawn afresh into the surface.
    void Repaint() {
        view.InvalidateCache(nullptr);
        Paint(RECT{0, 0, kWidth, kHeight});
        owner.invalid.clear();
    }
    // What the redraw timer and the owner would do: the pending area and
    // everything invalidated drawn.
    void Flush() {
        TEditingView::RedrawTimerFired(nullptr, &view);
        std::vector<RECT> rects;
        rects.swap(owner.invalid);
        // The window's update region never reaches beyond the window.
        for (const RECT& r : rects) {
            const RECT clipped{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, kWidth),
                               std::min<LONG>(r.bottom, kHeight)};
            if (clipped.left < clipped.right && clipped.top < clipped.bottom) Paint(clipped);
        }
        view.drawing.pending = TUpdateRects{};
    }
    // A fresh drawing of the whole document, into a surface of its own.
    std::vector<COLORREF> FreshPicture() {
        Surface fresh;
        PortDC() = fresh.dc();
        view.InvalidateCache(nullptr);
        Paint(RECT{0, 0, kWidth, kHeight});
        PortDC() = surface.dc();
        return fresh.Pixels();
    }

    // Runs the script; false (and the rest skipped) at a step it cannot read.
    bool Run(const std::string& script) {
        std::stringstream steps(script);
        std::string step;
        while (std::getline(steps, step, ';'))
            if (!Step(step)) return false;
        return true;
    }
    bool Step(const std::string& text) {
        std::stringstream words(text);
        std::string verb;
        if (!(words >> verb)) return true;
        std::int32_t x = lastX, y = lastY;
        bool hasPoint = false;
        std::string word;
        std::vector<std::string> rest;
        // A step of modifiers alone changes the keys held.
        if (verb == "shift" || verb == "ctrl" || verb == "alt" || verb == "space" || verb == "none") {
            rest.push_back(verb);
            verb = "keys";
        }
        while (words >> word) {
            const std::size_t comma = word.find(',');
            if (!hasPoint && comma != std::string::npos) {
                x = std::atoi(word.substr(0, comma).c_str());
                y = std::atoi(word.substr(comma + 1).c_str());
                hasPoint = true;
            } else {
                rest.push_back(word);
            }
        }
        std::int32_t pressure = 0;
        for (const std::string& w : rest) {
            if (w == "shift") Hold(VK_SHIFT);
            else if (w == "ctrl") Hold(VK_CONTROL);
            else if (w == "alt") Hold(VK_MENU);
            else if (w == "space") Hold(VK_SPACE);
            else if (w == "none") WinTestReleaseAllKeys();
            else if (w.size() > 1 && w[0] == 'p') pressure = std::atoi(w.c_str() + 1);
        }
        const std::int32_t mods = FrameworkModifiers();
        if (verb == "down") {
            view.MouseDown(mods, x, y, pressure);
        } else if (verb == "move") {
            view.MouseDrag(mods, x, y, pressure, 3);
        } else if (verb == "up") {
            view.MouseUp(mods, x, y, pressure);
        } else if (verb == "double") {
            view.DoubleClick(mods, x, y, pressure);
        } else if (verb == "second") {
            view.SecondButtonDown(mods, x, y, 0);
            view.SecondButtonUp(mods, x, y, 0);
        } else if (verb == "key") {
            view.KeyDown(KeyCode(rest.empty() ? std::string() : rest[0]));
        } else if (verb == "keys") {
        } else if (verb == "scroll") {
            Scroll(x, y);
            return true;
        } else if (verb == "zoom") {
            view.ZoomStep(!rest.empty() && rest[0] == "in", nullptr);
            Repaint();
        } else if (verb == "rotate") {
            const double degrees = rest.empty() ? 0.0 : std::atof(rest[0].c_str());
            view.SetAngleKeepCentre(static_cast<std::uint16_t>(static_cast<std::int64_t>(degrees * 65536.0 / 360.0)),
                                    false);
            Repaint();
        } else {
            return false;
        }
        if (hasPoint) {
            lastX = x;
            lastY = y;
        }
        return true;
    }

    static std::int32_t KeyCode(const std::string& name) {
        if (name == "esc") return TEditingView::kSpecialKey + 0x1B;
        if (name == "enter") return TEditingView::kSpecialKey + 0x0D;
        if (name == "del") return TEditingView::kSpecialKey + 0x2E;
        if (name == "backspace") return TEditingView::kSpecialKey + 0x08;
        return name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    }

    Owner owner;
    Surface surface;
    TEditingView view;
    UndoList undo;
    GraphComp* head = nullptr;
    std::unique_ptr<TBx> box;
    std::int32_t lastX = 0, lastY = 0;

private:
    void Paint(const RECT& r) {
        PushEditingViewPort(&view);
        view.drawing.Draw(view, r);
        ReleaseViewPort(nullptr);
    }
    static void Hold(int key) { WinTestSetKeyDown(key, true); }
    static std::int32_t FrameworkModifiers() {
        std::int32_t m = 0;
        if (GetAsyncKeyState(VK_SHIFT) & 0x8000) m |= 4;
        if (GetAsyncKeyState(VK_CONTROL) & 0x8000) m |= 8;
        if (GetAsyncKeyState(VK_MENU) & 0x8000) m |= 0x40;
        return m;
    }
    // The main view's auto-scroll: the feedback erased, the view and its
    // pixels moved (the document drawn again), the tool told, the feedback
    // drawn at the pointer.
    void Scroll(std::int32_t dx, std::int32_t dy) {
        Tool* tool = TEditingView::TheTool();
        if (!tool || tool->active == 0) return;
        view.MouseDrag(FrameworkModifiers(), lastX, lastY, 0, 1);
        view.ScrollToOrigin(static_cast<float>(view.originX - dx / view.xScale),
                            static_cast<float>(view.originY + dy / view.yScale), false);
        Repaint();
        // The main view's update ends in the editing view's: the tool's
        // feedback goes back over what was drawn.
        tool->DrawFeedback(0, 0, kWidth, kHeight);
        view.IdleTool(dx, dy);
        view.MouseDrag(FrameworkModifiers(), lastX, lastY, 0, 2);
    }

    RSeamOverride<seam::ViewPortDCFn> portDC_{seam::ViewPortDC, WorldViewPortDC};
    RSeamOverride<seam::ViewPortVisibleRectFn> visible_{seam::ViewPortVisibleRect, WorldVisibleRect};
    RSeamOverride<seam::EditingViewMainViewFn> mainView_{seam::EditingViewMainView, WorldMainView};
};

}  // namespace gesture
