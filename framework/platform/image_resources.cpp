// Images and colour tables from the resource data file. The layouts are
// decoded by core (core/icon_layouts.h, core/pict_walker.h), which the port
// layer's icon reader shares.
#include <algorithm>

#include "core/failure_frames.h"
#include "core/icon_layouts.h"
#include "core/pict_walker.h"
#include "core/resource_file.h"
#include "framework/platform/image.h"

namespace {

// The caller owns the handle that comes back and tests it for nil; nothing is raised here when the
// resource is absent.
std::unique_ptr<RResourceHandle> FetchFrom(RResourceFile* file, std::uint32_t type, std::int16_t id) {
    return file ? file->FetchResource(type, id) : FetchResource(type, id);
}

// Reads clut `id` into `table` (allocated at its count when `allocated` is given).
void ReadColorTable(std::int16_t id, RColorRGB16* table, std::int32_t& count,
                    std::unique_ptr<RColorRGB16[]>* allocated) {
    // The handle stays in scope to the end of the function, because the layout is built over its
    // bytes.
    const std::unique_ptr<RResourceHandle> clut = FetchResource(kColorTableType, id);
    if (!clut) RaiseError(kErrNilPointer, 0);
    const RColorTableLayout layout(clut->Data(), clut->Size());
    // Room is tested before completeness, so a table that is too small is reported first: room for
    // 16 with 256 entries stored raises. An equal count passes.
    if (!allocated && layout.StoredCount() > count) RaiseError(kErrBadBlock, 0);
    // Comes before the allocation, so that a count larger than the data can back never sizes an
    // array. Until here neither the table nor `count` has been changed.
    layout.RequireComplete();
    if (allocated) {
        *allocated = std::make_unique<RColorRGB16[]>(static_cast<std::size_t>(layout.StoredCount()));
        // Only borrows the array, which the caller's pointer owns, so one loop serves both cases.
        table = allocated->get();
    }
    for (std::int32_t i = 0; i < layout.StoredCount(); ++i)
        table[i] = layout.ColorAt(i);
    count = layout.StoredCount();
}

}  // namespace

void RImage::ReadResource(RImage& image, RResourceFile* file, std::uint32_t type, std::int16_t id) {
    const std::unique_ptr<RResourceHandle> resource = FetchFrom(file, type, id);
    if (!resource) RaiseError(kErrMissingImageResource, 0);
    const std::uint8_t* data = resource->Data();
    // The decoders take a signed length. A size above 0x7FFFFFFF would turn negative in the cast,
    // so it is capped first.
    const std::int32_t length = static_cast<std::int32_t>(std::min<std::uint32_t>(resource->Size(), 0x7FFFFFFF));
    RImagePixelTarget target(image);
    // The fetch comes before this choice, so a missing resource raises even for a type that none
    // of the branches handles.
    if (const RIconLayout* layout = FindIconLayout(type)) {
        DecodeIcon(*layout, data, length, target);
    } else if (type == kColorIconType) {
        DecodeColorIcon(data, length, target);
    } else if (type == kPictureType) {
        RPictWalker walker;
        walker.Walk(data, length, &target);
    }
}

void ReadColorTableResource(std::int16_t id, RColorRGB16* table, std::int32_t& count) {
    // A nil table raises the same code as a missing clut, before any resource is fetched.
    if (!table) RaiseError(kErrNilPointer, 0);
    ReadColorTable(id, table, count, nullptr);
}

std::unique_ptr<RColorRGB16[]> ReadColorTableResource(std::int16_t id, std::int32_t& count) {
    std::unique_ptr<RColorRGB16[]> table;
    // The incoming `count` is not read on this path, since the room test applies only to a
    // caller's table. If reading raises, the local pointer frees the array.
    ReadColorTable(id, nullptr, count, &table);
    return table;
}

// ---- RImagePixelTarget ------------------------------------------------------------

void RImagePixelTarget::AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) {
    image_.Allocate(depth, width, height, false);
}

RImagePixels RImagePixelTarget::LockPixels() {
    std::int32_t stride = 0;
    std::uint8_t* address = image_.LockPixels(stride);
    return RImagePixels{address, stride};
}

void RImagePixelTarget::UnlockPixels() { image_.UnlockPixels(); }

RImageComponentLayout RImagePixelTarget::ComponentLayout() {
    std::uint8_t red = 0, green = 0, blue = 0, spare = 0;
    image_.PixelOrder(red, green, blue, spare);
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    image_.Dimensions(width, height, depth);
    // The last value is the whole bytes in a pixel: depth 32 gives 4, 16 gives 2, and a depth
    // below 8 gives 0.
    return RImageComponentLayout{red, green, blue, depth / 8};
}

RPixelImage::IndexedColor RImagePixelTarget::IndexColor(std::uint8_t index) {
    RColorRGB16 color;
    image_.GetColorEntry(color, index);
    return IndexedColor{color.red, color.green, color.blue};
}

void RImagePixelTarget::TakeColorTable(const RColorRGB16* colors, std::int32_t count) {
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    // The depth comes from the image itself, so its pixels must be allocated before the colours
    // are handed over.
    image_.Dimensions(width, height, depth);
    if (depth < 1 || depth > 8) return;  // deeper images have no table
    // A depth of 4 takes at most 16 of 256 offered colours. The depth test above also keeps the
    // shift within 2 to 256.
    const std::int32_t entries = std::min(count, std::int32_t{1} << depth);
    for (std::int32_t i = 0; i < entries; ++i)
        image_.SetColorEntry(static_cast<std::int16_t>(i), colors[i]);
}
