// The stand-in's calls that take a DIB from their caller: CreateDIBitmap
// (CBM_INIT), SetDIBitsToDevice, StretchDIBits, CreateDIBSection and
// GetDIBits, picked by the first byte. The next twelve bytes are the
// destination rectangle, the source origin and the scan range (16 bits each,
// little-endian), the rest is the BITMAPINFO: its header and colour table.
// As the calls' callers must, the target lays the header out with room for
// its largest table and hands bits of the size its fields give (up to 1 MB;
// larger DIBs are skipped, except by CreateDIBSection when the stand-in
// refuses them for their size: between the two, a section would be a valid,
// merely slow allocation of up to a gigabyte). Whatever the fields say, nothing is read or written past those
// bytes, a call fails cleanly or draws, and no block or GDI object is left.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"

namespace {

constexpr std::size_t kMostBits = std::size_t{1} << 20;
constexpr std::size_t kTableRoom = 256 * 4;

int Field(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// The bytes of the rows a header describes, as the callers compute them; 0
// when the header is not one the calls know.
std::size_t BitsFor(const BITMAPINFOHEADER& h, bool& overLimit) {
    overLimit = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bitCount = 0;
    if (h.biSize == sizeof(BITMAPCOREHEADER)) {
        const auto& core = reinterpret_cast<const BITMAPCOREHEADER&>(h);
        width = core.bcWidth;
        height = core.bcHeight;
        bitCount = core.bcBitCount;
    } else if (h.biSize >= sizeof(BITMAPINFOHEADER)) {
        width = h.biWidth;
        height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
        bitCount = h.biBitCount;
    }
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32) return 0;
    // The stand-in's largest bitmap has 2^28 pixels.
    overLimit = width * height > (std::int64_t{1} << 28);
    const std::int64_t rowBytes = (bitCount * width + 31) / 32 * 4;
    if (rowBytes > static_cast<std::int64_t>(kMostBits) || height > static_cast<std::int64_t>(kMostBits)) return 0;
    const std::int64_t total = rowBytes * height;
    return total > static_cast<std::int64_t>(kMostBits) ? 0 : static_cast<std::size_t>(total);
}

void Run(std::uint8_t entry, const std::uint8_t* fields, const std::uint8_t* info, std::size_t infoSize) {
    // Header and table, with room for the largest table past the header.
    std::vector<std::uint8_t> header(infoSize + kTableRoom + sizeof(BITMAPINFOHEADER), 0);
    std::memcpy(header.data(), info, infoSize);
    auto* bitmapInfo = reinterpret_cast<BITMAPINFO*>(header.data());
    DWORD declared = 0;
    std::memcpy(&declared, header.data(), sizeof declared);
    if (declared > infoSize + sizeof(BITMAPINFOHEADER)) return;  // a header larger than the layout holds
    bool overLimit = false;
    const std::size_t bitsSize = BitsFor(bitmapInfo->bmiHeader, overLimit);

    const int x = Field(fields), y = Field(fields + 2), width = Field(fields + 4), height = Field(fields + 6);
    const int sourceX = Field(fields + 8), sourceY = Field(fields + 10);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(dc, target);
    std::vector<std::uint8_t> bits(bitsSize, 0x5A);
    switch (entry % 5) {
        case 0:
            if (bitsSize == 0) break;
            if (HBITMAP made = CreateDIBitmap(dc, &bitmapInfo->bmiHeader, CBM_INIT, bits.data(), bitmapInfo,
                                              DIB_RGB_COLORS))
                fuzz::Check(DeleteObject(made) != FALSE, "the bitmap could not be deleted");
            break;
        case 1:
            if (bitsSize == 0) break;
            // The scans handed are all the rows there are.
            SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width & 0xFFFF), static_cast<DWORD>(height & 0xFFFF),
                              sourceX, sourceY, 0, static_cast<UINT>(std::abs(bitmapInfo->bmiHeader.biHeight)),
                              bits.data(), bitmapInfo, DIB_RGB_COLORS);
            break;
        case 2:
            if (bitsSize == 0) break;
            StretchDIBits(dc, x, y, width, height, sourceX, sourceY, Field(fields + 4) / 2, Field(fields + 6) / 2,
                          bits.data(), bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
            break;
        case 3: {
            if (bitsSize == 0 && !overLimit) break;
            void* section = nullptr;
            if (HBITMAP made = CreateDIBSection(dc, bitmapInfo, DIB_RGB_COLORS, &section, nullptr, 0)) {
                fuzz::Check(section != nullptr, "a DIB section without bits");
                HGDIOBJ before = SelectObject(dc, made);
                PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
                GdiFlush();
                SelectObject(dc, before);
                fuzz::Check(DeleteObject(made) != FALSE, "the section could not be deleted");
            }
            break;
        }
        default:
            // Rows of the 64 x 64 target in the header's form, into bits of
            // the size the header gives.
            if (bitsSize == 0) break;
            SelectObject(dc, old);
            GetDIBits(dc, target, static_cast<UINT>(sourceY & 63), static_cast<UINT>(height & 63), bits.data(),
                      bitmapInfo, DIB_RGB_COLORS);
            SelectObject(dc, target);
            break;
    }
    SelectObject(dc, old);
    fuzz::Check(DeleteObject(target) != FALSE, "the target could not be deleted");
    fuzz::Check(DeleteDC(dc) != FALSE, "the DC could not be deleted");
    ReleaseDC(nullptr, screen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13 + 4 || size > 13 + sizeof(BITMAPINFOHEADER) + kTableRoom) return 0;
    // The first run sets up the stand-in's GDI object table and screen for good.
    static const bool settled = [] {
        std::uint8_t dib[13 + 40 + 8] = {3};
        const std::uint8_t header[] = {40, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 1, 0};
        std::memcpy(dib + 13, header, sizeof header);
        for (std::uint8_t entry = 0; entry < 5; ++entry) Run(entry, dib + 1, dib + 13, sizeof dib - 13);
        return true;
    }();
    (void)settled;
    const fuzz::BlockCount blocks;
    Run(data[0], data + 1, data + 13, size - 13);
    blocks.CheckNoneLeft();
    return 0;
}
