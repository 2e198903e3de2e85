// Editing operations on text objects: inserting and deleting characters,
// selecting ranges, finding characters and caret positions, attributes and
// styles of a range, the highlight and invalidation of a range, the Text
// tool's character boxes and the text set-up at start.

#include <algorithm>
#include <cmath>
#include <new>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/map_defn.h"
#include "drawing/seams.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

// ApplyTextStyleToRange compares each run with this style and copies the differences. While its
// style pointer is null, as before set-up or with an empty font list, no run attribute is taken
// from it.
TextStyleRun gCurrentTextRun;
// The same value is set again by TextSetUp. ApplyTextStyleToRange takes only the kAlignMask bits
// from it, here 17 & 3 = 1.
std::uint16_t gCurrentLayoutFlags = 17;

namespace seam {
void DefaultHideTextCaret(ViewTransform*) {}
void DefaultRedrawTextRange(ViewTransform* view, TextComp& text, std::int32_t first, std::int32_t last) {
    text.InvalidateRange(first, last, view);
}
DeviceRect DefaultViewBounds(ViewTransform* view) {
    if (!view) return DeviceRect{};
    return DeviceRect{0, 0, static_cast<std::int32_t>(view->visibleWidth * view->xScale),
                      static_cast<std::int32_t>(view->visibleHeight * view->yScale)};
}
void DefaultZoomToRect(ViewTransform*, const DeviceRect&) {}
// constinit makes these hooks constant-initialised, so they hold their defaults before any dynamic
// initialiser runs and can be called without a null check.
constinit HideTextCaretFn HideTextCaret = DefaultHideTextCaret;
constinit RedrawTextRangeFn RedrawTextRange = DefaultRedrawTextRange;
constinit ViewBoundsFn ViewBounds = DefaultViewBounds;
constinit ZoomToRectFn ZoomToRect = DefaultZoomToRect;
}  // namespace seam

namespace {

// Mask bits of ApplyTextStyleToRange: a set bit leaves that attribute.
constexpr std::uint32_t kKeepFace = 1u << 24;
// The bits say what to keep, so a caller that wants to change one attribute sets all the others:
// the size alone is bits 24, 26, 30 and 31, or 0xC5000000. A mask of 0 applies everything.
constexpr std::uint32_t kKeepSize = 1u << 25;
constexpr std::uint32_t kKeepLeading = 1u << 26;
constexpr std::uint32_t kKeepAlignment = 1u << 30;
constexpr std::uint32_t kKeepScale = 1u << 31;

// The glyph's frame in the document: its transform, then the text's.
TransformHandle GlyphFrame(const GraphComp& glyph, const TransformHandle& text) {
    TransformHandle frame;
    frame.CopyFrom(glyph.transform);
    frame.Concat(text);
    return frame;
}

}  // namespace

// ---- Inserting and deleting ----

void TextComp::OpenRecords(std::int32_t index, std::int32_t n, const std::int32_t* codes) {
    // Style runs start at 16-bit positions.
    if (count_ + n > kMaxCharacters) RaiseError(kErrGeneral, 0);
    // The length is checked before anything moves. count_ itself stays at the old length here;
    // InsertChars raises it once the glyphs are linked too.
    ResizeRecords(count_ + n);
    // Copying from the end down keeps a record from being overwritten before it has moved. With 4
    // records, index 1 and n = 2, the moves are 3 to 5, 2 to 4 and 1 to 3.
    for (std::int32_t i = count_ - 1; i >= index; --i) Record(i + n) = Record(i);
    for (std::int32_t k = 0; k < n; ++k) {
        Record(index + k) = TextCharRecord{};
        Record(index + k).code = codes ? codes[k] : 32;
    }
    // Needs n >= 1, which InsertChars ensures; with n = 0 this would be the record before the gap.
    TextCharRecord& lastNew = Record(index + n - 1);
    lastNew.pen = index > 0 ? Record(index - 1).pen : 0.0f;
    lastNew.kerning = index > 0 ? Record(index - 1).kerning : 0.0f;
    for (std::int32_t r = 0; r < runs_.Count(); ++r) {
        TextStyleRun* run = runs_.EntryAt(r);
        // A run that starts exactly at index stays, so the new characters fall into it rather than
        // into the run before. Run starts 0, 5 and 9 with 2 characters inserted at 5 become 0, 5
        // and 11.
        if (run->start > index) run->start = static_cast<std::uint16_t>(run->start + n);
    }
}

void TextComp::LinkEmptyGlyphs(std::int32_t index, std::int32_t n, const GraphAttr* const* attributes) {
    // Null stands for a place before the first glyph. The loop moves this on to the glyph just
    // linked, which keeps the new glyphs in character order.
    GraphComp* after = index > 0 ? Glyph(index - 1) : nullptr;
    CompList glyphs(&firstChild);
    const TextStyleRun none;
    for (std::int32_t k = 0; k < n; ++k) {
        float pen = 0.0f, centre = 0.0f;
        const GraphAttr* a = attributes && attributes[k] ? attributes[k] : &attr;
        auto* glyph = new GlyphPath(32, none, &pen, a, nullptr, &centre);
        glyph->Select(false);
        glyphs.InsertAfter(glyph, after);
        after = glyph;
    }
}

// Records, glyphs, count and style runs must agree before RebuildGlyphs reads them, hence the
// order here. An index outside the text is clamped to its nearest end, and n <= 0 changes nothing.
void TextComp::InsertChars(std::int32_t index, std::int32_t n, const std::int32_t* codes,
                           const GraphAttr* attributes, const TextStyleRun* run) {
    if (n <= 0) return;
    index = std::clamp(index, 0, count_);
    OpenRecords(index, n, codes);
    std::vector<const GraphAttr*> each(static_cast<std::size_t>(n), attributes);
    LinkEmptyGlyphs(index, n, each.data());
    count_ += n;
    // Splitting at the far end first and then at index leaves a run that covers just the new
    // characters. For 3 characters at index 5 the splits are at 8 and 5, so assigning to the run
    // at 5 cannot restyle the old text from 8 on.
    runs_.SplitAt(index + n);
    TextStyleRun* at = runs_.SplitAt(index);
    if (run && at) {
        // Assign overwrites the start along with the style, so the run's position is saved and put
        // back.
        const std::uint16_t start = at->start;
        at->Assign(*run);
        at->start = start;
    }
    RebuildGlyphs(index, index + n - 1);
}

// Works on the half-open stretch s..e - 1. Glyphs, runs and records are each closed up over it
// while count_ still holds the old length, which the run and record loops depend on; count_ drops
// last. Without a selected glyph nothing happens.
void TextComp::DeleteSelectedChars() {
    std::int32_t s = 0;
    GraphComp* g = firstChild;
    for (; g && !g->IsSelected(); g = g->next) ++s;
    if (!g || s >= count_) return;
    std::int32_t e = s;
    for (; g && g->IsSelected() && e < count_; g = g->next) ++e;
    const std::int32_t n = e - s;

    // The shift for everything after the stretch: back to the pen before it, less the kerning that
    // belonged to the pair now broken up. With pens 10, 20, 30, 40, no kerning and characters 1
    // and 2 deleted, it is 10 - 30 = -20, and the last pen goes from 40 to 20.
    double delta = (s > 0 ? Record(s - 1).pen : 0.0) - Record(e - 1).pen - (e < count_ ? Record(e).kerning : 0.0);

    // Only this stretch leaves: the records below describe it alone, so a
    // second selected stretch stays (taking every selected glyph would leave
    // more records than glyphs).
    GraphComp* first = Glyph(s);
    // Both neighbours are found before any glyph is deleted, as the links of a deleted glyph can
    // no longer be read. after is null when the stretch reaches the end of the text.
    GraphComp* before = first->prev;
    GraphComp* after = first;
    for (std::int32_t k = 0; k < n; ++k) after = after->next;
    for (GraphComp* c = first; c != after;) {
        GraphComp* next = c->next;
        delete c;
        c = next;
    }
    // Without a glyph before the stretch, the group's head pointer has to move on to the first
    // glyph that remains.
    if (before)
        before->next = after;
    else
        firstChild = after;
    if (after) after->prev = before;

    // Runs wholly inside the stretch go; the run covering e starts at s.
    for (std::int32_t r = runs_.Count() - 1; r >= 0; --r) {
        // Going from the last run down keeps the lower indices valid after a removal. One run is
        // kept even when the whole text goes, so the text still has a style for what is typed
        // next.
        const std::int32_t start = runs_.EntryAt(r)->start;
        const std::int32_t end = r + 1 < runs_.Count() ? runs_.EntryAt(r + 1)->start : count_;
        if (start >= s && end <= e && runs_.Count() > 1) runs_.RemoveEntries(r, 1);
    }
    for (std::int32_t r = 0; r < runs_.Count(); ++r) {
        TextStyleRun* run = runs_.EntryAt(r);
        // With s = 3, e = 8 and n = 5, a run starting at 10 moves to 5, and one starting at 6 that
        // reaches beyond 8 now starts at 3. Runs starting at or before s stay.
        if (run->start >= e)
            run->start = static_cast<std::uint16_t>(run->start - n);
        else if (run->start > s)
            run->start = static_cast<std::uint16_t>(s);
    }
    // The first run must start at 0 for every character to have a run, also when the run kept
    // above started later.
    runs_.EntryAt(0)->start = 0;

    // The characters on either side of the gap are now neighbours. The runs are already
    // renumbered, so the right one is looked up at s, while its record still sits at e.
    if (s > 0 && e < count_) {
        TextStyleRun* left = runs_.RunAt(s - 1);
        TextStyleRun* right = runs_.RunAt(s);
        if (left && right && TextStyleRun::SameRun(*left, *right)) {
            Record(e).kerning = Kerning(*left, Record(s - 1).code, Record(e).code);
            // The new pair's kerning takes the place of the old one subtracted above, so the pens
            // that follow include it.
            delta += Record(e).kerning;
        } else if (right) {
            Record(e).kerning = Kerning(*right, 0, 0);
        }
    }
    // Moving down in ascending order is safe because each target lies below its source. Only
    // centre and pen take the shift, as they are measured along the pen line; the placed x and y
    // are copied unchanged until the next layout.
    for (std::int32_t i = e; i < count_; ++i) {
        TextCharRecord& to = Record(i - n);
        const TextCharRecord& from = Record(i);
        to.code = from.code;
        to.kerning = from.kerning;
        to.x = from.x;
        to.y = from.y;
        to.centre = static_cast<float>(from.centre + delta);
        to.pen = static_cast<float>(from.pen + delta);
    }
    count_ -= n;
    if (count_ == 0) FreeRecords();
    flags &= ~kBoundsValid;
}

void TextComp::SelectCharRange(std::int32_t first, std::int32_t last) {
    std::int32_t i = 0;
    // The others are deselected in the same pass. A range with last < first leaves nothing
    // selected.
    for (GraphComp* g = firstChild; g; g = g->next, ++i) g->Select(i >= first && i <= last);
}

// ---- Finding characters and caret positions ----

std::int32_t TextComp::CharIndexAtPoint(float x, float y, bool* leftHalf) {
    if (count_ == 0 || !firstChild) return -1;
    // The bounds serve as a quick rejection before the line metrics and the inverse transforms are
    // worked out, so they have to be up to date.
    if (!BoundsValid()) ComputeBounds();
    if (x < bounds.minX || x > bounds.maxX || y < bounds.minY || y > bounds.maxY) return -1;
    std::int32_t lines = 0;
    std::unique_ptr<float[]> ascents = LineMetrics(0, count_ - 1, 1, &lines);
    std::unique_ptr<float[]> descents = LineMetrics(0, count_ - 1, 2, &lines);
    std::int32_t line = 0;
    std::int32_t i = 0;
    for (GraphComp* g = firstChild; g && i < count_; g = g->next, ++i) {
        if (i > 0 && IsLineEnd(Record(i).code)) line = std::min(line + 1, lines - 1);
        const auto* glyph = static_cast<const GlyphPath*>(g);
        TransformHandle frame = GlyphFrame(*g, transform);
        // The point is taken back into the glyph's own space, so rotated text and text on a path
        // need no special case. Across, the glyph's box decides; up and down, the ascent and
        // descent of its whole line, so a point above a short letter still hits it.
        const FloatPoint local = InverseTransformPoint(frame, FloatPoint{x, y});
        if (local.x < glyph->box.minX || local.x > glyph->box.maxX) continue;
        if (local.y < -descents[line] || local.y > ascents[line]) continue;
        // The glyph's origin lies at its centre, so the sign of x tells the half. leftHalf is left
        // untouched when no character is hit.
        if (leftHalf) *leftHalf = local.x < 0.0f;
        return i;
    }
    return -1;
}

// Finds the line of the caret, its offset from that line's reference point, and then the position
// on the target line whose pen is nearest to that offset. With alignment 1, codes a, b, 13, c, d
// and pens 10, 20, 20, 30, 40, going up from position 4 gives offset 30 - 20 = 10 and lands on
// position 1, after the a.
std::int32_t TextComp::PositionOnAdjacentLine(std::int32_t position, bool up) {
    position = std::clamp(position, 0, count_);
    if (count_ == 0) return position;
    // A line begins at a line end (which belongs to it) or at 0; the caret
    // sits on the line of the character before it.
    auto lineStart = [&](std::int32_t i) {
        while (i > 0 && !IsLineEnd(Record(i).code)) --i;
        return i;
    };
    // The start itself is not tested, since it may be the line end that opens this line; the
    // search stops before the next one.
    auto lineEnd = [&](std::int32_t start) {  // the line's last character
        std::int32_t i = start;
        while (i + 1 < count_ && !IsLineEnd(Record(i + 1).code)) ++i;
        return i;
    };
    // Index -1 stands for the place before the first character, where the pen is 0.
    auto pen = [&](std::int32_t i) { return i >= 0 ? static_cast<double>(Record(i).pen) : 0.0; };
    const int alignment = layoutFlags & kAlignMask;
    // What the line's pens are measured from.
    auto reference = [&](std::int32_t start) {
        // Pens run on from line to line, so they can be compared between lines only after
        // subtracting a point of the line itself: for alignment 1 the pen after its line end, for
        // 2 the middle of the line, for 3 its end.
        const std::int32_t end = lineEnd(start);
        switch (alignment) {
        case 1: return IsLineEnd(Record(start).code) ? pen(start) : 0.0;
        case 2: return (pen(end) + pen(start - 1)) / 2.0;
        case 3: return pen(end);
        default: return 0.0;
        }
    };
    const std::int32_t here = lineStart(position > 0 ? position - 1 : 0);
    const double offset = alignment == 0 ? 0.0 : pen(position - 1) - reference(here);

    std::int32_t target;
    if (up) {
        // There is no line above. If the text opens with a line end, the position before that
        // character is still free to go to; otherwise the caret stays.
        if (here == 0) return IsLineEnd(Record(0).code) ? 0 : position;
        target = lineStart(here - 1);
    } else {
        const std::int32_t end = lineEnd(here);
        // The caret is already on the last line and stays where it is.
        if (end + 1 >= count_) return position;
        target = end + 1;
    }
    // The caret positions of the target line run from after its line end (or
    // from 0) to after its last character.
    const std::int32_t from = IsLineEnd(Record(target).code) ? target + 1 : target;
    const std::int32_t to = lineEnd(target);
    const double base = reference(target);
    double before = pen(from - 1) - base;
    for (std::int32_t c = from; c <= to; ++c) {
        const double after = pen(c) - base;
        // The first pen at or beyond the offset closes the gap that holds it; the nearer side
        // wins, and a tie goes to the left. With offset 14 between pens 10 and 20, the distances
        // are 4 and 6, so the caret goes before c.
        if (after >= offset) return offset - before <= after - offset ? c : c + 1;
        before = after;
    }
    // The offset lies beyond the line, so the caret goes after its last character. On a line that
    // holds nothing but its line end, the loop does not run and this is the position right after
    // it.
    return to + 1 > from ? to + 1 : from;
}

// ---- Attributes and styles ----

GraphAttr TextComp::CharAttributes(std::int32_t index) const {
    // An empty text has no glyph to copy from: the result has no stroke and takes the editor's
    // fill only when that is a plain colour.
    if (!firstChild) {
        GraphAttr defaults;
        defaults.SetStrokeKind(GraphAttr::kStrokeNone);
        const GraphAttr* editor = seam::EditorAttributes();
        if (editor && editor->FillKind() == GraphAttr::kFillColor) defaults.SetFillColor(editor->GetFillColor());
        return defaults;
    }
    GraphComp* g = firstChild;
    for (std::int32_t i = 0; i < index && g->next; ++i) g = g->next;
    return GraphAttr(g->attr);
}

// The range is isolated in runs of its own, each run is compared with the current style, and only
// real differences are written. An empty range can still change the alignment, which belongs to
// the whole text.
bool TextComp::ApplyTextStyleToRange(ViewTransform* view, std::int32_t first, std::int32_t end, std::uint32_t mask) {
    first = std::clamp(first, 0, count_);
    end = std::clamp(end, first, count_);
    bool changed = false;
    bool relayout = false;
    bool recorded = false;
    // Called just before each write, so that one undo step is recorded at most, and none when
    // nothing differs.
    auto record = [&] {
        if (!recorded) seam::RecordUndo(view, 9, this, nullptr, nullptr);
        recorded = true;
    };
    TextStyleRun& current = gCurrentTextRun;
    auto startsAt = [&](std::int32_t i) { return runs_.EntryAt(runs_.RunIndexAt(i))->start == i; };
    // Noted before splitting, so that only boundaries made here are taken out again if nothing is
    // applied. A run that already began there must survive.
    const bool splitFirst = first < end && !startsAt(first);
    const bool splitEnd = first < end && end < count_ && !startsAt(end);
    if (first < end) {
        runs_.SplitAt(first);
        if (end < count_) runs_.SplitAt(end);
        for (std::int32_t r = runs_.RunIndexAt(first); r < runs_.Count(); ++r) {
            TextStyleRun* run = runs_.EntryAt(r);
            // Runs are ordered by start, so the first one at or beyond end finishes the range.
            if (run->start >= end) break;
            if (!(mask & kKeepFace) && current.style && !run->SameFace(current)) {
                record();
                run->SetFaceFrom(current);
                changed = true;
            }
            if (!(mask & kKeepSize) && current.style && run->Size() != current.Size()) {
                record();
                run->SetSize(current.Size());
                changed = true;
            }
            if (!(mask & kKeepScale) && current.style && run->HorizontalScale() != current.HorizontalScale()) {
                record();
                run->SetHorizontalScale(current.HorizontalScale());
                changed = true;
            }
            // A leading change does not count as a change of the text, but
            // moves its lines.
            if (!(mask & kKeepLeading) && current.style && run->Leading() != current.Leading()) {
                record();
                run->SetLeading(current.Leading());
                // Kept apart from changed: a change of leading alone is rebuilt, laid out and
                // redrawn, yet the function returns false.
                relayout = true;
            }
        }
    }
    // The alignment alone is compared and taken: the other layout bits
    // describe this text (its direction on its path, whether it is placed,
    // how it was laid out last), not the editor's choice.
    bool realign = false;
    if (!(mask & kKeepAlignment) && (layoutFlags & kAlignMask) != (gCurrentLayoutFlags & kAlignMask)) {
        record();
        layoutFlags = static_cast<std::uint16_t>((layoutFlags & ~kAlignMask) | (gCurrentLayoutFlags & kAlignMask));
        changed = true;
        realign = true;
    }
    if (!changed && !relayout) {
        // Nothing was applied: the runs split for it join again.
        if (splitEnd) runs_.RemoveEntries(runs_.RunIndexAt(end), 1);
        // Removing an entry gives its characters to the run before, as a run lasts until the next
        // one starts. Starts 0, 3 and 6 from a split at 3 and 6 go back to 0.
        if (splitFirst) runs_.RemoveEntries(runs_.RunIndexAt(first), 1);
        return false;
    }
    // The caret is hidden while the old layout still stands, before the glyphs beneath it are
    // rebuilt and moved.
    seam::HideTextCaret(view);
    std::int32_t from = first, to = std::max(first, end - 1);
    if (first < end) RebuildGlyphs(first, end - 1);
    if (realign) {
        // A new alignment moves every line, not just those of the range.
        from = 0;
        to = count_ - 1;
    }
    if (count_ > 0) {
        // With the caret at the end of the text, first equals count_ and has no record, so the
        // range is drawn back to the last character.
        from = std::min(from, count_ - 1);
        to = std::min(to, count_ - 1);
        // Layout takes both ends by reference and may widen them, so the redraw covers the
        // characters it moved as well.
        Layout(from, to);
        seam::RedrawTextRange(view, *this, from, to);
    }
    return changed;
}

// ---- The highlight and invalidation of a range ----

void TextComp::DrawRangeHighlight(std::int32_t first, std::int32_t last, ViewTransform* view, int mode) {
    if (!view || count_ == 0) return;
    if (first > last) std::swap(first, last);
    first = std::clamp(first, 0, count_ - 1);
    last = std::clamp(last, 0, count_ - 1);
    std::int32_t lines = 0;
    std::unique_ptr<float[]> ascents = LineMetrics(first, last, 1, &lines);
    std::unique_ptr<float[]> descents = LineMetrics(first, last, 2, &lines);
    xPen* pen = gDrawingResources ? gDrawingResources->selectionPen : nullptr;
    xBrush* brush = gDrawingResources ? gDrawingResources->selectionBrush : nullptr;
    if (pen) PushPen(pen);
    if (brush) PushBrush(brush);
    xSetRasterMode(mode == 1 ? R2_NOT : R2_COPYPEN);
    std::int32_t line = 0;
    GraphComp* g = Glyph(first);
    for (std::int32_t i = first; i <= last && g; ++i, g = g->next) {
        // The metrics begin with the line of first, so first is on entry 0 even when it is itself
        // a line end.
        if (i > first && IsLineEnd(Record(i).code)) line = std::min(line + 1, lines - 1);
        const TextCharRecord& rec = Record(i);
        // The glyph's frame has its origin at the glyph's centre, so the pens are taken relative
        // to it: pens 20 and 32 around centre 26 give -6 to 6. Starting at the previous pen
        // includes the kerning, which leaves no gap between neighbours on a line.
        const float before = (i > 0 ? Record(i - 1).pen : 0.0f) - rec.centre;
        const float after = rec.pen - rec.centre;
        const TransformHandle frame = GlyphFrame(*g, transform);
        const FloatPoint quad[4] = {
            {before, -descents[line]}, {after, -descents[line]}, {after, ascents[line]}, {before, ascents[line]}};
        POINT device[4];
        for (int k = 0; k < 4; ++k) {
            const DevicePoint d = ObjectToDevice(*view, frame, quad[k]);
            device[k].x = static_cast<LONG>(d.x);
            device[k].y = static_cast<LONG>(d.y);
        }
        xPolygon(gCurrentPort.deviceContext, device, 4);
    }
    // The raster mode is port state, so it is set to plain copying again for later drawing; the
    // brush and pen are popped in the reverse order of their pushes.
    xSetRasterMode(R2_COPYPEN);
    if (brush) PopBrush();
    if (pen) PopPen();
}

void TextComp::InvalidateRange(std::int32_t first, std::int32_t last, ViewTransform* view) {
    if (!view || count_ == 0) return;
    if (first > last) std::swap(first, last);
    first = std::clamp(first, 0, count_ - 1);
    last = std::clamp(last, 0, count_ - 1);
    GraphComp* g = Glyph(first);
    for (std::int32_t i = first; i <= last && g; ++i, g = g->next) {
        FloatPoint corners[4];
        g->GetControlBounds(corners[0], corners[1], corners[2], corners[3]);
        DeviceRect area{};
        for (int k = 0; k < 4; ++k) {
            // The control corners are mapped by the text's transform alone, unlike the highlight,
            // which works in the glyph's frame.
            const DevicePoint d = ObjectToDevice(*view, transform, corners[k]);
            // The first corner seeds the rectangle; starting from zeros would stretch each area to
            // the device origin.
            if (k == 0) area = DeviceRect{d.x, d.y, d.x, d.y};
            area.left = std::min(area.left, d.x);
            area.top = std::min(area.top, d.y);
            area.right = std::max(area.right, d.x);
            area.bottom = std::max(area.bottom, d.y);
        }
        // One device unit is added on each side of the upright box around the four corners, so 10
        // to 20 becomes 9 to 21.
        area.left -= 1;
        area.top -= 1;
        area.right += 1;
        area.bottom += 1;
        seam::InvalidateArea(view, area, false);
    }
}

// ---- Character boxes ----

namespace {

void FillBox(CharBox& box, const GraphComp& glyph) {
    glyph.GetControlBounds(box.corners[0], box.corners[1], box.corners[2], box.corners[3]);
}

// The slot holding box i (the head for 0); the slot after the last box when
// the chain is shorter.
CharBox** SlotOf(CharBox** chain, std::int32_t i) {
    // Returning the link rather than the box lets callers insert or remove at the head just as
    // anywhere else.
    CharBox** slot = chain;
    for (; i > 0 && *slot; --i) slot = &(*slot)->next;
    return slot;
}

}  // namespace

// The caller owns the chain and releases it with FreeCharBoxes. A text without glyphs gives null.
CharBox* MakeCharBoxes(TextComp& text) {
    CharBox* head = nullptr;
    CharBox** slot = &head;
    for (GraphComp* g = text.firstChild; g; g = g->next) {
        *slot = new CharBox;
        FillBox(**slot, *g);
        slot = &(*slot)->next;
    }
    return head;
}

// The new boxes are not filled here; GetCharBoxes does that once the glyphs exist. For first = 2
// and last = 3, the old box 2 becomes box 4. In a chain shorter than first, they go at the end.
void InsertCharBoxes(CharBox** chain, std::int32_t first, std::int32_t last) {
    if (!chain || last < first) return;
    CharBox** slot = SlotOf(chain, std::max(first, 0));
    for (std::int32_t k = first; k <= last; ++k) {
        auto* box = new CharBox;
        box->next = *slot;
        *slot = box;
        slot = &box->next;
    }
}

// Chain and glyphs are walked in step from the start, so box i belongs to glyph i only while the
// chain holds one box for each character. The walk stops at the end of the shorter one.
void GetCharBoxes(TextComp& text, CharBox* chain, std::int32_t first, std::int32_t last) {
    CharBox* box = chain;
    GraphComp* g = text.firstChild;
    for (std::int32_t i = 0; box && g && i <= last; ++i, box = box->next, g = g->next)
        if (i >= first) FillBox(*box, *g);
}

void DeleteCharBoxes(CharBox** chain, std::int32_t first, std::int32_t last) {
    if (!chain || last < first) return;
    CharBox** slot = SlotOf(chain, std::max(first, 0));
    for (std::int32_t k = first; k <= last && *slot; ++k) {
        // The slot does not advance: after each removal it already holds the next box to go.
        CharBox* gone = *slot;
        *slot = gone->next;
        delete gone;
    }
}

void FreeCharBoxes(CharBox** chain) {
    if (!chain) return;
    // The head is moved on before each delete and ends as null, so a second call finds nothing to
    // free.
    while (CharBox* box = *chain) {
        *chain = box->next;
        delete box;
    }
}

// ---- Set-up ----

void TextSetUp() {
    // The list has to be built before its first face, at index 1, is read below.
    BuildFontList();
    gCurrentTextRun.flags = 0;
    gCurrentLayoutFlags = 17;
    ReleaseTextStyle(gCurrentTextRun.style);
    if (TFontSpec* face = GetFontList().At(1)) {
        // The style is set on a copy, so the entry in the font list keeps its own.
        auto font = std::make_unique<TFontSpec>(*face);
        font->SetStyle(0);
        gCurrentTextRun.style = std::make_unique<TextStyle>(std::move(font));
        gCurrentTextRun.style->SetLeading(-1.0f);
    }
    // Comes last because the style has just been replaced; it also runs when the list is empty and
    // no style was set.
    gCurrentTextRun.ComputeMetrics();
}
