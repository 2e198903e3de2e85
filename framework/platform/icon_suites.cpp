/*
 * Converts icon resources into tinted looks once, stores them in cells of a strip image and
 * answers later draws with plain copies from that strip. A draw first calls Load, which completes
 * the id with a file number, finds the suite record, reads the source image if looks are missing,
 * and builds those looks one by one. Each finished look gets its cell from TakeCell, which may
 * enlarge the strip or drop an older suite to make room. One port does all the drawing into the
 * strip; it is lent to another image only for short steps and must be attached to the strip again
 * before a look is stored. A suite pointer holds only until a later load reuses one of its cells.
 */
#include "framework/platform/icon_suites.h"

#include <algorithm>
#include <cstring>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "framework/platform/image.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/seams.h"

namespace {

// The suite records' own size class and the list of every cache, both made
// by static initialisers.
const std::int16_t gSuiteSizeClass = MemCreateSizeClass(static_cast<std::int16_t>(sizeof(RIconSuite)));
// Defined ahead of the shared cache below, so at program end it is destroyed after it and the
// cache's destructor can still take itself off the list.
RPtrList gIconSuiteCaches;

// The position of a look here is also its index in RIconSuite::cells, so the order must stay that
// of the bits. Load builds missing looks in this order too.
constexpr std::uint16_t kLooks[kIconLookCount] = {kIconPlain,          kIconSelected,         kIconDisabled,
                                                   kIconOnButton,       kIconSelectedOnButton, kIconDisabledOnButton,
                                                   kIconHighlighted};
// The working image's entries that take the button-face colours.
constexpr std::uint8_t kButtonFaceEntry = 148;
constexpr std::uint8_t kSecondButtonFaceEntry = 247;
// A component at least this light disables to the second button-face colour.
constexpr std::uint16_t kLightComponent = 49664;
constexpr std::uint32_t kWindowsIcons = FourCharCode("WINr");
// An image of 8 bits or fewer has at most 256 table entries, so this room is enough for each depth
// BuildLook admits to table mode.
constexpr std::int32_t kTableRoom = 256;

// The look-and-feel's two button-face colours: the first is the ground the
// looks are drawn on (the view background), the second the face of buttons.
const RColorRGB16& ButtonFace() { return LookAndFeel().viewBackground; }
const RColorRGB16& SecondButtonFace() { return LookAndFeel().buttonFace; }

// Matches exactly one look bit: 4 gives index 2, while 0 or a combination such as 5 gives -1,
// which PlotVariant turns into an error.
int LookIndex(std::uint16_t look) {
    for (int i = 0; i < kIconLookCount; ++i)
        if (kLooks[i] == look) return i;
    return -1;
}

// c - trunc(0.3 c) and c + trunc(0.6 (65535 - c)), in exact integers.
std::uint16_t Darken(std::uint16_t c) { return static_cast<std::uint16_t>(c - c * 3 / 10); }
// Truncation works on the amount added: 0 becomes 39321 and 50000 becomes 50000 + 9321 = 59321.
// The result cannot pass 65535, so the cast back to 16 bits loses nothing. In the same way, Darken
// takes 50000 to 35000.
std::uint16_t Lighten(std::uint16_t c) { return static_cast<std::uint16_t>(c + (65535 - c) * 6 / 10); }
RColorRGB16 Darken(const RColorRGB16& c) { return RColorRGB16{Darken(c.red), Darken(c.green), Darken(c.blue)}; }
RColorRGB16 Lighten(const RColorRGB16& c) { return RColorRGB16{Lighten(c.red), Lighten(c.green), Lighten(c.blue)}; }
// The plain sum of the components, at most 196605, hence the 32-bit result. It serves only to
// compare entries with each other.
std::uint32_t Lightness(const RColorRGB16& c) { return std::uint32_t{c.red} + c.green + c.blue; }

// The selected conversion of a table of `count` entries.
void SelectTable(RColorRGB16* table, std::int32_t count) {
    // With two colours, darkening would barely show on black and white, so the selection is shown
    // by exchanging them.
    if (count == 2) {
        std::swap(table[0], table[1]);
        return;
    }
    // The lightest entry keeps its colour while the others darken. On a tie the lowest index wins,
    // because only a strictly lighter entry replaces it.
    std::int32_t lightest = 0;
    for (std::int32_t i = 1; i < count; ++i)
        if (Lightness(table[i]) > Lightness(table[lightest])) lightest = i;
    for (std::int32_t i = 0; i < count; ++i)
        if (i != lightest) table[i] = Darken(table[i]);
}

// The disabled conversion of a table of `count` entries.
void DisableTable(RColorRGB16* table, std::int32_t count) {
    // Entry 0 is left alone in both branches, as it is the ground. An on-button look gets its
    // ground afterwards, in BuildLook.
    if (count == 2) {
        table[1] = LookAndFeel().bevelShadow;
        return;
    }
    for (std::int32_t i = 1; i < count; ++i) table[i] = Lighten(table[i]);
}

// The highlighted conversion: the selection colours of the Windows look,
// else black on white.
void HighlightTable(RColorRGB16* table, std::int32_t count, std::int16_t depth) {
    const bool windows = LookAndFeel().iconResourceCode.code == kWindowsIcons;
    table[0] = windows ? LookAndFeel().selection : RColorRGB16{};
    if (count < 2) return;
    // Outside the Windows look, entry 0 is black and entry 1 white. In the Windows look, entry 1
    // changes only for a 1-bit source, where it is the sole colour besides the ground; deeper
    // sources keep their own colours over the selection colour.
    if (!windows) table[1] = RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF};
    else if (depth == 1) table[1] = LookAndFeel().selectedText;
}

void Size(RImage& image, std::int32_t& width, std::int32_t& height, std::int16_t& depth) {
    image.Dimensions(width, height, depth);
}

// Raises instead of returning nil, so callers use the result without a check.
std::unique_ptr<RImage> NewImage() {
    std::unique_ptr<RImage> image(seam::NewPlatformImage());
    if (!image) RaiseError(kErrNilPointer, 0);
    return image;
}

// Copies the rows of one 8-bit image into another of the same size; with
// `onButton`, pixel value 0 becomes the button-face entry.
void CopyIndexes(RImage& from, RImage& to, bool onButton) {
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    Size(from, width, height, depth);
    std::int32_t fromStride = 0, toStride = 0;
    const std::uint8_t* source = from.LockPixels(fromStride);
    std::uint8_t* target = to.LockPixels(toStride);
    // If either image gives no pixels, nothing is copied and the target keeps what it had; both
    // images are unlocked either way.
    if (source && target) {
        for (std::int32_t y = 0; y < height; ++y) {
            // Each image steps by its own stride, since the two may pad their rows differently.
            const std::uint8_t* in = source + static_cast<std::int64_t>(y) * fromStride;
            std::uint8_t* out = target + static_cast<std::int64_t>(y) * toStride;
            for (std::int32_t x = 0; x < width; ++x) out[x] = onButton && in[x] == 0 ? kButtonFaceEntry : in[x];
        }
    }
    to.UnlockPixels();
    from.UnlockPixels();
}

}  // namespace

// ---- Suite records ---------------------------------------------------------------

void* RIconSuite::operator new(std::size_t) { return MemAllocateFromClass(gSuiteSizeClass); }
void RIconSuite::operator delete(void* block) { ::operator delete(block); }

// ---- The cache -------------------------------------------------------------------

RIconSuiteCache::RIconSuiteCache(std::int16_t depth, std::int16_t cellWidth, std::int16_t cellHeight,
                                 std::int16_t capacity, std::int16_t maximum)
    : depth_(depth), capacity_(capacity), cellWidth_(cellWidth), cellHeight_(cellHeight), growth_(capacity),
      maximum_(maximum) {
    // Checked before anything is made, so a refused cache allocates no image and never reaches the
    // list of caches.
    if (maximum < capacity || capacity < 1 || cellWidth < 1 || cellHeight < 1) RaiseError(kErrGeneral, 0);
    strip_ = NewImage();
    strip_->Allocate(depth, cellWidth, static_cast<std::int32_t>(capacity) * cellHeight, true);
    port_.reset(seam::NewPlatformPort());
    if (!port_) RaiseError(kErrNilPointer, 0);
    port_->AttachImage(strip_.get(), 0, 0);
    PrepareWorkingImage();
    // Comes last, so the list holds only caches whose strip, port and working image all exist.
    gIconSuiteCaches.Append(this);
}

RIconSuiteCache::~RIconSuiteCache() {
    gIconSuiteCaches.Remove(this);
    for (std::int32_t i = 1; i <= suites_.Count(); ++i) delete static_cast<RIconSuite*>(suites_.At(i));
    // Detaches the port while the strip still exists, so that it is not left attached to an image
    // that is about to be freed.
    if (port_) port_->AttachImage(nullptr, 0, 0);
}

// The result is the cache key, so equal resource ids from two files stay apart. With file 3
// current, id 128 becomes 3 * 65536 + 128 = 196736. Passing a full id back in returns it unchanged
// while its file stays open. With no current file the high half is 0.
std::int32_t RIconSuiteCache::ResolveId(std::int32_t id) const {
    std::uint16_t number = static_cast<std::uint16_t>(static_cast<std::uint32_t>(id) >> 16);
    if (number == 0 || !FindResourceFile(number)) number = gCurrentResourceFile ? gCurrentResourceFile->Id() : 0;
    return static_cast<std::int32_t>(std::uint32_t{number} << 16 | (static_cast<std::uint32_t>(id) & 0xFFFF));
}

// A linear search from the newest suite; it compares full ids, so an id must go through ResolveId
// or Load first.
RIconSuite* RIconSuiteCache::Find(std::int32_t fullId) const {
    for (std::int32_t i = 1; i <= suites_.Count(); ++i) {
        auto* suite = static_cast<RIconSuite*>(suites_.At(i));
        if (suite->id == fullId) return suite;
    }
    return nullptr;
}

const RIconSuite* RIconSuiteCache::Suite(std::int32_t fullId) const { return Find(fullId); }

// Runs in the constructor and again in each Load that has something to build, so new looks take
// the present look-and-feel colours. Looks already in the strip keep the colours they were built
// with.
void RIconSuiteCache::PrepareWorkingImage() {
    if (!working_) working_ = NewImage();
    working_->Allocate(8, cellWidth_, cellHeight_, false);
    RColorRGB16 table[256];
    seam::GetStandardColorTable(table);
    table[kButtonFaceEntry] = ButtonFace();
    table[kSecondButtonFaceEntry] = SecondButtonFace();
    working_->SetColorTable(table, 256);
}

bool RIconSuiteCache::ReadSource(std::int32_t fullId) {
    const auto number = static_cast<std::uint16_t>(static_cast<std::uint32_t>(fullId) >> 16);
    RResourceFile* file = FindResourceFile(number);  // nil: the current chain
    // Narrowing to a signed 16-bit value restores negative resource ids from the low half.
    const auto id = static_cast<std::int16_t>(fullId & 0xFFFF);
    if (!source_) source_ = NewImage();
    const std::uint32_t pictureFirst[] = {kPictureType, kColorIconType, kLargeIcon8Type, kIconListType, kIconType,
                                          kSmallIconType};
    const std::uint32_t pictureLast[] = {kColorIconType, kLargeIcon8Type, kIconListType, kIconType, kSmallIconType,
                                         kPictureType};
    for (std::uint32_t type : pictureMode_ ? pictureFirst : pictureLast) {
        // A failed read counts as a form the resource does not have, and the next type is tried.
        // The source image is reused from load to load, so it holds only the last resource read.
        const std::int16_t error = RTryCatch([&] { RImage::ReadResource(*source_, file, type, id); });
        if (error == 0) return type == kColorIconType;
        // Memory running out is no missing form: the caller must hear of it.
        if (error == kErrNoMemory) RaiseError(kErrNoMemory, 0);
    }
    RaiseError(kErrGeneral, 0);
}

std::int32_t RIconSuiteCache::Load(std::int32_t id, std::uint16_t looks) {
    const std::int32_t fullId = ResolveId(id);
    RIconSuite* suite = Find(fullId);
    // Leaves only the looks still missing: with plain (1) loaded and 5 asked for, 4 is needed.
    // Bits outside the seven looks are dropped, and a suite that has everything returns without
    // touching the resource file.
    const std::uint16_t needed = static_cast<std::uint16_t>(looks & kIconAllLooks & ~(suite ? suite->loaded : 0));
    if (needed == 0) return fullId;
    std::unique_ptr<RIconSuite> fresh;
    // A new record stays out of the list until all its looks are built, so a failure on the way
    // leaves no partly loaded suite to be found. A suite already cached keeps whichever looks were
    // finished before the failure.
    if (!suite) {
        fresh.reset(new RIconSuite);
        suite = fresh.get();
    }
    PrepareWorkingImage();
    const bool tableMode = ReadSource(fullId);
    bool workingFilled = false;
    for (std::uint16_t look : kLooks) {
        if (!(needed & look)) continue;
        // Done at most once per load, and only when a look needs it: the plain and highlighted
        // looks are stored straight from the source.
        if (!tableMode && !workingFilled && look != kIconPlain && look != kIconHighlighted) {
            // Pixel mode tints the source's pixels drawn into the working image.
            std::int32_t width = 0, height = 0;
            std::int16_t depth = 0;
            Size(*source_, width, height, depth);
            const RRect16 whole{0, 0, static_cast<std::int16_t>(std::min<std::int32_t>(height, cellHeight_)),
                                static_cast<std::int16_t>(std::min<std::int32_t>(width, cellWidth_))};
            // The port is borrowed from the strip for this one draw. It must go back on success
            // and on failure alike, or the following looks would be drawn into the working image.
            port_->AttachImage(working_.get(), 0, 0);
            RGuarded([&] { port_->DrawImage(*source_, whole, whole, 0); },
                     [&](RFailureFrame& frame) {
                         port_->AttachImage(strip_.get(), 0, 0);
                         RaiseError(frame.error, frame.message);
                     });
            port_->AttachImage(strip_.get(), 0, 0);
            workingFilled = true;
        }
        BuildLook(*suite, look, tableMode);
    }
    if (fresh) {
        fresh->id = fullId;
        suites_.InsertAt(1, fresh.release());
    }
    return fullId;
}

void RIconSuiteCache::BuildLook(RIconSuite& suite, std::uint16_t look, bool tableMode) {
    RImage& source = *source_;
    if (look == kIconPlain) {
        StoreLook(suite, look, source);
        return;
    }
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    Size(source, width, height, depth);
    if (tableMode || look == kIconHighlighted) {
        // The source is stored through a changed colour table, then the
        // table is put back on every way out.
        if (depth < 1 || depth > 8) {
            StoreLook(suite, look, source);  // no table to change
            return;
        }
        RColorRGB16 saved[kTableRoom];
        std::int16_t count = kTableRoom;
        source.GetColorTable(saved, count);
        RColorRGB16 table[kTableRoom];
        // The changes are made on a copy, so the saved table can be put back for the next look,
        // which must start from the original colours.
        std::copy(saved, saved + count, table);
        if (look == kIconSelected || look == kIconSelectedOnButton) SelectTable(table, count);
        if (look == kIconDisabled || look == kIconDisabledOnButton) DisableTable(table, count);
        // Set after the selected and disabled conversions, so the ground is the exact button face
        // and is neither darkened nor swapped with entry 1.
        if (look == kIconOnButton || look == kIconSelectedOnButton || look == kIconDisabledOnButton)
            table[0] = ButtonFace();
        if (look == kIconHighlighted) HighlightTable(table, count, depth);
        source.SetColorTable(table, count);
        RGuarded([&] { StoreLook(suite, look, source); },
                 [&](RFailureFrame& frame) {
                     source.SetColorTable(saved, count);
                     RaiseError(frame.error, frame.message);
                 });
        source.SetColorTable(saved, count);
        return;
    }
    // Pixel mode: an 8-bit copy of the working image's pixels with a table of
    // its own.
    const bool selected = look == kIconSelected || look == kIconSelectedOnButton;
    const bool disabled = look == kIconDisabled || look == kIconDisabledOnButton;
    // Only looks 2, 4, 8, 16 and 32 get this far, so excluding the two looks without a button
    // leaves the three on-button ones.
    const bool onButton = look != kIconSelected && look != kIconDisabled;
    // The unselected on-button look shares the image of the selected ones. That works because each
    // look is copied into the strip before the next one is built.
    std::unique_ptr<RImage>& copy = disabled ? disabledCopy_ : selectedCopy_;
    if (!copy) copy = NewImage();
    copy->Allocate(8, cellWidth_, cellHeight_, false);
    RColorRGB16 table[256];
    std::int16_t entries = 256;
    working_->GetColorTable(table, entries);
    // The working table has button colours in two entries; tinting starts again from the standard
    // table, so those entries are converted from their standard colours. The unselected on-button
    // look keeps the working table as it is.
    if (selected || disabled) {
        seam::GetStandardColorTable(table);
        // Starts at 1 so that entry 0, the ground, is not tinted.
        for (int i = 1; i < 256; ++i) {
            if (selected) {
                table[i] = Darken(table[i]);
            } else {
                const RColorRGB16& c = table[i];
                // One light component is enough: (50000, 0, 0) turns to the second button face,
                // while (40000, 40000, 40000) turns to the bevel shadow. A disabled look thus has
                // just these two colours, besides the ground.
                const bool light = c.red >= kLightComponent || c.green >= kLightComponent || c.blue >= kLightComponent;
                table[i] = light ? SecondButtonFace() : LookAndFeel().bevelShadow;
            }
        }
    }
    // After the tinting loop, so that the ground pixels, which CopyIndexes moves from value 0 to
    // this entry, show the untinted button face.
    if (onButton) table[kButtonFaceEntry] = ButtonFace();
    copy->SetColorTable(table, 256);
    CopyIndexes(*working_, *copy, onButton);
    StoreLook(suite, look, *copy);
}

void RIconSuiteCache::StoreLook(RIconSuite& suite, std::uint16_t look, RImage& image) {
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    Size(*source_, width, height, depth);  // every look has the source's size
    // Must come before the draw, because taking a cell may replace the strip with a larger one or
    // drop the suite that held the cell.
    const std::int16_t cell = TakeCell(suite);
    const auto w = static_cast<std::int16_t>(std::min<std::int32_t>(width, cellWidth_));
    const auto h = static_cast<std::int16_t>(std::min<std::int32_t>(height, cellHeight_));
    // Cells are stacked downwards, so the top alone identifies one. In a cache of 32 x 32 cells, a
    // 20 x 20 icon in cell 3 gets top 96, left 0, bottom 116 and right 20; a larger source is cut
    // to the cell.
    const auto top = static_cast<std::int16_t>(cell * cellHeight_);
    const RRect16 rect{top, 0, static_cast<std::int16_t>(top + h), w};
    port_->DrawImage(image, RRect16{0, 0, h, w}, rect, 0);
    suite.cells[LookIndex(look)] = rect;
    // The look is marked and the cell counted as used only after the draw has succeeded, so a
    // failed draw leaves the look missing and the same cell is tried first next time.
    suite.loaded |= look;
    lastCell_ = cell;
}

std::int16_t RIconSuiteCache::TakeCell(const RIconSuite& loading) {
    std::int32_t next = lastCell_ + 1;
    if (next >= capacity_) {
        // Growing is considered only when the last cell is used, and only by a whole step. With
        // capacity 544, step 32 and maximum 1024, cell 544 becomes available by growing to 576.
        if (growth_ > 0 && capacity_ + growth_ <= maximum_) {
            Grow();
        } else {
            next = 0;
            wrapped_ = true;
        }
    }
    // Until the first wrap, the cells beyond the last one used have never been filled, so no suite
    // needs to be looked for.
    if (!wrapped_) return static_cast<std::int16_t>(next);
    // Tests the loaded bit first, since the rectangle of a look not loaded is still zero and would
    // pass for cell 0.
    auto holds = [this](const RIconSuite& suite, std::int32_t cell) {
        for (int i = 0; i < kIconLookCount; ++i)
            if ((suite.loaded & kLooks[i]) && suite.cells[i].top == cell * cellHeight_) return true;
        return false;
    };
    // Once the strip is reused, each cell taken drops the suite that held
    // it; the suite being loaded keeps its cells and the next one is taken.
    for (std::int32_t tried = 0; tried < capacity_; ++tried, next = (next + 1) % capacity_) {
        if (holds(loading, next)) continue;
        for (std::int32_t i = 1; i <= suites_.Count(); ++i) {
            auto* suite = static_cast<RIconSuite*>(suites_.At(i));
            // A suite that gains looks later is already in the list, so it must be excluded here.
            // The suite dropped loses all its looks, including those in other cells; those cells
            // wait until the strip's reuse reaches them.
            if (suite != &loading && holds(*suite, next)) {
                suites_.RemoveAt(i);
                delete suite;
                break;
            }
        }
        return static_cast<std::int16_t>(next);
    }
    RaiseError(kErrGeneral, 0);  // the suite alone fills the strip
}

void RIconSuiteCache::Grow() {
    const auto cells = static_cast<std::int16_t>(capacity_ + growth_);
    std::unique_ptr<RImage> grown = NewImage();
    grown->Allocate(depth_, cellWidth_, static_cast<std::int32_t>(cells) * cellHeight_, true);
    // The old strip stays alive as the source of the copy while the port draws into the larger
    // one. Strip and capacity change only after the copy succeeds, so a failure leaves the cache
    // as it was. Existing cell rectangles stay valid, because the new cells are added below them.
    port_->AttachImage(grown.get(), 0, 0);
    const RRect16 old{0, 0, static_cast<std::int16_t>(capacity_ * cellHeight_), cellWidth_};
    RGuarded([&] { port_->DrawImage(*strip_, old, old, 0); },
             [&](RFailureFrame& frame) {
                 port_->AttachImage(strip_.get(), 0, 0);
                 RaiseError(frame.error, frame.message);
             });
    strip_ = std::move(grown);
    capacity_ = cells;
}

void RIconSuiteCache::GetSuiteSize(std::int32_t id, std::int16_t& width, std::int16_t& height) {
    // Any loaded look will do, as all looks of a suite have the source's size, cut to the cell.
    const RIconSuite* suite = Find(ResolveId(id));
    if (!suite) suite = Find(Load(id, kIconPlain));
    for (int i = 0; suite && i < kIconLookCount; ++i) {
        if (!(suite->loaded & kLooks[i])) continue;
        width = static_cast<std::int16_t>(suite->cells[i].right - suite->cells[i].left);
        height = static_cast<std::int16_t>(suite->cells[i].bottom - suite->cells[i].top);
        return;
    }
    RaiseError(kErrNilPointer, 0);
}

void RIconSuiteCache::PlotVariant(RPort& port, RRect16& rect, std::int32_t id, std::uint16_t look, bool centred) {
    const int index = LookIndex(look);
    if (index < 0) RaiseError(kErrGeneral, 0);
    const RIconSuite* suite = nullptr;
    bool outOfMemory = false;
    // Load may drop other suites but not the one it loads, so the search finds the record again.
    // Only running out of memory is absorbed here; other errors go on to the caller.
    RGuarded([&] { suite = Find(Load(id, look)); },
             [&](RFailureFrame& frame) {
                 if (frame.error != kErrNoMemory) RaiseError(frame.error, frame.message);
                 outOfMemory = true;
             });
    if (outOfMemory || !suite) {
        const RColorRGB16& face = SecondButtonFace();
        port.FillRectColor(rect, face.red, face.green, face.blue);
        return;
    }
    const RRect16& cell = suite->cells[index];
    // The centred form leaves the caller's rectangle unchanged; the form below shrinks it.
    if (centred) {
        port.DrawImageAligned(*strip_, cell, rect, 1, TransferMode());
        return;
    }
    // The cell is cut, not scaled: a 32 x 32 look in a rectangle 20 wide and 40 high draws its
    // left 20 columns and all 32 rows, and the rectangle becomes 20 x 32.
    const auto w = static_cast<std::int16_t>(
        std::min<std::int32_t>(std::int32_t(rect.right) - rect.left, std::int32_t(cell.right) - cell.left));
    const auto h = static_cast<std::int16_t>(
        std::min<std::int32_t>(std::int32_t(rect.bottom) - rect.top, std::int32_t(cell.bottom) - cell.top));
    const RRect16 source{cell.top, cell.left, static_cast<std::int16_t>(cell.top + h),
                         static_cast<std::int16_t>(cell.left + w)};
    rect = RRect16{rect.top, rect.left, static_cast<std::int16_t>(rect.top + h), static_cast<std::int16_t>(rect.left + w)};
    port.DrawImage(*strip_, source, rect, TransferMode());
}

void RIconSuiteCache::PlotAtPoint(RPort& port, RPoint16 point, std::int32_t id, std::uint16_t look) {
    // The look is loaded first because its size makes the rectangle, so PlotVariant then finds it
    // cached. Running out of memory here reaches the caller, as there is no rectangle yet to fill.
    const RIconSuite* suite = Find(Load(id, look));
    if (!suite) RaiseError(kErrNilPointer, 0);
    const RRect16& cell = suite->cells[LookIndex(look)];
    RRect16 rect{point.v, point.h, static_cast<std::int16_t>(point.v + (cell.bottom - cell.top)),
                 static_cast<std::int16_t>(point.h + (cell.right - cell.left))};
    PlotVariant(port, rect, id, look, false);
}

// ---- The shared cache ------------------------------------------------------------

namespace {

std::unique_ptr<RIconSuiteCache> gSharedIconCache;

}  // namespace

RIconSuiteCache& GetSharedIconCache() {
    if (!gSharedIconCache) {
        gSharedIconCache = std::make_unique<RIconSuiteCache>(0, 32, 32, 544, 1024);
        // The constructor sets the step to the capacity, and 544 + 544 would pass the maximum of
        // 1024, so the strip could never grow. A step of 32 lets it.
        gSharedIconCache->SetGrowth(32);
    }
    return *gSharedIconCache;
}

// References obtained from GetSharedIconCache, and suites found through them, are dead after this
// call. The destructor also removes the cache from the list of caches.
void DeleteSharedIconCache() { gSharedIconCache.reset(); }

bool HasSharedIconCache() { return gSharedIconCache != nullptr; }

const RPtrList& IconSuiteCaches() { return gIconSuiteCaches; }
