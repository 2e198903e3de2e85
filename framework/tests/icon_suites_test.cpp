// The icon-suite cache: its seven looks against their formulas, its strip's
// growth and reuse, and plotting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/image_sources.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"

namespace {

constexpr RColorRGB16 kBrown{0x8000, 0x4000, 0x1000};
constexpr RColorRGB16 kNavy{0x1234, 0x2345, 0x9000};
constexpr RColorRGB16 kGround{0x1111, 0x2222, 0x3333};  // the look-and-feel's view background
constexpr RColorRGB16 kFace{0x4444, 0x5555, 0x6666};    // its button face
constexpr RColorRGB16 kShadow{0x7777, 0x8888, 0x9999};  // its bevel shadow

// c - trunc(0.3 c) and c + trunc(0.6 (65535 - c)), worked out in floating point.
std::uint16_t Darker(std::uint16_t c) { return static_cast<std::uint16_t>(c - std::floor(c * 0.3 + 1e-9)); }
// The 1e-9 keeps a product that is mathematically whole from landing just under it and losing one
// in floor: for c = 0 the product is 65535 * 0.6 = 39321, so the result is 0x9999. Another value:
// 0x4000 gives 16384 + floor(29490.6) = 45874, which is 0xB332.
std::uint16_t Lighter(std::uint16_t c) { return static_cast<std::uint16_t>(c + std::floor((65535 - c) * 0.6 + 1e-9)); }
RColorRGB16 Darker(RColorRGB16 c) { return {Darker(c.red), Darker(c.green), Darker(c.blue)}; }
// Applied to each component by itself, so a component already at 0xFFFF stays there while a zero
// one rises to 0x9999.
RColorRGB16 Lighter(RColorRGB16 c) { return {Lighter(c.red), Lighter(c.green), Lighter(c.blue)}; }

// The strip holds 8-bit-per-component colours (32-bit pixels).
bool Near(RColorRGB16 a, RColorRGB16 b) {
    // Compares the high bytes only, without rounding: 0x1234 and 0x12FF match, but 0x12FF and
    // 0x1300 do not, though they differ by one.
    return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) && (a.blue >> 8) == (b.blue >> 8);
}

// The list is left open on purpose: the source below closes it with "]" for the two-colour icon or
// goes on with more colours for the four-colour one. It must stay defined above kSuiteSource,
// because both are built at start-up in the order they stand here.
const std::string kLegend = "legend = [('.', (0xFFFF, 0xFFFF, 0xFFFF)), ('r', (0xFFFF, 0, 0))";
// One icon for each way of conversion: 200 has two colours of its own, 201 has four, 202 holds
// indexes into clut 8, and 203 is black and white with a full mask. The patterns lie at the start
// of the top row, so the tests can read them as pixels (0, 0) to (3, 0).
const std::string kSuiteSource = R"(
    resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (1, 0xFFFF, 0, 0), (2, 0x8000, 0x4000, 0x1000), (3, 0, 0, 0) ] }
    resource 'cicn' 200 { icon = { )" + kLegend + R"(] rows = )" + SourceRows(8, 8, '.', "r.r") + R"( } }
    resource 'cicn' 201 {
        icon = { )" + kLegend + R"(, ('b', (0x8000, 0x4000, 0x1000)), ('n', (0x1234, 0x2345, 0x9000))]
                 rows = )" + SourceRows(8, 8, '.', "rbn.") + R"( }
    }
    resource 'icl8' 202 { pixels = { legend = [('.', 0), ('r', 1), ('b', 2), ('k', 3)] rows = )" +
                                "" + SourceRows(32, 32, '.', "rbk.") + R"( } }
    resource 'ICN#' 203 {
        icon = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(32, 32, '#') + R"( }
        mask = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(32, 32, '#') + R"( }
    }
)";

// Sets the shared look-and-feel to colours that occur nowhere in the icons, so a pixel shows by
// its value which setting a look took it from. The members are built before the constructor body
// runs, so the resource file and platform are already in place then.
class IconSuiteTest : public testing::Test {
protected:
    IconSuiteTest() {
        LookAndFeel().viewBackground = kGround;
        LookAndFeel().buttonFace = kFace;
        LookAndFeel().bevelShadow = kShadow;
    }
    // The look-and-feel is shared beyond this fixture, so the colours set above, and those a test
    // changes itself, must not stay behind. The body runs while file_ and platform_ still exist.
    ~IconSuiteTest() override { InitLookAndFeel(); }

    // The colour of pixel (h, v) of a look in the strip.
    static RColorRGB16 LookPixel(const RIconSuiteCache& cache, std::int32_t id, std::uint16_t look, int h, int v) {
        const RIconSuite* suite = cache.Suite(id);
        // A failed EXPECT does not leave the function, so the null case also needs the return
        // below, which yields black.
        EXPECT_NE(suite, nullptr);
        if (!suite) return {};
        // A look is a single bit, and its bit number is the index into the suite's cells: look 4
        // is bit 2, so cells[2]. The caller must pass exactly one bit; a mask of two looks would
        // match no shift.
        int index = 0;
        while ((1 << index) != look) ++index;
        const RRect16& cell = suite->cells[index];
        // The pixel is counted from the cell's own corner, so a test need not know where in the
        // strip the look was placed. The cast relies on the strip being an RTestImage, which can
        // report its colours.
        return static_cast<RTestImage&>(cache.Strip()).ColorAt(cell.left + h, cell.top + v);
    }

    // Declared before platform_, so it is opened first and closed last. The tests that name no
    // file in an id read from this one.
    RTemporaryResourceFile file_{kSuiteSource};
    RTestPlatform platform_;
};

TEST_F(IconSuiteTest, TwoColourIconsSwapDisableAndTakeTheButtonGround) {
    // The last two numbers are the cells at the start and the most cells the strip may have.
    // Sixteen hold the seven looks of 200 and the one of 201 below without growth or reuse.
    RIconSuiteCache cache(0, 32, 32, 16, 16);
    const std::int32_t id = cache.Load(200, kIconAllLooks);
    // A suite id carries the file number in its high 16 bits and the resource id in the low 16:
    // file 5 and icon 200 would give 0x000500C8.
    EXPECT_EQ(id, (std::int32_t{file_.File()->Id()} << 16) | 200);
    // With two colours, selecting swaps them instead of darkening, and disabling turns the red
    // into the shadow colour. The three button looks replace white by the view background; in the
    // selected one the red becomes white, as in a plain swap.
    const struct {
        std::uint16_t look;
        RColorRGB16 white;  // what the white pixel (1, 0) becomes
        RColorRGB16 red;    // and the red one (0, 0)
    } cases[] = {
        {kIconPlain, kWhite, kRed},
        {kIconSelected, kRed, kWhite},
        {kIconDisabled, kWhite, kShadow},
        {kIconOnButton, kGround, kRed},
        {kIconSelectedOnButton, kGround, kWhite},
        {kIconDisabledOnButton, kGround, kShadow},
        {kIconHighlighted, RColorRGB16{}, kWhite},  // not the Windows look: black on white
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(LookPixel(cache, id, c.look, 1, 0), c.white)) << c.look;
        EXPECT_TRUE(Near(LookPixel(cache, id, c.look, 0, 0), c.red)) << c.look;
    }
    // Both settings are changed before icon 201 is first loaded. A look already in the strip is
    // not converted again, so icon 200 could not show the change.
    LookAndFeel().iconResourceCode = RFourCharCode(FourCharCode("WINr"));
    LookAndFeel().selection = kNavy;
    const std::int32_t again = cache.Load(201, kIconHighlighted);
    EXPECT_TRUE(Near(LookPixel(cache, again, kIconHighlighted, 3, 0), kNavy));  // entry 0 is the selection
}

TEST_F(IconSuiteTest, ManyColourIconsKeepTheLightestAndDarkenTheRest) {
    RIconSuiteCache cache(0, 32, 32, 16, 16);
    // Two looks are asked for in one call by joining their bits; the check of `loaded` at the end
    // shows that no others were converted.
    const std::int32_t id = cache.Load(201, kIconSelected | kIconDisabled);
    // Pixels: red (entry 1), brown (2), navy (3), white (0, the lightest).
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelected, 0, 0), Darker(kRed)));
    // Brown 0x8000, 0x4000, 0x1000 darkens to 0x599A, 0x2CCD, 0x0B34, so the high bytes compared
    // are 59, 2C and 0B.
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelected, 1, 0), Darker(kBrown)));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelected, 2, 0), Darker(kNavy)));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelected, 3, 0), kWhite));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconDisabled, 0, 0), Lighter(kRed)));
    // The same brown lightens to 0xCCCC, 0xB332, 0x9FFF.
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconDisabled, 1, 0), Lighter(kBrown)));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconDisabled, 3, 0), kWhite));  // entry 0 is kept
    EXPECT_EQ(cache.Suite(id)->loaded, kIconSelected | kIconDisabled);
}

TEST_F(IconSuiteTest, PixelModeLooksGoThroughTheStandardTable) {
    RIconSuiteCache cache(0, 32, 32, 16, 16);
    // Icon 202 stores indexes, not colours: what a pixel shows depends on clut 8 in the fixture's
    // file, where index 2 is the brown.
    const std::int32_t id = cache.Load(202, kIconAllLooks);
    // Pixels: entry 1 red, 2 brown, 3 black, 0 white.
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconPlain, 1, 0), kBrown));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelected, 0, 0), Darker(kRed)));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelected, 1, 0), Darker(kBrown)));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelected, 3, 0), kWhite));  // entry 0 is not darkened
    // Unlike the four-colour icon 201, whose colours are lightened, this kind of icon gets one of
    // two look-and-feel colours when disabled: red, with a component at 0xFFFF, takes the face,
    // and black takes the shadow.
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconDisabled, 0, 0), kFace));     // a light component
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconDisabled, 2, 0), kShadow));   // black
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconDisabled, 3, 0), kWhite));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconOnButton, 3, 0), kGround));   // pixel 0 through entry 148
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconOnButton, 0, 0), kRed));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelectedOnButton, 3, 0), kGround));
    // The button looks combine two rules: pixel 0 takes the ground, while the red is still
    // darkened as in the look without a button.
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconSelectedOnButton, 0, 0), Darker(kRed)));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconDisabledOnButton, 3, 0), kGround));
    EXPECT_TRUE(Near(LookPixel(cache, id, kIconHighlighted, 3, 0), RColorRGB16{}));  // entry 0 becomes black
}

TEST_F(IconSuiteTest, PlotsAtTheCornerOrCentredAndOnlyOnce) {
    RIconSuiteCache cache(0, 32, 32, 16, 16);
    RTestPort port;
    RRect16 rect{0, 0, 50, 60};
    // The first plot converts the icon and writes back the rectangle used. It reads top, left,
    // bottom, right, so 50 high and 60 wide shrinks to 32 by 32 at the same corner.
    cache.PlotVariant1(port, rect, 203, false);
    EXPECT_EQ(rect, (RRect16{0, 0, 32, 32}));
    // Taken after the first plot, so that what the conversion allocated is not counted against the
    // second.
    const std::int32_t allocations = platform_.imageAllocations;
    RRect16 frame{0, 0, 50, 60};
    cache.PlotVariant1(port, frame, 203, true);  // already converted: nothing is read or made
    EXPECT_EQ(platform_.imageAllocations, allocations);
    cache.PlotVariant1AtPoint(port, RPoint16{5, 7}, 203);
    // The centred plot starts at top (50 - 32) / 2 = 9 and left (60 - 32) / 2 = 14. The point is
    // horizontal first, so (5, 7) becomes top 7, left 5. The source is the same cell in all three
    // lines.
    EXPECT_EQ(port.log, (std::vector<std::string>{"DrawImage 0 0 32 32 -> 0 0 32 32 mode 0",
                                                  "DrawImage 0 0 32 32 -> 9 14 41 46 mode 0",
                                                  "DrawImage 0 0 32 32 -> 7 5 39 37 mode 0"}));
    std::int16_t width = 0, height = 0;
    // Icon 202 has not been loaded into this cache, yet its size can be asked for.
    cache.GetSuiteSize(202, width, height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    // A narrower rectangle cuts the look.
    RRect16 narrow{10, 10, 20, 50};
    // The rectangle is 10 high and 40 wide: the height stays 10 because the look is cut, and the
    // right edge moves in to 10 + 32 = 42.
    cache.PlotVariant4(port, narrow, 203);
    EXPECT_EQ(narrow, (RRect16{10, 10, 20, 42}));
}

TEST_F(IconSuiteTest, FailuresOfPlotting) {
    RIconSuiteCache cache(0, 32, 32, 16, 16);
    RTestPort port;
    RRect16 rect{0, 0, 32, 32};
    // The value 3 joins two look bits, and a plot needs one look. An icon id that is in no file,
    // tried next, ends in the same error code.
    EXPECT_EQ(RTryCatch([&] { cache.PlotVariant(port, rect, 203, 3, false); }), kErrGeneral);
    EXPECT_EQ(RTryCatch([&] { cache.PlotVariant(port, rect, 999, kIconPlain, false); }), kErrGeneral);
    // Icon 203 has not been converted in this cache, so the plot has to allocate. The failing is
    // switched off again before the checks, which may allocate themselves.
    MemTestFailAllocations(0, 1);
    const std::int16_t error = RTryCatch([&] { cache.PlotVariant(port, rect, 203, kIconPlain, false); });
    MemTestFailAllocations(0, 0);
    EXPECT_EQ(error, 0);
    ASSERT_FALSE(port.log.empty());
    // Running out of memory does not reach the caller: the call returns normally and the rectangle
    // is filled with the button face instead of the icon.
    EXPECT_EQ(port.log.back(), "FillRectColor 0 0 32 32 4444 5555 6666");
    // A limit of 15 cells below a start of 16 is refused by the constructor.
    EXPECT_EQ(RTryCatch([] { RIconSuiteCache(0, 32, 32, 16, 15); }), kErrGeneral);
}

TEST_F(IconSuiteTest, AnIdWithAFileNumberReadsThatFile) {
    // Has the same resource id as the fixture's two-colour icon but a blue one, so the colour
    // tells which file was read. Opened later, it becomes the current file.
    RTemporaryResourceFile other(R"(resource 'cicn' 200 { icon = { legend = [('.', (0, 0, 0xFFFF))] rows = ["..", ".."] } })");
    other.File()->SetNextFile(file_.File());  // for clut 8
    RIconSuiteCache cache(0, 32, 32, 16, 16);
    const std::int32_t theirs = cache.Load(200, kIconPlain);  // `other` is current
    const std::int32_t ours = cache.Load((std::int32_t{file_.File()->Id()} << 16) | 200, kIconPlain);
    EXPECT_NE(theirs, ours);
    EXPECT_TRUE(Near(LookPixel(cache, theirs, kIconPlain, 0, 0), RColorRGB16{0, 0, 0xFFFF}));
    EXPECT_TRUE(Near(LookPixel(cache, ours, kIconPlain, 0, 0), kRed));
    // An unknown file number means the current file.
    EXPECT_EQ(cache.Load((0x7FFE << 16) | 200, kIconPlain), theirs);
}

TEST_F(IconSuiteTest, AFullStripIsReusedFromCellZero) {
    // Starts with 4 cells and may grow to 8. The three looks of 200 leave cell 3 free; the seven
    // of 201 then take cell 3, cells 4 to 7 after the growth, and cells 0 and 1 after the wrap.
    RIconSuiteCache cache(0, 32, 32, 4, 8);
    cache.Load(200, kIconPlain | kIconSelected | kIconDisabled);  // cells 0-2
    const std::int32_t first = cache.Load(201, kIconAllLooks);   // 3, grows to 8, 4-9 do not fit
    EXPECT_EQ(cache.Capacity(), 8);
    // 201's last looks wrapped: cells 0 and 1 dropped suite 200.
    EXPECT_EQ(cache.Suite((std::int32_t{file_.File()->Id()} << 16) | 200), nullptr);
    // The wrap falls in the middle of this load, and still none of the looks placed before it is
    // lost.
    EXPECT_EQ(cache.Suite(first)->loaded, kIconAllLooks);
    EXPECT_EQ(cache.LastCell(), 1);
}

// The shared cache grows by 32 cells from 544 up to 1,024, then reuses its
// cells, never dropping the suite it is loading.
TEST(SharedIconCache, GrowsThenWrapsWithoutDroppingTheLoadingSuite) {
    std::string source = R"(resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (1, 0, 0, 0) ] })";
    // Gives 160 icons, of which the loads below use 149, ids 1000 to 1148. A new id is needed for
    // each load that has to fill fresh cells.
    for (int id = 1000; id < 1160; ++id)
        source += "resource 'SICN' " + std::to_string(id) + " { pixels = { legend = [('.', 0), ('#', 1)] rows = " +
                  SourceRows(16, 16, '.', "#") + " } }\n";
    RTemporaryResourceFile file(source);
    RTestPlatform platform;
    // An earlier test may have left a shared cache behind. The cell numbers below hold only for
    // one that starts empty.
    DeleteSharedIconCache();
    RIconSuiteCache& cache = GetSharedIconCache();
    EXPECT_EQ(cache.Capacity(), 544);
    EXPECT_EQ(cache.Growth(), 32);
    const std::int32_t holder = cache.Load(1000, kIconPlain);  // cell 0
    int id = 1001;
    // 77 suites of seven looks fill 539 cells; the four looks after them bring the total to 544,
    // exactly the starting capacity, so nothing has grown yet.
    for (int i = 0; i < 77; ++i) cache.Load(id++, kIconAllLooks);  // cells 1-539
    cache.Load(id++, kIconPlain | kIconSelected | kIconDisabled | kIconOnButton);  // 540-543
    EXPECT_EQ(cache.Capacity(), 544);
    cache.Load(id++, kIconPlain);  // the 545th look
    EXPECT_EQ(cache.Capacity(), 576);
    EXPECT_EQ(cache.LastCell(), 544);
    // 68 * 7 = 476 looks end at cell 1020, and three more reach cell 1023. On the way the strip
    // grows from 576 by 14 steps of 32 to 1,024.
    for (int i = 0; i < 68; ++i) cache.Load(id++, kIconAllLooks);  // 545-1020
    cache.Load(id++, kIconPlain | kIconSelected | kIconDisabled);  // 1021-1023
    EXPECT_EQ(cache.Capacity(), 1024);
    EXPECT_EQ(cache.LastCell(), 1023);
    // Keeps the file number in the high half of the holder's id and puts 1001 in the low half.
    // That suite was loaded second and lies in cells 1 to 7.
    const std::int32_t second = (holder & ~0xFFFF) | 1001;
    ASSERT_NE(cache.Suite(second), nullptr);

    // The next look wraps to cell 0, which the loading suite holds: it takes
    // cell 1 and drops the suite there.
    cache.Load(holder, kIconSelected);
    EXPECT_EQ(cache.Capacity(), 1024);
    EXPECT_EQ(cache.LastCell(), 1);
    const RIconSuite* kept = cache.Suite(holder);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->cells[0].top, 0);
    // The cells lie below one another, 32 apart, so a top of 32 is cell 1. The plain look still in
    // cell 0 shows that the wrap passed over it.
    EXPECT_EQ(kept->cells[1].top, 32);
    // Losing one cell drops the whole suite, although its other six looks had not been
    // overwritten.
    EXPECT_EQ(cache.Suite(second), nullptr);
    // Done by hand at the end, because `platform` and `file` are local and would be gone before a
    // cache that outlives the test.
    DeleteSharedIconCache();
}

}  // namespace
