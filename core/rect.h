// Integer points and rectangles of the framework: 32-bit RPoint {v, h} and
// RRect for views and windows, 16-bit RPoint16 {h, v} and RRect16 for
// resources, ports and system calls (16-bit values are clamped to ±32,767).
//
// Edges: RRect's containment tests include all four edges; RRect16's
// ContainsPoint excludes the right and bottom edges, as pixels do.
#pragma once

#include <cstdint>

// Values above 32,767 become 32,767, below -32,767 become -32,767.
std::int16_t ClampToShort(std::int32_t value);

// A sum or difference of 32-bit coordinates, computed in 64 bits, kept inside
// the 32-bit range. View geometry whose terms are each in range but whose sum
// may still leave it (the far edge of a long table, offsets added along a
// deep tree) saturates here: ClampToLong(std::int64_t{a} + b).
std::int32_t ClampToLong(std::int64_t value);

struct RPoint16 {
    std::int16_t h = 0;
    std::int16_t v = 0;

    friend constexpr bool operator==(RPoint16 a, RPoint16 b) { return a.h == b.h && a.v == b.v; }
};

struct RPoint {
    std::int32_t v = 0;
    std::int32_t h = 0;

    friend RPoint operator+(RPoint a, RPoint b);
    friend RPoint operator-(RPoint a, RPoint b);
    RPoint operator-() const;
    RPoint& operator+=(RPoint b) { return *this = *this + b; }
    RPoint& operator-=(RPoint b) { return *this = *this - b; }
    // The coordinate along an axis: 0 vertical, 1 horizontal.
    std::int32_t Along(int axis) const { return axis == 0 ? v : h; }
    friend constexpr bool operator==(RPoint a, RPoint b) { return a.v == b.v && a.h == b.h; }
    // Clamps into the rectangle, bottom and right included.
    void PinToRect(const struct RRect& rect);
    // direction 0 = v, 1 = h.
    void SetCoordinate(int direction, std::int32_t value);
    RPoint16 ToPoint16() const { return {ClampToShort(h), ClampToShort(v)}; }
};

struct RRect16;

struct RRect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;

    // Corner 0 is {top, left}, corner 1 {bottom, right}.
    RPoint Corner(int corner) const;
    void SetCorner(int corner, RPoint point);
    friend RRect operator+(const RRect& r, RPoint p);
    friend RRect operator-(const RRect& r, RPoint p);
    RRect& operator+=(RPoint p) { return *this = *this + p; }
    RRect& operator-=(RPoint p) { return *this = *this - p; }
    friend constexpr bool operator==(const RRect& a, const RRect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
    // Top and bottom inward by p.v, left and right by p.h (negative grows).
    void Inset(RPoint p);
    // The common part; the zero rectangle when they are apart (touching
    // rectangles give a zero-size rectangle on the shared edge).
    RRect Intersection(const RRect& other) const;
    // The enclosing rectangle (no test for empty rectangles).
    RRect Union(const RRect& other) const;
    bool IsValid() const { return left <= right && top <= bottom; }
    void Normalize();
    bool IsEmpty() const { return bottom <= top || right <= left; }
    // 0: height, 1: width.
    std::int32_t Span(int direction) const;
    RPoint Size() const { return {Span(0), Span(1)}; }
    bool ContainsPoint(RPoint p) const;
    bool ContainsRect(const RRect& r) const;
    // The closed intervals meet on both axes (touching counts).
    bool Overlaps(const RRect& r) const;
    RRect16 ToRect16() const;
    void SetFromRect16(const RRect16& r);
};

struct RRect16 {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;

    friend constexpr bool operator==(const RRect16& a, const RRect16& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
    // left <= h < right and top <= v < bottom.
    bool ContainsPoint(RPoint16 p) const;
    // r's edges inside or on this rectangle's edges.
    bool ContainsRect(const RRect16& r) const;
    // Touching counts.
    bool Overlaps(const RRect16& r) const;
    // The common part when they overlap with positive area, else the zero rectangle.
    RRect16 Intersection(const RRect16& r) const;
    // An all-zero rectangle counts as empty and yields the other one.
    RRect16 Union(const RRect16& r) const;
    // Plain minimum and maximum.
    RRect16 Enclosing(const RRect16& r) const;
    void Inset(RPoint16 p);
    // Moves in place and answers a copy.
    RRect16 Offset(std::int16_t dh, std::int16_t dv);
    RRect16 operator-(RPoint16 p) const;
    RPoint16 Size() const;
    bool IsEmpty() const { return left >= right || top >= bottom; }
    // This rectangle mapped from source onto destination; top and left
    // truncated, bottom and right rounded up. An empty source answers this
    // rectangle unchanged.
    RRect16 Mapped(const RRect16& source, const RRect16& destination) const;
    // Docks against other when a horizontal and a vertical pair of edges lie
    // closer than |margin|: moves and answers true; else nothing moves.
    bool SnapTo(const RRect16& other, std::int16_t margin);
};

// Up to four pieces of a not covered by b, each with positive area: top,
// bottom, then left and right within b's band. Answers the count (0-4).
int SubtractRect16(const RRect16& a, const RRect16& b, RRect16 pieces[4]);

// A four-letter code: the first letter in the most significant byte.
struct RFourCharCode {
    std::uint32_t code = 0;

    constexpr RFourCharCode() = default;
    constexpr explicit RFourCharCode(std::uint32_t c) : code(c) {}
    friend constexpr bool operator==(RFourCharCode a, RFourCharCode b) { return a.code == b.code; }
};

struct RColorRGB16 {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};

inline constexpr RPoint gZeroPoint{};
inline constexpr RRect gZeroRect{};

constexpr std::uint32_t SwapBytes32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
constexpr std::uint16_t SwapBytes16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
