// The preview of a stroke file: five strokes of the definition rasterized by
// the current editing view into a 480 x 32 "EM" block.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/memory_stream.h"
#include "core/seams.h"
#include "drawing/format/stroke_file.h"
#include "drawing/geom/view_transform.h"
#include "drawing/image/preview_codec.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/draw_test_support.h"
#include "drawing/tests/model_test_support.h"
#include "render/dib24.h"
#include "render/view_drawing.h"

namespace {

// The seam replacements below are plain functions with no fixture argument, so the fixture hands
// them its view and drawing through these two pointers.
ViewTransform* gPreviewView = nullptr;
TEditingViewDrawing* gPreviewDrawing = nullptr;
ViewTransform* PreviewCurrentView() { return gPreviewView; }
// Compares by pointer: a view other than the installed one has no drawing.
TEditingViewDrawing* PreviewDrawingOf(ViewTransform* view) { return view == gPreviewView ? gPreviewDrawing : nullptr; }

std::unique_ptr<StrkDefComp> PreviewDefinition() {
    const std::string text = Golden("stroke_plain.fbs");
    RMemoryStream s(text.c_str());
    return ReadStrokeFile(s);
}

// The columns from x0 to x1 of a decoded preview holding a pixel that is
// not white.
int InkedColumns(const xDib& dib, std::int32_t x0, std::int32_t x1) {
    // A column counts once however many of its pixels are inked; the inner loop stops at the first
    // one.
    int n = 0;
    for (std::int32_t x = x0; x < x1; ++x) {
        bool inked = false;
        for (std::int32_t y = 0; y < dib.height && !inked; ++y) {
            // Three bytes a pixel, counted from the top row. For y = 2 and x = 5, p lies two row
            // steps and 15 bytes past topRow.
            const std::uint8_t* p = dib.topRow + static_cast<std::ptrdiff_t>(y) * dib.rowStep + 3 * x;
            inked = p[0] != 255 || p[1] != 255 || p[2] != 255;
        }
        n += inked;
    }
    return n;
}

}  // namespace

class StrokePreview : public ResourcesTest {
  protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        gPreviewView = &view_;
        gPreviewDrawing = &drawing_;
    }
    void TearDown() override {
        gPreviewView = nullptr;
        gPreviewDrawing = nullptr;
        ResourcesTest::TearDown();
    }
    ViewTransform view_;
    TEditingViewDrawing drawing_;
    // Declared after view_ and drawing_, so the overrides are destroyed before the objects that
    // their functions hand out.
    RSeamOverride<seam::CurrentEditingViewFn> current_{seam::CurrentEditingView, PreviewCurrentView};
    RSeamOverride<seam::EditingViewDrawingFn> drawingOf_{seam::EditingViewDrawing, PreviewDrawingOf};
};

TEST_F(StrokePreview, FiveStrokesInAReducedTextBlock) {
    std::unique_ptr<StrkDefComp> definition = PreviewDefinition();
    ASSERT_NE(definition, nullptr);
    RMemoryStream out;
    DrawStrokePreview(out, *definition);
    const std::string block = out.Text();
    // rfind with position 0 is a prefix test. 46080 equals 480 * 32 * 3.
    ASSERT_EQ(block.rfind("EM\n480 32\n%ALcode: 46080\n", 0), 0u) << block.substr(0, 40);
    RMemoryStream in(block.c_str());
    std::unique_ptr<xDib> picture = ReadPreviewImage(in);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 480);
    EXPECT_EQ(picture->height, 32);
    // One point a pixel: each stroke in its own 96 columns, shorter from left
    // to right.
    int previous = 97;
    // Starting at 97, one more than the 96 columns of a slot, lets the first stroke fill its slot
    // completely and still pass the comparison. The slots are 0 to 95, 96 to 191 and so on up to
    // 479.
    for (int i = 0; i < 5; ++i) {
        const int columns = InkedColumns(*picture, 96 * i, 96 * i + 96);
        EXPECT_GT(columns, 0) << i;
        EXPECT_LT(columns, previous) << i;
        previous = columns;
    }

    // The whole file with its preview reads back to the definition.
    const std::string file = "%FBS:s1\n" + block + Golden("default_stroke.txt");
    // The reader has to get past the preview block to reach the definition; a wrong length there
    // would spoil the text compared below.
    RMemoryStream whole(file.c_str());
    std::unique_ptr<StrkDefComp> back = ReadStrokeFile(whole);
    ASSERT_NE(back, nullptr);
    RMemoryStream text;
    back->Write(text);
    EXPECT_EQ(text.Text(), Golden("default_stroke.txt"));
}

TEST_F(StrokePreview, NothingWithoutAnEditingView) {
    std::unique_ptr<StrkDefComp> definition = PreviewDefinition();
    ASSERT_NE(definition, nullptr);
    // Undoes what SetUp installed. The definition is still valid, so the empty output is due to
    // the absent view alone.
    gPreviewView = nullptr;
    RMemoryStream out;
    DrawStrokePreview(out, *definition);
    EXPECT_EQ(out.Text(), "");
}
