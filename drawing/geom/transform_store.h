// The transform store and transform handles.
//
// Every component holds its transform as a TransformHandle naming a record
// in the one global TransformStore (gTransformStore), which keeps two pools:
// translations (tx, ty) and 3x3 projective matrices. The value 0 is the
// identity and has no record.
//
// Handle values (32 bits):
//   0                   the identity
//   bit 31 set          a translation record: page in bits 3-30, slot in bits 0-2
//   bit 31 clear, not 0 a matrix record: page in bits 3-30, slot in bits 0-2
// A pool thus addresses 2^28 pages of 8 slots. Handles never reach a file.
//
// Points map as row vectors: X = x*m11 + y*m21 + tx, Y = x*m12 + y*m22 + ty,
// W = x*p1 + y*p2 + w, image (X / W, Y / W). "A then B" is the product A x B.
//
// A TransformHandle owns its record: it releases it when it is destroyed or
// changed, and copies are explicit (CopyFrom, Assign). Operations that need a
// new record take it before they release the old one, so a failure (-108 when
// the store cannot grow, -1 past the last page a handle can encode) leaves
// the old transform in place.
#pragma once

class RStream;

#include <cstdint>

using TransformHandleValue = std::uint32_t;

constexpr TransformHandleValue kTranslationHandleBit = 0x80000000u;
constexpr std::uint32_t kTransformSlotsPerPage = 8;
// Pages a pool can address through the handle bits.
constexpr std::uint32_t kTransformPageLimit = 1u << 28;
// The first number of a released slot.
constexpr float kFreeSlotMarker = -99999.5f;

struct TranslationRecord {
    float tx = 0.0f;
    float ty = 0.0f;
};

// The nine numbers of a matrix record, in their stored order. The matrix
// rows are (m11, m12, p1), (m21, m22, p2), (tx, ty, w).
struct TransformMatrix {
    float tx = 0.0f;
    float ty = 0.0f;
    float m11 = 1.0f;
    float m12 = 0.0f;
    float m21 = 0.0f;
    float m22 = 1.0f;
    float p1 = 0.0f;
    float p2 = 0.0f;
    float w = 1.0f;

    void Set(float tx, float ty, float m11, float m12, float m21, float m22, float p1, float p2, float w);
    // A translation as a matrix.
    static TransformMatrix FromTranslation(float tx, float ty);
    // True when the linear and perspective parts are the identity at the
    // 3e9 level (the transform is the translation (tx, ty)).
    bool IsFuzzyTranslation() const;
};

inline bool IsTranslationHandle(TransformHandleValue h) { return (h & kTranslationHandleBit) != 0; }
inline bool IsMatrixHandle(TransformHandleValue h) { return h != 0 && !IsTranslationHandle(h); }

class TransformStore {
public:
    // The global store also owns the quadrant table of sines (sine_table.h).
    enum class Role { kLocal, kGlobal };

    // Nothing is allocated until the first use. pageLimit bounds each pool
    // (at most kTransformPageLimit; tests pass small limits).
    constexpr explicit TransformStore(Role role = Role::kLocal, std::uint32_t pageLimit = kTransformPageLimit)
        : role_(role), pageLimit_(pageLimit > kTransformPageLimit ? kTransformPageLimit : pageLimit) {}
    ~TransformStore();
    TransformStore(const TransformStore&) = delete;
    TransformStore& operator=(const TransformStore&) = delete;

    // 0 when tx and ty are both fuzzy zero at 3e9, else a new translation.
    TransformHandleValue NewTranslation(float tx, float ty);
    // NewTranslation(tx, ty) when the linear and perspective parts are the
    // identity at 3e9, else a new matrix record.
    TransformHandleValue NewMatrix(float tx, float ty, float m11, float m12, float m21, float m22, float p1,
                                   float p2, float w);
    TransformHandleValue NewMatrix(const TransformMatrix& m);
    // New records holding copies of the numbers, without any test.
    TransformHandleValue AddTranslation(const TranslationRecord& numbers);
    TransformHandleValue AddMatrix(const TransformMatrix& numbers);
    // Frees the record. 0, the reserved records and handles that name no
    // record in use (a second release) are ignored; the last two are
    // reported on the error stream. Never raises.
    void Release(TransformHandleValue h);
    // Makes h hold the translation (tx, ty), reusing a translation record;
    // answers the new value. The old record is released only after a new
    // one was taken.
    TransformHandleValue SetTranslation(TransformHandleValue h, float tx, float ty);

    // The numbers of a record; stable until the record is released.
    // Raises -1 for a handle that names no record in use.
    TranslationRecord* LookupTranslation(TransformHandleValue h);
    // A matrix handle's record; 0 gives the reserved identity record.
    TransformMatrix* LookupMatrix(TransformHandleValue h);
    // Any handle's numbers as a matrix (a translation widened).
    TransformMatrix MatrixOf(TransformHandleValue h);
    // Whether h names a record in use (0 counts as valid).
    bool IsLive(TransformHandleValue h);

    // Builds the pools (and, for the global store, the sine table) unless
    // that was done; every operation calls it.
    void EnsureBuilt();

    // Inspection for tests and checks.
    std::int32_t PageCount(bool translations);
    std::int32_t FillMark(bool translations, std::int32_t page);
    std::int32_t FreeCount(bool translations, std::int32_t page);
    // Checks the per-page invariants (fill marks, free counts, in-use marks).
    bool CheckInvariants();

private:
    template <class Record>
    struct Pool {
        std::int32_t pageCount = 0;
        std::int32_t capacity = 0;
        Record** pages = nullptr;
        std::int32_t* fillMarks = nullptr;
        std::int32_t* freeCounts = nullptr;
        // One bit per slot: the slot holds a record in use. Released slots
        // also carry kFreeSlotMarker, but a real translation can hold it too.
        std::uint8_t* inUse = nullptr;
    };

    void Build();
    template <class Record>
    bool BuildPool(Pool<Record>& pool, const Record& reserved);
    template <class Record>
    void FreePool(Pool<Record>& pool);
    template <class Record>
    std::uint32_t AllocateSlot(Pool<Record>& pool);
    template <class Record>
    bool AddPage(Pool<Record>& pool);
    template <class Record>
    Record* Find(Pool<Record>& pool, std::uint32_t index);
    template <class Record>
    bool PoolInvariants(const Pool<Record>& pool) const;

    Role role_ = Role::kLocal;
    std::uint32_t pageLimit_ = kTransformPageLimit;
    bool built_ = false;
    Pool<TranslationRecord> translations_{};
    Pool<TransformMatrix> matrices_{};
    double* sineTable_ = nullptr;
};

extern TransformStore gTransformStore;

// Something that takes text as a byte stream's writer does (the text form).
// Needs: int SetFractionDigits(int) answering the old value,
// WriteCString(const char*), WriteDouble(double).
// Something that gives text as a byte stream's tokenizer does. Needs:
// char SkipBlanks(), Unread(char), ReadDouble(double&), and
// std::uint32_t Flags() (bit 0 end of data, bit 1 error).

class TransformHandle {
public:
    TransformHandle() = default;
    ~TransformHandle() { Release(); }
    TransformHandle(TransformHandle&& other) noexcept : value_(other.value_) { other.value_ = 0; }
    TransformHandle& operator=(TransformHandle&& other) noexcept;
    TransformHandle(const TransformHandle&) = delete;
    TransformHandle& operator=(const TransformHandle&) = delete;

    // Takes ownership of a store value.
    static TransformHandle Adopt(TransformHandleValue value);
    // The handle of a new translation / matrix (reduced as the store's
    // NewTranslation / NewMatrix reduce).
    static TransformHandle Translation(float tx, float ty);
    static TransformHandle Matrix(const TransformMatrix& m);

    TransformHandleValue Value() const { return value_; }
    // Gives up ownership; this becomes the identity.
    TransformHandleValue Detach();
    bool IsIdentity() const { return value_ == 0; }
    bool IsTranslation() const { return IsTranslationHandle(value_); }
    bool IsMatrix() const { return IsMatrixHandle(value_); }
    // The numbers as a matrix (identity and translations widened).
    TransformMatrix Numbers() const;

    // Releases the record; this becomes the identity.
    void Release();
    // This becomes a new record holding a copy of other's (0 stays 0). The
    // record this held before is released after the copy was taken; a handle
    // given itself is left alone.
    TransformHandle& CopyFrom(const TransformHandle& other);
    TransformHandle& Assign(const TransformHandle& other) { return CopyFrom(other); }
    // Same value, or equal numbers compared exactly (a translation counting
    // as its matrix); exactly one identity gives false.
    bool Equals(const TransformHandle& other) const;

    // Composition after the current transform (this, then the operation).
    TransformHandle& Translate(float dx, float dy);
    TransformHandle& RotateRadians(float angle);
    TransformHandle& Rotate(std::uint16_t angle);
    TransformHandle& Scale(float sx, float sy);
    // x' = x + a*y, y' = y + b*x.
    TransformHandle& Shear(float a, float b);
    // y' = -y.
    TransformHandle& Mirror();
    // Replaces the transform by the projective map of the unit square's
    // corners (0,0), (0,1), (1,0), (1,1) onto the four points, in that order.
    TransformHandle& SetPerspective(float x00, float y00, float x01, float y01, float x10, float y10, float x11,
                                    float y11);
    // A singular transform inverts to the identity.
    TransformHandle& Invert();
    // This, then other.
    TransformHandle& Concat(const TransformHandle& other);
    // A linear size factor: 1 for identity and translations.
    double ScaleFactor() const;

    // The text form: "[]", "[tx,ty]" or three rows "[a,b,c]", each line
    // ended by CR LF, numbers with at most 10 fraction digits.
    void Write(RStream& stream) const;
    // Replaces the transform with one read in the text form. Text that does
    // not start with "[" fails silently (error 0); a malformed end alerts
    // "Failure occur!!!" and fails silently; a malformed number fails with
    // the reader's own error.
    void Read(RStream& stream);

private:
    explicit TransformHandle(TransformHandleValue value) : value_(value) {}
    // Stores nine new numbers in the cheapest form (see README).
    void Reduce(const TransformMatrix& m);
    // Replaces the value by a new one, releasing the old record afterwards.
    void Replace(TransformHandleValue newValue);

    TransformHandleValue value_ = 0;
};

