/*
 * Builds an indexed image from two resources and lends it to a callback. ReadResourceIconImage
 * fetches the icon and its colour table, ReadColorTable fills the image's entries, DecodeIcon then
 * receives the icon's bytes together with the image, and body runs last. InstallResourceIconReader
 * hooks this reader into seam::ReadIconImage.
 */
#include "render/resource_icon_reader.h"

#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/icon_layouts.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "render/icon_bitmap.h"
#include "render/seams.h"

namespace {

constexpr std::uint32_t kIconType = FourCharCode("icl8");
constexpr std::uint32_t kIconBytes = kIconSize * kIconSize;

// An image of 8-bit pixels with a colour table of 256 entries.
class RIndexedIconImage final : public RPixelImage {
  public:
    void AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) override {
        if (depth <= 0 || width < 0 || height < 0) RaiseError(kErrBadParameter, 0);
        // Rows are rounded up to 4 bytes: 33 pixels of 8 bits are 264 bits, which take nine 32-bit
        // words, 36 bytes.
        const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * depth + 31) / 32 * 4;
        if (rowBytes * height > 0x7FFFFFFF) RaiseError(kErrNoMemory, 0);
        rowBytes_ = static_cast<std::int32_t>(rowBytes);
        // Replaces and zeroes the pixels, so a pointer taken from LockPixels earlier must not be
        // used afterwards.
        pixels_.assign(static_cast<std::size_t>(rowBytes * height), 0);
    }
    RImagePixels LockPixels() override { return {pixels_.empty() ? nullptr : pixels_.data(), rowBytes_}; }
    void UnlockPixels() override {}
    RImageComponentLayout ComponentLayout() override { return {}; }
    IndexedColor IndexColor(std::uint8_t index) override { return table_[index]; }

    IndexedColor table_[256] = {};

  private:
    std::vector<std::uint8_t> pixels_;
    std::int32_t rowBytes_ = 0;
};

// Fills the table from a 'clut', placing each entry at its value; false when
// the resource is shorter than its header.
bool ReadColorTable(const RResourceHandle& clut, RIndexedIconImage& image) {
    if (clut.Size() < static_cast<std::uint32_t>(kColorTableHeaderBytes)) return false;
    const RColorTableLayout table(clut.Data(), clut.Size());
    // The stored count is not trusted: only the entries the resource holds are read.
    for (std::int32_t i = 0; i < table.PresentCount(); ++i) {
        // The entry's own value picks the slot, not its position, so a later entry with the same
        // value replaces an earlier one.
        const std::uint16_t value = table.ValueAt(i);
        // The table ends at 255; a larger value would write past it.
        if (value > 255) continue;
        const RColorRGB16 color = table.ColorAt(i);
        image.table_[value] = {color.red, color.green, color.blue};
    }
    return true;
}

}  // namespace

bool ReadResourceIconImage(std::int16_t resourceId, const std::function<void(RPixelImage&)>& body) {
    std::unique_ptr<RResourceHandle> icon = FetchResource(kIconType, resourceId);
    if (icon == nullptr || icon->Size() < kIconBytes) return false;
    std::unique_ptr<RResourceHandle> clut = FetchResource(kColorTableType, kIconColorTableId);
    if (clut == nullptr) return false;
    auto image = std::make_unique<RIndexedIconImage>();
    if (!ReadColorTable(*clut, *image)) return false;
    DecodeIcon(*FindIconLayout(kIconType), icon->Data(), static_cast<std::int32_t>(icon->Size()), *image);
    // The image is destroyed on return, so body must copy what it wants to keep.
    body(*image);
    return true;
}

void InstallResourceIconReader() { seam::ReadIconImage = ReadResourceIconImage; }
