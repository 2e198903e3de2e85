// The port-level pixel moves: copies between the current port and the saved
// ports of xStack, scrolling and raster-operation fills of the current port.
// Device ports go to GDI, bitmap ports to the software renderer.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

// All coordinates 16-bit. Port pattern: see the port layer's README.
void CopyBits(std::int16_t destX, std::int16_t destY, std::int16_t width, std::int16_t height,
              std::int16_t sourceX, std::int16_t sourceY, DWORD rop, std::uint8_t portPattern);
void ScrollPortBits(std::int32_t dx, std::int32_t dy);
void FillRectWithRop(const RECT& rect, DWORD rop);
