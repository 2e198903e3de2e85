// VXTGA: Truevision Targa files, uncompressed colour-mapped (type 1),
// true-colour (type 2, 16, 24 or 32 bits) and grey (type 3) images, with the
// host's image resources in a version 2.0 developer area. Every selector runs
// inside the module's own failure frame: format errors are raised with codes
// 16384 to 16387 and shown by the frame.
//
// What the file claims is checked before it is used: the depth must be one the
// reader converts, a colour-mapped image must carry its map, and the developer
// directory and the area it names are read only when they lie inside the file.

#include <cstring>

#include "plugins/frame/module_failures.h"
#include "plugins/frame/plugin_frame.h"
#include "plugins/frame/plugin_resources.h"
#include "plugins/frame/module_raising.h"

namespace {

namespace mf = module_failures;
using namespace module_raising;

// ---- Codes and constants ----------------------------------------------------------

constexpr std::int16_t kTargaInvalidHeader = 16384;
constexpr std::int16_t kTargaUnsupported = 16385;
// IsTargaMessage accepts exactly this range, and the string entries in kTargaOwn carry the same
// four numbers; a new code needs a string there and a range that still covers it.
constexpr std::int16_t kTargaMessageFirst = 16384;
constexpr std::int16_t kTargaMessageLast = 16387;

constexpr std::int32_t kHeaderBytes = 18;
constexpr std::int32_t kFooterBytes = 26;
// As the reader and the writer here lay it out: the tag in bytes 0 and 1, the offset at 4, the
// size at 8. The writer leaves bytes 2 and 3 zero and the reader does not look at them.
constexpr std::int32_t kEntryBytes = 12;
constexpr std::uint16_t kResourceTag = 20;
// A resource size above this is taken as stored in the other byte order, and then both the offset
// and the size of the entry are swapped.
constexpr std::uint32_t kSwappedAbove = 0xFFFFF;
constexpr char kFooterMark[18] = "TRUEVISION-XFILE.";  // and its NUL
// The file's sides are unsigned 16-bit numbers, but the host's size and rectangle are filled
// through std::int16_t, where 32768 would turn negative.
constexpr std::int32_t kLargestSide = 32767;

constexpr std::uint8_t kDescriptorTopFirst = 0x20;
constexpr std::uint8_t kDescriptorRightToLeft = 0x10;

// The options record: signature, then the depth choice for RGB images.
constexpr std::uint32_t kOptionsSignature = 0x43456A3F;
constexpr std::uint32_t kChoice16 = 1;
constexpr std::uint32_t kChoice24 = 2;
constexpr std::uint32_t kChoice32 = 3;
// Four bytes of signature, then four of depth choice, both little-endian; the readers of the
// record here look at the choice at offset 4.
constexpr std::int32_t kOptionsBytes = 8;

// The options dialog's controls.
constexpr int kRadio16 = 100;
constexpr int kRadio24 = 101;
constexpr int kRadio32 = 102;

// Given to both the estimate and the write prepare handlers, so the two selectors agree.
constexpr std::int32_t kWriteBudget = 65536;

// State that outlives a single selector: the start handlers fill it, the continue handlers step
// through the image with it, and the finish handlers let the buffer go. A null `data` means that
// no chunks are left, or that a failure ended the run.
struct TargaContext : ModuleContext {
    // Set by AllocateData together with the buffer. The continue handlers move the rectangle by at
    // most this many rows, which keeps a chunk within `data`.
    std::int16_t rowsAChunk = 1;
    // The current read or write.
    std::uint8_t header[kHeaderBytes] = {};
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t depth = 0;        // bits a pixel in the file
    // Differs from the file's pixel size at 16 bits, where two bytes in the file become three
    // here.
    std::int32_t colBytes = 0;     // bytes a pixel in `data`
    // Set when writing: the last plane the host is asked for, which can be lower than colBytes -
    // 1. EncodePixels uses it to tell whether there is a fourth plane.
    std::int32_t hiPlane = 0;
    bool topFirst = false;
    bool rightToLeft = false;
    std::uint8_t* data = nullptr;  // pointer buffer of rows a chunk × rowBytes
};

// An unchecked downcast; it holds because MakeTargaModule builds the module with
// FrameModuleOf<TargaContext>.
TargaContext& Targa(ModuleContext& context) { return static_cast<TargaContext&>(context); }

// Reverses the four bytes: 0x34120000 becomes 0x00001234.
std::uint32_t Swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

void SetUp(ModuleContext& context) {
    // These defaults choose 24 bits. If the handle cannot be locked its bytes stay unfilled.
    context.defaultOptions = HandleNew(context.record, kOptionsBytes);
    if (char* bytes = HandleLock(context.record, context.defaultOptions, false)) {
        StoreLe32(reinterpret_cast<std::uint8_t*>(bytes), kOptionsSignature);
        StoreLe32(reinterpret_cast<std::uint8_t*>(bytes) + 4, kChoice24);
    }
}

// The data buffer a run left in the context belongs to that run: when the host
// ended it, the host freed the buffer with it, so a new run forgets it.
void ForgetDataOfEarlierRuns(TargaContext& context) { context.data = nullptr; }

// Clears the context's pointer and the host's along with the buffer, so neither is left pointing
// at freed memory. The finish handlers also come here after the last chunk has released the
// buffer, with `data` already null.
void ReleaseData(TargaContext& context) {
    PointerBufferRelease(context.record, context.data);
    context.data = nullptr;
    context.record->data = nullptr;
}

// Runs a handler's body; a failure releases the data buffer before it ends
// the selector.
template <class Body>
void ReleasingOnFailure(TargaContext& context, Body&& body) {
    // The qualification matters: the unqualified name would find the template being defined here,
    // which hides the one from the using directive.
    module_raising::ReleasingOnFailure(body, [&] { ReleaseData(context); });
}

// Needs context.rows and record.rowBytes, so SetUpPlanes must have run first.
void AllocateData(TargaContext& context) {
    FormatRecord& record = *context.record;
    context.rowsAChunk = RowsAChunk(context.rows, record.rowBytes);
    void* bytes = nullptr;
    // A failed allocation raises before context.data is set, so the failure path finds no
    // half-made buffer to release.
    RaiseIf(PointerBufferAllocate(&record, context.rowsAChunk * record.rowBytes, &bytes));
    context.data = static_cast<std::uint8_t*>(bytes);
    // Cleared so that bytes nobody fills later are zero and not old memory.
    std::memset(context.data, 0, static_cast<std::size_t>(context.rowsAChunk * record.rowBytes));
    record.data = context.data;
}

// The buffer fields of the image's pixels.
void SetUpPlanes(TargaContext& context, bool rgb) {
    FormatRecord& record = *context.record;
    record.loPlane = 0;
    record.planeBytes = 1;
    if (rgb) {
        // A 16-bit pixel is widened to one byte for each of red, green and blue; 24 and 32 bits
        // give 3 and 4 bytes.
        context.colBytes = context.depth == 16 ? 3 : context.depth / 8;
    } else {
        context.colBytes = 1;
    }
    for (std::int16_t i = 0; i < 16; ++i) record.planeMap[i] = i;
    record.colBytes = static_cast<std::int16_t>(context.colBytes);
    // Rows are packed without padding: 100 columns of 3 bytes make 300. ReadPixels and the write
    // handler rely on this when they treat a whole chunk as one run of pixels.
    record.rowBytes = context.columns * context.colBytes;
}

// Reverses the order of the chunk's rows in `data`.
void ReverseRows(TargaContext& context, std::int32_t rows) {
    // Swaps in from both ends, in place. With 5 rows, 0 and 4 change places, then 1 and 3, and row
    // 2 stays; with 0 or 1 rows nothing happens.
    const std::int32_t rowBytes = context.record->rowBytes;
    for (std::int32_t a = 0, b = rows - 1; a < b; ++a, --b) {
        std::uint8_t* x = context.data + a * rowBytes;
        std::uint8_t* y = context.data + b * rowBytes;
        for (std::int32_t i = 0; i < rowBytes; ++i) {
            const std::uint8_t t = x[i];
            x[i] = y[i];
            y[i] = t;
        }
    }
}

// The bytes a pixel takes in the file.
std::int32_t FilePixelBytes(std::int32_t depth) { return depth == 8 ? 1 : depth / 8; }

// ---- Reading --------------------------------------------------------------------------

// The image resources of the developer area, when the footer names one that
// lies inside the file; the file is left where it was.
void ReadDeveloperArea(TargaContext& context) {
    FormatRecord& record = *context.record;
    std::int32_t length = 0;
    RaiseIf(GetFileLength(record.dataFork, &length));
    // Too short to hold both a header and a footer, so the last 26 bytes could not be a footer of
    // their own.
    if (length < kHeaderBytes + kFooterBytes) return;
    std::int32_t position = 0;
    // The caller still has the identification field and the colour map to read from here, so the
    // position is kept and restored at the end.
    RaiseIf(GetFilePosition(record.dataFork, &position));
    const std::int64_t end = length;
    std::uint8_t footer[kFooterBytes];
    Seek(context, kFileSeekFromStart, length - kFooterBytes);
    Read(context, footer, kFooterBytes);
    // The footer holds two offsets before its mark; the second, at byte 4, is the developer
    // directory's, and zero means there is none.
    const std::uint32_t directory = LoadLe32(footer + 4);
    std::int64_t offset = 0;
    std::int64_t size = 0;
    // The sum is done in 64 bits, so an offset near the top of the 32-bit range cannot wrap round
    // and pass. Passing also proves that the offset fits the signed argument of Seek.
    if (std::memcmp(footer + 8, kFooterMark, sizeof kFooterMark) == 0 && directory != 0 && directory + 2ll <= end) {
        std::uint8_t count[2];
        Seek(context, kFileSeekFromStart, static_cast<std::int32_t>(directory));
        Read(context, count, 2);
        const std::int64_t entries = LoadLe16(count);
        // The whole table must fit before an entry is read: 3 entries need 2 + 36 bytes from the
        // directory's start.
        if (directory + 2ll + entries * kEntryBytes <= end) {
            for (std::int64_t i = 0; i < entries; ++i) {
                std::uint8_t entry[kEntryBytes];
                Read(context, entry, kEntryBytes);
                // The entry has been read already, so skipping it leaves the file at the next one.
                // The loop does not stop at a match: if the tag occurs twice, the later entry
                // counts.
                if (LoadLe16(entry) != kResourceTag) continue;
                std::uint32_t at = LoadLe32(entry + 4);
                std::uint32_t bytes = LoadLe32(entry + 8);
                // A size of 0x1234 stored high byte first loads as 0x34120000, which is above the
                // limit, and is swapped back. The offset has no test of its own and follows the
                // size.
                if (bytes > kSwappedAbove) {
                    at = Swap32(at);
                    bytes = Swap32(bytes);
                }
                offset = at;
                size = bytes;
            }
        }
    }
    // An area outside the file is not read: the image reads without resources.
    if (size > 0 && offset + size <= end) {
        Seek(context, kFileSeekFromStart, static_cast<std::int32_t>(offset));
        FormatHandle handle = HandleNew(&record, static_cast<std::int32_t>(size));
        char* bytes = HandleLock(&record, handle, false);
        if (!bytes) {
            if (handle) HandleDispose(&record, handle);
            mf::RaiseError(kErrNilPointer, 0);
        }
        // The record gets the handle before the read, so if the read fails the handle is still
        // reachable through the record.
        record.imageRsrcData = handle;
        record.imageRsrcSize = static_cast<std::int32_t>(size);
        Read(context, bytes, static_cast<std::int32_t>(size));
    }
    Seek(context, kFileSeekFromStart, position);
}

void TargaReadStart(ModuleContext& base) {
    TargaContext& context = Targa(base);
    ForgetDataOfEarlierRuns(context);
    FormatRecord& record = *context.record;
    // Stays null until AllocateData succeeds, so a header that is refused leaves the host no
    // buffer.
    record.data = nullptr;
    ReleasingOnFailure(context, [&] {
        std::uint8_t* h = context.header;
        Seek(context, kFileSeekFromStart, 0);
        Read(context, h, kHeaderBytes);
        // Can run this early because it puts the file back just after the header, where the
        // identification field begins.
        ReadDeveloperArea(context);
        const std::uint8_t type = h[2];
        // The field's length is a single byte, so 255 bytes hold the longest one.
        std::uint8_t skipped[255];
        // Goes in as the bytes wanted and comes back as the bytes read; a field cut short counts
        // as an invalid header, even without a read error.
        std::int32_t idBytes = h[0];
        if (idBytes > 0 && (ReadFileBytes(record.dataFork, &idBytes, skipped) || idBytes < h[0]))
            mf::RaiseError(kTargaInvalidHeader, 0);
        // Known types that are not converted: 0 has no image, and 9, 10 and 11 are the run-length
        // coded forms of 1, 2 and 3. Other numbers outside 1 to 3 are reported as an invalid
        // header instead.
        if (type == 0 || type == 9 || type == 10 || type == 11) mf::RaiseError(kTargaUnsupported, 0);
        if (type < 1 || type > 3) mf::RaiseError(kTargaInvalidHeader, 0);
        context.depth = h[16];
        context.columns = LoadLe16(h + 12);
        context.rows = LoadLe16(h + 14);
        if (context.columns == 0 || context.rows == 0 || context.columns > kLargestSide || context.rows > kLargestSide)
            mf::RaiseError(kTargaInvalidHeader, 0);
        // Goes by the map flag and not by the type: a true-colour file may carry a map too, and it
        // must be read past to reach the pixels.
        if (h[1] != 0) {
            const std::int32_t entries = LoadLe16(h + 5);
            // Accepts a map that starts at index 0, has at most 256 entries and uses 24 bits an
            // entry. That bounds both the local array and the writes to the lookup tables.
            if (LoadLe16(h + 3) != 0 || entries > 256 || h[7] != 24) mf::RaiseError(kTargaUnsupported, 0);
            std::uint8_t map[256 * 3];
            Read(context, map, entries * 3);
            for (std::int32_t i = 0; i < entries; ++i) {
                record.blueLUT[i] = map[3 * i];
                record.greenLUT[i] = map[3 * i + 1];
                record.redLUT[i] = map[3 * i + 2];
            }
        } else if (type == 1) {
            // Without its map a colour-mapped image has no colours to show.
            mf::RaiseError(kTargaUnsupported, 0);
        }
        const bool rgb = type == 2;
        // The conditional covers the whole && chain: RGB must be 16, 24 or 32 bits, and the other
        // types must be 8.
        if (rgb ? context.depth != 16 && context.depth != 24 && context.depth != 32 : context.depth != 8)
            mf::RaiseError(kTargaUnsupported, 0);
        record.imageMode = type == 1 ? kFormatModeIndexed : rgb ? kFormatModeRGB : kFormatModeGrayscale;
        record.imageSize.v = static_cast<std::int16_t>(context.rows);
        record.imageSize.h = static_cast<std::int16_t>(context.columns);
        // Bits a channel as the host sees them, so it is 8 even for a 16-bit file, whose pixels
        // are widened.
        record.depth = 8;
        context.topFirst = (h[17] & kDescriptorTopFirst) != 0;
        context.rightToLeft = (h[17] & kDescriptorRightToLeft) != 0;
        // An empty rectangle at the edge where the file's rows begin. TargaReadContinue moves on
        // from the rectangle it finds, so its first chunk starts at this edge.
        const std::int16_t edge = static_cast<std::int16_t>(context.topFirst ? 0 : context.rows);
        record.theRect = {edge, 0, edge, static_cast<std::int16_t>(context.columns)};
        // The order matters: SetUpPlanes works out colBytes and rowBytes, the plane numbers come
        // from colBytes, and AllocateData needs rowBytes.
        SetUpPlanes(context, rgb);
        record.hiPlane = static_cast<std::int16_t>(context.colBytes - 1);
        record.planes = static_cast<std::int16_t>(context.colBytes);
        AllocateData(context);
    });
}

// One pixel of the file's form as the planes of `data`.
void ConvertPixels(const TargaContext& context, const std::uint8_t* in, std::uint8_t* out, std::int32_t count) {
    switch (context.depth) {
        case 8: std::memcpy(out, in, static_cast<std::size_t>(count)); break;
        case 16:
            // Red is in bits 10 to 14, green in 5 to 9, blue in 0 to 4; bit 15 is dropped.
            for (std::int32_t i = 0; i < count; ++i, in += 2, out += 3) {
                const std::uint32_t v = LoadLe16(in);
                const std::uint32_t fives[3] = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
                // Repeats the top bits in the low ones so that the full range is reached: 31 gives
                // 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
                for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(fives[c] * 8 | fives[c] / 4);
            }
            break;
        // The file stores blue, green, red; the planes are red, green, blue. A fourth byte keeps
        // its place.
        default: {
            const std::int32_t n = context.depth / 8;
            for (std::int32_t i = 0; i < count; ++i, in += n, out += n) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (n == 4) out[3] = in[3];
            }
        }
    }
}

// Reads `count` pixels of the file's form into `data`, through a temporary
// buffer for the forms that convert.
void ReadPixels(TargaContext& context, std::int32_t count) {
    FormatRecord& record = *context.record;
    // Grey and indexed pixels look the same in the file and in `data`, so they are read straight
    // into it.
    if (context.depth == 8) {
        Read(context, context.data, count);
        return;
    }
    // The two sides can differ in size: 1000 pixels at 16 bits are 2000 bytes here and 3000 in
    // `data`.
    const std::int32_t bytes = count * FilePixelBytes(context.depth);
    void* temporary = nullptr;
    RaiseIf(PointerBufferAllocate(&record, bytes, &temporary));
    // ReleasingOnFailure frees `data` but knows nothing of this temporary, so a failure is caught
    // here, the temporary released, and the same error raised again for the outer handler.
    mf::RGuarded(
        [&] {
            Read(context, temporary, bytes);
            ConvertPixels(context, static_cast<const std::uint8_t*>(temporary), context.data, count);
            PointerBufferRelease(&record, temporary);
        },
        [&](mf::RFailureFrame& frame) {
            PointerBufferRelease(&record, temporary);
            mf::RaiseError(frame.error, frame.message);
        });
}

void TargaReadContinue(ModuleContext& base) {
    TargaContext& context = Targa(base);
    FormatRecord& record = *context.record;
    // No buffer means the image is done; the null pointer tells the host there is no further
    // chunk.
    if (!context.data) {
        record.data = nullptr;
        return;
    }
    ReleasingOnFailure(context, [&] {
        FormatRect& rect = record.theRect;
        // The rectangle still holds the previous chunk, and the new one begins where that ended.
        // With 100 rows and 40 a chunk: 0 to 40, 40 to 80, 80 to 100, then an empty one.
        if (context.topFirst) {
            rect.top = rect.bottom;
            rect.bottom = static_cast<std::int16_t>(
                rect.bottom + context.rowsAChunk < context.rows ? rect.bottom + context.rowsAChunk : context.rows);
        } else {
            // The same walk from the bottom up: 60 to 100, 20 to 60, 0 to 20, then empty. The last
            // chunk is cut off at row 0.
            rect.bottom = rect.top;
            rect.top = static_cast<std::int16_t>(rect.top - context.rowsAChunk > 0 ? rect.top - context.rowsAChunk : 0);
        }
        const std::int32_t chunkRows = rect.bottom - rect.top;
        // Reached on the call after the last chunk. The buffer is let go only now because the host
        // needed it for that chunk's rows.
        if (chunkRows <= 0) {
            ReleaseData(context);
            return;
        }
        ReadPixels(context, chunkRows * context.columns);
        // Counts the rows read so far: from the top edge in a top-first file, from the bottom edge
        // otherwise.
        ProgressWithAbort(&record, context.topFirst ? rect.bottom : context.rows - rect.top, context.rows);
        // A bottom-first file delivers the chunk's lowest row first, while the host takes `data`
        // from rect.top downwards.
        if (!context.topFirst) ReverseRows(context, chunkRows);
        // Mirrors each row in place by whole pixels, keeping the order of the bytes within a
        // pixel; an odd middle column stays.
        if (context.rightToLeft) {
            const std::int32_t n = context.colBytes;
            for (std::int32_t row = 0; row < chunkRows; ++row) {
                std::uint8_t* line = context.data + row * record.rowBytes;
                for (std::int32_t a = 0, b = context.columns - 1; a < b; ++a, --b)
                    for (std::int32_t k = 0; k < n; ++k) {
                        const std::uint8_t t = line[a * n + k];
                        line[a * n + k] = line[b * n + k];
                        line[b * n + k] = t;
                    }
            }
        }
        record.data = context.data;
    });
}

void TargaReadFinish(ModuleContext& base) {
    TargaContext& context = Targa(base);
    FormatRecord& record = *context.record;
    ReleaseData(context);
    // Options already with the document are kept; otherwise the depth just read becomes the choice
    // for a later save.
    if (record.revertInfo) return;
    FormatHandle options = HandleNew(&record, kOptionsBytes);
    char* bytes = HandleLock(&record, options, false);
    if (!bytes) {
        if (options) HandleDispose(&record, options);
        context.result = kFormatResultNoMemory;
        return;
    }
    // Grey and indexed images, with a depth of 8, take the 24-bit choice as well.
    const std::uint32_t choice = context.depth == 16 ? kChoice16 : context.depth == 32 ? kChoice32 : kChoice24;
    StoreLe32(reinterpret_cast<std::uint8_t*>(bytes) + 4, choice);
    record.revertInfo = options;
}

// ---- Options --------------------------------------------------------------------------

INT_PTR TargaOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM parameter) {
    // Kept between messages: WM_INITDIALOG brings the pointer and the later WM_COMMAND writes
    // through it. TargaOptionsStart keeps it valid by locking the handle before showing the
    // dialog.
    static std::uint8_t* options = nullptr;
    switch (message) {
        case WM_INITDIALOG: {
            options = reinterpret_cast<std::uint8_t*>(parameter);
            CenterDialog(dialog);
            const std::uint32_t choice = LoadLe32(options + 4);
            // A choice that is neither 16 nor 32 shows as 24 bits.
            const int radio = choice == kChoice16 ? kRadio16 : choice == kChoice32 ? kRadio32 : kRadio24;
            // Clears every button numbered from kRadio16 to kRadio32 before checking one, so the
            // three ids must stay consecutive.
            CheckRadioButton(dialog, kRadio16, kRadio32, radio);
            SetFocus(GetDlgItem(dialog, radio));
            // FALSE tells Windows that the focus has been set here; TRUE would move it to the
            // default control.
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                const std::uint32_t choice = IsDlgButtonChecked(dialog, kRadio16) == BST_CHECKED   ? kChoice16
                                             : IsDlgButtonChecked(dialog, kRadio32) == BST_CHECKED ? kChoice32
                                                                                                   : kChoice24;
                // The record changes on OK alone; Cancel leaves the earlier choice in it.
                StoreLe32(options + 4, choice);
                EndDialog(dialog, 1);
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
            }
            return TRUE;
        default: return FALSE;
    }
}

void TargaOptionsStart(ModuleContext& context) {
    FormatRecord& record = *context.record;
    record.data = nullptr;
    // Grey and indexed images are written at 8 bits, so there is no depth to ask for.
    if (record.imageMode != kFormatModeRGB) return;
    if (!CheckBufferSuiteOrStop(context)) return;
    std::uint8_t defaults[kOptionsBytes];
    StoreLe32(defaults, kOptionsSignature);
    StoreLe32(defaults + 4, kChoice24);
    if (!MakeOptionsHandle(context, defaults, kOptionsBytes)) return;
    char* bytes = HandleLock(&record, record.revertInfo, false);
    // The dialog ends with 1 for OK and 0 for Cancel; zero or less, like a handle that cannot be
    // locked, stops the save.
    if (!bytes || ShowOptionsDialog(&record, TargaOptionsProc, reinterpret_cast<LPARAM>(bytes)) <= 0)
        context.result = kFormatResultStopped;
}

// ---- Writing ----------------------------------------------------------------------------

void TargaWriteStart(ModuleContext& base) {
    TargaContext& context = Targa(base);
    ForgetDataOfEarlierRuns(context);
    FormatRecord& record = *context.record;
    LendDefaultOptions(context);
    record.data = nullptr;
    ReleasingOnFailure(context, [&] {
        const char* options = HandleLock(&record, record.revertInfo, false);
        // Without readable options the file is written at 24 bits.
        const std::uint32_t choice = options ? LoadLe32(reinterpret_cast<const std::uint8_t*>(options) + 4) : kChoice24;
        context.rows = record.imageSize.v;
        context.columns = record.imageSize.h;
        if (context.rows <= 0 || context.columns <= 0) mf::RaiseError(kTargaInvalidHeader, 0);
        const bool rgb = record.imageMode == kFormatModeRGB;
        const bool indexed = record.imageMode == kFormatModeIndexed;
        context.depth = !rgb ? 8 : choice == kChoice16 ? 16 : choice == kChoice32 ? 32 : 24;
        std::uint8_t* h = context.header;
        // The zeros count: no identification field, a map starting at index 0, and a descriptor
        // that says bottom-first and left to right. The write handler sends its rows in that
        // order.
        std::memset(h, 0, kHeaderBytes);
        h[1] = indexed ? 1 : 0;
        h[2] = indexed ? 1 : rgb ? 2 : 3;
        // A map is written with all 256 entries, however many colours are in use; this must match
        // the 768 bytes that follow the header.
        StoreLe16(h + 5, indexed ? 256 : 0);
        h[7] = indexed ? 24 : 0;
        StoreLe16(h + 12, static_cast<std::uint32_t>(context.columns));
        StoreLe16(h + 14, static_cast<std::uint32_t>(context.rows));
        h[16] = static_cast<std::uint8_t>(context.depth);
        SetUpPlanes(context, rgb);
        // Asks for no plane the image lacks. Three planes saved at 32 bits give 2, so the fourth
        // byte is made up in EncodePixels; four planes saved at 24 bits also give 2, and the
        // fourth is left out.
        context.hiPlane = rgb && record.planes - 1 < context.colBytes - 1 ? record.planes - 1 : context.colBytes - 1;
        record.hiPlane = static_cast<std::int16_t>(context.hiPlane);
        AllocateData(context);
        // The first chunk is the lowest one, since the file starts with the bottom row: 100 rows
        // at 40 a chunk start with 60 to 100. The host fills it before TargaWriteContinue runs.
        const std::int16_t top = static_cast<std::int16_t>(
            context.rows - context.rowsAChunk > 0 ? context.rows - context.rowsAChunk : 0);
        record.theRect = {top, 0, static_cast<std::int16_t>(context.rows), static_cast<std::int16_t>(context.columns)};
        Seek(context, kFileSeekFromStart, 0);
        Write(context, h, kHeaderBytes);
        // With no identification field, the map comes directly after the header and the pixels
        // directly after the map, so this must be written before the first chunk.
        if (indexed) {
            std::uint8_t map[256 * 3];
            for (int i = 0; i < 256; ++i) {
                map[3 * i] = record.blueLUT[i];
                map[3 * i + 1] = record.greenLUT[i];
                map[3 * i + 2] = record.redLUT[i];
            }
            Write(context, map, sizeof map);
        }
    });
}

// `count` pixels of `data` in the file's form.
void EncodePixels(const TargaContext& context, const std::uint8_t* in, std::uint8_t* out, std::int32_t count) {
    // At 16 bits the input step is 3 while the output moves by 2. The caller keeps 8-bit images
    // away from here.
    const std::int32_t n = context.colBytes;
    for (std::int32_t i = 0; i < count; ++i, in += n) {
        if (context.depth == 16) {
            // Drops the low three bits of each colour: 255, 128, 8 gives 31 * 1024 + 16 * 32 + 1 =
            // 32257. Values widened by ConvertPixels come back to the same five bits.
            StoreLe16(out, (in[0] / 8u) * 1024 + (in[1] / 8u) * 32 + in[2] / 8u);
            out += 2;
            continue;
        }
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        // An image without a fourth plane is opaque, not whatever the buffer held.
        if (n == 4) out[3] = context.hiPlane >= 3 ? in[3] : 255;
        out += n;
    }
}

void TargaWriteContinue(ModuleContext& base) {
    TargaContext& context = Targa(base);
    FormatRecord& record = *context.record;
    LendDefaultOptions(context);
    if (!context.data) {
        record.data = nullptr;
        return;
    }
    ReleasingOnFailure(context, [&] {
        FormatRect& rect = record.theRect;
        // The rectangle was set by the previous call, or by TargaWriteStart, and `data` now holds
        // its rows.
        const std::int32_t chunkRows = rect.bottom - rect.top;
        const std::int32_t count = chunkRows * context.columns;
        // The host's rows run from the top down, the file's from the bottom up.
        ReverseRows(context, chunkRows);
        if (context.depth == 8) {
            Write(context, context.data, count);
        } else {
            const std::int32_t bytes = count * FilePixelBytes(context.depth);
            void* temporary = nullptr;
            RaiseIf(PointerBufferAllocate(&record, bytes, &temporary));
            // As in ReadPixels, the temporary is released here on failure and the error passed on,
            // so that the outer handler can release `data`.
            mf::RGuarded(
                [&] {
                    EncodePixels(context, context.data, static_cast<std::uint8_t*>(temporary), count);
                    Write(context, temporary, bytes);
                    PointerBufferRelease(&record, temporary);
                },
                [&](mf::RFailureFrame& frame) {
                    PointerBufferRelease(&record, temporary);
                    mf::RaiseError(frame.error, frame.message);
                });
        }
        ProgressWithAbort(&record, context.rows - rect.top, context.rows);
        // Moves to the chunk above. After the one that reached row 0 the rectangle is empty and
        // the buffer goes at once, so the next call finds no data and ends the run.
        rect.bottom = rect.top;
        rect.top = static_cast<std::int16_t>(rect.top - context.rowsAChunk > 0 ? rect.top - context.rowsAChunk : 0);
        if (rect.bottom <= rect.top) ReleaseData(context);
    });
}

void TargaWriteFinish(ModuleContext& base) {
    TargaContext& context = Targa(base);
    FormatRecord& record = *context.record;
    LendDefaultOptions(context);
    // Comes before the steps that can raise, so a failure further down has no buffer left to
    // release.
    ReleaseData(context);
    const char* resources = record.imageRsrcSize > 0 ? HandleLock(&record, record.imageRsrcData, false) : nullptr;
    // Without resources the file ends with its pixels and gets no footer.
    if (!resources) return;
    std::int32_t position = 0;
    // Here the pixels end and the directory begins; the footer needs this offset later, after the
    // position has moved on.
    RaiseIf(GetFilePosition(record.dataFork, &position));
    // A count, one entry and two zero bytes: 16 in all. With the pixels ending at 1000, the
    // directory is at 1000, the resources at 1016, and the footer follows them.
    std::uint8_t directory[2 + kEntryBytes + 2] = {};
    StoreLe16(directory, 1);
    StoreLe16(directory + 2, kResourceTag);
    StoreLe32(directory + 6, static_cast<std::uint32_t>(position) + sizeof directory);
    StoreLe32(directory + 10, static_cast<std::uint32_t>(record.imageRsrcSize));
    Write(context, directory, sizeof directory);
    Write(context, resources, record.imageRsrcSize);
    // The first four bytes stay zero, for no extension area. The footer must be written last,
    // because readers look for it in the final 26 bytes.
    std::uint8_t footer[kFooterBytes] = {};
    StoreLe32(footer + 4, static_cast<std::uint32_t>(position));
    // Copies the closing NUL too, which ReadDeveloperArea compares along with the text.
    std::memcpy(footer + 8, kFooterMark, sizeof kFooterMark);
    Write(context, footer, kFooterBytes);
}

// ---- The module -------------------------------------------------------------------------

bool IsTargaMessage(std::int16_t code) { return code >= kTargaMessageFirst && code <= kTargaMessageLast; }

// Ties each selector to its handler. The start, continue and finish handlers of a run share the
// one TargaContext, so they belong together and must be changed together.
constexpr FrameModule MakeTargaModule() {
    FrameModule module = FrameModuleOf<TargaContext>();
    module.setUp = SetUp;
    module.handlers[kFormatSelectorReadPrepare] = FrameReadPrepare;
    module.handlers[kFormatSelectorReadStart] = TargaReadStart;
    module.handlers[kFormatSelectorReadContinue] = TargaReadContinue;
    module.handlers[kFormatSelectorReadFinish] = TargaReadFinish;
    module.handlers[kFormatSelectorOptionsPrepare] = SetNoBudget;
    module.handlers[kFormatSelectorOptionsStart] = TargaOptionsStart;
    module.handlers[kFormatSelectorEstimatePrepare] = SetNoBudget;
    module.handlers[kFormatSelectorEstimateStart] = EstimateBudget<kWriteBudget>;
    module.handlers[kFormatSelectorWritePrepare] = SetBudget<kWriteBudget>;
    module.handlers[kFormatSelectorWriteStart] = TargaWriteStart;
    module.handlers[kFormatSelectorWriteContinue] = TargaWriteContinue;
    module.handlers[kFormatSelectorWriteFinish] = TargaWriteFinish;
    // Lets the frame tell this module's codes, which have strings in kTargaOwn, from other errors.
    module.isMessageCode = IsTargaMessage;
    return module;
}

constexpr FrameModule kTargaModule = MakeTargaModule();

// ---- Resources ------------------------------------------------------------------------------

// Grey and indexed one channel, RGB up to four (the 32-bit files carry alpha).
constexpr std::int16_t kTargaChannels[16] = {0, 1, 1, 4};
// Four characters, filled up with a blank, plus the NUL.
constexpr char kTargaExtensions[4][5] = {"TGA ", "VDA ", "ICB ", "VST "};
constexpr auto kTargaPimi = MakePimi("Targa (VX)", 0x0E, kTargaChannels, "TGA ", kTargaExtensions);
constexpr auto kTargaKind = MakeKind("Targa (VX)");

// Automatic radio buttons clear the others in their group. WS_GROUP on the first radio button and
// again on OK marks where that group begins and ends.
constexpr DWORD kRadioStyle = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr WinDialogItem kOptionsItems[] = {
    {"BUTTON", "24 Bits Image Options", 99, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 7, 100, 54},
    {"BUTTON", "&16 Bits", kRadio16, kRadioStyle | WS_GROUP | WS_TABSTOP, 14, 19, 80, 10},
    {"BUTTON", "&24 Bits", kRadio24, kRadioStyle, 14, 32, 80, 10},
    {"BUTTON", "&32 Bits", kRadio32, kRadioStyle, 14, 45, 80, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 116, 7, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 116, 26, 50, 14},
};
constexpr WinDialogTemplate kOptionsDialog = MakeDialog("Targa Save Options", 174, 68, kOptionsItems);

// The numbers from 16384 on are the error codes themselves, so a string and its constant must
// change together.
constexpr WinResourceEntry kTargaOwn[] = {
    PimiEntry(kTargaPimi),
    KindEntry(kTargaKind),
    MarkerEntry(),
    StringEntry(1, "Targa (VX) 1.0: reads and writes Truevision Targa files. Kestrin, 2026."),
    StringEntry(2, "Targa File Format"),
    StringEntry(3, "Do you want to compress bitmap ?"),
    StringEntry(16384, "Invalid Targa Header"),
    StringEntry(16385, "Unsupported Targa Format"),
    StringEntry(16386, "Cannot save 1 bits and 4 bits images under the TARGA format"),
    StringEntry(16387, "Invalid TARGA file."),
    DialogEntry(kFrameOptionsDialog, kOptionsDialog),
};
constexpr auto kTargaResources = WithFrameResources(kTargaOwn);

}  // namespace

// Stands outside the unnamed namespace, whose names have internal linkage and could not be
// exported.
KESTRIN_PLUGIN_EXPORTS(kTargaModule, kTargaResources)
