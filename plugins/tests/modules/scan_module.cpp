// The scan's test modules: small libraries whose resources are sound or
// damaged in one way each, built once per variant (KESTRIN_SCAN_VARIANT)
// into the test modules' folder. Their entries only answer 0 and count their
// calls; the scan and the binding read them, no phase run drives them.
//
//   1 gap        PIMI 1 and 3 (no 2), each with its kind: one module (1)
//   2 only two   PIMI 1 and 2, the kind only at 2: one module (2, ENTRYPOINT2)
//   3 eleven     PIMI 1-11, the kind at 10 and 11: ENTRYPOINT10, ENTRYPOINT11
//   4 short      PIMI 1 claims more extensions than it holds; 2 is sound
//   5 no NUL     PIMI 1's version-3 name fills the block; 2 is sound
//   6 long kind  kind 1's name is 40 characters; 2 is sound
//   7 no entry   a sound module that exports no ENTRYPOINT1
//   8 refuses    DllMain answers FALSE: the library never loads
//   9 acquire, 10 export, 11 filter: one module of that kind, with the marker,
//                which does its kind's work as the test configures it
//                (ConfigureModule) and logs its selectors (ModuleSelectors)
#include <array>
#include <cstring>
#include <cstdint>

#include "imaging/format_records.h"
#include "plugins/frame/plugin_resources.h"

#ifndef KESTRIN_SCAN_VARIANT
#error "KESTRIN_SCAN_VARIANT names the variant"
#endif

namespace {

constexpr std::int16_t kChannels[16] = {1, 1, 1, 3};
constexpr char kExtensions[][5] = {"TST "};

#if KESTRIN_SCAN_VARIANT == 9
constexpr char kKindType[] = "_8BAM";
#elif KESTRIN_SCAN_VARIANT == 10
constexpr char kKindType[] = "_8BEM";
#elif KESTRIN_SCAN_VARIANT == 11
constexpr char kKindType[] = "_8BFM";
#else
constexpr char kKindType[] = "_8BIF";
#endif

constexpr auto kPimi = MakePimi("Scan Test", 0x0F, kChannels, "TEST", kExtensions);
constexpr auto kKind = MakeKind("Scan Test Module");
// A 40-character name in the kind resource.
[[maybe_unused]] constexpr auto kLongKind = MakeKind("Scan Test Module With A Forty Char Name.");
static_assert(kLongKind.size() == 2 + 41);

// A block whose extension count claims four more codes than it holds.
constexpr auto ShortPimi() {
    auto bytes = kPimi;
    const std::size_t body = 2 + sizeof "Scan Test";
    bytes[body + 18] = 5;
    return bytes;
}
[[maybe_unused]] constexpr auto kShortPimi = ShortPimi();

// A version-3 block whose name runs to the end without its NUL.
constexpr auto UnterminatedPimi() {
    std::array<std::uint8_t, 80> bytes{};
    bytes[0] = 3;
    for (std::size_t i = 2; i < bytes.size(); ++i) bytes[i] = 'N';
    return bytes;
}
[[maybe_unused]] constexpr auto kUnterminatedPimi = UnterminatedPimi();

template <std::size_t N>
constexpr WinResourceEntry Pimi(WORD id, const std::array<std::uint8_t, N>& bytes) {
    return {"PIMI", 0, id, bytes.data(), static_cast<DWORD>(N)};
}
template <std::size_t N>
constexpr WinResourceEntry Kind(WORD id, const std::array<std::uint8_t, N>& bytes) {
    return {kKindType, 0, id, bytes.data(), static_cast<DWORD>(N)};
}
[[maybe_unused]] constexpr WinResourceEntry Marker(WORD id) { return {"_ORVELLPLUGIN", 0, id, kPluginMarker, sizeof kPluginMarker}; }

constexpr WinResourceEntry kEntries[] = {
#if KESTRIN_SCAN_VARIANT == 1
    Pimi(1, kPimi), Kind(1, kKind), Pimi(3, kPimi), Kind(3, kKind),
#elif KESTRIN_SCAN_VARIANT == 2
    Pimi(1, kPimi), Pimi(2, kPimi), Kind(2, kKind),
#elif KESTRIN_SCAN_VARIANT == 3
    Pimi(1, kPimi),  Pimi(2, kPimi),  Pimi(3, kPimi),   Pimi(4, kPimi),   Pimi(5, kPimi),  Pimi(6, kPimi),
    Pimi(7, kPimi),  Pimi(8, kPimi),  Pimi(9, kPimi),   Pimi(10, kPimi),  Pimi(11, kPimi), Kind(10, kKind),
    Kind(11, kKind),
#elif KESTRIN_SCAN_VARIANT == 4
    Pimi(1, kShortPimi), Kind(1, kKind), Pimi(2, kPimi), Kind(2, kKind),
#elif KESTRIN_SCAN_VARIANT == 5
    Pimi(1, kUnterminatedPimi), Kind(1, kKind), Pimi(2, kPimi), Kind(2, kKind),
#elif KESTRIN_SCAN_VARIANT == 6
    Pimi(1, kPimi), Kind(1, kLongKind), Pimi(2, kPimi), Kind(2, kKind),
#else
    Pimi(1, kPimi), Kind(1, kKind), Marker(1),
#endif
};

int gCalls = 0;

[[maybe_unused]] void Answer(std::int16_t* result) {
    ++gCalls;
    *result = 0;
}

}  // namespace

WIN_EXPORT const WinResourceTable WinModuleResources = {WIN_RESOURCE_TABLE_VERSION,
                                                        static_cast<DWORD>(std::size(kEntries)), kEntries};

WIN_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return KESTRIN_SCAN_VARIANT == 8 ? FALSE : TRUE; }

// The entries each variant's modules are bound by.
#if KESTRIN_SCAN_VARIANT >= 9
namespace {

// What the test asks of the module: the image it acquires (mode, depth,
// rows, columns), the mode the filter answers after start, a result word the
// selector `failAt` answers, and whether the filter stops when asked to abort.
struct ModuleConfig {
    int mode = 3;
    int depth = 8;
    int rows = 2;
    int columns = 3;
    int modeAfterStart = 3;
    int failAt = 0;
    int failResult = 0;
};
ModuleConfig gConfig;
std::int16_t gSelectors[64] = {};
int gSelectorCount = 0;
std::uint8_t gPixels[4096] = {};  // acquire: what is handed in; export: what came out

void Log(std::int32_t selector) {
    if (gSelectorCount < 64) gSelectors[gSelectorCount++] = static_cast<std::int16_t>(selector);
}

std::int16_t ResultOf(std::int32_t selector) {
    return selector == gConfig.failAt ? static_cast<std::int16_t>(gConfig.failResult) : std::int16_t{0};
}

}  // namespace

WIN_EXPORT void ConfigureModule(int mode, int depth, int rows, int columns, int modeAfterStart, int failAt,
                                int failResult) {
    gConfig = ModuleConfig{mode, depth, rows, columns, modeAfterStart, failAt, failResult};
    gSelectorCount = 0;
}
WIN_EXPORT int ModuleSelectors(std::int16_t* out, int capacity) {
    for (int i = 0; i < gSelectorCount && i < capacity; ++i) out[i] = gSelectors[i];
    return gSelectorCount;
}
WIN_EXPORT std::uint8_t* ModulePixels() { return gPixels; }
#endif

#if KESTRIN_SCAN_VARIANT == 9
// Acquires a rows × columns image of the configured mode, one buffer of it.
WIN_EXPORT void ENTRYPOINT1(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    Log(selector);
    auto& record = *static_cast<AcquireRecord*>(parameters);
    *result = ResultOf(selector);
    if (*result) return;
    const int planes = gConfig.mode == 3 && gConfig.depth == 8 ? 3 : 1;
    const int sampleBytes = gConfig.depth == 5 ? 2 : 1;
    switch (selector) {
        case kAcquireSelectorStart:
            record.imageMode = static_cast<std::int16_t>(gConfig.mode);
            record.depth = static_cast<std::int16_t>(gConfig.depth);
            record.imageSize.v = static_cast<std::int16_t>(gConfig.rows);
            record.imageSize.h = static_cast<std::int16_t>(gConfig.columns);
            for (int i = 0; i < 256; ++i) record.redLUT[i] = record.greenLUT[i] = record.blueLUT[i] = static_cast<std::uint8_t>(i);
            record.data = nullptr;
            break;
        case kAcquireSelectorContinue:
            if (record.data) {  // the one buffer went in
                record.data = nullptr;
                break;
            }
            for (int i = 0; i < gConfig.rows * gConfig.columns * planes * sampleBytes && i < 4096; ++i)
                gPixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
            record.data = gPixels;
            record.theRect = {0, 0, static_cast<std::int16_t>(gConfig.rows), static_cast<std::int16_t>(gConfig.columns)};
            record.loPlane = 0;
            record.hiPlane = static_cast<std::int16_t>(planes - 1);
            record.colBytes = static_cast<std::int16_t>(planes * sampleBytes);
            record.rowBytes = gConfig.columns * planes * sampleBytes;
            record.planeBytes = 1;
            break;
        case kAcquireSelectorFinish:
            record.fileName[0] = 8;
            std::memcpy(record.fileName + 1, "acquired", 8);
            record.changed = 1;
            break;
        default: break;
    }
}
#elif KESTRIN_SCAN_VARIANT == 10
// Asks for the whole image's planes once and keeps what it was given.
WIN_EXPORT void ENTRYPOINT1(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    Log(selector);
    auto& record = *static_cast<ExportRecord*>(parameters);
    *result = ResultOf(selector);
    if (*result) return;
    switch (selector) {
        case kAcquireSelectorStart:
            record.theRect = {0, 0, record.imageSize.v, record.imageSize.h};
            record.loPlane = 0;
            record.hiPlane = static_cast<std::int16_t>(record.planes - 1);
            break;
        case kAcquireSelectorContinue: {
            const int bytes = record.rowBytes * (record.theRect.bottom - record.theRect.top);
            std::memcpy(gPixels, record.data, static_cast<std::size_t>(bytes < 4096 ? bytes : 4096));
            record.theRect = {0, 0, 0, 0};
            break;
        }
        default: break;
    }
}
#elif KESTRIN_SCAN_VARIANT == 11
// Inverts the filter rectangle's three planes in one step (with a mask, only
// the pixels whose mask byte is not 0); a parameters step makes a 4-byte
// handle; an abort asked for at the step ends it with -1.
WIN_EXPORT void ENTRYPOINT1(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    Log(selector);
    auto& record = *static_cast<FilterRecord*>(parameters);
    *result = ResultOf(selector);
    if (*result) return;
    switch (selector) {
        case kFilterSelectorParameters:
            if (!record.parameters) record.parameters = record.handleProcs->newProc(4);
            break;
        case kFilterSelectorStart:
            record.imageMode = static_cast<std::int16_t>(gConfig.modeAfterStart);
            record.inRect = record.outRect = record.filterRect;
            record.inLoPlane = record.outLoPlane = 0;
            record.inHiPlane = record.outHiPlane = 2;
            if (record.haveMask) record.maskRect = record.filterRect;
            break;
        case kFilterSelectorContinue: {
            if (record.abortProc()) {
                *result = -1;
                return;
            }
            const int rows = record.outRect.bottom - record.outRect.top;
            const auto* in = static_cast<const std::uint8_t*>(record.inData);
            auto* out = static_cast<std::uint8_t*>(record.outData);
            const auto* mask = static_cast<const std::uint8_t*>(record.maskData);
            for (int y = 0; y < rows; ++y)
                for (int i = 0; i < record.outRowBytes; ++i) {
                    const std::uint8_t sample = in[y * record.inRowBytes + i];
                    const bool selected = !mask || mask[y * record.maskRowBytes + i / 3] != 0;
                    out[y * record.outRowBytes + i] = selected ? static_cast<std::uint8_t>(255 - sample) : sample;
                }
            record.inRect = record.outRect = record.maskRect = {0, 0, 0, 0};
            break;
        }
        default: break;
    }
}
#endif
#if KESTRIN_SCAN_VARIANT != 7 && KESTRIN_SCAN_VARIANT < 9
WIN_EXPORT void ENTRYPOINT1(std::int32_t, void*, std::intptr_t*, std::int16_t* result) { Answer(result); }
#endif
#if KESTRIN_SCAN_VARIANT == 2 || KESTRIN_SCAN_VARIANT == 4 || KESTRIN_SCAN_VARIANT == 5 || KESTRIN_SCAN_VARIANT == 6
WIN_EXPORT void ENTRYPOINT2(std::int32_t, void*, std::intptr_t*, std::int16_t* result) { Answer(result); }
#endif
#if KESTRIN_SCAN_VARIANT == 1
WIN_EXPORT void ENTRYPOINT3(std::int32_t, void*, std::intptr_t*, std::int16_t* result) { Answer(result); }
#endif
#if KESTRIN_SCAN_VARIANT == 3
WIN_EXPORT void ENTRYPOINT10(std::int32_t, void*, std::intptr_t*, std::int16_t* result) { Answer(result); }
WIN_EXPORT void ENTRYPOINT11(std::int32_t, void*, std::intptr_t*, std::int16_t* result) { Answer(result); }
#endif

// How often an entry of this library was called (the tests read it).
WIN_EXPORT int ScanModuleCalls() { return gCalls; }
