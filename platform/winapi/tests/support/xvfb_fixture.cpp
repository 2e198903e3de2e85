// The private X server of the display tests (see xvfb_fixture.h).

#include "platform/winapi/tests/support/xvfb_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/winapi/winapi_testing.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Runs an Xvfb process for the life of a fixture and plays the user, the window manager and other
// clients towards the program's windows. The constructor spawns the server, learns its display
// number through a pipe and opens a connection of its own, apart from the one Open() makes for the
// program. Input and made-up events go out on that connection and are followed by Sync(), so the
// server has handled them when the call returns. The program sees them once its message loop runs,
// which is what WaitUntil does. Reading back goes the other way: the program's display is flushed
// first, then the server is asked.
extern char** environ;

namespace kestrin_test {

namespace {

::Display* Dpy(void* connection) { return static_cast<::Display*>(connection); }

// Uses the monotonic clock, so a change of the system time can neither shorten nor stretch a
// deadline.
long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin" the first pass tries /usr/bin/Xvfb, the second starts at 9 and tries
    // /bin/Xvfb, and start then becomes 14, past the size of 13, which ends the loop. An empty
    // entry is passed over by the end > start test.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/Xvfb";
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Reads the display number Xvfb writes once it accepts connections.
bool ReadDisplayNumber(int fd, std::string& number) {
    const long deadline = NowMs() + 20000;
    for (;;) {
        const long left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd watched{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the check of the time left
        // decides whether to give up.
        if (poll(&watched, 1, static_cast<int>(left)) <= 0) continue;
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got <= 0) return false;  // the server ended before it was ready
        if (c == '\n') return !number.empty();
        number += c;
    }
}

}  // namespace

XvfbDisplay::XvfbDisplay(const char* screen) {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server must not inherit the read end. The write end stays inheritable, since the server
    // is told its number through -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                                     // Ends with the last client, so a test killed midway leaves no server behind.
                                     "-terminate"};
    // The pointers lead into the strings of args, so args must stay alive and unchanged until the
    // spawn. posix_spawn needs the closing null.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb's start-up chatter (keymap warnings) is noise in a test log.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the write end closed, a server that dies early makes read() return end of
    // file at once; otherwise the wait would last the full 20 seconds.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return;
    }
    // Stored before the server is known to be ready, so that the destructor stops and reaps it
    // even when the start fails below.
    pid_ = pid;
    std::string number;
    const bool ready = ReadDisplayNumber(fds[0], number);
    close(fds[0]);
    if (!ready) {
        std::fprintf(stderr, "[Xvfb] the server did not start\n");
        return;
    }
    name_ = ":" + number;
    connection_ = XOpenDisplay(name_.c_str());
    if (connection_) {
        int event = 0, error = 0, major = 0, minor = 0;
        // Without XTEST no input can be sent, so the connection is dropped and Available() answers
        // false.
        if (!XTestQueryExtension(Dpy(connection_), &event, &error, &major, &minor)) {
            XCloseDisplay(Dpy(connection_));
            connection_ = nullptr;
        }
    }
}

XvfbDisplay::~XvfbDisplay() {
    WinCloseDisplay();
    if (connection_) XCloseDisplay(Dpy(connection_));
    if (pid_ > 0) {
        // The server may already have ended by itself through -terminate. Its process id stays
        // reserved until waitpid collects it, so the signal cannot reach an unrelated process.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool XvfbDisplay::Open() { return Available() && WinOpenDisplay(name_.c_str()) != FALSE; }

// Waits until the server has processed every request sent so far; False keeps events that are
// already queued.
void XvfbDisplay::Sync() { XSync(Dpy(connection_), False); }

XvfbDisplay::Shot XvfbDisplay::ScreenshotRoot(int x, int y, int width, int height) {
    ::Display* display = Dpy(connection_);
    WinTestWaitForDisplay(0);  // what the program painted reaches the server first
    Sync();
    Shot shot;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(static_cast<size_t>(width) * height);
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    // Stretches one colour channel of any width to 0..255. With mask 0xF800 the shift is 11 and
    // the width 5 bits, so a channel value of 16 becomes 16 * 255 / 31 = 131, and the full value
    // 31 becomes 255.
    auto channel = [](unsigned long pixel, unsigned long mask) -> unsigned {
        if (!mask) return 0;
        const int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
        const unsigned long value = (pixel & mask) >> shift;
        return static_cast<unsigned>(value * 255 / ((1ul << bits) - 1));
    };
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            shot.pixels[static_cast<size_t>(row) * width + column] =
                RGB(channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                    channel(pixel, visual->blue_mask));
        }
    XDestroyImage(image);
    return shot;
}

XvfbDisplay::Shot XvfbDisplay::ScreenshotRoot() {
    ::Display* display = Dpy(connection_);
    const int screen = DefaultScreen(display);
    return ScreenshotRoot(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
}

XvfbDisplay::Shot XvfbDisplay::ScreenshotWindow(HWND window) {
    ::Display* display = Dpy(connection_);
    const unsigned long xid = WinTestDisplayWindow(window);
    XWindowAttributes attributes;
    if (!xid || !XGetWindowAttributes(display, xid, &attributes)) return Shot{};
    int x = 0, y = 0;
    ::Window child = 0;
    // Finds where the window's top left corner lies on the root. The picture is then taken from
    // the root, so a window lying over this one shows in it.
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return ScreenshotRoot(x, y, attributes.width, attributes.height);
}

void XvfbDisplay::MoveTo(int x, int y) {
    XTestFakeMotionEvent(Dpy(connection_), -1, x, y, CurrentTime);
    Sync();
}

void XvfbDisplay::Button(int button, bool down) {
    XTestFakeButtonEvent(Dpy(connection_), static_cast<unsigned>(button), down ? True : False, CurrentTime);
    Sync();
}

void XvfbDisplay::ClickAt(int x, int y, int button, int count) {
    MoveTo(x, y);
    for (int i = 0; i < count; ++i) {
        Button(button, true);
        Button(button, false);
    }
}

// Finds the key code that produces a keysym and tells through shift whether Shift must be held.
// Codes mapped earlier come first, then the server's own keyboard, then a free code that is given
// the keysym. Returns 0 when no code is free, and the callers then send nothing.
int XvfbDisplay::KeycodeFor(unsigned long keysym, bool& shift) {
    ::Display* display = Dpy(connection_);
    shift = false;
    for (const auto& [sym, code] : mapped_)
        if (sym == keysym) return code;
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code) {
        // Shift is needed only if the keysym is missing from the plain level and present on the
        // shifted one: on a usual layout 'a' gives false and 'A' gives true for the same key.
        shift = XkbKeycodeToKeysym(display, code, 0, 0) != keysym && XkbKeycodeToKeysym(display, code, 0, 1) == keysym;
        return code;
    }
    // No key has it: a key code without keysyms takes it on both levels.
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    // Searches from the highest code down for one that carries no keysym and has not been handed
    // out here.
    for (int candidate = high; candidate >= low; --candidate) {
        bool used = false;
        for (const auto& entry : mapped_) used = used || entry.second == candidate;
        if (used) continue;
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(candidate), 1, &perCode);
        bool empty = true;
        for (int i = 0; syms && i < perCode; ++i) empty = empty && syms[i] == NoSymbol;
        if (syms) XFree(syms);
        if (!empty) continue;
        KeySym both[2] = {keysym, keysym};
        // The same keysym on both levels makes the key give it with or without Shift, which is why
        // shift stays false for mapped codes. The sync puts the new mapping in place before a key
        // event uses it.
        XChangeKeyboardMapping(display, candidate, 2, both, 1);
        Sync();
        mapped_.emplace_back(keysym, candidate);
        return candidate;
    }
    return 0;
}

// Sends this one key and does not act on shift: a caller that wants the shifted level presses
// XK_Shift_L with a call of its own.
void XvfbDisplay::Key(unsigned long keysym, bool down) {
    bool shift = false;
    const int code = KeycodeFor(keysym, shift);
    if (!code) return;
    XTestFakeKeyEvent(Dpy(connection_), static_cast<unsigned>(code), down ? True : False, CurrentTime);
    Sync();
}

void XvfbDisplay::PressKeysym(unsigned long keysym) {
    bool shift = false;
    const int code = KeycodeFor(keysym, shift);
    if (!code) return;
    ::Display* display = Dpy(connection_);
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    // Shift goes down before the key and comes up after it, so the key is pressed and released
    // while Shift is held.
    if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, static_cast<unsigned>(code), True, CurrentTime);
    XTestFakeKeyEvent(display, static_cast<unsigned>(code), False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    Sync();
}

void XvfbDisplay::TypeText(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte, then takes six from each following byte. For C3
        // A9 the length is 2 and the mask 0x1F, so 3 becomes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        i += length;
        // Latin-1 keysyms equal their code points, so 0xE9 is used as it is. Others carry the
        // Unicode flag: U+20AC becomes 0x010020AC. Newline and tab are then replaced by their
        // named keys.
        unsigned long keysym = c < 0x100 && (c >= 0x20) ? c : 0x01000000ul | c;
        if (c == '\n') keysym = XK_Return;
        if (c == '\t') keysym = XK_Tab;
        PressKeysym(keysym);
    }
}

void XvfbDisplay::MoveResizeXWindow(HWND window, int x, int y, int width, int height) {
    XMoveResizeWindow(Dpy(connection_), WinTestDisplayWindow(window), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    Sync();
}

void XvfbDisplay::SendDeleteWindow(HWND window) {
    ::Display* display = Dpy(connection_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = WinTestDisplayWindow(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client has selected.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    Sync();
}

// Only tells the program of a new place and size; the X window itself stays as it is on the
// server, unlike with MoveResizeXWindow.
void XvfbDisplay::SendConfigure(HWND window, int x, int y, int width, int height) {
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = event.xconfigure.window = WinTestDisplayWindow(window);
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    XSendEvent(Dpy(connection_), event.xconfigure.window, False, NoEventMask, &event);
    Sync();
}

void XvfbDisplay::SendClientMessage(HWND window, const char* type, const char* first) {
    ::Display* display = Dpy(connection_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = WinTestDisplayWindow(window);
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, first, False));
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    Sync();
}

// Goes straight to the window, whichever window has the focus, and bypasses XTEST and KeycodeFor.
// The state field stays zero, so no modifier is reported as held.
void XvfbDisplay::SendKeyCode(HWND window, int keycode, bool down) {
    ::Display* display = Dpy(connection_);
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.window = WinTestDisplayWindow(window);
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.keycode = static_cast<unsigned>(keycode);
    event.xkey.same_screen = True;
    XSendEvent(display, event.xkey.window, False, NoEventMask, &event);
    Sync();
}

void XvfbDisplay::FocusRoot() {
    XSetInputFocus(Dpy(connection_), DefaultRootWindow(Dpy(connection_)), RevertToNone, CurrentTime);
    Sync();
}

unsigned long XvfbDisplay::FocusWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(Dpy(connection_), &focus, &revert);
    // None is already 0; PointerRoot is folded into it, so any other result is a real window.
    return focus == PointerRoot ? 0 : focus;
}

bool XvfbDisplay::WindowGeometry(HWND window, int& x, int& y, int& width, int& height) {
    ::Display* display = Dpy(connection_);
    WinTestWaitForDisplay(0);
    Sync();
    const unsigned long xid = WinTestDisplayWindow(window);
    XWindowAttributes attributes;
    // The outputs are written only past this point, so on false the caller's variables keep their
    // old values.
    if (!xid || !XGetWindowAttributes(display, xid, &attributes) || attributes.map_state != IsViewable) return false;
    ::Window child = 0;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}

std::string XvfbDisplay::TextProperty(HWND window, const char* property) {
    ::Display* display = Dpy(connection_);
    WinTestWaitForDisplay(0);
    Sync();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts 32-bit units, so at most 16384 bytes are read. A property that is absent
    // or not in 8-bit format gives an empty string.
    if (XGetWindowProperty(display, WinTestDisplayWindow(window), XInternAtom(display, property, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

// Checks the condition after each dispatched message and returns as soon as it holds, leaving
// later messages in the queue. It is also checked once before the deadline is looked at, so a
// timeout of 0 still handles what is waiting.
bool XvfbDisplay::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const long deadline = NowMs() + timeoutMs;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // PeekMessageA has taken the quit message out of the queue, so it is posted again
                // with its exit code.
                PostQuitMessage(static_cast<int>(message.wParam));  // for the test to see
                return condition();
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
            if (condition()) return true;
        }
        if (condition()) return true;
        const long left = deadline - NowMs();
        if (left <= 0) return false;
        // Waits at most 50 ms at a time, so a condition that changes without any display traffic
        // is still noticed soon.
        WinTestWaitForDisplay(static_cast<DWORD>(std::min<long>(left, 50)));
    }
}

}  // namespace kestrin_test
