// Drawing groups, layers and clipping groups, and the PostScript path text of
// groups and layers.
#include <memory>

#include "core/stream.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "render/clip.h"

namespace {

// Flags a clipping group keeps from its children: the device bounds frame
// and 0x10, which no component draws by.
constexpr std::uint32_t kGroupOnlyFlags = drawflag::kDeviceBounds | 0x10;

// Draws every child whose selection state is not 0.
void DrawSelectedChildren(GraphComp* first, ViewTransform* view, const DeviceRect& update, std::uint32_t flags,
                          const DeviceRect* second) {
    for (GraphComp* c = first; c; c = c->next)
        if (c->IsSelected() != 0) c->DrawComp(view, update.left, update.top, update.right, update.bottom, flags,
                                              second, -1);
}

bool IsClippingGroup(const GraphComp& c) { return c.TypeCode() == comptype::kGroupEffect; }

// The content of a clipping group, in order: leaves directly, plain groups
// and layers entered (a hidden layer skipped), clipping groups drawn whole
// through their own drawing, so that their content lies inside their clip
// as well as this one.
void DrawClippedContent(GraphComp* first, GraphComp* stop, ViewTransform* view, const DeviceRect& update,
                        std::uint32_t flags, const DeviceRect* second) {
    for (GraphComp* c = first; c && c != stop; c = c->next) {
        if (comptype::IsGroupFamily(c->TypeCode()) && !IsClippingGroup(*c)) {
            const auto* layer = c->TypeCode() == comptype::kLayer ? dynamic_cast<Layer*>(c) : nullptr;
            if (layer && !layer->visible) continue;
            if (GraphComp** children = ChildSlot(c)) DrawClippedContent(*children, nullptr, view, update, flags, second);
            continue;
        }
        c->DrawComp(view, update.left, update.top, update.right, update.bottom, flags, second, -1);
    }
}

// The clip path's paint kinds as they were, put back on every way out (the
// drawing changes only the kinds, never the paints).
class PaintKindsBack {
public:
    explicit PaintKindsBack(GraphComp& c) : c_(c), saved_(c.attr.paintFlags) {}
    ~PaintKindsBack() { c_.attr.paintFlags = saved_; }
    PaintKindsBack(const PaintKindsBack&) = delete;
    PaintKindsBack& operator=(const PaintKindsBack&) = delete;

private:
    GraphComp& c_;
    std::uint16_t saved_;
};

// The abort flag of the drawing kept aside for a walk that is no drawing.
class AbortAside {
public:
    AbortAside() : saved_(gDrawAbort) { gDrawAbort = false; }
    ~AbortAside() { gDrawAbort = saved_; }
    AbortAside(const AbortAside&) = delete;
    AbortAside& operator=(const AbortAside&) = delete;

private:
    bool saved_;
};

// The clip in force on entry, restored and deleted on every way out.
class ClipBack {
public:
    ClipBack() : clip_(GetCurrentClip()) {}
    ~ClipBack() {
        if (clip_) RestoreClip(clip_.get());
    }
    ClipBack(const ClipBack&) = delete;
    ClipBack& operator=(const ClipBack&) = delete;

private:
    std::unique_ptr<xClip> clip_;
};

}  // namespace

std::int32_t GroupComp::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom, std::uint32_t flags, const DeviceRect* second, std::int32_t) {
    const DeviceRect update{left, top, right, bottom};
    if (!view || !IsCompInDrawing(*this, *view, update, second)) return -1;
    if (!(flags & drawflag::kMarksOnly)) {
        AlertMsg("GroupComp->DrawComp() should not be called.");
        return -1;
    }
    DrawSelectedChildren(firstChild, view, update, flags & ~drawflag::kDeviceBounds, second);
    return -1;
}

std::int32_t Layer::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom, std::uint32_t flags, const DeviceRect* second, std::int32_t resume) {
    if (!visible) return -1;
    return GroupComp::DrawComp(view, left, top, right, bottom, flags, second, resume);
}

std::int32_t GroupEffect::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                   std::int32_t bottom, std::uint32_t flags, const DeviceRect* second,
                                   std::int32_t) {
    const DeviceRect update{left, top, right, bottom};
    if (!view || !firstChild || !IsCompInDrawing(*this, *view, update, second)) return -1;
    const std::uint32_t handed = flags & ~kGroupOnlyFlags;
    if (flags & drawflag::kMarksOnly) {
        DrawSelectedChildren(firstChild, view, update, handed, second);
        return -1;
    }
    GraphComp* clipPath = firstChild;
    while (clipPath->next) clipPath = clipPath->next;
    {
        ClipBack clipBack;
        // The abort flag answers for this clip alone.
        gDrawAbort = false;
        if (comptype::IsPathFamily(clipPath->TypeCode())) {
            PaintKindsBack back(*clipPath);
            clipPath->attr.SetStrokeKind(GraphAttr::kStrokeNone);
            clipPath->attr.SetFillKind(GraphAttr::kFillClip);
            clipPath->DrawComp(view, left, top, right, bottom, handed, second, -1);
        }
        if (!gDrawAbort) DrawClippedContent(firstChild, clipPath, view, update, handed, second);
    }
    gDrawAbort = false;
    PaintKindsBack back(*clipPath);
    clipPath->attr.SetFillKind(GraphAttr::kFillNone);
    clipPath->DrawComp(view, left, top, right, bottom, handed, second, -1);
    return -1;
}

std::int32_t GroupComp::WritePSPath(RStream& stream, int option) {
    // The abort flag belongs to the drawing: one left by an earlier drawing
    // must not cut this text short, and the walk leaves the flag as it was.
    AbortAside aside;
    stream.WriteCString("gs\n");
    for (GraphComp* c = firstChild; c && !gDrawAbort; c = c->next) c->WritePSPath(stream, option);
    stream.WriteCString("gr\n");
    return 0;
}

std::int32_t Layer::WritePSPath(RStream& stream, int option) {
    if (!visible) return 0;
    return GroupComp::WritePSPath(stream, option);
}
