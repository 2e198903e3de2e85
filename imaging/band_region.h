// Band regions: sets of pixels held as disjoint RRect16 boxes (half-open:
// left <= x < right, top <= y < bottom) in a canonical banded order, which
// makes union one pass over both lists and lets a rectangle be classified
// in one walk.
//
// The banded form (CheckBandRegionInvariants tells what breaks it first):
// - boxes sorted by top, then by left; boxes with the same top form a band
//   and share its bottom; bands do not overlap vertically;
// - within a band, boxes neither overlap nor touch;
// - two vertically adjacent bands never have the same edges (they are one);
// - extents are the bounds of the boxes (all zero for an empty region);
// - the storage holds at least one box; after an operation it is shrunk when
//   fewer than half of its slots are used, and it doubles when it grows.
//
// Failures: an operation that cannot get storage raises -108 and leaves its
// result region as it was (the new storage is built aside and only then
// replaces the old), so a region never silently lacks boxes.
#pragma once

#include <cstdint>
#include <string>

#include "core/rect.h"

struct TBandRegion {
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    RRect16* boxes = nullptr;
    RRect16 extents{};
};

// A new empty region: capacity 1, count 0, zero extents. Raises -108 (nothing
// is left allocated).
TBandRegion* NewBandRegion();
// Frees the boxes and the record; nil is ignored.
void FreeBandRegion(TBandRegion* region);
// destination = source (nothing when they are the same region). Raises -108
// with the destination unchanged.
void CopyBandRegion(TBandRegion* destination, const TBandRegion* source);
// result = a ∪ b; result may be a or b. Raises -108 with result unchanged.
void UnionBandRegions(const TBandRegion* a, const TBandRegion* b, TBandRegion* result);
// result = source ∪ rect (result may be source); an empty rect makes result a
// copy of source. Raises -108 with result unchanged.
void AddRectToBandRegion(const RRect16& rect, const TBandRegion* source, TBandRegion* result);

// The rectangle [x, x + width) x [y, y + height), its far edges formed wide
// enough never to overflow: 0 when it misses the region (or the region is nil
// or empty), 1 when the region covers it, 2 when it covers part of it.
constexpr std::int32_t kRectOutside = 0;
constexpr std::int32_t kRectInside = 1;
constexpr std::int32_t kRectPartlyInside = 2;
std::int32_t TestRectInBandRegion(const TBandRegion* region, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height);

// ---- The band-merging pass ---------------------------------------------------------
//
// CombineBands walks the bands of a and b from the top and hands every
// stretch of rows to one routine: [first, end) are the boxes of a band,
// clipped by the routine to rows [top, bottom). The routines append boxes to
// `into` (with AppendBandBox) in banded order; CombineBands then merges each
// new band with the one above it when they have the same edges.

using RBandOverlapProc = void (*)(TBandRegion* into, const RRect16* aFirst, const RRect16* aEnd, const RRect16* bFirst,
                                  const RRect16* bEnd, std::int16_t top, std::int16_t bottom);
using RBandAloneProc = void (*)(TBandRegion* into, const RRect16* first, const RRect16* end, std::int16_t top,
                                std::int16_t bottom);

// result's boxes = the pass over a and b: overlap for rows where both have a
// band, onlyA and onlyB (each may be nil: those rows are left out) where only
// one has. a and b may be result. The extents are the caller's to set. The
// boxes are built in new storage that replaces result's only when complete:
// -108 leaves result unchanged.
void CombineBands(TBandRegion* result, const TBandRegion* a, const TBandRegion* b, RBandOverlapProc overlap,
                  RBandAloneProc onlyA, RBandAloneProc onlyB);

// Appends a box, doubling the storage first when at most one slot is free.
// Raises -108 (the region keeps its boxes).
void AppendBandBox(TBandRegion* into, const RRect16& box);
// The union of two bands over [top, bottom): their boxes in order of left
// edge, each joined to the last box appended when it overlaps or touches it.
void MergeBandBoxes(TBandRegion* into, const RRect16* aFirst, const RRect16* aEnd, const RRect16* bFirst,
                    const RRect16* bEnd, std::int16_t top, std::int16_t bottom);
// The band's boxes over [top, bottom).
void AppendBandBoxes(TBandRegion* into, const RRect16* first, const RRect16* end, std::int16_t top,
                     std::int16_t bottom);
// Joins the band at curStart to the band at prevStart when it lies directly
// below it with the same edges. Answers where the band above the next new one
// starts: the last band of the region (prevStart when the current band was
// the last and has been joined).
std::int32_t MergeBandWithPrevious(TBandRegion* region, std::int32_t prevStart, std::int32_t curStart);

// Empty while the region is in banded form, else what is wrong first.
std::string CheckBandRegionInvariants(const TBandRegion& region);

// ---- TRegionHandle ------------------------------------------------------------------

// One band region owned by its handle. Every operation that fails raises -108
// and leaves the region as it was.
class TRegionHandle {
public:
    // A new empty region; raises -108.
    TRegionHandle();
    ~TRegionHandle() { Dispose(); }
    TRegionHandle(const TRegionHandle&) = delete;
    TRegionHandle& operator=(const TRegionHandle&) = delete;

    // Frees the region; the handle then holds none until Clear or AddRect.
    void Dispose();
    // Ignored unless left < right and top < bottom.
    void AddRect(const RRect16& rect);
    // A new empty region in place of the old one (freed once the new exists).
    void Clear();
    // TestRectInBandRegion with the width and height formed in 32 bits.
    std::int32_t TestRect(const RRect16& rect) const;
    // The extents (zero when empty or disposed).
    void GetBounds(RRect16& bounds) const;

    TBandRegion* Region() { return region_; }
    const TBandRegion* Region() const { return region_; }

private:
    TBandRegion* region_ = nullptr;
};
