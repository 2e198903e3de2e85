/*
 * Keeps transform records in pages of eight slots and names them by 32-bit values, and holds the
 * cosine table behind LookupSinCos. NewTranslation and NewMatrix reduce their input to the
 * cheapest form; AllocateSlot then picks a slot, the numbers are copied in, and page and slot are
 * packed into the value. Lookups go back through Find, which accepts a slot only if its in-use bit
 * is set. Fill marks, free counts and in-use bits describe the same slots, so allocation and
 * release change them together. Storage is built on first use through EnsureBuilt.
 */
#include "drawing/geom/transform_store.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/seams.h"
#include "drawing/geom/sine_table.h"

constinit double gFuzzy2e15 = 2e15;
constinit double gFuzzy5e14 = 5e14;
constinit double gFuzzy5e12 = 5e12;
constinit double gFuzzy5e10 = 5e10;
// The level at which NewTranslation, NewMatrix and SetTranslation judge numbers negligible.
// Sharing it makes them agree on when a transform collapses to 0.
constinit double gFuzzy3e9 = 3e9;

// Constant-initialised, so it exists before any dynamic initialiser runs and
// is destroyed after every object those made; it builds itself on first use.
constinit TransformStore gTransformStore{TransformStore::Role::kGlobal};

// Borrowed from the global store: Build sets it once the table is filled, and the destructor
// clears it before the memory is freed.
constinit const double* gSineTable = nullptr;

namespace {

constexpr std::int32_t kTableGrowth = 10;

// An index packs page and slot together: index 11 is page 1 (11 >> 3), slot 3 (11 & 7).
std::uint32_t PageOf(std::uint32_t index) { return index >> 3; }
std::uint32_t SlotOf(std::uint32_t index) { return index & 7u; }

bool SlotInUse(const std::uint8_t* inUse, std::uint32_t page, std::uint32_t slot) {
    return (inUse[page] >> slot) & 1u;
}

// These overloads let the pool templates read and mark the first field of either record type.
float FirstNumber(const TranslationRecord& r) { return r.tx; }
float FirstNumber(const TransformMatrix& r) { return r.tx; }
void MarkFree(TranslationRecord& r) { r.tx = kFreeSlotMarker; }
void MarkFree(TransformMatrix& r) { r.tx = kFreeSlotMarker; }

}  // namespace

void TransformMatrix::Set(float tx_, float ty_, float m11_, float m12_, float m21_, float m22_, float p1_,
                          float p2_, float w_) {
    tx = tx_;
    ty = ty_;
    m11 = m11_;
    m12 = m12_;
    m21 = m21_;
    m22 = m22_;
    p1 = p1_;
    p2 = p2_;
    w = w_;
}

TransformMatrix TransformMatrix::FromTranslation(float tx, float ty) {
    TransformMatrix m;
    m.tx = tx;
    m.ty = ty;
    return m;
}

// The offsets tx and ty are not tested, since they may hold anything in a translation. The numbers
// are not divided by w first: a matrix with m11 = m22 = w = 2 is compared with 1 as it stands.
bool TransformMatrix::IsFuzzyTranslation() const {
    const double k = gFuzzy3e9;
    return IsFuzzyZero(static_cast<double>(m11) - 1.0, k) && IsFuzzyZero(static_cast<double>(m22) - 1.0, k) &&
           IsFuzzyZero(m12, k) && IsFuzzyZero(m21, k) && IsFuzzyZero(p1, k) && IsFuzzyZero(p2, k) &&
           IsFuzzyZero(static_cast<double>(w) - 1.0, k);
}

// ---- Store ----

TransformStore::~TransformStore() {
    FreePool(translations_);
    FreePool(matrices_);
    if (sineTable_) {
        if (gSineTable == sineTable_) gSineTable = nullptr;
        RuntimeHeapFree(sineTable_);
        sineTable_ = nullptr;
    }
    built_ = false;
}

void TransformStore::EnsureBuilt() {
    if (!built_) Build();
}

void TransformStore::Build() {
    built_ = true;
    if (role_ == Role::kGlobal) {
        sineTable_ = static_cast<double*>(RuntimeHeapAllocate(sizeof(double) * kSineTableSize));
        if (!sineTable_) {
            AlertMsg("Cannot allocate memory. Program Aborted.");
            std::exit(-1);
        }
        const double step = M_PI / 8192.0;
        // One quadrant is split into 4096 steps, so entry i is the cosine of i * 90 / 4096
        // degrees. Sines come from the same table read backwards.
        for (int i = 0; i < 4096; ++i) sineTable_[i] = std::cos(i * step);
        // Entry 2048 is 45 degrees. Entry 4096 is set by hand as well, because the cosine of a
        // rounded pi / 2 is a tiny non-zero number, and a quarter turn would then not give an
        // exact 0.
        sineTable_[2048] = 1.0 / std::sqrt(2.0);
        sineTable_[4096] = 0.0;
        gSineTable = sineTable_;
    }
    if (!BuildPool(translations_, TranslationRecord{})) {
        AlertMsg("Cannot allocate memory. Program Aborted.");
        std::exit(-1);
    }
    if (!BuildPool(matrices_, TransformMatrix{})) std::exit(-1);
}

template <class Record>
bool TransformStore::BuildPool(Pool<Record>& pool, const Record& reserved) {
    pool.pages = static_cast<Record**>(RuntimeHeapAllocate(sizeof(Record*) * kTableGrowth));
    pool.fillMarks = static_cast<std::int32_t*>(RuntimeHeapAllocate(sizeof(std::int32_t) * kTableGrowth));
    pool.freeCounts = static_cast<std::int32_t*>(RuntimeHeapAllocate(sizeof(std::int32_t) * kTableGrowth));
    pool.inUse = static_cast<std::uint8_t*>(RuntimeHeapAllocate(kTableGrowth));
    Record* page = static_cast<Record*>(RuntimeHeapAllocate(sizeof(Record) * kTransformSlotsPerPage));
    // The first page is not in the page table yet, so it is freed separately. FreePool skips the
    // page loop's body here because pageCount is still 0, which matters as the table's entries are
    // not set.
    if (!pool.pages || !pool.fillMarks || !pool.freeCounts || !pool.inUse || !page) {
        RuntimeHeapFree(page);
        FreePool(pool);
        return false;
    }
    pool.capacity = kTableGrowth;
    pool.pageCount = 1;
    for (std::uint32_t i = 0; i < kTransformSlotsPerPage; ++i) {
        page[i] = Record{};
        MarkFree(page[i]);
    }
    // Slot 0 of page 0 stays in use for good, because Release ignores index 0. No allocation can
    // therefore return index 0, which keeps the value 0 free to mean the identity.
    page[0] = reserved;
    pool.pages[0] = page;
    pool.fillMarks[0] = 1;
    pool.freeCounts[0] = 7;
    pool.inUse[0] = 1;  // the reserved slot 0 of page 0
    return true;
}

template <class Record>
void TransformStore::FreePool(Pool<Record>& pool) {
    if (pool.pages) {
        for (std::int32_t i = 0; i < pool.pageCount; ++i) RuntimeHeapFree(pool.pages[i]);
    }
    RuntimeHeapFree(pool.pages);
    RuntimeHeapFree(pool.fillMarks);
    RuntimeHeapFree(pool.freeCounts);
    RuntimeHeapFree(pool.inUse);
    // Resetting the pool drops the freed pointers and the page count, so a second call finds no
    // pages to walk.
    pool = Pool<Record>{};
}

template <class Record>
bool TransformStore::AddPage(Pool<Record>& pool) {
    if (pool.pageCount == pool.capacity) {
        const std::int32_t capacity = pool.capacity + kTableGrowth;
        // Each table is stored back as soon as it was reallocated, so a
        // later failure loses nothing; the capacity only moves once all grew.
        void* pages = RuntimeHeapReallocate(pool.pages, sizeof(Record*) * capacity);
        if (!pages) return false;
        pool.pages = static_cast<Record**>(pages);
        void* marks = RuntimeHeapReallocate(pool.fillMarks, sizeof(std::int32_t) * capacity);
        if (!marks) return false;
        pool.fillMarks = static_cast<std::int32_t*>(marks);
        void* counts = RuntimeHeapReallocate(pool.freeCounts, sizeof(std::int32_t) * capacity);
        if (!counts) return false;
        pool.freeCounts = static_cast<std::int32_t*>(counts);
        void* inUse = RuntimeHeapReallocate(pool.inUse, capacity);
        if (!inUse) return false;
        pool.inUse = static_cast<std::uint8_t*>(inUse);
        pool.capacity = capacity;
    }
    // Pages are separate blocks, and growth moves only the tables that point to them. Record
    // pointers handed out earlier therefore stay good when the pool grows.
    Record* page = static_cast<Record*>(RuntimeHeapAllocate(sizeof(Record) * kTransformSlotsPerPage));
    if (!page) return false;
    for (std::uint32_t i = 0; i < kTransformSlotsPerPage; ++i) page[i] = Record{};
    const std::int32_t n = pool.pageCount;
    pool.pages[n] = page;
    // Slot 0 of the new page is taken at once for the caller, hence a fill mark of 1, seven free
    // slots and bit 0 set. AllocateSlot returns that slot without touching the counts again.
    pool.fillMarks[n] = 1;
    pool.freeCounts[n] = 7;
    pool.inUse[n] = 1;
    pool.pageCount = n + 1;
    return true;
}

// Tries three sources in order: the slot at the fill mark of the first page that has room there,
// then a hole in the page with the most free slots, then a new page. The slot comes back marked in
// use, but the caller still has to store the numbers.
template <class Record>
std::uint32_t TransformStore::AllocateSlot(Pool<Record>& pool) {
    EnsureBuilt();
    std::int32_t best = -1;
    std::int32_t bestFree = 0;
    for (std::int32_t page = 0; page < pool.pageCount; ++page) {
        const std::int32_t fill = pool.fillMarks[page];
        // A fill mark is one past the highest slot in use, with a minimum of 1, so the slot at the
        // mark is free. With slots 0, 1 and 3 in use the mark is 4 and slot 4 is taken, while the
        // hole at 2 waits until no page has room at its mark.
        if (fill < 8) {
            pool.fillMarks[page] = fill + 1;
            pool.freeCounts[page] -= 1;
            pool.inUse[page] |= static_cast<std::uint8_t>(1u << fill);
            return static_cast<std::uint32_t>(page) * 8u + static_cast<std::uint32_t>(fill);
        }
        if (pool.freeCounts[page] > bestFree) {
            best = page;
            bestFree = pool.freeCounts[page];
        }
    }
    if (best >= 0) {
        for (std::uint32_t slot = 0; slot < kTransformSlotsPerPage; ++slot) {
            if (!SlotInUse(pool.inUse, static_cast<std::uint32_t>(best), slot)) {
                pool.freeCounts[best] -= 1;
                pool.inUse[best] |= static_cast<std::uint8_t>(1u << slot);
                return static_cast<std::uint32_t>(best) * 8u + slot;
            }
        }
    }
    // The limit is tested before growing, so a page number never runs into the handle's type bit.
    // The code below relies on RaiseError not returning.
    if (static_cast<std::uint32_t>(pool.pageCount) >= pageLimit_) RaiseError(kErrGeneral, 0);
    if (!AddPage(pool)) RaiseError(kErrNoMemory, 0);
    return static_cast<std::uint32_t>(pool.pageCount - 1) * 8u;
}

template <class Record>
Record* TransformStore::Find(Pool<Record>& pool, std::uint32_t index) {
    EnsureBuilt();
    const std::uint32_t page = PageOf(index);
    if (page >= static_cast<std::uint32_t>(pool.pageCount) || !SlotInUse(pool.inUse, page, SlotOf(index)))
        return nullptr;
    return &pool.pages[page][SlotOf(index)];
}

// The slot is taken before the page table is read, because AllocateSlot may build the pool or move
// that table.
TransformHandleValue TransformStore::AddTranslation(const TranslationRecord& numbers) {
    const std::uint32_t index = AllocateSlot(translations_);
    translations_.pages[PageOf(index)][SlotOf(index)] = numbers;
    return kTranslationHandleBit | index;
}

TransformHandleValue TransformStore::AddMatrix(const TransformMatrix& numbers) {
    const std::uint32_t index = AllocateSlot(matrices_);
    matrices_.pages[PageOf(index)][SlotOf(index)] = numbers;
    return index;
}

TransformHandleValue TransformStore::NewTranslation(float tx, float ty) {
    if (IsFuzzyZero(tx, gFuzzy3e9) && IsFuzzyZero(ty, gFuzzy3e9)) return 0;
    return AddTranslation(TranslationRecord{tx, ty});
}

// Reduction can go two steps: a matrix with identity linear and perspective parts becomes a
// translation, and if its offsets are negligible too, the result is 0 and no record is taken.
TransformHandleValue TransformStore::NewMatrix(const TransformMatrix& m) {
    if (m.IsFuzzyTranslation()) return NewTranslation(m.tx, m.ty);
    return AddMatrix(m);
}

TransformHandleValue TransformStore::NewMatrix(float tx, float ty, float m11, float m12, float m21, float m22,
                                               float p1, float p2, float w) {
    TransformMatrix m;
    m.Set(tx, ty, m11, m12, m21, m22, p1, p2, w);
    return NewMatrix(m);
}

void TransformStore::Release(TransformHandleValue h) {
    // A store that is not built has no records, so this returns without building one just to
    // release into it.
    if (h == 0 || !built_) return;
    const bool translation = IsTranslationHandle(h);
    const std::uint32_t index = h & ~kTranslationHandleBit;
    const std::uint32_t page = PageOf(index);
    const std::uint32_t slot = SlotOf(index);
    const std::int32_t pageCount = translation ? translations_.pageCount : matrices_.pageCount;
    std::uint8_t* inUse = translation ? translations_.inUse : matrices_.inUse;
    if (index == 0) return;  // the reserved records
    if (page >= static_cast<std::uint32_t>(pageCount) || !SlotInUse(inUse, page, slot)) {
        std::fprintf(stderr, "TransformStore::Release: handle 0x%08x names no record in use\n",
                     static_cast<unsigned>(h));
        return;
    }
    std::int32_t* fillMarks = translation ? translations_.fillMarks : matrices_.fillMarks;
    std::int32_t* freeCounts = translation ? translations_.freeCounts : matrices_.freeCounts;
    if (translation)
        MarkFree(translations_.pages[page][slot]);
    else
        MarkFree(matrices_.pages[page][slot]);
    inUse[page] = static_cast<std::uint8_t>(inUse[page] & ~(1u << slot));
    freeCounts[page] += 1;
    // Only freeing the top slot moves the fill mark, which drops past any holes below it. With
    // slots 0, 1 and 3 in use, releasing 3 lowers the mark from 4 to 2. If nothing is left in use
    // the mark is 1, and slot 0 is then a hole.
    if (static_cast<std::int32_t>(slot) == fillMarks[page] - 1) {
        std::int32_t fill = 1;
        for (std::int32_t s = static_cast<std::int32_t>(slot) - 1; s >= 0; --s) {
            if (SlotInUse(inUse, page, static_cast<std::uint32_t>(s))) {
                fill = s + 1;
                break;
            }
        }
        fillMarks[page] = fill;
    }
}

// A translation handle keeps its value and is overwritten in place, so whoever holds the same
// value sees the new numbers. For the identity or a matrix the value changes, and the caller has
// to keep the returned one.
TransformHandleValue TransformStore::SetTranslation(TransformHandleValue h, float tx, float ty) {
    if (IsFuzzyZero(tx, gFuzzy3e9) && IsFuzzyZero(ty, gFuzzy3e9)) {
        Release(h);
        return 0;
    }
    if (IsTranslationHandle(h)) {
        TranslationRecord* record = LookupTranslation(h);
        record->tx = tx;
        record->ty = ty;
        return h;
    }
    // Taking the new record first means that an error raised here leaves h and its record as they
    // were.
    const TransformHandleValue fresh = NewTranslation(tx, ty);
    Release(h);
    return fresh;
}

TranslationRecord* TransformStore::LookupTranslation(TransformHandleValue h) {
    TranslationRecord* record = IsTranslationHandle(h) ? Find(translations_, h & ~kTranslationHandleBit) : nullptr;
    if (!record) RaiseError(kErrGeneral, 0);
    return record;
}

TransformMatrix* TransformStore::LookupMatrix(TransformHandleValue h) {
    TransformMatrix* record = IsTranslationHandle(h) ? nullptr : Find(matrices_, h);
    if (!record) RaiseError(kErrGeneral, 0);
    return record;
}

// Returns a copy, so the result stays usable after the record is released or the store changes.
TransformMatrix TransformStore::MatrixOf(TransformHandleValue h) {
    if (h == 0) return TransformMatrix{};
    if (IsTranslationHandle(h)) {
        const TranslationRecord* t = LookupTranslation(h);
        return TransformMatrix::FromTranslation(t->tx, t->ty);
    }
    return *LookupMatrix(h);
}

bool TransformStore::IsLive(TransformHandleValue h) {
    if (h == 0) return true;
    if (IsTranslationHandle(h)) return Find(translations_, h & ~kTranslationHandleBit) != nullptr;
    return Find(matrices_, h) != nullptr;
}

std::int32_t TransformStore::PageCount(bool translations) {
    EnsureBuilt();
    return translations ? translations_.pageCount : matrices_.pageCount;
}

// The page number is not checked here or in FreeCount; it must be at least 0 and below PageCount
// for the same pool.
std::int32_t TransformStore::FillMark(bool translations, std::int32_t page) {
    EnsureBuilt();
    return translations ? translations_.fillMarks[page] : matrices_.fillMarks[page];
}

std::int32_t TransformStore::FreeCount(bool translations, std::int32_t page) {
    EnsureBuilt();
    return translations ? translations_.freeCounts[page] : matrices_.freeCounts[page];
}

template <class Record>
bool TransformStore::PoolInvariants(const Pool<Record>& pool) const {
    for (std::int32_t page = 0; page < pool.pageCount; ++page) {
        const std::int32_t fill = pool.fillMarks[page];
        if (fill < 1 || fill > 8) return false;
        std::int32_t free = 0;
        for (std::uint32_t slot = 0; slot < 8; ++slot) {
            const bool used = SlotInUse(pool.inUse, static_cast<std::uint32_t>(page), slot);
            if (!used) ++free;
            if (static_cast<std::int32_t>(slot) >= fill && used) return false;
            // The slot just below the mark must be in use, except at mark 1, where an emptied page
            // may have slot 0 free.
            if (static_cast<std::int32_t>(slot) == fill - 1 && !used && fill > 1) return false;
            // The marker is required only for holes below the fill mark, since slots above it on a
            // page made by AddPage hold default numbers until first used.
            if (!used && static_cast<std::int32_t>(slot) < fill && FirstNumber(pool.pages[page][slot]) != kFreeSlotMarker)
                return false;
        }
        if (free != pool.freeCounts[page]) return false;
    }
    return SlotInUse(pool.inUse, 0, 0);
}

bool TransformStore::CheckInvariants() {
    EnsureBuilt();
    return PoolInvariants(translations_) && PoolInvariants(matrices_);
}

// ---- Sine table ----

SinCos LookupSinCos(std::uint16_t angle) {
    if (!gSineTable) gTransformStore.EnsureBuilt();
    const double* T = gSineTable;
    const std::uint32_t t = (static_cast<std::uint32_t>(angle) + 2u) & 0xFFFFu;
    const std::uint32_t q = t >> 14;
    const std::uint32_t i = (t >> 2) & 4095u;
    switch (q) {
        case 0: return SinCos{T[4096 - i], T[i]};
        case 1: return SinCos{T[i], -T[4096 - i]};
        case 2: return SinCos{-T[4096 - i], -T[i]};
        default: return SinCos{-T[i], T[4096 - i]};
    }
}
