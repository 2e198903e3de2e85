/*
 * Lets the user drag and select the anchors that path nodes carry, shown as markers along the
 * document's line y = 0 across the page width. CollectMarkers builds the markers from the nodes'
 * anchor lists, and each gesture that changes tags or anchors has to be followed by another
 * collection. A press goes through HitTest, which either starts a marker drag or narrows the
 * selection; Drag and TrackMarker move the marker, and Release writes the new anchor through
 * ApplyAnchor and SetAnchorOnPath. While draggedMarker is not negative it indexes markers, so the
 * list must not be rebuilt until the drag ends. Markers are drawn by inversion, so a second
 * identical draw takes one off the screen.
 */
#include "editing/tools/anchor_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/undo_list.h"
#include "editing/view/editing_view.h"
#include "render/icon_bitmap.h"
#include "render/port.h"
#include "render/port_bits.h"

namespace {

constexpr int kAnchorAction = 46;
// These are values of AnchorList::count that name a form and need no point: -1 reads as position
// 0.0 and -2 as 1.0. A count of 0 is treated throughout as no anchor.
constexpr std::int16_t kAnchorStart = -1;
constexpr std::int16_t kAnchorEnd = -2;
// A marker is hit within this many pixels on both axes.
constexpr std::int32_t kAnchorMarkerReach = 10;
// A marker drag is a move once the pointer went more than this far.
constexpr std::int32_t kAnchorMoveThreshold = 4;
// The marker snaps to the page's ends within this many pixels.
constexpr double kAnchorSnapPixels = 5.0;

// An all-zero rectangle counts as empty here, while AnchorUnite only takes left > right as empty.
// Callers that may hold an all-zero rectangle must test it here first, or the union would stretch
// to the device origin.
bool AnchorRectEmpty(const DeviceRect& r) {
    return r.left > r.right || (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
}

// An empty r leaves the union alone, and an empty target is replaced rather than widened, so a
// union can start from an empty rectangle.
void AnchorUnite(DeviceRect& into, const DeviceRect& r) {
    if (r.left > r.right) return;
    if (into.left > into.right) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// The position along the stroke a form stands for.
double AnchorPosition(const AnchorList& list) {
    // A fraction whose point array is empty, and a count not listed here, both read as the end of
    // the stroke.
    switch (list.count) {
        case kAnchorStart: return 0.0;
        case kAnchorEnd: return 1.0;
        case AnchorList::kSinglePointB: return list.points.Empty() ? 1.0 : double{list.points[0].x};
        default: return 1.0;
    }
}

// The form a position along the stroke is made as: the start and the end
// by themselves, anything between as the fraction.
AnchorList AnchorAt(double t) {
    // The inverse of AnchorPosition: 0.25 becomes a fraction with the point (0.25, 0), while 1.0
    // becomes the end form with no point. The fraction is stored as a float, so later comparisons
    // need a tolerance.
    AnchorList list;
    if (IsFuzzyZero(t, gFuzzy5e10)) {
        list.count = kAnchorStart;
    } else if (IsFuzzyZero(t - 1.0, gFuzzy5e10)) {
        list.count = kAnchorEnd;
    } else {
        list.count = AnchorList::kSinglePointB;
        list.points = GeomArray<PathPoint>::Make(1);
        if (!list.points.Empty()) {
            list.points[0].x = static_cast<float>(t);
            list.points[0].y = 0.0f;
            list.points[0].flags = 0;
        }
    }
    return list;
}

// The stricter equality of the tagging: the fraction's point on both axes.
bool SameAnchorStrictly(const AnchorList& a, const AnchorList& b) {
    // Forms other than the fraction match on the count alone. Two fractions that both lack their
    // point are equal; one with and one without are not.
    if (a.count != b.count) return false;
    if (a.count != AnchorList::kSinglePointB) return true;
    if (a.points.Empty() || b.points.Empty()) return a.points.Empty() && b.points.Empty();
    return IsFuzzyZero(double{a.points[0].x} - b.points[0].x, gFuzzy5e12) &&
           IsFuzzyZero(double{a.points[0].y} - b.points[0].y, gFuzzy5e12);
}

// Stands in for a missing list, so callers can read count without a null test and see 0.
const AnchorList kNoAnchorList{};

// The reference may point into the path's own list, so take a Copy before changing that path's
// anchors if the old value is still needed.
const AnchorList& NodeAnchor(const PathComp& path, std::int32_t node) {
    const AnchorList* list = path.AnchorListOf(node);
    return list ? *list : kNoAnchorList;
}

}  // namespace

// Looser than SameAnchorStrictly: only the first point's x is compared and y is ignored. Two
// counts of 0 are equal, which lets a search for "no anchor" match nodes that have none.
bool AnchorEquals(const AnchorList& a, const AnchorList& b) {
    if (a.count != b.count) return false;
    if (a.count == kAnchorStart || a.count == kAnchorEnd || a.count == 0) return true;
    const bool aHas = !a.points.Empty(), bHas = !b.points.Empty();
    if (!aHas || !bHas) return aHas == bHas;
    return IsFuzzyZero(double{a.points[0].x} - b.points[0].x, gFuzzy5e10);
}

// Control points follow the node they shape, so tagging a curve's end also covers its handles. A
// first control belongs to the node before it and a second control to the node after it. With no
// tags at all the whole path counts as tagged, so any valid index gives true.
bool IsNodeOrOwnerTagged(const PathComp& path, std::int32_t node) {
    if (node < 0 || node >= path.NodeCount()) return false;
    if (path.tagCount == 0 || path.IsNodeTagged(node)) return true;
    const PathPoint* nodes = path.Nodes();
    switch (nodes[node].Type()) {
        case pointtype::kControl1: return node > 0 && path.IsNodeTagged(node - 1);
        case pointtype::kControl2: {
            const std::int32_t next = node + 1;
            if (next >= path.NodeCount()) return false;
            // A closing node stands for its segment's first node, so the control before it follows
            // the tag of that first node.
            if (nodes[next].Type() != pointtype::kClosing) return path.IsNodeTagged(next);
            std::int32_t first = 0, end = 0;
            if (path.FindSegmentOfNode(next, &first, &end) < 0) return false;
            return path.IsNodeTagged(first);
        }
        default: return false;
    }
}

AnchorTool::AnchorTool(const char* toolName) : SelectionTool(toolName, kSelectNodes) {
    // The tool owns both bitmaps from here until the destructor deletes them.
    noHandles = 1;
    selectedBitmap_ = MakeIconBitmap(kSelectedMarkerIcon);
    plainBitmap_ = MakeIconBitmap(kMarkerIcon);
}

AnchorTool::~AnchorTool() {
    if (selectedBitmap_) DeleteObject(selectedBitmap_);
    if (plainBitmap_) DeleteObject(plainBitmap_);
}

void AnchorTool::PageSize(double& w, double& h) const {
    // Without a view or document the page measures 1 x 1, so a position along the stroke and a
    // document x are then the same number.
    w = h = 1.0;
    const DocInfo* document = view ? view->CurrentDocInfo() : nullptr;
    if (!document) return;
    w = document->paperWidth;
    h = document->paperHeight;
}

DevicePoint AnchorTool::MarkerPoint(double t) const {
    double w = 1.0, h = 1.0;
    PageSize(w, h);
    // On a page 600 wide, t = 0.25 gives the document point (150, 0), which the view then maps to
    // the device.
    return ToDevice(FloatPoint{static_cast<float>(t * w), 0.0f});
}

template <class Visit>
void AnchorTool::ForEachEditablePath(Visit&& visit) {
    // Enters groups and passes over components that are not paths. The callback may change
    // selection, tags and anchors, as the callers here do.
    if (!view) return;
    EditableCompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next())
        if (auto* path = dynamic_cast<PathComp*>(c)) visit(*path);
}

// ---- Markers ----

void AnchorTool::CollectMarkers() {
    markers.clear();
    if (!view) return;
    // Walks with CompIter and not the editable walk that the changing methods use, so a marker can
    // also stand for a path those methods leave alone.
    CompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path || !path->HasAnchorLists()) continue;
        // A selected path without tags is selected as a whole, so each anchor on it counts as
        // selected.
        const bool whole = path->IsSelected() != 0 && path->tagCount == 0;
        for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
            const AnchorList& list = NodeAnchor(*path, i);
            if (list.count == 0) continue;
            const double t = AnchorPosition(list);
            const std::uint8_t flag = whole || path->IsNodeTagged(i) ? 0 : 1;
            // Nodes at the same position share one marker. Its flag becomes 0 as soon as one of
            // them is selected and stays 1 otherwise: three nodes at 0.5 with one tagged give a
            // single marker at 0.5 with flag 0.
            auto same = std::find_if(markers.begin(), markers.end(),
                                     [t](const Marker& m) { return IsFuzzyZero(m.t - t, gFuzzy5e10); });
            if (same == markers.end())
                markers.push_back(Marker{t, flag});
            else if (flag == 0)
                same->flag = 0;
        }
    }
}

void AnchorTool::DrawMarker(HBITMAP bitmap, DevicePoint at, const DeviceRect* clip) {
    // SRCINVERT makes drawing its own undo, but only with the same bitmap at the same point. Code
    // that erases must therefore run before offPage or markerScreen changes.
    DrawIconBitmap(bitmap, at, kMarkerSize, SRCINVERT, clip);
}

void AnchorTool::DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    SelectionToolBase::DrawFeedback(left, top, right, bottom);
    if (!activated) return;
    const DeviceRect clip{left, top, right, bottom};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // Once detached, the dragged marker is drawn and erased by Drag. Drawing it here as well
        // would invert it twice and make it vanish.
        if (markerDetached_ && static_cast<std::int32_t>(i) == draggedMarker) continue;
        const Marker& m = markers[i];
        DrawMarker(m.flag == 0 ? selectedBitmap_ : plainBitmap_, MarkerPoint(m.t), &clip);
    }
}

void AnchorTool::ComputeHandleRects() {
    // The marker boxes join both areas so that a redraw based on them also covers markers lying
    // away from the selected objects.
    for (const Marker& m : markers) {
        const DevicePoint p = MarkerPoint(m.t);
        const DeviceRect box{p.x - kMarkerSize / 2, p.y - kMarkerSize / 2, p.x + kMarkerSize / 2,
                             p.y + kMarkerSize / 2};
        AnchorUnite(selDeviceRect, box);
        AnchorUnite(feedbackArea, box);
    }
    SelectionToolBase::ComputeHandleRects();
}

void AnchorTool::Activate(TEditingView* newView) {
    SelectionToolBase::Activate(newView);
    if (!newView) return;
    noHandles = 1;
    CollectMarkers();
    UpdateSelection(true);
    // An index left from an earlier gesture would not fit the list just collected.
    draggedMarker = -1;
}

void AnchorTool::Deactivate() {
    if (draggedMarker >= 0) {
        // No port is pushed here: the marker is taken off by a redraw.
        if (markerDetached_ && view) {
            constexpr std::int32_t half = kMarkerSize / 2;
            view->InvalidateArea(
                DeviceRect{markerScreen.x - half, markerScreen.y - half, markerScreen.x + half, markerScreen.y + half},
                0, false);
        }
        // TrackMarker has overwritten the dragged marker's t, so the markers are rebuilt from the
        // anchors, which the unfinished drag has not changed.
        draggedMarker = -1;
        markerDetached_ = false;
        currentAnchor.Clear();
        CollectMarkers();
        UpdateSelection(true);
    }
    SelectionToolBase::Deactivate();
}

// ---- The press ----

std::int32_t AnchorTool::HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                                 bool onlySelected) {
    // A drag still open at a new press is dropped first, since the search below may start another
    // one.
    if (draggedMarker >= 0) AbandonMarkerDrag();
    // Selected markers (flag 0) are tried before plain ones, so where two overlap the selected one
    // is taken. Only a selected marker starts a drag; a plain one just selects its nodes, and
    // draggedMarker stays -1.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < markers.size(); ++i) {
            if (markers[i].flag != pass) continue;
            const DevicePoint p = MarkerPoint(markers[i].t);
            // Both distances must be below the reach: 9 pixels off is a hit, 10 is not.
            if (std::abs(p.x - x) >= kAnchorMarkerReach || std::abs(p.y - y) >= kAnchorMarkerReach) continue;
            if (object) *object = nullptr;
            const auto index = static_cast<std::int32_t>(i);
            if (pass == 1) {
                // Only what can be edited is taken: a locked layer's paths
                // must not join the selection the next drag changes.
                if (view) view->objects.SelectAllEditable(nullptr, true);
                SelectNodesAtMarker(index);
            } else {
                draggedMarker = index;
                moved = offPage = markerDetached_ = false;
                markerScreen = p;
                // Keeps the marker from jumping to the pointer: with the marker at x 200 and the
                // press at 203 the offset is -3, so a pointer at 250 puts it at 247.
                markerGrab = DevicePoint{p.x - x, p.y - y};
                currentAnchor = AnchorAt(markers[i].t);
            }
            return kHitTopLeft;
        }
    }
    return SelectionToolBase::HitTest(x, y, object, ref, onlySelected);
}

void AnchorTool::AbandonMarkerDrag() {
    // Inverts the marker away with the bitmap it was last drawn with. If it was never detached,
    // the feedback still shows it and nothing needs erasing.
    if (markerDetached_) DrawMarker(offPage ? plainBitmap_ : selectedBitmap_, markerScreen, nullptr);
    draggedMarker = -1;
    markerDetached_ = false;
    currentAnchor.Clear();
    // The dragged marker's position was the drag's: it comes back from the
    // anchors, and its place is drawn again.
    CollectMarkers();
    UpdateSelection(true);
}

void AnchorTool::PressObject() {
    if (!view || !hitObject) return;
    // The area is kept from before the change, so the redraw at the end also covers what the old
    // selection occupied.
    const DeviceRect kept = feedbackArea;
    auto* path = dynamic_cast<PathComp*>(hitObject);
    if (!path) {
        view->objects.SelectAll(nullptr, false);
    } else if (!path->HasAnchorLists()) {
        path->UntagAllNodes(0);
        path->Select(true);
        path->TagAllNodes(0);
    } else {
        // Read before the others are deselected and this path is selected again, because only a
        // press on an already selected path extends to other paths.
        const bool wasSelected = path->IsSelected() != 0;
        DeselectOthers(path);
        if (wasSelected) {
            // The nodes of other paths anchored where any node of this one
            // is are tagged with them, every anchor of the path together.
            std::vector<AnchorList> anchors;
            // Collects each distinct anchor once: nodes at start, start and end give two entries.
            // A count of 0 is skipped, so nodes without an anchor never pull in other paths.
            for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
                const AnchorList& list = NodeAnchor(*path, i);
                if (list.count >= 0) continue;
                if (std::none_of(anchors.begin(), anchors.end(),
                                 [&](const AnchorList& a) { return SameAnchorStrictly(a, list); }))
                    anchors.push_back(list.Copy());
            }
            ForEachEditablePath([&](PathComp& other) {
                if (&other == path) return;
                for (const AnchorList& a : anchors) TagNodesWithAnchor(other, a);
            });
        }
        // The path's own tags are rebuilt last, leaving only its taggable nodes that carry an
        // anchor.
        path->UntagAllNodes(0);
        path->Select(true);
        for (std::int32_t i = 0; i < path->NodeCount(); ++i)
            if (NodeAnchor(*path, i).count != 0 && path->IsTaggableNode(i)) path->TagNode(i, 0);
    }
    UpdateSelection(true);
    RedrawSelectionAround(kept);
}

void AnchorTool::PressNode() {
    if (!view || !hitObject) return;
    const DeviceRect kept = feedbackArea;
    auto* path = dynamic_cast<PathComp*>(hitObject);
    const std::int32_t n = hitRef.node;
    if (shiftDown) {
        hitObject->ToggleTagNode(n, 0);
    } else {
        const bool tagged = hitObject->IsNodeTagged(n);
        // An untagged node becomes the only tagged one, unless the object is selected as a whole;
        // then neither branch runs and the whole selection stays.
        if (!tagged && (hitObject->IsSelected() == 0 || hitObject->tagCount > 0)) {
            DeselectOthers(hitObject);
            hitObject->UntagAllNodes(0);
            hitObject->TagNode(n, 0);
        } else if (tagged && path && path->HasAnchorLists() && NodeAnchor(*path, n).count < 0) {
            // The anchor is copied before the walk, which also visits the pressed path and clears
            // its tags before tagging by anchor.
            const AnchorList anchor = NodeAnchor(*path, n).Copy();
            EditableCompIter walk;
            for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
                auto* other = dynamic_cast<PathComp*>(c);
                if (!other) {
                    if (c->IsSelected() != 0) c->Select(false);
                    continue;
                }
                other->UntagAllNodes(0);
                TagNodesWithAnchor(*other, anchor);
            }
        }
        hitObject->Select(true);
    }
    UpdateSelection(true);
    RedrawSelectionAround(kept);
}

// ---- The marker drag ----

void AnchorTool::TrackMarker(std::int32_t x, std::int32_t y) {
    if (draggedMarker < 0 || static_cast<std::size_t>(draggedMarker) >= markers.size()) return;
    double w = 1.0, h = 1.0;
    PageSize(w, h);
    const FloatPoint d = ToDocument(DevicePoint{x + markerGrab.x, y + markerGrab.y});
    double px = d.x;
    const double scale = view && view->xScale != 0.0 ? std::fabs(view->xScale) : 1.0;
    // The pixel distance is turned into document units: at scale 2 the snap reaches 2.5 units, so
    // on a page 600 wide x = 598 goes to 600.
    const double snap = kAnchorSnapPixels / scale;
    if (std::fabs(px) < snap)
        px = 0.0;
    else if (std::fabs(px - w) < snap)
        px = w;
    // A move needs more than 4 pixels on at least one axis. Once moved is set it stays set, so
    // returning to the start does not turn the drag back into a click.
    if (!moved && std::abs(x - pressDevice.x) <= kAnchorMoveThreshold &&
        std::abs(y - pressDevice.y) <= kAnchorMoveThreshold)
        return;
    moved = true;
    // Vertical movement does not shift the marker, which stays on y = 0. It only decides whether
    // the pointer is further from that line than the page height, in which case Release removes
    // the anchor.
    offPage = std::fabs(double{d.y}) > h;
    markerScreen = ToDevice(FloatPoint{static_cast<float>(px), 0.0f});
    // The list entry itself is updated, because Release reads the new position from it.
    markers[static_cast<std::size_t>(draggedMarker)].t = w != 0.0 ? px / w : 0.0;
}

void AnchorTool::ViewScrolled(std::int32_t dx, std::int32_t dy) {
    SelectionToolBase::ViewScrolled(dx, dy);
    // The marker on the screen moves with the scrolled content, so its recorded point must follow
    // or the next inversion would miss it.
    if (draggedMarker >= 0) markerScreen = DevicePoint{markerScreen.x + dx, markerScreen.y + dy};
}

void AnchorTool::Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) {
    if (draggedMarker < 0) {
        SelectionToolBase::Drag(x, y, pressure, phase);
        return;
    }
    // Bit 1 erases and tracks, bit 2 draws. The first erase removes the copy DrawFeedback drew: a
    // draggable marker has flag 0 and offPage starts false, so both use the selected bitmap.
    if (phase & 1) {
        DrawMarker(offPage ? plainBitmap_ : selectedBitmap_, markerScreen, nullptr);
        markerDetached_ = true;
        TrackMarker(x, y);
    }
    if (phase & 2) DrawMarker(offPage ? plainBitmap_ : selectedBitmap_, markerScreen, nullptr);
}

void AnchorTool::Release(std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (draggedMarker < 0) {
        SelectionToolBase::Release(x, y, pressure);
        // The base tool's gesture may have changed the selection, and with it the marker flags.
        CollectMarkers();
        UpdateSelection(true);
        return;
    }
    if (!view) return;
    // A moved marker comes off the screen here; the redraw below draws the
    // markers where the anchors now put them. A click leaves the marker
    // where the feedback shows it.
    if (moved) DrawMarker(offPage ? plainBitmap_ : selectedBitmap_, markerScreen, nullptr);
    // Tracks the release point only after the erase above, which needs the old markerScreen and
    // offPage.
    TrackMarker(x, y);
    if (!moved) {
        // A click without a move selects by anchor: each editable component is deselected first,
        // then TagNodesWithAnchor selects again the paths that have a match.
        EditableCompIter walk;
        for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
            c->Select(false);
            if (auto* path = dynamic_cast<PathComp*>(c)) {
                path->UntagAllNodes(0);
                TagNodesWithAnchor(*path, currentAnchor);
            }
        }
    } else {
        // Off the page the anchor applied is an empty list, which clears the nodes. The old anchor
        // limits the change to selected nodes that sat at this marker when it was pressed.
        AnchorList anchor = offPage ? AnchorList{} : AnchorAt(markers[static_cast<std::size_t>(draggedMarker)].t);
        ApplyAnchor(anchor, &currentAnchor);
        anchor.Clear();
        currentAnchor.Clear();
        // Must run before CollectMarkers, while the index still refers to the entry holding the
        // dragged position.
        SelectNodesAtMarker(draggedMarker);
    }
    RememberUndoState();
    gestureOpen_ = false;
    draggedMarker = -1;
    markerDetached_ = false;
    CollectMarkers();
    UpdateSelection(true);
}

// ---- Selecting by anchor ----

void AnchorTool::TagNodesWithAnchor(PathComp& path, const AnchorList& anchor) {
    // Only adds tags and never removes any, so callers clear the old ones first when they want an
    // exact match. A path is selected only if one of its nodes matches.
    if (!path.HasAnchorLists() || anchor.count >= 0) return;
    for (std::int32_t i = 0; i < path.NodeCount(); ++i) {
        if (!path.IsTaggableNode(i) || !SameAnchorStrictly(NodeAnchor(path, i), anchor)) continue;
        path.TagNode(i, 0);
        path.Select(true);
    }
}

// Narrows the present selection to nodes with the marker's anchor; a path that is not selected is
// never added.
void AnchorTool::SelectNodesAtMarker(std::int32_t index) {
    if (!view || index < 0 || static_cast<std::size_t>(index) >= markers.size()) return;
    view->SetUndoAction(kAnchorAction);
    AnchorList anchor = AnchorAt(markers[static_cast<std::size_t>(index)].t);
    ForEachEditablePath([&](PathComp& path) {
        if (path.IsSelected() == 0) return;
        if (path.tagCount == 0) {
            if (!path.HasAnchorLists()) {
                path.Select(false);
                return;
            }
            std::int32_t same = 0;
            for (std::int32_t i = 0; i < path.NodeCount(); ++i)
                if (AnchorEquals(NodeAnchor(path, i), anchor)) ++same;
            // If all nodes match, the path stays selected as a whole, without tags.
            if (same == path.NodeCount()) return;
            if (same == 0) {
                path.Select(false);
                return;
            }
            // Untagging needs explicit tags to work on. With 4 nodes of which 2 match, all 4 are
            // tagged here and the loop below removes 2.
            path.TagAllNodes(0);
        }
        for (std::int32_t i = 0; i < path.NodeCount(); ++i)
            if (path.IsNodeTagged(i) && !AnchorEquals(NodeAnchor(path, i), anchor)) path.UntagNode(i, 0);
        // A selected path with no tags would read as wholly selected, so one that lost its last
        // tag must be deselected.
        if (path.tagCount == 0) path.Select(false);
    });
}

// ---- Setting anchors ----

void AnchorTool::SetAnchorOnPath(PathComp& path, const AnchorList& anchor, const AnchorList* old) {
    if (!view || path.IsSelected() == 0) return;
    const std::int32_t n = path.NodeCount();
    // With an old anchor given, a path is left alone unless a selected node carries it. A path
    // without lists can match only if the old anchor is "none".
    if (old) {
        bool carries = false;
        if (!path.HasAnchorLists())
            carries = old->count == 0;
        else
            for (std::int32_t i = 0; i < n && !carries; ++i)
                carries = IsNodeOrOwnerTagged(path, i) && AnchorEquals(NodeAnchor(path, i), *old);
        if (!carries) return;
    }
    // Taken after the test, so untouched paths add no record, and before the lists are created, so
    // the snapshot shows the path as it was.
    view->RecordUndo(undorec::kSnapshot, &path, view->objects.head, view->objects.last);
    if (!path.HasAnchorLists()) path.ResizeAnchorLists(0);
    if (!path.HasAnchorLists()) return;
    // Which nodes take it is decided before any of them changes.
    std::vector<bool> takes(static_cast<std::size_t>(n), false);
    // The comparison with old reads the anchors that the later loops overwrite, so the answers are
    // stored first.
    for (std::int32_t i = 0; i < n; ++i)
        takes[static_cast<std::size_t>(i)] =
            IsNodeOrOwnerTagged(path, i) && (!old || AnchorEquals(NodeAnchor(path, i), *old));
    // The stroke's own anchor follows the reference node: the first node of
    // the last segment.
    if (path.TypeCode() == comptype::kStrokedPath) {
        // With segments of 4 and 3 nodes the reference is node 4. It is compared with old here,
        // before the node loop replaces its anchor.
        std::int32_t reference = 0;
        if (path.SegmentCount() > 1) {
            std::int32_t end = 0;
            if (path.FindSegmentOfNode(n - 1, &reference, &end) < 0) reference = 0;
        }
        MapDefn* mapping = path.attr.StrokeMapping();
        if (mapping && (path.tagCount == 0 || path.IsNodeTagged(reference)) &&
            (!old || AnchorEquals(NodeAnchor(path, reference), *old)))
            mapping->anchors = std::make_unique<AnchorList>(anchor.Copy());
    }
    for (std::int32_t i = 0; i < n; ++i)
        if (takes[static_cast<std::size_t>(i)])
            if (AnchorList* list = path.AnchorListOf(i)) *list = anchor.Copy();
    // Every segment ends on a copy of its first node's anchor.
    std::int32_t first = 0;
    // Runs after the nodes are set, so a segment's last node takes its first node's anchor even if
    // it was given another one just above. A segment of one node has nothing to copy.
    for (std::int32_t s = 0; s < path.SegmentCount(); ++s) {
        const std::int32_t count = path.SegmentNodeCount(s);
        if (count >= 2) {
            AnchorList* last = path.AnchorListOf(first + count - 1);
            const AnchorList* head = path.AnchorListOf(first);
            if (last && head) *last = head->Copy();
        }
        first += count;
    }
    // When no node keeps an anchor the lists are dropped, so HasAnchorLists again tells apart
    // paths that have anchors.
    bool anyLeft = false;
    for (std::int32_t i = 0; i < n && !anyLeft; ++i) anyLeft = NodeAnchor(path, i).count != 0;
    if (!anyLeft) path.ClearAnchorLists(-1);
    if (MapDefn* mapping = path.attr.StrokeMapping()) mapping->dirty = 1;
    path.InvalidateBounds();
}

void AnchorTool::ApplyAnchor(const AnchorList& anchor, const AnchorList* old) {
    if (!view) return;
    view->SetUndoAction(kAnchorAction);
    // A null old anchor means that the selected nodes take the new one whatever they had.
    ForEachEditablePath([&](PathComp& path) { SetAnchorOnPath(path, anchor, old); });
}

void AnchorTool::ApplyAnchorCommand(std::int16_t mode) {
    // Only the forms a file keeps as made: a count without its arrays would
    // be another form, or none, once read back.
    if (!view || (mode != 0 && mode != kAnchorStart && mode != kAnchorEnd && mode != AnchorList::kSinglePointB))
        return;
    // Kept from before the change, because the area redrawn below must cover both the old and the
    // new handles.
    const DeviceRect before = handleCentres;
    // The fraction form starts in the middle of the stroke, at 0.5. The other modes need no point,
    // so an empty list with its count set is enough, and mode 0 removes the anchors.
    AnchorList anchor = mode == AnchorList::kSinglePointB ? AnchorAt(0.5) : AnchorList{};
    anchor.count = mode;
    ApplyAnchor(anchor, nullptr);
    anchor.Clear();
    CollectMarkers();
    UpdateSelection(false);
    DeviceRect area = SelectionToolBase::kEmptyRect;
    if (!AnchorRectEmpty(before)) AnchorUnite(area, before);
    if (!AnchorRectEmpty(handleCentres)) AnchorUnite(area, handleCentres);
    if (!AnchorRectEmpty(area)) view->InvalidateArea(area, 0, true);
}
