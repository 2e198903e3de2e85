// The acquire, export and filter drivers through the test modules of those
// kinds (plugins/tests/modules/, variants 9-11), configured by the test
// through their exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "imaging/drivers/module_drivers.h"
#include "imaging/format_phase.h"
#include "imaging/host_suites.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/plugins/plugin_scan.h"
#include "imaging/tests/imaging_test_support.h"
#include "imaging/tests/plugin_test_support.h"
#include "imaging/tests/tiles_test_support.h"

namespace {

using ConfigureFn = void (*)(int, int, int, int, int, int, int);
using SelectorsFn = int (*)(std::int16_t*, int);
using PixelsFn = std::uint8_t* (*)();

// One test module, loaded for the test so that its configuration holds
// while the driver binds it (the same library, counted once more).
class RKindModule {
public:
    // Scans the test folder for modules of this kind and matches `file` as a substring of each
    // path. The list counts from 1 and the loop does not stop at a hit, so the last match would
    // win; `file` has to pick out one module.
    RKindModule(RPlugInScanEnvironment&, RFourCharCode kind, const char* file) {
        ScanPlugInFolder(records_.list, RString255(TestModuleFolder().c_str()), kind);
        for (std::int32_t i = 1; i <= records_.Count(); ++i)
            if (std::string(records_.At(i).Path().CStr()).find(file) != std::string::npos) record = &records_.At(i);
        EXPECT_NE(record, nullptr);
        // Held until the destructor, so the selectors and pixels of a run can still be read after
        // the driver has let go of the library.
        library_ = LoadLibraryA(record->Path().CStr());
        configure_ = reinterpret_cast<ConfigureFn>(GetProcAddress(library_, "ConfigureModule"));
        selectors_ = reinterpret_cast<SelectorsFn>(GetProcAddress(library_, "ModuleSelectors"));
        pixels_ = reinterpret_cast<PixelsFn>(GetProcAddress(library_, "ModulePixels"));
    }
    // Gives back the load the constructor took. The three function pointers lead into that library
    // and must not be called afterwards.
    ~RKindModule() { FreeLibrary(library_); }
    // A copy would free the same load a second time, and its `record` would still point into the
    // other object's list.
    RKindModule(const RKindModule&) = delete;
    RKindModule& operator=(const RKindModule&) = delete;

    // Rows come before columns, the reverse of the image's `Init`. Tests call this before each run
    // and expect the selector list to start afresh. `failAt` is the number of the selector that is
    // to answer `failResult`; with the defaults the runs succeed.
    void Configure(int mode, int depth, int rows, int columns, int modeAfterStart = 3, int failAt = 0,
                   int failResult = 0) {
        configure_(mode, depth, rows, columns, modeAfterStart, failAt, failResult);
    }
    // Offers the export room for 64 selectors, then cuts the vector to the count it returns. The
    // longest run expected here records six.
    std::vector<std::int16_t> Selectors() const {
        std::vector<std::int16_t> seen(64);
        seen.resize(static_cast<std::size_t>(selectors_(seen.data(), 64)));
        return seen;
    }
    std::uint8_t* Pixels() const { return pixels_(); }
    // The record of another information version (a copy of the module's).
    std::unique_ptr<PlugInRecord> WithVersion(std::uint8_t version) const {
        // A private copy of the information bytes, so the module's own record stays as it was
        // scanned.
        std::vector<std::uint8_t> pimi(record->Information(), record->Information() + record->InformationSize());
        // Version 3 holds a name; another version's body starts at 0, so the
        // copy keeps the body behind a version word of its own.
        std::vector<std::uint8_t> changed{version, 0};
        // The sizes cancel out, leaving 2 + 1 + the name's length: the offset just past the
        // version word and the counted name. For a name of 5 characters that is 8, and copying
        // resumes at 10, because the body's first word gives way to the new version word.
        const std::size_t body = pimi.size() - (record->InformationSize() - 2 - (record->ModuleName().Length() + 1));
        changed.insert(changed.end(), pimi.begin() + static_cast<std::ptrdiff_t>(body) + 2, pimi.end());
        // Same path, kind and entry number as the original, so a driver given this record reaches
        // the same configured library and sees another version.
        return std::make_unique<PlugInRecord>(record->Path(), record->KindName(), record->Kind(),
                                              record->EntryNumber(), changed.data(),
                                              static_cast<std::int32_t>(changed.size()), true);
    }

    // Points into `records_`, so it is valid as long as this object lives. Tests hand it to the
    // drivers directly.
    PlugInRecord* record = nullptr;

private:
    RPlugInList records_;
    HMODULE library_ = nullptr;
    ConfigureFn configure_ = nullptr;
    SelectorsFn selectors_ = nullptr;
    PixelsFn pixels_ = nullptr;
};

// Member order matters: the cache is built with the scratch folder's path, so the folder has to
// come first, and on the way out the cache is destroyed before the folder.
class ModuleDriverTest : public ::testing::Test {
protected:
    RPlugInScanEnvironment env_;
    RScratchFolder folder_;
    TTileCache cache_{nullptr, folder_.Text(), 4, 64, 16384};
};

// In the acquire lists below 4 is prepare, 1 start, 2 continue and 3 finish. The test runs the
// module in several modes, then with an older information version, then with a failing continue,
// and reads the recorded selectors after each run.
TEST_F(ModuleDriverTest, AcquireMakesTheImageAndHandsBackTheNameAndFlag) {
    RKindModule module(env_, RFourCharCode(kAcquireModuleKind), "SCAN9.8BA");
    struct Case {
        int mode, depth;
        std::int16_t error;
        std::int16_t bits;
    };
    // Mode 3 is RGB: at depth 8 it gives a 32-bit image, at depth 5 a 16-bit one. Mode 1 at depth
    // 8 gives 8 bits. Modes 4 and 7 are refused with -1, so their bit count is not looked at.
    const Case cases[] = {{3, 8, 0, 32}, {3, 5, 0, 16}, {1, 8, 0, 8}, {4, 8, -1, 0}, {7, 8, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.depth));
        module.Configure(c.mode, c.depth, 2, 3);
        TTiledPixelMap image;
        RString255 name;
        // Starts false so that the true expected below can only come from the run.
        bool changed = false;
        std::int32_t message = 0;
        // `RTryCatch` turns a raised failure into a return value, 0 when nothing was raised, and
        // passes its message out through the last argument.
        const std::int16_t error = RTryCatch(
            [&] {
                RunAcquire(*module.record, image, &cache_, nullptr, name, changed, nullptr, nullptr, nullptr, nullptr,
                           1 << 16);
            },
            &message);
        EXPECT_EQ(error, c.error);
        // A refused mode leaves 4 and 1 as the last selectors, with no continue or finish
        // recorded, and there is no image to check.
        if (error) {
            EXPECT_EQ(message, kFormatFailureMessage);
            // Refused after start: finish follows (the checked call does not
            // cover a refusal of the host, which raises at once).
            EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{4, 1}));
            continue;
        }
        // 24 and 32 are taken as the same answer here; the pixel is read into four bytes either
        // way.
        EXPECT_EQ(image.BitsPerPixel() == 24 ? 32 : image.BitsPerPixel(), c.bits);
        EXPECT_STREQ(name.CStr(), "acquired");
        EXPECT_TRUE(changed);
        // Version 3: prepare first.
        EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{4, 1, 2, 2, 3}));
        // Byte n of the module's data is n × 7 + 1, so green is 4 × 7 + 1 = 29 and blue 5 × 7 + 1
        // = 36. The image keeps blue first, which puts red at index 2.
        if (c.bits == 32) {
            std::uint8_t pixel[4] = {};
            image.MoveTo(1, 0);
            image.GetPixel(pixel);
            // The module's bytes 3-5 (red, green, blue) of pixel 1: 3 × 7 + 1 ...
            EXPECT_EQ(pixel[2], 22);
            EXPECT_EQ(pixel[1], 29);
            EXPECT_EQ(pixel[0], 36);
        }
    }
    // Information version 2: no prepare.
    module.Configure(3, 8, 2, 3);
    // The library is the one just configured; the list must be the same as before without the
    // leading 4.
    auto version2 = module.WithVersion(2);
    TTiledPixelMap image;
    RString255 name;
    bool changed = false;
    ASSERT_EQ(RTryCatch([&] {
                  RunAcquire(*version2, image, &cache_, nullptr, name, changed, nullptr, nullptr, nullptr, nullptr,
                             1 << 16);
              }),
              0);
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{1, 2, 2, 3}));
    // A failing continue is finished, then raised.
    module.Configure(3, 8, 2, 3, 3, 2, -30);
    // The configuration fails selector 2 with -30. The mode after start has to be spelled out as 3
    // to reach those last two arguments.
    TTiledPixelMap failed;
    EXPECT_EQ(RTryCatch([&] {
                  RunAcquire(*module.record, failed, &cache_, nullptr, name, changed, nullptr, nullptr, nullptr,
                             nullptr, 1 << 16);
              }),
              -30);
    // One 2 where the good run has two: the failure stops further continues, yet 3 is still
    // called.
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{4, 1, 2, 3}));
}

// Checks what the module received by reading its own pixel copy after the run, first from a 32-bit
// image and then from an indexed one.
TEST_F(ModuleDriverTest, ExportHandsTheImageOutInTheHostsBuffers) {
    RKindModule module(env_, RFourCharCode(kExportModuleKind), "SCAN10.8BE");
    TTiledPixelMap image;
    // Three columns by two rows, filled with white, so one coloured pixel is enough to show both
    // position and channel order.
    image.Init(&cache_, 3, 2, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 32, 1);
    const std::uint8_t pixel[4] = {30, 20, 10, 0};  // blue, green, red
    image.MoveToForWrite(2, 1);
    image.SetPixel(pixel);
    module.Configure(3, 8, 2, 3);
    bool changed = true;
    ASSERT_EQ(RTryCatch([&] {
                  RunExport(*module.record, image, RString255("out.dat"), changed, nullptr, nullptr, 1 << 16);
              }),
              0);
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{4, 1, 2, 3}));
    const std::uint8_t* got = module.Pixels();
    EXPECT_EQ(got[0], 255);                 // white elsewhere
    // Row 1 of 3 columns plus column 2 is pixel 5, at byte 5 × 3 = 15. The module gets three bytes
    // a pixel with red first, so red 10 is at 15 and blue 30 at 17, the reverse of the image's
    // order.
    EXPECT_EQ(got[(1 * 3 + 2) * 3 + 0], 10);  // red of (2, 1)
    EXPECT_EQ(got[(1 * 3 + 2) * 3 + 2], 30);
    // A 4-bit image goes out as one byte a pixel, its indexes.
    TTiledPixelMap four;
    four.Init(&cache_, 3, 2, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 4, 1);
    // `SetPixel` takes a 4-bit pixel from the high half of the byte, while the module is handed
    // the plain value 11.
    const std::uint8_t index = 0xB0;  // 11 in the top bits
    four.MoveToForWrite(1, 0);
    four.SetPixel(&index);
    module.Configure(3, 8, 2, 3);
    ASSERT_EQ(RTryCatch([&] { RunExport(*module.record, four, RString255("four"), changed, nullptr, nullptr, 0); }), 0);
    // Column 1 of row 0 is byte 1, since an indexed pixel takes a single byte.
    EXPECT_EQ(module.Pixels()[1], 11);
    // A failing continue finishes and raises with the format message.
    module.Configure(3, 8, 2, 3, 3, 2, 7);
    std::int32_t message = 0;
    EXPECT_EQ(RTryCatch([&] { RunExport(*module.record, image, RString255("x"), changed, nullptr, nullptr, 0); },
                        &message),
              7);
    EXPECT_EQ(message, kFormatFailureMessage);
    // The same list as in the good run, which also has one continue; the raised 7 is what tells
    // the two apart.
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{4, 1, 2, 3}));
}

// A global because the abort test is a plain function without arguments. A part of the test that
// sets it to 1 must put it back, or the runs that follow would be aborted too.
std::uint8_t gFilterAbort = 0;
std::uint8_t FilterAbortTest() { return gFilterAbort; }

// For filters the numbers differ: 1 asks for parameters, 2 is prepare, 3 start, 4 continue and 5
// finish. The parts share one module and reconfigure it before each run.
TEST_F(ModuleDriverTest, FiltersInvertAndRefuseWhatTheyMustRefuse) {
    RKindModule module(env_, RFourCharCode(kFilterModuleKind), "SCAN11.8BF");
    TTiledPixelMap rgb;
    rgb.Init(&cache_, 4, 3, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 32, 1);
    const std::uint8_t pixel[4] = {200, 100, 50, 0};
    rgb.MoveToForWrite(1, 1);
    rgb.SetPixel(pixel);
    // `ask` brings in selector 1 and `run` selectors 2 to 5, so the two flags decide which part of
    // the list appears. The rectangle is top, left, bottom, right: 3 rows by 4 columns, matching
    // the 4 by 3 image.
    auto filter = [&](TTiledPixelMap& source, std::unique_ptr<TTiledPixelMap>& destination, FormatHandle* parameters,
                      bool ask, bool run, std::int32_t* message = nullptr) {
        return RTryCatch(
            [&] {
                RunFilter(*module.record, source, RRect{0, 0, 3, 4}, destination, &cache_, nullptr, FilterAbortTest,
                          nullptr, parameters, 1 << 16, ask, run);
            },
            message);
    };
    gFilterAbort = 0;
    module.Configure(3, 8, 3, 4);
    std::unique_ptr<TTiledPixelMap> out;
    FormatHandle parameters = nullptr;
    ASSERT_EQ(filter(rgb, out, &parameters, true, true), 0);
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{1, 2, 3, 4, 5}));
    ASSERT_NE(out, nullptr);
    EXPECT_NE(parameters, nullptr);
    std::uint8_t got[4] = {};
    out->MoveTo(1, 1);
    out->GetPixel(got);
    // Inverting is 255 minus the byte: 200 gives 55, 100 gives 155 and 50 gives 205.
    EXPECT_EQ(got[0], 55);
    EXPECT_EQ(got[1], 155);
    EXPECT_EQ(got[2], 205);
    // The handle belongs to the caller once the run returns, so the test disposes of it.
    DisposeHostHandle(parameters);

    // Parameters alone: no prepare, no destination.
    module.Configure(3, 8, 3, 4);
    std::unique_ptr<TTiledPixelMap> none;
    // The old handle has been disposed of, so the next run must start from null rather than from a
    // stale value.
    parameters = nullptr;
    ASSERT_EQ(filter(rgb, none, &parameters, true, false), 0);
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{1}));
    EXPECT_EQ(none, nullptr);
    DisposeHostHandle(parameters);

    // A mode other than RGB after start: refused before a pixel moves.
    module.Configure(3, 8, 3, 4, 1);
    // The last argument above makes the module switch to mode 1 during start. The list ends at 3,
    // with neither continue nor finish, and the destination stays null.
    std::unique_ptr<TTiledPixelMap> switched;
    EXPECT_EQ(filter(rgb, switched, nullptr, false, true), -1);
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{2, 3}));
    EXPECT_EQ(switched, nullptr);

    // An abort before the first selector, and one mid-filter.
    gFilterAbort = 1;
    module.Configure(3, 8, 3, 4);
    std::unique_ptr<TTiledPixelMap> aborted;
    EXPECT_EQ(filter(rgb, aborted, nullptr, false, true), -1);
    // An empty list shows that the abort test is asked before prepare.
    EXPECT_TRUE(module.Selectors().empty());
    gFilterAbort = 0;

    // An indexed image is filtered as RGB into a 32-bit destination.
    TTiledPixelMap indexed;
    indexed.Init(&cache_, 4, 3, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 8, 1);
    // Palette components are 16 bits wide and the high byte is what reaches the filter: 0x1000
    // becomes 0x10, which inverts to 255 - 16 = 239.
    indexed.SetPaletteEntry(9, 0x1000, 0x2000, 0x3000);
    const std::uint8_t index = 9;
    indexed.MoveToForWrite(2, 0);
    indexed.SetPixel(&index);
    module.Configure(3, 8, 3, 4);
    std::unique_ptr<TTiledPixelMap> fromIndexed;
    ASSERT_EQ(filter(indexed, fromIndexed, nullptr, false, true), 0);
    ASSERT_NE(fromIndexed, nullptr);
    EXPECT_EQ(fromIndexed->BitsPerPixel() == 24 ? 32 : fromIndexed->BitsPerPixel(), 32);
    fromIndexed->MoveTo(2, 0);
    fromIndexed->GetPixel(got);
    EXPECT_EQ(got[2], 255 - 0x10);
    EXPECT_EQ(got[1], 255 - 0x20);
    EXPECT_EQ(got[0], 255 - 0x30);
}

// The abort test answers true from its nth call on.
int gAbortCalls = 0;
int gAbortFrom = 0;
// Counts the current call before comparing. With `gAbortFrom` at 3, calls 1 and 2 answer 0, and
// call 3 and later ones answer 1.
std::uint8_t CountingAbortTest() { return ++gAbortCalls >= gAbortFrom ? 1 : 0; }

TEST_F(ModuleDriverTest, AnAbortMidFilterEndsTheRunAndDiscardsTheDestination) {
    RKindModule module(env_, RFourCharCode(kFilterModuleKind), "SCAN11.8BF");
    TTiledPixelMap rgb;
    rgb.Init(&cache_, 4, 3, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 32, 1);
    module.Configure(3, 8, 3, 4);
    // Before the first selector, after prepare, then the module's own at continue.
    gAbortCalls = 0;
    // The count carries over between runs, so both globals are set before each one. Calls 1 and 2
    // pass, and the third, made during continue, aborts.
    gAbortFrom = 3;
    std::unique_ptr<TTiledPixelMap> out;
    std::int32_t message = 0;
    EXPECT_EQ(RTryCatch(
                  [&] {
                      RunFilter(*module.record, rgb, RRect{0, 0, 3, 4}, out, &cache_, nullptr, CountingAbortTest,
                                nullptr, nullptr, 1 << 16, false, true);
                  },
                  &message),
              -1);
    EXPECT_EQ(message, kFormatFailureMessage);
    EXPECT_EQ(out, nullptr);
    // Finish (5) still follows the aborted continue, although the caller gets no destination.
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{2, 3, 4, 5}));
    // An abort asked for during prepare turns its zero result into -1.
    module.Configure(3, 8, 3, 4);
    gAbortCalls = 0;
    // Call 1 comes before prepare and passes; call 2 comes after it and aborts, so start is not
    // reached.
    gAbortFrom = 2;
    EXPECT_EQ(RTryCatch([&] {
                  RunFilter(*module.record, rgb, RRect{0, 0, 3, 4}, out, &cache_, nullptr, CountingAbortTest, nullptr,
                            nullptr, 1 << 16, false, true);
              }),
              -1);
    EXPECT_EQ(module.Selectors(), (std::vector<std::int16_t>{2}));
}

// Each kind's module failing at each of its selectors: the run raises that
// result with the format message and calls what the rules say after it.
TEST_F(ModuleDriverTest, ModulesFailingAtEachSelector) {
    struct Case {
        std::uint32_t kind;
        const char* file;
        int failAt;
        std::vector<std::int16_t> calls;
    };
    // A failing prepare, start or parameters call ends the run there. A failing continue is
    // followed by finish. A failing finish is called a second time for acquire (3, 3) but not for
    // export or filter.
    const Case cases[] = {
        {kAcquireModuleKind, "SCAN9.8BA", 4, {4}},
        {kAcquireModuleKind, "SCAN9.8BA", 1, {4, 1}},
        {kAcquireModuleKind, "SCAN9.8BA", 2, {4, 1, 2, 3}},
        {kAcquireModuleKind, "SCAN9.8BA", 3, {4, 1, 2, 2, 3, 3}},
        {kExportModuleKind, "SCAN10.8BE", 4, {4}},
        {kExportModuleKind, "SCAN10.8BE", 1, {4, 1}},
        {kExportModuleKind, "SCAN10.8BE", 2, {4, 1, 2, 3}},
        {kExportModuleKind, "SCAN10.8BE", 3, {4, 1, 2, 3}},
        {kFilterModuleKind, "SCAN11.8BF", 1, {1}},
        {kFilterModuleKind, "SCAN11.8BF", 2, {1, 2}},
        {kFilterModuleKind, "SCAN11.8BF", 3, {1, 2, 3}},
        {kFilterModuleKind, "SCAN11.8BF", 4, {1, 2, 3, 4, 5}},
        {kFilterModuleKind, "SCAN11.8BF", 5, {1, 2, 3, 4, 5}},
    };
    TTiledPixelMap rgb;
    rgb.Init(&cache_, 3, 2, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 32, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " fails at " + std::to_string(c.failAt));
        RKindModule module(env_, RFourCharCode(c.kind), c.file);
        module.Configure(3, 8, 2, 3, 3, c.failAt, 9);
        // Declared after the module and therefore destroyed before it, so its span covers the run
        // but neither the loading nor the unloading of the library.
        const BlockCountCheck blocks;
        std::int32_t message = 0;
        const std::int16_t error = RTryCatch(
            [&] {
                RString255 name;
                bool changed = false;
                TTiledPixelMap image;
                std::unique_ptr<TTiledPixelMap> out;
                // Stays null for acquire and export; a filter run may fill it even if it fails
                // later, at selector 2 for example.
                FormatHandle parameters = nullptr;
                if (c.kind == kAcquireModuleKind)
                    RunAcquire(*module.record, image, &cache_, nullptr, name, changed, nullptr, nullptr, nullptr,
                               nullptr, 1 << 16);
                else if (c.kind == kExportModuleKind)
                    RunExport(*module.record, rgb, name, changed, nullptr, nullptr, 1 << 16);
                else
                    RGuarded(
                        [&] {
                            RunFilter(*module.record, rgb, RRect{0, 0, 2, 3}, out, &cache_, nullptr, nullptr, nullptr,
                                      &parameters, 1 << 16, true, true);
                        },
                        [&](RFailureFrame& frame) {
                            // The parameters the module made are the caller's, failure or not.
                            DisposeHostHandle(parameters);
                            // Raises the same error and message again, so the outer `RTryCatch`
                            // reports the module's 9. This also skips the disposal below, which
                            // keeps the handle from being disposed of twice.
                            RaiseError(frame.error, frame.message);
                        });
                DisposeHostHandle(parameters);
            },
            &message);
        EXPECT_EQ(error, 9);
        EXPECT_EQ(message, kFormatFailureMessage);
        EXPECT_EQ(module.Selectors(), c.calls);
    }
}

// A selection's mask: the module reads the part it asks for and filters only
// the selected pixels; a mask that is not one 8-bit plane of the source's size
// is refused before the module runs.
TEST_F(ModuleDriverTest, AFilterWithAMaskChangesOnlyTheSelectedPixels) {
    RKindModule module(env_, RFourCharCode(kFilterModuleKind), "SCAN11.8BF");
    TTiledPixelMap rgb;
    rgb.Init(&cache_, 4, 3, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 32, 1);
    const std::uint8_t pixel[4] = {200, 100, 50, 0};
    // Two neighbours get the same colour but the mask selects just the first, so an inversion that
    // ignores the mask shows up at (2, 1).
    for (std::int32_t x : {1, 2}) {
        rgb.MoveToForWrite(x, 1);
        rgb.SetPixel(pixel);
    }
    TTiledPixelMap mask;
    mask.Init(&cache_, 4, 3, RColorRGB16{0, 0, 0}, 8, 1);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            // Selects (1, 1), a coloured pixel, and (3, 0), a white one.
            const std::uint8_t value = (x == 1 && y == 1) || (x == 3 && y == 0) ? 255 : 0;
            mask.MoveToForWrite(x, y);
            mask.SetPixel(&value);
        }
    module.Configure(3, 8, 3, 4);
    std::unique_ptr<TTiledPixelMap> out;
    ASSERT_EQ(RTryCatch([&] {
                  RunFilter(*module.record, rgb, RRect{0, 0, 3, 4}, out, &cache_, nullptr, nullptr, nullptr, nullptr,
                            1 << 16, false, true, nullptr, &mask);
              }),
              0);
    ASSERT_NE(out, nullptr);
    struct Case {
        std::int32_t x, y;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {1, 1, 55, 155, 205},    // selected: inverted
        {2, 1, 200, 100, 50},    // not selected: as it was
        {3, 0, 0, 0, 0},         // selected white: black
        {0, 0, 255, 255, 255},
    };
    for (const Case& c : cases) {
        std::uint8_t got[4] = {};
        out->MoveTo(c.x, c.y);
        out->GetPixel(got);
        // The three values are compared with bytes 0, 1 and 2 as stored, in the order of the
        // `pixel` array above.
        EXPECT_EQ(got[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(got[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(got[2], c.b) << c.x << "," << c.y;
    }
    // Too narrow, 2 columns against the source's 4; the next mask has the right size but 32 bits
    // instead of 8.
    TTiledPixelMap small;
    small.Init(&cache_, 2, 3, RColorRGB16{0, 0, 0}, 8, 1);
    TTiledPixelMap deep;
    deep.Init(&cache_, 4, 3, RColorRGB16{0, 0, 0}, 32, 1);
    for (TTiledPixelMap* bad : {&small, &deep}) {
        module.Configure(3, 8, 3, 4);
        std::unique_ptr<TTiledPixelMap> none;
        EXPECT_EQ(RTryCatch([&] {
                      RunFilter(*module.record, rgb, RRect{0, 0, 3, 4}, none, &cache_, nullptr, nullptr, nullptr,
                                nullptr, 1 << 16, false, true, nullptr, bad);
                  }),
                  -1);
        // No selector at all, not even prepare, so the mask is checked ahead of the first call.
        EXPECT_TRUE(module.Selectors().empty());
        EXPECT_EQ(none, nullptr);
    }
}

}  // namespace
