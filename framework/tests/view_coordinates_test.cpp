// View resources whose coordinates a 16-bit window system could never hold
// are damaged data (-1, nothing left behind); the sums of view geometry that
// can still leave 32 bits saturate instead of overflowing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/control.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/table_view.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"

namespace view_coordinates_tests {

using window_testing::RWindowBed;

class ViewCoordinates : public ::testing::Test {
protected:
    ViewCoordinates() {
        RegisterWindowUnit();
        RegisterControlUnit();
        RegisterDialogItemUnit();
    }
    RWindowBed bed;
};

std::vector<std::uint8_t> ReproducerBytes(const std::string& name) {
    const std::string path = std::string(KESTRIN_SOURCE_DIR) + "/fuzz/seeds/framework_resources_fuzzer/" + name;
    std::vector<std::uint8_t> bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(in);
    }
    return bytes;
}

// The fuzz target's reproducers (its first byte, 14, names the View type; the
// rest is the resource). Each overflowed a signed sum of 32-bit fields read as
// they came: GetFrameRect (location and size 0x84848484), the button's
// standard width over its margins, a table's frame, and the move by a view's
// offset.
TEST_F(ViewCoordinates, TheFuzzReproducersFailAsDamagedDataAndLeaveNothing) {
    // The first pass sets up for good what a first window read does (the
    // window list's storage); the second counts the blocks.
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* name :
             {"fault-view-frame", "fault-button-margins", "fault-table-frame", "fault-view-offset-move"}) {
            std::vector<std::uint8_t> bytes = ReproducerBytes(name);
            ASSERT_GT(bytes.size(), 1u) << name;
            ASSERT_EQ(bytes[0], 14) << name;
            bytes.erase(bytes.begin());
            RTemporaryResourceFile file(RawView(bytes));
            const std::uint64_t before = BlocksInUse();
            EXPECT_EQ(RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, false); }), kErrGeneral)
                << name;
            if (pass == 1) {
                EXPECT_EQ(BlocksInUse(), before) << name;
            }
        }
    }
}

TEST_F(ViewCoordinates, FieldsOutsideSixteenBitsAreRefusedAndTheLimitsRead) {
    struct Case {
        const char* what;
        const char* fields;
        std::optional<std::int16_t> error;
    };
    const Case cases[] = {
        {"a location below -32768", "RView { location = (-32769, 0)  size = (1, 1) }", kErrGeneral},
        {"a location above 32767", "RView { location = (0, 32768)  size = (1, 1) }", kErrGeneral},
        {"a negative size", "RView { size = (-1, 1) }", kErrGeneral},
        {"a size above 32767", "RView { size = (1, 32768) }", kErrGeneral},
        {"a size of 0x84848484", "RView { size = (-2071690108, 1) }", kErrGeneral},
        {"the limits", "RView { location = (-32768, 32767)  size = (0, 32767) }", kNothingRaised},
        {"a control margin above 32767", "RControl { size = (10, 10)  margins = { top = 32768 } }", kErrGeneral},
        {"a negative control margin", "RControl { size = (10, 10)  margins = { left = -32768 } }", kNothingRaised},
        {"a button margin of 0x7FFFFFFF",
         "signature('butn', { size = (20, 60)  margins = { right = 2147483647 } })", kErrGeneral},
        {"an include offset below -32768", "RIncludeView { size = (1, 1)  include_offset = { v = -40000 } }",
         kErrGeneral},
        {"a scroll view's negative content", "RScrollView { size = (10, 10)  content = { v = -1 } }", kErrGeneral},
        {"a scroll view's bar margin above 32767",
         "RScrollView { size = (10, 10)  bar_margins = { bottom = 99999 } }", kErrGeneral},
    };
    for (const Case& c : cases) {
        RTemporaryResourceFile file(RawView(CompiledView(std::string("resource 'View' 50 { root = ") + c.fields + " }")));
        const std::uint64_t before = BlocksInUse();
        EXPECT_EQ(RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); }), c.error) << c.what;
        EXPECT_EQ(BlocksInUse(), before) << c.what;
    }
    // Inside a tree, the failing subview goes with the whole tree.
    RTemporaryResourceFile file(RawView(CompiledView(
        "resource 'View' 50 { root = RView { size = (100, 100)"
        "  subviews = [RView { size = (5, 5) }, RView { location = (70000, 0)  size = (5, 5) }] } }")));
    const std::uint64_t before = BlocksInUse();
    EXPECT_EQ(RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 50, {}, true); }), kErrGeneral);
    EXPECT_EQ(BlocksInUse(), before);
}

TEST_F(ViewCoordinates, FramesFarOutSaturateInsteadOfOverflowing) {
    auto* view = new RView;
    bed.window->AddSubview(view);
    // GetFrameRect and MoveToPoint: location + size.
    view->MoveResize({0, 0, 100, 100}, false);
    view->MoveToPoint({INT32_MAX - 10, INT32_MIN}, false);
    RRect frame;
    view->GetFrame(frame);
    // The far edge held at the limit, the size is what is left below it.
    EXPECT_EQ(frame, (RRect{INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 100}));
    EXPECT_EQ(view->Size(), (RPoint{10, 100}));
    // MoveResize: the size of a frame wider than 32 bits.
    view->MoveResize({INT32_MIN, 0, INT32_MAX, 10}, false);
    EXPECT_EQ(view->Size(), (RPoint{INT32_MAX, 10}));
    // RecalcFrame: the superview's height added to a top far down.
    view->SetSizeDeterminer(0, kSizeFromSuperview);
    view->MoveResize({INT32_MAX - 5, 0, INT32_MAX - 4, 10}, false);
    view->RecalcFrameTree();
    view->GetFrame(frame);
    EXPECT_EQ(frame.top, INT32_MAX - 5);
    EXPECT_EQ(frame.bottom, INT32_MAX);
}

TEST_F(ViewCoordinates, TheLoadersOffsetMoveSaturates) {
    RTemporaryResourceFile file("resource 'View' 50 { root = RView { location = (30000, 0)  size = (20, 20) } }");
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 50, {INT32_MAX - 30010, 5}, true);
    ASSERT_NE(root, nullptr);
    RRect frame;
    root->GetFrame(frame);
    EXPECT_EQ(frame, (RRect{INT32_MAX - 10, 5, INT32_MAX, 25}));
    delete root;
}

TEST_F(ViewCoordinates, AControlsContentAndATablesFrameSaturate) {
    RTemporaryResourceFile file(
        "resource 'View' 50 { root = RControl { size = (10, 10)  margins = { top = -32768  bottom = -32768 } } }");
    auto* control = dynamic_cast<RControl*>(GetViewLoader().NewView(nullptr, bed.window, 50, {}, true));
    ASSERT_NE(control, nullptr);
    // The content lies outside the extent by the negative margins, the bottom
    // held at the 32-bit limit.
    control->SetLocalOrigin({-(INT32_MAX - 20), 0}, false);
    RRect content;
    control->ContentRect(content);
    EXPECT_EQ(content, (RRect{INT32_MAX - 20 - 32768, 0, INT32_MAX, 10}));

    auto* table = new RTableView;
    table->InitTable(nullptr, bed.window, {0, 0}, {0, 0}, kSizeKept, kSizeKept, 3, 2, 20, 30, false, false, 0, 0,
                     false);
    table->MoveToPoint({INT32_MAX - 30, INT32_MAX - 100}, false);
    RRect frame;
    table->GetFrame(frame);
    EXPECT_EQ(frame, (RRect{INT32_MAX - 30, INT32_MAX - 100, INT32_MAX, INT32_MAX - 40}));
}

}  // namespace view_coordinates_tests
