/*
 * Paints a view's layers through small drawer objects, which a view's list keeps in phase order,
 * and reads such lists from resource streams. RegisterDrawerClasses sets up the shared drawers and
 * the object table; it has to run before a list is read that refers back to them. A list read then
 * adds shared drawers by reference and marks the ones it creates as owned. That flag decides
 * deletion: FreeIfOwned frees an owned drawer and leaves a shared one alone. When painting, a
 * drawer takes the port from the view, converts its rectangle to port coordinates and asks
 * LookAndFeel() for colours at that moment.
 */
#include "framework/views/drawers.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/platform/bevels.h"
#include "framework/platform/image.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/view.h"

// A class that appears twice is registered under two names, so a stream may use either one. Both
// entries have to stay as long as resources carry both names.
KESTRIN_REGISTER_CLASS(RDrawerList, "RDrawerList");
KESTRIN_REGISTER_CLASS(RDrawerList, "TAdornerList");
KESTRIN_REGISTER_CLASS(RMainDrawer, "RMainDrawer");
KESTRIN_REGISTER_CLASS(REraseDrawer, "REraseDrawer");
KESTRIN_REGISTER_CLASS(REraseDrawer, "RDefaultEraseDrawer");
KESTRIN_REGISTER_CLASS(RGrayDrawer, "RGrayDrawer");
KESTRIN_REGISTER_CLASS(RGrayDrawer, "TGrayBackgroundAdorner");
KESTRIN_REGISTER_CLASS(RMenuColorDrawer, "RMenuColorDrawer");
KESTRIN_REGISTER_CLASS(RWhiteDrawer, "RWhiteDrawer");
KESTRIN_REGISTER_CLASS(RWhiteDrawer, "TWhiteBackgroundAdorner");
KESTRIN_REGISTER_CLASS(RTextureDrawer, "RTextureDrawer");
KESTRIN_REGISTER_CLASS(RBorderGrayDrawer, "RBorderGrayDrawer");
KESTRIN_REGISTER_CLASS(RDimDrawer, "RDimDrawer");
KESTRIN_REGISTER_CLASS(RHiliteDrawer, "RHiliteDrawer");
KESTRIN_REGISTER_CLASS(RSelectionDrawer, "RSelectionDrawer");
KESTRIN_REGISTER_CLASS(RGrowBoxDrawer, "RGrowBoxDrawer");
KESTRIN_REGISTER_CLASS(RFrameDrawer, "RFrameDrawer");
KESTRIN_REGISTER_CLASS(RClippedFrameDrawer, "RClippedFrameDrawer");
KESTRIN_REGISTER_CLASS(RThinFrameDrawer, "RThinFrameDrawer");
KESTRIN_REGISTER_CLASS(RTabContentDrawer, "RTabContentDrawer");
KESTRIN_REGISTER_CLASS(RLineTopDrawer, "RLineTopDrawer");
KESTRIN_REGISTER_CLASS(RLineBottomDrawer, "RLineBottomDrawer");
KESTRIN_REGISTER_CLASS(RLineLeftDrawer, "RLineLeftDrawer");
KESTRIN_REGISTER_CLASS(RLineRightDrawer, "RLineRightDrawer");
KESTRIN_REGISTER_CLASS(R3DLineTopDrawer, "R3DLineTopDrawer");
KESTRIN_REGISTER_CLASS(R3DLineBottomDrawer, "R3DLineBottomDrawer");
KESTRIN_REGISTER_CLASS(R3DLineLeftDrawer, "R3DLineLeftDrawer");
KESTRIN_REGISTER_CLASS(R3DLineRightDrawer, "R3DLineRightDrawer");
KESTRIN_REGISTER_CLASS(RChiseledLineBottomDrawer, "RChiseledLineBottomDrawer");
KESTRIN_REGISTER_CLASS(RRoundRectDrawer, "RRoundRectDrawer");

// These stay null until RegisterDrawerClasses runs. One instance serves many views, so these
// drawers are unowned and IsSharedDrawer recognises them by address.
RDimDrawer* gDimDrawer = nullptr;
RMainDrawer* gMainDrawer = nullptr;
REraseDrawer* gEraseDrawer = nullptr;
RHiliteDrawer* gHiliteDrawer = nullptr;
RGrowBoxDrawer* gGrowBoxDrawer = nullptr;
RSelectionDrawer* gSelectionDrawer = nullptr;
// Also the mark that the shared drawers exist: RegisterDrawerClasses stops early once it is set.
RObjectTable* gDrawerObjectTable = nullptr;

namespace {

// Outset of an outside-pass drawer in the 3D and the flat look.
constexpr std::int16_t kOutset3D = 2;
constexpr std::int16_t kOutsetFlat = 1;

// The readers below need the typed calls of a resource stream; a stream of another kind raises
// kErrGeneral.
RResourceDataStream& DataStream(RStream& stream) {
    auto* data = dynamic_cast<RResourceDataStream*>(&stream);
    if (!data) RaiseError(kErrGeneral, 0);
    return *data;
}

template <class T>
T* MakeShared() {
    // Ownership is cleared because several lists may hold this instance; otherwise the first list
    // to free its drawers would delete it under the others.
    T* drawer = new T;
    drawer->SetOwned(false);
    return drawer;
}

void FillWith(RPort& port, const RRect16& rect, const RColorRGB16& color) {
    port.FillRectColor(rect, color.red, color.green, color.blue);
}

}  // namespace

// ---- RDrawer ------------------------------------------------------------------

void RDrawer::Read(RStream& stream) {
    RObject::Read(stream);
    RResourceDataStream& data = DataStream(stream);
    // The stream order is fixed: the identifier, then the owned byte. For a drawer created by
    // RDrawerList::Read the byte does not last, as the list sets the flag to true afterwards.
    data.ReadFourCharCode(identifier_.code).ReadByte(owned_);
}

// An owned drawer is gone when this returns, so a caller must have dropped its entries and
// finished using the pointer.
void RDrawer::FreeIfOwned(RView*) {
    if (owned_) delete this;
}

// The meaning of b and c depends on the direction: (true, 10, 40, 90) runs from h 10 to h 90 at v
// 40, while (false, 10, 40, 90) runs from v 40 to v 90 at h 10.
void RDrawer::DrawLine(RView& view, bool horizontal, std::int16_t a, std::int16_t b, std::int16_t c) {
    RPort* port = view.DrawingPort();
    if (horizontal) port->DrawLine(a, b, c, b);
    else port->DrawLine(a, b, a, c);
}

RRect16 RDrawer::ContentPortRect(RView& view) {
    RRect content;
    view.GetContentRect(content);
    return view.LocalToPortRect(content);
}

// Only pass 0 draws outside the content, so other passes keep the rectangle. A negative inset
// enlarges it: in the 3D look top 10, left 10, bottom 30, right 50 becomes 8, 8, 32, 52.
void RDrawer::OutsetForPass(RRect16& rect) const {
    if (pass_ != 0) return;
    const std::int16_t by = LookAndFeel().threeD ? kOutset3D : kOutsetFlat;
    rect.Inset({static_cast<std::int16_t>(-by), static_cast<std::int16_t>(-by)});
}

// ---- RDrawerList ---------------------------------------------------------------

int RDrawerList::ComparePhase(const Entry& a, const Entry& b) const {
    return a.phase > b.phase ? -1 : a.phase < b.phase ? 1 : 0;
}

void RDrawerList::Add(RDrawer* drawer, std::int8_t phase) {
    if (!drawer) return;
    const Entry entry{phase, drawer};
    // Only the same drawer in the same phase is a duplicate. A drawer may stand in the list once
    // per phase, which is why Remove and FreeDrawers deal with repeated pointers.
    for (const Entry& e : entries_)
        if (e.drawer == drawer && e.phase == phase) return;
    // Finds the first entry with a greater phase, so the list ascends and equal phases keep their
    // order of arrival. Adding phase 3 to 1, 3, 3, 5 puts it just before the 5.
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return ComparePhase(e, entry) < 0; });
    entries_.insert(at, entry);
}

// Indices are 1-based; 0, a negative index or one past the count gives null.
RDrawer* RDrawerList::DrawerAt(std::int32_t index) const {
    return index >= 1 && index <= Count() ? entries_[static_cast<std::size_t>(index - 1)].drawer : nullptr;
}

// Outside the list the answer is 0, which a real entry may have too, so check the index against
// Count() where the difference matters.
std::int8_t RDrawerList::PhaseAt(std::int32_t index) const {
    return index >= 1 && index <= Count() ? entries_[static_cast<std::size_t>(index - 1)].phase : 0;
}

bool RDrawerList::Holds(const RDrawer* drawer) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.drawer == drawer; });
}

void RDrawerList::Remove(RView* view, RDrawer* drawer, bool invalidate) {
    if (!drawer || !Holds(drawer)) return;
    // Entries of every phase go before the drawer is freed, so the list holds no dangling pointer.
    // InvalidateArea has to come before FreeIfOwned, since it still uses the drawer.
    std::erase_if(entries_, [&](const Entry& e) { return e.drawer == drawer; });
    if (invalidate && view) drawer->InvalidateArea(*view);
    drawer->FreeIfOwned(view);
}

void RDrawerList::FreeDrawers(RView* view) {
    std::vector<Entry> entries;
    // The list is emptied first, so code that runs during the deletions finds no entry pointing to
    // a freed drawer.
    entries.swap(entries_);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        RDrawer* drawer = entries[i].drawer;
        // A drawer listed in several phases is freed at its first place only: with A, B, A the
        // third entry finds A before it and is skipped. Only pointers are compared, so a freed
        // drawer is not touched.
        const bool seen = std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const Entry& e) { return e.drawer == drawer; });
        if (!seen) drawer->FreeIfOwned(view);
    }
}

void RDrawerList::Read(RStream& stream) {
    RObject::Read(stream);
    RResourceDataStream& data = DataStream(stream);
    std::uint16_t word = 0;
    std::uint32_t value = 0;
    // These values are read only to move past them; the next long overwrites value and is the
    // number of pairs.
    data.ReadBigEndianShort(word).ReadBigEndianShort(word).ReadBigEndianLong(value);
    data.ReadBigEndianLong(value);
    // A count above 0x7FFFFFFF turns negative here and is refused below. The product is taken in
    // 64 bits so that it cannot wrap: a count of 10 needs 30 bytes left, and 29 raise an error.
    const auto count = static_cast<std::int32_t>(value);
    // Each pair takes a phase byte and a tag at least.
    if (count < 0 || static_cast<std::int64_t>(count) * 3 > data.Remaining()) RaiseError(kErrGeneral, 0);
    // Back-references reach the shared drawers only: a scratch table holds
    // them, and each drawer the list creates is taken out of it again, so the
    // program's table never changes and no index names a drawer of this list.
    RObjectTable scratch;
    // Copying in table order, empty places included, keeps the indices by which a stream names the
    // shared drawers.
    if (gDrawerObjectTable)
        for (std::int32_t i = 1; i <= gDrawerObjectTable->Count(); ++i) scratch.Add(gDrawerObjectTable->At(i), true, nullptr);
    // ReadStreamObject is given no table, so the scratch one is installed globally. It is a local
    // object, so both the normal and the failing way out must put the saved pointer back.
    RObjectTable* saved = gCurrentObjectTable;
    gCurrentObjectTable = &scratch;
    RGuarded(
        [&] {
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint8_t phase = 0;
                data.ReadByte(phase);
                RObject* object = nullptr;
                ReadStreamObject(data, object);
                // A null object uses up its pair in the stream but adds no entry.
                if (!object) continue;
                auto* drawer = dynamic_cast<RDrawer*>(object);
                const bool shared = drawer && IsSharedDrawer(drawer);
                // Must happen before the delete below, or the scratch table would keep a pointer
                // to a freed object for later back-references.
                if (!shared) scratch.Forget(object);
                // An object of another class has no owner yet, so it is deleted here; the raise
                // then reaches the outer handler, which frees the drawers already added.
                if (!drawer) {
                    delete object;
                    RaiseError(kErrGeneral, 0);
                }
                // A drawer made here has no other owner than the list's view.
                if (!shared) drawer->SetOwned(true);
                // Until it is in the list the drawer is nobody's: a failing insertion frees it.
                RGuarded([&] { Add(drawer, static_cast<std::int8_t>(phase)); },
                         [&](RFailureFrame& frame) {
                             if (!Holds(drawer)) drawer->FreeIfOwned(nullptr);
                             RaiseError(frame.error, frame.message);
                         });
            }
        },
        [&](RFailureFrame& frame) {
            // The table is restored before the drawers are freed, so their destructors do not run
            // with the scratch table current. After a failed read the list is empty.
            gCurrentObjectTable = saved;
            FreeDrawers(nullptr);
            RaiseError(frame.error, frame.message);
        });
    gCurrentObjectTable = saved;
}

// ---- The drawer classes ----------------------------------------------------------

void RMainDrawer::Draw(RView& view, const RRect& area) { view.DrawContent(area); }

void REraseDrawer::Draw(RView& view, const RRect& area) {
    // Only the area passed in is filled, not the whole view.
    FillWith(*view.DrawingPort(), view.LocalToPortRect(area), Colour());
}

RColorRGB16 REraseDrawer::Colour() { return LookAndFeel().viewBackground; }
// The gray of the look is its button face.
RColorRGB16 RGrayDrawer::Colour() { return LookAndFeel().buttonFace; }
RColorRGB16 RMenuColorDrawer::Colour() { return LookAndFeel().menu; }
RColorRGB16 RBorderGrayDrawer::Colour() { return LookAndFeel().buttonFace; }
RColorRGB16 RTextureDrawer::Colour() { return LookAndFeel().buttonFace; }

RTextureDrawer::RTextureDrawer() {
    // The identifier doubles as the picture's resource id. The constructor loads nothing, so a
    // drawer made in code paints nothing until LoadPicture has run.
    SetIdentifier(RFourCharCode(static_cast<std::uint32_t>(kDefaultTexturePicture)));
    SetTextured(true);
}

RTextureDrawer::~RTextureDrawer() = default;

void RTextureDrawer::Read(RStream& stream) {
    REraseDrawer::Read(stream);
    // A picture already loaded is kept, even when the stream has just brought another identifier.
    if (!image_) LoadPicture();
}

void RTextureDrawer::LoadPicture() {
    const auto id = static_cast<std::int32_t>(Identifier().code);
    // Picture ids are taken from 0 to 32767, which keeps the cast to 16 bits exact. An ordinary
    // four-letter identifier such as 'eras' is 0x65726173, far above that, and raises an error.
    if (id < 0 || id > 32767) RaiseError(kErrGeneral, 0);
    std::unique_ptr<RImage> image(seam::NewPlatformImage());
    RaiseIfNull(image.get());
    RImage::ReadResource(*image, nullptr, kPictureType, static_cast<std::int16_t>(id));
    // The member is set only after the resource has been read, so a failed read leaves no
    // half-filled image for Draw.
    image_ = std::move(image);
}

void RTextureDrawer::Draw(RView& view, const RRect& area) {
    if (!image_) return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t depth = 0;
    image_->Dimensions(width, height, depth);
    // Besides having nothing to paint, a zero size would divide by zero in floorDiv and keep the
    // loops from advancing.
    if (width <= 0 || height <= 0) return;
    RPort* port = view.DrawingPort();
    const RRect16 target = view.LocalToPortRect(area);
    // The tiles are anchored at the window's top-left corner, which lies at
    // portOrigin in port coordinates, so neighbouring views continue the
    // pattern instead of each starting it afresh at its own corner.
    const RPoint16 anchor = view.PortOrigin();
    // Rounds down, where C++ division rounds towards zero. For -5 and width 16 it gives -(20 / 16)
    // = -1, so the first tile starts at -16 and covers -5; plain division would give 0 and leave a
    // bare strip.
    auto floorDiv = [](std::int32_t a, std::int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // The first tile starts at or before the target's edge: with anchor 10, width 64 and
    // target.left 150, 140 / 64 gives column 2, and the tile starts at 138.
    const std::int32_t firstColumn = floorDiv(target.left - anchor.h, width);
    const std::int32_t firstRow = floorDiv(target.top - anchor.v, height);
    for (std::int32_t top = anchor.v + firstRow * height; top < target.bottom; top += height) {
        for (std::int32_t left = anchor.h + firstColumn * width; left < target.right; left += width) {
            // Positions are counted in 32 bits; the far edges are capped at 32767 because the port
            // rectangle is 16-bit.
            const RRect16 tile{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                               static_cast<std::int16_t>(std::min<std::int32_t>(top + height, 32767)),
                               static_cast<std::int16_t>(std::min<std::int32_t>(left + width, 32767))};
            const RRect16 part = tile.Intersection(target);
            if (part.IsEmpty()) continue;
            // The visible part in the picture's own coordinates: a tile at 138 cut at 150 is
            // copied from column 12 on.
            const RRect16 source{static_cast<std::int16_t>(part.top - top), static_cast<std::int16_t>(part.left - left),
                                 static_cast<std::int16_t>(part.bottom - top), static_cast<std::int16_t>(part.right - left)};
            port->DrawImage(*image_, source, part, 0);
        }
    }
}

// While this is null, RBorderGrayDrawer does not look for a tab view and takes the subviews'
// frames instead.
RTabViewHostFn gTabViewHost = nullptr;

void RBorderGrayDrawer::Draw(RView& view, const RRect&) {
    // Starts inside out so that the first subview frame replaces all four sides by min and max.
    // Frames {10, 10, 50, 60} and {20, 40, 90, 100} give {10, 10, 90, 100}.
    RRect inner{32000, 32000, -32000, -32000};
    RView* tabs = gTabViewHost ? view.FindViewById(RFourCharCode(FourCharCode("TABV"))) : nullptr;
    if (RView* host = tabs ? gTabViewHost(*tabs) : nullptr) {
        // The frame of the tab view's content, wherever it sits in the tree.
        const RRect e = host->Extent();
        // The host may sit at another depth of the tree, so its corners go through window
        // coordinates, which both views share, before they are compared with this view's extent.
        const RPoint topLeft = view.WindowToLocalPoint(host->LocalToWindow({e.top, e.left}));
        const RPoint bottomRight = view.WindowToLocalPoint(host->LocalToWindow({e.bottom, e.right}));
        inner = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    } else {
        for (std::int32_t i = 1; i <= view.SubviewCount(); ++i) {
            RRect frame;
            view.SubviewAt(i)->GetFrame(frame);
            inner = {std::min(inner.top, frame.top), std::min(inner.left, frame.left),
                     std::max(inner.bottom, frame.bottom), std::max(inner.right, frame.right)};
        }
    }
    const RRect e = view.Extent();
    // Top and bottom strips take the full width, the side strips only the height between them, so
    // nothing is filled twice. Extent {0, 0, 100, 200} with inner {10, 20, 90, 180} gives {0, 0,
    // 10, 200}, {10, 0, 90, 20}, {10, 180, 90, 200} and {90, 0, 100, 200}.
    const RRect pieces[4] = {{e.top, e.left, inner.top, e.right},
                             {inner.top, e.left, inner.bottom, inner.left},
                             {inner.top, inner.right, inner.bottom, e.right},
                             {inner.bottom, e.left, e.bottom, e.right}};
    RPort* port = view.DrawingPort();
    const RColorRGB16 colour = Colour();
    for (const RRect& piece : pieces) FillWith(*port, view.LocalToPortRect(piece), colour);
}

// Ignores the update area and grays the view's whole extent.
void RDimDrawer::Draw(RView& view, const RRect&) { view.DrawingPort()->GrayArea(view.PortExtentRect()); }

void RHiliteDrawer::Draw(RView& view, const RRect&) { view.DrawHilite(); }

void RSelectionDrawer::DrawOverlay(RView& view, const RRect&, std::int16_t oldState, std::int16_t newState) {
    view.DrawSelection(oldState, newState);
}

void RGrowBoxDrawer::DrawOverlay(RView& view, const RRect&, std::int16_t, std::int16_t) {
    // Checked before GetRootView() is followed, so a view outside a window raises an error.
    if (!view.OwningWindow()) RaiseError(kErrNilPointer, 0);
    view.GetRootView()->DrawGrowBox();
}

void RFrameDrawer::Draw(RView& view, const RRect&) {
    RPort* port = view.DrawingPort();
    RRect16 r = ContentPortRect(view);
    Outset(r);
    if (LookAndFeel().threeD) {
        DrawSunkenFrame(*port, r, IsThick());
    } else {
        // An earlier drawer may have left its own pen in the port, as R3DLineDrawer does, so the
        // flat form resets it first.
        port->ResetPen();
        port->OutlineRect(r);
    }
}

void RTabContentDrawer::Draw(RView& view, const RRect&) { DrawTabFrame(*view.DrawingPort(), ContentPortRect(view)); }

void RPlainLineDrawer::Draw(RView& view, const RRect&) {
    const RRect16 r = ContentPortRect(view);
    view.DrawingPort()->ResetPen();
    // Bottom and right are exclusive, so the last row or column inside is one less: a bottom of 50
    // puts the line at 49.
    const auto less = [](std::int16_t x) { return static_cast<std::int16_t>(x - 1); };
    switch (edge_) {
        case Edge::Top: DrawLine(view, true, r.left, r.top, r.right); break;
        case Edge::Bottom: DrawLine(view, true, r.left, less(r.bottom), r.right); break;
        case Edge::Left: DrawLine(view, false, r.left, r.top, less(r.bottom)); break;
        case Edge::Right: DrawLine(view, false, less(r.right), r.top, less(r.bottom)); break;
    }
}

void R3DLineDrawer::Draw(RView& view, const RRect&) {
    RPort* port = view.DrawingPort();
    RRect16 r = ContentPortRect(view);
    Outset(r);
    // The chiselled line is a bottom line with shortened ends: 0 to 100 becomes 4 to 94.
    if (edge_ == Edge::Chiseled) {
        r.left = static_cast<std::int16_t>(r.left + 4);
        r.right = static_cast<std::int16_t>(r.right - 6);
    }
    const RLookAndFeel& look = LookAndFeel();
    // Left and right edges are bevelled whenever the look is 3D; the horizontal ones also need
    // newLook, and otherwise fall back to one plain line.
    const bool needsSeparators = edge_ == Edge::Top || edge_ == Edge::Bottom || edge_ == Edge::Chiseled;
    const bool bevelled = look.threeD && (!needsSeparators || look.newLook);
    const auto at = [](std::int16_t x, int d) { return static_cast<std::int16_t>(x + d); };
    const bool horizontal = edge_ != Edge::Left && edge_ != Edge::Right;
    // Where the shadow and the highlight lines lie across the edge, or the one line of the flat form.
    std::int16_t shadow = 0;
    std::int16_t highlight = 0;
    std::int16_t plain = 0;
    // With top 10 the shadow lies at 10 and the highlight at 11; with bottom 50 they lie at 48 and
    // 49. The right edge mirrors the left: with right 100 the shadow is outermost at 99 and the
    // highlight at 98.
    switch (edge_) {
        case Edge::Top: shadow = r.top; highlight = at(r.top, 1); plain = r.top; break;
        case Edge::Bottom:
        case Edge::Chiseled: shadow = at(r.bottom, -2); highlight = at(r.bottom, -1); plain = at(r.bottom, -1); break;
        case Edge::Left: shadow = r.left; highlight = at(r.left, 1); plain = r.left; break;
        case Edge::Right: shadow = at(r.right, -1); highlight = at(r.right, -2); plain = at(r.right, -1); break;
    }
    const auto line = [&](std::int16_t across) {
        if (horizontal) DrawLine(view, true, r.left, across, r.right);
        else DrawLine(view, false, across, r.top, r.bottom);
    };
    if (!bevelled) {
        port->ResetPen();
        line(plain);
        return;
    }
    const RColorRGB16& dark = look.bevelShadow;
    const RColorRGB16& light = look.bevelHighlight;
    port->SetPen(4, 0, 1, dark.red, dark.green, dark.blue);
    line(shadow);
    // This pen is still set when the method returns, so a later drawer that wants the default one
    // has to reset it.
    port->SetPen(4, 0, 1, light.red, light.green, light.blue);
    line(highlight);
}

void RRoundRectDrawer::Draw(RView& view, const RRect&) { (void)ContentPortRect(view); }

// ---- Registration and the shared drawers ---------------------------------------------

bool IsSharedDrawer(const RDrawer* drawer) {
    // The null test matters before registration, when the globals are null too and a null drawer
    // would match them.
    return drawer && (drawer == gDimDrawer || drawer == gMainDrawer || drawer == gEraseDrawer ||
                      drawer == gHiliteDrawer || drawer == gGrowBoxDrawer || drawer == gSelectionDrawer);
}

void RegisterDrawerClasses() {
    static const struct {
        const char* signature;
        const char* name;
    } kSignatures[] = {
        {"dima", "RDimDrawer"},       {"draw", "RMainDrawer"},       {"eras", "REraseDrawer"},
        {"fram", "RFrameDrawer"},     {"hili", "RHiliteDrawer"},     {"lnbo", "RLineBottomDrawer"},
        {"lnlf", "RLineLeftDrawer"},  {"lnrt", "RLineRightDrawer"},  {"lntp", "RLineTopDrawer"},
        {"prnt", "TPrintAdorner"},    {"resz", "RGrowBoxDrawer"},    {"rrct", "RRoundRectDrawer"},
        {"sele", "RSelectionDrawer"},
    };
    for (const auto& entry : kSignatures) {
        const char* s = entry.signature;
        // Packs the first letter into the highest byte: "dima" becomes 0x64696D61. The cast to an
        // unsigned byte keeps a character above 127 from spreading its sign over the higher bytes.
        const std::uint32_t code = std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
                                   std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint8_t(s[3]);
        RegisterClassSignature(entry.name, code);
    }
    // The signatures are registered on each call, the shared drawers created only once; a second
    // set would leave lists holding drawers that IsSharedDrawer no longer knows.
    if (gDrawerObjectTable) return;
    gDimDrawer = MakeShared<RDimDrawer>();
    gMainDrawer = MakeShared<RMainDrawer>();
    gEraseDrawer = MakeShared<REraseDrawer>();
    gHiliteDrawer = MakeShared<RHiliteDrawer>();
    gGrowBoxDrawer = MakeShared<RGrowBoxDrawer>();
    gSelectionDrawer = MakeShared<RSelectionDrawer>();
    auto* table = new RObjectTable;
    // The order counts, because streams refer to these by their place in the table. New entries
    // belong at the end, and the null in fifth place stays between the highlight and grow box
    // drawers.
    RObject* const entries[kSharedDrawerCount] = {gDimDrawer, gMainDrawer,    gEraseDrawer,    gHiliteDrawer,
                                                  nullptr,    gGrowBoxDrawer, gSelectionDrawer};
    for (RObject* object : entries) table->Add(object, true, nullptr);
    // Set last, so that a failure while filling the table does not make the registration look
    // complete.
    gDrawerObjectTable = table;
}
