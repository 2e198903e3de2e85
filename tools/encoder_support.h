// Helpers that the compiler's typed encoders share (standard_encoders.cpp,
// image_encoders.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/resource_compiler.h"

namespace rescomp {

// One character: 'a' or a number 0-255; `what` names it in messages.
int Character(REncodeContext& context, const RValue& value, const std::string& what);
void PutU16(std::vector<std::uint8_t>& out, std::int64_t value);
// An integer of -32768 to 65535.
std::int64_t U16(REncodeContext& context, const RValue& value, const std::string& what);
// (red, green, blue) or { red = .. green = .. blue = .. }, as three u16.
void PutColor(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out);

// Registers object (object_encoder.cpp).
void AddObjectEncoder(RResourceCompiler& compiler);
// Registers icon_rows, small_icon_rows, bit_rows, small_bit_rows, color_icon and picture.
void AddImageEncoders(RResourceCompiler& compiler);

}  // namespace rescomp
