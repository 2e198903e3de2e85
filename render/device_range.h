// The device coordinates that ports and the renderer accept: every x and y
// within -kDeviceCoordinateLimit .. +kDeviceCoordinateLimit fills and strokes
// correctly (no edge field or vertex index of the renderer overflows there).
#pragma once

#include <cstdint>

constexpr std::int32_t kDeviceCoordinateLimit = 1 << 24;
