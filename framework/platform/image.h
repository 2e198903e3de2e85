// The platform image: pixels with a colour table that ports draw into and
// from (see platform/shell.h for the rules of the abstract platform classes).
#pragma once

#include <cstdint>

#include "core/four_char_code.h"
#include "core/rect.h"

class RPort;

// The resource types that images are read from.
inline constexpr std::uint32_t kIconListType = FourCharCode("ICN#");
inline constexpr std::uint32_t kIconType = FourCharCode("ICON");
inline constexpr std::uint32_t kColorIconType = FourCharCode("cicn");
inline constexpr std::uint32_t kLargeIcon8Type = FourCharCode("icl8");
inline constexpr std::uint32_t kSmallIcon8Type = FourCharCode("ics8");
inline constexpr std::uint32_t kPictureType = FourCharCode("PICT");
inline constexpr std::uint32_t kSmallIconType = FourCharCode("SICN");

// The nine words of a pixel-map description.
struct RPixelMapDescription {
    std::int32_t words[9] = {};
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
};
