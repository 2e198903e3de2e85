// AnchorList: the positions of one node (or of the stroke-width handle) in
// every anchor of a Flexbone-stroked path.
//
// count >= 1: `count` keys, points and (optionally) values. count 0: empty.
// count -3 or -4: the single-point form, one point and nothing else (only
// read, written, copied and cleared). Any other negative count is kept as
// read and behaves as an empty list.
//
// The arrays come from the runtime heap; a copy or a read that cannot get
// them raises -108.
#pragma once

#include <cstdint>

#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"

class RStream;

class AnchorList {
public:
    static constexpr std::int16_t kSinglePointA = -3;
    static constexpr std::int16_t kSinglePointB = -4;

    AnchorList() = default;
    AnchorList(AnchorList&&) noexcept = default;
    AnchorList& operator=(AnchorList&&) noexcept = default;
    AnchorList(const AnchorList&) = delete;
    AnchorList& operator=(const AnchorList&) = delete;

    std::int16_t count = 0;
    GeomArray<double> keys;
    GeomArray<PathPoint> points;
    GeomArray<float> values;

    bool IsSinglePoint() const { return count == kSinglePointA || count == kSinglePointB; }
    // Anchors held (0 for the single-point form and for empty lists).
    std::int32_t AnchorCount() const { return count > 0 ? count : 0; }

    // A deep copy.
    AnchorList Copy() const;
    // Frees the arrays; the list becomes empty.
    void Clear();
    // Ascending keys, stable; a key that does not compare (NaN) moves up.
    void SortByKey();
    // `count` zero values (nothing for count <= 0).
    void AllocValues();
    // Gives the list n anchors (keys and points made without values); used by
    // the paths. n below 1 clears it.
    void Allocate(std::int32_t n);

    // The text form of the document format.
    RStream& Read(RStream& stream);
    RStream& Write(RStream& stream) const;
};
