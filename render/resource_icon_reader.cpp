#include "render/resource_icon_reader.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "render/icon_bitmap.h"
#include "render/seams.h"

namespace {

constexpr std::uint32_t kIconType = FourCharCode("icl8");
constexpr std::uint32_t kColorTableType = FourCharCode("clut");
constexpr std::uint32_t kIconBytes = kIconSize * kIconSize;
constexpr std::uint32_t kColorTableHeader = 8;  // seed u32, flags u16, count - 1 u16
constexpr std::uint32_t kColorTableEntry = 8;   // value, red, green, blue: u16 each

std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// An image of 8-bit pixels with a colour table of 256 entries.
class RIndexedIconImage final : public RPixelImage {
  public:
    void AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) override {
        if (depth <= 0 || width < 0 || height < 0) RaiseError(kErrBadParameter, 0);
        const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * depth + 31) / 32 * 4;
        if (rowBytes * height > 0x7FFFFFFF) RaiseError(kErrNoMemory, 0);
        rowBytes_ = static_cast<std::int32_t>(rowBytes);
        pixels_.assign(static_cast<std::size_t>(rowBytes * height), 0);
    }
    RImagePixels LockPixels() override { return {pixels_.empty() ? nullptr : pixels_.data(), rowBytes_}; }
    void UnlockPixels() override {}
    RImageComponentLayout ComponentLayout() override { return {}; }
    IndexedColor IndexColor(std::uint8_t index) override { return table_[index]; }

    std::uint8_t* Pixels() { return pixels_.data(); }
    IndexedColor table_[256] = {};

  private:
    std::vector<std::uint8_t> pixels_;
    std::int32_t rowBytes_ = 0;
};

// Fills the table from a 'clut'; false when the resource is shorter than its header.
bool ReadColorTable(const RResourceHandle& clut, RIndexedIconImage& image) {
    if (clut.Size() < kColorTableHeader) return false;
    const std::uint8_t* data = clut.Data();
    // The stored count is not trusted: only the entries the resource holds are read.
    const std::uint32_t stored = BigEndian16(data + 6) + 1u;
    const std::uint32_t present = (clut.Size() - kColorTableHeader) / kColorTableEntry;
    const std::uint32_t count = stored < present ? stored : present;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + kColorTableHeader + i * kColorTableEntry;
        const std::uint16_t value = BigEndian16(entry);
        if (value > 255) continue;
        image.table_[value] = {BigEndian16(entry + 2), BigEndian16(entry + 4), BigEndian16(entry + 6)};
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
    image->AllocatePixels(8, kIconSize, kIconSize);
    std::copy(icon->Data(), icon->Data() + kIconBytes, image->Pixels());
    body(*image);
    return true;
}

void InstallResourceIconReader() { seam::ReadIconImage = ReadResourceIconImage; }
