// The GTF token stream: token codes, object kinds, the block form in which
// the program posts a token to an export filter, and the common records
// (colour, point, transform, bounds). Everything is little-endian and written
// byte by byte; coordinates and widths are 16.16 fixed point.
//
// A block is {u16 code, u16 length in 16-bit words with these four bytes,
// payload}; an odd payload is padded with one zero byte. Texts are a u16
// byte count, the bytes and a NUL; point lists and gradient ramps a u16
// record count and the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fixed.h"

// The token stream's y grows upwards, the drawing's downwards: a coordinate
// negated, the one value without a negation kept at the far end.
inline RFixed Flip(RFixed y) { return RFixed(y.value == INT32_MIN ? INT32_MAX : -y.value); }

// ---- Codes ----
inline constexpr std::uint16_t kGTFEndOfStream = 3;
inline constexpr std::uint16_t kGTFBeginObject = 256;
inline constexpr std::uint16_t kGTFEndObject = 257;
inline constexpr std::uint16_t kGTFSetting1 = 258;
inline constexpr std::uint16_t kGTFSetting2 = 259;
inline constexpr std::uint16_t kGTFSetting3 = 260;
inline constexpr std::uint16_t kGTFSetting4 = 261;
inline constexpr std::uint16_t kGTFStreamText = 262;
inline constexpr std::uint16_t kGTFName = 263;
inline constexpr std::uint16_t kGTFSecondName = 264;
inline constexpr std::uint16_t kGTFWriter = 265;
inline constexpr std::uint16_t kGTFRootText = 266;
inline constexpr std::uint16_t kGTFWriter2 = 267;
inline constexpr std::uint16_t kGTFTableEntries = 268;
inline constexpr std::uint16_t kGTFTableColors = 269;
inline constexpr std::uint16_t kGTFUseLineStyle = 270;
inline constexpr std::uint16_t kGTFLineColor = 271;
inline constexpr std::uint16_t kGTFLineColor2 = 272;
inline constexpr std::uint16_t kGTFLineWidth = 274;
inline constexpr std::uint16_t kGTFLineCap = 275;
inline constexpr std::uint16_t kGTFLineEnds = 276;
inline constexpr std::uint16_t kGTFLineJoin = 277;
inline constexpr std::uint16_t kGTFLineValues = 279;
inline constexpr std::uint16_t kGTFUseFill = 281;
inline constexpr std::uint16_t kGTFFillKind = 282;
inline constexpr std::uint16_t kGTFFillColor = 284;
inline constexpr std::uint16_t kGTFFillColor2 = 285;
inline constexpr std::uint16_t kGTFGradientPlacement = 287;
inline constexpr std::uint16_t kGTFPattern = 288;
inline constexpr std::uint16_t kGTFGradientRamp = 290;
inline constexpr std::uint16_t kGTFUseTextStyle = 292;
inline constexpr std::uint16_t kGTFUseFont = 293;
inline constexpr std::uint16_t kGTFFontSize = 294;
inline constexpr std::uint16_t kGTFTransform = 334;
inline constexpr std::uint16_t kGTFBounds = 335;
inline constexpr std::uint16_t kGTFFillDefinition = 337;
inline constexpr std::uint16_t kGTFRect = 339;
inline constexpr std::uint16_t kGTFOval = 340;
inline constexpr std::uint16_t kGTFRoundRect = 341;
inline constexpr std::uint16_t kGTFArc = 342;
inline constexpr std::uint16_t kGTFLines = 343;
inline constexpr std::uint16_t kGTFQuadratics = 344;
inline constexpr std::uint16_t kGTFCubics = 345;
inline constexpr std::uint16_t kGTFTextCharacters = 347;
inline constexpr std::uint16_t kGTFBlockValue = 358;

// ---- Object kinds (token 256) ----
inline constexpr std::uint32_t kGTFStreamVersion = 0x00010001;
inline constexpr std::uint32_t kGTFStreamCode = 0x47544631;  // 'GTF1'
inline constexpr std::uint32_t kGTFKindDocument = 0x01000000;
inline constexpr std::uint32_t kGTFKindPattern = 0x05010000;
inline constexpr std::uint32_t kGTFKindGradient = 0x05020000;
inline constexpr std::uint32_t kGTFKindGraphic = 0x08000000;
inline constexpr std::uint32_t kGTFKindGroup = 0x08040000;
inline constexpr std::uint32_t kGTFKindFrame = 0x08040100;
inline constexpr std::uint32_t kGTFKindLayer = 0x08040200;

// Fill kinds (token 282).
inline constexpr std::uint16_t kGTFFillNone = 0;
inline constexpr std::uint16_t kGTFFillSolid = 1;
inline constexpr std::uint16_t kGTFFillPattern = 6;
inline constexpr std::uint16_t kGTFFillLinear = 100;
inline constexpr std::uint16_t kGTFFillRadial = 101;
inline constexpr std::uint16_t kGTFFillRadial2 = 880;

// Point flags: bit 0 an anchor, bit 3 ends a subpath (import); on export the
// last point of a path carries 16 in a compound path and 20 otherwise, and
// the polygon form ends with 29 (closed) or 21 (open).
inline constexpr std::uint16_t kGTFPointAnchor = 1;
inline constexpr std::uint16_t kGTFPointEndsSubpath = 8;
inline constexpr std::uint16_t kGTFPointLastInCompound = 16;
inline constexpr std::uint16_t kGTFPointLast = 20;
inline constexpr std::uint16_t kGTFPolygonClosed = 29;
inline constexpr std::uint16_t kGTFPolygonOpen = 21;

// The most points one list holds: its length in words must fit 16 bits.
inline constexpr std::size_t kGTFMaxListPoints = 13106;

// Colour kinds.
inline constexpr std::uint16_t kGTFColorRGB = 0x3201;
inline constexpr std::uint16_t kGTFColorCMYK = 0x4202;
inline constexpr std::uint16_t kGTFColorOther = 0x4102;

// Record sizes.
inline constexpr std::size_t kGTFColorSize = 14;
inline constexpr std::size_t kGTFPointSize = 10;
inline constexpr std::size_t kGTFSegmentSize = 30;
inline constexpr std::size_t kGTFTransformSize = 26;
inline constexpr std::size_t kGTFBoundsSize = 16;

// ---- Records ----

struct GTFColorRecord {
    std::uint16_t kind = kGTFColorRGB;
    std::uint16_t components[4] = {};  // 65535 full intensity; RGB leaves the fourth 0
};

struct GTFPointRecord {
    std::uint16_t flags = 0;
    RFixed x;
    RFixed y;
};

struct GTFTransformRecord {
    std::uint16_t kind = 0;  // 1 a, b, c, d, tx, ty; 2 tx, ty and four zeros
    RFixed values[6];
};

// Minimum x, maximum y, maximum x, minimum y.
struct GTFBoundsRecord {
    RFixed minX;
    RFixed maxY;
    RFixed maxX;
    RFixed minY;
};

// Little-endian readers over bytes the caller has checked.
std::uint16_t GTFReadU16(const std::uint8_t* bytes);
std::uint32_t GTFReadU32(const std::uint8_t* bytes);
GTFColorRecord GTFReadColor(const std::uint8_t* bytes);       // 14 bytes
GTFPointRecord GTFReadPoint(const std::uint8_t* bytes);       // 10 bytes
GTFTransformRecord GTFReadTransform(const std::uint8_t* bytes);  // 26 bytes
GTFBoundsRecord GTFReadBounds(const std::uint8_t* bytes);     // 16 bytes

// ---- Blocks ----

// One token being built: Begin(code), the payload, then Bytes() answers the
// finished block (length filled in, padded to whole words). A block longer
// than 65,535 words raises -1.
class GTFTokenBlock {
public:
    explicit GTFTokenBlock(std::uint16_t code);

    std::uint16_t Code() const;
    GTFTokenBlock& U16(std::uint16_t value);
    GTFTokenBlock& U32(std::uint32_t value);
    GTFTokenBlock& Fixed(RFixed value) { return U32(static_cast<std::uint32_t>(value.value)); }
    GTFTokenBlock& Color(const GTFColorRecord& color);
    GTFTokenBlock& Point(const GTFPointRecord& point);
    GTFTokenBlock& Transform(const GTFTransformRecord& transform);
    GTFTokenBlock& Bounds(const GTFBoundsRecord& bounds);
    // A text payload: u16 count, the bytes, a NUL.
    GTFTokenBlock& Text(const char* bytes, std::size_t count);
    // Overwrites four payload bytes at `offset` from the block's start.
    void PatchU32(std::size_t offset, std::uint32_t value);
    std::size_t Size() const { return bytes_.size(); }

    // The finished block; its storage lives as long as this object.
    const std::uint8_t* Bytes();

private:
    std::vector<std::uint8_t> bytes_;
};
