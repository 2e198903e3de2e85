// The type codes of the component classes and the one set of tests on them.
// The codes are bit patterns: a class's code has the bits of its family, so
// the tests mask (a stroked path, 24, is of the path family, 16).
#pragma once

#include <cstdint>

// Type codes (the same numbers in every file of the program).
namespace comptype {
constexpr std::uint16_t kPath = 16;
constexpr std::uint16_t kArc = 17;
constexpr std::uint16_t kStrokedPath = 24;
constexpr std::uint16_t kStrokedArc = 25;
constexpr std::uint16_t kRect = 32;
constexpr std::uint16_t kStrokeDef = 33;
constexpr std::uint16_t kPatternBox = 34;
constexpr std::uint16_t kPatternDef = 35;
constexpr std::uint16_t kImage = 36;
constexpr std::uint16_t kGroup = 192;
constexpr std::uint16_t kLayer = 193;
constexpr std::uint16_t kGroupEffect = 194;
constexpr std::uint16_t kClone = 257;
constexpr std::uint16_t kText = 386;
constexpr std::uint16_t kTextRun = 512;
// The stroked bit of the path family.
constexpr std::uint16_t kStrokedBit = 8;

inline bool IsPathFamily(std::uint16_t c) { return (c & 16) != 0; }
inline bool IsArc(std::uint16_t c) { return (c & 17) == 17; }
inline bool IsGroupFamily(std::uint16_t c) { return (c & 192) == 192; }
inline bool IsLayer(std::uint16_t c) { return (c & 193) == 193; }
inline bool IsGroupEffect(std::uint16_t c) { return (c & 0xC2) == 0xC2; }
inline bool IsClone(std::uint16_t c) { return (c & 257) == 257; }
inline bool IsText(std::uint16_t c) { return (c & 386) == 386; }
inline bool IsPatternClass(std::uint16_t c) { return (c & 34) == 34; }
// Clones and texts: the components that follow a master.
inline bool IsDependent(std::uint16_t c) { return (c & 256) != 0; }
// The code of the class, a stroked path's that of a path.
inline std::uint16_t WithoutStrokedBit(std::uint16_t c) { return static_cast<std::uint16_t>(c & ~kStrokedBit); }
}  // namespace comptype
