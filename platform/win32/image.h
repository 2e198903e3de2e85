// RWinImage: the Win32 image of the framework's images, the rendering
// layer's off-screen bitmaps and icons. It holds a device-independent bitmap
// (header, colour table and bottom-up pixels in one block of its own), or a
// device bitmap selected into a memory context, or both while flag 1 keeps the
// DIB. Every image is on the live list until it goes; DeleteAllImages (the
// shell's shutdown) deletes what is left.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/platform/image.h"
#include "platform/winapi/winapi.h"

// The image's flag word.
inline constexpr std::uint16_t kImageKeepDib = 1;
inline constexpr std::uint16_t kImageStretchDib = 2;
inline constexpr std::uint16_t kImageBackgroundFollows = 4;

class RWinImage final : public RImage {
public:
    RWinImage();
    ~RWinImage() override;

    void Allocate(std::int16_t depth, std::int32_t width, std::int32_t height, bool deviceBitmap) override;
    // Displays: the direct flag, the attached map drawn through the converters;
    // other devices: a DIB of the map's depth and colours (-30010 for a map that cannot be drawn).
    void AllocateForPort(const RPixelMapDescription& description, RPort* port, bool) override;
    void AttachPixels(const RPixelMapDescription& description, std::int32_t, std::int32_t) override;
    bool TakeDirectFlag(std::int32_t, std::int32_t, std::int32_t) override;
    // -30010 for fewer colours than the depth has entries.
    void SetColorTable(const RColorRGB16* colors, std::int16_t count) override;
    // -2 for deep images and arrays too short; a nil array is made (new[]) for the caller.
    void GetColorTable(RColorRGB16* colors, std::int16_t& count) override;
    void GetColorEntry(RColorRGB16& color, std::int16_t index) override;
    void SetColorEntry(std::int16_t index, const RColorRGB16& color) override;
    // The top row (the last in memory) and a negative stride; nil without a DIB.
    std::uint8_t* LockPixels(std::int32_t& rowStride) override;
    void UnlockPixels() override {}
    void Dimensions(std::int32_t& width, std::int32_t& height, std::int16_t& depth) override;
    void PixelOrder(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, std::uint8_t& spare) override;
    bool SetBackgroundFollowsPort(bool follows) override;
    void SetFlags(std::uint16_t flags) override { flags_ = flags; }
    // On the screen's context, without dithering.
    void Realize() override;
    // Modes: 0 and 5 copy, 1 OR, 2 AND, 3 0xB8074A, 4 0x990066, 6 -30010, others BLACKNESS.
    void DrawToPort(RPort& port, const RRect16& source, const RRect16& destination, std::int16_t mode) override;

    // Makes the memory context and its bitmap from the DIB, on `dc`.
    void RealizeOn(HDC dc, bool dither);
    HDC MemoryContext() const { return memory_; }
    HBITMAP DeviceBitmap() const { return bitmap_; }
    bool HasDib() const { return !dib_.empty(); }
    std::uint16_t Flags() const { return flags_; }
    const BITMAPINFOHEADER* Header() const;
    std::int32_t HeaderSize() const { return headerSize_; }
    std::uint32_t PixelBytes() const { return pixelSize_; }
    std::uint8_t* Pixels() { return dib_.empty() ? nullptr : dib_.data() + headerSize_; }
    const RPixelMapDescription& Description() const { return description_; }

private:
    void ReleaseAll();
    // The memory context and the device bitmap go; the DIB stays.
    void DropDeviceBitmap();
    // A zeroed DIB block of that depth and size (table entries for depths up to 8).
    void MakeDib(std::int16_t depth, std::int32_t width, std::int32_t height);
    // The attached map's rows into the DIB, bottom-up (printers).
    void CopyClientRows();
    // A device bitmap becomes a DIB again before its colours or pixels are read.
    void ReadBack();
    RGBQUAD* Table();
    int TableEntries() const;
    int Depth() const;

    std::vector<std::uint8_t> dib_;
    std::int32_t headerSize_ = 0;
    std::uint32_t pixelSize_ = 0;
    COLORREF background_ = 0xFFFFFF;
    HBITMAP bitmap_ = nullptr;
    HDC memory_ = nullptr;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    HGDIOBJ previousBitmap_ = nullptr;
    HPALETTE previousPalette_ = nullptr;
    std::uint16_t flags_ = 0;
    std::uint32_t direct_ = 0;
    RPixelMapDescription description_;
};

// The factory (installed as NewPlatformImage).
RImage* NewWinPlatformImage();
// An icl8 of the resource chain in a new image, run through body (installed
// as the rendering layer's ReadIconImage): false when it cannot be read.
bool WinReadIconImage(std::int16_t resourceId, const std::function<void(RPixelImage&)>& body);
// A window's icon from the colour icon `iconId` of the resource chain: icl8
// for the big icon, ics8 for the small one when small icons are 16 pixels
// wide; pixels of index 0 are transparent. Nil when it cannot be read.
HICON WinMakeWindowIcon(std::int16_t iconId, bool small);
// The standard 8-bit table: clut 8, each component c made 65535 x (c / 65535)^0.6
// (installed as GetStandardColorTable); built once.
void WinStandardColorTable(RColorRGB16 (&table)[256]);
// The number of live images (tests).
std::size_t LiveImageCount();
