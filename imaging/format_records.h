// The records that cross between the host and its format modules.
//
// The host and every plug-in include this one file, so it uses nothing but the
// C++ library. The records keep the published field order and integer widths;
// every field that holds an address, a routine, a handle, a buffer id or the
// module's data word is pointer-sized, so the offsets below are those of this
// 64-bit machine, and each one is asserted at the end of the file. Explicit gap
// fields stand where alignment leaves bytes, so a value-initialised record is
// zero in every byte (`FormatRecord record{};` is the cleared record).
//
// One phase run, as the host drives it (the selectors below):
//   1. result word 0; prepare, then start;
//   2. read: the module has described the image after start; continue once,
//      then again while `data` is non-null (a buffer offered by start itself
//      is not taken);
//      write phases (options, estimate, write): while `data` is non-null after
//      start or the previous continue, the host fills it and calls continue;
//   3. finish. A non-zero result after any selector ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---- Selectors, modes and results --------------------------------------------

// The selector travels in a 32-bit slot; only its low 16 bits count.
constexpr std::int16_t FormatSelectorOf(std::int32_t slot) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(slot) & 0xFFFFu));
}

constexpr std::int16_t kFormatSelectorAbout = 0;
constexpr std::int16_t kFormatSelectorReadPrepare = 1;
constexpr std::int16_t kFormatSelectorReadStart = 2;
constexpr std::int16_t kFormatSelectorReadContinue = 3;
constexpr std::int16_t kFormatSelectorReadFinish = 4;
constexpr std::int16_t kFormatSelectorOptionsPrepare = 5;
constexpr std::int16_t kFormatSelectorOptionsStart = 6;
constexpr std::int16_t kFormatSelectorOptionsContinue = 7;
constexpr std::int16_t kFormatSelectorOptionsFinish = 8;
constexpr std::int16_t kFormatSelectorEstimatePrepare = 9;
constexpr std::int16_t kFormatSelectorEstimateStart = 10;
constexpr std::int16_t kFormatSelectorEstimateContinue = 11;
constexpr std::int16_t kFormatSelectorEstimateFinish = 12;
constexpr std::int16_t kFormatSelectorWritePrepare = 13;
constexpr std::int16_t kFormatSelectorWriteStart = 14;
constexpr std::int16_t kFormatSelectorWriteContinue = 15;
constexpr std::int16_t kFormatSelectorWriteFinish = 16;

// Image modes (`imageMode`), and the bit of each in `hostModes`.
constexpr std::int16_t kFormatModeBitmap = 0;
constexpr std::int16_t kFormatModeGrayscale = 1;
constexpr std::int16_t kFormatModeIndexed = 2;
constexpr std::int16_t kFormatModeRGB = 3;
constexpr std::int16_t kFormatModeCMYK = 4;
constexpr std::int16_t kFormatModeMultichannel = 7;
constexpr std::int16_t kFormatModeDuotone = 8;
constexpr std::int16_t kFormatModeLab = 9;
// Bitmap, grayscale, indexed, RGB and CMYK: what the host reads.
constexpr std::int16_t kFormatHostModes = 0x001F;

// Results a module stores in the result word. A positive result means the
// module has shown its own message; a negative one is the host's to report.
constexpr std::int16_t kFormatResultOk = 0;
constexpr std::int16_t kFormatResultStopped = 1;       // the user asked to stop (or cancelled a dialog)
constexpr std::int16_t kFormatResultReadFailed = -19;  // a file read failed
constexpr std::int16_t kFormatResultWriteFailed = -20; // a file write failed
constexpr std::int16_t kFormatResultDiskFull = -34;    // fewer bytes written than asked
constexpr std::int16_t kFormatResultIO = -36;          // a seek or size call failed
constexpr std::int16_t kFormatResultEndOfFile = -39;   // fewer bytes read than asked
constexpr std::int16_t kFormatResultNoMemory = -108;
constexpr std::int16_t kFormatResultBadParameters = -30500;  // also: a selector the module does not handle

// 16.16 fixed point 72.0, the resolution a record starts with.
constexpr std::int32_t kFormatResolution72 = 0x00480000;

// ---- Handles, buffers and routines --------------------------------------------

// A handle: reading its first word gives the address of its data, as through
// a master pointer. The host's handles are HostHandle blocks (below).
using FormatHandle = char**;
// A buffer of the buffer suite: its id is the address of its bytes.
using FormatBufferId = void*;

// The entry point `ENTRYPOINT1` (`ENTRYPOINT2` ... for further modules of one
// library): selector (in a 32-bit slot), the FormatRecord (the AboutRecord for
// selector 0), the module's data word (the host keeps it between calls and
// never interprets it; 0 at first), and the result word.
using FormatEntryProc = void (*)(std::int32_t selector, void* parameters, std::intptr_t* data,
                                 std::int16_t* result);

// Non-zero: the user asked to stop; the module ends the phase with a non-zero
// result. The host's routine may let other cooperative threads run.
using FormatAbortProc = std::uint8_t (*)();
// Progress (done of total); it too may let other cooperative threads run.
using FormatProgressProc = void (*)(std::int32_t done, std::int32_t total);
// The host routine of the record: does nothing.
using FormatHostProc = void (*)(std::int16_t selector, std::int32_t* data);

using FormatAllocateBufferProc = std::int16_t (*)(std::int32_t size, FormatBufferId* id);
using FormatLockBufferProc = void* (*)(FormatBufferId id, std::uint8_t moveHigh);
using FormatUnlockBufferProc = void (*)(FormatBufferId id);
using FormatFreeBufferProc = void (*)(FormatBufferId id);
using FormatBufferSpaceProc = std::int32_t (*)();

using FormatNewHandleProc = FormatHandle (*)(std::int32_t size);
using FormatDisposeHandleProc = void (*)(FormatHandle handle);
using FormatGetHandleSizeProc = std::int32_t (*)(FormatHandle handle);
using FormatSetHandleSizeProc = std::int16_t (*)(FormatHandle handle, std::int32_t size);
using FormatLockHandleProc = char* (*)(FormatHandle handle, std::uint8_t moveHigh);
using FormatUnlockHandleProc = void (*)(FormatHandle handle);

// ---- Records -------------------------------------------------------------------

// The buffer suite (version 2, 5 routines). 48 bytes.
struct BufferProcs {
    std::int16_t version = 0;                           // 0
    std::int16_t routineCount = 0;                      // 2
    std::uint8_t gap4[4] = {};                          // 4
    FormatAllocateBufferProc allocateProc = nullptr;    // 8:  0 and the id, or -108 and a null id
    FormatLockBufferProc lockProc = nullptr;            // 16: the buffer's address
    FormatUnlockBufferProc unlockProc = nullptr;        // 24
    FormatFreeBufferProc freeProc = nullptr;            // 32
    FormatBufferSpaceProc spaceProc = nullptr;          // 40
};

// The handle suite (version 1, 4 routines; lock and unlock are null). 56 bytes.
struct HandleProcs {
    std::int16_t version = 0;                           // 0
    std::int16_t routineCount = 0;                      // 2
    std::uint8_t gap4[4] = {};                          // 4
    FormatNewHandleProc newProc = nullptr;              // 8:  null when memory runs out
    FormatDisposeHandleProc disposeProc = nullptr;      // 16
    FormatGetHandleSizeProc getSizeProc = nullptr;      // 24
    FormatSetHandleSizeProc setSizeProc = nullptr;      // 32: resizing is not offered (-108)
    FormatLockHandleProc lockProc = nullptr;            // 40
    FormatUnlockHandleProc unlockProc = nullptr;        // 48
};

// The header of the host's handle; the data follows it directly (at +16,
// 16-byte aligned) and never moves. 16 bytes.
struct HostHandleHeader {
    void* data = nullptr;             // 0: the handle's own address + 16
    std::int32_t size = 0;            // 8: bytes of data
    std::uint32_t signature = 0;      // 12: kHostHandleSignature
};
// 'VXDH', first letter most significant.
constexpr std::uint32_t kHostHandleSignature = 0x56584448;

// The file the host hands to a module: two zero words, then the file's full
// path as a length-prefixed text (at most 255 bytes). 264 bytes.
struct FormatFileSpec {
    std::int32_t zero0 = 0;           // 0
    std::int32_t zero4 = 0;           // 4
    std::uint8_t path[256] = {};      // 8: length byte, then the bytes
};

struct FormatPoint {
    std::int16_t v = 0;               // rows
    std::int16_t h = 0;               // columns
};

// Rows top to bottom - 1, columns left to right - 1.
struct FormatRect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

// The display the host describes; this host leaves it zero. 40 bytes.
struct FormatMonitor {
    std::int32_t values[10] = {};
};

// The parameter record of one phase run, built by the host for that run only.
// 1,328 bytes. "Read" below means the read phase, "write" the options,
// estimate and write phases.
struct FormatRecord {
    void* serialNumber = nullptr;                   // 0: opaque, non-zero
    FormatAbortProc abortProc = nullptr;            // 8
    FormatProgressProc progressProc = nullptr;      // 16
    std::int32_t maxData = 0;                       // 24: the byte budget (0: none)
    std::int32_t minDataBytes = 0;                  // 28
    std::int32_t maxDataBytes = 0;                  // 32
    std::int32_t minRsrcBytes = 0;                  // 36
    std::int32_t maxRsrcBytes = 0;                  // 40
    std::uint8_t gap44[4] = {};                     // 44
    void* dataFork = nullptr;                       // 48: the open file's system handle
    std::int32_t rsrcFork = 0;                      // 56
    std::uint8_t gap60[4] = {};                     // 60
    FormatFileSpec* fileSpec = nullptr;             // 64: null for the options phase
    std::int16_t imageMode = 0;                     // 72
    FormatPoint imageSize;                          // 74: rows (v), then columns (h)
    std::int16_t depth = 0;                         // 78: bits per sample
    std::int16_t planes = 0;                        // 80
    std::uint8_t gap82[2] = {};                     // 82
    std::int32_t imageHRes = 0;                     // 84: 16.16 pixels per inch
    std::int32_t imageVRes = 0;                     // 88
    std::uint8_t redLUT[256] = {};                  // 92
    std::uint8_t greenLUT[256] = {};                // 348
    std::uint8_t blueLUT[256] = {};                 // 604
    std::uint8_t gap860[4] = {};                    // 860
    void* data = nullptr;                           // 864: a buffer offered (read) or requested (write)
    FormatRect theRect;                             // 872
    std::int16_t loPlane = 0;                       // 880
    std::int16_t hiPlane = 0;                       // 882
    std::int16_t colBytes = 0;                      // 884
    std::uint8_t gap886[2] = {};                    // 886
    std::int32_t rowBytes = 0;                      // 888
    std::int32_t planeBytes = 0;                    // 892
    std::int16_t planeMap[16] = {};                 // 896
    std::uint8_t canTranspose = 0;                  // 928
    std::uint8_t needTranspose = 0;                 // 929
    std::uint8_t gap930[2] = {};                    // 930
    std::uint32_t hostSig = 0;                      // 932: the application's creator code
    FormatHostProc hostProc = nullptr;              // 936
    std::int16_t hostModes = 0;                     // 944
    std::uint8_t gap946[6] = {};                    // 946
    FormatHandle revertInfo = nullptr;              // 952: the options handle
    FormatNewHandleProc hostNewHdl = nullptr;       // 960
    FormatDisposeHandleProc hostDisposeHdl = nullptr;  // 968
    FormatHandle imageRsrcData = nullptr;           // 976: 8BIM blocks
    std::int32_t imageRsrcSize = 0;                 // 984
    FormatMonitor monitor;                          // 988
    std::uint8_t gap1028[4] = {};                   // 1028
    void* platformData = nullptr;                   // 1032: address of the owner window's handle
    BufferProcs* bufferProcs = nullptr;             // 1040
    void* resourceProcs = nullptr;                  // 1048: not offered (null)
    void* processEvent = nullptr;                   // 1056: not offered (null)
    void* displayPixels = nullptr;                  // 1064: not offered (null)
    HandleProcs* handleProcs = nullptr;             // 1072
    std::uint8_t reserved[248] = {};                // 1080: all zero
};

// The record of selector 0 (about). 8 bytes.
struct AboutRecord {
    void* platformData = nullptr;                   // 0: address of the owner window's handle
};

// ---- Image resources ------------------------------------------------------------
//
// A block of image resources is a sequence of 8BIM blocks, numbers big-endian:
//   signature '8BIM' (4), id (2), name (a length-prefixed text padded with a
//   zero to an even length counting the length byte), data size (4, without
//   padding), the data, and a zero byte when the size is odd.

constexpr std::uint32_t kImageResourceSignature = 0x3842494D;  // '8BIM'
constexpr std::uint16_t kResolutionResource = 1005;             // 16 bytes: h res, 1, 1, v res, 1, 1
constexpr std::uint16_t kAlphaNamesResource = 1006;             // length-prefixed names, then a zero

struct ImageResource {
    std::uint16_t id = 0;
    const std::uint8_t* name = nullptr;  // the length byte, then the name
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// Walks the blocks of `size` bytes at `bytes` without allocating. Every read is
// bounded by what is left: a block whose signature is not 8BIM, or whose
// header, name or data does not fit, ends the walk (the blocks before it were
// answered). The pad byte after odd data may be missing at the very end.
class ImageResourceReader {
public:
    ImageResourceReader(const void* bytes, std::size_t size)
        : at_(static_cast<const std::uint8_t*>(bytes)), left_(bytes ? size : 0) {}

    // The next block into `out`; false when the walk has ended.
    bool Next(ImageResource& out) {
        if (left_ < 4 + 2 + 2 + 4 || Get32(at_) != kImageResourceSignature) return Stop();
        const std::size_t nameBytes = (std::size_t{at_[6]} + 2) & ~std::size_t{1};
        if (left_ - 6 < nameBytes + 4) return Stop();
        const std::size_t sizeAt = 6 + nameBytes;
        const std::uint32_t size = Get32(at_ + sizeAt);
        const std::size_t dataAt = sizeAt + 4;
        if (left_ - dataAt < size) return Stop();
        out.id = Get16(at_ + 4);
        out.name = at_ + 6;
        out.data = at_ + dataAt;
        out.size = size;
        std::size_t used = dataAt + size + (size & 1u);
        if (used > left_) used = left_;
        at_ += used;
        left_ -= used;
        return true;
    }

    static std::uint32_t Get32(const std::uint8_t* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }
    static std::uint16_t Get16(const std::uint8_t* p) {
        return static_cast<std::uint16_t>(std::uint32_t{p[0]} << 8 | p[1]);
    }

private:
    bool Stop() {
        left_ = 0;
        return false;
    }

    const std::uint8_t* at_;
    std::size_t left_;
};

// ---- Offsets on this machine ------------------------------------------------------

static_assert(sizeof(void*) == 8, "the offsets below are those of a 64-bit machine");

static_assert(sizeof(BufferProcs) == 48);
static_assert(offsetof(BufferProcs, version) == 0);
static_assert(offsetof(BufferProcs, routineCount) == 2);
static_assert(offsetof(BufferProcs, allocateProc) == 8);
static_assert(offsetof(BufferProcs, lockProc) == 16);
static_assert(offsetof(BufferProcs, unlockProc) == 24);
static_assert(offsetof(BufferProcs, freeProc) == 32);
static_assert(offsetof(BufferProcs, spaceProc) == 40);

static_assert(sizeof(HandleProcs) == 56);
static_assert(offsetof(HandleProcs, version) == 0);
static_assert(offsetof(HandleProcs, routineCount) == 2);
static_assert(offsetof(HandleProcs, newProc) == 8);
static_assert(offsetof(HandleProcs, disposeProc) == 16);
static_assert(offsetof(HandleProcs, getSizeProc) == 24);
static_assert(offsetof(HandleProcs, setSizeProc) == 32);
static_assert(offsetof(HandleProcs, lockProc) == 40);
static_assert(offsetof(HandleProcs, unlockProc) == 48);

static_assert(sizeof(HostHandleHeader) == 16);
static_assert(offsetof(HostHandleHeader, data) == 0);
static_assert(offsetof(HostHandleHeader, size) == 8);
static_assert(offsetof(HostHandleHeader, signature) == 12);

static_assert(sizeof(FormatFileSpec) == 264);
static_assert(offsetof(FormatFileSpec, path) == 8);
static_assert(sizeof(FormatPoint) == 4 && sizeof(FormatRect) == 8 && sizeof(FormatMonitor) == 40);
static_assert(sizeof(AboutRecord) == 8);

static_assert(sizeof(FormatRecord) == 1328);
static_assert(offsetof(FormatRecord, serialNumber) == 0);
static_assert(offsetof(FormatRecord, abortProc) == 8);
static_assert(offsetof(FormatRecord, progressProc) == 16);
static_assert(offsetof(FormatRecord, maxData) == 24);
static_assert(offsetof(FormatRecord, minDataBytes) == 28);
static_assert(offsetof(FormatRecord, maxDataBytes) == 32);
static_assert(offsetof(FormatRecord, minRsrcBytes) == 36);
static_assert(offsetof(FormatRecord, maxRsrcBytes) == 40);
static_assert(offsetof(FormatRecord, dataFork) == 48);
static_assert(offsetof(FormatRecord, rsrcFork) == 56);
static_assert(offsetof(FormatRecord, fileSpec) == 64);
static_assert(offsetof(FormatRecord, imageMode) == 72);
static_assert(offsetof(FormatRecord, imageSize) == 74);
static_assert(offsetof(FormatRecord, depth) == 78);
static_assert(offsetof(FormatRecord, planes) == 80);
static_assert(offsetof(FormatRecord, imageHRes) == 84);
static_assert(offsetof(FormatRecord, imageVRes) == 88);
static_assert(offsetof(FormatRecord, redLUT) == 92);
static_assert(offsetof(FormatRecord, greenLUT) == 348);
static_assert(offsetof(FormatRecord, blueLUT) == 604);
static_assert(offsetof(FormatRecord, data) == 864);
static_assert(offsetof(FormatRecord, theRect) == 872);
static_assert(offsetof(FormatRecord, loPlane) == 880);
static_assert(offsetof(FormatRecord, hiPlane) == 882);
static_assert(offsetof(FormatRecord, colBytes) == 884);
static_assert(offsetof(FormatRecord, rowBytes) == 888);
static_assert(offsetof(FormatRecord, planeBytes) == 892);
static_assert(offsetof(FormatRecord, planeMap) == 896);
static_assert(offsetof(FormatRecord, canTranspose) == 928);
static_assert(offsetof(FormatRecord, needTranspose) == 929);
static_assert(offsetof(FormatRecord, hostSig) == 932);
static_assert(offsetof(FormatRecord, hostProc) == 936);
static_assert(offsetof(FormatRecord, hostModes) == 944);
static_assert(offsetof(FormatRecord, revertInfo) == 952);
static_assert(offsetof(FormatRecord, hostNewHdl) == 960);
static_assert(offsetof(FormatRecord, hostDisposeHdl) == 968);
static_assert(offsetof(FormatRecord, imageRsrcData) == 976);
static_assert(offsetof(FormatRecord, imageRsrcSize) == 984);
static_assert(offsetof(FormatRecord, monitor) == 988);
static_assert(offsetof(FormatRecord, platformData) == 1032);
static_assert(offsetof(FormatRecord, bufferProcs) == 1040);
static_assert(offsetof(FormatRecord, resourceProcs) == 1048);
static_assert(offsetof(FormatRecord, processEvent) == 1056);
static_assert(offsetof(FormatRecord, displayPixels) == 1064);
static_assert(offsetof(FormatRecord, handleProcs) == 1072);
static_assert(offsetof(FormatRecord, reserved) == 1080);
// No byte of a record is padding: value-initialisation clears every byte.
static_assert(std::has_unique_object_representations_v<FormatRecord>);
static_assert(std::has_unique_object_representations_v<BufferProcs>);
static_assert(std::has_unique_object_representations_v<HandleProcs>);

// ---- Acquire, export and filter records -----------------------------------------
//
// The records of the other three kinds of modules, in the published field order
// and integer widths; address fields are pointer-sized, so the offsets are
// those of the 32-bit record widened (each offset is asserted below). Fields
// this host neither sets nor reads are named gaps; a value-initialised record
// is zero in every byte.

// Acquire selectors; export uses the same numbers.
constexpr std::int16_t kAcquireSelectorStart = 1;
constexpr std::int16_t kAcquireSelectorContinue = 2;
constexpr std::int16_t kAcquireSelectorFinish = 3;
constexpr std::int16_t kAcquireSelectorPrepare = 4;
// Filter selectors.
constexpr std::int16_t kFilterSelectorParameters = 1;
constexpr std::int16_t kFilterSelectorPrepare = 2;
constexpr std::int16_t kFilterSelectorStart = 3;
constexpr std::int16_t kFilterSelectorContinue = 4;
constexpr std::int16_t kFilterSelectorFinish = 5;

// The acquire record (1,448 bytes in the 32-bit layout, 1,504 here).
struct AcquireRecord {
    void* serialNumber = nullptr;                   // 0: the image, once it exists
    FormatAbortProc abortProc = nullptr;            // 8
    FormatProgressProc progressProc = nullptr;      // 16
    std::int32_t maxData = 0;                       // 24
    std::int16_t imageMode = 0;                     // 28
    FormatPoint imageSize;                          // 30: rows (v), then columns (h)
    std::int16_t depth = 0;                         // 34
    std::int16_t planes = 0;                        // 36: not read by this host
    std::uint8_t gap38[2] = {};                     // 38
    std::int32_t imageHRes = 0;                     // 40: 16.16
    std::int32_t imageVRes = 0;                     // 44
    std::uint8_t redLUT[256] = {};                  // 48
    std::uint8_t greenLUT[256] = {};                // 304
    std::uint8_t blueLUT[256] = {};                 // 560
    void* data = nullptr;                           // 816
    FormatRect theRect;                             // 824
    std::int16_t loPlane = 0;                       // 832
    std::int16_t hiPlane = 0;                       // 834
    std::int16_t colBytes = 0;                      // 836
    std::uint8_t gap838[2] = {};                    // 838
    std::int32_t rowBytes = 0;                      // 840
    std::int32_t planeBytes = 0;                    // 844
    std::uint8_t fileName[256] = {};                // 848: length-prefixed
    std::uint8_t gap1104[2] = {};                   // 1104
    std::uint8_t changed = 0;                       // 1106: the document's changed flag
    std::uint8_t gap1107[1] = {};                   // 1107
    std::uint32_t hostSig = 0;                      // 1108
    FormatHostProc hostProc = nullptr;              // 1112
    std::int16_t hostModes = 0;                     // 1120
    std::uint8_t gap1122[2] = {};                   // 1122
    std::int16_t planeMap[16] = {};                 // 1124
    std::uint8_t gap1156[4] = {};                   // 1156
    std::int32_t cleared1160 = 0;                   // 1160: cleared by the host
    std::uint8_t gap1164[52] = {};                  // 1164
    void* platformData = nullptr;                   // 1216: address of the owner window's handle
    BufferProcs* bufferProcs = nullptr;             // 1224
    void* resourceProcs = nullptr;                  // 1232: not offered (null)
    void* processEvent = nullptr;                   // 1240: not offered (null)
    void* gap1248 = nullptr;                        // 1248
    void* cleared1256 = nullptr;                    // 1256: null
    HandleProcs* handleProcs = nullptr;             // 1264
    std::uint8_t reserved[232] = {};                // 1272: all zero (to a whole number of words)
};

// The export record: the acquire record's fields, filled from the image.
struct ExportRecord : AcquireRecord {};

// The filter record (444 bytes in the 32-bit layout, 512 here).
struct FilterRecord {
    void* serialNumber = nullptr;                   // 0
    FormatAbortProc abortProc = nullptr;            // 8
    FormatProgressProc progressProc = nullptr;      // 16
    FormatHandle parameters = nullptr;              // 24: the caller's handle, back after parameters
    FormatPoint imageSize;                          // 32: rows (v), then columns (h)
    std::int16_t planes = 0;                        // 36
    FormatRect filterRect;                          // 38
    std::uint16_t background[3] = {};               // 46
    std::uint16_t foreground[3] = {};               // 52
    std::uint8_t gap58[2] = {};                     // 58
    std::int32_t maxSpace = 0;                      // 60
    std::int32_t bufferSpace = 0;                   // 64
    FormatRect inRect;                              // 68
    std::int16_t inLoPlane = 0;                     // 76
    std::int16_t inHiPlane = 0;                     // 78
    FormatRect outRect;                             // 80
    std::int16_t outLoPlane = 0;                    // 88
    std::int16_t outHiPlane = 0;                    // 90
    std::uint8_t gap92[4] = {};                     // 92
    void* inData = nullptr;                         // 96
    std::int32_t inRowBytes = 0;                    // 104
    std::uint8_t gap108[4] = {};                    // 108
    void* outData = nullptr;                        // 112
    std::int32_t outRowBytes = 0;                   // 120
    std::uint8_t isFloating = 0;                    // 124
    std::uint8_t haveMask = 0;                      // 125
    std::uint8_t autoMask = 0;                      // 126
    std::uint8_t gap127[1] = {};                    // 127
    FormatRect maskRect;                            // 128
    void* maskData = nullptr;                       // 136
    std::int32_t maskRowBytes = 0;                  // 144
    std::uint8_t gap148[8] = {};                    // 148
    std::uint32_t hostSig = 0;                      // 156
    FormatHostProc hostProc = nullptr;              // 160
    std::int16_t imageMode = 0;                     // 168
    std::uint8_t gap170[2] = {};                    // 170
    std::int32_t imageHRes = 0;                     // 172
    std::int32_t imageVRes = 0;                     // 176
    std::uint8_t gap180[52] = {};                   // 180
    void* platformData = nullptr;                   // 232
    BufferProcs* bufferProcs = nullptr;             // 240
    void* resourceProcs = nullptr;                  // 248: not offered (null)
    void* processEvent = nullptr;                   // 256: not offered (null)
    void* displayPixels = nullptr;                  // 264: not offered (null)
    HandleProcs* handleProcs = nullptr;             // 272
    std::uint8_t reserved[232] = {};                // 280: all zero
};

static_assert(sizeof(AcquireRecord) == 1504);
static_assert(offsetof(AcquireRecord, abortProc) == 8);
static_assert(offsetof(AcquireRecord, progressProc) == 16);
static_assert(offsetof(AcquireRecord, maxData) == 24);
static_assert(offsetof(AcquireRecord, imageMode) == 28);
static_assert(offsetof(AcquireRecord, imageSize) == 30);
static_assert(offsetof(AcquireRecord, depth) == 34);
static_assert(offsetof(AcquireRecord, planes) == 36);
static_assert(offsetof(AcquireRecord, imageHRes) == 40);
static_assert(offsetof(AcquireRecord, imageVRes) == 44);
static_assert(offsetof(AcquireRecord, redLUT) == 48);
static_assert(offsetof(AcquireRecord, greenLUT) == 304);
static_assert(offsetof(AcquireRecord, blueLUT) == 560);
static_assert(offsetof(AcquireRecord, data) == 816);
static_assert(offsetof(AcquireRecord, theRect) == 824);
static_assert(offsetof(AcquireRecord, loPlane) == 832);
static_assert(offsetof(AcquireRecord, hiPlane) == 834);
static_assert(offsetof(AcquireRecord, colBytes) == 836);
static_assert(offsetof(AcquireRecord, rowBytes) == 840);
static_assert(offsetof(AcquireRecord, planeBytes) == 844);
static_assert(offsetof(AcquireRecord, fileName) == 848);
static_assert(offsetof(AcquireRecord, changed) == 1106);
static_assert(offsetof(AcquireRecord, hostSig) == 1108);
static_assert(offsetof(AcquireRecord, hostProc) == 1112);
static_assert(offsetof(AcquireRecord, hostModes) == 1120);
static_assert(offsetof(AcquireRecord, planeMap) == 1124);
static_assert(offsetof(AcquireRecord, cleared1160) == 1160);
static_assert(offsetof(AcquireRecord, platformData) == 1216);
static_assert(offsetof(AcquireRecord, bufferProcs) == 1224);
static_assert(offsetof(AcquireRecord, resourceProcs) == 1232);
static_assert(offsetof(AcquireRecord, processEvent) == 1240);
static_assert(offsetof(AcquireRecord, cleared1256) == 1256);
static_assert(offsetof(AcquireRecord, handleProcs) == 1264);
static_assert(offsetof(AcquireRecord, reserved) == 1272);
static_assert(sizeof(ExportRecord) == sizeof(AcquireRecord));
static_assert(sizeof(FilterRecord) == 512);
static_assert(offsetof(FilterRecord, abortProc) == 8);
static_assert(offsetof(FilterRecord, progressProc) == 16);
static_assert(offsetof(FilterRecord, parameters) == 24);
static_assert(offsetof(FilterRecord, imageSize) == 32);
static_assert(offsetof(FilterRecord, planes) == 36);
static_assert(offsetof(FilterRecord, filterRect) == 38);
static_assert(offsetof(FilterRecord, background) == 46);
static_assert(offsetof(FilterRecord, foreground) == 52);
static_assert(offsetof(FilterRecord, maxSpace) == 60);
static_assert(offsetof(FilterRecord, bufferSpace) == 64);
static_assert(offsetof(FilterRecord, inRect) == 68);
static_assert(offsetof(FilterRecord, inLoPlane) == 76);
static_assert(offsetof(FilterRecord, inHiPlane) == 78);
static_assert(offsetof(FilterRecord, outRect) == 80);
static_assert(offsetof(FilterRecord, outLoPlane) == 88);
static_assert(offsetof(FilterRecord, outHiPlane) == 90);
static_assert(offsetof(FilterRecord, inData) == 96);
static_assert(offsetof(FilterRecord, inRowBytes) == 104);
static_assert(offsetof(FilterRecord, outData) == 112);
static_assert(offsetof(FilterRecord, outRowBytes) == 120);
static_assert(offsetof(FilterRecord, isFloating) == 124);
static_assert(offsetof(FilterRecord, haveMask) == 125);
static_assert(offsetof(FilterRecord, autoMask) == 126);
static_assert(offsetof(FilterRecord, maskRect) == 128);
static_assert(offsetof(FilterRecord, maskData) == 136);
static_assert(offsetof(FilterRecord, maskRowBytes) == 144);
static_assert(offsetof(FilterRecord, hostSig) == 156);
static_assert(offsetof(FilterRecord, hostProc) == 160);
static_assert(offsetof(FilterRecord, imageMode) == 168);
static_assert(offsetof(FilterRecord, imageHRes) == 172);
static_assert(offsetof(FilterRecord, imageVRes) == 176);
static_assert(offsetof(FilterRecord, platformData) == 232);
static_assert(offsetof(FilterRecord, bufferProcs) == 240);
static_assert(offsetof(FilterRecord, resourceProcs) == 248);
static_assert(offsetof(FilterRecord, processEvent) == 256);
static_assert(offsetof(FilterRecord, displayPixels) == 264);
static_assert(offsetof(FilterRecord, handleProcs) == 272);
static_assert(offsetof(FilterRecord, reserved) == 280);
static_assert(std::has_unique_object_representations_v<AcquireRecord>);
static_assert(std::has_unique_object_representations_v<ExportRecord>);
static_assert(std::has_unique_object_representations_v<FilterRecord>);
