// The native user-interface objects of the platform: windows, controls,
// text edits and dialog templates (see platform/shell.h for the rules of the
// abstract platform classes).
#pragma once

#include <cstdint>
#include <memory>

#include "core/rect.h"
#include "core/rstring.h"

class REvent;
class RPort;
class RTextStyle;

// The attribute record of a window: what its native window is made from. The
// native window keeps its own copy.
struct RWindowAttributes {
    // 1 document window, 2 dialog, 4 floating window.
    std::int16_t kind = 1;
    std::uint8_t closable = 1;
    std::uint8_t resizable = 1;
    std::uint8_t floating = 0;
    // Toggles between floating and document placement.
    std::uint8_t togglesFloating = 0;
    std::uint8_t hasZoomBox = 1;
    // Written by dockable windows, only copied elsewhere.
    std::uint8_t dockedWhenShown = 0;
    RString63 title;
    RRect16 bounds;
    // 1 normal, 2 zoomed, 3 iconic.
    std::int16_t showState = 1;
    std::uint8_t dockedWhenPlaced = 0;
    // Kept for the zoom-state operations of the native window.
    std::int16_t zoomState = 0;
};

// What a native window may own besides itself; deleted with it.
class RNativeWindowAuxiliary {
public:
    virtual ~RNativeWindowAuxiliary() = default;
};

class RNativeWindow {
public:
    explicit RNativeWindow(const RWindowAttributes& attributes) : attributes_(attributes) {}
    virtual ~RNativeWindow();
    RNativeWindow(const RNativeWindow&) = delete;
    RNativeWindow& operator=(const RNativeWindow&) = delete;

    // Moves the pixels and marks the uncovered strip dirty.
    virtual void ScrollArea(const RRect16& rect, std::int16_t dh, std::int16_t dv);
    virtual void MarkDirty(const RRect16& rect);
    virtual void MarkClean(const RRect16& rect);
    virtual void SetDrawingOrigin(std::int16_t h, std::int16_t v);
    // Shows or hides the window, taking the activation or not. (The window's
    // show state of normal, zoomed or iconic is the zoom state below.)
    virtual void SetShowState(bool visible, bool activate);
    virtual void ContentRect(RRect16& rect);
    virtual void MoveAndSize(const RRect16& rect);
    virtual void SetTitle(const RString& title);
    virtual void GetTitle(RString& title);
    virtual bool IsVisible();
    virtual void BringToFront();
    virtual void ClipToRect(const RRect16& rect);
    virtual void ExcludeRect(const RRect16& rect);
    // The offset-clip operation (the Win32 window does nothing).
    virtual void OffsetClip(RPoint16 offset);
    virtual void ClipBounds(RRect16& rect);
    virtual void SetClipRect(const RRect16& rect);
    virtual void UpdateRect(RRect16& rect);
    virtual void UpdateNow();
    virtual void BeginRepaint();
    virtual void RestoreRepaintClip();
    virtual void EndRepaint();
    virtual void DrawGrowBox(const RRect16& rect);
    virtual void ScreenToLocal(RPoint16& point);
    virtual void LocalToScreen(RPoint16& point);
    // White by default.
    virtual RColorRGB16 BackgroundColor();
    // A child of the frame window (docked) or a pop-up of the desktop;
    // nothing by default.
    virtual void SwitchParent(bool toFrame);
    virtual void NotifyOne(std::intptr_t value);
    virtual void NotifyTwo(std::intptr_t first, std::intptr_t second);
    // Stores 0 by default.
    virtual void QueryOne(std::int32_t& value);
    virtual void SetFloatingState(bool floating);
    // Stores the zoom state in the attribute record and answers it.
    virtual std::int16_t SetZoomState(std::int16_t state);
    virtual std::int16_t ZoomState();
    // The port the window's views draw into; nil by default (the views then
    // draw into the shared fallback port).
    virtual RPort* DrawingPort() { return nullptr; }

    const RWindowAttributes& Attributes() const { return attributes_; }
    RWindowAttributes& Attributes() { return attributes_; }
    RNativeWindowAuxiliary* Auxiliary() const { return auxiliary_.get(); }
    void SetAuxiliary(std::unique_ptr<RNativeWindowAuxiliary> auxiliary) { auxiliary_ = std::move(auxiliary); }

private:
    RWindowAttributes attributes_;
    std::unique_ptr<RNativeWindowAuxiliary> auxiliary_;
};

// The native control that a platform control owns. All numbers are 16-bit.
class RNativeControl {
public:
    RNativeControl() = default;
    virtual ~RNativeControl();
    RNativeControl(const RNativeControl&) = delete;
    RNativeControl& operator=(const RNativeControl&) = delete;

    virtual bool IsVisible();
    virtual void Show();
    virtual void Hide();
    virtual void SetHilite(std::int16_t hilite);
    virtual void SetEnabled(bool enabled);
    virtual std::int16_t GetMaximum();
    virtual std::int16_t GetMinimum();
    virtual void GetTitle(RString& title);
    virtual std::int16_t GetValue();
    virtual void MoveTo(std::int16_t h, std::int16_t v);
    virtual void Resize(std::int16_t width, std::int16_t height);
    virtual void SetMaximum(std::int16_t maximum);
    virtual void SetMinimum(std::int16_t minimum);
    virtual void SetTitle(const RString& title);
    // Clamped to the native range.
    virtual void SetValue(std::int16_t value);
    virtual void SetVisible(bool visible);
    virtual void Draw();
    virtual void Flash();
    // Nil takes it out of every window.
    virtual void PlaceInWindow(RNativeWindow* window);
    // Runs the native tracking; reports through the owner's DispatchCommand.
    virtual void Track(RPoint16 portPoint);
    virtual void SetFocused(bool focused);
    // Nothing by default.
    virtual void ProcessCommand(std::int16_t command);
    virtual void SetTextStyle(const RTextStyle& style);
    // Nothing by default.
    virtual void Activate(bool active);
};

// The platform text editor of an editable field.
class RTextEdit {
public:
    RTextEdit() = default;
    virtual ~RTextEdit();
    RTextEdit(const RTextEdit&) = delete;
    RTextEdit& operator=(const RTextEdit&) = delete;

    virtual void Track(RPoint16 portPoint);
    virtual void Key(const REvent& event);
    virtual void Draw(const RRect16& portRect);
    virtual void SetText(const RString& text);
    virtual void GetText(RString& text);
    virtual void PlaceInWindow(RNativeWindow* window);
    virtual void SetActive(bool active);
    virtual void BlinkCaret();
    virtual void SetSelection(std::int16_t start, std::int16_t end);
    virtual void GetSelection(std::int16_t& start, std::int16_t& end);
    virtual std::int16_t TextLength();
    virtual void SetTextStyle(const RTextStyle& style);
    // 101 undo, 103 cut, 104 copy, 105 paste, 106 clear.
    virtual void EditCommand(std::int16_t command);
    virtual void CaretRect(RRect16& rect);
    // Nothing by default.
    virtual void HideCaret();
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled();
    // Nothing by default.
    virtual void Hide();
    virtual void Show();
};

// The platform dialog behind a classic dialog record.
class RDialogTemplate {
public:
    RDialogTemplate() = default;
    virtual ~RDialogTemplate();
    RDialogTemplate(const RDialogTemplate&) = delete;
    RDialogTemplate& operator=(const RDialogTemplate&) = delete;

    // Modal: shows the dialog, waits and answers the item that ended it.
    // Modeless: shows it and answers at once.
    virtual std::int16_t Run(bool modal);
    virtual void Close();
    virtual void SetItemText(std::int16_t item, const RString& text);
};
