/*
 * Runs plug-in modules in three ways: taking an image in, sending one out and filtering one into
 * another. Each driver binds an entry point for its run, fills a parameter record and sends
 * selectors in the order prepare, start, continue (repeated) and finish. The record is the shared
 * state: the module answers by changing its fields, and the driver reads them again after each
 * call to decide what to copy next or whether to stop. Requested rectangles are clipped to the
 * image before pixels move. The work runs under RGuarded, whose handler raises a failure again
 * with a suitable message, so results set at the end reach the caller only after a complete run.
 */
#include "imaging/drivers/module_drivers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "imaging/drivers/module_buffers.h"
#include "imaging/format_phase.h"
#include "imaging/host_suites.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/plugins/plugin_binding.h"
#include "imaging/plugins/plugin_record.h"
#include "platform/winapi/winapi.h"

namespace {

// Fills the record's hostProc, so a module that calls it finds a function; the call does nothing
// and leaves the result word untouched.
void NoHostCall(std::int16_t, std::int32_t*) {}

// The binding of one run: the given entry, or the record's library.
class RModuleRun {
public:
    // A given entry leaves library_ null, so no library is loaded for the run; otherwise binding
    // fills both members.
    RModuleRun(PlugInRecord& plugIn, FormatEntryProc entry) : plugIn_(plugIn) {
        if (entry)
            entry_ = entry;
        else
            BindPlugInEntry(plugIn, library_, entry_);
    }
    ~RModuleRun() { UnbindPlugIn(library_, entry_); }
    RModuleRun(const RModuleRun&) = delete;
    RModuleRun& operator=(const RModuleRun&) = delete;

    // Passes the address of the record's data word with every selector, so the calls of one run
    // share it. The result word is left for the caller to test, which lets a driver send finish
    // before it raises the error.
    void Call(std::int16_t selector, void* record, std::int16_t* result) {
        CallPlugInSelector(entry_, selector, record, &plugIn_.DataWord(), result);
    }
    void CallChecked(std::int16_t selector, void* record, std::int16_t* result) {
        CallPlugInSelectorChecked(entry_, selector, record, &plugIn_.DataWord(), result);
    }

    // FillCommon stores this member's address in the parameter record, so the run must outlive
    // every call made with that record.
    HWND activeWindow = nullptr;

private:
    PlugInRecord& plugIn_;
    HMODULE library_ = nullptr;
    FormatEntryProc entry_ = nullptr;
};

// A failure of the run again, with the format failure message when it has
// none of its own (always, when asked).
[[noreturn]] void RaiseRunFailure(const RFailureFrame& frame, bool always) {
    // The error code is kept and only the message is chosen. After Refuse the message is 0, so the
    // format failure message takes its place; the too-large message of an acquire survives because
    // that driver passes false for always.
    RaiseError(frame.error, always || frame.message == 0 ? kFormatFailureMessage : frame.message);
}

// A template because the three record types share these field names. The record keeps pointers
// into run and suites, so both have to be declared before it and live as long as it is used.
template <class Record>
void FillCommon(Record& record, RModuleRun& run, RHostSuites& suites, FormatAbortProc abort,
                FormatProgressProc progress) {
    record.abortProc = abort ? abort : NeverStop;
    record.progressProc = progress ? progress : NoProgress;
    record.hostSig = kHostSignature;
    record.hostProc = NoHostCall;
    run.activeWindow = GetActiveWindow();
    record.platformData = &run.activeWindow;
    record.bufferProcs = suites.Buffers();
    record.handleProcs = suites.Handles();
}

// A block of the host's for `bytes` (64-bit): -108 when it cannot be had.
std::unique_ptr<std::uint8_t[]> HostBlock(std::int64_t bytes) {
    // An empty request still gets one byte, so the result is a real block and not null.
    if (bytes <= 0) bytes = 1;
    // Tested while the size is still 64-bit, before it is narrowed for the allocation. For
    // example, 32,767 by 32,767 pixels of 3 planes need 3,221,028,867 bytes, above the limit of
    // 2,147,483,647, and fail here.
    if (bytes > std::numeric_limits<std::int32_t>::max()) RaiseError(kErrNoMemory, 0);
    // The trailing parentheses fill the block with zeros, so bytes that neither side writes read
    // as 0 and not as old heap contents. The nothrow form turns a failed allocation into the
    // host's own error below.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]());
    if (!block) RaiseError(kErrNoMemory, 0);
    return block;
}

// An interleaved 8-bit buffer of `planes` samples a pixel over the rectangle.
PixelBufferRecord Interleaved(std::uint8_t* base, std::int32_t width, std::int16_t planes) {
    // Plane p of pixel x lies at x * planes + p in its row: with 3 planes and a width of 100, a
    // row is 300 bytes and plane 2 of pixel 1 is byte 5. The row size is a 32-bit product; export
    // and filter buffers have passed HostBlock's 64-bit limit first.
    PixelBufferRecord buffer;
    buffer.base = base;
    buffer.bitsPerSample = 8;
    buffer.columnStep = planes;
    buffer.rowBytes = width * planes;
    buffer.planeBytes = 1;
    buffer.layout = 2;
    return buffer;
}

}  // namespace

// Start makes the module describe the image, which is checked and set up before the first continue
// asks for pixels. The file name and the changed flag are written after finish, so a failure
// leaves the caller's values alone, while the image may by then be set up and partly filled.
void RunAcquire(PlugInRecord& plugIn, TTiledPixelMap& image, TTileCache* cache, std::int16_t* result,
                RString& fileName, bool& changed, FormatAbortProc abort, FormatProgressProc progress,
                RImageReadyFn ready, void* argument, std::int32_t maxData, FormatEntryProc entry) {
    // The result pointer is optional; a local word takes its place so the calls below need no null
    // test.
    std::int16_t ownResult = 0;
    std::int16_t* word = result ? result : &ownResult;
    RGuarded(
        [&] {
            RModuleRun run(plugIn, entry);
            RHostSuites suites;
            AcquireRecord record;
            FillCommon(record, run, suites, abort, progress);
            record.maxData = maxData;
            record.imageHRes = record.imageVRes = kFormatResolution72;
            record.changed = changed ? 1 : 0;
            record.hostModes = 3;
            // The plane map starts as the identity, so a module that leaves it alone gets plane i
            // in channel i.
            for (std::int16_t i = 0; i < 16; ++i) record.planeMap[i] = i;
            *word = 0;
            // Prepare is sent only to modules of information version 3 or later. The word was
            // cleared just before, so a module that writes no answer counts as having succeeded.
            if (plugIn.InformationVersion() >= 3) {
                run.Call(kAcquireSelectorPrepare, &record, word);
                if (*word != 0) RaiseError(*word, kFormatFailureMessage);
            }
            run.CallChecked(kAcquireSelectorStart, &record, word);
            const std::int32_t rows = record.imageSize.v;
            const std::int32_t columns = record.imageSize.h;
            // The upper limit is tested before the lower one, so a size of 20,000 by 0 reports an
            // image too large and not the general failure.
            if (columns > kLargestImageSide || rows > kLargestImageSide) RaiseError(kErrGeneral, kImageTooLargeMessage);
            if (columns <= 0 || rows <= 0) Refuse();
            std::int16_t bits = 0;
            // The number of planes a module buffer may address, passed to the buffer check below.
            // It stays 1 for bitmap, grey and indexed images and also for RGB of depth 5, whose
            // pixels are single 16-bit values.
            std::int16_t planes = 1;
            switch (record.imageMode) {
                case kModeBitmap: bits = 1; break;
                case kFormatModeGrayscale:
                case kFormatModeIndexed:
                    if (record.depth != 1 && record.depth != 2 && record.depth != 4 && record.depth != 8) Refuse();
                    bits = record.depth;
                    break;
                case kFormatModeRGB:
                    if (record.depth == 5) {
                        bits = 16;
                    } else {
                        if (record.depth != 8) Refuse();
                        bits = 32;
                        planes = 3;
                    }
                    break;
                default: Refuse();
            }
            // Kept apart from the record, which the module can change at each continue: the image
            // is built for this depth, and later buffers are checked against it.
            const std::int16_t depth = record.depth;
            image.Init(cache, columns, rows, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, bits, 1);
            SetReadPalette(image, record.imageMode, depth, record.redLUT, record.greenLUT, record.blueLUT);
            image.SetResolution(CheckedResolution(record.imageHRes), CheckedResolution(record.imageVRes));
            record.serialNumber = &image;
            // Runs once the size, palette and resolution are set but before any pixel arrives, so
            // the callback sees an image that is still all background.
            if (ready) ready(image, argument);
            run.CallChecked(kAcquireSelectorContinue, &record, word);
            // A null data pointer is the module's sign that no pixels are left. A buffer whose
            // rectangle is empty once clipped copies nothing but does not end the loop; the module
            // is simply asked again.
            while (record.data) {
                RCheckedBuffer checked;
                // The record's plane map as it is: acquired images have one channel.
                if (CheckModuleBuffer(RModuleBufferFields::Of(record), image, depth, planes, true, checked))
                    MoveBuffer(image, checked, true);
                run.CallChecked(kAcquireSelectorContinue, &record, word);
            }
            run.CallChecked(kAcquireSelectorFinish, &record, word);
            // The name is a length byte followed by the characters, so the text starts at index 1.
            const std::int32_t length = std::min<std::int32_t>(record.fileName[0], 255);
            fileName.AssignBytes(record.fileName + 1, length);
            changed = record.changed != 0;
        },
        [&](RFailureFrame& frame) { RaiseRunFailure(frame, false); });
}

// The module leads the loop: it puts a rectangle and a plane range in the record, and the driver
// answers with a filled buffer until the rectangle comes back empty. A failure carries the format
// failure message whatever message it was raised with, and leaves the changed flag as it was.
void RunExport(PlugInRecord& plugIn, TTiledPixelMap& image, const RString& fileName, bool& changed,
               FormatAbortProc abort, FormatProgressProc progress, std::int32_t maxData, FormatEntryProc entry) {
    RGuarded(
        [&] {
            // The record holds sizes and rectangles as 16-bit signed values; a side of 32,768
            // would turn into -32,768 in the casts below.
            if (image.Width() <= 0 || image.Height() <= 0 || image.Width() > 32767 || image.Height() > 32767) Refuse();
            RModuleRun run(plugIn, entry);
            RHostSuites suites;
            ExportRecord record;
            FillCommon(record, run, suites, abort, progress);
            record.maxData = maxData;
            record.imageSize.v = static_cast<std::int16_t>(image.Height());
            record.imageSize.h = static_cast<std::int16_t>(image.Width());
            // One-bit single-channel images go out as bitmaps, and images of 16 or more bits or
            // several channels as RGB with 3 planes of 8 bits. What remains goes out as one 8-bit
            // plane, so a 4-bit image is widened to a byte a pixel.
            const std::int16_t bits = image.BitsPerPixel();
            std::int16_t planes = 1;
            if (bits == 1 && image.Channels() == 1) {
                record.imageMode = kModeBitmap;
                record.depth = 1;
            } else if (bits >= 16 || image.Channels() > 1) {
                record.imageMode = kFormatModeRGB;
                record.depth = 8;
                planes = 3;
            } else {
                record.depth = 8;
                // The ramp test needs 256 palette entries, so a 4-bit image with 16 entries goes
                // out as indexed even when its colours are all grey. Only the indexed case needs
                // the colour tables.
                record.imageMode = IsGreyRampPalette(image) ? kFormatModeGrayscale : kFormatModeIndexed;
                if (record.imageMode == kFormatModeIndexed)
                    FillColorTables(image, record.redLUT, record.greenLUT, record.blueLUT);
            }
            record.planes = planes;
            std::int32_t h = 0, v = 0;
            image.GetResolution(h, v);
            // Each axis falls back to 72 on its own when the image has no value for it.
            record.imageHRes = h == 0 ? kFormatResolution72 : h;
            record.imageVRes = v == 0 ? kFormatResolution72 : v;
            const std::int32_t nameLength = std::min<std::int32_t>(fileName.Length(), 255);
            // Written as a length byte and then the characters. One byte can count to 255, so a
            // longer name is cut there.
            record.fileName[0] = static_cast<std::uint8_t>(nameLength);
            std::memcpy(record.fileName + 1, fileName.CStr(), static_cast<std::size_t>(nameLength));
            record.changed = changed ? 1 : 0;
            record.hostModes = 3;
            for (std::int16_t i = 0; i < 16; ++i) record.planeMap[i] = i;
            std::int16_t result = 0;
            // Export sends the same selector constants as acquire. The message 0 given here does
            // not matter, since the handler sets the format failure message in every case.
            if (plugIn.InformationVersion() >= 3) {
                run.Call(kAcquireSelectorPrepare, &record, &result);
                if (result != 0) RaiseError(result, 0);
            }
            run.Call(kAcquireSelectorStart, &record, &result);
            if (result != 0) RaiseError(result, 0);
            for (;;) {
                // An empty or reversed rectangle is sorted out before the intersection. In an
                // image of 100 rows, a request for rows 90 to 120 becomes 90 to 100.
                const RRect asked{record.theRect.top, record.theRect.left, record.theRect.bottom, record.theRect.right};
                const RRect rect =
                    asked.IsEmpty() ? RRect{} : asked.Intersection(RRect{0, 0, image.Height(), image.Width()});
                // This is the way out of the loop without an error, reached both when the module
                // asks for nothing and when its request lies wholly outside the image.
                if (rect.IsEmpty()) break;
                // Checked again in each round, because the module may change the range at any
                // call. Afterwards the count is between 1 and 3, which keeps the hostPlanes loop
                // below within its 16 entries.
                if (record.loPlane < 0 || record.loPlane > record.hiPlane || record.hiPlane >= planes) Refuse();
                const auto count = static_cast<std::int16_t>(record.hiPlane - record.loPlane + 1);
                const std::int32_t width = rect.right - rect.left;
                const std::int32_t height = rect.bottom - rect.top;
                const std::int16_t sampleBits = record.depth == 1 ? 1 : 8;
                // One-bit rows are packed and rounded up to whole bytes: 10 pixels take 2 bytes,
                // while 10 pixels of 3 planes take 30. The width is made 64-bit first so that the
                // product cannot overflow.
                const std::int64_t rowBytes =
                    sampleBits == 1 ? (std::int64_t{width} + 7) / 8 : std::int64_t{width} * count;
                if (rowBytes > std::numeric_limits<std::int32_t>::max()) RaiseError(kErrNoMemory, 0);
                std::unique_ptr<std::uint8_t[]> block = HostBlock(rowBytes * height);
                PixelBufferRecord buffer = Interleaved(block.get(), width, count);
                buffer.bitsPerSample = sampleBits;
                buffer.columnStep = sampleBits == 1 ? 1 : count;
                buffer.rowBytes = static_cast<std::int32_t>(rowBytes);
                RCheckedBuffer checked;
                checked.rect = rect;
                checked.buffer = buffer;
                checked.count = count;
                // The buffer holds just the requested planes, so its sample k comes from image
                // plane loPlane + k.
                for (std::int16_t k = 0; k < count; ++k) checked.hostPlanes[k] = static_cast<std::int16_t>(record.loPlane + k);
                // With store false, pixels go from the image into the block, which must happen
                // before the module is called to read it.
                MoveBuffer(image, checked, false);
                // The clipped rectangle is written back so the module sees what the buffer really
                // covers. It also stands as the next request: a module that leaves it unchanged is
                // served the same area again.
                record.theRect = {static_cast<std::int16_t>(rect.top), static_cast<std::int16_t>(rect.left),
                                  static_cast<std::int16_t>(rect.bottom), static_cast<std::int16_t>(rect.right)};
                record.data = block.get();
                record.colBytes = sampleBits == 1 ? 1 : count;
                record.rowBytes = static_cast<std::int32_t>(rowBytes);
                record.planeBytes = 1;
                run.Call(kAcquireSelectorContinue, &record, &result);
                // The block is freed at the end of this round, so the pointer must not stay in the
                // record for a later continue or finish.
                record.data = nullptr;
                // A failed continue still gets a finish, so the module is told that the run is
                // over. That answer goes into a word of its own, and the first error is the one
                // raised.
                if (result != 0) {
                    std::int16_t ignored = 0;
                    run.Call(kAcquireSelectorFinish, &record, &ignored);
                    RaiseError(result, 0);
                }
            }
            run.Call(kAcquireSelectorFinish, &record, &result);
            if (result != 0) RaiseError(result, 0);
            changed = record.changed != 0;
        },
        [&](RFailureFrame& frame) { RaiseRunFailure(frame, true); });
}

namespace {

// Copies the source into a 32-bit map of its size, expanded through its
// palette when it has one, a band of rows at a time.
void CopyIntoRgb(TTiledPixelMap& source, TTiledPixelMap& destination) {
    // The band is sized to hold about 64 KB. A width of 640 takes 1,920 bytes a row and gives 34
    // rows; a width of 30,000 takes 90,000 bytes and still gets 1 row. The inner maximum avoids a
    // division by 0 when the width is 0.
    const std::int32_t width = source.Width();
    const std::int32_t band = std::max<std::int32_t>(1, 65536 / std::max<std::int32_t>(width * 3, 1));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(band));
    const PixelBufferRecord buffer = Interleaved(pixels.data(), width, 3);
    for (std::int32_t top = 0; top < source.Height(); top += band) {
        // The last band is cut at the image's height; the buffer is then larger than needed, which
        // does no harm because the rectangle limits the copy.
        const RRect rows{top, 0, std::min(top + band, source.Height()), width};
        source.FetchRect(rows, buffer, RPlaneSelection{0, 0, 3});
        destination.StoreRect(rows, buffer, RPlaneSelection{0, 0, 3});
    }
}

// The filter's rectangle and planes, checked: false when the rectangle is
// empty once clipped to the image.
bool FilterArea(const FormatRect& asked, std::int16_t lo, std::int16_t hi, const TTiledPixelMap& image, RRect& rect) {
    // The planes are checked only after the rectangle proves non-empty, so a module that has
    // finished with one side may leave any plane numbers there. When the asked rectangle is itself
    // empty, rect is left untouched.
    const RRect wanted{asked.top, asked.left, asked.bottom, asked.right};
    if (wanted.IsEmpty()) return false;
    rect = wanted.Intersection(RRect{0, 0, image.Height(), image.Width()});
    if (rect.IsEmpty()) return false;
    if (lo < 0 || lo > hi || hi >= 3) Refuse();
    return true;
}

}  // namespace

// Can ask for parameters, filter, or do both in one run. The module sees RGB throughout, and
// writes into the given destination or, without one, into a new map that starts as a copy of the
// source. A new map is handed over only after success; a given one may already hold some results
// when a later step fails.
void RunFilter(PlugInRecord& plugIn, TTiledPixelMap& source, const RRect& area,
               std::unique_ptr<TTiledPixelMap>& destination, TTileCache* cache, std::int16_t* result,
               FormatAbortProc abort, FormatProgressProc progress, FormatHandle* parameters, std::int32_t maxData,
               bool askParameters, bool filter, FormatEntryProc entry, TTiledPixelMap* mask) {
    std::int16_t ownResult = 0;
    std::int16_t* word = result ? result : &ownResult;
    const FormatAbortProc abortTest = abort ? abort : NeverStop;
    std::unique_ptr<TTiledPixelMap> made;
    RGuarded(
        [&] {
            RModuleRun run(plugIn, entry);
            RHostSuites suites;
            auto record = std::make_unique<FilterRecord>();
            FillCommon(*record, run, suites, abort, progress);
            // A colour table marks the source as indexed. That decides the format of a new target
            // and the wider step used when fetching input.
            const bool indexed = source.GetColorTable() != nullptr;
            record->parameters = parameters ? *parameters : nullptr;
            record->imageSize.v = static_cast<std::int16_t>(std::min(source.Height(), 32767));
            record->imageSize.h = static_cast<std::int16_t>(std::min(source.Width(), 32767));
            // Indexed images are filtered as RGB.
            record->planes = 3;
            const RRect clipped = area.Intersection(RRect{0, 0, source.Height(), source.Width()});
            record->filterRect = {static_cast<std::int16_t>(clipped.top), static_cast<std::int16_t>(clipped.left),
                                  static_cast<std::int16_t>(clipped.bottom), static_cast<std::int16_t>(clipped.right)};
            for (std::uint16_t& c : record->background) c = 0xFFFF;
            record->maxSpace = maxData;
            record->autoMask = 1;
            if (mask) {
                // One 8-bit plane over the source's pixels, or no mask the
                // module could read within bounds.
                if (mask->Width() != source.Width() || mask->Height() != source.Height() ||
                    mask->BitsPerPixel() != 8 || mask->Channels() != 1)
                    Refuse();
                record->haveMask = 1;
                // The mask request starts as the filter rectangle, so a module that never sets it
                // still receives the mask for the filtered area.
                record->maskRect = record->filterRect;
            }
            record->imageMode = kFormatModeRGB;
            std::int32_t h = 0, v = 0;
            source.GetResolution(h, v);
            record->imageHRes = h;
            record->imageVRes = v;
            *word = 0;
            // A stop asked for before the run begins ends it before the module gets its first
            // selector.
            if (abortTest()) Refuse();
            auto step = [&](std::int16_t selector) {
                run.Call(selector, record.get(), word);
                // The handle the module made is the caller's from here, also
                // when the step fails.
                if (selector == kFilterSelectorParameters && parameters) *parameters = record->parameters;
                // The stop test runs only when the module reported success, so the module's own
                // error is not overwritten. It follows parameters and prepare but not start or
                // finish.
                if (*word == 0 && (selector == kFilterSelectorParameters || selector == kFilterSelectorPrepare) &&
                    abortTest())
                    *word = -1;
                if (*word != 0) RaiseError(*word, 0);
            };
            if (askParameters) step(kFilterSelectorParameters);
            // A parameters-only run ends here, before a target is made, so the destination stays
            // as it was.
            if (!filter) return;
            step(kFilterSelectorPrepare);
            step(kFilterSelectorStart);
            // The module can change the mode in the record; the buffers below are laid out for
            // RGB, so any other mode is refused before a pixel moves.
            if (record->imageMode != kFormatModeRGB) Refuse();

            TTiledPixelMap* target = destination.get();
            // An indexed source is filtered as RGB planes, which a target of fewer than 24 bits a
            // pixel cannot take.
            if (target && indexed && target->BitsPerPixel() < 24) Refuse();
            if (!target) {
                // The new map is filled from the source before filtering, so areas the module
                // never returns keep the source's pixels. An indexed source gets a 32-bit map of 1
                // channel; others keep their depth and channels.
                made = std::make_unique<TTiledPixelMap>();
                made->Init(cache, source.Width(), source.Height(), RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF},
                           indexed ? 32 : source.BitsPerPixel(), indexed ? 1 : source.Channels());
                if (indexed)
                    CopyIntoRgb(source, *made);
                else
                    source.Resample(*made, RRect{0, 0, source.Height(), source.Width()},
                                    RRect{0, 0, source.Height(), source.Width()});
                target = made.get();
            }
            for (;;) {
                RRect in, out;
                // Both sides are evaluated before the test, so either may be empty in a round: a
                // module can read ahead without writing, or write without new input. The loop ends
                // when both are empty.
                const bool hasIn = FilterArea(record->inRect, record->inLoPlane, record->inHiPlane, source, in);
                const bool hasOut = FilterArea(record->outRect, record->outLoPlane, record->outHiPlane, *target, out);
                if (!hasIn && !hasOut) break;
                std::unique_ptr<std::uint8_t[]> inBlock;
                std::unique_ptr<std::uint8_t[]> outBlock;
                // A side without a rectangle in this round shows the module a null pointer.
                record->inData = record->outData = nullptr;
                if (hasIn) {
                    const auto count = static_cast<std::int16_t>(record->inHiPlane - record->inLoPlane + 1);
                    const std::int32_t width = in.right - in.left;
                    // Expansion through a palette takes a step of 2 or more.
                    const std::int16_t step = indexed ? std::max<std::int16_t>(count, 2) : count;
                    const std::int64_t rowBytes = std::int64_t{width} * step;
                    inBlock = HostBlock(rowBytes * (in.bottom - in.top));
                    PixelBufferRecord buffer = Interleaved(inBlock.get(), width, step);
                    source.FetchRect(in, buffer, RPlaneSelection{record->inLoPlane, 0, count});
                    if (step != count) {
                        // Closed up to the module's planes, pixel by pixel.
                        const std::int64_t pixels = std::int64_t{width} * (in.bottom - in.top);
                        // Moving forwards in place is sound because the target index never exceeds
                        // the source index. With 1 plane fetched at a step of 2, byte 2 moves to 1
                        // and byte 4 to 2, so no sample is overwritten before it has been read.
                        for (std::int64_t i = 0; i < pixels; ++i)
                            for (std::int16_t k = 0; k < count; ++k) inBlock[i * count + k] = inBlock[i * step + k];
                    }
                    record->inRect = {static_cast<std::int16_t>(in.top), static_cast<std::int16_t>(in.left),
                                      static_cast<std::int16_t>(in.bottom), static_cast<std::int16_t>(in.right)};
                    record->inData = inBlock.get();
                    // The row size after closing up, from count and not step: 5 pixels of 1 plane
                    // are fetched as 10 bytes a row but given to the module as 5.
                    record->inRowBytes = static_cast<std::int32_t>(std::int64_t{width} * count);
                }
                std::int16_t outCount = 0;
                if (hasOut) {
                    outCount = static_cast<std::int16_t>(record->outHiPlane - record->outLoPlane + 1);
                    const std::int32_t width = out.right - out.left;
                    // The block starts as zeros and not as the target's pixels, so the module has
                    // to fill the whole rectangle, not just the pixels it changes.
                    outBlock = HostBlock(std::int64_t{width} * outCount * (out.bottom - out.top));
                    record->outRect = {static_cast<std::int16_t>(out.top), static_cast<std::int16_t>(out.left),
                                       static_cast<std::int16_t>(out.bottom), static_cast<std::int16_t>(out.right)};
                    record->outData = outBlock.get();
                    record->outRowBytes = static_cast<std::int32_t>(std::int64_t{width} * outCount);
                }
                std::unique_ptr<std::uint8_t[]> maskBlock;
                // Reset in each round, so a mask rectangle that is empty once clipped gives the
                // module a null pointer and a row size of 0.
                record->maskData = nullptr;
                record->maskRowBytes = 0;
                if (mask) {
                    const RRect wanted{record->maskRect.top, record->maskRect.left, record->maskRect.bottom,
                                       record->maskRect.right};
                    const RRect area = wanted.IsEmpty() ? RRect{} : wanted.Intersection(RRect{0, 0, mask->Height(), mask->Width()});
                    if (!area.IsEmpty()) {
                        const std::int32_t width = area.right - area.left;
                        maskBlock = HostBlock(std::int64_t{width} * (area.bottom - area.top));
                        mask->FetchRect(area, Interleaved(maskBlock.get(), width, 1), RPlaneSelection{0, 0, 1});
                        record->maskRect = {static_cast<std::int16_t>(area.top), static_cast<std::int16_t>(area.left),
                                            static_cast<std::int16_t>(area.bottom), static_cast<std::int16_t>(area.right)};
                        record->maskData = maskBlock.get();
                        record->maskRowBytes = width;
                    }
                }
                // Sent directly and not through step, which would raise the error before finish
                // could be sent.
                run.Call(kFilterSelectorContinue, record.get(), word);
                record->maskData = nullptr;
                if (*word != 0) {
                    // Finish answers into a separate word, because the error raised next is read
                    // from the caller's word and must still be the one from continue.
                    std::int16_t ignored = 0;
                    run.Call(kFilterSelectorFinish, record.get(), &ignored);
                    RaiseError(*word, 0);
                }
                if (hasOut)
                    target->StoreRect(out, Interleaved(outBlock.get(), out.right - out.left, outCount),
                                      RPlaneSelection{record->outLoPlane, 0, outCount});
                // The blocks end with this round, so their addresses are cleared before the next
                // request or finish.
                record->inData = record->outData = nullptr;
            }
            step(kFilterSelectorFinish);
        },
        [&](RFailureFrame& frame) { RaiseRunFailure(frame, false); });
    // Reached only when the guarded part succeeded, since its handler does not return. With a
    // given destination nothing was made and the pointer stays as it is.
    if (made) destination = std::move(made);
}
