// Text layout: outlines measured along one pen line (RebuildGlyphs), line
// metrics, and the placement of the glyphs as free text or along the path the
// text follows.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "drawing/seams.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"

namespace {

// Turns characters and style runs into positions in two stages. RebuildGlyphs comes first: it
// measures outlines and leaves each record a centre and a pen on one straight line that ignores
// line breaks. Layout then gives glyphs their x, y and transform, through LayoutOnPath when the
// text has a master and LayoutFree when it has not. A line-end character belongs to the line it
// opens, and the line code relies on that. Layout may widen the range it is given, so callers
// learn what really moved.
bool Fuzzy(double x) { return IsFuzzyZero(x, gFuzzy5e12); }

}  // namespace

// Remeasures by whole runs, starting at the run that holds first, merges equal neighbours on the
// way and shifts what follows by one delta. It places no glyph: x, y and transforms stay stale
// until Layout runs.
void TextComp::RebuildGlyphs(std::int32_t first, std::int32_t last) {
    if (count_ == 0 || runs_.Count() == 0) return;
    first = std::clamp(first, 0, count_ - 1);
    last = std::clamp(last, first, count_ - 1);
    const bool wasSelected = IsSelected() != 0;

    std::int32_t r = runs_.RunIndexAt(first);
    const std::int32_t s = runs_.EntryAt(r)->start;
    // Taken before the loop overwrites the records. An old pen of 50 and a kerning of 2 give -52;
    // a new pen of 60 makes it 8, and a merge that adds a pair kerning of 2 makes it 10.
    double delta = -(Record(last).pen + (last + 1 < count_ ? Record(last + 1).kerning : 0.0f));
    float pen = s > 0 ? Record(s - 1).pen : 0.0f;
    runs_.EntryAt(r)->ComputeMetrics();

    GlyphPath* glyph = Glyph(s);
    std::int32_t e = 0;
    for (;;) {
        TextStyleRun* run = runs_.EntryAt(r);
        std::int32_t from = run->start;
        if (r > 0 && TextStyleRun::SameRun(*run, *runs_.EntryAt(r - 1))) {
            // Merged into the run before; its characters follow on that run's pen.
            runs_.RemoveEntries(r, 1);
            // from still names the first character of the removed run, so characters already
            // measured in the surviving run are not built again.
            --r;
            run = runs_.EntryAt(r);
            Record(from).kerning = Kerning(*run, Record(from - 1).code, Record(from).code);
            pen += Record(from).kerning;
        } else {
            Record(from).kerning = Kerning(*run, 0, 0);  // the run's tracking
            run->ComputeMetrics();
        }
        e = r + 1 < runs_.Count() ? runs_.EntryAt(r + 1)->start : count_;
        for (std::int32_t i = from; i < e; ++i, glyph = static_cast<GlyphPath*>(glyph ? glyph->next : nullptr)) {
            TextCharRecord& rec = Record(i);
            if (glyph) glyph->BuildOutline(static_cast<std::uint16_t>(rec.code), *run, &pen, &rec.centre);
            rec.pen = pen;
            if (i + 1 < count_) {
                Record(i + 1).kerning = Kerning(*run, rec.code, Record(i + 1).code);
                // Across a run's end the next run decides: a merged run
                // advances by the pair, a new one by nothing. Advancing here
                // too would count the pair twice on a merge and make a whole
                // rebuild place the text apart from an edited one.
                if (i + 1 < e) pen += Record(i + 1).kerning;
            }
        }
        if (e > last || r + 1 >= runs_.Count()) break;
        ++r;
    }

    delta += Record(std::min(last, count_ - 1)).pen;
    TextStyleRun* done = runs_.EntryAt(r);
    if (r + 1 < runs_.Count()) {
        TextStyleRun* nextRun = runs_.EntryAt(r + 1);
        const std::int32_t nextStart = nextRun->start;
        // The loop stopped before comparing this run, so it is dropped here if it has no
        // characters left or repeats the style just finished.
        if (nextStart >= count_ || TextStyleRun::SameRun(*nextRun, *done)) {
            runs_.RemoveEntries(r + 1, 1);
            done = runs_.EntryAt(r);
            if (nextStart < count_) {
                e = nextStart;
                Record(e).kerning = Kerning(*done, Record(last).code, Record(e).code);
                delta += Record(e).kerning;
            }
        } else if (last + 1 < count_) {
            Record(e).kerning = Kerning(*done, 0, 0);
        }
    }
    // The outlines from here on are not rebuilt; moving centre and pen spares measuring the rest
    // of the text.
    for (std::int32_t i = e; i < count_; ++i) {
        Record(i).centre = static_cast<float>(Record(i).centre + delta);
        Record(i).pen = static_cast<float>(Record(i).pen + delta);
    }
    flags &= ~kBoundsValid;
    if (wasSelected) Select(true);
}

// Returns one value per line, from the line holding first through the line after the one holding
// last, if there is one. Mode 3 gives the distance from the previous baseline, mode 1 the ascent
// and mode 2 the descent. An empty text yields a single 0, so entry 0 can be read without a test.
std::unique_ptr<float[]> TextComp::LineMetrics(std::int32_t first, std::int32_t last, int mode, std::int32_t* lines) {
    std::vector<float> out;
    *lines = 0;
    if (count_ == 0 || runs_.Count() == 0) {
        std::unique_ptr<float[]> none(new (std::nothrow) float[1]{0.0f});
        if (!none) RaiseError(kErrNoMemory, 0);
        *lines = 1;
        return none;
    }
    first = std::clamp(first, 0, count_ - 1);
    last = std::clamp(last, 0, count_ - 1);
    std::int32_t s = first;
    while (s > 0 && !IsLineEnd(Record(s).code)) --s;
    double prevDescent = 0.0;
    bool firstLine = false;
    if (s > 0) {
        std::int32_t before = s - 1;
        while (before > 0 && !IsLineEnd(Record(before).code)) --before;
        for (std::int32_t r = runs_.RunIndexAt(before); r < runs_.Count() && runs_.EntryAt(r)->start < s; ++r)
            prevDescent = std::max<double>(prevDescent, runs_.EntryAt(r)->descent);
    } else {
        firstLine = !IsLineEnd(Record(0).code);
    }
    std::int32_t r = runs_.RunIndexAt(s);
    std::int32_t lineStart = s;
    bool pastLast = false;
    for (;;) {
        std::int32_t lineEnd = lineStart + 1;
        while (lineEnd < count_ && !IsLineEnd(Record(lineEnd).code)) ++lineEnd;
        double lineAscent = 0.0, lineDescent = 0.0;
        bool automatic = false;
        std::int32_t rr = r;
        for (; rr < runs_.Count() && (rr == r || runs_.EntryAt(rr)->start < lineEnd); ++rr) {
            const TextStyleRun* run = runs_.EntryAt(rr);
            // Negative leading means automatic spacing; otherwise leading multiplies the ascent
            // and descent plays no part. In mode 3, an ascent of 10 below a descent of 3 gives 13,
            // while a leading of 1.2 gives 12.
            if (run->Leading() < 0.0f) {
                lineAscent = std::max<double>(lineAscent, run->ascent);
                lineDescent = std::max<double>(lineDescent, run->descent);
                automatic = true;
            } else {
                lineAscent = std::max<double>(lineAscent, run->ascent * run->Leading());
            }
        }
        // A run may span several lines, so the next scan resumes at the last run seen here.
        r = std::max(r, rr - 1);
        double entry = mode == 3 ? prevDescent : 0.0;
        if (mode == 3 && !automatic) entry = 0.0;
        if (firstLine) {
            if (mode == 1) entry = lineAscent;
            if (mode != 1) entry = mode == 2 ? lineDescent : 0.0;
        } else {
            if (mode == 1 || mode == 3) entry += lineAscent;
            if (mode == 2) entry = lineDescent;
        }
        out.push_back(static_cast<float>(entry));
        prevDescent = lineDescent;
        firstLine = false;
        if (pastLast || lineEnd >= count_) break;
        // Allows one more pass, so the line below last is measured too.
        if (lineEnd > last) pastLast = true;
        lineStart = lineEnd;
    }
    std::unique_ptr<float[]> values(new (std::nothrow) float[out.size()]);
    if (!values) RaiseError(kErrNoMemory, 0);
    std::copy(out.begin(), out.end(), values.get());
    *lines = static_cast<std::int32_t>(out.size());
    return values;
}

// Replaces the whole transform, so a turn left over from a path goes with it.
void TextComp::SetGlyphPlacement(std::int32_t i) {
    GlyphPath* glyph = Glyph(i);
    if (!glyph) return;
    glyph->transform = TransformHandle::Translation(Record(i).x, Record(i).y);
    glyph->InvalidateBounds();
}

// Does nothing without alignment bits. Alignment 1 starts lines at x 0, 2 centres them on 0 and 3
// ends them at 0. On return first and last bound the characters that were placed again.
void TextComp::LayoutFree(std::int32_t& first, std::int32_t& last) {
    const int alignment = layoutFlags & kAlignMask;
    if (alignment == 0 || count_ == 0) return;
    first = std::clamp(first, 0, count_ - 1);
    last = std::clamp(last, first, count_ - 1);
    auto endOfLine = [&](std::int32_t i) {
        while (i + 1 < count_ && !IsLineEnd(Record(i + 1).code)) ++i;
        return i;
    };
    auto lineEndAtOrBefore = [&](std::int32_t i) {
        while (i > 0 && !IsLineEnd(Record(i).code)) --i;
        return i;
    };
    std::int32_t lines = 0;
    if (alignment == 1) {
        float x = first > 0 ? Record(first - 1).x : 0.0f;
        last = endOfLine(last);
        const std::int32_t s = lineEndAtOrBefore(first);
        std::unique_ptr<float[]> advances = LineMetrics(s, last, 3, &lines);
        std::int32_t line = 0;
        // An edit can change the height of the line it falls in. The characters before first then
        // sit on an old baseline, so they are moved and first goes back to the line's opening.
        if (s > 0 && s < first) {
            const double corrected = Record(s - 1).y - advances[0];
            if (!Fuzzy(Record(s).y - corrected)) {
                for (std::int32_t i = s; i < first; ++i) {
                    Record(i).y = static_cast<float>(corrected);
                    SetGlyphPlacement(i);
                }
                first = s;
                x = first > 0 ? Record(first - 1).x : 0.0f;
            }
        }
        double baseline = first > 0 ? Record(first - 1).y : 0.0;
        for (std::int32_t i = first; i <= last; ++i) {
            TextCharRecord& rec = Record(i);
            if (IsLineEnd(rec.code)) {
                rec.x = 0.0f;
                // When first is itself a line end, entry 0 already describes its line. Baselines
                // sink: advances of 0, 13 and 13 give y values of 0, -13 and -26.
                if (i != first) ++line;
                baseline -= advances[std::min(line, lines - 1)];
                rec.y = static_cast<float>(baseline);
                x = 0.0f;
            } else {
                double d;
                // Zero marks a line start, where the step is taken from the previous pen; later
                // steps go from centre to centre. With a previous pen of 100, no kerning and
                // centres of 106 and 117, x becomes 6, then 17.
                if (x == 0.0f)
                    d = i == 0 ? rec.centre : rec.centre - Record(i - 1).pen + rec.kerning;
                else
                    d = rec.centre - Record(i - 1).centre;
                x = static_cast<float>(x + d);
                rec.x = x;
                rec.y = static_cast<float>(baseline);
            }
            SetGlyphPlacement(i);
        }
    } else {
        if (alignment == 2) last = endOfLine(last);
        // When first opens a line, the line before is included: a line end newly put at first
        // shortens that line and changes its offset.
        first = first > 0 ? lineEndAtOrBefore(first - 1) : 0;
        if (alignment == 3 && first > 0 && !IsLineEnd(Record(first).code)) first = 0;
        std::unique_ptr<float[]> advances = LineMetrics(first, last, 3, &lines);
        std::int32_t line = 0;
        double baseline = first > 0 ? Record(first - 1).y : 0.0;
        // Finds the pen-line value that lands on x 0. For a line from pen 100 to 160, alignment 2
        // yields 130 and alignment 3 yields 160, so a centre of 106 goes to -24 or -54.
        auto offsetOf = [&](std::int32_t start) {
            const std::int32_t end = endOfLine(start);
            const double before = start > 0 ? Record(start - 1).pen : 0.0;
            return alignment == 2 ? (Record(end).pen + before) / 2.0 : Record(end).pen;
        };
        double offset = offsetOf(first);
        for (std::int32_t i = first; i <= last; ++i) {
            TextCharRecord& rec = Record(i);
            if (IsLineEnd(rec.code)) {
                if (i != first) ++line;
                baseline -= advances[std::min(line, lines - 1)];
                if (i != first) offset = offsetOf(i);
            }
            rec.x = static_cast<float>(rec.centre - offset);
            rec.y = static_cast<float>(baseline);
            SetGlyphPlacement(i);
        }
        // Here x is measured from the line's end. Characters behind last shift together with that
        // end and keep their x, so just the baseline may need correcting.
        if (alignment == 3) {
            std::int32_t i = last + 1;
            for (; i < count_ && !IsLineEnd(Record(i).code); ++i) {
                if (!Fuzzy(Record(i).y - baseline)) {
                    Record(i).y = static_cast<float>(baseline);
                    SetGlyphPlacement(i);
                }
            }
            last = i - 1;
        }
    }
    // The lines below move by one vertical shift.
    if (last + 1 < count_) {
        std::int32_t nextLines = 0;
        std::unique_ptr<float[]> nextAdvance = LineMetrics(last + 1, last + 1, 3, &nextLines);
        // The distance from where the next line is to where it belongs. With last at -13, the next
        // line at -26 and an advance of 15, it is -2.
        const double d = Record(last).y - Record(last + 1).y - nextAdvance[0];
        if (!Fuzzy(d)) {
            for (std::int32_t i = last + 1; i < count_; ++i) {
                Record(i).y = static_cast<float>(Record(i).y + d);
                SetGlyphPlacement(i);
            }
            last = count_ - 1;
        }
    }
}

// Turns the stored anchor, four path indexes and a parameter, into a distance along the path. No
// distance is cached here. Returns 0 without a path.
double TextComp::StartDistance() {
    auto* path = dynamic_cast<PathComp*>(master_);
    if (!path) return 0.0;
    PathHit hit;
    hit.segment = position[0];
    hit.startNode = position[1];
    hit.endNode = position[2];
    hit.node = position[3];
    hit.t = pathOffset;
    return path->TextStartDistance(&hit, &transform, false, 0.001f);
}

// Gives each centre a distance along the path. Alignment 1 can keep the characters before first,
// but 2 and 3 depend on the total length, so a change anywhere moves the whole text.
void TextComp::LayoutOnPath(std::int32_t& first, std::int32_t& last) {
    auto* path = dynamic_cast<PathComp*>(master_);
    if (!path || count_ == 0) return;
    const double start = StartDistance();
    if (layoutFlags & kNotPlaced) return;
    const bool reversed = (layoutFlags & kReversed) != 0;
    const double total = Record(count_ - 1).pen;
    double origin = 0.0;
    switch (layoutFlags & kAlignMask) {
    case 1:
        last = count_ - 1;
        origin = start;
        break;
    case 2:
        first = 0;
        last = count_ - 1;
        // Reversed text runs towards smaller distances, so the signs swap. With start 100 and
        // total 40, a centre of 10 lands at 80 + 10 = 90, or reversed at 120 - 10 = 110.
        origin = reversed ? start + total / 2.0 : start - total / 2.0;
        break;
    case 3:
        first = 0;
        last = count_ - 1;
        origin = reversed ? start + total : start - total;
        break;
    default: break;
    }
    first = std::clamp(first, 0, count_ - 1);
    last = std::clamp(last, first, count_ - 1);
    GlyphPath* glyph = Glyph(first);
    for (std::int32_t i = first; i <= last && glyph; ++i, glyph = static_cast<GlyphPath*>(glyph->next)) {
        TextCharRecord& rec = Record(i);
        glyph->transform.Release();
        const double distance = origin + rec.centre * (reversed ? -1.0 : 1.0);
        FloatPoint point;
        path->PlaceAtDistance(position[0] < 0 ? 0 : position[0], distance, point, glyph->transform,
                              static_cast<std::uint16_t>(layoutFlags & kPlacementMask), &transform);
        rec.x = point.x;
        rec.y = point.y;
        // The half turn comes before the move, so the glyph turns about its own origin.
        if (reversed) glyph->transform.Scale(-1.0f, -1.0f);
        glyph->transform.Translate(rec.x, rec.y);
        glyph->InvalidateBounds();
    }
}

// kLaidOnPath remembers which kind of placement came last. When the kind changes, characters
// outside the range still carry the other one, so the range grows to the whole text.
void TextComp::Layout(std::int32_t& first, std::int32_t& last) {
    if (master_) {
        if (!(layoutFlags & kLaidOnPath)) {
            first = 0;
            last = count_ - 1;
        }
        LayoutOnPath(first, last);
        layoutFlags |= kLaidOnPath;
    } else {
        if (layoutFlags & kLaidOnPath) {
            first = 0;
            last = count_ - 1;
        }
        LayoutFree(first, last);
        layoutFlags &= static_cast<std::uint16_t>(~kLaidOnPath);
    }
    flags &= ~kBoundsValid;
}

// Remeasures and places the whole text. The area is invalidated before and after, so both the old
// and the new image are redrawn.
void TextComp::FollowPath(ViewTransform* view, int mode) {
    if (mode == 3 || count_ == 0) return;
    flags = static_cast<std::uint16_t>((flags & 0x00FF) | 0x0100);
    if (view) seam::InvalidateArea(view, GetDeviceBounds(view, nullptr), true);
    runs_.SplitAt(count_ - 1);
    // If the split left two runs of one style, the rebuild joins them again.
    RebuildGlyphs(0, count_ - 1);
    std::int32_t first = 0, last = count_ - 1;
    Layout(first, last);
    if (view) {
        ComputeBounds();
        seam::InvalidateArea(view, GetDeviceBounds(view, nullptr), true);
    }
}

void TextComp::AttachToPath(ViewTransform* view, PathComp* path) {
    if (!path) return;
    if (view) seam::InvalidateArea(view, GetDeviceBounds(view, nullptr), true);
    seam::RecordUndo(view, 9, this, nullptr, nullptr);
    if (!SetMaster(path)) return;
    // Read before firstDependent is overwritten, or the rest of the path's list would be lost.
    nextDependent_ = path->firstDependent;
    transform.Release();
    for (auto& word : position) word = 0;
    pathOffset = 0.0;
    reserved[0] = reserved[1] = 0;
    // Recorded before the path's list head changes, so that the undo step sees the old one.
    seam::RecordUndo(view, 13, path, nullptr, nullptr);
    path->firstDependent = this;
    std::int32_t first = 0, last = count_ - 1;
    Layout(first, last);
    ComputeBounds();
    if (view) seam::InvalidateArea(view, GetDeviceBounds(view, nullptr), true);
}

// Unlinking comes before the links are cleared, since it needs the path the text hangs on. Layout
// then finds no master and takes the free branch.
void TextComp::DetachFromPath(ViewTransform* view) {
    if (!master_) return;
    if (view) seam::InvalidateArea(view, GetDeviceBounds(view, nullptr), true);
    seam::RecordUndo(view, 9, this, nullptr, nullptr);
    UnlinkDependent(master_, this);
    master_ = nullptr;
    nextDependent_ = nullptr;
    const FloatPoint at = seam::InsertionPoint(view);
    transform = TransformHandle::Translation(at.x, at.y);
    std::int32_t first = 0, last = count_ - 1;
    Layout(first, last);
    ComputeBounds();
    if (view) seam::InvalidateArea(view, GetDeviceBounds(view, nullptr), true);
}

// Builds the caret's frame for a gap between characters: a unit box scaled to the run's size,
// moved to a glyph edge, then put through the text's own transform. The size comes from the
// character before the gap, or from the first one at position 0.
TransformHandle TextComp::TransformAtPosition(ViewTransform* view, std::int32_t position, bool scroll, bool atStart) {
    position = std::clamp(position, 0, count_);
    const std::int32_t runChar = position > 0 ? position - 1 : 0;
    const TextStyleRun* run = runs_.RunAt(runChar);
    const float size = run ? run->Size() : 0.0f;
    TransformHandle frame = TransformHandle::Matrix(TransformMatrix{0.0f, 0.0f, size, 0.0f, 0.0f, size});
    if (position > 0 && Glyph(position - 1)) {
        const TextCharRecord& rec = Record(position - 1);
        // The glyph's transform places its centre, so pen - centre leads to the trailing edge: 20
        // - 15 gives 5. Applied before that transform, the offset turns with a glyph on a path.
        TransformHandle place = TransformHandle::Translation(rec.pen - rec.centre, 0.0f);
        place.Concat(Glyph(position - 1)->transform);
        frame.Concat(place);
    } else if (position == 0 && count_ > 0 && !IsLineEnd(Record(0).code) && !atStart && Glyph(0)) {
        const TextCharRecord& rec = Record(0);
        TransformHandle place = TransformHandle::Translation(rec.centre - rec.pen, 0.0f);
        place.Concat(Glyph(0)->transform);
        frame.Concat(place);
    } else if (auto* path = dynamic_cast<PathComp*>(master_)) {
        TransformHandle place;
        FloatPoint point;
        // With no glyph edge to use, the caret stands at the path's anchor. The parameter hides
        // the member of the same name, hence this->position.
        path->PlaceAtDistance(position < 0 ? 0 : this->position[0] < 0 ? 0 : this->position[0], StartDistance(),
                              point, place, static_cast<std::uint16_t>(layoutFlags & kPlacementMask), &transform);
        if (layoutFlags & kReversed) place.Scale(-1.0f, -1.0f);
        place.Translate(point.x, point.y);
        frame.Concat(place);
    }
    frame.Concat(transform);
    if (scroll && view) {
        const DevicePoint origin = ObjectToDevice(*view, frame, FloatPoint{});
        const DeviceRect visible = seam::ViewBounds(view);
        if (origin.x < visible.left || origin.x >= visible.right || origin.y < visible.top ||
            origin.y >= visible.bottom) {
            DevicePoint corners[4];
            const FloatPoint box[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
            // The frame may be turned, so the rectangle grows over all four transformed corners.
            DeviceRect caret{origin.x, origin.y, origin.x, origin.y};
            for (int k = 0; k < 4; ++k) {
                corners[k] = ObjectToDevice(*view, frame, box[k]);
                caret.left = std::min(caret.left, corners[k].x);
                caret.top = std::min(caret.top, corners[k].y);
                caret.right = std::max(caret.right, corners[k].x);
                caret.bottom = std::max(caret.bottom, corners[k].y);
            }
            seam::ZoomToRect(view, caret);
        }
    }
    return frame;
}
