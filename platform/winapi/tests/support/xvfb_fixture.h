// A private X server for tests that show the stand-in's windows on a display:
// Xvfb started on a display number it picks itself, the stand-in's display
// opened on it, input sent through XTEST and the screen read back. The server
// goes when the fixture does. Nothing of X11 reaches this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"

namespace kestrin_test {

class XvfbDisplay {
public:
    // What a test prints when it skips for want of the server.
    static constexpr const char* kSkipMessage = "Xvfb is not installed: X11 display tests skipped";

    // Starts `Xvfb -displayfd N -screen 0 1920x1200x24 -nolisten tcp` (or
    // another screen: width x height x depth) and connects to it; Available()
    // is false when Xvfb is not installed.
    explicit XvfbDisplay(const char* screen = "1920x1200x24");
    // Closes the stand-in's display first (so its connection never sees the
    // server die), then stops the server.
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Available() const { return pid_ > 0 && connection_ != nullptr; }
    const std::string& Name() const { return name_; }
    // WinOpenDisplay on this server.
    bool Open();

    // Pixels as COLORREF (0x00BBGGRR), rows from the top.
    struct Shot {
        int width = 0;
        int height = 0;
        std::vector<COLORREF> pixels;
        COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };
    Shot ScreenshotRoot(int x, int y, int width, int height);
    Shot ScreenshotRoot();
    // The X window of a top-level window, as it is on the server.
    Shot ScreenshotWindow(HWND window);

    // XTEST: the pointer to a root point; a press or release of button 1-3;
    // `count` clicks at a point; a key by keysym (mapped onto a free key code
    // when no key has it); text typed in UTF-8, Shift held where the keysym
    // needs it.
    void MoveTo(int x, int y);
    void Button(int button, bool down);
    void ClickAt(int x, int y, int button = 1, int count = 1);
    void Key(unsigned long keysym, bool down);
    void PressKeysym(unsigned long keysym);
    void TypeText(const std::string& utf8);

    // As a window manager would: moves and sizes the window's X window, and
    // asks it to close (WM_DELETE_WINDOW).
    void MoveResizeXWindow(HWND window, int x, int y, int width, int height);
    void SendDeleteWindow(HWND window);
    // Events made up as a window manager or another client could send them,
    // to the window's X window: a ConfigureNotify, a ClientMessage of a type
    // and first word named by atom names, a KeyPress or KeyRelease of any key code.
    void SendConfigure(HWND window, int x, int y, int width, int height);
    void SendClientMessage(HWND window, const char* type, const char* first);
    void SendKeyCode(HWND window, int keycode, bool down);
    // The server's focus window (0: none or the pointer root); the focus
    // given to the root window, as when another program takes it.
    unsigned long FocusWindow();
    void FocusRoot();
    // Where the window's X window is on the root (false when it has none or
    // it is not mapped), and a text property of it (UTF8_STRING or STRING).
    bool WindowGeometry(HWND window, int& x, int& y, int& width, int& height);
    std::string TextProperty(HWND window, const char* property);

    // Pumps the stand-in's loop (dispatching what arrives, waiting on the
    // connection in between) until `condition` holds; false after `timeoutMs`.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

private:
    void Sync();
    int KeycodeFor(unsigned long keysym, bool& shift);

    int pid_ = -1;
    std::string name_;
    void* connection_ = nullptr;                         // the fixture's own Display, for XTEST and reading back
    std::vector<std::pair<unsigned long, int>> mapped_;  // keysyms given free key codes
};

}  // namespace kestrin_test
