// The port layer's program-wide state, shared by its units (port, fonts,
// colours): the live ports, the pen cache and the screen port.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rect.h"
#include "platform/winapi/winapi.h"

class RWinPort;

// A cached pen: its GDI style, width and the high bytes of its colour.
struct RPenRecord {
    HPEN pen = nullptr;
    std::uint32_t style = 0;
    std::uint16_t width = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};

struct RPortLayerState {
    std::unique_ptr<std::vector<RWinPort*>> livePorts;
    std::unique_ptr<std::vector<RPenRecord>> penCache;
    RWinPort* screenPort = nullptr;
};
RPortLayerState& PortLayerState();

// The cached pen of that GDI style, width and colour (high bytes), made and
// kept on first use; raises -5 when GDI makes none.
HPEN CachedPen(int style, std::uint16_t width, const RColorRGB16& color);
