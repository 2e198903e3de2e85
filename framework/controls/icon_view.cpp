/*
 * Shows icon suites from a shared cache, and PICT resources centred in a control. A view is set up
 * in code through Initialize or from a View resource through ReadViewFields; both paths end in the
 * setter that loads the id, and DrawContent later paints what that setter left behind. An id the
 * resources do not hold gives an empty view, while a lack of memory and damaged picture data are
 * raised to the caller. The control's own DrawContent runs last, over the image.
 */
#include "framework/controls/icon_view.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/image.h"
#include "framework/platform/port.h"
#include "framework/seams.h"

KESTRIN_REGISTER_CLASS(RIcon, "RIcon");
KESTRIN_REGISTER_CLASS(RSmallIcon, "RSmallIcon");
KESTRIN_REGISTER_CLASS(RPicture, "RPicture");

namespace {

constexpr RColorRGB16 kWhite{0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace

// ---- Icon views --------------------------------------------------------------------------

RIconView::RIconView() { SetCommandNumber(kIconCommand); }

void RIconView::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                           std::int32_t vertical, std::int16_t iconId) {
    Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    // A failed load deletes the view and raises the same error again, so the view must come from
    // new, and a caller that catches the error must neither use nor delete it.
    RGuarded([&] { SetIcon(iconId); },
             [&](RFailureFrame& failure) {
                 delete this;
                 RaiseError(failure.error, failure.message);
             });
    REventHandler::SetEnabled(false);
}

std::uint16_t RIconView::NormalLook() const { return variantSet_ ? kIconOnButton : kIconPlain; }
std::uint16_t RIconView::HiliteLook() const { return variantSet_ ? kIconSelectedOnButton : kIconSelected; }
std::uint16_t RIconView::DimmedLook() const { return variantSet_ ? kIconDisabledOnButton : kIconDisabled; }

void RIconView::SetIcon(std::int16_t iconId) {
    iconId_ = iconId;
    // Cleared before loading, so id 0 or a failed load leaves nothing to plot instead of the
    // previous icon.
    suite_ = 0;
    if (iconId == 0) return;
    // The three looks are single bits joined into one request: 8, 16 and 32 give 56 for set 1; 1,
    // 2 and 4 give 7 for set 0.
    const auto looks = static_cast<std::uint16_t>(NormalLook() | HiliteLook() | DimmedLook());
    // An icon the resources do not hold leaves the view empty; running out of memory is reported.
    std::int32_t suite = 0;
    const std::int16_t error = RTryCatch([&] { suite = GetSharedIconCache().Load(iconId, looks); });
    if (error == kErrNoMemory) RaiseError(error, 0);
    if (error == 0) suite_ = suite;
}

void RIconView::SetVariantSet(std::uint8_t set) {
    variantSet_ = set ? 1 : 0;
    // The loaded suite holds the looks of the set that was current at loading, so a change of set
    // has to load the same id again.
    SetIcon(iconId_);
}

void RIconView::Plot(std::uint16_t look) {
    if (suite_ == 0) return;
    RRect content;
    ContentRect(content);
    RRect16 rect = LocalToPortRect(content);
    GetSharedIconCache().PlotVariant(*DrawingPort(), rect, suite_, look, false);
}

void RIconView::DrawContent(const RRect& area) {
    Plot(IsDimmed() ? DimmedLook() : NormalLook());
    RControl::DrawContent(area);
}

void RIconView::DrawHilite() {
    // The hilited look is plotted straight over the icon. Taking the hilite away goes through
    // DrawContent, which picks the dimmed or the normal look again.
    if (IsHilited()) Plot(HiliteLook());
    else DrawContent(Extent());
}

void RIconView::ReadViewFields(RResourceDataStream& stream) {
    RControl::ReadViewFields(stream);
    // The set byte is in the resource just for classes that ask for it; reading it for the others
    // would shift the icon id by one byte. It has to be stored before SetIcon, which chooses the
    // looks by it.
    if (setFromResource_) {
        std::uint8_t set = 1;
        stream.ReadByte(set);
        variantSet_ = set ? 1 : 0;
    }
    std::uint16_t id = 0;
    stream.ReadBigEndianShort(id);
    SetIcon(static_cast<std::int16_t>(id));
}

// ---- Pictures ------------------------------------------------------------------------------

RPicture::RPicture() { SetCommandNumber(kPictureCommand); }

// Defined here because the header merely declares RImage, and the unique_ptr needs the complete
// type to delete it.
RPicture::~RPicture() = default;

void RPicture::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                          std::int32_t vertical, std::uint16_t pictureId) {
    Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    RGuarded([&] { SetPicture(nullptr, pictureId, false); },
             [&](RFailureFrame& failure) {
                 delete this;
                 RaiseError(failure.error, failure.message);
             });
}

void RPicture::SetPicture(RResourceFile* file, std::uint16_t id, bool redraw) {
    // The old image goes first, so a failure below leaves the view without a picture but with the
    // new id recorded.
    image_.reset();
    pictureId_ = id;
    if (id != kNoPicture) {
        std::unique_ptr<RImage> image(seam::NewPlatformImage());
        RaiseIfNull(image.get());
        // A picture the resources do not hold leaves the view empty.
        const std::int16_t error = RTryCatch([&] {
            // The unsigned id becomes a signed resource id here: 65408 reads PICT -128.
            RImage::ReadResource(*image, file, kPictureType, static_cast<std::int16_t>(id));
            image->Realize();
        });
        // Just the missing resource is forgiven. When another error is raised, the local pointer
        // frees the half-read image.
        if (error != 0 && error != kErrMissingImageResource) RaiseError(error, 0);
        if (error == 0) image_ = std::move(image);
    }
    if (redraw) Invalidate();
}

void RPicture::SetIcon(RIconSuiteCache* cache, std::int32_t iconId) {
    // The cache is kept as a plain pointer and not owned here, so it must outlive the drawing of
    // this view.
    iconCache_ = cache;
    iconId_ = iconId;
}

void RPicture::DrawContent(const RRect& area) {
    RRect content;
    ContentRect(content);
    const RRect16 box = LocalToPortRect(content);
    RPort* port = DrawingPort();
    if (image_) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int16_t depth = 0;
        image_->Dimensions(width, height, depth);
        // Centred: half the difference of the sizes on each axis, then clipped to the box.
        const std::int32_t top = box.top + (std::int32_t{box.bottom} - box.top - height) / 2;
        // A picture 160 wide in a box from 0 to 100 gets left -30. It is clipped to 0 to 100 in
        // the port, and the source then runs from 30 to 130, the middle of the picture at its own
        // scale.
        const std::int32_t left = box.left + (std::int32_t{box.right} - box.left - width) / 2;
        const std::int32_t clipTop = std::max<std::int32_t>(top, box.top);
        const std::int32_t clipLeft = std::max<std::int32_t>(left, box.left);
        const std::int32_t clipBottom = std::min<std::int32_t>(top + height, box.bottom);
        const std::int32_t clipRight = std::min<std::int32_t>(left + width, box.right);
        if (clipBottom > clipTop && clipRight > clipLeft) {
            const RRect16 destination{static_cast<std::int16_t>(clipTop), static_cast<std::int16_t>(clipLeft),
                                      static_cast<std::int16_t>(clipBottom), static_cast<std::int16_t>(clipRight)};
            const RRect16 source{static_cast<std::int16_t>(clipTop - top), static_cast<std::int16_t>(clipLeft - left),
                                 static_cast<std::int16_t>(clipBottom - top),
                                 static_cast<std::int16_t>(clipRight - left)};
            const bool onBackground = UserLong() == 1;
            if (onBackground) port->SetBackColor(BackgroundColor());
            port->DrawImage(*image_, source, destination, 0);
            // The port's background colour is put back to white so that later drawing does not
            // inherit this view's colour.
            if (onBackground) port->SetBackColor(kWhite);
        }
    } else if (iconCache_) {
        RRect16 rect = box;
        iconCache_->PlotVariant(*port, rect, iconId_, UserLong() == 1 ? kIconOnButton : kIconPlain, true);
    }
    RControl::DrawContent(area);
}

void RPicture::ReadViewFields(RResourceDataStream& stream) {
    RControl::ReadViewFields(stream);
    std::uint16_t id = 0;
    stream.ReadBigEndianShort(id);
    SetPicture(nullptr, id, false);
}
