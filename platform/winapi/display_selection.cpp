// The clipboard shared with other X programs through the CLIPBOARD
// selection. A hidden window of the stand-in owns the selection while the
// process's data is on the clipboard and answers other programs' requests
// (TARGETS, TIMESTAMP, text as UTF-8 or Latin-1, metafiles as "image/x-wmf",
// registered formats under their own names; MULTIPLE and anything else are
// refused). While another program owns it, each open of the clipboard asks it
// for TARGETS and a read converts the data it sends. Every wait for another
// program lasts at most a second and keeps answering requests and painting,
// dispatching no input. Large data goes in increments both ways.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>

#include "platform/winapi/display_internal.h"
#include "platform/winapi/user_internal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int kSelectionWaitMs = 1000;
constexpr size_t kMostSelectionBytes = size_t{64} << 20;

struct SelectionAtoms {
    Atom clipboard, targets, timestamp, utf8, textPlainUtf8, text, multiple, incr, wmf, wmfPlain, manager,
        saveTargets, property, atomPair;
};

// One answer going out in increments: the requestor deletes the property to
// ask for the next piece.
struct OutgoingTransfer {
    ::Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::vector<BYTE> bytes;
    size_t sent = 0;
    bool finished = false;
};

struct SelectionState {
    ::Display* display = nullptr;
    ::Window window = 0;
    SelectionAtoms atoms{};
    Time latest = CurrentTime;  // the latest server time seen
    Time ownedSince = CurrentTime;
    bool owning = false;
    size_t chunk = 65536;
    std::vector<Atom> offered;  // the other program's TARGETS at the last look
    // An owner that let a request for TARGETS go unanswered is not asked
    // again until another takes the selection: each look would wait a second.
    ::Window silentOwner = 0;
    std::vector<OutgoingTransfer> outgoing;
    bool waiting = false;
};

SelectionState& Selection() {
    static SelectionState& state = *new SelectionState;
    return state;
}

std::string AtomName(Atom atom) {
    if (!atom) return std::string();
    char* name = XGetAtomName(Selection().display, atom);
    std::string out = name ? name : "";
    if (name) XFree(name);
    return out;
}

// The format name of a registered format, as its target.
Atom TargetOfRegistered(UINT format) {
    char name[256] = {};
    if (GetClipboardFormatNameA(format, name, sizeof name) <= 0) return None;
    return XInternAtom(Selection().display, name, False);
}

bool IsTextTarget(const SelectionAtoms& a, Atom target) {
    return target == a.utf8 || target == a.textPlainUtf8 || target == XA_STRING || target == a.text;
}

// ---- Answering other programs ----

void NotifyRequestor(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(Selection().display, request.requestor, False, NoEventMask, &reply);
}

// The bytes (and their type) another program gets for a target; false to refuse.
bool AnswerFor(Atom target, Atom& type, std::vector<BYTE>& bytes) {
    SelectionState& state = Selection();
    const SelectionAtoms& a = state.atoms;
    const std::vector<UINT> formats = user_internal::ClipboardFormatsForOtherProgram();
    auto has = [&](UINT format) { return std::find(formats.begin(), formats.end(), format) != formats.end(); };
    if (IsTextTarget(a, target)) {
        if (!has(CF_TEXT) || !user_internal::ClipboardBytesForOtherProgram(CF_TEXT, bytes)) return false;
        const bool utf8 = target == a.utf8 || target == a.textPlainUtf8;
        const std::string text =
            user_internal::SelectionTextOf(reinterpret_cast<const char*>(bytes.data()), bytes.size(), utf8);
        bytes.assign(text.begin(), text.end());
        type = utf8 ? a.utf8 : XA_STRING;
        return true;
    }
    if (target == a.wmf) {
        type = a.wmf;
        return has(CF_METAFILEPICT) && user_internal::ClipboardBytesForOtherProgram(CF_METAFILEPICT, bytes);
    }
    for (UINT format : formats) {
        if (format < 0xC000 || TargetOfRegistered(format) != target) continue;
        type = target;
        return user_internal::ClipboardBytesForOtherProgram(format, bytes);
    }
    return false;
}

std::vector<Atom> OwnTargets() {
    SelectionState& state = Selection();
    const SelectionAtoms& a = state.atoms;
    std::vector<Atom> targets = {a.targets, a.timestamp};
    for (UINT format : user_internal::ClipboardFormatsForOtherProgram()) {
        if (format == CF_TEXT) {
            targets.insert(targets.end(), {a.utf8, a.textPlainUtf8, XA_STRING, a.text});
        } else if (format == CF_METAFILEPICT) {
            targets.push_back(a.wmf);
        } else if (format >= 0xC000) {
            if (Atom atom = TargetOfRegistered(format)) targets.push_back(atom);
        }
    }
    return targets;
}

void AnswerRequest(const XSelectionRequestEvent& request) {
    SelectionState& state = Selection();
    const SelectionAtoms& a = state.atoms;
    // Old clients name no property: the target stands for it.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection != a.clipboard || !state.owning || request.owner != state.window ||
        (request.time != CurrentTime && state.ownedSince != CurrentTime && request.time < state.ownedSince)) {
        NotifyRequestor(request, None);
        return;
    }
    if (request.target == a.targets) {
        const std::vector<Atom> targets = OwnTargets();
        XChangeProperty(state.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
        NotifyRequestor(request, property);
        return;
    }
    if (request.target == a.timestamp) {
        const long time = static_cast<long>(state.ownedSince);
        XChangeProperty(state.display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        NotifyRequestor(request, property);
        return;
    }
    Atom type = None;
    std::vector<BYTE> bytes;
    if (request.target == a.multiple || !AnswerFor(request.target, type, bytes)) {
        // Nothing could be rendered: a refusal, never older bytes.
        NotifyRequestor(request, None);
        return;
    }
    if (bytes.size() > state.chunk) {
        // Too large for one request: in increments, each piece when the
        // requestor has deleted the last.
        XSelectInput(state.display, request.requestor, PropertyChangeMask);
        const long size = static_cast<long>(bytes.size());
        XChangeProperty(state.display, request.requestor, property, a.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        OutgoingTransfer transfer;
        transfer.requestor = request.requestor;
        transfer.property = property;
        transfer.type = type;
        transfer.bytes = std::move(bytes);
        state.outgoing.push_back(std::move(transfer));
        NotifyRequestor(request, property);
        return;
    }
    XChangeProperty(state.display, request.requestor, property, type, 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    NotifyRequestor(request, property);
}

// A requestor deleted a property: the next piece of its transfer, or its end.
bool ContinueTransfer(const XPropertyEvent& event) {
    SelectionState& state = Selection();
    if (event.state != PropertyDelete) return false;
    auto found = std::find_if(state.outgoing.begin(), state.outgoing.end(), [&](const OutgoingTransfer& t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (found == state.outgoing.end()) return false;
    OutgoingTransfer& transfer = *found;
    const size_t left = transfer.bytes.size() - transfer.sent;
    const size_t piece = std::min(left, state.chunk);
    XChangeProperty(state.display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    transfer.bytes.data() + transfer.sent, static_cast<int>(piece));
    transfer.sent += piece;
    // The empty piece after the last ends it.
    if (piece == 0) {
        XSelectInput(state.display, transfer.requestor, NoEventMask);
        state.outgoing.erase(found);
    }
    return true;
}

// ---- Reading another program's selection ----

using Clock = std::chrono::steady_clock;

// Waits for an event the predicate takes, answering other programs and
// painting meanwhile (input is queued, not dispatched); false after the time.
template <typename Wanted>
bool WaitForSelectionEvent(Wanted&& wanted, XEvent& got, Clock::time_point deadline) {
    SelectionState& state = Selection();
    state.waiting = true;
    bool found = false;
    while (!found && state.display) {
        while (state.display && XPending(state.display) > 0) {
            XEvent event;
            XNextEvent(state.display, &event);
            if (wanted(event)) {
                got = event;
                found = true;
                break;
            }
            display_x11::HandleDisplayEvent(&event);
        }
        if (found || !state.display) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        display_x11::PresentWindows();
        XFlush(state.display);
        pollfd watched{ConnectionNumber(state.display), POLLIN, 0};
        poll(&watched, 1, static_cast<int>(std::min<long long>(left, kSelectionWaitMs)));
    }
    state.waiting = false;
    return found;
}

// The property on our window, deleted once read; its type, format and bytes.
bool TakeProperty(Atom& type, int& format, std::vector<BYTE>& bytes) {
    SelectionState& state = Selection();
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(state.display, state.window, state.atoms.property, 0, static_cast<long>(kMostSelectionBytes / 4 + 1),
                           True, AnyPropertyType, &actualType, &actualFormat, &count, &after, &data) != Success) {
        return false;
    }
    type = actualType;
    format = actualFormat;
    // Xlib hands 32-bit items as longs.
    const size_t itemBytes = actualFormat == 32 ? sizeof(long) : static_cast<size_t>(actualFormat / 8);
    bytes.assign(data, data + (data ? count * itemBytes : 0));
    if (data) XFree(data);
    return actualType != None && after == 0;
}

// Asks the owner for a target and collects the reply (in increments when it
// comes so); false when nothing arrives in time.
bool RequestTarget(Atom target, user_internal::SelectionReply& reply, bool* answered = nullptr) {
    SelectionState& state = Selection();
    XDeleteProperty(state.display, state.window, state.atoms.property);
    XConvertSelection(state.display, state.atoms.clipboard, target, state.atoms.property, state.window, state.latest);
    XFlush(state.display);
    XEvent event;
    const auto notified = [&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == state.window &&
               e.xselection.selection == state.atoms.clipboard && e.xselection.target == target;
    };
    if (!WaitForSelectionEvent(notified, event, Clock::now() + std::chrono::milliseconds(kSelectionWaitMs)))
        return false;
    if (answered) *answered = true;
    if (event.xselection.property == None) return false;
    Atom type = None;
    int format = 0;
    std::vector<BYTE> bytes;
    if (!TakeProperty(type, format, bytes)) return false;
    reply.chunks.clear();
    if (type != state.atoms.incr) {
        reply.type = AtomName(type);
        reply.format = format;
        reply.chunks.push_back(std::move(bytes));
        reply.complete = true;
        return true;
    }
    // In increments: each piece arrives as a new value of the property.
    reply.complete = false;
    size_t total = 0;
    for (;;) {
        const auto piece = [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == state.window &&
                   e.xproperty.atom == state.atoms.property && e.xproperty.state == PropertyNewValue;
        };
        if (!WaitForSelectionEvent(piece, event, Clock::now() + std::chrono::milliseconds(kSelectionWaitMs)))
            return true;  // stopped halfway: incomplete
        if (!TakeProperty(type, format, bytes)) return true;
        if (bytes.empty()) {
            reply.complete = true;
            return true;
        }
        reply.type = AtomName(type);
        reply.format = format;
        total += bytes.size();
        if (total > kMostSelectionBytes) return true;
        reply.chunks.push_back(std::move(bytes));
    }
}

bool ForeignFormats(std::vector<UINT>& formats) {
    SelectionState& state = Selection();
    state.offered.clear();
    if (!state.display || state.waiting) return false;
    const ::Window owner = XGetSelectionOwner(state.display, state.atoms.clipboard);
    if (owner == None || owner == state.silentOwner) return false;
    user_internal::SelectionReply reply;
    bool answered = false;
    if (!RequestTarget(state.atoms.targets, reply, &answered)) {
        if (!answered) state.silentOwner = owner;
        return false;
    }
    if (!reply.complete || reply.format != 32) return false;
    for (const std::vector<BYTE>& chunk : reply.chunks)
        for (size_t at = 0; at + sizeof(long) <= chunk.size(); at += sizeof(long)) {
            long atom = 0;
            std::memcpy(&atom, chunk.data() + at, sizeof atom);
            state.offered.push_back(static_cast<Atom>(atom));
        }
    const SelectionAtoms& a = state.atoms;
    auto offers = [&](Atom atom) { return std::find(state.offered.begin(), state.offered.end(), atom) != state.offered.end(); };
    if (offers(a.utf8) || offers(XA_STRING)) formats.push_back(CF_TEXT);
    if (offers(a.wmf) || offers(a.wmfPlain)) formats.push_back(CF_METAFILEPICT);
    for (Atom atom : state.offered) {
        const std::string name = AtomName(atom);
        if (name.empty()) continue;
        // Only names the program registered: registering here would make new formats.
        for (UINT format = 0xC000; format < 0xFFFF; ++format) {
            char known[256] = {};
            if (GetClipboardFormatNameA(format, known, sizeof known) <= 0) break;
            if (lstrcmpiA(known, name.c_str()) == 0) {
                formats.push_back(format);
                break;
            }
        }
    }
    return true;
}

HANDLE ForeignData(UINT format) {
    SelectionState& state = Selection();
    if (!state.display || state.waiting) return nullptr;
    const SelectionAtoms& a = state.atoms;
    auto offers = [&](Atom atom) { return std::find(state.offered.begin(), state.offered.end(), atom) != state.offered.end(); };
    Atom target = None;
    if (format == CF_TEXT) {
        target = offers(a.utf8) ? a.utf8 : offers(XA_STRING) ? XA_STRING : None;
    } else if (format == CF_METAFILEPICT) {
        target = offers(a.wmf) ? a.wmf : offers(a.wmfPlain) ? a.wmfPlain : None;
    } else if (format >= 0xC000) {
        target = TargetOfRegistered(format);
    }
    if (target == None) return nullptr;
    user_internal::SelectionReply reply;
    if (!RequestTarget(target, reply)) return nullptr;
    return user_internal::ConvertSelectionData(format, reply);
}

void TakeSelection() {
    SelectionState& state = Selection();
    if (!state.display) return;
    XSetSelectionOwner(state.display, state.atoms.clipboard, state.window, state.latest);
    state.owning = XGetSelectionOwner(state.display, state.atoms.clipboard) == state.window;
    state.ownedSince = state.latest;
}

Time TimeOf(const XEvent& event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease: return event.xkey.time;
    case ButtonPress:
    case ButtonRelease: return event.xbutton.time;
    case MotionNotify: return event.xmotion.time;
    case EnterNotify:
    case LeaveNotify: return event.xcrossing.time;
    case PropertyNotify: return event.xproperty.time;
    case SelectionClear: return event.xselectionclear.time;
    default: return CurrentTime;
    }
}

// Sees our window's property change, so the server's time is known before
// any input came.
Time ServerTime() {
    SelectionState& state = Selection();
    const unsigned char none = 0;
    XChangeProperty(state.display, state.window, state.atoms.timestamp, XA_INTEGER, 8, PropModeAppend, &none, 0);
    XEvent event;
    const auto changed = [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == state.window && e.xproperty.atom == state.atoms.timestamp;
    };
    if (WaitForSelectionEvent(changed, event, Clock::now() + std::chrono::milliseconds(kSelectionWaitMs)))
        return event.xproperty.time;
    return CurrentTime;
}

}  // namespace

namespace display_selection {

void Open(void* connection) {
    SelectionState& state = Selection();
    state = SelectionState{};
    state.display = static_cast<::Display*>(connection);
    const char* names[] = {"CLIPBOARD",       "TARGETS",           "TIMESTAMP",    "UTF8_STRING",
                           "text/plain;charset=utf-8", "TEXT",     "MULTIPLE",     "INCR",
                           "image/x-wmf",     "image/wmf",         "CLIPBOARD_MANAGER", "SAVE_TARGETS",
                           "KESTRIN_SELECTION", "ATOM_PAIR"};
    Atom atoms[14];
    XInternAtoms(state.display, const_cast<char**>(names), 14, False, atoms);
    state.atoms = SelectionAtoms{atoms[0], atoms[1], atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6],
                                 atoms[7], atoms[8], atoms[9],  atoms[10], atoms[11], atoms[12], atoms[13]};
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    state.window = XCreateWindow(state.display, DefaultRootWindow(state.display), -10, -10, 1, 1, 0, CopyFromParent,
                                 InputOnly, CopyFromParent, CWEventMask, &attributes);
    // The largest property one request carries, with room for the request itself.
    const long most = XMaxRequestSize(state.display) * 4 - 1024;
    state.chunk = static_cast<size_t>(std::max<long>(most, 4096));
    state.latest = ServerTime();
    auto& hooks = user_internal::SelectionHooks();
    hooks.took = &TakeSelection;
    hooks.foreignFormats = &ForeignFormats;
    hooks.foreignData = &ForeignData;
    // Whoever holds the clipboard now: the process, or another program.
    if (user_internal::ClipboardHeldByProcess() || !user_internal::ClipboardFormatsForOtherProgram().empty()) {
        TakeSelection();
    } else if (XGetSelectionOwner(state.display, state.atoms.clipboard) != None) {
        user_internal::ClipboardTakenElsewhere();
    }
}

bool HandleEvent(void* event) {
    SelectionState& state = Selection();
    if (!state.display) return false;
    const XEvent& e = *static_cast<const XEvent*>(event);
    const Time time = TimeOf(e);
    if (time != CurrentTime) state.latest = time;
    switch (e.type) {
    case SelectionRequest:
        if (e.xselectionrequest.owner != state.window) return false;
        AnswerRequest(e.xselectionrequest);
        return true;
    case SelectionClear:
        if (e.xselectionclear.window != state.window || e.xselectionclear.selection != state.atoms.clipboard)
            return false;
        // Another program took the clipboard.
        state.owning = false;
        state.outgoing.clear();
        user_internal::ClipboardTakenElsewhere();
        return true;
    case PropertyNotify:
        if (ContinueTransfer(e.xproperty)) return true;
        return e.xproperty.window == state.window;
    case SelectionNotify: return e.xselection.requestor == state.window;
    default: return false;
    }
}

void Close() {
    SelectionState& state = Selection();
    if (!state.display) return;
    if (state.owning && !user_internal::ClipboardFormatsForOtherProgram().empty() &&
        XGetSelectionOwner(state.display, state.atoms.manager) != None) {
        // A clipboard manager keeps the data after the program ends: it asks
        // for each target, then tells that it is done.
        XConvertSelection(state.display, state.atoms.manager, state.atoms.saveTargets, None, state.window,
                          state.latest);
        XFlush(state.display);
        XEvent event;
        const auto done = [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == state.window &&
                   e.xselection.selection == state.atoms.manager;
        };
        const auto deadline = Clock::now() + std::chrono::milliseconds(kSelectionWaitMs);
        WaitForSelectionEvent(
            [&](const XEvent& e) {
                // The manager's requests are answered while waiting.
                if (e.type == SelectionRequest && e.xselectionrequest.owner == state.window) {
                    AnswerRequest(e.xselectionrequest);
                    return false;
                }
                if (e.type == PropertyNotify && ContinueTransfer(e.xproperty)) return false;
                return done(e);
            },
            event, deadline);
    }
    XDestroyWindow(state.display, state.window);
    auto& hooks = user_internal::SelectionHooks();
    hooks = user_internal::ClipboardSelectionHooks{};
    // The process's data stays the process's; another program's is out of
    // reach now, and its formats are no longer offered.
    state = SelectionState{};
}

}  // namespace display_selection
