// Reading views from View resources written in the compiler's source form:
// the fields, scaling, drawer lists, include views, the loader's passes and
// its failures on damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/memory_manager.h"
#include "core/object.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "core/tests/support/failure_testing.h"
#include "framework/documents/document.h"
#include "framework/seams.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/drawers.h"
#include "framework/views/include_view.h"
#include "framework/views/view.h"
#include "framework/views/view_loader.h"
#include "tools/resource_compiler.h"

namespace view_reading_tests {

// The loader creates the views itself, so a test cannot hand them a log; it points this at a local
// vector instead. Null turns logging off, and a test must set it back to null before its vector
// goes out of scope.
std::vector<std::string>* gPassLog = nullptr;

// A view that logs the passes the loader runs over a fresh tree.
class RPassLoggingView final : public RView {
public:
    // The line is logged before the base class runs, so the log holds the order in which views are
    // entered, whatever the base call does next.
    void AttachContext(RDocument* document) override {
        if (gPassLog) gPassLog->push_back("context " + Name());
        RView::AttachContext(document);
    }
    void AfterTreeRead(RDocument* document) override {
        if (gPassLog) gPassLog->push_back("after " + Name());
        RView::AfterTreeRead(document);
    }

private:
    // Splits the 32-bit identifier into four characters, highest byte first: 0x57494E44 becomes
    // "WIND".
    std::string Name() const {
        const std::uint32_t c = Identifier().code;
        return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
    }
};
// Streams name classes by string, so the class must be registered here under the same name that
// the resource source declares. Without a registration the read ends in kErrUnknownClass.
KESTRIN_REGISTER_CLASS(RPassLoggingView, "RPassLoggingView");

std::string Code(std::uint32_t c) { return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)}; }

// The main drawer is compared by pointer first, so it gets its own label whatever its type code.
// Shared drawers print no identifier or owner; others print both, as in "eras 'eras' owned".
std::string DrawerName(RDrawer* drawer) {
    if (drawer == gMainDrawer) return "shared main";
    if (IsSharedDrawer(drawer)) return "shared " + Code(drawer->TypeCode());
    return Code(drawer->TypeCode()) + " '" + Code(drawer->Identifier().code) + "'" + (drawer->IsOwned() ? " owned" : "");
}

// One line per view, indented by depth.
void Dump(RView& view, int depth, std::string& out) {
    // Points print vertical first, in the same order as the source writes them: location (10, 20)
    // appears as "at 10,20".
    const RPoint l = view.Location();
    const RPoint s = view.Size();
    // The words hidden, target and disabled appear just when a view departs from the usual state,
    // which keeps the expected text short. The numeric fields are printed even when unset, so a
    // changed default shows up too.
    out += std::string(std::size_t(depth) * 2, ' ') + Code(view.TypeCode()) + " '" + Code(view.Identifier().code) +
           "' at " + std::to_string(l.v) + "," + std::to_string(l.h) + " size " + std::to_string(s.v) + "," +
           std::to_string(s.h) + " det " + std::to_string(view.SizeDeterminer(0)) + "," +
           std::to_string(view.SizeDeterminer(1)) + (view.Shown() ? "" : " hidden") +
           (view.CanBeTarget() ? " target" : "") + (view.IsEnabled() ? "" : " disabled") + " cursor " +
           std::to_string(view.CursorId()) + " help " + std::to_string(view.HelpId()) + " menu " +
           std::to_string(view.ContextMenuId()) + " long " + std::to_string(view.UserLong()) + "\n";
    // A view may have no drawer list, hence the null test. Drawer lines are indented four spaces
    // beyond their view, two more than a subview, so at depth 1 they start after six spaces.
    if (RDrawerList* list = view.Drawers())
        for (std::int32_t i = 1; i <= list->Count(); ++i)
            out += std::string(std::size_t(depth) * 2 + 4, ' ') + "drawer " + std::to_string(list->PhaseAt(i)) + " " +
                   DrawerName(list->DrawerAt(i)) + "\n";
    // Subviews are numbered from 1 and follow their parent's drawers, so the text is a depth-first
    // walk in subview order.
    for (std::int32_t i = 1; i <= view.SubviewCount(); ++i) Dump(*view.SubviewAt(i), depth + 1, out);
}

// Adds small and large blocks, so a leak of either kind changes the sum. It counts blocks and not
// bytes: compare two readings taken around a read.
std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

// A window with two subviews (and a nil entry) and a drawer list that names
// the shared main drawer by back-reference.
const char* const kWindowSource = R"(
    class RPassLoggingView : RView {}
    resource 'View' 2000 "Window" {
        root = RPassLoggingView {
            identifier = 'WIND'
            location = (10, 20)
            size = (200, 300)
            vertical = superview
            drawers = RDrawerList {
                drawers = [
                    (-10, REraseDrawer { identifier = 'eras' }),
                    (64, ref(2)),
                    (100, signature('fram', { identifier = 'fram' })),
                ]
            }
            user_long = 7
            subviews = [
                RPassLoggingView {
                    identifier = 'left'
                    location = (8, 8)
                    size = (50, 100)
                    cursor = ibeam
                    help_id = 12
                    context_menu = 300
                    can_be_target = 1
                    drawing_environment = RGDState
                },
                nil,
                RPassLoggingView {
                    identifier = 'rite'
                    enabled = 0
                    location = (8, 120)
                    size = (50, 100)
                    shown = 0
                    cursor = watch
                    drawers = TAdornerList { drawers = [(64, ref(2)), (70, RLineTopDrawer { identifier = 'line' })] }
                    subviews = [
                        RPassLoggingView { identifier = 'deep'  size = (5, 5)  cursor = arrow  context_menu = 0 }
                    ]
                },
            ]
        }
    }
)";

class ViewReading : public ::testing::Test {
protected:
    // Drawer classes must be known before a stream that names them is read. This runs before each
    // test, so the registration has to stand being repeated.
    void SetUp() override { RegisterDrawerClasses(); }
};

TEST_F(ViewReading, AWindowWithTwoSubviewsAndADrawerListMatchesItsGoldenDump) {
    RTemporaryResourceFile file(kWindowSource);
    // No file is passed, so resource 2000 is looked up in the current resource file, which is the
    // temporary one just made.
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 2000, {}, true);
    ASSERT_NE(root, nullptr);
    std::string dump;
    Dump(*root, 0, dump);
    // Worked values: vertical = superview gives determiner 0 in the first place, while unset
    // determiners read as 4. The cursors ibeam, watch and arrow become 3, 2 and 1. The nil subview
    // leaves no line and no gap. An explicit context_menu = 0 on 'deep' stays 0, distinct from the
    // -1 of a view that sets none. TAdornerList reads just as RDrawerList does.
    EXPECT_EQ(dump,
              "view 'WIND' at 10,20 size 200,300 det 0,4 cursor -1 help -1 menu -1 long 7\n"
              "    drawer -10 eras 'eras' owned\n"
              "    drawer 64 shared main\n"
              "    drawer 100 fram 'fram' owned\n"
              "  view 'left' at 8,8 size 50,100 det 4,4 target cursor 3 help 12 menu 300 long 0\n"
              "  view 'rite' at 8,120 size 50,100 det 4,4 hidden disabled cursor 2 help -1 menu -1 long 0\n"
              "      drawer 64 shared main\n"
              "      drawer 70 lntp 'line' owned\n"
              "    view 'deep' at 0,0 size 5,5 det 4,4 cursor 1 help -1 menu 0 long 0\n");
    // Deleting the root must free the drawers marked owned in the dump but not the shared main
    // drawer, which both lists merely point to.
    delete root;
    // The shared drawer table is as it was.
    EXPECT_EQ(gDrawerObjectTable->Count(), kSharedDrawerCount);
    // Slot 2 is what ref(2) in the source names. Comparing the pointer as well as the count shows
    // that the entry itself was not replaced.
    EXPECT_EQ(gDrawerObjectTable->At(2), gMainDrawer);
}

TEST_F(ViewReading, ContextsGoTopDownAndAfterTreeReadBottomUp) {
    RTemporaryResourceFile file(kWindowSource);
    std::vector<std::string> log;
    gPassLog = &log;
    // The views keep a pointer to this document, as the Document() check below shows, so it has to
    // outlive the tree; root is deleted before the test returns.
    RDocument context;
    RDocument* document = &context;
    RView* root = GetViewLoader().NewView(document, nullptr, 2000, {}, true);
    // Logging stops as soon as the tree is read, so nothing that happens later can add to the list
    // being compared.
    gPassLog = nullptr;
    // Both passes belong to one depth-first walk and are not two sweeps: 'left' has its "after"
    // line before 'rite' gets its context. A view can rely on its superview having a context, and
    // in AfterTreeRead on its subviews being finished.
    EXPECT_EQ(log, (std::vector<std::string>{"context WIND", "context left", "after left", "context rite",
                                             "context deep", "after deep", "after rite", "after WIND"}));
    // Subview 2 is 'rite', because the nil entry takes no number; its first subview is 'deep'. The
    // document therefore reaches the third level of the tree.
    EXPECT_EQ(root->SubviewAt(2)->SubviewAt(1)->Document(), document);
    delete root;
}

TEST_F(ViewReading, TheCursorCodesAndTheMenuField) {
    // Each pair is a stored code and the cursor id it becomes. Minus one differs by side: as a
    // code it gives id 1, as an id it is what a view without a cursor reports. The codes 0, 2 and
    // 3 map to no cursor.
    const std::pair<std::int16_t, std::int16_t> cursors[] = {{-1, 1}, {1, 3}, {4, 2}, {2, -1}, {0, -1}, {3, -1}};
    for (auto [code, id] : cursors) EXPECT_EQ(CursorIdForCode(code), id) << code;
}

TEST_F(ViewReading, CoordinatesAreScaledToTheDialogUnitsCornerAndLocationApart) {
    RTemporaryResourceFile file(R"(
        resource 'View' 1 { root = RView { location = (10, 10)  size = (20, 20) } }
        resource 'View' 2 { root = RView { location = (3, 3)  size = (3, 3) } }
        resource 'View' 3 { root = RIncludeView { location = (10, 10)  size = (20, 20)  include_offset = (16, 8) } }
    )");
    // At 8 by 16 the coordinates in the source come back unchanged, so this is the base against
    // which the larger units below are measured.
    RDialogBaseUnitsScope units(8, 16);
    struct Case {
        std::int16_t width, height, id;
        RPoint location, size;
    };
    // With 12 by 24 both units grow by one half, so 10 becomes 15 and 20 becomes 30. In the last
    // case 4.5 is cut to 4, the corner 3 + 3 = 6 becomes 9, and 9 - 4 leaves 5. Scaling the corner
    // keeps the far edge in place.
    const Case cases[] = {
        {8, 16, 1, {10, 10}, {20, 20}},
        {12, 16, 1, {10, 10}, {20, 20}},  // nothing changes unless both units grow
        {12, 24, 1, {15, 15}, {30, 30}},
        // The corner 6 becomes 9 and the location 3 becomes 4: the size is 5, not 3 scaled alone (4).
        {12, 24, 2, {4, 4}, {5, 5}},
    };
    for (const Case& c : cases) {
        // Scaling happens while the view is read, so the units have to be set before NewView; a
        // view already read is not what this checks.
        units.Set(c.width, c.height);
        RView* view = GetViewLoader().NewView(nullptr, nullptr, c.id, {}, true);
        EXPECT_EQ(view->Location(), c.location) << c.width << " x " << c.height << " id " << c.id;
        EXPECT_EQ(view->Size(), c.size) << c.width << " x " << c.height << " id " << c.id;
        delete view;
    }
    units.Set(12, 24);
    auto* include = dynamic_cast<RIncludeView*>(GetViewLoader().NewView(nullptr, nullptr, 3, {}, true));
    ASSERT_NE(include, nullptr);
    // The include offset is scaled like other coordinates: 16 and 8 times one and a half are 24
    // and 12.
    EXPECT_EQ(include->IncludeOffset(), (RPoint{24, 12}));
    delete include;
}

TEST_F(ViewReading, AnIncludeViewTakesTheIncludedTreeAtItsOffsetSizeAndIdentifier) {
    RTemporaryResourceFile file(R"(
        resource 'View' 10 {
            root = RView {
                identifier = 'host'
                size = (200, 300)
                subviews = [
                    RIncludeView { identifier = 'panl'  include_id = 11  include_offset = (30, 40)  size = (1, 1) }
                ]
            }
        }
        resource 'View' 11 {
            root = RView {
                identifier = 'incl'
                size = (80, 120)
                vertical = frame
                subviews = [ RView { identifier = 'item'  location = (5, 6)  size = (10, 10) } ]
            }
        }
    )");
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 10, {}, true);
    ASSERT_NE(root, nullptr);
    auto* include = dynamic_cast<RIncludeView*>(root->SubviewAt(1));
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->TypeCode(), kIncludeViewTypeCode);
    // The include view has no location of its own in the source, so its place comes from
    // include_offset.
    EXPECT_EQ(include->Location(), (RPoint{30, 40}));
    // The size is that of the included root, replacing the (1, 1) written on the include view. The
    // vertical determiner checked next is taken over in the same way.
    EXPECT_EQ(include->Size(), (RPoint{80, 120}));
    EXPECT_EQ(include->SizeDeterminer(0), kSizeFollowsFrame);
    // The identifier moves instead of being copied: the include view is left with four spaces and
    // the included root becomes 'panl' in place of 'incl'. A search for 'panl' thus finds the
    // included content and not the wrapper around it.
    EXPECT_EQ(include->Identifier(), RFourCharCode(FourCharCode("    ")));
    RView* included = root->FindViewById(RFourCharCode(FourCharCode("panl")));
    ASSERT_NE(included, nullptr);
    EXPECT_EQ(included->Superview(), include);
    // The offset is already spent on the include view, so the included root sits at its origin.
    // Otherwise 'item' would be shifted twice.
    EXPECT_EQ(included->Location(), (RPoint{0, 0}));
    EXPECT_EQ(included->Size(), (RPoint{80, 120}));
    EXPECT_EQ(root->FindViewById(RFourCharCode(FourCharCode("item")))->Location(), (RPoint{5, 6}));
    delete root;
}

TEST_F(ViewReading, IncludeChainsEndAtTheNestingLimitAndLeaveNothing) {
    RTemporaryResourceFile file(R"(
        resource 'View' 20 { root = RIncludeView { include_id = 21  size = (10, 10) } }
        resource 'View' 21 { root = RIncludeView { include_id = 20  size = (10, 10) } }
        resource 'View' 22 { root = RIncludeView { include_id = 22  size = (10, 10) } }
        resource 'View' 23 { root = RIncludeView { include_id = 99  size = (10, 10) } }
    )");
    // Taken after the file is made, so its own blocks are part of the baseline. The three failed
    // reads share one comparison, so a leak in any of them shows.
    const std::uint64_t baseline = BlocksInUse();
    // Resources 20 and 21 include each other and 22 includes itself. Neither read could finish
    // without a depth limit, and both end with the same error.
    EXPECT_EQ(RaisedBy([] { GetViewLoader().NewView(nullptr, nullptr, 20, {}, true); }), kErrViewNestingTooDeep);
    EXPECT_EQ(RaisedBy([] { GetViewLoader().NewView(nullptr, nullptr, 22, {}, true); }), kErrViewNestingTooDeep);
    // A missing included resource.
    EXPECT_EQ(RaisedBy([] { GetViewLoader().NewView(nullptr, nullptr, 23, {}, true); }), kErrNilPointer);
    EXPECT_EQ(BlocksInUse(), baseline);
}

// ---- The loader ------------------------------------------------------------------

TEST_F(ViewReading, TheLoaderAnswersNilOrRaisesForMissingTrees) {
    RTemporaryResourceFile file(R"(
        resource 'View' 30 { root = nil }
        resource 'View' 31 { root = RView { location = (1, 2)  size = (3, 4) } }
    )");
    RViewLoader& loader = GetViewLoader();
    // A missing resource and a tree whose root is nil both read as null at this level, without an
    // error.
    EXPECT_EQ(loader.LoadViewResource(99), nullptr);
    EXPECT_EQ(loader.ReadViewTree(nullptr, 99, {}), nullptr);
    EXPECT_EQ(loader.ReadViewTree(nullptr, 30, {}), nullptr);
    // The last argument decides how a missing tree is reported: false returns null, true raises
    // kErrNilPointer. OpenWindow has no such argument and raises, here for a root that is nil.
    EXPECT_EQ(loader.NewView(nullptr, nullptr, 99, {}, false), nullptr);
    EXPECT_EQ(RaisedBy([&] { loader.NewView(nullptr, nullptr, 99, {}, true); }), kErrNilPointer);
    EXPECT_EQ(RaisedBy([&] { loader.OpenWindow(30, nullptr); }), kErrNilPointer);
    // The views read below become subviews of this local one and are not deleted by the test; they
    // go with their superview.
    RView super;
    // The offset is added to the stored location: (1, 2) plus (100, 200) gives (101, 202). An
    // empty offset, as in the next read, leaves the location as stored.
    RView* moved = loader.NewView(nullptr, &super, 31, {100, 200}, true);
    EXPECT_EQ(moved->Superview(), &super);
    EXPECT_EQ(moved->Location(), (RPoint{101, 202}));
    RView* still = loader.NewView(nullptr, &super, 31, {}, true);
    EXPECT_EQ(still->Location(), (RPoint{1, 2}));
    EXPECT_EQ(super.SubviewCount(), 2);
    // A loader without a file of its own uses the current resource file. With that set to null as
    // well there is nowhere to look, and loading raises.
    std::unique_ptr<RViewLoader> own = MakeViewLoader();
    EXPECT_EQ(own->File(), nullptr);
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = nullptr;
    EXPECT_EQ(RaisedBy([&] { own->LoadViewResource(31); }), kErrNilPointer);
    // The temporary file is still alive here, so the global must be put back before the test ends.
    gCurrentResourceFile = saved;
}

TEST_F(ViewReading, OpenWindowFromFileSwapsTheFileInAndRestoresItOnEveryWayOut) {
    RTemporaryResourceFile other(R"(
        resource 'View' 40 { root = RView { identifier = 'othr'  size = (3, 4) } }
        resource 'View' 41 { root = RNoSuchClass { size = (3, 4) } }
        class RNoSuchClass : RView {}
    )");
    // Made after the other file, so this one is current. It holds no View resource, so the window
    // opened below can only have come from the file passed in.
    RTemporaryResourceFile current(R"( resource 'STR ' 1 { "current" } )");
    RViewLoader loader;
    RView* window = loader.OpenWindowFromFile(other.File(), 40, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Identifier(), RFourCharCode(FourCharCode("othr")));
    EXPECT_EQ(gCurrentResourceFile, current.File());
    EXPECT_EQ(loader.File(), nullptr);
    delete window;
    // Resource 41 is found, but its class is declared to the compiler alone and never registered.
    // The error thus comes in the middle of reading, when the file has been swapped in, and the
    // checks below show that both file pointers are restored.
    EXPECT_EQ(RaisedBy([&] { loader.OpenWindowFromFile(other.File(), 41, nullptr); }), kErrUnknownClass);
    EXPECT_EQ(gCurrentResourceFile, current.File());
    EXPECT_EQ(loader.File(), nullptr);
}

// ---- Damaged streams ---------------------------------------------------------------

// The bytes of one compiled View resource.
std::vector<std::uint8_t> CompiledView(const std::string& source) {
    // Compiling real source gives the tests a valid stream to cut or patch. The first View entry
    // is returned, or an empty vector if the source has none, so callers should pass a source with
    // a single view.
    rescomp::RResourceCompiler compiler;
    compiler.AddStandardTemplates();
    compiler.AddSource(source, "view.rdef");
    for (rescomp::RResourceEntry& entry : compiler.Compile())
        if (entry.type == kViewResourceType) return entry.data;
    return {};
}

// Wraps bytes as a resource without going through the compiler, so damaged data reaches the loader
// unaltered. The id is fixed at 50, whatever id the source had, and readers must ask for that.
std::vector<rescomp::RResourceEntry> RawView(std::vector<std::uint8_t> data) {
    rescomp::RResourceEntry entry;
    entry.type = kViewResourceType;
    entry.id = 50;
    entry.data = std::move(data);
    return {entry};
}

// Returns the offset of the first match, or npos if the text is absent. Callers add field widths
// to the result, so the text has to be in the data.
std::size_t Find(const std::vector<std::uint8_t>& data, const std::string& text) {
    auto at = std::search(data.begin(), data.end(), text.begin(), text.end());
    return at == data.end() ? std::string::npos : std::size_t(at - data.begin());
}

TEST_F(ViewReading, EveryTruncationOfAStreamFailsWithMinusOneAndLeavesNothing) {
    const std::vector<std::uint8_t> whole = CompiledView(std::string(kWindowSource));
    // Guards the loop below: an empty or tiny stream would let the test pass after trying next to
    // nothing.
    ASSERT_GT(whole.size(), 100u);
    for (std::size_t n = 2; n < whole.size(); ++n) {
        {
            RTemporaryResourceFile file(RawView({whole.begin(), whole.begin() + std::ptrdiff_t(n)}));
            std::optional<std::int16_t> raised;
            {
                // Counted after the file is made and compared before it is destroyed, so the
                // difference is what the read alone left behind.
                const std::uint64_t before = BlocksInUse();
                // The result is deleted inside the call, so a read that unexpectedly succeeds
                // fails on the error code and is not reported as a leak too. Deleting null does
                // nothing.
                raised = RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); });
                EXPECT_EQ(BlocksInUse(), before) << "cut at " << n;
            }
            // A cut between the two tag bytes of the root reads no object at all.
            EXPECT_TRUE(raised == kErrGeneral || (n < 4 && raised == kErrNilPointer)) << "cut at " << n;
        }
    }
}

TEST_F(ViewReading, AFailingAllocationAtEveryStepLeavesNothing) {
    RTemporaryResourceFile file(kWindowSource);
    // How many allocations a whole read makes.
    const std::uint64_t start = MemTestAllocationCount();
    delete GetViewLoader().NewView(nullptr, nullptr, 2000, {}, true);
    const std::uint64_t steps = MemTestAllocationCount() - start;
    // The loop runs once for each counted allocation, so a count near zero would mean the failures
    // were hardly tried.
    ASSERT_GT(steps, 10u);
    for (std::uint64_t skip = 0; skip < steps; ++skip) {
        const std::uint64_t before = BlocksInUse();
        std::optional<std::int16_t> raised;
        // Lets the first skip allocations through and fails the next one: 0 fails the very first,
        // steps - 1 the last one counted.
        MemTestFailAllocations(skip, 1);
        raised = RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 2000, {}, true); });
        // Cleared before the checks and the next round, so a failure that was not used up cannot
        // strike an allocation outside the read.
        MemTestClearAllocationFailures();
        // A read that completes is accepted as well as one that runs out of memory; the block
        // count has to match in both cases.
        EXPECT_TRUE(raised == kErrNoMemory || raised == kNothingRaised) << "allocation " << skip;
        EXPECT_EQ(BlocksInUse(), before) << "allocation " << skip;
    }
}

TEST_F(ViewReading, DamagedEntriesAreRefusedAndLeaveNothing) {
    const std::string plain = "resource 'View' 50 { root = RView { size = (5, 5) } }";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::int16_t error;
    };
    std::vector<Case> cases;
    cases.push_back({"a class name nobody registered",
                     CompiledView("class RNobody : RView {}  resource 'View' 50 { root = RNobody { size = (1, 1) } }"),
                     kErrUnknownClass});
    cases.push_back({"a signature nobody registered",
                     CompiledView("class RNoSig : RView signature 'zzzz' {}"
                                  "resource 'View' 50 { root = signature('zzzz', { size = (1, 1) }) }"),
                     kErrUnknownSignature});
    // The signature itself is known, but the class it stands for is not registered. The error is
    // therefore kErrUnknownClass, unlike the unknown signature in the case above.
    cases.push_back({"a drawer signature whose class is missing",
                     CompiledView("class TPrintAdorner : RDrawer signature 'prnt' {}"
                                  "resource 'View' 50 { root = RView { size = (1, 1)"
                                  "  drawers = RDrawerList { drawers = [(3, signature('prnt'))] } } }"),
                     kErrUnknownClass});
    {
        // The root entry's length ends inside the class name.
        std::vector<std::uint8_t> data = CompiledView(plain);
        // These four bytes are the entry's length, highest byte first. Set to 3, it stops short of
        // the five letters of RView.
        data[8] = data[9] = data[10] = 0;
        data[11] = 3;
        cases.push_back({"a class name longer than its entry", data, kErrGeneral});
    }
    {
        // The subview count is the stream's last field.
        std::vector<std::uint8_t> data = CompiledView(plain);
        // 0x7FFF is the largest positive 16-bit count, so it passes as a valid number and the read
        // has to fail when the data runs out.
        data[data.size() - 2] = 0x7F;
        data[data.size() - 1] = 0xFF;
        cases.push_back({"a subview count of 32767 with little data", data, kErrGeneral});
    }
    {
        std::vector<std::uint8_t> data =
            CompiledView("resource 'View' 50 { root = RView { size = (1, 1)  behaviors = [nil] } }");
        // Find lands on the root's class name, and the widths add up to 14 bytes from there to the
        // 16-bit behavior count.
        const std::size_t at = Find(data, "RView") + 5 + 4 + 1 + 4;  // name, identifier, enabled, frequency
        data[at] = 0x7F;
        data[at + 1] = 0xFF;
        cases.push_back({"a behavior count of 32767 with little data", data, kErrGeneral});
    }
    {
        std::vector<std::uint8_t> data = CompiledView(
            "resource 'View' 50 { root = RView { size = (1, 1)  drawers = RDrawerList { drawers = [(1, ref(2))] } } }");
        // The count starts 11 + 8 = 19 bytes after the start of the class name. It is 32 bits
        // wide, and the bytes written below make it 0x1000, or 4096, where the data holds one
        // entry.
        const std::size_t at = Find(data, "RDrawerList") + 11 + 8;  // name, the three dropped fields
        data[at] = 0;
        data[at + 1] = 0;
        data[at + 2] = 0x10;
        data[at + 3] = 0;
        cases.push_back({"a drawer count beyond the data", data, kErrGeneral});
    }
    // RDrawerList is a registered class and reads without trouble; it is refused for its type. The
    // object already made must be freed, which the block count checks.
    cases.push_back({"a subview that is no view",
                     CompiledView("resource 'View' 50 { root = RView { size = (1, 1)  subviews = [RDrawerList] } }"),
                     kErrGeneral});
    cases.push_back({"a root that is no view", CompiledView("resource 'View' 50 { root = RDrawerList }"), kErrGeneral});
    // The first drawer is valid and already read when the second is refused, so the failure has to
    // free the good drawer along with the bad object.
    cases.push_back({"a drawer that is no drawer",
                     CompiledView("resource 'View' 50 { root = RView { size = (1, 1)"
                                  "  drawers = RDrawerList { drawers = [(1, RLineTopDrawer), (2, RGDState)] } } }"),
                     kErrGeneral});
    for (const Case& c : cases) {
        RTemporaryResourceFile file(RawView(c.data));
        const std::uint64_t before = BlocksInUse();
        EXPECT_EQ(RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); }), c.error) << c.what;
        EXPECT_EQ(BlocksInUse(), before) << c.what;
    }
}

TEST_F(ViewReading, ABackReferenceAmongTheBehaviorsIsNoneAndLeavesTheSharedDrawer) {
    // Inside a drawer list the shared drawers are current: a behavior entry
    // naming one must neither chain it nor delete it.
    RTemporaryResourceFile file(R"(
        resource 'View' 61 {
            root = RView {
                size = (1, 1)
                drawers = RDrawerList {
                    drawers = [(1, RView { size = (1, 1)  behaviors = [ref(2)] })]
                }
            }
        }
    )");
    // Kept so that the slot can be compared by pointer afterwards: a count alone would not show a
    // drawer that was freed while still listed.
    RObject* second = gDrawerObjectTable->At(2);
    const auto blocks = [] {
        const RMemStatistics statistics = MemGetStatistics();
        return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
    };
    const auto before = blocks();
    // The error comes from the outer entry: a view stands where a drawer belongs. It is read in
    // full first, behaviors included, which is how ref(2) is met while the shared drawers are
    // current.
    EXPECT_EQ(RTryCatch([] { delete GetViewLoader().NewView(nullptr, nullptr, 61, {}, true); }), kErrGeneral);
    // Nothing left behind and nothing freed that the table still names.
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(gDrawerObjectTable->Count(), kSharedDrawerCount);
    EXPECT_EQ(gDrawerObjectTable->At(2), second);
}

TEST_F(ViewReading, BackReferencesReachOnlyTheSharedDrawers) {
    RTemporaryResourceFile file(R"(
        resource 'View' 60 {
            root = RView {
                size = (1, 1)
                drawing_environment = ref(2)
                drawers = RDrawerList {
                    drawers = [(1, ref(0)), (2, ref(5)), (3, ref(99)), (4, RLineTopDrawer { owned = 0 }),
                               (5, ref(8)), (6, ref(2)), (7, ref(3))]
                }
                subviews = [ref(1), RView { size = (1, 1)  drawers = ref(1) }]
            }
        }
    )");
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 60, {}, true);
    ASSERT_NE(root, nullptr);
    RDrawerList* list = root->Drawers();
    ASSERT_NE(list, nullptr);
    // Of the seven entries, the references 0, 5, 99 and 8 name nothing usable and are dropped
    // together with their phases. Phases 4, 6 and 7 remain, so the first entry has phase 4.
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->PhaseAt(1), 4);
    EXPECT_TRUE(list->DrawerAt(1)->IsOwned());  // made by the list: its view frees it
    // References resolve to the shared objects themselves and not to copies: 2 is the main drawer
    // and 3 the erase drawer.
    EXPECT_EQ(list->DrawerAt(2), gMainDrawer);
    EXPECT_EQ(list->DrawerAt(3), gEraseDrawer);
    // Back-references where the reader would own the object read as nil.
    EXPECT_EQ(root->SubviewCount(), 1);
    // This is the second entry of the source list; ref(1) before it left no subview, so it became
    // number 1. Its own drawers = ref(1) gave it no list, although the view itself is read
    // normally.
    EXPECT_EQ(root->SubviewAt(1)->Drawers(), nullptr);
    EXPECT_EQ(gDrawerObjectTable->Count(), kSharedDrawerCount);
    delete root;
    // Being listed in a view does not mark a shared drawer as owned, in contrast to the line
    // drawer above. If it did, deleting the root would free an object that other views still use.
    EXPECT_FALSE(gMainDrawer->IsOwned());
}

}  // namespace view_reading_tests
