// The fixed paper sizes of a document's page, in points (1/72 inch).
#pragma once

#include <cstdint>

// Paper types: 0 is a user size (width and height given explicitly), 1-7 the
// fixed sizes of kPaperSizes.
inline constexpr std::int32_t kUserPaperSize = 0;
inline constexpr std::int32_t kLastPaperType = 7;

struct PaperSize {
    double width;
    double height;
};

// Portrait sizes of types 1-7 (index 0 is the user size's unused row): A4,
// Letter, Legal, Executive, A3, B5, B4.
inline constexpr PaperSize kPaperSizes[kLastPaperType + 1] = {
    {0.0, 0.0},        {595.44, 841.68}, {612.0, 792.0},  {612.0, 1008.0},
    {540.0, 720.0},    {841.68, 1190.88}, {516.24, 728.64}, {728.64, 1031.76}};

// The width and the height of a fixed type; orientation 1 (landscape) gives
// the other dimension of the type. Type 0 alerts "Cannot get Width of UserSZ
// by function PaperWidthInPt", a type outside 0-7 "Invalid Paper type"; both
// answer 1.0.
double PaperWidthInPt(std::int32_t type, std::int32_t orientation);
double PaperHeightInPt(std::int32_t type, std::int32_t orientation);
