// The display on an X server: the stand-in's top-level windows shown as X
// windows, what they paint copied to the screen, the server's input turned
// into the stand-in's device input, and the loop's wait on the connection.
// Headless stays the default: nothing here runs until WinOpenDisplay.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "platform/winapi/display_internal.h"
#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/text_1252.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {
// Named before the X headers, whose `Window` is the X window's id.
using WinRecord = user_internal::Window;
using user_internal::CursorObject;
}  // namespace

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>

namespace {

// Windows' key for characters a layout places on keys of its own.
constexpr int kVkOem8 = 0xDF;
// This is the largest signed 16-bit value, the range X uses for coordinates. ClampSide keeps every
// width and height sent to the server between 1 and this.
constexpr int kMaxSide = 32767;

// KindOf picks the kind when the X window is created, and it then stays as stored in Shown. It
// decides the band, the override-redirect flag, the type hints and whether the window may take the
// server's focus.
enum class XKind { kDecorated, kManaged, kOverride };

// Position is in root window coordinates and size is the X window's inside, without border. The
// defaults are 1 by 1 because X refuses a window with a zero side. Configured relies on the
// comparison of all four fields to recognise echoes.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    bool operator==(const Geometry&) const = default;
};

// One top-level window shown on the server.
struct Shown {
    WinRecord* window = nullptr;
    ::Window xid = 0;
    XKind kind = XKind::kManaged;
    // Links two coordinate systems: the surface covers the whole window, the X window just what
    // lies inside the band. With a band of left 4 and top 23, a window at (100, 100) has its X
    // window at (104, 123), and surface pixel (4, 23) is X pixel (0, 0).
    RECT band{};                 // the window's bands outside the X window (caption and frame)
    Geometry geometry;           // the X window's, as the server last reported or was asked
    std::deque<Geometry> asked;  // geometries asked for whose echo is still to come
    // Set when XMapWindow is sent, while `mapped` waits for the server's MapNotify. Between the
    // two the window can be neither painted nor given the focus, so painting and focus test
    // `mapped`, and map or unmap requests test this one.
    bool mapAsked = false;
    bool mapped = false;  // MapNotify seen
    bool iconic = false;
    // The maximised state last sent to the manager or read from it. SetMaximized compares against
    // it, so a state the manager itself reported is not requested again.
    bool maximizedSet = false;
    ::Cursor cursor = 0;  // the cursor defined on the X window
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    // Tells FreeImage how to release the pixels: a shared segment has to be detached on both
    // sides, while plain pixels go with XDestroyImage.
    bool shmImage = false;
    bool putPending = false;  // the server may still read the shared segment
};

// Pairs a queued key-down message with the character the server's keyboard layout gave for it.
// KeyEvent stores it, and OnKeyCharacter finds it again when the message is translated.
struct KeyRecord {
    MSG message;
    int character = -1;
};

// Filled by position from the name list in WinOpenDisplay, so a new atom has to go in at the same
// place in both, and the count of 17 there has to follow.
struct Atoms {
    Atom protocols, deleteWindow, takeFocus, netWmName, utf8String, netWmPid, windowType, typeNormal, typeDialog,
        typeUtility, motifHints, netActiveWindow, netWmState, maxVert, maxHorz, wmState, supportingCheck;
};

// Describes how ConvertRect packs a colour. For a 16-bit visual with masks 0xF800, 0x07E0 and
// 0x001F the shifts are 11, 5 and 0 and the widths 5, 6 and 5.
struct PixelFormat {
    int bytes = 4;
    int shift[3] = {16, 8, 0};  // red, green, blue
    int bits[3] = {8, 8, 8};
    bool bgrx = true;   // 0x00RRGGBB in 32 bits: the common case, done fast
    bool swap = false;  // the image's byte order differs from ours
};

// A null `display` is what "closed" means throughout. The X ids kept here belong to one
// connection, so WinCloseDisplay frees and clears them before it closes that connection.
struct DisplayState {
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 24;
    GC gc = nullptr;
    PixelFormat format;
    Atoms atoms{};
    // Set from the server's answer at each opening, and cleared by SharedImage once the server
    // fails to attach a segment.
    bool shm = false;
    bool plainPutImage = false;
    bool windowManager = false;
    int savedScreenWidth = 1024;
    int savedScreenHeight = 768;
    // This map owns the records, and byXid holds plain pointers to the same ones, so entries are
    // added and removed in pairs. Holding them by unique_ptr keeps their addresses fixed when the
    // map grows, which byXid and the references passed around depend on.
    std::unordered_map<WinRecord*, std::unique_ptr<Shown>> byWindow;
    std::unordered_map<::Window, Shown*> byXid;
    std::vector<WinTestDisplayError> errors;
    std::unordered_map<UINT_PTR, ::Cursor> stockCursors;
    // Keyed by the object's address. OnCursorGone has to remove the entry, or a later cursor
    // object at the same address would be shown with the old shape.
    std::unordered_map<CursorObject*, ::Cursor> madeCursors;
    ::Cursor blankCursor = 0;
    ::Window pointerWindow = 0;  // the X window under the pointer, as the last pointer event said
    WinRecord* focusWhenMapped = nullptr;
    unsigned long focusSerial = 0;  // the request number of the stand-in's latest focus change
    std::deque<KeyRecord> keys;
    // True while ReadEvents is handling events, so that a nested call from a window procedure
    // returns at once.
    bool reading = false;
    bool presenting = false;
    // Set by a FocusOut and acted on after the queue is empty, because a move between two of the
    // program's own windows sends a FocusOut that a FocusIn soon follows.
    bool focusCheck = false;
    bool followingServer = false;  // applying a change the server reported: not sent back
};

// Built on first use and never destroyed, as the stand-in's other tables are;
// a record of the errors outlives each connection (tests read them).
DisplayState& State() {
    static DisplayState& state = *new DisplayState;
    return state;
}

bool Open() { return State().display != nullptr; }

// Xlib's default handler would end the process. Errors arrive some time after the request that
// caused them, so code that needs to know whether a request failed must call XSync and then look
// at this list, as SharedImage does.
int OnXError(::Display*, XErrorEvent* event) {
    // Protocol errors are the server refusing a request about a window that
    // went meanwhile, a segment it cannot share and the like: recorded, never fatal.
    State().errors.push_back(WinTestDisplayError{event->error_code, event->request_code});
    return 0;
}

// Xlib does not expect this handler to return, since the connection can no longer be used, so the
// process ends here with a message.
int OnXIoError(::Display*) {
    std::fprintf(stderr, "[Display] the connection to the X server was lost\n");
    std::exit(1);
}

// A null window gives null, as the keys are addresses of real records. The const_cast is needed
// just to match the map's key type; the record is not changed.
Shown* ShownOf(const WinRecord* window) {
    auto found = State().byWindow.find(const_cast<WinRecord*>(window));
    return found == State().byWindow.end() ? nullptr : found->second.get();
}

// Id 0 and ids of windows already destroyed give null, so callers can pass pointerWindow or a late
// event's window without checking first.
Shown* ShownOfX(::Window xid) {
    auto found = State().byXid.find(xid);
    return found == State().byXid.end() ? nullptr : found->second;
}

// ---- Text --------------------------------------------------------------------------

std::string Utf8Of(const std::string& text) {
    std::string out;
    for (unsigned char byte : text) {
        const std::uint32_t c = winapi_text::CodePointOf(byte);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+20AC takes this branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. There
            // is no four-byte form, so the code points must stay below U+10000.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// WM_NAME is Latin-1: the characters of 0x80-0x9F that it lacks become '?'.
std::string Latin1Of(const std::string& text) {
    std::string out;
    for (unsigned char byte : text) out += (byte >= 0x80 && byte < 0xA0) ? '?' : static_cast<char>(byte);
    return out;
}

// Sets the title twice: UTF-8 for managers that know _NET_WM_NAME, Latin-1 for those that read
// just WM_NAME. The lengths count bytes without a terminator. The requests are buffered, so the
// caller flushes.
void SetNames(const Shown& shown) {
    DisplayState& state = State();
    const std::string utf8 = Utf8Of(shown.window->text);
    XChangeProperty(state.display, shown.xid, state.atoms.netWmName, state.atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    const std::string latin1 = Latin1Of(shown.window->text);
    XChangeProperty(state.display, shown.xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
}

// ---- Geometry -----------------------------------------------------------------------

XKind KindOf(const WinRecord& window) {
    const UINT classStyle = window.windowClass ? window.windowClass->style : 0;
    // Tested before the caption, so a window of a CS_SAVEBITS class is an override window even
    // when it has one. Such windows are placed by the program alone, without the window manager
    // stepping in.
    if ((classStyle & CS_SAVEBITS) || window.className == "#32768" || window.className == "ComboLBox")
        return XKind::kOverride;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole value
    // keeps a window that has just a border from counting as captioned.
    if ((window.style & WS_CAPTION) == WS_CAPTION) return XKind::kDecorated;
    return XKind::kManaged;
}

RECT BandOf(const WinRecord& window, XKind kind) {
    // Without the manager's decorations the X window covers the whole window rectangle, and the
    // frame is shown from the surface like everything else.
    if (kind != XKind::kDecorated) return RECT{0, 0, 0, 0};
    // The window manager draws caption and frame; the edges inside them are the stand-in's.
    return user_internal::NonClientInsets(window.style, window.exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
}

// A side of 0 or less becomes 1 and one of 40000 becomes 32767. A window narrower than its own
// band would otherwise ask the server for a negative width.
int ClampSide(long side) { return static_cast<int>(std::clamp<long>(side, 1, kMaxSide)); }

// Where the X window must be for the window's rectangle.
Geometry WantedGeometry(const Shown& shown) {
    const RECT& r = shown.window->rect;
    Geometry g;
    g.x = r.left + shown.band.left;
    g.y = r.top + shown.band.top;
    // The band is taken off both sides: a window from 100 to 500 with 4 on the left and 4 on the
    // right gives 400 - 4 - 4 = 392. The subtraction is done in long because of the cast.
    g.width = ClampSide(static_cast<long>(r.right) - r.left - shown.band.left - shown.band.right);
    g.height = ClampSide(static_cast<long>(r.bottom) - r.top - shown.band.top - shown.band.bottom);
    return g;
}

// ---- Images ---------------------------------------------------------------------------

void FreeImage(Shown& shown) {
    DisplayState& state = State();
    if (!shown.image) return;
    // The order matters: the server is told to detach, XSync waits until it has carried out that
    // and any copy still under way, and then the memory is unmapped here. The pointer is cleared
    // because it is no longer valid when XDestroyImage runs.
    if (shown.shmImage) {
        XShmDetach(state.display, &shown.shm);
        XSync(state.display, False);
        shmdt(shown.shm.shmaddr);
        shown.image->data = nullptr;
    }
    // For a plain image this also frees the pixel memory.
    XDestroyImage(shown.image);
    shown.image = nullptr;
    shown.shmImage = false;
    shown.putPending = false;
}

XImage* PlainImage(int width, int height) {
    DisplayState& state = State();
    XImage* image = XCreateImage(state.display, state.visual, static_cast<unsigned>(state.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return nullptr;
    // Allocated after XCreateImage because that call works out the row length, padded to 32 bits:
    // three 16-bit pixels are 6 bytes but take 8. It comes from calloc because XDestroyImage
    // releases it with free.
    image->data =
        static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(height)));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

// One shared segment per window, attached and then marked for removal so it
// goes with the process whatever happens; nil when the server cannot share it.
XImage* SharedImage(Shown& shown, int width, int height) {
    DisplayState& state = State();
    // The image keeps a pointer to shown.shm, so the Shown record must stay at its address for as
    // long as the image lives.
    XImage* image = XShmCreateImage(state.display, state.visual, static_cast<unsigned>(state.depth), ZPixmap, nullptr,
                                    &shown.shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
    shown.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shown.shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    void* address = shmat(shown.shm.shmid, nullptr, 0);
    // shmat reports failure with the address -1, not with null. The segment is not yet marked for
    // removal here, so it has to be removed by hand or it would outlive the process.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shown.shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    shown.shm.shmaddr = image->data = static_cast<char*>(address);
    shown.shm.readOnly = False;
    // XShmAttach cannot report the server's refusal itself. The error comes through OnXError,
    // XSync makes sure it has arrived, and a longer list is the sign that the attach failed.
    const size_t errorsBefore = state.errors.size();
    XShmAttach(state.display, &shown.shm);
    XSync(state.display, False);
    // Done after both sides have tried to attach: the system keeps a marked segment until the last
    // user detaches, but marking it before the server had attached could make that attach fail.
    shmctl(shown.shm.shmid, IPC_RMID, nullptr);
    if (state.errors.size() != errorsBefore) {
        // A server on another machine cannot attach it: plain images from now on.
        state.shm = false;
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

// Makes the image match the X window's present size and the transport in use, and keeps the old
// one when both already fit. A new image does not hold the window's earlier pixels; that does no
// harm because PresentShown sends just the area it has converted.
bool EnsureImage(Shown& shown) {
    DisplayState& state = State();
    const int width = shown.geometry.width, height = shown.geometry.height;
    if (shown.image && shown.image->width == width && shown.image->height == height &&
        shown.shmImage == (state.shm && !state.plainPutImage))
        return true;
    FreeImage(shown);
    if (state.shm && !state.plainPutImage) {
        shown.image = SharedImage(shown, width, height);
        shown.shmImage = shown.image != nullptr;
    }
    // Reached both when sharing is off and when SharedImage failed a moment ago, so a window still
    // gets painted without shared memory.
    if (!shown.image) shown.image = PlainImage(width, height);
    if (!shown.image) return false;
    state.format.swap = (shown.image->byte_order == LSBFirst) != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    return true;
}

// COLORREF 0x00BBGGRR into the visual's pixels, row by row.
void ConvertRect(const gdi::Surface& surface, const RECT& area, int dx, int dy, XImage& image) {
    const PixelFormat& f = State().format;
    const int width = area.right - area.left;
    for (int y = area.top; y < area.bottom; ++y) {
        // Input is indexed in surface coordinates and output is shifted by dx and dy, which are
        // the negated band. The caller must have clipped the area to both the surface and the
        // image, since nothing is checked here.
        const COLORREF* in = surface.pixels.data() + static_cast<size_t>(y) * surface.width + area.left;
        char* rowStart = image.data + static_cast<ptrdiff_t>(y + dy) * image.bytes_per_line;
        if (f.bytes == 4) {
            auto* out = reinterpret_cast<std::uint32_t*>(rowStart) + (area.left + dx);
            if (f.bgrx) {
                for (int i = 0; i < width; ++i) {
                    const std::uint32_t c = in[i];
                    // Swaps red and blue and leaves green in place: 0x00332211, which is red 0x11,
                    // green 0x22 and blue 0x33, becomes 0x00112233.
                    out[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                }
            } else {
                for (int i = 0; i < width; ++i) {
                    const std::uint32_t c = in[i];
                    const std::uint32_t rgb[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
                    std::uint32_t pixel = 0;
                    // Drops the low bits of each channel to fit its width and moves it into place.
                    // The shift 8 - bits must not be negative, which is why TakePixelFormat
                    // refuses channels wider than 8 bits.
                    for (int k = 0; k < 3; ++k) pixel |= (rgb[k] >> (8 - f.bits[k])) << f.shift[k];
                    out[i] = pixel;
                }
            }
            // Swapped after the pixels are composed, so the shifts above can be worked out in this
            // machine's byte order.
            if (f.swap)
                for (int i = 0; i < width; ++i) out[i] = __builtin_bswap32(out[i]);
        } else {
            // With masks of 5, 6 and 5 bits, red 0xFF, green 0x80 and blue 0 become 31 << 11 | 32
            // << 5, which is 0xFC00.
            auto* out = reinterpret_cast<std::uint16_t*>(rowStart) + (area.left + dx);
            for (int i = 0; i < width; ++i) {
                const std::uint32_t c = in[i];
                const std::uint32_t rgb[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
                std::uint32_t pixel = 0;
                for (int k = 0; k < 3; ++k) pixel |= (rgb[k] >> (8 - f.bits[k])) << f.shift[k];
                out[i] =
                    static_cast<std::uint16_t>(f.swap ? __builtin_bswap16(static_cast<std::uint16_t>(pixel)) : pixel);
            }
        }
    }
}

// While this is false PresentShown returns before it clears the dirty rectangle, so what was
// painted in the meantime is still copied once the window shows.
bool ShowsPixels(const Shown& shown) { return shown.mapped && shown.window->Visible() && !shown.window->minimized; }

// Copies the dirty part of the window's surface that the X window shows.
void PresentShown(Shown& shown) {
    DisplayState& state = State();
    if (!ShowsPixels(shown)) return;
    const RECT& r = shown.window->rect;
    gdi::Surface& surface = gdi::WindowSurface(shown.window, r.right - r.left, r.bottom - r.top);
    const RECT dirty = surface.dirty;
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return;
    // The whole rectangle is used up here, including any part in the band. Those pixels have no
    // place in the X window, so there is nothing to keep them for.
    surface.dirty = RECT{0, 0, 0, 0};
    RECT area;
    // Clipped to the band's inner edge, the X window and the surface, as the last two can differ
    // in size for a while. A dirty area from (0, 0) with a band of 4 and 23 starts at (4, 23),
    // which is pixel (0, 0) of the image.
    area.left = std::max<LONG>(dirty.left, shown.band.left);
    area.top = std::max<LONG>(dirty.top, shown.band.top);
    area.right = std::min<LONG>({dirty.right, shown.band.left + shown.geometry.width, surface.width});
    area.bottom = std::min<LONG>({dirty.bottom, shown.band.top + shown.geometry.height, surface.height});
    if (area.left >= area.right || area.top >= area.bottom) return;
    if (!EnsureImage(shown)) return;
    // Writing new pixels into a segment the server has not read yet could show a mix of two
    // frames. After XSync every earlier request is done, so the flag can be cleared.
    if (shown.putPending) {
        // The server may still be reading the segment from the last copy.
        XSync(state.display, False);
        shown.putPending = false;
    }
    const int dx = -shown.band.left, dy = -shown.band.top;
    ConvertRect(surface, area, dx, dy, *shown.image);
    const int x = area.left + dx, y = area.top + dy;
    const auto w = static_cast<unsigned>(area.right - area.left), h = static_cast<unsigned>(area.bottom - area.top);
    // A shared copy sends just a reference to the segment, and no completion event is asked for,
    // so putPending has to remember it. XPutImage takes the pixels along with the request and
    // needs no such record.
    if (shown.shmImage) {
        XShmPutImage(state.display, shown.xid, state.gc, shown.image, x, y, x, y, w, h, False);
        shown.putPending = true;
    } else {
        XPutImage(state.display, shown.xid, state.gc, shown.image, x, y, x, y, w, h);
    }
}

// Copies every shown window's dirty part and flushes once at the end. The flag turns a nested call
// away while the map is being walked; the loop also needs the map to keep its entries meanwhile.
void Present() {
    DisplayState& state = State();
    if (!Open() || state.presenting) return;
    state.presenting = true;
    for (auto& entry : state.byWindow) PresentShown(*entry.second);
    state.presenting = false;
    XFlush(state.display);
}

// ---- Windows -----------------------------------------------------------------------

void SetAtomProperty(::Window xid, Atom property, Atom value) {
    // Xlib takes items of format 32 as longs, also where a long has 64 bits. Atom is an unsigned
    // long, so its address can be passed directly.
    XChangeProperty(State().display, xid, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// Sends a request to the window manager, which listens on the root window under these two masks.
// The window it concerns is named inside the event. The meaning of a, b and c depends on the
// message.
void SendToRoot(::Window about, Atom message, long a, long b, long c) {
    DisplayState& state = State();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(state.display, state.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

::Window OwnerX(const WinRecord& window) {
    // Goes up the chain of owners until one has an X window, so an owner that is not shown is
    // passed over in favour of its own owner. The result is 0 when none is found.
    for (WinRecord* owner = window.owner; owner; owner = owner->owner)
        if (Shown* shown = ShownOf(user_internal::TopLevelOf(owner))) return shown->xid;
    return 0;
}

// Creates the X window without mapping it, because a window manager reads the title, protocols and
// hints when the window is mapped. The caller maps it afterwards. The reference returned stays
// good until DestroyShown.
Shown& CreateShown(WinRecord& window) {
    DisplayState& state = State();
    auto made = std::make_unique<Shown>();
    Shown& shown = *made;
    shown.window = &window;
    shown.kind = KindOf(window);
    shown.band = BandOf(window, shown.kind);
    shown.geometry = WantedGeometry(shown);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // the surface paints every pixel: no flash of a background
    // Lets the server keep the old pixels at the top left when the size changes; by default it may
    // throw them away.
    attributes.bit_gravity = NorthWestGravity;
    attributes.override_redirect = shown.kind == XKind::kOverride ? True : False;
    attributes.event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask | EnterWindowMask | PropertyChangeMask;
    const Geometry& g = shown.geometry;
    shown.xid = XCreateWindow(state.display, state.root, g.x, g.y, static_cast<unsigned>(g.width),
                              static_cast<unsigned>(g.height), 0, state.depth, InputOutput, state.visual,
                              CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &attributes);
    SetNames(shown);
    XClassHint classHint;
    char name[] = "kestrin";
    classHint.res_name = name;
    classHint.res_class = name;
    XSetClassHint(state.display, shown.xid, &classHint);
    // A long and not a pid_t, because Xlib reads items of format 32 from an array of longs.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(state.display, shown.xid, state.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom protocols[2] = {state.atoms.deleteWindow, state.atoms.takeFocus};
    XSetWMProtocols(state.display, shown.xid, protocols, 2);
    // The globally active input model: the server's focus moves only when the
    // stand-in's rules activate a window.
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = False;
    hints.initial_state = NormalState;
    XSetWMHints(state.display, shown.xid, &hints);
    XSizeHints size{};
    size.flags = PPosition | PSize;
    size.x = g.x;
    size.y = g.y;
    size.width = g.width;
    size.height = g.height;
    XSetWMNormalHints(state.display, shown.xid, &size);
    const ::Window owner = OwnerX(window);
    if (shown.kind == XKind::kDecorated) {
        SetAtomProperty(shown.xid, state.atoms.windowType, owner ? state.atoms.typeDialog : state.atoms.typeNormal);
    } else if (shown.kind == XKind::kManaged) {
        SetAtomProperty(shown.xid, state.atoms.windowType, state.atoms.typeUtility);
        // The palettes draw their own frame: no decorations.
        const long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(state.display, shown.xid, state.atoms.motifHints, state.atoms.motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
    }
    // Tells the manager which window this one belongs to. Override windows are left out because
    // the manager does not look after them.
    if (owner && shown.kind != XKind::kOverride) XSetTransientForHint(state.display, shown.xid, owner);
    // byXid is filled before `made` is moved from. The move passes on just the pointer, so `shown`
    // and the address stored here stay valid.
    state.byXid[shown.xid] = &shown;
    state.byWindow[&window] = std::move(made);
    return shown;
}

// Clears the pointer and focus notes that name this window and takes it out of both maps. The
// caller's reference is dead afterwards, and so is an iterator at its byWindow entry.
void DestroyShown(Shown& shown) {
    DisplayState& state = State();
    FreeImage(shown);
    XDestroyWindow(state.display, shown.xid);
    if (state.pointerWindow == shown.xid) state.pointerWindow = 0;
    if (state.focusWhenMapped == shown.window) state.focusWhenMapped = nullptr;
    state.byXid.erase(shown.xid);
    state.byWindow.erase(shown.window);  // frees the record
}

void Focus(Shown& shown) {
    DisplayState& state = State();
    if (shown.kind == XKind::kOverride) return;
    if (!shown.mapped) {
        // The stand-in activated it before the server mapped it: the focus follows the map.
        state.focusWhenMapped = shown.window;
        return;
    }
    XRaiseWindow(state.display, shown.xid);
    // NextRequest is the number the following XSetInputFocus will carry, so events from before it
    // have a lower serial. No other request may come between these two lines, or the note would be
    // off.
    state.focusSerial = NextRequest(state.display);
    XSetInputFocus(state.display, shown.xid, RevertToParent, CurrentTime);
    if (state.windowManager) SendToRoot(shown.xid, state.atoms.netActiveWindow, 1, CurrentTime, 0);
}

void SetMaximized(Shown& shown, bool maximized) {
    DisplayState& state = State();
    if (shown.maximizedSet == maximized) return;
    shown.maximizedSet = maximized;
    if (!state.windowManager) return;  // the stand-in sized it to the screen already
    // Once the window is mapped the state belongs to the manager and is changed by asking it, with
    // 1 to add and 0 to remove. Before that the property is written directly and the manager reads
    // it when mapping.
    if (shown.mapAsked) {
        SendToRoot(shown.xid, state.atoms.netWmState, maximized ? 1 : 0, static_cast<long>(state.atoms.maxVert),
                   static_cast<long>(state.atoms.maxHorz));
    } else if (maximized) {
        Atom both[2] = {state.atoms.maxVert, state.atoms.maxHorz};
        XChangeProperty(state.display, shown.xid, state.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(both), 2);
    }
}

// Brings the X window in line with the record after a move, a resize, showing, hiding or
// minimising. The X window is created the first time the window is visible. With followingServer
// set, the record is updated from the server, so moves, maximising and iconifying are not
// requested again.
void OnWindowPlaced(WinRecord& window) {
    DisplayState& state = State();
    // Just the desktop's direct children get X windows.
    if (window.parent != &user_internal::Desktop() || window.destroying) return;
    Shown* shown = ShownOf(&window);
    if (!window.Visible()) {
        // Both flags are cleared at once without waiting for UnmapNotify, so that Present stops
        // copying and Focus puts itself off from now on.
        if (shown && shown->mapAsked) {
            XUnmapWindow(state.display, shown->xid);
            shown->mapAsked = false;
            shown->mapped = false;
        }
        return;
    }
    if (!shown) shown = &CreateShown(window);
    if (window.minimized) {
        // With a manager the X window stays asked for, and restoring it takes the extra XMapWindow
        // below. Without one mapAsked is cleared here, so restoring goes through the ordinary
        // first-map step at the end.
        if (!shown->iconic && shown->mapAsked) {
            // Without a window manager nothing shows an icon: the window goes off the screen.
            if (state.windowManager && !state.followingServer)
                XIconifyWindow(state.display, shown->xid, state.screen);
            else if (!state.windowManager) {
                XUnmapWindow(state.display, shown->xid);
                shown->mapAsked = false;
                shown->mapped = false;
            }
        }
        shown->iconic = true;
        return;
    }
    const bool wasIconic = shown->iconic;
    shown->iconic = false;
    // A window manager shows an iconified window again when it is mapped again.
    if (wasIconic && state.windowManager && shown->mapAsked && !state.followingServer)
        XMapWindow(state.display, shown->xid);
    if (!state.followingServer) SetMaximized(*shown, window.maximized);
    const Geometry wanted = WantedGeometry(*shown);
    // The new geometry is stored at once, so a second call with the same rectangle sends nothing.
    // It is also queued in `asked`, so that Configured can tell the server's echo from a move by
    // the user.
    if (!(wanted == shown->geometry) && !state.followingServer) {
        XMoveResizeWindow(state.display, shown->xid, wanted.x, wanted.y, static_cast<unsigned>(wanted.width),
                          static_cast<unsigned>(wanted.height));
        shown->asked.push_back(wanted);
        // Keeps the list short when some requests are never reported back exactly as asked; the
        // oldest entry goes first.
        if (shown->asked.size() > 16) shown->asked.pop_front();
        shown->geometry = wanted;
    }
    // Mapped after the move and the maximised state, so the window appears in its right place from
    // the start.
    if (!shown->mapAsked) {
        XMapWindow(state.display, shown->xid);
        shown->mapAsked = true;
    }
    XFlush(state.display);
}

// A window without an X window needs nothing here, because CreateShown takes the title from the
// record.
void OnWindowRetitled(WinRecord& window) {
    if (Shown* shown = ShownOf(&window)) {
        SetNames(*shown);
        XFlush(State().display);
    }
}

void OnWindowGone(WinRecord& window) {
    DisplayState& state = State();
    // Needed even when there is no X window, since OnActivated may have noted a window that was
    // never shown, and the pointer would be left dangling.
    if (state.focusWhenMapped == &window) state.focusWhenMapped = nullptr;
    if (Shown* shown = ShownOf(&window)) {
        DestroyShown(*shown);
        XFlush(state.display);
    }
}

// When there is no X window yet the record is remembered, and the focus follows once its MapNotify
// arrives.
void OnActivated(WinRecord& window) {
    if (Shown* shown = ShownOf(&window)) {
        Focus(*shown);
        XFlush(State().display);
    } else {
        State().focusWhenMapped = &window;
    }
}

// The capture may be a child window, so its top-level window takes the grab. The server does not
// grab for a window that is not viewable, hence the test of `mapped`; in that case, and when the
// capture ends, any grab is released.
void OnCaptureChanged(WinRecord* capture) {
    DisplayState& state = State();
    Shown* shown = capture ? ShownOf(user_internal::TopLevelOf(capture)) : nullptr;
    if (shown && shown->mapped) {
        // Owner events on: the other windows keep their own events, and a drag
        // outside every window keeps arriving at the capture's.
        XGrabPointer(state.display, shown->xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    } else {
        XUngrabPointer(state.display, CurrentTime);
    }
    XFlush(state.display);
}

// ---- Cursors -----------------------------------------------------------------------

unsigned FontShape(UINT_PTR id) {
    switch (id) {
        case 32513:
            return XC_xterm;  // IDC_IBEAM
        case 32514:
            return XC_watch;  // IDC_WAIT
        case 32515:
            return XC_crosshair;  // IDC_CROSS
        case 32516:
            return XC_sb_up_arrow;  // IDC_UPARROW
        case 32642:
            return XC_bottom_right_corner;  // IDC_SIZENWSE
        case 32643:
            return XC_bottom_left_corner;  // IDC_SIZENESW
        case 32644:
            return XC_sb_h_double_arrow;  // IDC_SIZEWE
        case 32645:
            return XC_sb_v_double_arrow;  // IDC_SIZENS
        case 32646:
            return XC_fleur;  // IDC_SIZEALL
        case 32648:
            return XC_X_cursor;  // IDC_NO
        default:
            return XC_left_ptr;  // IDC_ARROW and the rest
    }
}

// A cursor from AND and XOR planes (rows of whole 16-bit words, the leftmost
// pixel in the high bit): AND 1 XOR 0 transparent, XOR 1 white, AND 0 XOR 0
// black; the inverting pixels (AND 1 XOR 1), which X cannot show, black.
::Cursor MadeCursor(const CursorObject& cursor) {
    DisplayState& state = State();
    // The two formats pad rows differently, so each has its own row length. A cursor 17 pixels
    // wide has 4 bytes per row in the planes and 3 in the X bitmap.
    const int rowBytes = (cursor.width + 15) / 16 * 2;
    const int xbmRow = (cursor.width + 7) / 8;
    std::vector<char> source(static_cast<size_t>(xbmRow) * cursor.height), mask(source.size());
    for (int y = 0; y < cursor.height; ++y)
        for (int x = 0; x < cursor.width; ++x) {
            const size_t at = static_cast<size_t>(y) * rowBytes + x / 8;
            // Planes shorter than the stated size leave the missing pixels out of the mask, and so
            // transparent.
            if (at >= cursor.andPlane.size() || at >= cursor.xorPlane.size()) continue;
            const int bit = 7 - x % 8;
            const bool andBit = (cursor.andPlane[at] >> bit) & 1, xorBit = (cursor.xorPlane[at] >> bit) & 1;
            const size_t out = static_cast<size_t>(y) * xbmRow + x / 8;
            const char outBit = static_cast<char>(1 << (x % 8));  // bitmaps here take the leftmost pixel low
            // A source bit means white and a mask bit means the pixel is drawn. AND 0 XOR 1 sets
            // both, AND 0 XOR 0 and AND 1 XOR 1 set just the mask and come out black, and AND 1
            // XOR 0 sets neither.
            if (xorBit && !andBit) source[out] = static_cast<char>(source[out] | outBit);
            if (!andBit || xorBit) mask[out] = static_cast<char>(mask[out] | outBit);
        }
    const auto w = static_cast<unsigned>(cursor.width), h = static_cast<unsigned>(cursor.height);
    Pixmap sourcePixmap = XCreateBitmapFromData(state.display, state.root, source.data(), w, h);
    Pixmap maskPixmap = XCreateBitmapFromData(state.display, state.root, mask.data(), w, h);
    XColor white{}, black{};
    white.red = white.green = white.blue = 0xFFFF;
    white.flags = black.flags = DoRed | DoGreen | DoBlue;
    // X refuses a hot spot outside the bitmap. The clamp needs a width and height of at least 1.
    const unsigned hotX = static_cast<unsigned>(std::clamp<LONG>(cursor.hotSpot.x, 0, cursor.width - 1));
    const unsigned hotY = static_cast<unsigned>(std::clamp<LONG>(cursor.hotSpot.y, 0, cursor.height - 1));
    ::Cursor made = XCreatePixmapCursor(state.display, sourcePixmap, maskPixmap, &white, &black, hotX, hotY);
    // The pixmaps can go right away, because the server keeps the cursor independently of them.
    XFreePixmap(state.display, sourcePixmap);
    XFreePixmap(state.display, maskPixmap);
    return made;
}

::Cursor XCursorOf(CursorObject* cursor) {
    DisplayState& state = State();
    // No cursor means a hidden pointer. X would show the parent's cursor for a window with none
    // defined, so a one-pixel cursor with an empty mask is used. It is made once and kept until
    // the display closes.
    if (!cursor) {
        if (!state.blankCursor) {
            const char empty[1] = {0};
            Pixmap nothing = XCreateBitmapFromData(state.display, state.root, empty, 1, 1);
            XColor black{};
            state.blankCursor = XCreatePixmapCursor(state.display, nothing, nothing, &black, &black, 0, 0);
            XFreePixmap(state.display, nothing);
        }
        return state.blankCursor;
    }
    // Stock cursors are cached by their id, so objects with the same id share one X cursor. A new
    // map entry starts at 0, which is the sign that the cursor still has to be made.
    if (cursor->shared) {
        ::Cursor& slot = state.stockCursors[cursor->stockId];
        if (!slot) slot = XCreateFontCursor(state.display, FontShape(cursor->stockId));
        return slot;
    }
    ::Cursor& slot = state.madeCursors[cursor];
    if (!slot) slot = MadeCursor(*cursor);
    return slot;
}

// The X window under the pointer shows the cursor WM_SETCURSOR left.
void ShowCursorShape() {
    DisplayState& state = State();
    Shown* shown = ShownOfX(state.pointerWindow);
    if (!shown) return;
    const ::Cursor wanted = XCursorOf(static_cast<CursorObject*>(GetCursor()));
    // PointerEvent comes here on every motion; without this test each one would send a request to
    // the server.
    if (shown->cursor == wanted) return;
    shown->cursor = wanted;
    XDefineCursor(state.display, shown->xid, wanted);
}

void OnCursorChanged(CursorObject*) {
    ShowCursorShape();
    XFlush(State().display);
}

void OnCursorGone(CursorObject* cursor) {
    DisplayState& state = State();
    auto found = state.madeCursors.find(cursor);
    if (found == state.madeCursors.end()) return;
    // Windows that still show the cursor lose it before it is freed. Their note is set back to 0
    // too, or ShowCursorShape could take a later cursor with the same id for one already defined.
    for (auto& entry : state.byWindow)
        if (entry.second->cursor == found->second) {
            XUndefineCursor(state.display, entry.second->xid);
            entry.second->cursor = 0;
        }
    XFreeCursor(state.display, found->second);
    state.madeCursors.erase(found);
}

// ---- Input -------------------------------------------------------------------------

void PointerEvent(::Window xid, int xRoot, int yRoot, int button, bool down) {
    DisplayState& state = State();
    state.pointerWindow = xid;
    user_internal::MouseFromDevice(POINT{xRoot, yRoot}, button, down);
    if (Open()) ShowCursorShape();
}

void KeyEvent(XKeyEvent& event, bool down) {
    DisplayState& state = State();
    char text[16];
    KeySym looked = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text, &looked, nullptr);
    // The virtual key is taken from the unshifted symbol, so a letter gives the same key with and
    // without Shift; the character comes from the symbol with modifiers applied.
    const KeySym unshifted = XLookupKeysym(&event, 0);
    // The keypad follows Num Lock, so its keysym is the one looked up with the modifiers.
    const KeySym forKey = display_keys::IsKeypadKeysym(static_cast<std::uint32_t>(unshifted)) ? looked : unshifted;
    display_keys::VirtualKey key = display_keys::VirtualKeyOf(static_cast<std::uint32_t>(forKey));
    if (!key.vk) key = display_keys::VirtualKeyOf(static_cast<std::uint32_t>(looked));
    // X keycodes lie 8 above the scan codes: keycode 38 becomes scan code 30. Anything outside 0
    // to 255 is dropped.
    const int scan = static_cast<int>(event.keycode) - 8;
    if (scan < 0 || scan > 255) return;
    if (!key.vk) key.vk = static_cast<int>(MapVirtualKeyA(static_cast<UINT>(scan), 1));  // the US position
    int character = -1;
    // XLookupString has already applied Ctrl, so Ctrl with A arrives here as the single byte 1.
    // Other keys get their character from the keysym.
    if (length == 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F))
        character = static_cast<unsigned char>(text[0]);  // Ctrl with a letter, Return, Escape...
    else
        character = display_keys::CharacterOf(static_cast<std::uint32_t>(looked));
    // The last resort, after the unshifted symbol, the symbol with modifiers and the key's
    // position have given no virtual key. A key without any symbol either is ignored.
    if (!key.vk && looked != NoSymbol) key.vk = kVkOem8;  // a key of the layout's own
    if (!key.vk) return;
    MSG queued;
    // Releases are passed on but leave no record, since just key-down messages are translated into
    // characters.
    if (!user_internal::KeyFromDevice(key.vk, down, scan, key.extended, &queued) || !down) return;
    state.keys.push_back(KeyRecord{queued, character});
    // Messages the program never translates leave their records behind, so the list is cut at 256
    // and the oldest record goes.
    if (state.keys.size() > 256) state.keys.pop_front();
}

// Finds the record by comparing the message's fields, since the caller holds its own MSG. Records
// before the match are dropped with it. The answer -2 means no recorded key press fits.
int OnKeyCharacter(const MSG& message) {
    auto& keys = State().keys;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const MSG& m = it->message;
        if (m.hwnd == message.hwnd && m.message == message.message && m.wParam == message.wParam &&
            m.lParam == message.lParam && m.time == message.time) {
            const int character = it->character;
            keys.erase(keys.begin(), it + 1);  // keys are translated in order
            return character;
        }
    }
    return -2;
}

// Asks the server for the state of a key or button at this moment: 1 is down, 0 is up, and -1
// means the server cannot tell. Both kinds of query wait for an answer from the server.
int OnDeviceKeyDown(int vk) {
    DisplayState& state = State();
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        ::Window rootBack = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(state.display, state.root, &rootBack, &child, &rx, &ry, &wx, &wy, &mask)) return -1;
        // X counts the middle button as 2 and the right one as 3.
        const unsigned bit = vk == VK_LBUTTON ? Button1Mask : vk == VK_RBUTTON ? Button3Mask : Button2Mask;
        return (mask & bit) ? 1 : 0;
    }
    std::uint32_t keysyms[4];
    const int count = display_keys::KeysymsOf(vk, keysyms);
    if (!count) return -1;
    char keys[32];
    XQueryKeymap(state.display, keys);
    for (int i = 0; i < count; ++i) {
        const KeyCode code = XKeysymToKeycode(state.display, keysyms[i]);
        // The key map holds one bit per keycode: 38 is bit 6 of byte 4. Code 0 means the keyboard
        // has no key for that symbol. One matching key that is down is enough.
        if (code && (keys[code / 8] >> (code % 8)) & 1) return 1;
    }
    return 0;
}

// ---- Events ------------------------------------------------------------------------

Geometry ReportedGeometry(const Shown& shown, const XConfigureEvent& event) {
    DisplayState& state = State();
    Geometry g;
    g.width = ClampSide(event.width);
    g.height = ClampSide(event.height);
    g.x = event.x;
    g.y = event.y;
    // An event the manager sends itself already carries root coordinates, and so does one for a
    // window directly under the root, so those keep event.x and event.y. The translation costs a
    // round trip to the server.
    if (state.windowManager && !event.send_event && shown.kind != XKind::kOverride) {
        // Reparented into the manager's frame: the position is the frame's business.
        ::Window child = 0;
        XTranslateCoordinates(state.display, shown.xid, state.root, 0, 0, &g.x, &g.y, &child);
    }
    return g;
}

// Tells an echo of the program's own request from a change made outside, and applies the latter to
// the window record. Window procedures run in the middle of it, so the window and the display are
// looked up again afterwards.
void Configured(Shown& shown, const XConfigureEvent& event) {
    DisplayState& state = State();
    const Geometry reported = ReportedGeometry(shown, event);
    // Requests before the match are dropped as well, since the server has moved past them. With A,
    // B and C asked for, a report of B leaves just C.
    for (auto it = shown.asked.begin(); it != shown.asked.end(); ++it)
        if (*it == reported) {
            shown.asked.erase(shown.asked.begin(), it + 1);  // the echo of the program's own move
            return;
        }
    shown.asked.clear();
    if (reported == shown.geometry) return;
    // Moved or sized from outside (the user through a window manager).
    shown.geometry = reported;
    WinRecord& window = *shown.window;
    const RECT& band = shown.band;
    const int width = reported.width + band.left + band.right, height = reported.height + band.top + band.bottom;
    const RECT oldClient = window.client;
    HWND handle = &window;
    // While this is set, OnWindowPlaced updates its record without sending the geometry back,
    // which would otherwise set the program and the user's drag against each other.
    state.followingServer = true;
    user_internal::PlaceWindow(window, nullptr, reported.x - band.left, reported.y - band.top, width, height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    state.followingServer = false;
    // The handle is checked before the record is read again, because the program may have
    // destroyed the window or closed the display during PlaceWindow.
    if (!user_internal::FindWindowRecord(handle) || !Open()) return;
    if (Shown* still = ShownOf(&window)) {
        // The program may have refused the size (WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO): the server follows it.
        const Geometry wanted = WantedGeometry(*still);
        if (!(wanted == still->geometry)) {
            XMoveResizeWindow(state.display, still->xid, wanted.x, wanted.y, static_cast<unsigned>(wanted.width),
                              static_cast<unsigned>(wanted.height));
            still->asked.push_back(wanted);
            still->geometry = wanted;
        }
    }
    // What the larger client area uncovers is painted.
    const LONG oldWidth = oldClient.right - oldClient.left, oldHeight = oldClient.bottom - oldClient.top;
    const LONG newWidth = window.client.right - window.client.left,
               newHeight = window.client.bottom - window.client.top;
    // Growing from 300 by 200 to 340 by 220 invalidates (300, 0)-(340, 220) and then (0,
    // 200)-(340, 220). The shared corner is harmless, and a client area that shrank invalidates
    // nothing.
    if (newWidth > oldWidth) {
        const RECT strip{oldWidth, 0, newWidth, newHeight};
        InvalidateRect(handle, &strip, TRUE);
    }
    if (newHeight > oldHeight) {
        const RECT strip{0, oldHeight, newWidth, newHeight};
        InvalidateRect(handle, &strip, TRUE);
    }
}

void Exposed(Shown& shown, const XExposeEvent& event) {
    // Event coordinates are relative to the X window, so the band is added to reach surface
    // coordinates. Nothing is copied yet; the next Present does that.
    const RECT& r = shown.window->rect;
    gdi::Surface& surface = gdi::WindowSurface(shown.window, r.right - r.left, r.bottom - r.top);
    // The surface keeps the pixels: the exposed part is copied again, no WM_PAINT.
    surface.Touch(static_cast<int64_t>(event.x) + shown.band.left, static_cast<int64_t>(event.y) + shown.band.top,
                  static_cast<int64_t>(event.x) + shown.band.left + event.width,
                  static_cast<int64_t>(event.y) + shown.band.top + event.height);
}

// Reads up to `most` items of a 32-bit property into `values`, which must have room for that many,
// and answers how many were stored. A missing property or one of another format gives 0.
long ReadProperty(::Window xid, Atom property, Atom* values, long most) {
    DisplayState& state = State();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(state.display, xid, property, 0, most, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        !data) {
        return 0;
    }
    long taken = 0;
    // Xlib hands over items of format 32 as unsigned longs, whatever the size of a long, so they
    // are read as such and not as 32-bit integers.
    if (format == 32)
        for (unsigned long i = 0; i < count && taken < most; ++i)
            values[taken++] = reinterpret_cast<unsigned long*>(data)[i];
    XFree(data);
    return taken;
}

// A window manager iconified, restored or maximised the window.
void StateChanged(Shown& shown, Atom property) {
    DisplayState& state = State();
    WinRecord& window = *shown.window;
    HWND handle = &window;
    Atom values[8];
    int command = -1;
    if (property == state.atoms.wmState) {
        if (ReadProperty(shown.xid, property, values, 2) < 1) return;
        // Compared with the record first, so the manager's confirmation of something the program
        // did itself leads to no command.
        if (values[0] == IconicState && !window.minimized)
            command = SW_SHOWMINNOACTIVE;
        else if (values[0] == NormalState && window.minimized)
            command = SW_RESTORE;
    } else if (property == state.atoms.netWmState) {
        const long count = ReadProperty(shown.xid, property, values, 8);
        int axes = 0;
        for (long i = 0; i < count; ++i) axes += values[i] == state.atoms.maxVert || values[i] == state.atoms.maxHorz;
        // Both directions have to be set; a window stretched just vertically does not count as
        // maximised.
        const bool maximized = axes == 2;
        shown.maximizedSet = maximized;
        if (maximized && !window.maximized && !window.minimized)
            command = SW_SHOWMAXIMIZED;
        else if (!maximized && window.maximized)
            command = SW_RESTORE;
    }
    if (command < 0) return;
    // ShowWindow sends WM_SIZE with SIZE_MINIMIZED, SIZE_MAXIMIZED or SIZE_RESTORED.
    state.followingServer = true;
    // The record changes and the program hears of it, while followingServer keeps OnWindowPlaced
    // from sending the same change back to the manager.
    ShowWindow(handle, command);
    state.followingServer = false;
}

void ClientMessageArrived(Shown& shown, const XClientMessageEvent& event) {
    DisplayState& state = State();
    if (event.message_type != state.atoms.protocols || event.format != 32) return;
    const Atom protocol = static_cast<Atom>(event.data.l[0]);
    // The close is posted, not carried out here, so it runs from the program's message loop after
    // this event has been dealt with.
    if (protocol == state.atoms.deleteWindow) {
        // The frame turns SC_CLOSE into the program's close.
        PostMessageA(shown.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (protocol == state.atoms.takeFocus) {
        // The manager offers the focus: a decorated window that may be active
        // takes the activation; otherwise the active window keeps the focus.
        WinRecord* target = shown.window;
        if (shown.kind == XKind::kDecorated && !(target->style & WS_DISABLED) && target->Visible()) {
            if (user_internal::ActiveWindow() != target) user_internal::Activate(target, WA_ACTIVE);
        }
        // Activating a window runs window procedures, and one of them may have closed the display.
        if (!Open()) return;
        if (Shown* active = ShownOf(user_internal::ActiveWindow()); active && active->mapped) {
            // The offer's own timestamp is used, not CurrentTime, so the server can ignore this
            // request if the focus has moved on since.
            state.focusSerial = NextRequest(state.display);
            XSetInputFocus(state.display, active->xid, RevertToParent, static_cast<Time>(event.data.l[1]));
        }
    }
}

// The server's focus changes come late: one that the stand-in's own later
// focus change (or one it waits to make once a window is mapped) overtakes is
// old news and must not undo Windows' order of activation.
bool FocusIsStale(const XAnyEvent& event) {
    const DisplayState& state = State();
    // With the latest change at request 120, an event with serial 118 gives -2 and is stale, while
    // 120 or more is current. The signed difference still works when the counter wraps around.
    return state.focusWhenMapped || static_cast<long>(event.serial - state.focusSerial) < 0;
}

void FocusArrived(Shown& shown, const XFocusChangeEvent& event) {
    // These reports come from focus moving to a child, from the pointer's position or from a grab
    // starting or ending; none of them means the user chose this window.
    if (event.detail == NotifyInferior || event.detail == NotifyPointer || event.mode == NotifyGrab ||
        event.mode == NotifyUngrab)
        return;
    if (FocusIsStale(reinterpret_cast<const XAnyEvent&>(event))) return;
    WinRecord* window = shown.window;
    if (user_internal::ActiveWindow() == window) return;
    if (!window->Visible() || (window->style & WS_DISABLED) || shown.kind == XKind::kOverride) {
        // The focus belongs with the active window (the owner of a modal dialog is disabled).
        if (Shown* active = ShownOf(user_internal::ActiveWindow()); active && active->mapped) {
            State().focusSerial = NextRequest(State().display);
            XSetInputFocus(State().display, active->xid, RevertToParent, CurrentTime);
        }
        return;
    }
    user_internal::Activate(window, WA_ACTIVE);
}

// After a FocusOut: when the server's focus is on none of the program's
// windows, another program took the activation.
void CheckFocus() {
    DisplayState& state = State();
    state.focusCheck = false;
    if (state.focusWhenMapped) return;
    ::Window focus = 0;
    int revert = 0;
    // The server is asked instead of relying on the events, since the focus may have moved again.
    // The answer can also be "none" or "follow the pointer"; neither is in byXid, so both count as
    // outside the program.
    XGetInputFocus(state.display, &focus, &revert);
    if (ShownOfX(focus)) return;
    user_internal::ProgramDeactivated();
}

void HandleEvent(XEvent& event) {
    DisplayState& state = State();
    // Handled before the window lookup, because it concerns the keyboard and not one window.
    // Without the refresh KeyEvent would go on using the old layout.
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    Shown* shown = ShownOfX(event.xany.window);
    if (!shown) return;  // a window already destroyed, or not one of ours
    switch (event.type) {
        case Expose:
            Exposed(*shown, event.xexpose);
            break;
        case ConfigureNotify:
            Configured(*shown, event.xconfigure);
            break;
        case MapNotify:
            shown->mapped = true;
            if (state.focusWhenMapped == shown->window) {
                state.focusWhenMapped = nullptr;
                // The activation may have gone to another window while this one waited to be
                // mapped, so the note alone is not enough.
                if (user_internal::ActiveWindow() == shown->window) Focus(*shown);
            }
            break;
        case UnmapNotify:
            shown->mapped = false;
            break;
        case ButtonPress:
        case ButtonRelease: {
            const unsigned button = event.xbutton.button;
            // Other buttons, among them 4 and 5 that X uses for the wheel, give 0 and are ignored.
            const int vk = button == Button1   ? VK_LBUTTON
                           : button == Button2 ? VK_MBUTTON
                           : button == Button3 ? VK_RBUTTON
                                               : 0;
            if (vk) PointerEvent(shown->xid, event.xbutton.x_root, event.xbutton.y_root, vk, event.type == ButtonPress);
            break;
        }
        case MotionNotify: {
            // Pending motion of the same window is coalesced to the latest.
            XEvent next;
            // Looks just at events already read and stops at the first one of another kind or
            // window, so motion never moves past a button press. The newer event replaces the
            // current one.
            while (XEventsQueued(state.display, QueuedAlready) > 0) {
                XPeekEvent(state.display, &next);
                if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window) break;
                XNextEvent(state.display, &event);
            }
            PointerEvent(shown->xid, event.xmotion.x_root, event.xmotion.y_root, 0, false);
            break;
        }
        // Treated as a motion without a button, so that the cursor and pointer window are right
        // even if the pointer stops after entering.
        case EnterNotify:
            PointerEvent(shown->xid, event.xcrossing.x_root, event.xcrossing.y_root, 0, false);
            break;
        case KeyPress:
            KeyEvent(event.xkey, true);
            break;
        case KeyRelease:
            KeyEvent(event.xkey, false);
            break;
        case FocusIn:
            FocusArrived(*shown, event.xfocus);
            break;
        case FocusOut:
            // Grabs also send FocusOut without the focus really moving, so just normal changes ask
            // for a check.
            if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior && !FocusIsStale(event.xany))
                state.focusCheck = true;
            break;
        case ClientMessage:
            ClientMessageArrived(*shown, event.xclient);
            break;
        case PropertyNotify:
            if (event.xproperty.atom == state.atoms.wmState || event.xproperty.atom == state.atoms.netWmState)
                StateChanged(*shown, event.xproperty.atom);
            break;
        default:
            break;
    }
}

// Handles what the server sent, without waiting; answers how many events.
int ReadEvents() {
    DisplayState& state = State();
    if (!Open() || state.reading) return 0;
    state.reading = true;
    int handled = 0;
    // A window procedure called from an event may close the display.
    while (Open() && XEventsQueued(state.display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(state.display, &event);
        HandleEvent(event);
        ++handled;
    }
    if (Open() && state.focusCheck) CheckFocus();
    state.reading = false;
    return handled;
}

void OnReadEvents() { ReadEvents(); }

// The loop's wait: what was painted goes out, then the connection is watched
// until the server sends something or the time is up.
void WaitForEvents(LONG milliseconds) {
    DisplayState& state = State();
    if (!Open()) return;
    Present();
    // Events Xlib has already read sit in its own queue, where poll cannot see them. Without
    // emptying it first the wait could go on with input already there.
    if (ReadEvents() > 0 || !Open()) return;
    XFlush(state.display);
    pollfd watched{ConnectionNumber(state.display), POLLIN, 0};
    // A negative time waits without limit. A wait that is cut short or runs out does no harm, as
    // ReadEvents finds nothing and returns.
    poll(&watched, 1, milliseconds < 0 ? -1 : static_cast<int>(milliseconds));
    ReadEvents();
}

void InstallHooks(bool on) {
    user_internal::DisplayHooks& hooks = user_internal::OnDisplay();
    hooks.windowPlaced = on ? &OnWindowPlaced : nullptr;
    hooks.windowRetitled = on ? &OnWindowRetitled : nullptr;
    hooks.windowGone = on ? &OnWindowGone : nullptr;
    hooks.activated = on ? &OnActivated : nullptr;
    hooks.captureChanged = on ? &OnCaptureChanged : nullptr;
    hooks.cursorChanged = on ? &OnCursorChanged : nullptr;
    hooks.cursorGone = on ? &OnCursorGone : nullptr;
    hooks.readEvents = on ? &OnReadEvents : nullptr;
    hooks.present = on ? &Present : nullptr;
    hooks.keyCharacter = on ? &OnKeyCharacter : nullptr;
    hooks.deviceKeyDown = on ? &OnDeviceKeyDown : nullptr;
    user_internal::Waiting().waitForEvents = on ? &WaitForEvents : nullptr;
}

bool TakePixelFormat(const Visual& visual, int depth, int bitsPerPixel) {
    PixelFormat& f = State().format;
    const unsigned long masks[3] = {visual.red_mask, visual.green_mask, visual.blue_mask};
    for (int k = 0; k < 3; ++k) {
        // A zero mask has no lowest bit, and __builtin_ctzl is undefined for it. For a mask of
        // 0xF800 the next lines give shift 11 and width 5.
        if (!masks[k]) return false;
        f.shift[k] = __builtin_ctzl(masks[k]);
        f.bits[k] = __builtin_popcountl(masks[k]);
        if (f.bits[k] > 8) return false;
    }
    f.bytes = bitsPerPixel / 8;
    f.bgrx = f.bytes == 4 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    // ConvertRect writes whole 32-bit or 16-bit pixels, so a screen that packs depth 24 into 24
    // bits is refused.
    return (depth == 24 || depth == 32) ? bitsPerPixel == 32 : (depth == 16 && bitsPerPixel == 16);
}

// Depth counts the colour bits, this the storage: depth 24 usually takes 32 bits. A depth the
// server does not list gives 0, which TakePixelFormat refuses.
int BitsPerPixelOf(::Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}

}  // namespace

// Once the display is open, a further call answers TRUE without looking at the name. On failure
// state.display stays null, so the program goes on headless.
BOOL WINAPI WinOpenDisplay(LPCSTR name) {
    DisplayState& state = State();
    if (Open()) return TRUE;
    if (WinTestScreenDepth() == 8) {
        std::fprintf(stderr, "[Display] a palette screen is simulated: the display stays headless\n");
        return FALSE;
    }
    XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnXIoError);
    ::Display* display = XOpenDisplay(name);
    if (!display) {
        std::fprintf(stderr, "[Display] cannot open the X display %s\n", name ? name : "named by $DISPLAY");
        return FALSE;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    if (visual->c_class != TrueColor || !TakePixelFormat(*visual, depth, BitsPerPixelOf(display, depth))) {
        std::fprintf(stderr, "[Display] the X screen's visual is not true colour of depth 16, 24 or 32\n");
        XCloseDisplay(display);
        return FALSE;
    }
    state.display = display;
    state.screen = screen;
    state.root = RootWindow(display, screen);
    state.visual = visual;
    state.depth = depth;
    state.gc = DefaultGC(display, screen);
    // Cleared on opening and not on closing, so the errors of a finished connection can still be
    // read.
    state.errors.clear();
    int major = 0, minor = 0;
    Bool pixmaps = False;
    state.shm = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
    Bool detectable = False;
    // Without this a held key sends a release before each repeated press, and the program would
    // see the key going up and down.
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "WM_TAKE_FOCUS",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_PID",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_MOTIF_WM_HINTS",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "WM_STATE",
                           "_NET_SUPPORTING_WM_CHECK"};
    Atom atoms[17];
    XInternAtoms(display, const_cast<char**>(names), 17, False, atoms);
    state.atoms = Atoms{atoms[0], atoms[1],  atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6],  atoms[7], atoms[8],
                        atoms[9], atoms[10], atoms[11], atoms[12], atoms[13], atoms[14], atoms[15], atoms[16]};
    Atom check[1];
    // A manager that follows the EWMH convention puts this property on the root window. It is
    // looked up once here, so a manager started later is not noticed until the display is opened
    // again.
    state.windowManager = ReadProperty(state.root, state.atoms.supportingCheck, check, 1) == 1;
    const gdi::Surface& before = gdi::ScreenSurface();
    state.savedScreenWidth = before.width;
    state.savedScreenHeight = before.height;
    WinTestSetScreenSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
    InstallHooks(true);
    // Windows already showing get their X windows now.
    std::vector<WinRecord*> showing;
    // Collected into a list first, so that placing the windows does not walk the desktop's own
    // list.
    for (WinRecord* window : user_internal::Desktop().children)
        if (window->Visible()) showing.push_back(window);
    for (WinRecord* window : showing) OnWindowPlaced(*window);
    // The X windows were just asked for and are not mapped yet, so this notes the active window,
    // and its MapNotify brings the focus.
    if (WinRecord* active = user_internal::ActiveWindow()) OnActivated(*active);
    XFlush(display);
    return TRUE;
}

void WINAPI WinCloseDisplay() {
    DisplayState& state = State();
    if (!Open()) return;
    InstallHooks(false);
    std::vector<Shown*> all;
    // Copied because DestroyShown removes entries from the map, which would invalidate the loop's
    // iterator.
    for (auto& entry : state.byWindow) all.push_back(entry.second.get());
    for (Shown* shown : all) DestroyShown(*shown);
    for (auto& entry : state.stockCursors) XFreeCursor(state.display, entry.second);
    for (auto& entry : state.madeCursors) XFreeCursor(state.display, entry.second);
    if (state.blankCursor) XFreeCursor(state.display, state.blankCursor);
    state.stockCursors.clear();
    state.madeCursors.clear();
    state.blankCursor = 0;
    state.keys.clear();
    state.focusWhenMapped = nullptr;
    XCloseDisplay(state.display);
    // From here Open() answers false, which ends the loop in ReadEvents if this was called from an
    // event.
    state.display = nullptr;
    // The windows live on headless, on the stand-in's own screen.
    WinTestSetScreenSize(state.savedScreenWidth, state.savedScreenHeight);
}

BOOL WINAPI WinDisplayIsOpen() { return Open() ? TRUE : FALSE; }

// Takes effect at the next copy: EnsureImage sees that the image's kind no longer fits and makes
// another. The setting outlasts a closed connection.
void WinTestUsePlainPutImage(bool plain) { State().plainPutImage = plain; }

bool WinTestDisplayUsesShm() { return Open() && State().shm && !State().plainPutImage; }

unsigned long WinTestDisplayWindow(HWND window) {
    const Shown* shown = ShownOf(user_internal::FindWindowRecord(window));
    return shown ? shown->xid : 0;
}

std::vector<WinTestDisplayError> WinTestDisplayErrors() { return State().errors; }

void WinTestWaitForDisplay(DWORD milliseconds) {
    if (!Open()) return;
    // A test reads the server through a connection of its own next: every
    // request of this one must have been carried out by then.
    Present();
    XSync(State().display, False);
    // Handling events here can make the program paint or send more requests, so the copy and the
    // XSync are done again afterwards.
    WaitForEvents(static_cast<LONG>(milliseconds));
    if (!Open()) return;
    Present();
    XSync(State().display, False);
}
