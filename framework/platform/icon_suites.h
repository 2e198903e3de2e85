// RIconSuiteCache: every look of an icon or picture resource that was asked
// for, converted once and kept as a cell of one tall strip image, drawn from
// there with one image copy.
//
//     RIconSuiteCache& cache = GetSharedIconCache();       // 32 x 32 cells
//     const std::int32_t id = cache.Load(128, kIconPlain | kIconDisabled);
//     RRect16 rect{10, 10, 42, 42};
//     cache.PlotVariant(port, rect, id, kIconDisabled, false);
//
// An id holds a resource file's number in its high 16 bits and the resource
// id in its low 16 bits; a high half of 0 (or of no open file) means the
// current resource file. The source image is read from the first of these
// that the file has: (PICT in picture mode), cicn, icl8, ICN#, ICON, SICN,
// (PICT outside picture mode); none raises -1. A cicn is tinted through its
// colour table, every other source through the 8-bit working image.
//
// The strip grows by its growth step up to its maximum; then it is reused
// from cell 0, each reused cell dropping the suite that held it (never the
// suite being loaded, whose cells are skipped), so that suite's looks are
// loaded again when next asked for.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ptr_list.h"
#include "core/rect.h"

class RImage;
class RPort;

// The looks (variant bits).
inline constexpr std::uint16_t kIconPlain = 1;
inline constexpr std::uint16_t kIconSelected = 2;
inline constexpr std::uint16_t kIconDisabled = 4;
inline constexpr std::uint16_t kIconOnButton = 8;
inline constexpr std::uint16_t kIconSelectedOnButton = 16;
inline constexpr std::uint16_t kIconDisabledOnButton = 32;
inline constexpr std::uint16_t kIconHighlighted = 64;
inline constexpr std::uint16_t kIconAllLooks = 127;
inline constexpr int kIconLookCount = 7;

// The looks of one resource id. Records come from a size class of their own.
struct RIconSuite {
    std::int32_t id = -1;
    std::int16_t strip = 0;
    std::uint16_t loaded = 0;
    // Where each look lies in the strip, for bits 1, 2, 4, ... 64 in order.
    RRect16 cells[kIconLookCount] = {};

    static void* operator new(std::size_t size);
    static void operator delete(void* block);
};

class RIconSuiteCache {
public:
    // A strip of `capacity` cells of the depth (0: like the screen), with a
    // port attached, growing by `capacity` cells at a time. -1 when the
    // maximum is below the capacity; -5 without a platform image or port.
    RIconSuiteCache(std::int16_t depth, std::int16_t cellWidth, std::int16_t cellHeight, std::int16_t capacity,
                    std::int16_t maximum);
    ~RIconSuiteCache();
    RIconSuiteCache(const RIconSuiteCache&) = delete;
    RIconSuiteCache& operator=(const RIconSuiteCache&) = delete;

    void SetPictureMode(bool on) { pictureMode_ = on; }
    void SetGrowth(std::int16_t growth) { growth_ = growth; }
    // Cells of a dithering cache are drawn with transfer mode 5 (pictures
    // shown on a screen of fewer colours), others with mode 0.
    void SetDithering(bool on) { dithering_ = on; }
    bool Dithers() const { return dithering_; }

    // Makes sure the suite has every look asked for; answers the full id.
    std::int32_t Load(std::int32_t id, std::uint16_t looks);
    // The size of the suite's first loaded look (the plain look is loaded
    // when the suite is not cached); -5 when it has none.
    void GetSuiteSize(std::int32_t id, std::int16_t& width, std::int16_t& height);

    // Draws one look into the rectangle: centred at its own size, or from the
    // rectangle's top-left corner at the smaller of both sizes (the rectangle
    // is reduced to what was drawn). Out of memory while loading fills the
    // rectangle with the second button-face colour instead; a look bit other
    // than the seven raises -1.
    void PlotVariant(RPort& port, RRect16& rect, std::int32_t id, std::uint16_t look, bool centred);
    void PlotVariant1(RPort& port, RRect16& rect, std::int32_t id, bool centred) {
        PlotVariant(port, rect, id, kIconPlain, centred);
    }
    void PlotVariant2(RPort& port, RRect16& rect, std::int32_t id) { PlotVariant(port, rect, id, kIconSelected, false); }
    void PlotVariant4(RPort& port, RRect16& rect, std::int32_t id) { PlotVariant(port, rect, id, kIconDisabled, false); }
    void PlotVariant8(RPort& port, RRect16& rect, std::int32_t id) { PlotVariant(port, rect, id, kIconOnButton, false); }
    void PlotVariant16(RPort& port, RRect16& rect, std::int32_t id) {
        PlotVariant(port, rect, id, kIconSelectedOnButton, false);
    }
    void PlotVariant32(RPort& port, RRect16& rect, std::int32_t id) {
        PlotVariant(port, rect, id, kIconDisabledOnButton, false);
    }
    void PlotVariant64(RPort& port, RRect16& rect, std::int32_t id) {
        PlotVariant(port, rect, id, kIconHighlighted, false);
    }
    // The look with its top-left corner at the point, at its own size.
    void PlotVariant1AtPoint(RPort& port, RPoint16 point, std::int32_t id) { PlotAtPoint(port, point, id, kIconPlain); }
    void PlotVariant4AtPoint(RPort& port, RPoint16 point, std::int32_t id) {
        PlotAtPoint(port, point, id, kIconDisabled);
    }
    void PlotVariant64AtPoint(RPort& port, RPoint16 point, std::int32_t id) {
        PlotAtPoint(port, point, id, kIconHighlighted);
    }

    // For tests and the views that look inside.
    std::int16_t Capacity() const { return capacity_; }
    std::int16_t LastCell() const { return lastCell_; }
    std::int16_t Growth() const { return growth_; }
    std::int32_t SuiteCount() const { return suites_.Count(); }
    // The cached suite of a full id; nil when it is not cached.
    const RIconSuite* Suite(std::int32_t fullId) const;
    RImage& Strip() const { return *strip_; }

private:
    std::int32_t ResolveId(std::int32_t id) const;
    RIconSuite* Find(std::int32_t fullId) const;
    void PlotAtPoint(RPort& port, RPoint16 point, std::int32_t id, std::uint16_t look);
    void PrepareWorkingImage();
    // Reads the source image; answers whether it is tinted through its table.
    bool ReadSource(std::int32_t fullId);
    void BuildLook(RIconSuite& suite, std::uint16_t look, bool tableMode);
    void StoreLook(RIconSuite& suite, std::uint16_t look, RImage& image);
    std::int16_t TakeCell(const RIconSuite& loading);
    void Grow();

    std::unique_ptr<RImage> strip_;
    std::unique_ptr<RPort> port_;
    std::int16_t depth_ = 0;
    std::int16_t capacity_ = 0;
    std::int16_t lastCell_ = -1;
    bool wrapped_ = false;
    RPtrList suites_;  // RIconSuite records, newest first (owned)
    std::int16_t cellWidth_ = 0;
    std::int16_t cellHeight_ = 0;
    std::unique_ptr<RImage> working_;
    std::unique_ptr<RImage> source_;
    std::unique_ptr<RImage> disabledCopy_;
    std::unique_ptr<RImage> selectedCopy_;
    bool pictureMode_ = false;
    std::int16_t growth_ = 0;
    std::int16_t maximum_ = 0;
    bool dithering_ = false;

    std::int16_t TransferMode() const { return dithering_ ? 5 : 0; }
};

// The shared cache of 32 x 32 looks: made on first use with depth 0, capacity
// 544 and maximum 1,024, its growth then set to 32.
RIconSuiteCache& GetSharedIconCache();
// Deletes the shared cache (the next GetSharedIconCache makes a new one).
void DeleteSharedIconCache();
// Whether the shared cache has been made (asking does not make it).
bool HasSharedIconCache();
// Every cache that exists, oldest first (RIconSuiteCache items).
const RPtrList& IconSuiteCaches();
