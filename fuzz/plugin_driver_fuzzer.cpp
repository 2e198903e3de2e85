// The five drivers over modules written in the target (no library) whose
// every answer comes from the input: the image's mode, depth, planes, size,
// resolutions and tables at start, then for each buffer its rectangle, planes,
// byte steps, plane map and whether the host lent it, and the result words.
// The input drives a read onto a small cache and, when the read succeeds, a
// write, an export and a filter of that image, then an acquire. Each run ends
// with 0 or an error code, no crash, and no block of the core allocator left
// behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "fuzz/fuzz_support.h"
#include "imaging/drivers/format_drivers.h"
#include "imaging/drivers/module_drivers.h"
#include "imaging/host_suites.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/tiles/tile_cache.h"

namespace {

// The input, read a field at a time (zeros past its end).
struct RAnswers {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    // Past the end this answers 0 without moving on, so a short input still drives a whole run:
    // zero result words, a zero buffer count and no option bits set.
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::int16_t Word() { return static_cast<std::int16_t>(Byte() | Byte() << 8); }
    // Both words pass through uint16_t first; a negative word would otherwise be sign-extended and
    // fill the other half with ones.
    std::int32_t Long() { return static_cast<std::int32_t>(static_cast<std::uint16_t>(Word()) | std::uint32_t(static_cast<std::uint16_t>(Word())) << 16); }
};
// One cursor serves all the scripts of a run, so each answer depends on how many bytes were taken
// before it. Adding or removing a read shifts the meaning of the rest of the input.
RAnswers gAnswers;
std::uint8_t gOwnBuffer[1 << 16];
// The one host buffer now lent to the script, or null. The next offer or a finish call frees it
// and clears it, so that it is not freed twice.
FormatBufferId gLent = nullptr;
int gBuffersLeft = 0;

// Clamps a size answer: the driver refuses sides past 16,384 itself; the
// target keeps accepted images small so that one run stays quick.
std::int16_t Side(std::int16_t side) {
    // Only sizes past the limit go through unchanged, to reach the driver's refusal. Others are
    // cut down: 1000 becomes 100 and 16384 becomes 184. A negative side keeps its sign, so -301
    // becomes -1.
    if (side > 16384) return side;
    return static_cast<std::int16_t>(side % 300);
}

// Answers one request for pixels, for both format and acquire records. The previous lent buffer
// goes first, and each path below sets record.data anew, so it does not keep pointing at the freed
// block.
template <class Record>
void OfferBuffer(Record& record) {
    if (gLent) record.bufferProcs->freeProc(gLent);
    gLent = nullptr;
    // With a count of 2, two calls offer a buffer and the third sets data to null, the sign that
    // nothing more comes. The count bounds the number of offers however long the input is.
    if (gBuffersLeft-- <= 0) {
        record.data = nullptr;
        return;
    }
    // The braces fix the order in which the four words are read. Nothing sorts them, so the
    // rectangle may be empty, reversed or outside the image.
    record.theRect = {gAnswers.Word(), gAnswers.Word(), gAnswers.Word(), gAnswers.Word()};
    record.loPlane = static_cast<std::int16_t>(gAnswers.Byte() % 20);
    record.hiPlane = static_cast<std::int16_t>(gAnswers.Byte() % 20);
    record.colBytes = gAnswers.Word();
    record.rowBytes = gAnswers.Long();
    record.planeBytes = gAnswers.Long();
    // Bit 0 replaces the plane map, bit 1 the depth, and bit 2 picks a host buffer over the
    // module's own. The first two take further bytes only when set, otherwise the record keeps its
    // values.
    const std::uint8_t changes = gAnswers.Byte();
    if (changes & 1)
        for (std::int16_t& entry : record.planeMap) entry = static_cast<std::int16_t>(gAnswers.Byte() % 20);
    if (changes & 2) record.depth = static_cast<std::int16_t>(gAnswers.Byte() % 33);
    if (changes & 4) {
        // Going through uint16_t keeps the request between 0 and 65,535: a word of -1 asks for
        // 65,535 bytes. The size is unrelated to the rectangle and steps above, so the buffer may
        // be too small for them.
        const std::int32_t size = static_cast<std::uint16_t>(gAnswers.Word());
        if (record.bufferProcs->allocateProc(size, &gLent) == 0)
            record.data = record.bufferProcs->lockProc(gLent, 0);
        else
            record.data = nullptr;
    } else {
        // The module's own memory: the host cannot know its size, so the
        // steps are kept within it here.
        record.data = gOwnBuffer;
        record.rowBytes %= 64;
        record.colBytes = static_cast<std::int16_t>(record.colBytes % 8);
        record.planeBytes %= 8;
        // Cuts the height to less than 64 rows while top stays: 10 to 200 is 190 rows, 190 % 64 is
        // 62, so bottom becomes 72. The width is cut likewise below.
        record.theRect.bottom = static_cast<std::int16_t>(record.theRect.top + (record.theRect.bottom - record.theRect.top) % 64);
        record.theRect.right = static_cast<std::int16_t>(record.theRect.left + (record.theRect.right - record.theRect.left) % 64);
        // A remainder keeps its sign (-70 % 64 is -6), and a negative row or plane step would lead
        // back before the start of gOwnBuffer. Either one sets both to zero.
        if (record.planeBytes < 0 || record.rowBytes < 0) record.planeBytes = record.rowBytes = 0;
    }
}

// Stands in for the module's entry point in both the read and the write. It keeps its state in the
// globals above, not in the data pointer the host passes.
void ScriptedModule(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    auto& record = *static_cast<FormatRecord*>(parameters);
    // Taken on every call, whatever the selector. 251 gives -1, 252 gives 0 and 255 gives 3. The
    // rest of the script runs even when the result is an error, so the driver meets a failure with
    // a filled record.
    const std::uint8_t fail = gAnswers.Byte();
    *result = fail > 250 ? static_cast<std::int16_t>(fail - 252) : 0;  // -1, 0, 1, 2, 3 now and then
    switch (selector) {
        case 2:  // read start
            record.imageMode = static_cast<std::int16_t>(gAnswers.Byte() % 10);
            record.imageSize.v = Side(gAnswers.Word());
            record.imageSize.h = Side(gAnswers.Word());
            record.depth = static_cast<std::int16_t>(gAnswers.Byte() % 17);
            record.planes = static_cast<std::int16_t>(gAnswers.Byte() % 20);
            record.imageHRes = gAnswers.Long();
            record.imageVRes = gAnswers.Long();
            // One byte goes to all three tables, so they are equal here. They use 256 bytes before
            // the buffer count is read; an input that ends earlier offers no buffer in the read.
            for (int i = 0; i < 256; ++i) record.redLUT[i] = record.greenLUT[i] = record.blueLUT[i] = gAnswers.Byte();
            gBuffersLeft = gAnswers.Byte() % 9;
            record.data = nullptr;
            break;
        case 3:   // read continue
        case 14:  // write start
        case 15:  // write continue
            // Write start draws a new count and offers its first buffer in the same call. Read
            // start only draws the count, and its first offer comes with the first continue.
            if (selector == 14) gBuffersLeft = gAnswers.Byte() % 9;
            OfferBuffer(record);
            break;
        default:
            if (selector == 4 || selector == 16) {
                if (gLent) record.bufferProcs->freeProc(gLent);
                gLent = nullptr;
            }
            record.data = nullptr;
            break;
    }
}

// The acquire counterpart of ScriptedModule, sharing its buffer count and lent buffer: selector 1
// describes the image, 2 offers buffers, 3 releases the last one. Only the red table is filled.
void AcquireScript(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    auto& record = *static_cast<AcquireRecord*>(parameters);
    const std::uint8_t fail = gAnswers.Byte();
    *result = fail > 250 ? static_cast<std::int16_t>(fail - 252) : 0;
    if (selector == 1) {
        record.imageMode = static_cast<std::int16_t>(gAnswers.Byte() % 6);
        record.imageSize.v = Side(gAnswers.Word());
        record.imageSize.h = Side(gAnswers.Word());
        record.depth = static_cast<std::int16_t>(gAnswers.Byte() % 17);
        record.imageHRes = gAnswers.Long();
        for (int i = 0; i < 256; ++i) record.redLUT[i] = gAnswers.Byte();
        gBuffersLeft = gAnswers.Byte() % 9;
        record.data = nullptr;
    } else if (selector == 2) {
        OfferBuffer(record);
    } else if (selector == 3) {
        if (gLent) record.bufferProcs->freeProc(gLent);
        gLent = nullptr;
        record.data = nullptr;
        record.fileName[0] = gAnswers.Byte();  // a length past the name's bytes
    }
}

// Here the host supplies the pixels: the script names a rectangle and planes, and reads the data
// on the next call. An empty rectangle ends the requests.
void ExportScript(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    auto& record = *static_cast<ExportRecord*>(parameters);
    const std::uint8_t fail = gAnswers.Byte();
    *result = fail > 250 ? static_cast<std::int16_t>(fail - 252) : 0;
    if (selector == 1) gBuffersLeft = gAnswers.Byte() % 9;
    if (selector == 1 || selector == 2) {
        if (selector == 2 && record.data) {
            // The volatile sink keeps the compiler from dropping the read, so that
            // AddressSanitizer can check the pointer the host gave.
            volatile std::uint8_t sink = static_cast<std::uint8_t*>(record.data)[0];
            (void)sink;
        }
        if (gBuffersLeft-- <= 0) {
            record.theRect = {0, 0, 0, 0};
            return;
        }
        record.theRect = {gAnswers.Word(), gAnswers.Word(), gAnswers.Word(), gAnswers.Word()};
        record.loPlane = static_cast<std::int16_t>(gAnswers.Byte() % 5);
        record.hiPlane = static_cast<std::int16_t>(gAnswers.Byte() % 5);
    }
}

void FilterScript(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    auto& record = *static_cast<FilterRecord*>(parameters);
    const std::uint8_t fail = gAnswers.Byte();
    *result = fail > 250 ? static_cast<std::int16_t>(fail - 252) : 0;
    // Asks for the next input and output areas independently, so they may differ in place, size
    // and planes. Both are emptied once the count runs out.
    auto ask = [&] {
        if (gBuffersLeft-- <= 0) {
            record.inRect = record.outRect = {0, 0, 0, 0};
            return;
        }
        record.inRect = {gAnswers.Word(), gAnswers.Word(), gAnswers.Word(), gAnswers.Word()};
        record.outRect = {gAnswers.Word(), gAnswers.Word(), gAnswers.Word(), gAnswers.Word()};
        record.inLoPlane = static_cast<std::int16_t>(gAnswers.Byte() % 5);
        record.inHiPlane = static_cast<std::int16_t>(gAnswers.Byte() % 5);
        record.outLoPlane = static_cast<std::int16_t>(gAnswers.Byte() % 5);
        record.outHiPlane = static_cast<std::int16_t>(gAnswers.Byte() % 5);
    };
    switch (selector) {
        case 1:
            // The byte is read only when there are no parameters yet. The new handle outlives the
            // filter call, and RunOnce disposes of it.
            if (!record.parameters && (gAnswers.Byte() & 1)) record.parameters = record.handleProcs->newProc(4);
            break;
        case 3:
            record.imageMode = static_cast<std::int16_t>(gAnswers.Byte() % 5);
            gBuffersLeft = gAnswers.Byte() % 9;
            ask();
            break;
        case 4: {
            // What the host told: the out rectangle's rows of outRowBytes.
            const int rows = record.outRect.bottom - record.outRect.top;
            auto* out = static_cast<std::uint8_t*>(record.outData);
            // Touches the last byte the host promised: 10 rows of 32 bytes give index 319. This
            // must come before ask(), which overwrites the rectangles these buffers belong to.
            if (out && rows > 0 && record.outRowBytes > 0) out[static_cast<std::size_t>(rows) * record.outRowBytes - 1] ^= 1;
            const auto* in = static_cast<const std::uint8_t*>(record.inData);
            const int inRows = record.inRect.bottom - record.inRect.top;
            if (in && inRows > 0 && record.inRowBytes > 0) {
                volatile std::uint8_t sink = in[static_cast<std::size_t>(inRows) * record.inRowBytes - 1];
                (void)sink;
            }
            ask();
            break;
        }
        default: break;
    }
}

std::string FilePath() {
    // Made once per process and used by every run. The write stage opens the same file the read
    // opened; ScriptedModule never looks at its contents.
    static const std::string path = [] {
        char name[] = "/tmp/kestrin-driver-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    return path;
}

std::unique_ptr<PlugInRecord> MakePlugIn() {
    // Bytes not set below stay zero. The loop puts 1 at offsets 26, 28 and 30 and 16 at offset 32.
    std::uint8_t pimi[2 + 70 + 4] = {2};
    pimi[18] = 1;
    pimi[20] = 1;
    pimi[22] = 1;
    for (int mode = 0; mode < 4; ++mode) pimi[26 + 2 * mode] = mode == 3 ? 16 : 1;
    std::memcpy(pimi + 70, "FUZ ", 4);
    return std::make_unique<PlugInRecord>(RString255("/fuzz.8BI"), RString31("Fuzz"), RFourCharCode(kFormatModuleKind),
                                          1, pimi, static_cast<std::int32_t>(sizeof pimi), true);
}

void RunOnce(const std::uint8_t* data, std::size_t size) {
    // The globals outlive a run, so they are reset for the same input to give the same answers
    // each time.
    gAnswers = RAnswers{data, size, 0};
    gLent = nullptr;
    gBuffersLeft = 0;
    const std::int16_t error = RTryCatch([&] {
        // Declared before the image so that it is destroyed after it.
        TTileCache cache(nullptr, RString255(""), 2, 8, 4096);
        auto plugIn = MakePlugIn();
        TTiledPixelMap image;
        std::int16_t readError = RTryCatch([&] {
            RFileStream stream(FilePath().c_str(), RStream::kModeRead, 4096);
            RunFormatRead(*plugIn, image, &cache, nullptr, stream, nullptr, nullptr, nullptr, nullptr, 1 << 16,
                          ScriptedModule);
        });
        // Leaves only the lambda. The later stages need an image, and a read may also end without
        // an error and without one.
        if (readError != 0 || image.Width() == 0) return;
        // Each stage has its own catch, so a failure here does not keep the export, filter and
        // acquire from running on the remaining input.
        RTryCatch([&] {
            RFileStream out(FilePath().c_str(), RStream::kModeRead | RStream::kModeWrite, 4096);
            RunFormatWrite(*plugIn, image, RFormatWritePhase::kWrite, nullptr, &out, nullptr, nullptr, 1 << 16,
                           ScriptedModule);
        });
        bool changed = false;
        RTryCatch([&] { RunExport(*plugIn, image, RString255("fuzz"), changed, nullptr, nullptr, 1 << 16, ExportScript); });
        RTryCatch([&] {
            std::unique_ptr<TTiledPixelMap> destination;
            FormatHandle parameters = nullptr;
            RGuarded(
                [&] {
                    RunFilter(*plugIn, image, RRect{0, 0, image.Height(), image.Width()}, destination, &cache, nullptr,
                              nullptr, nullptr, &parameters, 1 << 16, true, true, FilterScript);
                },
                [&](RFailureFrame& frame) {
                    // On failure the handle is disposed of here and the error raised again, which
                    // skips the disposal below; on success only the one below runs.
                    DisposeHostHandle(parameters);
                    RaiseError(frame.error, frame.message);
                });
            DisposeHostHandle(parameters);
        });
        RTryCatch([&] {
            TTiledPixelMap acquired;
            RString255 name;
            RunAcquire(*plugIn, acquired, &cache, nullptr, name, changed, nullptr, nullptr, nullptr, nullptr, 1 << 16,
                       AcquireScript);
        });
    });
    (void)error;  // any code: the run ended by its own rules
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 16)) return 0;
    // Runs once before the first count, so that blocks made on first use and kept are not taken
    // for leaks of the first input.
    static const bool warmed = [] {
        const std::uint8_t warmUp[] = {0, 3, 0, 4, 0, 4, 0, 8, 1};
        RunOnce(warmUp, sizeof warmUp);
        return true;
    }();
    (void)warmed;
    const fuzz::BlockCount blocks;
    RunOnce(data, size);
    // RunOnce has returned by now, so its cache, images and plug-in record are already destroyed
    // and do not count as left behind.
    blocks.CheckNoneLeft();
    return 0;
}
