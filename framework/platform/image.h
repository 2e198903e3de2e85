// The platform image: pixels with a colour table that ports draw into and
// from (see platform/shell.h for the rules of the abstract platform classes).
#pragma once

#include <cstdint>
#include <memory>

#include "core/four_char_code.h"
#include "core/rect.h"
#include "core/seams.h"

class RPort;
class RResourceFile;

// The resource types that images are read from.
inline constexpr std::uint32_t kIconListType = FourCharCode("ICN#");
inline constexpr std::uint32_t kIconType = FourCharCode("ICON");
inline constexpr std::uint32_t kColorIconType = FourCharCode("cicn");
inline constexpr std::uint32_t kLargeIcon8Type = FourCharCode("icl8");
inline constexpr std::uint32_t kSmallIcon8Type = FourCharCode("ics8");
inline constexpr std::uint32_t kPictureType = FourCharCode("PICT");
inline constexpr std::uint32_t kSmallIconType = FourCharCode("SICN");

// The nine words of a pixel-map description. Words 0 and 4 name the top
// row's address and the colour table, which do not fit 32 bits here: they
// travel in `base` and `colors` (words 0 and 4 stay unused).
struct RPixelMapDescription {
    std::int32_t words[9] = {};
    const std::uint8_t* base = nullptr;
    const std::uint32_t* colors = nullptr;
};

class RImage {
public:
    RImage() = default;
    virtual ~RImage();
    RImage(const RImage&) = delete;
    RImage& operator=(const RImage&) = delete;

    virtual void Allocate(std::int16_t depth, std::int32_t width, std::int32_t height, bool deviceBitmap);
    // Nothing by default.
    virtual void AllocateForPort(const RPixelMapDescription& description, RPort* port, bool flag);
    virtual void AttachPixels(const RPixelMapDescription& description, std::int32_t second, std::int32_t third);
    // Answers the direct-drawing flag and clears it; nothing by default (false).
    virtual bool TakeDirectFlag(std::int32_t first, std::int32_t second, std::int32_t third);
    virtual void SetColorTable(const RColorRGB16* colors, std::int16_t count);
    // In: the room of the array; out: the entries stored.
    virtual void GetColorTable(RColorRGB16* colors, std::int16_t& count);
    virtual void GetColorEntry(RColorRGB16& color, std::int16_t index);
    virtual void SetColorEntry(std::int16_t index, const RColorRGB16& color);
    // The address of the top row, and the row stride.
    virtual std::uint8_t* LockPixels(std::int32_t& rowStride);
    virtual void UnlockPixels();
    virtual void Dimensions(std::int32_t& width, std::int32_t& height, std::int16_t& depth);
    // Byte positions of red, green, blue and the spare byte in a 32-bit pixel.
    virtual void PixelOrder(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, std::uint8_t& spare);
    // Answers the previous value; false by default.
    virtual bool SetBackgroundFollowsPort(bool follows);
    // Nothing by default.
    virtual void SetFlags(std::uint16_t flags);
    virtual void Realize();
    virtual void NotifyOne(std::intptr_t value);
    virtual void DrawToPort(RPort& port, const RRect16& source, const RRect16& destination, std::int16_t mode);

    // Fills the image from the resource of that type and id, fetched from the
    // file and the files behind it (the current chain when nil): ICN#, ICON
    // and SICN (its first icon) as 1-bit images, 0 white and 1 black; icl8
    // and ics8 as 8-bit images on the standard table (Allocate gives it);
    // cicn at its pixel map's depth with its own colours in table order; PICT
    // through core's picture walker. Rows come from the top. Other types do
    // nothing. -20023 when the resource is missing; damaged data raises -1
    // (core/icon_layouts.h says which).
    static void ReadResource(RImage& image, RResourceFile* file, std::uint32_t type, std::int16_t id);
};

// Core's pixel image over a framework image, so that core's picture walker and
// icon decoders fill it: allocation is Allocate without a device bitmap, the
// colours go in with SetColorEntry (as many as the image has entries), the
// component layout is PixelOrder at the image's depth.
class RImagePixelTarget final : public RPixelImage {
public:
    explicit RImagePixelTarget(RImage& image) : image_(image) {}
    void AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) override;
    RImagePixels LockPixels() override;
    void UnlockPixels() override;
    RImageComponentLayout ComponentLayout() override;
    IndexedColor IndexColor(std::uint8_t index) override;
    void TakeColorTable(const RColorRGB16* colors, std::int32_t count) override;

private:
    RImage& image_;
};

// The colour table of clut `id` from the current resource chain, its entries'
// colours in order. With a table given, `count` is its room on the way in
// (-2 when the resource has more entries) and the entries stored on the way
// out. -5 when the resource is missing; -1 when it is shorter than its count
// says.
void ReadColorTableResource(std::int16_t id, RColorRGB16* table, std::int32_t& count);
// The same into a table allocated at the resource's entry count.
std::unique_ptr<RColorRGB16[]> ReadColorTableResource(std::int16_t id, std::int32_t& count);
