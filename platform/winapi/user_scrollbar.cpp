// The "SCROLLBAR" class and the scroll calls: arrows, page areas and a thumb
// sized by the page. A press reports to the parent (WM_HSCROLL or WM_VSCROLL
// with the bar's handle) and repeats on a timer while held; the bar never moves
// its own thumb: the parent sets the position it wants. The WS_HSCROLL and
// WS_VSCROLL bars of other windows keep their numbers here too.

#include <algorithm>
#include <cstdint>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// The first repeat waits longer than the next ones, as a held key does.
constexpr UINT kFirstRepeatDelay = 400;
// Later repeats come faster because Repeat and RepeatWindowBar set the timer again under the same
// id, which replaces the longer first delay.
constexpr UINT kRepeatDelay = 50;
// ScrollBarProc acts on WM_TIMER for this id alone; the bars of other windows use
// kWindowRepeatTimer with a callback instead.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;
// Lower bound in pixels for a thumb sized by the page. A track shorter than the resulting thumb
// gets no thumb at all.
constexpr int kMinimumThumb = 8;

// kNone also stands for a point off the ends of the bar and for the bare track of a bar without a
// thumb.
enum class Part { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

// State of one scroll bar control. The parts held by the mouse live here, apart from the numbers
// in bar, because BarOf hands out only the latter to the scroll calls.
struct ScrollControl : ControlState {
    ScrollBarState bar;
    Part pressed = Part::kNone;  // what the mouse holds
    bool over = false;           // the pointer over the pressed part
    POINT pointer{};             // the latest pointer position (client)
    int grabOffset = 0;          // where in the thumb the drag took it
    bool dragging = false;
    // Position last reported while dragging, so that pointer moves which leave the position as it
    // was send no further SB_THUMBTRACK.
    int lastSentTrack = 0;
};

// Valid for controls only: a window's own bars take their direction from SB_HORZ or SB_VERT, not
// from this style bit.
bool Vertical(const Window& window) { return (window.style & SBS_VERT) != 0; }

// Where a bar lies, in the coordinates it is drawn and hit in: a control's
// client area, or a window's own bar in window coordinates.
struct Geometry {
    RECT area{};
    bool vertical = false;
    bool disabled = false;  // the window is
};

// The area starts at 0,0, so the client coordinates in mouse messages can be hit against it
// without conversion.
Geometry ControlGeometry(const Window& window) {
    return Geometry{RECT{0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top},
                    Vertical(window), (window.style & WS_DISABLED) != 0};
}

// The bar's span along its length, its breadth, and the parts laid out on it.
struct ScrollBarLayout {
    int length = 0;
    int arrow = 0;
    int thumbStart = 0;  // offsets along the bar; no thumb when thumbLength is 0
    int thumbLength = 0;
    int trackStart = 0;
    int trackEnd = 0;
};

// How many steps the position can move from the minimum. With 0..99 and a page of 10 it is 99 - 0
// - 9 = 90; pages of 0 and 1 both give 99. The page is unsigned, so it is widened before 1 is
// taken off, or a page of 0 would wrap to a huge number.
int Range(const ScrollBarState& bar) {
    const int64_t range = int64_t{bar.maximum} - bar.minimum - std::max<int64_t>(int64_t{bar.page} - 1, 0);
    return static_cast<int>(std::clamp<int64_t>(range, 0, INT32_MAX));
}

// The last position still shows a full page: for 0..99 with a page of 10 it is 90, which leaves 90
// to 99 in view.
int MaxPosition(const ScrollBarState& bar) { return bar.minimum + Range(bar); }

// Restores the rules the layout relies on: maximum not below minimum, page not above the span,
// position between minimum and MaxPosition. The order matters, since the span needs the mended
// maximum and the position limit needs the mended page. With 0..99 and a page of 10, a position of
// 95 becomes 90.
void ClampBar(ScrollBarState& bar) {
    if (bar.maximum < bar.minimum) bar.maximum = bar.minimum;
    const int64_t span = int64_t{bar.maximum} - bar.minimum + 1;
    if (bar.page > span) bar.page = static_cast<UINT>(std::min<int64_t>(span, UINT32_MAX));
    bar.position = std::clamp(bar.position, bar.minimum, MaxPosition(bar));
}

// A page that covers the whole range does not disable a bar here: it only loses its thumb in
// LayOut, and its arrows still work.
bool BarDisabled(const Geometry& geometry, const ScrollBarState& bar) {
    return geometry.disabled || bar.disabledArrows == ESB_DISABLE_BOTH || bar.maximum <= bar.minimum;
}

// Splits the bar into arrow, track, thumb and arrow. Example: a vertical bar 16 wide and 132 high
// has arrows of 16 and a track from 16 to 116. With 0..99 and a page of 10 the thumb is 100 * 10 /
// 100 = 10 long, and at position 45 it starts at 16 + 90 * 45 / 90 = 61. Callers must test
// thumbLength before they trust thumbStart.
ScrollBarLayout LayOut(const Geometry& geometry, const ScrollBarState& bar, int trackPosition) {
    ScrollBarLayout layout;
    const int width = geometry.area.right - geometry.area.left;
    const int height = geometry.area.bottom - geometry.area.top;
    const int breadth = geometry.vertical ? width : height;
    layout.length = geometry.vertical ? height : width;
    // On a short bar the arrows shrink to share the length: 20 long and 16 broad gives two arrows
    // of 10 and no track.
    layout.arrow = std::max(0, std::min(breadth, layout.length / 2));
    layout.trackStart = layout.arrow;
    layout.trackEnd = layout.length - layout.arrow;
    const int track = layout.trackEnd - layout.trackStart;
    if (BarDisabled(geometry, bar) || track <= 0) return layout;
    // Without a page size the thumb is square, as long as the bar is broad.
    int thumb = breadth;
    if (bar.page) {
        const int64_t span = int64_t{bar.maximum} - bar.minimum + 1;
        thumb = static_cast<int>(std::max<int64_t>(kMinimumThumb, int64_t{track} * bar.page / span));
    }
    // Besides dropping a thumb that does not fit, this keeps a range of zero away from the
    // division below.
    if (thumb > track || Range(bar) <= 0) return layout;
    const int range = Range(bar);
    // Computed in 64 bits, as pixels times a wide range can exceed an int. The result is clamped
    // below because the given position need not lie within the range.
    const int64_t offset = int64_t{track - thumb} * (int64_t{trackPosition} - bar.minimum) / range;
    layout.thumbLength = thumb;
    layout.thumbStart = layout.trackStart + static_cast<int>(std::clamp<int64_t>(offset, 0, track - thumb));
    return layout;
}

// Distance from the start of the bar; it is negative before the bar and at least its length beyond
// it, which PartAt checks for.
int Along(const Geometry& geometry, POINT p) {
    return geometry.vertical ? p.y - geometry.area.top : p.x - geometry.area.left;
}

// PartAt looks only along the bar, so TrackWindowScrollBar needs this check at the press. It is
// not repeated while a part is held: sliding off sideways does not let go of the part.
bool Across(const Geometry& geometry, POINT p) {
    return geometry.vertical ? p.x >= geometry.area.left && p.x < geometry.area.right
                             : p.y >= geometry.area.top && p.y < geometry.area.bottom;
}

// Hits against the set position, not the dragged one. In the example at LayOut, offsets 16 to 60
// are the upper page area, 61 to 70 the thumb, 71 to 115 the lower page area, and 116 onwards the
// second arrow. Arrows are found even on a disabled bar, so callers ask PartEnabled as well.
Part PartAt(const Geometry& geometry, const ScrollBarState& bar, POINT p) {
    const ScrollBarLayout layout = LayOut(geometry, bar, bar.position);
    const int at = Along(geometry, p);
    if (at < 0 || at >= layout.length) return Part::kNone;
    if (at < layout.arrow) return Part::kLineUp;
    if (at >= layout.trackEnd) return Part::kLineDown;
    if (!layout.thumbLength) return Part::kNone;
    if (at < layout.thumbStart) return Part::kPageUp;
    if (at >= layout.thumbStart + layout.thumbLength) return Part::kPageDown;
    return Part::kThumb;
}

// Each arrow can be disabled by its own bit; the page areas and the thumb depend only on the bar
// as a whole.
bool PartEnabled(const Geometry& geometry, const ScrollBarState& bar, Part part) {
    if (BarDisabled(geometry, bar)) return false;
    if (part == Part::kLineUp) return !(bar.disabledArrows & ESB_DISABLE_LTUP);
    if (part == Part::kLineDown) return !(bar.disabledArrows & ESB_DISABLE_RTDN);
    return part != Part::kNone;
}

// The up and down codes serve horizontal bars too, since the left and right codes have the same
// values. The thumb has no code here: callers deal with it before they get this far.
WORD CodeOf(Part part) {
    switch (part) {
        case Part::kLineUp: return SB_LINEUP;
        case Part::kLineDown: return SB_LINEDOWN;
        case Part::kPageUp: return SB_PAGEUP;
        case Part::kPageDown: return SB_PAGEDOWN;
        default: return SB_ENDSCROLL;
    }
}

// The message carries only the low 16 bits of the position: 70000 arrives as 4464, and the full
// value is to be had from nTrackPos. SendMessageA returns after the parent has handled it, and the
// parent may have destroyed the bar by then, so callers look the window up again before they touch
// it.
void Report(Window& window, WORD code, int position) {
    if (!window.parent || !window.IsChildWindow()) return;
    SendMessageA(window.parent, Vertical(window) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(static_cast<HWND>(&window)));
}

// The reverse of Along: turns offsets along the bar back into a rectangle over its full breadth.
RECT PartRect(const Geometry& geometry, int start, int end) {
    const RECT& a = geometry.area;
    return geometry.vertical ? RECT{a.left, a.top + start, a.right, a.top + end}
                             : RECT{a.left + start, a.top, a.left + end, a.bottom};
}

void DrawArrow(HDC dc, bool vertical, RECT rect, bool up, bool pressed, bool enabled) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed) FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
    else DrawButtonEdge(dc, rect);
    // A triangle of four rows, pointing along the bar.
    const int cx = (rect.left + rect.right) / 2 + (pressed ? 1 : 0);
    const int cy = (rect.top + rect.bottom) / 2 + (pressed ? 1 : 0);
    // Row 0 is the tip, one pixel wide, and row 3 the base, seven wide. Pointing up, the rows lie
    // at -2 to 1 from the centre; pointing down, they run from 1 back to -2.
    auto triangle = [&](int dx, int dy, int color) {
        for (int row = 0; row < 4; ++row) {
            const int at = up ? -2 + row : 1 - row;
            const RECT line = vertical ? RECT{cx - row + dx, cy + at + dy, cx + row + 1 + dx, cy + at + 1 + dy}
                                       : RECT{cx + at + dx, cy - row + dy, cx + at + 1 + dx, cy + row + 1 + dy};
            FillRect(dc, &line, GetSysColorBrush(color));
        }
    };
    if (enabled) {
        triangle(0, 0, COLOR_BTNTEXT);
    } else {
        // The light copy goes first, one pixel down and right, so that the dark one covers all but
        // its edge and the arrow looks engraved.
        triangle(1, 1, COLOR_BTNHIGHLIGHT);
        triangle(0, 0, COLOR_BTNSHADOW);
    }
}

// What the mouse holds of a bar while it is tracked.
struct Held {
    Part pressed = Part::kNone;
    bool over = false;
    bool dragging = false;
};

// Draws both kinds of bar. During a drag the thumb follows trackPosition while the bar's own
// position stays put until the owner sets it. The thumb is drawn last so that it lies over the
// track.
void DrawBar(HDC dc, const Geometry& geometry, const ScrollBarState& bar, HBRUSH track, const Held& held) {
    const ScrollBarLayout layout = LayOut(geometry, bar, held.dragging ? bar.trackPosition : bar.position);
    const RECT trackRect = PartRect(geometry, layout.trackStart, layout.trackEnd);
    FillRect(dc, &trackRect, track);
    if (held.over && (held.pressed == Part::kPageUp || held.pressed == Part::kPageDown)) {
        // The held page area shows dark.
        const RECT dark = held.pressed == Part::kPageUp
                              ? PartRect(geometry, layout.trackStart, layout.thumbStart)
                              : PartRect(geometry, layout.thumbStart + layout.thumbLength, layout.trackEnd);
        FillRect(dc, &dark, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    DrawArrow(dc, geometry.vertical, PartRect(geometry, 0, layout.arrow), true,
              held.over && held.pressed == Part::kLineUp, PartEnabled(geometry, bar, Part::kLineUp));
    DrawArrow(dc, geometry.vertical, PartRect(geometry, layout.trackEnd, layout.length), false,
              held.over && held.pressed == Part::kLineDown, PartEnabled(geometry, bar, Part::kLineDown));
    if (layout.thumbLength) {
        const RECT thumb = PartRect(geometry, layout.thumbStart, layout.thumbStart + layout.thumbLength);
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawButtonEdge(dc, thumb);
    }
}

void PaintBar(Window& window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(&window, &paint);
    if (!dc) return;
    ScrollControl& state = ControlOf<ScrollControl>(window);
    HBRUSH track = ControlBrush(window, dc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR);
    // ControlBrush may let other code run. The state belongs to the window, so it must not be read
    // once the window's record is gone.
    if (!FindWindowRecord(&window)) return;
    DrawBar(dc, ControlGeometry(window), state.bar, track, Held{state.pressed, state.over, state.dragging});
    EndPaint(&window, &paint);
}

// No erasing is asked for because DrawBar covers the bar from end to end. The painting itself
// waits for WM_PAINT.
void RedrawScrollBar(Window& window) { InvalidateRect(&window, nullptr, FALSE); }

// The position the pointer drags the thumb to.
int TrackPositionAt(const Geometry& geometry, const ScrollBarState& bar, int grabOffset, POINT p) {
    // Only the track and the thumb length are taken from this layout, and neither depends on the
    // position.
    const ScrollBarLayout layout = LayOut(geometry, bar, bar.position);
    const int travel = layout.trackEnd - layout.trackStart - layout.thumbLength;
    // A thumb as long as the track cannot travel, and the division below needs a travel above
    // zero.
    if (travel <= 0) return bar.position;
    const int start = std::clamp(Along(geometry, p) - grabOffset - layout.trackStart, 0, travel);
    const int64_t range = Range(bar);
    // Half the travel is added to round to the nearest position. With 0..999, a page of 100, a
    // travel of 90 and a range of 900, a thumb start of 45 gives (40500 + 45) / 90 = 450. Where
    // pixels outnumber positions, say a range of 9, starts 0 to 4 give 0 and start 5 gives 1.
    return bar.minimum + static_cast<int>((int64_t{start} * range + travel / 2) / travel);
}

// Starts a hold. The state is complete before the first report goes out, since the parent's
// handler can send messages back to the bar or destroy it.
void Press(Window& window, ScrollControl& state, POINT p) {
    const Geometry geometry = ControlGeometry(window);
    const Part part = PartAt(geometry, state.bar, p);
    if (!PartEnabled(geometry, state.bar, part)) return;
    SetCapture(&window);
    state.pressed = part;
    state.over = true;
    state.pointer = p;
    if (part == Part::kThumb) {
        const ScrollBarLayout layout = LayOut(geometry, state.bar, state.bar.position);
        // Keeps the thumb from jumping under the pointer: a press at offset 65 on a thumb starting
        // at 61 stores 4, which TrackPositionAt takes off again.
        state.grabOffset = Along(geometry, p) - layout.thumbStart;
        state.dragging = true;
        // Release reports trackPosition, so it must start at the current position, or a click
        // without a move would report the value of an earlier drag.
        state.bar.trackPosition = state.bar.position;
        state.lastSentTrack = state.bar.position;
        RedrawScrollBar(window);
        return;
    }
    RedrawScrollBar(window);
    Report(window, CodeOf(part), 0);
    // The first step was reported at once above; the timer only adds the repeats, and only if the
    // parent left the bar alive.
    if (FindWindowRecord(&window)) SetTimer(&window, kRepeatTimer, kFirstRepeatDelay, nullptr);
}

// Runs at each tick while an arrow or page area is held. The report comes last because the window
// and its state may be gone after it.
void Repeat(Window& window, ScrollControl& state) {
    if (state.pressed == Part::kNone || state.pressed == Part::kThumb) return;
    SetTimer(&window, kRepeatTimer, kRepeatDelay, nullptr);
    // A page area repeats only while the thumb has not reached the pointer.
    const bool over = PartAt(ControlGeometry(window), state.bar, state.pointer) == state.pressed;
    if (over != state.over) {
        state.over = over;
        RedrawScrollBar(window);
    }
    // Once the parent has moved the thumb under the pointer, PartAt answers kThumb and the reports
    // pause. The timer keeps running, so they resume if the pointer moves on past the thumb.
    if (over) Report(window, CodeOf(state.pressed), 0);
}

// Ends a hold, whether by button up or by loss of the capture. A drag sends SB_THUMBPOSITION
// before the SB_ENDSCROLL that closes every hold.
void Release(Window& window, ScrollControl& state) {
    if (state.pressed == Part::kNone) return;
    const Part part = state.pressed;
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED comes back into this function; the
    // test at the top then stops a second round of reports.
    state.pressed = Part::kNone;
    state.over = false;
    KillTimer(&window, kRepeatTimer);
    if (GetCapture() == &window) ReleaseCapture();
    if (part == Part::kThumb) {
        // From here the thumb is drawn at the bar's position again, so it springs back if the
        // parent does not take up the reported one.
        state.dragging = false;
        Report(window, SB_THUMBPOSITION, state.bar.trackPosition);
    }
    if (!FindWindowRecord(&window)) return;
    RedrawScrollBar(window);
    Report(window, SB_ENDSCROLL, 0);
}

// Finds the numbers behind a scroll call. Null means no such window, an SB_CTL window without
// scroll bar state, or a bar value such as SB_BOTH. The pointer leads into the window's own
// record, so fetch it again after anything that may destroy the window.
ScrollBarState* BarOf(HWND handle, int bar) {
    Window* window = FindWindowRecord(handle);
    if (!window) return nullptr;
    if (bar == SB_CTL) {
        // A scroll bar's state is made by its procedure at its first message.
        auto* control = dynamic_cast<ScrollControl*>(window->control.get());
        return control ? &control->bar : nullptr;
    }
    if (bar == SB_HORZ || bar == SB_VERT) return &window->bars[bar];
    return nullptr;
}

// Declared early for BarChanged; the definition needs the window geometry and tracking state
// further down.
void PaintWindowBar(Window& window, int which);

// A control is invalidated and painted later. A window's own bar lies outside the client area,
// which the update region does not reach, so it is painted at once.
void BarChanged(HWND handle, int bar, BOOL redraw) {
    if (!redraw) return;
    if (bar == SB_CTL) InvalidateRect(handle, nullptr, FALSE);
    else if (Window* window = FindWindowRecord(handle)) PaintWindowBar(*window, bar);
}

// Writes all the given fields before clamping once, so a new position is measured against the new
// range. Going from 0..9 to 0..99 with position 50 in one call gives 50, where the old range would
// have cut it to 9. The track position cannot be set this way.
int ApplyInfo(ScrollBarState& bar, const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        bar.minimum = info.nMin;
        bar.maximum = info.nMax;
    }
    if (info.fMask & SIF_PAGE) bar.page = info.nPage;
    if (info.fMask & SIF_POS) bar.position = info.nPos;
    ClampBar(bar);
    return bar.position;
}

// Fields not asked for keep what the caller had in them. The track position is the full int,
// unlike the 16 bits in the scroll messages, and after a drag it keeps the last dragged value.
BOOL ReadInfo(const ScrollBarState& bar, SCROLLINFO& info) {
    if (!(info.fMask & SIF_ALL)) return FALSE;
    if (info.fMask & SIF_RANGE) {
        info.nMin = bar.minimum;
        info.nMax = bar.maximum;
    }
    if (info.fMask & SIF_PAGE) info.nPage = bar.page;
    if (info.fMask & SIF_POS) info.nPos = bar.position;
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = bar.trackPosition;
    return TRUE;
}

// Accepts the full structure and the shorter form that ends before nTrackPos; a null pointer or
// any other size is refused.
bool ValidInfo(const SCROLLINFO* info) {
    return info && (info->cbSize == sizeof(SCROLLINFO) || info->cbSize == sizeof(SCROLLINFO) - sizeof(int));
}

// ---- A window's own bars ----------------------------------------------------

constexpr UINT_PTR kWindowRepeatTimer = 0xFFF1;

// The bar beside the client area, in window coordinates.
Geometry WindowBarGeometry(const Window& window, int which) {
    const RECT& r = window.rect;
    const RECT& c = window.client;
    Geometry geometry;
    geometry.vertical = which == SB_VERT;
    geometry.disabled = (window.style & WS_DISABLED) != 0;
    // Each bar runs only along the client edge, which leaves the corner between them to
    // PaintWindowScrollBars. With the window's left at 100, the client's right at 300 and a bar
    // width of 16, the vertical bar spans 200 to 216.
    if (geometry.vertical)
        geometry.area = RECT{c.right - r.left, c.top - r.top, c.right - r.left + GetSystemMetrics(SM_CXVSCROLL),
                             c.bottom - r.top};
    else
        geometry.area = RECT{c.left - r.left, c.bottom - r.top, c.right - r.left,
                             c.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL)};
    return geometry;
}

DWORD StyleBit(int which) { return which == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// The one window bar the mouse holds (tracking is modal, so one at a time).
struct WindowTrack {
    // Null when no bar is tracked. It is only compared with other pointers, never followed, as the
    // window may be destroyed during tracking.
    Window* window = nullptr;
    int which = SB_VERT;
    Held held;
    POINT pointer{};  // window coordinates
    int grabOffset = 0;
    int lastSentTrack = 0;
};

// Shared by the tracking loop, the repeat timer and the painting, so all three see the same held
// part.
WindowTrack& Tracked() {
    static WindowTrack track;
    return track;
}

void DrawWindowBar(HDC dc, Window& window, int which) {
    const WindowTrack& track = Tracked();
    // Only the tracked bar is drawn as held; the window's other bar, and the bars of other
    // windows, get an empty state.
    const Held held = track.window == &window && track.which == which ? track.held : Held{};
    DrawBar(dc, WindowBarGeometry(window, which), window.bars[which], GetSysColorBrush(COLOR_SCROLLBAR), held);
}

void PaintWindowBar(Window& window, int which) {
    if (!(window.style & StyleBit(which))) return;
    // A window DC has its origin at the window's corner, which matches WindowBarGeometry, and it
    // reaches the frame where the bar lies.
    HDC dc = GetDCEx(&window, nullptr, DCX_WINDOW | DCX_CACHE);
    if (!dc) return;
    DrawWindowBar(dc, window, which);
    ReleaseDC(&window, dc);
}

// A window's bars report to the window itself, with no bar handle.
void ReportToWindow(HWND window, int which, WORD code, int position) {
    SendMessageA(window, which == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

// The counterpart of Repeat for a window's own bar, run as a timer callback so that the window's
// procedure need not know the timer.
void CALLBACK RepeatWindowBar(HWND handle, UINT, UINT_PTR id, DWORD) {
    WindowTrack& track = Tracked();
    Window* window = FindWindowRecord(handle);
    // A tick can arrive after the tracking ended or the window went; the timer then removes
    // itself.
    if (!window || track.window != window || track.held.pressed == Part::kNone || track.held.pressed == Part::kThumb) {
        KillTimer(handle, id);
        return;
    }
    SetTimer(handle, id, kRepeatDelay, &RepeatWindowBar);
    // A page area repeats only while the thumb has not reached the pointer.
    const bool over =
        PartAt(WindowBarGeometry(*window, track.which), window->bars[track.which], track.pointer) == track.held.pressed;
    if (over != track.held.over) {
        track.held.over = over;
        PaintWindowBar(*window, track.which);
    }
    if (over) ReportToWindow(handle, track.which, CodeOf(track.held.pressed), 0);
}

// After the numbers of a window's bar changed: a bar that leaves nothing to
// scroll is hidden (SIF_DISABLENOSCROLL: kept and disabled), one that does
// is shown and enabled, as Windows does, so a list that fits shows no bar.
void FitWindowBar(HWND handle, int which, const SCROLLINFO& info, bool changed) {
    // Calls that change only the position leave the bar's visibility alone. A range of 0..99 with
    // a page of 100 has nothing to scroll and counts as fitting.
    Window* window = FindWindowRecord(handle);
    if (!window || !(info.fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL))) return;
    ScrollBarState& bar = window->bars[which];
    if (Range(bar) <= 0) {
        if (info.fMask & SIF_DISABLENOSCROLL) bar.disabledArrows = ESB_DISABLE_BOTH;
        else if (changed) ShowScrollBar(handle, which, FALSE);
    } else if (info.fMask != SIF_PAGE) {
        // Reached when there is something to scroll, except for a call that sets the page alone.
        // It also lifts a state set earlier through EnableScrollBar.
        bar.disabledArrows = ESB_ENABLE_BOTH;
        // Setting the same numbers again does not bring back a bar that was hidden on purpose with
        // ShowScrollBar.
        if (changed) ShowScrollBar(handle, which, TRUE);
    }
}

}  // namespace

// Handles the mouse, keys and SBM messages of a control. bar and state point into the window's
// record, so each case returns after a report or checks the record first.
LRESULT CALLBACK ScrollBarProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    ScrollControl& state = ControlOf<ScrollControl>(*window);
    ScrollBarState& bar = state.bar;
    switch (message) {
        case WM_PAINT: PaintBar(*window); return 0;
        // Claims the erasing as done, since PaintBar covers the whole area and an erase before it
        // would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE: RedrawScrollBar(*window); return 0;
        // Keeps a dialog from using the arrow keys to move the focus, so that they arrive here as
        // WM_KEYDOWN.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click; it is treated as a press so
        // that fast clicking loses no steps.
        case WM_LBUTTONDBLCLK: Press(*window, state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
        case WM_MOUSEMOVE: {
            if (state.pressed == Part::kNone) return 0;
            state.pointer = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (state.pressed == Part::kThumb) {
                const int position = TrackPositionAt(ControlGeometry(*window), bar, state.grabOffset, state.pointer);
                bar.trackPosition = position;
                if (position != state.lastSentTrack) {
                    state.lastSentTrack = position;
                    RedrawScrollBar(*window);
                    Report(*window, SB_THUMBTRACK, position);
                }
            } else {
                // Sliding off the held part shows it released and pauses the repeats; sliding back
                // resumes them.
                const bool over = PartAt(ControlGeometry(*window), bar, state.pointer) == state.pressed;
                if (over != state.over) {
                    state.over = over;
                    RedrawScrollBar(*window);
                }
            }
            return 0;
        }
        case WM_LBUTTONUP: Release(*window, state); return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer) Repeat(*window, state);
            return 0;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            // Losing the capture ends the hold like a button up, so the parent still gets its
            // SB_ENDSCROLL, after the last dragged position if the thumb was held.
            if (state.pressed != Part::kNone && GetCapture() != handle) Release(*window, state);
            return 0;
        case WM_KEYDOWN: {
            // Doubles as the mark for an arrow key that runs across the bar, such as VK_LEFT on a
            // vertical one, which is ignored below.
            WORD code = SB_ENDSCROLL;
            const bool vertical = Vertical(*window);
            switch (wParam) {
                case VK_UP: code = vertical ? SB_LINEUP : SB_ENDSCROLL; break;
                case VK_DOWN: code = vertical ? SB_LINEDOWN : SB_ENDSCROLL; break;
                case VK_LEFT: code = vertical ? SB_ENDSCROLL : SB_LINELEFT; break;
                case VK_RIGHT: code = vertical ? SB_ENDSCROLL : SB_LINERIGHT; break;
                case VK_PRIOR: code = SB_PAGEUP; break;
                case VK_NEXT: code = SB_PAGEDOWN; break;
                case VK_HOME: code = SB_TOP; break;
                case VK_END: code = SB_BOTTOM; break;
                default: return 0;
            }
            // Asking about the thumb tests the bar as a whole: keys still work when just one arrow
            // is disabled.
            if (code == SB_ENDSCROLL || !PartEnabled(ControlGeometry(*window), bar, Part::kThumb)) return 0;
            Report(*window, code, 0);
            if (FindWindowRecord(handle)) Report(*window, SB_ENDSCROLL, 0);
            return 0;
        }
        case SBM_SETPOS: {
            const int previous = bar.position;
            bar.position = static_cast<int>(wParam);
            ClampBar(bar);
            if (lParam) RedrawScrollBar(*window);
            return previous;
        }
        case SBM_GETPOS: return bar.position;
        // Both messages return the position from before the change, which the clamping may have
        // moved.
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            const int previous = bar.position;
            bar.minimum = static_cast<int>(wParam);
            bar.maximum = static_cast<int>(lParam);
            ClampBar(bar);
            if (message == SBM_SETRANGEREDRAW) RedrawScrollBar(*window);
            return previous;
        }
        case SBM_GETRANGE:
            // Either pointer may be null, and then that bound is skipped.
            if (auto* minimum = reinterpret_cast<LPINT>(wParam)) *minimum = bar.minimum;
            if (auto* maximum = reinterpret_cast<LPINT>(lParam)) *maximum = bar.maximum;
            return 0;
        case SBM_ENABLE_ARROWS:
            bar.disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
            RedrawScrollBar(*window);
            return TRUE;
        case SBM_SETSCROLLINFO: {
            const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (!ValidInfo(info)) return 0;
            const int position = ApplyInfo(bar, *info);
            if (wParam) RedrawScrollBar(*window);
            return position;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            return ValidInfo(info) ? ReadInfo(bar, *info) : FALSE;
        }
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}

}  // namespace user_internal

using namespace user_internal;

int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    // A control is asked by message, so its own procedure sets, clamps and redraws.
    if (bar == SB_CTL) return static_cast<int>(SendMessageA(window, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
    ScrollBarState* state = BarOf(window, bar);
    if (!state) return 0;
    const int previous = state->position;
    state->position = position;
    ClampBar(*state);
    BarChanged(window, bar, redraw);
    return previous;
}

int WINAPI GetScrollPos(HWND window, int bar) {
    const ScrollBarState* state = BarOf(window, bar);
    return state ? state->position : 0;
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
    ScrollBarState* state = BarOf(window, bar);
    if (!state) return FALSE;
    const bool changed = state->minimum != minimum || state->maximum != maximum;
    state->minimum = minimum;
    state->maximum = maximum;
    ClampBar(*state);
    if (bar != SB_CTL) {
        SCROLLINFO info;
        // Only the mask is filled in because FitWindowBar reads nothing else from the structure.
        info.fMask = SIF_RANGE;
        FitWindowBar(window, bar, info, changed);
    }
    // FitWindowBar may have run other code, so state is not used again; BarChanged looks the
    // window up by its handle.
    BarChanged(window, bar, redraw);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum) {
    const ScrollBarState* state = BarOf(window, bar);
    if (!state || !minimum || !maximum) return FALSE;
    *minimum = state->minimum;
    *maximum = state->maximum;
    return TRUE;
}

int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
    ScrollBarState* state = BarOf(window, bar);
    if (!state || !ValidInfo(info)) return 0;
    const ScrollBarState before = *state;
    const int position = ApplyInfo(*state, *info);
    if (bar != SB_CTL) {
        // Compared after clamping, so a request cut back to the old numbers is no change: on 0..99
        // with a page of 100, asking for 200 leaves 100.
        const bool changed = before.minimum != state->minimum || before.maximum != state->maximum ||
                             before.page != state->page;
        FitWindowBar(window, bar, *info, changed);
        // Showing or hiding a bar resizes the frame, and the handlers that run may destroy the
        // window. If it survives, the state is fetched anew.
        if (!FindWindowRecord(window)) return position;
        state = BarOf(window, bar);
    }
    BarChanged(window, bar, redraw);
    return state ? state->position : position;
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    const ScrollBarState* state = BarOf(window, bar);
    return state && ValidInfo(info) ? ReadInfo(*state, *info) : FALSE;
}

BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) {
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessageA(window, SBM_ENABLE_ARROWS, arrows, 0));
    BOOL done = FALSE;
    for (int which : {SB_HORZ, SB_VERT}) {
        // SB_BOTH matches neither single value, so it has to let both passes through.
        if (bar != static_cast<UINT>(which) && bar != static_cast<UINT>(SB_BOTH)) continue;
        if (ScrollBarState* state = BarOf(window, which)) {
            state->disabledArrows = arrows & ESB_DISABLE_BOTH;
            done = TRUE;
        }
    }
    // Both bars are repainted whichever was named; PaintWindowBar skips one whose style bit is
    // off.
    if (done)
        for (int which : {SB_HORZ, SB_VERT}) BarChanged(window, which, TRUE);
    return done;
}

BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show) {
    Window* record = FindWindowRecord(window);
    if (!record) return FALSE;
    if (bar == SB_CTL) {
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
    if (!bits) return FALSE;
    const DWORD style = show ? (record->style | bits) : (record->style & ~bits);
    // Without a change of style there is no SetWindowPos, and so none of the messages it brings.
    if (style != record->style) {
        // Set before SetWindowPos, so that the frame recalculated for SWP_FRAMECHANGED already
        // counts the new bits.
        record->style = style;
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

void user_internal::PaintWindowScrollBars(HDC windowDC, Window& window) {
    for (int which : {SB_HORZ, SB_VERT})
        if (window.style & StyleBit(which)) DrawWindowBar(windowDC, window, which);
    // Each bar stops at the client edge, so with both shown a square stays uncovered and is filled
    // here.
    if ((window.style & WS_HSCROLL) && (window.style & WS_VSCROLL)) {
        // The corner between the two bars.
        const RECT& r = window.rect;
        const RECT& c = window.client;
        const RECT corner{c.right - r.left, c.bottom - r.top, c.right - r.left + GetSystemMetrics(SM_CXVSCROLL),
                          c.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(windowDC, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// Follows a press on a window's own bar until the button comes up, and returns only then. It runs
// code of the window in between, so it holds on to the handle and finds the record again after
// each message it sends.
void user_internal::TrackWindowScrollBar(Window& window, int which, POINT screen) {
    if ((which != SB_VERT && which != SB_HORZ) || !(window.style & StyleBit(which))) return;
    WindowTrack& track = Tracked();
    // A handler called during tracking may lead back here; the running hold must not be
    // overwritten.
    if (track.window) return;
    const HWND handle = &window;
    const Geometry geometry = WindowBarGeometry(window, which);
    ScrollBarState& bar = window.bars[which];
    const POINT p{screen.x - window.rect.left, screen.y - window.rect.top};
    const Part part = PartAt(geometry, bar, p);
    if (!Across(geometry, p) || !PartEnabled(geometry, bar, part)) return;
    // Filled in whole before anything is painted or sent, as painting and the timer callback read
    // it.
    track = WindowTrack{&window, which, Held{part, true, part == Part::kThumb}, p, 0, bar.position};
    SetCapture(handle);
    if (part == Part::kThumb) {
        track.grabOffset = Along(geometry, p) - LayOut(geometry, bar, bar.position).thumbStart;
        bar.trackPosition = bar.position;
        PaintWindowBar(window, which);
    } else {
        PaintWindowBar(window, which);
        ReportToWindow(handle, which, CodeOf(part), 0);
        if (FindWindowRecord(handle)) SetTimer(handle, kWindowRepeatTimer, kFirstRepeatDelay, &RepeatWindowBar);
    }
    if (FindWindowRecord(handle))
        TrackPointer(
            window,
            [&](const MSG& message) {
                const UINT m = message.message;
                // Both forms are needed: the bar lies outside the client area, and the pointer may
                // be let go on either side of that edge.
                if (m == WM_LBUTTONUP || m == WM_NCLBUTTONUP) return false;
                if (m != WM_MOUSEMOVE && m != WM_NCMOUSEMOVE) return true;
                Window* now = FindWindowRecord(handle);
                if (!now) return false;
                // Taken from the window's present place, as is the geometry below, since a handler
                // may have moved or resized the window since the press.
                track.pointer = POINT{message.pt.x - now->rect.left, message.pt.y - now->rect.top};
                const Geometry placed = WindowBarGeometry(*now, which);
                ScrollBarState& numbers = now->bars[which];
                if (track.held.pressed == Part::kThumb) {
                    const int position = TrackPositionAt(placed, numbers, track.grabOffset, track.pointer);
                    numbers.trackPosition = position;
                    if (position != track.lastSentTrack) {
                        track.lastSentTrack = position;
                        PaintWindowBar(*now, which);
                        ReportToWindow(handle, which, SB_THUMBTRACK, position);
                    }
                } else {
                    const bool over = PartAt(placed, numbers, track.pointer) == track.held.pressed;
                    if (over != track.held.over) {
                        track.held.over = over;
                        PaintWindowBar(*now, which);
                    }
                }
                return true;
            },
            MSGF_SCROLLBAR);
    const Part held = track.held.pressed;
    // Cleared before the closing messages: a late tick finds nothing held, the bar is drawn
    // unpressed, and a handler can start a new tracking.
    track = WindowTrack{};
    Window* now = FindWindowRecord(handle);
    if (!now) return;
    KillTimer(handle, kWindowRepeatTimer);
    if (GetCapture() == handle) ReleaseCapture();
    if (held == Part::kThumb) ReportToWindow(handle, which, SB_THUMBPOSITION, now->bars[which].trackPosition);
    // SB_THUMBPOSITION may have ended the window. If not, the bar is redrawn at the position its
    // owner has set by now.
    if (!(now = FindWindowRecord(handle))) return;
    PaintWindowBar(*now, which);
    ReportToWindow(handle, which, SB_ENDSCROLL, 0);
}
