// Showing a pixel map in a port: each tile described as a bitmap, copied
// into the map's platform image and drawn by the port (mode 5), scaled by a
// power of two.
//
// Channels of a 32-bit map: 0 the whole pixel; 1-3 one byte of it (red,
// green, blue, through the plane map) in grey; 4 and above their own
// 8-bit plane in grey. Below 32 bits a tile is shown as it is, through the
// map's colour table. A map without a platform image draws nothing.
#pragma once

#include <cstdint>

#include "core/rect.h"

class RPort;
class TTile;
class TTiledPixelMap;

// A tile as a device-independent bitmap.
struct RTileBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t bitsPerPixel = 0;
    std::int16_t sampleStep = 1;     // bytes from one pixel to the next for 8-bit views of wider pixels
    std::int32_t rowBytes = 0;
    const std::uint8_t* base = nullptr;
    const std::uint32_t* table = nullptr;  // 0x00RRGGBB entries, nil for direct pixels
    std::int32_t tableCount = 0;
};

// The 256-entry grey table (entry i = 0x00iiiiii) single channels are shown through.
const std::uint32_t* GreyTable();

// Describes the tile (loaded by the caller) for one channel; -1 for a
// channel the map does not have.
void DescribeTile(const TTiledPixelMap& map, const TTile& tile, std::int16_t channel, RTileBitmap& bitmap);

// Draws the part `source` (tile coordinates) of a tile at `destination` of the port.
void DrawTile(TTiledPixelMap& map, TTile& tile, const RRect16& source, const RRect16& destination, RPort& port,
              std::int16_t channel);

// The power of two DrawIntoPort scales by, from the ratio of the sizes:
// 0 for equal sizes; else, for the ratio r rounded, r < 3 → 1, < 5 → 2,
// < 9 → 3, < 17 → 4, < 33 → 5, else 6.
std::int32_t DisplayScaleShift(std::int32_t sourceSize, std::int32_t destinationSize);

struct RDrawIntoPortOptions {
    bool eraseWhite = false;
    std::int16_t channel = 0;
};

// Draws the source rectangle of the map (map pixels) into the destination
// of the port, scaled by a power of two, under the map's busy guard.
void DrawIntoPort(TTiledPixelMap& map, RPort& port, const RRect16& source, const RRect16& destination,
                  const RDrawIntoPortOptions& options);
