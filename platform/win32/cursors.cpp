// The mouse cursor: the three system shapes, the busy cursor and its lock,
// and the cursors made from the resource data file's CURS resources.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/resource_file.h"
#include "framework/handlers/application.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"

namespace {

// A CURS resource: the image, the mask (16 rows of 2 bytes each) and the hot
// spot as two big-endian 16-bit values, vertical first.
constexpr std::uint32_t kCursorResourceSize = 68;

struct RCachedCursor {
    std::int16_t id = 0;
    HCURSOR cursor = nullptr;
    std::vector<std::uint8_t> andPlane;
    std::vector<std::uint8_t> xorPlane;
};

struct RCursorState {
    bool locked = false;
    // Made on first use and kept for the run; every handle is destroyed at the end.
    std::vector<RCachedCursor> cache;
};

RCursorState& Cursors() {
    static auto& state = *new RCursorState;
    return state;
}

HCURSOR SystemCursor(LPCSTR id) { return LoadCursorA(nullptr, id); }

bool Bit(const std::uint8_t* rows, int x, int y, int rowBytes) {
    return (rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

void SetBit(std::uint8_t* rows, int x, int y, int rowBytes, bool on) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    if (on) rows[y * rowBytes + x / 8] |= bit;
    else rows[y * rowBytes + x / 8] &= static_cast<std::uint8_t>(~bit);
}

std::int16_t HotSpotCoordinate(const std::uint8_t* bytes) {
    const auto value = static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]);
    // A hot spot outside the 16 x 16 image is pulled to its nearest edge.
    return std::clamp<std::int16_t>(value, 0, 15);
}

}  // namespace

RPoint16 CursorHotSpot(const std::uint8_t* bytes) {
    return RPoint16{HotSpotCoordinate(bytes + 66), HotSpotCoordinate(bytes + 64)};
}

void BuildCursorPlanes(const std::uint8_t image[32], const std::uint8_t mask[32], int width, int height,
                       std::uint8_t* andPlane, std::uint8_t* xorPlane) {
    const int rowBytes = (width + 15) / 16 * 2;
    std::fill(andPlane, andPlane + rowBytes * height, std::uint8_t{0xFF});
    std::fill(xorPlane, xorPlane + rowBytes * height, std::uint8_t{0});
    for (int y = 0; y < std::min(16, height); ++y) {
        for (int x = 0; x < std::min(16, width); ++x) {
            const bool d = Bit(image, x, y, 2);
            const bool m = Bit(mask, x, y, 2);
            // Mask and image: black; mask alone: white; neither: transparent;
            // image alone: inverted.
            SetBit(andPlane, x, y, rowBytes, !m);
            SetBit(xorPlane, x, y, rowBytes, m != d);
        }
    }
}

void Win32SetCursorById(std::int16_t id) {
    RCursorState& state = Cursors();
    if (state.locked) return;
    switch (id) {
    case -2:
        // The frame is going: the planes go, the handles stay until the end.
        for (RCachedCursor& cached : state.cache) {
            std::vector<std::uint8_t>().swap(cached.andPlane);
            std::vector<std::uint8_t>().swap(cached.xorPlane);
        }
        return;
    case 1: SetCursor(SystemCursor(IDC_ARROW)); return;
    case 2: SetCursor(SystemCursor(IDC_WAIT)); return;
    case 3: SetCursor(SystemCursor(IDC_IBEAM)); return;
    default: break;
    }
    for (const RCachedCursor& cached : state.cache) {
        if (cached.id == id) {
            SetCursor(cached.cursor);
            return;
        }
    }
    std::unique_ptr<RResourceHandle> resource = FetchResource(FourCharCode("CURS"), id);
    // A missing or short resource leaves the cursor as it is.
    if (!resource || resource->Size() < kCursorResourceSize) return;
    const std::uint8_t* bytes = resource->Data();
    const int width = GetSystemMetrics(SM_CXCURSOR);
    const int height = GetSystemMetrics(SM_CYCURSOR);
    RCachedCursor made;
    made.id = id;
    const size_t planeBytes = static_cast<size_t>((width + 15) / 16 * 2) * static_cast<size_t>(height);
    made.andPlane.resize(planeBytes);
    made.xorPlane.resize(planeBytes);
    BuildCursorPlanes(bytes, bytes + 32, width, height, made.andPlane.data(), made.xorPlane.data());
    const RPoint16 hotSpot = CursorHotSpot(bytes);
    made.cursor = CreateCursor(Win32ShellState().instance, hotSpot.h, hotSpot.v, width, height, made.andPlane.data(),
                               made.xorPlane.data());
    RaiseIfNull(made.cursor);
    SetCursor(made.cursor);
    state.cache.push_back(std::move(made));
}

void BeginBusyCursor() {
    Win32SetCursorById(2);
    Cursors().locked = true;
}

void EndBusyCursor() {
    Cursors().locked = false;
    if (RApplication* application = Application()) application->RequestCursorUpdate();
    Win32SetCursorById(1);
}

bool IsCursorLocked() { return Cursors().locked; }

void FreeCursors() {
    RCursorState& state = Cursors();
    for (RCachedCursor& cached : state.cache)
        if (cached.cursor) DestroyCursor(cached.cursor);
    state.cache.clear();
}
