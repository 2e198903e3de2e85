// RWinWindow: the Win32 native window of a framework window (a "Document" MDI
// child, a "MoveableDialog" pop-up or a "FloatWindow" pop-up), its factory,
// the window procedures of the first two and the routines around them:
// z-order walking, batched placement, the open-dialog count.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/platform/native_ui.h"
#include "platform/winapi/winapi.h"

class RPort;
class RWindow;

class RWinWindow : public RNativeWindow {
public:
    RWinWindow(const RWindowAttributes& attributes, RWindow& window);
    ~RWinWindow() override;

    void ScrollArea(const RRect16& rect, std::int16_t dh, std::int16_t dv) override;
    void MarkDirty(const RRect16& rect) override;
    void MarkClean(const RRect16& rect) override;
    void SetDrawingOrigin(std::int16_t h, std::int16_t v) override;
    void SetShowState(bool visible, bool activate) override;
    void ContentRect(RRect16& rect) override;
    void MoveAndSize(const RRect16& rect) override;
    void SetTitle(const RString& title) override;
    void GetTitle(RString& title) override;
    bool IsVisible() override;
    void BringToFront() override;
    void ClipToRect(const RRect16& rect) override;
    void ExcludeRect(const RRect16& rect) override;
    void OffsetClip(RPoint16) override {}
    void ClipBounds(RRect16& rect) override;
    void SetClipRect(const RRect16& rect) override;
    // Outside a repaint the window's update rectangle; inside one the bounds
    // of the region being repainted (BeginPaint has validated the window).
    void UpdateRect(RRect16& rect) override;
    void UpdateNow() override;
    // -1 when a repaint is already open, -5 without a paint context.
    void BeginRepaint() override;
    void RestoreRepaintClip() override;
    void EndRepaint() override;
    void DrawGrowBox(const RRect16& rect) override;
    void ScreenToLocal(RPoint16& point) override;
    void LocalToScreen(RPoint16& point) override;
    RColorRGB16 BackgroundColor() override;
    void SwitchParent(bool toFrame) override;
    void SetFloatingState(bool floating) override;
    // -1 for a state other than 1-3.
    std::int16_t SetZoomState(std::int16_t state) override;
    RPort* DrawingPort() override { return port_.get(); }

    // Makes the native window by the record's kind (-1 for an unknown kind).
    virtual void Create(const RRect16& rect, const RString& title);
    virtual HMENU SystemMenu();
    virtual void ReleaseSystemMenu(HMENU menu);

    // The handle arrives (WM_NCCREATE): -5 without a device context.
    void AttachHandle(HWND handle);
    HWND Handle() const { return handle_; }
    HDC Context() const { return dc_; }
    RWindow& FrameworkWindow() const { return *window_; }
    bool IsTopLevel() const { return topLevel_; }
    bool IsRepaintOpen() const { return repaintOpen_; }
    bool CreatedMaximized() const { return createdMaximized_ != 0; }

protected:
    // The window rectangle around a content rectangle: the non-client sizes
    // measured with WM_NCCALCSIZE once the window exists, from the styles before.
    RECT WindowRectFor(const RRect16& rect, DWORD style, DWORD exStyle) const;
    void SetPlacing(bool placing);
    // A floating window's style and its window rectangle around a content
    // rectangle (WS_POPUP and the measured non-client sizes here).
    virtual DWORD FloatStyle() const { return WS_POPUP; }
    virtual RECT FloatFrameFor(const RRect16& rect) const;
    void SetTopLevel(bool topLevel) { topLevel_ = topLevel; }
    // The body of the destructor, once.
    void Destroy();

private:
    void CreateDocument(const RECT& frame, const RString& title);
    void CreateDialog(const RECT& frame, const RString& title);
    void CreateFloat(const RECT& frame);
    void ToggleFloating(bool floating);

    HDC dc_ = nullptr;
    PAINTSTRUCT paint_{};
    HRGN updateRegion_ = nullptr;
    // The viewport origin when the repaint began.
    std::int16_t savedOriginH_ = 0;
    std::int16_t savedOriginV_ = 0;
    HWND handle_ = nullptr;
    RWindow* window_ = nullptr;
    std::int32_t originH_ = 0;
    std::int32_t originV_ = 0;
    bool topLevel_ = false;
    HPALETTE savedPalette_ = nullptr;
    std::uint8_t createdMaximized_ = 0;
    std::uint8_t placing_ = 0;
    bool destroyed_ = false;
    bool repaintOpen_ = false;
    // The record whose ninth word names this window to WM_NCCREATE.
    MDICREATESTRUCTA creation_{};
    std::unique_ptr<RPort> port_;
    // A document window's icons (WM_SETICON), freed with it.
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
};

// The floating frame's native window (float_window.cpp).
RWinWindow* NewWin32FloatWindow(const RWindowAttributes& attributes, RWindow& window);

// The native window for the record: kind 4 resizable and toggling but not
// floating is made a document window; the window is created at once.
RNativeWindow* NewWin32PlatformWindow(const RWindowAttributes& attributes, RWindow& window);

// The WM_NCCREATE row of the translation: the native window named by the
// creation record (its ninth word) gets its handle. Nothing for a window the
// program made otherwise.
void AttachNativeWindow(HWND handle, LPARAM createStruct);

// The framework window behind it that does not float (from the active
// window when nil); nil when the walk ends or comes back.
RWindow* NextWin32WindowBehind(RWindow* window);
// One z-order step: the first window after the active one for nil; the
// frame's and the MDI client's first child for them; else the next sibling
// or, when there is none, the owner.
HWND NextNativeWindow(HWND window);

// SetWindowPos, or DeferWindowPos into an open batch (none is ever opened,
// so every placement is immediate).
void PlaceWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
void BeginWin32WindowPosBatch();
void EndWin32WindowPosBatch();
// 0 hides, 8 shows; neither moves, sizes, reorders nor activates.
void SetWindowVisibility(HWND window, int how);

void EnableWindowProc(HWND window, LPARAM enable);
// Every framework window whose native window is top-level (the floating ones).
void ForEachTopLevelWindow(void (*procedure)(HWND, LPARAM), LPARAM argument);
void RedrawNonClient(HWND window, LPARAM unused = 0);

LRESULT CALLBACK DocumentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The floating windows' procedure (float_window.cpp).
LRESULT CALLBACK FloatWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The colour messages shared by the procedures (only with 3D drawing).
bool HandleColorMessage(LRESULT& result, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A dialog's 3D frame for systems before 4.00, and its caption rectangle.
void DrawDialogFrame(HWND window, bool captionBevel, int lineWidth);
void DialogCaptionRect(HWND window, RECT& rect, bool withButtons);

// The system menu's "&Float" item.
inline constexpr WPARAM kFloatSystemCommand = 0xE000;
// The text colour (a COLOR_ index) the native edits are drawn with:
// COLOR_WINDOWTEXT, COLOR_GRAYTEXT while a disabled edit draws.
std::int32_t& EditTextColor();

// The number of shown "MoveableDialog" windows.
int OpenDialogCount();

void MDIClientToScreenRect(RRect16& rect);
void ScreenToMDIClientRect(RRect16& rect);

// Unregisters the three window classes made here (shell shutdown).
void UnregisterNativeWindowClasses();
