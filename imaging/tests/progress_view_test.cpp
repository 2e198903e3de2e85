// The image window's progress bar: the values it keeps, when it draws, and
// the segment and bar layouts as the test port records the fills.
#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "framework/platform/look_and_feel.h"
#include "imaging/process/progress_view.h"
#include "imaging/tests/process_test_support.h"

namespace {

// Done has a ceiling of 32,767, while the total may stay above it: 32,767 of 65,535 is stored as
// given. A done beyond the total, or 0 of 0, is stored as 0 of 32,767, so 32,768 of 100 ends as a
// reset and not as a scaled pair.
TEST(ProgressView, SetProgressScalesResetsAndStores) {
    struct Case {
        std::int32_t done, total, storedDone, storedTotal;
    };
    // 70,000/140,000 halves twice: 35,000 is still above 32,767.
    const Case cases[] = {
        {70000, 140000, 17500, 35000}, {5, 3, 0, 32767},       {0, 0, 0, 32767},
        {32767, 65535, 32767, 65535},  {32768, 100, 0, 32767}, {100, 200, 100, 200},
    };
    RProgressBed bed;
    TProgressView* view = bed.AddProgressView(nullptr, 0, 104);
    // A new view starts at 0 of 65,535, which differs from the 0 of 32,767 that a reset leaves.
    EXPECT_EQ(view->Done(), 0);
    EXPECT_EQ(view->Total(), 65535);
    for (const Case& c : cases) {
        view->SetProgress(c.done, c.total);
        EXPECT_EQ(view->Done(), c.storedDone) << c.done << "/" << c.total;
        EXPECT_EQ(view->Total(), c.storedTotal) << c.done << "/" << c.total;
    }
}

TEST(ProgressView, DrawsOnlyWhenTheValuesChangeAndGivesTheFocusBack) {
    RProgressBed bed;
    TProgressView* view = bed.AddProgressView(nullptr, 0, 104);
    TProgressView* other = bed.AddProgressView(nullptr, 40, 104);
    // The other bar takes the focus first, so that the check after the draw can tell whether
    // SetProgress handed it back.
    ASSERT_TRUE(other->Focus(true));
    bed.TakeLogLines();
    view->SetProgress(10, 20);
    EXPECT_FALSE(bed.TakeFills().empty());
    EXPECT_EQ(gFocusedView, other);
    view->SetProgress(10, 20);
    // This counts every logged call, not just the fills, so any drawing for an unchanged pair
    // fails here.
    EXPECT_EQ(bed.TakeLogLines(), 0u);
    // Back to 0: erased, no bar.
    view->SetProgress(0, 20);
    EXPECT_TRUE(bed.TakeFills().empty());
    EXPECT_EQ(view->Done(), 0);
}

TEST(ProgressView, SegmentsAndBarsAsFilled) {
    struct Case {
        const char* what;
        bool segmented;
        std::int32_t done, total;
        std::vector<std::string> fills;
    };
    // Ten segments, 8 wide with gaps of 2, fill the 104 wide bar from 2 to 100; segment 3 spans 32
    // to 40.
    std::vector<std::string> all;
    for (int i = 0; i < 10; ++i)
        all.push_back("FillRectColor 2 " + std::to_string(2 + 10 * i) + " 18 " + std::to_string(10 + 10 * i) +
                      " 0000 0000 8000");
    const std::vector<std::string> half(all.begin(), all.begin() + 5);
    const Case cases[] = {
        {"segmented, done", true, 500, 500, all},
        {"segmented, half", true, 250, 500, half},
        {"segmented, too little for a segment", true, 1, 500, {}},
        {"bar, half", false, 250, 500, {"FillRectColor 1 1 19 51 0000 0000 8000"}},
        {"bar, done", false, 500, 500, {"FillRectColor 1 1 19 103 0000 0000 8000"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new view at 0, so its fills cannot depend on the values of the case
        // before.
        RProgressBed bed;
        TProgressView* view = bed.AddProgressView(nullptr, 0, 104);
        LookAndFeel().segmentedProgress = c.segmented ? 1 : 0;
        bed.TakeLogLines();
        view->SetProgress(c.done, c.total);
        EXPECT_EQ(bed.TakeFills(), c.fills) << c.what;
    }
    // The last case leaves segmentedProgress at 0 in settings that outlive the bed; initialising
    // them again keeps that from later tests.
    InitLookAndFeel();
}

TEST(ProgressView, AbortRequestedAsksTheDocumentOnce) {
    RProgressBed bed;
    RJobDocument document;
    TProgressView* view = bed.AddProgressView(&document, 0, 104);
    EXPECT_FALSE(view->AbortRequested());
    document.abortRequested = true;
    EXPECT_TRUE(view->AbortRequested());
    EXPECT_FALSE(view->AbortRequested());
    // Neither this view nor its window has a document as context, so there is nobody to ask and
    // the call raises -5.
    TProgressView* orphan = bed.AddProgressView(nullptr, 40, 104);
    EXPECT_EQ(RTryCatch([&] { orphan->AbortRequested(); }), -5);
}

}  // namespace
