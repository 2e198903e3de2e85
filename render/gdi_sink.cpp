/*
 * Gathers each path as one flat device polygon in current_ and, when the path ends, routes it to
 * one of three places: the clip being collected, the polygons waiting to be cut by the active
 * clip, or the subclass's drawing calls. Subpaths of a compound path wait in a list until their
 * object ends, because their even-odd region needs all of them. Handlers read the base class's
 * state before forwarding a call that may change it, and leave the polygon state alone while the
 * base is recording.
 */
#include "render/gdi_sink.h"

#include <utility>

#include "core/failure_frames.h"
#include "core/fixed_segment.h"
#include "drawing/format/tagged_attr.h"

namespace {

// Walks entries in fill mode (runs of compound members as their even-odd
// polygons, other entries as they are) or in stroke mode (every entry's own
// polygon).
template <class Visit>
void ForEachFillPolygon(const std::vector<GdiPathEntry>& entries, Visit visit) {
    // A run opens at any compound member and closes before a plain entry or the next firstSubpath.
    // Entries flagged (member, first) as (1,1), (1,0), (0,0), (1,1) give a run of two, one plain
    // polygon and a run of one, so neighbouring compound paths never share an even-odd region.
    for (std::size_t i = 0; i < entries.size();) {
        if (!entries[i].compoundMember) {
            visit(entries[i].polygon);
            ++i;
            continue;
        }
        GdiPolygonList run{entries[i].polygon};
        std::size_t j = i + 1;
        while (j < entries.size() && entries[j].compoundMember && !entries[j].firstSubpath) {
            run.push_back(entries[j].polygon);
            ++j;
        }
        for (const GdiPolygon& polygon : EvenOddPolygons(run)) visit(polygon);
        i = j;
    }
}

// Carries the destination through FlattenSegment's untyped refcon. The pointer is borrowed from
// current_, so it must not outlive the flattening call.
struct FlatTarget {
    GdiPolygon* polygon;
};

void AppendFlatPoint(RFixedPoint point, void* refcon) { static_cast<FlatTarget*>(refcon)->polygon->push_back(point); }

}  // namespace

void TGdiSink::BeginDocument(const TBoundsAttr& bounds) {
    if (!IsRecording()) {
        compoundEntries_.clear();
        clipEntries_.clear();
        current_.reset();
        collectingClip_ = clipActive_ = clipFailed_ = 0;
        clipDepth_ = 0;
        outerClips_.clear();
    }
    TOutputSink::BeginDocument(bounds);
}

void TGdiSink::EndDocument() {
    if (!IsRecording()) {
        current_.reset();
        compoundEntries_.clear();
        clipEntries_.clear();
        pending_.clear();
    }
    TOutputSink::EndDocument();
}

void TGdiSink::BeginObject(const TObjectAttr& attributes) {
    const bool recording = IsRecording();
    TOutputSink::BeginObject(attributes);
    // The first test covers a recording already under way, the second one that the base call has
    // just started; in both cases the clip state must stay as it is.
    if (recording || IsRecording()) return;
    // A clipping group met while a clip is still being collected opens no clip of its own; its
    // paths join the outer collection, and clipDepth_ keeps naming the outer group.
    if (attributes.mode == kObjectClipGroup && !collectingClip_) {
        // Inside an active clip the new group's clip will be cut by it; the
        // outer clip comes back when the group ends.
        if (clipDepth_ != 0) outerClips_.push_back({std::move(clipPolygons_), clipActive_, clipDepth_});
        // The vector may just have been moved from, which leaves its contents unspecified, so it
        // is cleared before reuse.
        clipPolygons_.clear();
        // Taken after the base call, so that EndObject can recognise this same group by comparing
        // ObjectDepth() before it forwards its own call.
        clipDepth_ = ObjectDepth();
        collectingClip_ = 1;
        clipActive_ = 0;
        clipEntries_.clear();
        pending_.clear();
    }
}

void TGdiSink::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    const bool recording = IsRecording();
    if (!recording) {
        RFixedPoint device;
        MapToDevice(point, device);
        current_.emplace(GdiPolygon{device});
    }
    TOutputSink::MoveTo(point, style);
    // The style needs an expansion: this path arrives again when it replays.
    if (!recording && IsRecording()) current_.reset();
}

void TGdiSink::AppendPoint(RFixedPoint device) {
    if (current_) current_->push_back(device);
}

void TGdiSink::LineTo(const RFixedPoint& point) {
    if (!IsRecording() && current_) {
        RFixedPoint device;
        MapToDevice(point, device);
        AppendPoint(device);
    }
    TOutputSink::LineTo(point);
}

void TGdiSink::QuadTo(const RFixedPoint& control, const RFixedPoint& end) {
    if (!IsRecording() && current_) {
        RFixedSegment segment;
        segment.type = RFixedSegment::kQuadratic;
        MapToDevice(CurrentPoint(), segment.points[0]);
        MapToDevice(control, segment.points[1]);
        MapToDevice(end, segment.points[2]);
        FlatTarget target{&*current_};
        FlattenSegment(segment, AppendFlatPoint, &target);
    }
    TOutputSink::QuadTo(control, end);
}

void TGdiSink::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    if (!IsRecording() && current_) {
        RFixedSegment segment;
        segment.type = RFixedSegment::kCubic;
        MapToDevice(CurrentPoint(), segment.points[0]);
        MapToDevice(control1, segment.points[1]);
        MapToDevice(control2, segment.points[2]);
        MapToDevice(end, segment.points[3]);
        FlatTarget target{&*current_};
        FlattenSegment(segment, AppendFlatPoint, &target);
    }
    TOutputSink::CurveTo(control1, control2, end);
}

void TGdiSink::EndPath() {
    if (IsRecording()) {
        TOutputSink::EndPath();
        return;
    }
    // LineTo and the curve methods also ignore points while current_ is empty, so only a MoveTo
    // can start a polygon.
    if (!current_) return;  // no subpath: not even the element count moves
    GdiPolygon polygon = std::move(*current_);
    current_.reset();
    if (CompoundLevel() == 0) {
        if (collectingClip_) {
            clipEntries_.push_back({std::move(polygon), 0, static_cast<std::uint8_t>(ElementCount() == 0)});
            if (ClipLevel() == 1) FinishClip();
        } else if (clipActive_) {
            pending_.push_back(std::move(polygon));
            ClipAndDraw();
        } else {
            DrawPolygon(polygon);
        }
    } else {
        // Compound subpaths are only stored here, whichever list they go to; EndObject draws them
        // or finishes the clip once the set is complete.
        const auto first = static_cast<std::uint8_t>(CompoundIndex() == 1);
        if (collectingClip_) clipEntries_.push_back({std::move(polygon), 1, first});
        else if (clipActive_) pending_.push_back(std::move(polygon));
        else compoundEntries_.push_back({std::move(polygon), 1, first});
    }
    TOutputSink::EndPath();
}

void TGdiSink::EndObject() {
    if (IsRecording() || ObjectDepth() == 0) {
        TOutputSink::EndObject();
        return;
    }
    // The mode, levels and depth describe the object that is ending, so they are read before the
    // base call at the bottom closes it.
    const std::int32_t mode = CurrentObject().mode;
    const bool compoundEnd = mode == kObjectCompoundPath && CompoundLevel() == 1;
    const bool ownClipGroup = mode == kObjectClipGroup && ObjectDepth() == clipDepth_;
    // The order of these steps matters. A compound path that is itself the clip is skipped here,
    // since FinishClip draws it, and FinishClip sets clipActive_, so a group that ends along with
    // its clip is closed by EndClip in the same call.
    if (compoundEnd && !collectingClip_) {
        if (clipActive_) ClipAndDraw();
        else DrawCompound(compoundEntries_);
    }
    if (collectingClip_ && (ClipLevel() == 2 || ClipLevel() == 1)) FinishClip();
    if (clipActive_ && ownClipGroup) EndClip();
    if (compoundEnd) compoundEntries_.clear();
    TOutputSink::EndObject();
}

void TGdiSink::DrawPolygon(const GdiPolygon&) { RaiseError(kErrAbstractCall, 0); }
void TGdiSink::FillPolygon(const GdiPolygon&) { RaiseError(kErrAbstractCall, 0); }
void TGdiSink::StrokePolyline(const GdiPolygon&) { RaiseError(kErrAbstractCall, 0); }

void TGdiSink::DrawCompound(const std::vector<GdiPathEntry>& entries) {
    ForEachFillPolygon(entries, [&](const GdiPolygon& polygon) { FillPolygon(polygon); });
    for (const GdiPathEntry& entry : entries) StrokePolyline(entry.polygon);
}

void TGdiSink::FinishClip() {
    GdiPolygonList clip;
    ForEachFillPolygon(clipEntries_, [&](const GdiPolygon& polygon) { clip.push_back(polygon); });
    if (!outerClips_.empty() && outerClips_.back().active) {
        // A nested clip is what both clips let through, and so is its path.
        GdiPolygonList cut;
        for (const GdiPolygon& polygon : clip) {
            for (const GdiPolygon& outer : outerClips_.back().polygons) {
                // Each pair is guarded separately, so one failure loses only that pair's common
                // part. Two clip polygons against three outer ones make six calls.
                RGuarded([&] { IntersectPolygons(cut, polygon, outer); }, [&](RFailureFrame&) { clipFailed_ = 1; });
            }
        }
        for (const GdiPolygon& polygon : cut) FillPolygon(polygon);
        for (const GdiPolygon& polygon : cut) StrokePolyline(polygon);
        clipPolygons_ = std::move(cut);
    } else {
        for (const GdiPolygon& polygon : clip) FillPolygon(polygon);
        for (const GdiPathEntry& entry : clipEntries_) StrokePolyline(entry.polygon);
        clipPolygons_ = std::move(clip);
    }
    collectingClip_ = 0;
    // Set even when the cut came out empty: ClipAndDraw then has no clip polygon to loop over, and
    // the group's contents draw nothing.
    clipActive_ = 1;
}

void TGdiSink::ClipAndDraw() {
    // A compound path (several pending subpaths) is filled as its even-odd
    // region and outlined along its subpaths, as outside a clip; both are cut
    // by each clip polygon in turn.
    const bool compound = pending_.size() > 1;
    const GdiPolygonList fills = compound ? EvenOddPolygons(pending_) : pending_;
    for (const GdiPolygon& clip : clipPolygons_) {
        RGuarded(
            [&] {
                // Both sets of intersections are complete before the first drawing call, so a
                // failed intersection leaves nothing half drawn for this clip polygon, and the
                // loop goes on with the next one.
                GdiPolygonList filled;
                for (const GdiPolygon& polygon : fills) IntersectPolygons(filled, polygon, clip);
                GdiPolygonList outlined;
                if (compound) {
                    for (const GdiPolygon& polygon : pending_) IntersectPolygons(outlined, polygon, clip);
                }
                for (const GdiPolygon& polygon : filled) FillPolygon(polygon);
                // For a single path the filled pieces are also its outline. A compound path is
                // outlined from its original subpaths, because the even-odd split may have cut
                // them into different polygons.
                for (const GdiPolygon& polygon : compound ? outlined : filled) StrokePolyline(polygon);
            },
            [&](RFailureFrame&) { clipFailed_ = 1; });
    }
    pending_.clear();
}

// Discards whatever the group left waiting, then restores the interrupted clip together with its
// depth, so the outer group's own end is still recognised. With no outer clip, depth 0 tells
// BeginObject that there is nothing to save.
void TGdiSink::EndClip() {
    clipEntries_.clear();
    pending_.clear();
    clipActive_ = 0;
    clipDepth_ = 0;
    if (!outerClips_.empty()) {
        clipPolygons_ = std::move(outerClips_.back().polygons);
        clipActive_ = outerClips_.back().active;
        clipDepth_ = outerClips_.back().depth;
        outerClips_.pop_back();
    }
}
