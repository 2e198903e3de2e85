/*
 * Pictures are held as a DIB block in memory, as a GDI bitmap selected into a memory context, or
 * as a description of pixels owned elsewhere, and are drawn onto a port from whichever form is
 * present. Allocate and AllocateForPort choose the form. DrawToPort makes the GDI bitmap on demand
 * through RealizeOn, which may free the DIB, and ReadBack turns the bitmap into a DIB again when
 * colours or pixels are asked for. Pointers into the DIB therefore last only until the next such
 * change. The list of live images and the brightened standard table are shared by the whole
 * process, and DeleteAllImages resets both.
 */
#include "platform/win32/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "platform/win32/image_direct.h"
#include "platform/win32/image_palette_conversion.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/utilities.h"

namespace {

constexpr std::int16_t kErrTableTooSmall = -2;
constexpr std::int16_t kErrGeneric = -1;
// The size of a BITMAPINFOHEADER, and so the offset of the colour table within the DIB block.
constexpr std::int32_t kHeaderBytes = 40;

// Returned by reference so that the first image can create the list and DeleteAllImages can set
// the pointer back to null. A null pointer means that no list exists yet or that it has been torn
// down.
std::vector<RWinImage*>*& LiveList() {
    static constinit std::vector<RWinImage*>* list = nullptr;
    return list;
}

// The flag stands apart from the colours so that DeleteAllImages can force a rebuild without
// touching the table.
struct RStandardTable {
    bool built = false;
    RColorRGB16 table[256] = {};
};
RStandardTable& StandardTable() {
    static RStandardTable table;
    return table;
}


// Prefers the context kept for the screen palette and falls back on the desktop's own when there
// is none.
HDC ScreenContext() {
    HDC dc = ScreenPaletteDC();
    return dc ? dc : GetDC(nullptr);
}

bool PaletteDevice(HDC dc) { return (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0; }

// The screen palette selected and realised in a context (palette screens only).
void SelectScreenPalette(HDC dc, HPALETTE* previous) {
    // Without a palette, or on a device that takes none, nothing is selected and the caller's
    // variable keeps its value. An image's previousPalette_ then stays null, and DropDeviceBitmap
    // has no palette to put back.
    RScreenPalette* palette = ScreenPalette();
    if (!palette || !palette->palette || !PaletteDevice(dc)) return;
    HPALETTE old = SelectPalette(dc, palette->palette, FALSE);
    if (previous) *previous = old;
    // Selecting alone does not map the palette's entries to the device's colours, so realising
    // must follow it.
    RealizePalette(dc);
}

// Modes 0 and 5 share one raster operation; they differ in the dithering that DrawToPort turns on
// for mode 5.
DWORD RasterOperation(std::int16_t mode) {
    switch (mode) {
    case 0:
    case 5: return SRCCOPY;
    case 1: return SRCPAINT;
    case 2: return SRCAND;
    case 3: return 0xB8074A;
    case 4: return 0x990066;
    case 6: RaiseError(kErrUnsupported, 0);
    default: return BLACKNESS;
    }
}

// An exponent below one lifts the middle tones and leaves both ends fixed: 0 stays 0, 65535 stays
// 65535, and 32768 becomes about 43237.
std::uint16_t Brightened(std::uint16_t c) {
    return static_cast<std::uint16_t>(65535.0 * std::pow(c / 65535.0, 0.6));
}

}  // namespace

// Hands out a copy, so a caller may change its table without disturbing the shared one.
void WinStandardColorTable(RColorRGB16 (&table)[256]) {
    RStandardTable& standard = StandardTable();
    if (!standard.built) {
        // Starts at zero, so an entry that the read does not fill comes out black: zero raised to
        // 0.6 is still zero.
        RColorRGB16 read[256] = {};
        std::int32_t count = 256;
        ReadColorTableResource(seam::kStandardColorTableId, read, count);
        for (int i = 0; i < 256; ++i)
            standard.table[i] = RColorRGB16{Brightened(read[i].red), Brightened(read[i].green), Brightened(read[i].blue)};
        // Set last, so that a failure raised while reading leaves the table marked as not built
        // and the next call tries again.
        standard.built = true;
    }
    std::copy(std::begin(standard.table), std::end(standard.table), table);
}

RImage* NewWinPlatformImage() { return new RWinImage; }

// The image lives on the stack of this call, so body must not keep the target it is given. Body
// runs outside RTryCatch, so a failure it raises goes on to the caller instead of becoming a false
// result.
bool WinReadIconImage(std::int16_t resourceId, const std::function<void(RPixelImage&)>& body) {
    RWinImage image;
    if (RTryCatch([&] { RImage::ReadResource(image, nullptr, kLargeIcon8Type, resourceId); }) != 0) return false;
    RImagePixelTarget target(image);
    body(target);
    return true;
}

// The icon is made of two bitmaps: a one-bit mask built here from the pixels of index 0, and the
// image's own device bitmap for the colours. The caller owns the icon it receives.
HICON WinMakeWindowIcon(std::int16_t iconId, bool small) {
    const bool smallEight = small && GetSystemMetrics(SM_CXSMICON) == 16;
    RWinImage image;
    if (RTryCatch([&] {
            RImage::ReadResource(image, nullptr, smallEight ? kSmallIcon8Type : kLargeIcon8Type, iconId);
        }) != 0)
        return nullptr;
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    image.Dimensions(width, height, depth);
    std::int32_t stride = 0;
    std::uint8_t* top = image.LockPixels(stride);
    // The loop below takes one byte for one pixel, so another depth, or an image without a DIB,
    // gives no icon.
    if (!top || depth != 8 || width <= 0 || height <= 0) return nullptr;
    // The mask's rows are whole 16-bit words, top row first; a set bit is transparent.
    const std::size_t maskRow = static_cast<std::size_t>((width + 15) / 16 * 2);
    // CreateBitmap expects rows padded to 16 bits: a width of 16 needs 2 bytes a row, a width of
    // 17 needs 4. All bits start clear, which means opaque.
    std::vector<std::uint8_t> mask(maskRow * static_cast<std::size_t>(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = top + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            if (row[x] != 0) continue;
            // The leftmost pixel is the highest bit: x = 10 lands in byte 1 of its row with the
            // value 0x80 >> 2, or 0x20.
            mask[static_cast<std::size_t>(y) * maskRow + static_cast<std::size_t>(x / 8)] |=
                static_cast<std::uint8_t>(0x80 >> (x % 8));
            // Black in the standard table: the colour adds nothing where the mask keeps the background.
            row[x] = 255;
        }
    }
    // This must follow the loop, because the device bitmap is a copy of the DIB and later changes
    // to the pixels would not reach it. Realising may also free the DIB, after which top is no
    // longer valid.
    image.Realize();
    HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, mask.data());
    if (!maskBitmap || !image.DeviceBitmap()) {
        if (maskBitmap) DeleteObject(maskBitmap);
        return nullptr;
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = maskBitmap;
    info.hbmColor = image.DeviceBitmap();
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the mask can go at once and the colour bitmap can
    // go with the image.
    DeleteObject(maskBitmap);
    return icon;
}

std::size_t LiveImageCount() { return LiveList() ? LiveList()->size() : 0; }

// Everything on the list is passed to delete, so this must not run while an image on the stack is
// alive, such as those in the two icon functions above.
void DeleteAllImages() {
    std::vector<RWinImage*>* list = LiveList();
    if (!list) return;
    // A copy is walked because each destructor removes its image from the real list, which would
    // upset an iteration over it.
    const std::vector<RWinImage*> images = *list;
    for (RWinImage* image : images) delete image;
    delete LiveList();
    LiveList() = nullptr;
    // The next start reads clut 8 again.
    StandardTable().built = false;
}

// The context belongs to the image: callers must not delete it, and it goes when the image is
// reallocated, read back or destroyed. It is null for another kind of image, or for one with
// neither a DIB nor a device bitmap.
HDC ImageMemoryDC(RImage& image) {
    auto* win = dynamic_cast<RWinImage*>(&image);
    if (!win) return nullptr;
    win->Realize();
    return win->MemoryContext();
}

RWinImage::RWinImage() {
    if (!LiveList()) LiveList() = new std::vector<RWinImage*>;
    LiveList()->push_back(this);
}

// The list is looked up afresh and may be null, since an image can outlive it.
RWinImage::~RWinImage() {
    ReleaseAll();
    if (std::vector<RWinImage*>* list = LiveList()) list->erase(std::remove(list->begin(), list->end(), this), list->end());
}

// Points into the DIB block, so the result is lost when the block is replaced or freed.
const BITMAPINFOHEADER* RWinImage::Header() const {
    return dib_.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(dib_.data());
}

int RWinImage::Depth() const { return dib_.empty() ? 0 : Header()->biBitCount; }

// Derived from the header size: 1064 bytes give 256 entries, 48 give 2, and 40 give none for deep
// images. Without a DIB the header size is 0 and the result is -10, so callers make sure of a DIB
// first.
int RWinImage::TableEntries() const { return (headerSize_ - kHeaderBytes) / 4; }

RGBQUAD* RWinImage::Table() { return reinterpret_cast<RGBQUAD*>(dib_.data() + kHeaderBytes); }

void RWinImage::ReleaseAll() {
    // A "DIB" context writes into the DIB as it goes: it goes first.
    DropDeviceBitmap();
    dib_.clear();
    // clear keeps the vector's memory; this asks for it to be given back.
    dib_.shrink_to_fit();
    headerSize_ = 0;
    pixelSize_ = 0;
}

void RWinImage::DropDeviceBitmap() {
    if (memory_) {
        // GDI does not delete a bitmap that is still selected into a context, so the old objects
        // go back in before the context and the bitmap are deleted. A "DIB" context has no
        // previous bitmap and is just deleted.
        if (previousBitmap_) SelectObject(memory_, previousBitmap_);
        if (previousPalette_) SelectPalette(memory_, previousPalette_, FALSE);
        DeleteDC(memory_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    memory_ = nullptr;
    bitmap_ = nullptr;
    previousBitmap_ = nullptr;
    previousPalette_ = nullptr;
}

// The block is the header, the table and the pixels in a row, so depth alone fixes where the
// pixels start: offset 48 for 1 bit, 1064 for 8 bits, 40 for anything deeper. The members for the
// sizes must change together with the block.
void RWinImage::MakeDib(std::int16_t depth, std::int32_t width, std::int32_t height) {
    width = std::clamp<std::int32_t>(width, 0, 32767);
    height = std::clamp<std::int32_t>(height, 0, 32767);
    const int entries = depth <= 8 ? (1 << depth) : 0;
    headerSize_ = kHeaderBytes + 4 * entries;
    pixelSize_ = DibRowBytes(depth, width) * static_cast<std::uint32_t>(height);
    dib_.assign(static_cast<std::size_t>(headerSize_) + pixelSize_, 0);
    BITMAPINFOHEADER header{};
    header.biSize = kHeaderBytes;
    header.biWidth = width;
    // A positive height marks the rows as bottom-up, which LockPixels, CopyClientRows and the
    // source offsets in DrawToPort rely on. The fields left at zero mean uncompressed pixels and a
    // full colour table.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(depth);
    std::memcpy(dib_.data(), &header, sizeof header);
}

void RWinImage::Allocate(std::int16_t depth, std::int32_t width, std::int32_t height, bool deviceBitmap) {
    // Done before the comparison below, so that a repeated request for 32 bits matches the 24-bit
    // DIB made for the first.
    if (depth == 32) depth = 24;
    // A DIB of the same shape is kept with its pixels and colours, so callers cannot count on a
    // cleared image. An image that has only a device bitmap has no header and is made anew.
    if (const BITMAPINFOHEADER* header = Header();
        header && header->biWidth == width && header->biHeight == height && header->biBitCount == depth)
        return;
    ReleaseAll();
    width_ = static_cast<std::uint16_t>(std::clamp<std::int32_t>(width, 0, 32767));
    height_ = static_cast<std::uint16_t>(std::clamp<std::int32_t>(height, 0, 32767));
    // Depth 0 asks for the screen's own format. At other depths the wish for a device bitmap is
    // ignored and a DIB is made.
    if (deviceBitmap && (depth == 0 || depth == 1)) {
        HDC screen = ScreenContext();
        memory_ = CreateCompatibleDC(screen);
        RaiseIfNull(memory_);
        // The colour bitmap is made from the screen's context because a new memory context holds a
        // monochrome bitmap, and one made compatible with it would be monochrome too.
        bitmap_ = depth == 1 ? CreateBitmap(width_, height_, 1, 1, nullptr)
                             : CreateCompatibleBitmap(screen, width_, height_);
        if (!bitmap_) {
            ReleaseAll();
            RaiseError(kErrNilPointer, 0);
        }
        previousBitmap_ = SelectObject(memory_, bitmap_);
        if (depth == 0) SelectScreenPalette(memory_, &previousPalette_);
        return;
    }
    // The old contents are already released here, so a refused depth leaves the image empty with
    // the new size recorded.
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24)
        RaiseError(kErrUnsupported, 0);
    MakeDib(depth, width, height);
    // Index 0 is white and index 1 black. Tables of 2 and 4 bits stay black until the caller sets
    // them.
    if (depth == 1) {
        Table()[0] = RGBQUAD{255, 255, 255, 0};
        Table()[1] = RGBQUAD{0, 0, 0, 0};
    } else if (depth == 8) {
        RColorRGB16 standard[256];
        seam::GetStandardColorTable(standard);
        for (int i = 0; i < 256; ++i)
            Table()[i] = RGBQUAD{static_cast<BYTE>(standard[i].blue >> 8), static_cast<BYTE>(standard[i].green >> 8),
                                 static_cast<BYTE>(standard[i].red >> 8), 0};
    }
}

void RWinImage::AllocateForPort(const RPixelMapDescription& description, RPort* port, bool) {
    ReleaseAll();
    flags_ = static_cast<std::uint16_t>(flags_ | kImageStretchDib);
    HDC dc = port ? WinPortDC(dynamic_cast<RWinPort*>(port)) : nullptr;
    if (!dc) dc = ScreenContext();
    RClientPixelMap map;
    // The map's fields are filled in even when it is found unreadable, so the size below is
    // recorded either way.
    const bool readable = ReadClientPixelMap(description, map);
    width_ = map.width;
    height_ = map.height;
    // On a display no pixels are stored. A bad map is not refused here: it is checked again at
    // drawing time and then draws nothing.
    if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY) {
        // Drawn from the attached map through transient conversion buffers.
        direct_ = 1;
        return;
    }
    if (!readable) RaiseError(kErrUnsupported, 0);
    // The fourth byte of a client pixel is not stored; CopyClientRows packs the pixels to three
    // bytes.
    MakeDib(static_cast<std::int16_t>(map.depth == 32 ? 24 : map.depth), map.width, map.height);
    if (map.depth > 8) return;
    if (!map.colors) {
        if (map.depth == 1) {
            Table()[0] = RGBQUAD{255, 255, 255, 0};
            Table()[1] = RGBQUAD{0, 0, 0, 0};
        }
        return;
    }
    // An entry holds red, green and blue from bit 16 downwards. 0x00FF8000 becomes red 0xFF00,
    // green 0x8000 and blue 0, and SetColorEntry takes the high bytes back, so nothing is lost.
    for (int i = 0; i < std::min<int>(map.colorCount, TableEntries()); ++i) {
        const std::uint32_t entry = map.colors[i];
        SetColorEntry(static_cast<std::int16_t>(i),
                      RColorRGB16{static_cast<std::uint16_t>(((entry >> 16) & 0xFF) << 8),
                                  static_cast<std::uint16_t>(((entry >> 8) & 0xFF) << 8),
                                  static_cast<std::uint16_t>((entry & 0xFF) << 8)});
    }
}

// No pixels are copied here. They are read when the image is drawn, so the described memory must
// stay valid until then.
void RWinImage::AttachPixels(const RPixelMapDescription& description, std::int32_t, std::int32_t) {
    description_ = description;
}

// Asking clears the flag: a second call gives false, and DrawToPort no longer takes its direct
// branch.
bool RWinImage::TakeDirectFlag(std::int32_t, std::int32_t, std::int32_t) {
    const bool direct = direct_ != 0;
    direct_ = 0;
    return direct;
}

// Does nothing while a DIB exists. Afterwards the DIB is the image's single form, and the next
// drawing makes a new device bitmap from it.
void RWinImage::ReadBack() {
    if (!bitmap_ || (flags_ & (kImageKeepDib | kImageStretchDib)) || HasDib()) return;
    BITMAP info{};
    GetObjectA(bitmap_, sizeof info, &info);
    // The DIB is at least 8 bits deep and 16 bits widen to 24: a 1-bit bitmap is read as 8 bits,
    // while 24 and 32 stay as they are.
    int depth = info.bmBitsPixel * info.bmPlanes;
    if (depth == 16) depth = 24;
    if (depth < 9) depth = 8;
    // GetDIBits requires that the bitmap is not selected into a context. Clearing the member
    // afterwards keeps DropDeviceBitmap from selecting it a second time.
    if (memory_ && previousBitmap_) SelectObject(memory_, previousBitmap_);
    previousBitmap_ = nullptr;
    MakeDib(static_cast<std::int16_t>(depth), info.bmWidth, info.bmHeight);
    const int rows = GetDIBits(ScreenContext(), bitmap_, 0, static_cast<UINT>(info.bmHeight), Pixels(),
                               reinterpret_cast<BITMAPINFO*>(dib_.data()), DIB_RGB_COLORS);
    // A partial read is thrown away whole, so no half-filled DIB is left behind.
    if (rows < info.bmHeight) {
        ReleaseAll();
        RaiseError(kErrGeneric, 0);
    }
    // ReleaseAll would also free the DIB just read, so the block and its two sizes are set aside
    // while the context and the bitmap go.
    std::vector<std::uint8_t> kept;
    kept.swap(dib_);
    const std::int32_t header = headerSize_;
    const std::uint32_t pixels = pixelSize_;
    ReleaseAll();
    dib_.swap(kept);
    headerSize_ = header;
    pixelSize_ = pixels;
}

void RWinImage::SetColorTable(const RColorRGB16* colors, std::int16_t count) {
    ReadBack();
    // Deep images have no table, and the call is silently ignored for them; the getters raise an
    // error instead.
    if (!HasDib() || Depth() > 8) return;
    if (!colors || count < TableEntries()) RaiseError(kErrUnsupported, 0);
    for (int i = 0; i < TableEntries(); ++i)
        Table()[i] = RGBQUAD{static_cast<BYTE>(colors[i].blue >> 8), static_cast<BYTE>(colors[i].green >> 8),
                             static_cast<BYTE>(colors[i].red >> 8), 0};
}

// On entry count is the room in the array, on return the number of entries. A null array asks for
// the number alone.
void RWinImage::GetColorTable(RColorRGB16* colors, std::int16_t& count) {
    ReadBack();
    if (!HasDib() || Depth() > 8) RaiseError(kErrTableTooSmall, 0);
    const int entries = TableEntries();
    if (colors && count < entries) RaiseError(kErrTableTooSmall, 0);
    count = static_cast<std::int16_t>(entries);
    if (!colors) return;
    for (int i = 0; i < entries; ++i) {
        const RGBQUAD& q = Table()[i];
        // The byte becomes the high half and the low half is zero, so full intensity reads back as
        // 0xFF00, not 0xFFFF.
        colors[i] = RColorRGB16{static_cast<std::uint16_t>(q.rgbRed << 8), static_cast<std::uint16_t>(q.rgbGreen << 8),
                                static_cast<std::uint16_t>(q.rgbBlue << 8)};
    }
}

void RWinImage::GetColorEntry(RColorRGB16& color, std::int16_t index) {
    ReadBack();
    if (!HasDib() || Depth() > 8 || index < 0 || index >= TableEntries()) RaiseError(kErrUnsupported, 0);
    const RGBQUAD& q = Table()[index];
    color = RColorRGB16{static_cast<std::uint16_t>(q.rgbRed << 8), static_cast<std::uint16_t>(q.rgbGreen << 8),
                        static_cast<std::uint16_t>(q.rgbBlue << 8)};
}

void RWinImage::SetColorEntry(std::int16_t index, const RColorRGB16& color) {
    ReadBack();
    if (!HasDib() || Depth() > 8) RaiseError(kErrUnsupported, 0);
    if (index < 0 || index >= TableEntries()) RaiseError(kErrGeneric, 0);
    Table()[index] = RGBQUAD{static_cast<BYTE>(color.blue >> 8), static_cast<BYTE>(color.green >> 8),
                             static_cast<BYTE>(color.red >> 8), 0};
}

std::uint8_t* RWinImage::LockPixels(std::int32_t& rowStride) {
    ReadBack();
    if (!HasDib()) return nullptr;
    // GDI may hold drawing calls back in a batch; the flush gets them into the pixels before they
    // are read directly.
    if (memory_) GdiFlush();
    const BITMAPINFOHEADER* header = Header();
    const std::uint32_t row = DibRowBytes(header->biBitCount, header->biWidth);
    rowStride = -static_cast<std::int32_t>(row);
    // An image without rows gives the start of the pixels; stepping back one row would point
    // before them.
    if (header->biHeight <= 0) return Pixels();
    // With 3 rows of 12 bytes the result is the pixels plus 24 and the stride is -12, so adding
    // the stride walks down the picture.
    return Pixels() + static_cast<std::size_t>(row) * static_cast<std::size_t>(header->biHeight - 1);
}

void RWinImage::Dimensions(std::int32_t& width, std::int32_t& height, std::int16_t& depth) {
    if (const BITMAPINFOHEADER* header = Header()) {
        width = header->biWidth;
        height = header->biHeight;
        depth = static_cast<std::int16_t>(header->biBitCount);
        return;
    }
    // Depth 0 tells the caller that there are no DIB pixels: the image is a device bitmap, a
    // directly drawn map or empty.
    width = width_;
    height = height_;
    depth = 0;
}

void RWinImage::PixelOrder(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, std::uint8_t& spare) {
    // Byte offsets within a pixel: blue lies first in memory, then green, then red.
    red = 2;
    green = 1;
    blue = 0;
    spare = 3;
}

bool RWinImage::SetBackgroundFollowsPort(bool follows) {
    const bool previous = (flags_ & kImageBackgroundFollows) != 0;
    flags_ = static_cast<std::uint16_t>(follows ? flags_ | kImageBackgroundFollows
                                                : flags_ & ~kImageBackgroundFollows);
    return previous;
}

void RWinImage::Realize() { RealizeOn(ScreenContext(), false); }

// An image that already has a context is left alone, so the dithering chosen the first time holds
// until the device bitmap is dropped.
void RWinImage::RealizeOn(HDC dc, bool dither) {
    if (!HasDib() || memory_) return;
    if (flags_ & kImageStretchDib) {
        // Drawn with StretchDIBits from the DIB itself; what is drawn into
        // the image goes straight into the DIB through a "DIB" context.
        if (Depth() > 8) RaiseError(kErrUnsupported, 0);
        // The context draws into this very block, so the vector must not be resized or freed while
        // the context exists.
        memory_ = CreateDCA("DIB", nullptr, nullptr, reinterpret_cast<const DEVMODEA*>(dib_.data()));
        if (!memory_) RaiseError(kErrUnsupported, 0);
        return;
    }
    memory_ = CreateCompatibleDC(dc);
    RaiseIfNull(memory_);
    SelectScreenPalette(memory_, &previousPalette_);
    // The device the memory context is made for (its own answer is its 1 x 1 bitmap's until one is selected).
    const int memoryBits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    // Deep or dithered pictures are turned into palette indices for screens of up to 8 bits. If
    // the conversion or its bitmap fails, bitmap_ is still null and the plain path below is tried.
    if ((dither || Depth() > 8) && memoryBits <= 8) {
        RPaletteIndexDib indices;
        if (ConvertToPaletteIndices(*Header(), Depth() <= 8 ? Table() : nullptr, Pixels(), dither,
                                    (flags_ & kImageBackgroundFollows) != 0, indices))
            bitmap_ = CreateDIBitmap(ScreenContext(), indices.Header(), CBM_INIT, indices.Pixels(), indices.Info(),
                                     DIB_PAL_COLORS);
    }
    if (!bitmap_)
        bitmap_ = CreateDIBitmap(ScreenContext(), Header(), CBM_INIT, Pixels(),
                                 reinterpret_cast<const BITMAPINFO*>(dib_.data()), DIB_RGB_COLORS);
    // The DIB is still whole at this point, so a later call can try again.
    if (!bitmap_) {
        DeleteDC(memory_);
        memory_ = nullptr;
        RaiseError(kErrNilPointer, 0);
    }
    previousBitmap_ = SelectObject(memory_, bitmap_);
    // Without the keep flag the pixels now live in the device bitmap alone, and pointers from
    // LockPixels are no longer valid.
    if (!(flags_ & kImageKeepDib)) {
        dib_.clear();
        dib_.shrink_to_fit();
        headerSize_ = 0;
        pixelSize_ = 0;
    }
}

void RWinImage::DrawToPort(RPort& port, const RRect16& source, const RRect16& destination, std::int16_t mode) {
    // Worked out first, so that an unsupported mode raises before the table or the bitmap is
    // touched.
    const DWORD rop = RasterOperation(mode);
    HDC dc = WinPortDC(dynamic_cast<RWinPort*>(&port));
    if (!dc) return;
    if ((flags_ & kImageBackgroundFollows) && HasDib() && (Depth() == 4 || Depth() == 8)) {
        const COLORREF background = GetBkColor(dc) & 0xFFFFFF;
        // Compared with the colour last used, so the table is rewritten and the bitmap rebuilt
        // just when the port's background changes.
        if (background != background_) {
            background_ = background;
            // A COLORREF has red in its lowest byte and an RGBQUAD starts with blue, so the
            // components are picked out one by one.
            Table()[0] = RGBQUAD{GetBValue(background), GetGValue(background), GetRValue(background), 0};
            // A device bitmap made from the kept DIB is made again with the new colour.
            if (memory_ && !(flags_ & kImageStretchDib)) DropDeviceBitmap();
        }
    }
    const bool dither = mode == 5 && GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) <= 8;
    SelectScreenPalette(dc, nullptr);
    const int sourceWidth = source.right - source.left;
    const int sourceHeight = source.bottom - source.top;
    const int width = destination.right - destination.left;
    const int height = destination.bottom - destination.top;
    if (direct_) {
        RClientPixelMap map;
        if (ReadClientPixelMap(description_, map)) DrawClientPixelMap(map, dc, source, destination, rop, dither);
        return;
    }
    if (!(flags_ & kImageStretchDib)) {
        RealizeOn(dc, dither);
        if (!memory_) return;
        if (sourceWidth == width && sourceHeight == height) {
            BitBlt(dc, destination.left, destination.top, width, height, memory_, source.left, source.top, rop);
        } else {
            StretchBlt(dc, destination.left, destination.top, width, height, memory_, source.left, source.top,
                       sourceWidth, sourceHeight, rop);
        }
        return;
    }
    if (!HasDib()) return;
    // What was drawn through the "DIB" context is in the pixels only after a flush.
    if (memory_) GdiFlush();
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY) {
        // Refreshed at each drawing, so changes the client has made to its pixels since the last
        // one are printed.
        CopyClientRows();
        // In a DIB of 100 rows, a source whose bottom edge is 30 starts at row 70 counted from the
        // bottom.
        StretchDIBits(dc, destination.left, destination.top, width, height, source.left,
                      Header()->biHeight - source.bottom, sourceWidth, sourceHeight, Pixels(),
                      reinterpret_cast<const BITMAPINFO*>(dib_.data()), DIB_RGB_COLORS, rop);
        return;
    }
    // Bottom-up rows: the source's bottom edge counts from the DIB's first row.
    const int bottomUp = Header()->biHeight - source.bottom;
    // A failed conversion falls through to the plain call at the end, which leaves the colour
    // matching to GDI.
    if (GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) <= 8) {
        RPaletteIndexDib indices;
        if (ConvertToPaletteIndices(*Header(), Depth() <= 8 ? Table() : nullptr, Pixels(), dither,
                                    (flags_ & kImageBackgroundFollows) != 0, indices)) {
            StretchDIBits(dc, destination.left, destination.top, width, height, source.left, bottomUp, sourceWidth,
                          sourceHeight, indices.Pixels(), indices.Info(), DIB_PAL_COLORS, rop);
            return;
        }
    }
    StretchDIBits(dc, destination.left, destination.top, width, height, source.left, bottomUp, sourceWidth,
                  sourceHeight, Pixels(), reinterpret_cast<const BITMAPINFO*>(dib_.data()), DIB_RGB_COLORS, rop);
}

void RWinImage::CopyClientRows() {
    RClientPixelMap map;
    if (!ReadClientPixelMap(description_, map) || !HasDib()) return;
    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(dib_.data());
    const int depth = header->biBitCount;
    // Both sizes are cut to the smaller of map and DIB, since the client may have attached a map
    // of another size than the one allocated for.
    const std::int32_t width = std::min<std::int32_t>(map.width, header->biWidth);
    const std::int32_t height = std::min<std::int32_t>(map.height, header->biHeight);
    const std::uint32_t row = DibRowBytes(depth, header->biWidth);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = map.base + static_cast<std::size_t>(y) * map.rowStride;
        // Turns the order round: the map's top row goes to the DIB's last row.
        std::uint8_t* out = Pixels() + static_cast<std::size_t>(header->biHeight - 1 - y) * row;
        if (depth == 24 && (map.depth == 24 || map.depth == 32)) {
            // Client pixels take 4 bytes at both depths. The first three are already in the DIB's
            // order, and the fourth is dropped.
            for (std::int32_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        } else if (depth == 8 && map.depth == 8) {
            for (std::int32_t x = 0; x < width; ++x) out[x] = in[static_cast<std::size_t>(x) * map.pixelDistance];
        } else if (depth == 1 && map.depth == 1) {
            // Limited by both row lengths, as the DIB's rows are padded and the map's need not be.
            std::memcpy(out, in, std::min<std::uint32_t>(row, (map.width + 7u) / 8u));
        }
    }
}
