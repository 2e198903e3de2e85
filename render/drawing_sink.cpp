/*
 * Gives the default answers of a sink: no feature supported, no hit, and one device pixel per
 * whole document unit.
 */
#include "render/drawing_sink.h"

std::int32_t TDrawingSink::Supports(std::int32_t) { return 0; }

bool TDrawingSink::EndHitTest() { return false; }

void TDrawingSink::DeviceToDocument(RFixedPoint& point, std::int16_t x, std::int16_t y) {
    // Every 16-bit value times 65536 fits 32 bits.
    point = RFixedPoint(RFixed(x * 0x10000), RFixed(y * 0x10000));
}

void TDrawingSink::DocumentToDevice(std::int16_t& x, std::int16_t& y, const RFixedPoint& point) {
    // A coordinate of -0.5 is stored as -32768 and shifts to -1, not 0.
    x = static_cast<std::int16_t>(point.x.value >> 16);
    y = static_cast<std::int16_t>(point.y.value >> 16);
}
