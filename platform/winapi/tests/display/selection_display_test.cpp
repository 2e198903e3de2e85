// The clipboard shared with another X program through the CLIPBOARD
// selection: a second Xlib client made in the test reads what the program
// copied and offers its own text, large data goes in increments both ways,
// and a client that never answers leaves the format absent.

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using kestrin_test::XvfbDisplay;

// Shared by SelectionOwnerProc and the tests. Globals outlive a single test, so SetUp sets both
// counters back to zero.
int gRenderRequests = 0;
int gDestroyClipboard = 0;
std::string gRendered = "rendered drawing";

// Window procedure of the clipboard owner in the tests. It delivers an announced format when asked
// and counts the messages, so a test can tell when rendering happened and when ownership was lost.
LRESULT CALLBACK SelectionOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RENDERFORMAT) {
        ++gRenderRequests;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gRendered.size());
        std::memcpy(GlobalLock(block), gRendered.data(), gRendered.size());
        GlobalUnlock(block);
        // wParam names the format wanted. Win32 has the owner answer WM_RENDERFORMAT without
        // opening the clipboard, and the block belongs to the clipboard afterwards, so it is not
        // freed here.
        SetClipboardData(static_cast<UINT>(wParam), block);
        return 0;
    }
    if (message == WM_DESTROYCLIPBOARD) ++gDestroyClipboard;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Another X program: its own connection and window. It can own CLIPBOARD and
// answer requests from a thread of its own (the program blocks while it reads).
class OtherClient {
public:
    // If the connection fails, display_ stays null and the window and atoms stay 0. Check Ready()
    // before calling anything that uses the display.
    explicit OtherClient(const std::string& name) {
        display_ = XOpenDisplay(name.c_str());
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        // Request follows an incremental transfer through PropertyNotify events on this window,
        // and those arrive only with this mask. SelectionNotify needs no mask.
        XSelectInput(display_, window_, PropertyChangeMask);
        clipboard_ = Atom_("CLIPBOARD");
        property_ = Atom_("OTHER_CLIENT_PROPERTY");
    }
    ~OtherClient() {
        // The answering thread uses display_, so it has to be joined before the connection is
        // closed.
        StopAnswering();
        if (display_) XCloseDisplay(display_);
    }
    bool Ready() const { return display_ != nullptr; }
    // False creates the atom if nobody has interned it yet, so a target can be named before the
    // program has offered it.
    Atom Atom_(const char* name) { return XInternAtom(display_, name, False); }
    std::string Name(Atom atom) {
        char* text = XGetAtomName(display_, atom);
        std::string out = text ? text : "";
        if (text) XFree(text);
        return out;
    }

    // Asks the program for a target; `pump` runs the program's loop meanwhile.
    // Answers the type name ("" when refused) and the bytes, following an
    // incremental transfer to its end.
    std::string Request(const char* target, std::vector<unsigned char>& bytes, XvfbDisplay& server) {
        bytes.clear();
        // Removes what an earlier request may have left, so old bytes cannot be taken for this
        // answer.
        XDeleteProperty(display_, window_, property_);
        XConvertSelection(display_, clipboard_, Atom_(target), property_, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        if (!server.WaitUntil([&] { return XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event) != 0; }))
            return "(no answer)";
        // A SelectionNotify whose property is None is the owner's refusal of the target.
        if (event.xselection.property == None) return "";
        Atom type = None;
        std::vector<unsigned char> piece;
        // Take also deletes the property. For an INCR answer that deletion is the signal for the
        // owner to write the first piece.
        Take(type, piece);
        if (type != Atom_("INCR")) {
            bytes = piece;
            return Name(type);
        }
        // The INCR property's own change notices are old news.
        XSync(display_, False);
        XEvent stale;
        // If the INCR write's PropertyNewValue stayed queued, the loop below would take it for the
        // first piece, find the property already deleted and end at once with "(empty)".
        while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &stale)) {
        }
        increments = 0;
        for (;;) {
            XEvent changed;
            // Deletion notices, caused by Take itself, are skipped. The wait ends at the first new
            // value of our property, and later events stay queued for the next round.
            const bool arrived = server.WaitUntil([&] {
                while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &changed))
                    if (changed.xproperty.atom == property_ && changed.xproperty.state == PropertyNewValue) return true;
                return false;
            });
            if (!arrived) return "(stopped)";
            Take(type, piece);
            // A property with a type but no bytes marks the end of an incremental transfer, and
            // its type is the answer. Type None means there was no property to read.
            if (piece.empty()) return type == None ? "(empty)" : Name(type);
            ++increments;
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    }

    // Takes CLIPBOARD and answers from a thread: TARGETS and UTF8_STRING with
    // the text (in increments of 256 KB above that), unless told to stay silent.
    void Own(const std::string& utf8, bool silent = false) {
        // Text and flag are set before the thread starts and left alone while it runs, so they
        // need no lock. Call StopAnswering before a second Own: assigning to a std::thread that is
        // still joinable terminates the process.
        text_ = utf8;
        silent_ = silent;
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        // Waits until the X server has processed the ownership change, so the program's next read
        // already meets this client as owner.
        XSync(display_, False);
        running_ = true;
        // From here on the thread takes the events of display_. A Request on the same client would
        // compete with it for them, so a test uses a client either for Request or for Own.
        thread_ = std::thread([this] { Answer(); });
    }
    // Harmless without a thread, which the destructor relies on. The window remains the owner of
    // CLIPBOARD; requests merely go unanswered until the next Own.
    void StopAnswering() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    // Counts the non-empty pieces of the last incremental Request. An answer that comes in one go
    // leaves the old value standing.
    int increments = 0;

private:
    // Reads the whole property and deletes it in the same call. The length limit counts 32-bit
    // units, so 1 << 24 allows 64 MB.
    void Take(Atom& type, std::vector<unsigned char>& bytes) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, window_, property_, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                           &after, &data);
        // Xlib returns format 32 items as C longs, whatever their size. With 8-byte longs, five
        // atoms give 40 bytes, not 20. An absent property has format 0 and leaves the vector
        // empty.
        const size_t item = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        bytes.assign(data, data + (data ? count * item : 0));
        if (data) XFree(data);
    }
    // Tells the requestor that its answer is in `property`, or with None that the target is
    // refused. The other fields repeat the request so the requestor can match the reply. With
    // NoEventMask the event goes to the client that created the window.
    void Send(const XSelectionRequestEvent& request, Atom property) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }
    // Body of the answering thread. Small answers are written at once; a large one is only begun
    // by the request, and the requestor's property deletions then drive it on.
    void Answer() {
        const Atom targets = Atom_("TARGETS"), utf8 = Atom_("UTF8_STRING"), incr = Atom_("INCR");
        constexpr size_t kPiece = 256 * 1024;
        // State of the one incremental transfer that can be under way; another large request would
        // replace it.
        struct Pending {
            ::Window requestor = 0;
            Atom property = 0;
            size_t sent = 0;
            bool active = false;
        } pending;
        while (running_) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                // A silent client still takes requests off the queue but sends no reply, not even
                // a refusal.
                if (event.type == SelectionRequest && !silent_) {
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    if (request.target == targets) {
                        const Atom list[2] = {targets, utf8};
                        XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(list), 2);
                        Send(request, request.property);
                    } else if (request.target == utf8 && text_.size() > kPiece) {
                        // Must come before the INCR property is written, or the requestor's
                        // deletion of it could go unnoticed and the transfer would never start.
                        // Event masks are kept per client, so the requestor's own selection is
                        // untouched.
                        XSelectInput(display_, request.requestor, PropertyChangeMask);
                        const long size = static_cast<long>(text_.size());
                        XChangeProperty(display_, request.requestor, request.property, incr, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(&size), 1);
                        pending = Pending{request.requestor, request.property, 0, true};
                        Send(request, request.property);
                    } else if (request.target == utf8) {
                        XChangeProperty(display_, request.requestor, request.property, utf8, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(text_.data()),
                                        static_cast<int>(text_.size()));
                        Send(request, request.property);
                    } else {
                        Send(request, None);
                    }
                } else if (event.type == PropertyNotify && pending.active && event.xproperty.window == pending.requestor &&
                           event.xproperty.atom == pending.property && event.xproperty.state == PropertyDelete) {
                    // Every deletion fetches the next piece, the first being that of the INCR
                    // property. For 5 MB, 20 deletions bring 256 KB each and the 21st finds
                    // nothing left, so it writes zero bytes.
                    const size_t piece = std::min(kPiece, text_.size() - pending.sent);
                    XChangeProperty(display_, pending.requestor, pending.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text_.data() + pending.sent),
                                    static_cast<int>(piece));
                    XFlush(display_);
                    pending.sent += piece;
                    // The empty property just written is the end mark, and its deletion gets no
                    // answer.
                    if (piece == 0) pending.active = false;
                }
            }
            // The queue is empty here, so the thread sleeps until the connection has input. The 20
            // ms limit lets it notice that running_ was cleared.
            pollfd watched{ConnectionNumber(display_), POLLIN, 0};
            poll(&watched, 1, 20);
        }
    }

    ::Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom clipboard_ = 0;
    Atom property_ = 0;
    std::string text_;
    bool silent_ = false;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Gives each test a server, an owner window and an empty clipboard. TearDown also runs after a
// skip or a failed SetUp, hence its check of owner_, and it destroys the window before
// unregistering its class.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
        ASSERT_TRUE(server_.Open());
        WinTestClearClipboard();
        WNDCLASSA info{};
        info.lpfnWndProc = SelectionOwnerProc;
        info.lpszClassName = "SelectionOwner";
        RegisterClassA(&info);
        owner_ = CreateWindowExA(0, "SelectionOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        gRenderRequests = 0;
        gDestroyClipboard = 0;
        // The other client asks for this format by the same name, as a selection target.
        format_ = RegisterClipboardFormatA("Kestrin");
    }
    void TearDown() override {
        if (owner_) DestroyWindow(owner_);
        WinCloseDisplay();
        WinTestClearClipboard();
        UnregisterClassA("SelectionOwner", nullptr);
    }
    // Makes a movable block of exactly these bytes. No terminator is added, so callers put the
    // null into the string. The block is passed to SetClipboardData, which takes it over.
    static HGLOBAL Block(const std::string& bytes) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        return block;
    }
    // Reads CF_TEXT at its full block size, so the result includes the terminating null and
    // expected values must too. The block stays the clipboard's: it is copied before closing and
    // not freed.
    static std::string ReadText() {
        if (!OpenClipboard(nullptr)) return "(closed)";
        auto* block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
        std::string text = block ? std::string(static_cast<const char*>(GlobalLock(block)), GlobalSize(block)) : "(none)";
        if (block) GlobalUnlock(block);
        CloseClipboard();
        return text;
    }
    XvfbDisplay server_;
    HWND owner_ = nullptr;
    UINT format_ = 0;
};

TEST_F(SelectionTest, AnotherClientReadsWhatTheProgramCopied) {
    OtherClient client(server_.Name());
    ASSERT_TRUE(client.Ready());
    HDC recorder = CreateMetaFileA(nullptr);
    Rectangle(recorder, 0, 0, 40, 30);
    HMETAFILE metafile = CloseMetaFile(recorder);
    // The first call, without a buffer, returns the size. The bits are copied now because the
    // metafile goes to the clipboard with the picture below.
    std::vector<unsigned char> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
    HGLOBAL picture = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* record = static_cast<METAFILEPICT*>(GlobalLock(picture));
    record->mm = 8;
    record->hMF = metafile;
    GlobalUnlock(picture);

    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    // The text has 11 characters, so length 12 takes in the literal's own null and a second one is
    // appended. Readers should stop at the first. The literal is split because "\xDF" would
    // otherwise swallow the "e" as a hex digit.
    SetClipboardData(CF_TEXT, Block(std::string("Gr\xFC\xDF" "e\r\nzwei", 12) + '\0'));
    SetClipboardData(format_, nullptr);  // announced, rendered on request
    SetClipboardData(CF_METAFILEPICT, picture);
    CloseClipboard();

    std::vector<unsigned char> bytes;
    ASSERT_EQ(client.Request("TARGETS", bytes, server_), "ATOM");
    std::vector<std::string> names;
    // Steps by sizeof(long) because Take hands over atoms as C longs.
    for (size_t at = 0; at + sizeof(long) <= bytes.size(); at += sizeof(long)) {
        long atom = 0;
        std::memcpy(&atom, bytes.data() + at, sizeof atom);
        names.push_back(client.Name(static_cast<Atom>(atom)));
    }
    for (const char* wanted : {"UTF8_STRING", "STRING", "TIMESTAMP", "Kestrin", "image/x-wmf"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;

    EXPECT_EQ(client.Request("UTF8_STRING", bytes, server_), "UTF8_STRING");
    // The copied bytes FC and DF become C3 BC and C3 9F in UTF-8, CR LF becomes LF, and the nulls
    // are dropped. STRING below keeps the single-byte characters.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Gr\xC3\xBC\xC3\x9F" "e\nzwei");
    EXPECT_EQ(client.Request("STRING", bytes, server_), "STRING");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Gr\xFC\xDF" "e\nzwei");
    // Neither listing the targets nor reading the text may make the owner render the announced
    // format.
    EXPECT_EQ(gRenderRequests, 0);
    EXPECT_EQ(client.Request("Kestrin", bytes, server_), "Kestrin");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), gRendered);
    EXPECT_EQ(gRenderRequests, 1);
    EXPECT_EQ(client.Request("image/x-wmf", bytes, server_), "image/x-wmf");
    EXPECT_EQ(bytes, bits);
    EXPECT_EQ(client.Request("MULTIPLE", bytes, server_), "");
    EXPECT_EQ(client.Request("image/png", bytes, server_), "");

    // 5 MB of text goes in increments.
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    std::string large(5 << 20, 'k');
    large.back() = '\0';
    SetClipboardData(CF_TEXT, Block(large));
    CloseClipboard();
    EXPECT_EQ(client.Request("UTF8_STRING", bytes, server_), "UTF8_STRING");
    // The block has 5,242,880 bytes including its null, so 5,242,879 arrive.
    EXPECT_EQ(bytes.size(), large.size() - 1);
    EXPECT_GT(client.increments, 1);
    for (const WinTestDisplayError& error : WinTestDisplayErrors()) ADD_FAILURE() << error.code << " " << error.request;
}

TEST_F(SelectionTest, TheProgramReadsAnotherClientsTextAndLosesItsOwn) {
    OtherClient client(server_.Name());
    ASSERT_TRUE(client.Ready());
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(std::string("mine", 5)));
    CloseClipboard();
    ASSERT_TRUE(server_.WaitUntil([] { return GetClipboardOwner() != nullptr; }));

    client.Own("\xE2\x82\xAC 5\n\xE6\x97\xA5\xE6\x9C\xAC");
    // Losing the selection to another client must reach the old owner window as
    // WM_DESTROYCLIPBOARD, just as EmptyClipboard would send it.
    ASSERT_TRUE(server_.WaitUntil([] { return gDestroyClipboard == 1; }));
    // The new owner is another program and has no window handle here.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // The euro sign has a place in the ANSI code page, 0x80; the two Japanese characters have none
    // and turn into one question mark each. LF comes back as CR LF, and a null is added.
    EXPECT_EQ(ReadText(), std::string("\x80 5\r\n??") + '\0');
    client.StopAnswering();

    // 5 MB from the client, in increments.
    std::string large(5 << 20, 'x');
    client.Own(large);
    const std::string read = ReadText();
    // There are no line breaks to widen, so the null is the only byte added.
    EXPECT_EQ(read.size(), large.size() + 1);
    EXPECT_EQ(read.substr(0, 16), large.substr(0, 16));
    client.StopAnswering();

    // A client that never answers: nothing is there after the wait.
    client.Own("silent", true);
    // The selection has an owner, but its reply never comes, so the program has to give up waiting
    // by itself.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ReadText(), "(none)");
    client.StopAnswering();
}

// A clipboard manager: it owns CLIPBOARD_MANAGER and, asked to SAVE_TARGETS,
// reads the text from the clipboard's owner before it says it is done.
class ClipboardManager {
public:
    explicit ClipboardManager(const std::string& name) {
        display_ = XOpenDisplay(name.c_str());
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD_MANAGER", False), window_, CurrentTime);
        // The server must know the manager before the test closes the program's display, or the
        // program could find nobody to save to.
        XSync(display_, False);
        running_ = true;
        thread_ = std::thread([this] { Serve(); });
    }
    ~ClipboardManager() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        if (display_) XCloseDisplay(display_);
    }
    bool Ready() const { return display_ != nullptr; }
    std::string Kept() {
        // kept_ is written by the serving thread, so both sides take the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_;
    }

private:
    // Body of the manager's thread. While it handles SAVE_TARGETS it becomes a requestor itself,
    // so the program has to go on answering CLIPBOARD requests while it waits for the save to
    // finish.
    void Serve() {
        const Atom saveTargets = XInternAtom(display_, "SAVE_TARGETS", False);
        const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        const Atom property = XInternAtom(display_, "MANAGER_PROPERTY", False);
        while (running_) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type != SelectionRequest || event.xselectionrequest.target != saveTargets) continue;
                const XSelectionRequestEvent request = event.xselectionrequest;
                XConvertSelection(display_, clipboard, utf8, property, window_, CurrentTime);
                XFlush(display_);
                XEvent got;
                // Waits at most about half a second, 100 rounds of 5 ms. If nothing came, the
                // property is absent, data stays null and kept_ is unchanged, yet the reply below
                // is still sent.
                for (int i = 0; i < 100 && !XCheckTypedWindowEvent(display_, window_, SelectionNotify, &got); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(display_, window_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data);
                if (data) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // count is in items; UTF8_STRING data has format 8, so here it equals the
                    // number of bytes.
                    kept_.assign(reinterpret_cast<const char*>(data), count);
                    XFree(data);
                }
                // The reply must follow the storing of kept_: it tells the program that the save
                // is done, and the test reads Kept() right after WinCloseDisplay.
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.property = request.property;
                reply.xselection.time = request.time;
                XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
                XFlush(display_);
            }
            pollfd watched{ConnectionNumber(display_), POLLIN, 0};
            poll(&watched, 1, 20);
        }
    }

    ::Display* display_ = nullptr;
    ::Window window_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string kept_;
};

TEST_F(SelectionTest, ARunningClipboardManagerKeepsTheDataWhenTheDisplayCloses) {
    ClipboardManager manager(server_.Name());
    ASSERT_TRUE(manager.Ready());
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(std::string("kept\r\nafter", 12) + '\0'));
    CloseClipboard();
    // Hands the text to the manager before the connection goes. TearDown calls it again, so a
    // second close has to be harmless.
    WinCloseDisplay();
    EXPECT_EQ(manager.Kept(), "kept\nafter");
    // Without a display the process's own data stays its own.
    EXPECT_EQ(ReadText(), std::string("kept\r\nafter", 12) + '\0');
}

}  // namespace
