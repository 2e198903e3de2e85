/*
 * Keeps a set of pixels as a sorted list of separate boxes grouped into bands, a band being the
 * run of boxes that share one top and one bottom. A union sweeps two such lists from top to
 * bottom, hands each stretch of rows to a callback, and joins a new band to the one above when
 * their edges agree. The sweep writes to storage of its own and replaces the result's boxes at the
 * very end, so the result may be one of the operands. The sweep leaves the extents alone, and the
 * union sets them afterwards. TRegionHandle owns one region and passes rectangles to these
 * functions.
 */
#include "imaging/band_region.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/validate.h"

namespace {

// A box is 8 bytes; more slots than this would not fit a 32-bit size.
constexpr std::int32_t kMostBoxes = std::numeric_limits<std::int32_t>::max() / 8;

// Zero is refused as well as too many, so callers that may hold no boxes clamp to 1 or skip the
// call.
std::uint32_t BoxBytes(std::int32_t boxes) {
    if (boxes < 1 || boxes > kMostBoxes) RaiseError(kErrNoMemory, 0);
    return static_cast<std::uint32_t>(boxes) * sizeof(RRect16);
}

RRect16* NewBoxes(std::int32_t boxes) { return static_cast<RRect16*>(MemAllocate(BoxBytes(boxes))); }

// Storage of exactly `boxes` slots holding the first ones of `storage`, which
// is freed; nil (and `storage` untouched) when it cannot be had. For giving
// memory back, where keeping the larger block is no failure.
RRect16* TryResizeBoxes(RRect16* storage, std::int32_t boxes) {
    RRect16* resized = nullptr;
    if (RTryCatch([&] { resized = static_cast<RRect16*>(MemReallocate(storage, BoxBytes(boxes))); }) != 0)
        return nullptr;
    return resized;
}

// Box storage being built aside from the region it will replace: freed on
// the way out unless it was handed over.
class PendingBoxes {
public:
    explicit PendingBoxes(std::int32_t capacity) {
        work_.capacity = capacity;
        work_.boxes = NewBoxes(capacity);
    }
    ~PendingBoxes() { MemFree(work_.boxes); }
    PendingBoxes(const PendingBoxes&) = delete;
    PendingBoxes& operator=(const PendingBoxes&) = delete;

    TBandRegion* Work() { return &work_; }

    // Gives memory back when fewer than half of the slots are used (keeping
    // the larger storage when that fails), then replaces the region's boxes.
    void HandOverTo(TBandRegion* region) {
        // At least one slot is kept even for an empty result, because a region without storage
        // breaks the invariants. With 3 boxes in 8 slots, 6 < 8 and the storage shrinks to 3; with
        // 4 boxes it stays as it is.
        const std::int32_t fitted = std::max(work_.count, 1);
        if (work_.count * 2 < work_.capacity && fitted < work_.capacity) {
            if (RRect16* resized = TryResizeBoxes(work_.boxes, fitted)) {
                work_.boxes = resized;
                work_.capacity = fitted;
            }
        }
        // After the swap work_ holds the region's former boxes, which the destructor frees. The
        // extents are not carried over, so the caller must set them.
        std::swap(region->boxes, work_.boxes);
        region->capacity = work_.capacity;
        region->count = work_.count;
    }

private:
    TBandRegion work_;
};

// The top alone tells bands apart, since bands do not overlap and boxes of one band share their
// bottom too. With first equal to end nothing is read and end is returned.
const RRect16* BandEnd(const RRect16* first, const RRect16* end) {
    const RRect16* box = first;
    while (box != end && box->top == first->top) ++box;
    return box;
}

// Tops and bottoms are left out because the bands compared lie at different heights. Both arrays
// must hold count boxes, so the caller compares the band sizes first.
bool SameEdges(const RRect16* a, const RRect16* b, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k)
        if (a[k].left != b[k].left || a[k].right != b[k].right) return false;
    return true;
}

bool Encloses(const RRect16& outer, const RRect16& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string BoxText(std::int32_t index) { return "box " + std::to_string(index) + ": "; }

}  // namespace

// An empty region still owns one slot: count 0, capacity 1. FreeBandRegion releases both the boxes
// and the structure.
TBandRegion* NewBandRegion() {
    auto region = std::make_unique<TBandRegion>();
    region->boxes = NewBoxes(1);
    region->capacity = 1;
    return region.release();
}

void FreeBandRegion(TBandRegion* region) {
    if (!region) return;
    MemFree(region->boxes);
    delete region;
}

// The destination's storage is reused when it is large enough and at least half used. For 3 boxes,
// a capacity of 5 is kept, 10 is exchanged for 3, and 2 is replaced by 3. A needed allocation
// comes before any change to the destination, so a failure there leaves its old contents whole.
void CopyBandRegion(TBandRegion* destination, const TBandRegion* source) {
    if (destination == source) return;
    const std::int32_t fitted = std::max(source->count, 1);
    RRect16* storage = destination->boxes;
    std::int32_t capacity = destination->capacity;
    if (capacity < source->count) {
        storage = NewBoxes(fitted);
        capacity = fitted;
    } else if (source->count * 2 < capacity && fitted < capacity) {
        // Memory given back: without it the larger storage serves.
        if (RTryCatch([&] { storage = NewBoxes(fitted); }) == 0) capacity = fitted;
    }
    // BoxBytes raises for zero boxes, so an empty source has to skip the copy.
    if (source->count > 0) std::memcpy(storage, source->boxes, BoxBytes(source->count));
    if (storage != destination->boxes) MemFree(destination->boxes);
    destination->boxes = storage;
    destination->capacity = capacity;
    destination->count = source->count;
    destination->extents = source->extents;
    KESTRIN_VALIDATE(CheckBandRegionInvariants(*destination));
}

// The result may be a or b. The simple cases end in a copy, or in nothing when the result is
// already the answer.
void UnionBandRegions(const TBandRegion* a, const TBandRegion* b, TBandRegion* result) {
    if (a == b || a->count == 0) {
        if (result != b) CopyBandRegion(result, b);
        return;
    }
    if (b->count == 0) return CopyBandRegion(result, a);
    // The extents stand for the region's whole area only when it has a single box; with more boxes
    // they may span gaps that the other region would fill.
    if (a->count == 1 && Encloses(a->extents, b->extents)) return CopyBandRegion(result, a);
    if (b->count == 1 && Encloses(b->extents, a->extents)) return CopyBandRegion(result, b);
    // Taken before the pass, which may replace a's or b's boxes.
    const RRect16 extents{std::min(a->extents.top, b->extents.top), std::min(a->extents.left, b->extents.left),
                          std::max(a->extents.bottom, b->extents.bottom), std::max(a->extents.right, b->extents.right)};
    CombineBands(result, a, b, MergeBandBoxes, AppendBandBoxes, AppendBandBoxes);
    result->extents = extents;
    KESTRIN_VALIDATE(CheckBandRegionInvariants(*result));
}

void AddRectToBandRegion(const RRect16& rect, const TBandRegion* source, TBandRegion* result) {
    if (rect.IsEmpty()) return CopyBandRegion(result, source);
    RRect16 box = rect;
    // A one-box region on the stack, whose box is this function's local. That works because
    // operands are only read and their boxes copied, so this storage is never kept or freed by the
    // union.
    const TBandRegion single{1, 1, &box, rect};
    UnionBandRegions(source, &single, result);
}

// Walks the boxes in order while cy marks the first row not yet settled. It stops as soon as both
// a covered and an uncovered part are known. For bands of rows 0..10 and 10..20 that both span
// columns 5..15, a rectangle at 5,5 of 10 by 10 moves cy from 5 to 10 to 20, past its bottom of
// 15, and is inside.
std::int32_t TestRectInBandRegion(const TBandRegion* region, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) {
    if (!region || region->count == 0) return kRectOutside;
    // Wide, so that no width or height a caller passes can overflow.
    const std::int64_t right = std::int64_t{x} + width;
    const std::int64_t bottom = std::int64_t{y} + height;
    const RRect16& extents = region->extents;
    // Right and bottom edges are exclusive, so a rectangle that merely touches the extents is
    // outside.
    if (extents.right <= x || extents.left >= right || extents.bottom <= y || extents.top >= bottom)
        return kRectOutside;
    bool partIn = false;
    bool partOut = false;
    std::int64_t cx = x;
    std::int64_t cy = y;
    for (std::int32_t i = 0; i < region->count; ++i) {
        const RRect16& box = region->boxes[i];
        if (box.bottom <= cy) continue;  // a band above the rows still to cover
        if (box.top > cy) {
            // Rows cy..box.top are uncovered.
            if (partIn) break;
            partOut = true;
            if (bottom <= box.top) break;
            cy = box.top;
        }
        if (box.right <= cx) continue;
        if (box.left > cx) {
            // Columns cx..box.left of this band are uncovered.
            if (partIn) break;
            partOut = true;
        }
        if (box.left < right) {
            partIn = true;
            if (partOut) break;
        }
        // Boxes of a band never touch, so a box ending inside the rectangle
        // leaves a gap after it.
        if (right > box.right) break;
        // This band is settled for the rectangle's columns. Its remaining boxes now have a bottom
        // at or above cy and are skipped by the first test of the loop.
        cy = box.bottom;
        if (cy >= bottom) break;
        cx = x;
    }
    if (!partIn) return kRectOutside;
    // Finding both parts leaves the loop before cy can reach bottom, as does running out of boxes.
    // With partIn set, cy at or past bottom therefore means that every row was covered.
    return cy < bottom ? kRectPartlyInside : kRectInside;
}

// The three callbacks decide the operation: overlap gets rows both regions have, onlyA and onlyB
// those of one region, and a null one drops its rows. For a box of rows 0..10 in a and one of rows
// 5..15 in b, onlyA gets 0..5, overlap 5..10 and onlyB 10..15. The callbacks must append boxes
// from left to right with the top and bottom given.
void CombineBands(TBandRegion* result, const TBandRegion* a, const TBandRegion* b, RBandOverlapProc overlap,
                  RBandAloneProc onlyA, RBandAloneProc onlyB) {
    // Twice the larger count is a first guess that avoids most growth; AppendBandBox enlarges the
    // storage when it falls short.
    PendingBoxes pending(std::max(2 * std::min(std::max(a->count, b->count), kMostBoxes / 2), 1));
    TBandRegion* into = pending.Work();
    const RRect16* aBox = a->boxes;
    const RRect16* const aEnd = a->boxes + a->count;
    const RRect16* bBox = b->boxes;
    const RRect16* const bEnd = b->boxes + b->count;
    // The rows above ybot are done.
    std::int32_t ybot = std::numeric_limits<std::int32_t>::min();
    if (aBox != aEnd && bBox != bEnd) ybot = std::min(aBox->top, bBox->top);
    std::int32_t prevBand = 0;
    // A callback may append nothing, and then prevBand must keep naming the last band really in
    // the list.
    auto mergeIfAdded = [&](std::int32_t curBand) {
        if (into->count != curBand) prevBand = MergeBandWithPrevious(into, prevBand, curBand);
    };
    while (aBox != aEnd && bBox != bEnd) {
        const RRect16* const aBandEnd = BandEnd(aBox, aEnd);
        const RRect16* const bBandEnd = BandEnd(bBox, bEnd);
        std::int32_t curBand = into->count;
        std::int32_t ytop = aBox->top;
        if (aBox->top < bBox->top) {
            // The upper rows of this band may have been handled in an earlier turn, so the stretch
            // starts at ybot when that is lower down.
            const std::int32_t top = std::max<std::int32_t>(aBox->top, ybot);
            const std::int32_t bottom = std::min(aBox->bottom, bBox->top);
            if (top < bottom && onlyA)
                onlyA(into, aBox, aBandEnd, static_cast<std::int16_t>(top), static_cast<std::int16_t>(bottom));
            ytop = bBox->top;
        } else if (bBox->top < aBox->top) {
            const std::int32_t top = std::max<std::int32_t>(bBox->top, ybot);
            const std::int32_t bottom = std::min(bBox->bottom, aBox->top);
            if (top < bottom && onlyB)
                onlyB(into, bBox, bBandEnd, static_cast<std::int16_t>(top), static_cast<std::int16_t>(bottom));
            ytop = aBox->top;
        }
        mergeIfAdded(curBand);
        ybot = std::min(aBox->bottom, bBox->bottom);
        curBand = into->count;
        // Bands without common rows fail this test: with rows 0..10 and 20..30, ybot is 10 and
        // ytop is 20.
        if (ybot > ytop)
            overlap(into, aBox, aBandEnd, bBox, bBandEnd, static_cast<std::int16_t>(ytop),
                    static_cast<std::int16_t>(ybot));
        mergeIfAdded(curBand);
        // A band is left behind once its last row is done, both of them when they end together. A
        // taller band stays current, and ybot keeps its finished rows from being added again.
        if (aBox->bottom == ybot) aBox = aBandEnd;
        if (bBox->bottom == ybot) bBox = bBandEnd;
    }
    // The bands of whichever region is left, the first one below ybot only.
    const std::int32_t curBand = into->count;
    const RRect16* rest = aBox != aEnd ? aBox : bBox;
    const RRect16* const restEnd = aBox != aEnd ? aEnd : bEnd;
    const RBandAloneProc alone = aBox != aEnd ? onlyA : onlyB;
    if (alone) {
        while (rest != restEnd) {
            const RRect16* const bandEnd = BandEnd(rest, restEnd);
            const std::int32_t top = std::max<std::int32_t>(rest->top, ybot);
            alone(into, rest, bandEnd, static_cast<std::int16_t>(top), rest->bottom);
            rest = bandEnd;
        }
    }
    // One call is enough for all the remaining bands. Only the first can meet a band built by the
    // sweep; the others come from one region, where neighbouring bands were already joined.
    mergeIfAdded(curBand);
    pending.HandOverTo(result);
}

// Grows while one slot is still free, so a capacity of 1 becomes 2 on the first append. Growing
// may move the storage, so pointers into the region's boxes do not survive this call.
void AppendBandBox(TBandRegion* into, const RRect16& box) {
    if (into->count >= into->capacity - 1) {
        const std::int32_t doubled = std::max(2 * std::min(into->capacity, kMostBoxes / 2), 2);
        into->boxes = static_cast<RRect16*>(MemReallocate(into->boxes, BoxBytes(doubled)));
        into->capacity = doubled;
    }
    into->boxes[into->count++] = box;
}

// Merges two lists sorted by left edge, taking the box that starts further left each time.
// Comparing with the last box written is then enough to find every overlap.
void MergeBandBoxes(TBandRegion* into, const RRect16* aFirst, const RRect16* aEnd, const RRect16* bFirst,
                    const RRect16* bEnd, std::int16_t top, std::int16_t bottom) {
    auto take = [&](const RRect16& box) {
        if (into->count > 0) {
            RRect16& last = into->boxes[into->count - 1];
            // Touching boxes are joined as well as overlapping ones: columns 0..10 and 10..20
            // become 0..20. The rows are compared so that a box is not joined to the band above.
            // The larger right edge is kept because the new box may lie within the last one.
            if (last.top == top && last.bottom == bottom && last.right >= box.left) {
                last.right = std::max(last.right, box.right);
                return;
            }
        }
        AppendBandBox(into, RRect16{top, box.left, bottom, box.right});
    };
    while (aFirst != aEnd && bFirst != bEnd) take(aFirst->left < bFirst->left ? *aFirst++ : *bFirst++);
    while (aFirst != aEnd) take(*aFirst++);
    while (bFirst != bEnd) take(*bFirst++);
}

// The boxes come from one band of one region and so have gaps between them already; only their
// rows are cut to the stretch given.
void AppendBandBoxes(TBandRegion* into, const RRect16* first, const RRect16* end, std::int16_t top,
                     std::int16_t bottom) {
    for (; first != end; ++first) AppendBandBox(into, RRect16{top, first->left, bottom, first->right});
}

// Returns the start of the list's last band, which the caller passes as prevStart next time. If
// rows 0..10 and then 10..15 hold the same columns, the first band grows to 0..15, the second is
// removed and the answer is prevStart.
std::int32_t MergeBandWithPrevious(TBandRegion* region, std::int32_t prevStart, std::int32_t curStart) {
    RRect16* const boxes = region->boxes;
    const std::int32_t count = region->count;
    if (curStart >= count) return curStart;
    std::int32_t curEnd = curStart;
    while (curEnd < count && boxes[curEnd].top == boxes[curStart].top) ++curEnd;
    const std::int32_t curCount = curEnd - curStart;
    std::int32_t answer = curStart;
    // More bands can follow the current one after the tail of a sweep, so the last band's start is
    // searched from the end.
    if (curEnd < count) {
        answer = count - 1;
        while (answer > curEnd && boxes[answer - 1].top == boxes[count - 1].top) --answer;
    }
    // The band above must end exactly where the current one starts in the
    // list, lie directly above it and have the same edges.
    std::int32_t prevEnd = prevStart;
    while (prevEnd < curStart && boxes[prevEnd].top == boxes[prevStart].top) ++prevEnd;
    // The very first band is also turned away here: prevStart and curStart are both 0, and the
    // difference of 0 cannot equal its box count.
    if (prevEnd != curStart || curStart - prevStart != curCount) return answer;
    if (boxes[prevStart].bottom != boxes[curStart].top) return answer;
    if (!SameEdges(boxes + prevStart, boxes + curStart, curCount)) return answer;
    for (std::int32_t k = prevStart; k < curStart; ++k) boxes[k].bottom = boxes[curStart].bottom;
    std::memmove(boxes + curStart, boxes + curEnd, static_cast<std::size_t>(count - curEnd) * sizeof(RRect16));
    region->count = count - curCount;
    // Bands after the removed one moved down by curCount slots, and the index of the last band
    // moves with them.
    return curEnd == count ? prevStart : answer - curCount;
}

// Returns an empty text for a sound region, otherwise the first rule found broken. The rules give
// a set of pixels one single form, since neither touching boxes nor joinable bands may remain.
std::string CheckBandRegionInvariants(const TBandRegion& region) {
    if (region.capacity < 1 || !region.boxes) return "no box storage";
    if (region.count < 0 || region.count > region.capacity)
        return "count " + std::to_string(region.count) + " outside capacity " + std::to_string(region.capacity);
    const RRect16* const boxes = region.boxes;
    // An empty region must have all-zero extents, the same bounds TRegionHandle reports when it
    // holds no region.
    if (region.count == 0) return region.extents == RRect16{} ? std::string() : "an empty region with extents";
    RRect16 bounds = boxes[0];
    std::int32_t prevBand = -1;
    std::int32_t prevBandEnd = -1;
    for (std::int32_t band = 0; band < region.count;) {
        std::int32_t end = band;
        for (; end < region.count && boxes[end].top == boxes[band].top; ++end) {
            const RRect16& box = boxes[end];
            if (box.left >= box.right || box.top >= box.bottom) return BoxText(end) + "empty";
            if (box.bottom != boxes[band].bottom) return BoxText(end) + "another bottom than its band's";
            if (end > band && box.left <= boxes[end - 1].right)
                return BoxText(end) + "overlaps or touches the box before it, or lies before it";
            bounds = bounds.Enclosing(box);
        }
        if (prevBand >= 0) {
            if (boxes[band].top < boxes[prevBand].bottom)
                return BoxText(band) + "its band overlaps the band before it or lies above it";
            if (boxes[band].top == boxes[prevBand].bottom && end - band == prevBandEnd - prevBand &&
                SameEdges(boxes + prevBand, boxes + band, end - band))
                return BoxText(band) + "its band has the edges of the band directly above it";
        }
        prevBand = band;
        prevBandEnd = end;
        band = end;
    }
    if (!(bounds == region.extents)) return "extents are not the bounds of the boxes";
    return std::string();
}

// ---- TRegionHandle ------------------------------------------------------------------

TRegionHandle::TRegionHandle() : region_(NewBandRegion()) {}

// The handle stays usable: AddRect makes a new region when needed, and the queries treat the
// missing one as empty.
void TRegionHandle::Dispose() {
    FreeBandRegion(region_);
    region_ = nullptr;
}

void TRegionHandle::AddRect(const RRect16& rect) {
    if (!(rect.left < rect.right && rect.top < rect.bottom)) return;
    if (!region_) region_ = NewBandRegion();
    // Source and result are the same region, which the union allows.
    AddRectToBandRegion(rect, region_, region_);
}

void TRegionHandle::Clear() {
    // The new region is made before the old one is freed, so a failed allocation leaves the handle
    // with its former contents.
    TBandRegion* fresh = NewBandRegion();
    FreeBandRegion(region_);
    region_ = fresh;
}

std::int32_t TRegionHandle::TestRect(const RRect16& rect) const {
    // The differences are taken in 32 bits, as a rectangle from -20000 to 20000 is 40000 wide and
    // exceeds 16 bits.
    return TestRectInBandRegion(region_, rect.left, rect.top, std::int32_t{rect.right} - rect.left,
                                std::int32_t{rect.bottom} - rect.top);
}

void TRegionHandle::GetBounds(RRect16& bounds) const { bounds = region_ ? region_->extents : RRect16{}; }
