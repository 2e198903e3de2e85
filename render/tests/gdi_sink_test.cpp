// The GDI sink: flattened plain paths, compound paths as even-odd fills with
// their subpaths outlined, clipping groups (nested ones clipped by both
// clips), the abstract polygon operations and the state layer's recordings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/format/tagged_attr.h"
#include "render/gdi_sink.h"
#include "render/tests/gdi_clipper_support.h"

using namespace gdi_test;

namespace {

// Drives a TGdiSink with small paths and checks which polygon operations come out, in which order
// and with what area. The recording subclass overrides the three polygon operations, so
// flattening, scaling, clipping and gradient expansion still run in the base class and just their
// results are stored. A test opens a document, sends paths inside or outside object brackets, then
// reads the stored calls. Coordinates are 16.16 fixed point, so 0x10000 stands for one unit. Areas
// are compared because the clipper's cut lines make exact vertex lists a poor measure.
struct PolygonCall {
    std::string kind;  // "draw", "fill" or "stroke"
    GdiPolygon polygon;
};

class RecordingGdiSink : public TGdiSink {
public:
    void DrawPolygon(const GdiPolygon& polygon) override { calls.push_back({"draw", polygon}); }
    void FillPolygon(const GdiPolygon& polygon) override { calls.push_back({"fill", polygon}); }
    void StrokePolyline(const GdiPolygon& polygon) override { calls.push_back({"stroke", polygon}); }

    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const PolygonCall& call : calls) kinds.push_back(call.kind);
        return kinds;
    }
    // Sums absolute areas, so polygons of opposite winding add up instead of cancelling.
    // Overlapping polygons count twice, and a kind that never occurred gives 0.
    double AreaOf(const std::string& kind) const {
        double area = 0;
        for (const PolygonCall& call : calls) {
            if (call.kind == kind) area += std::fabs(SignedArea(call.polygon));
        }
        return area;
    }

    std::vector<PolygonCall> calls;
};

TObjectAttr Bracket(std::uint32_t mode) {
    TObjectAttr attributes;
    attributes.mode = mode;
    return attributes;
}

// Sends four corners with three LineTo calls and leaves the last side to be closed implicitly. The
// default style names no gradient, so no recording starts because of it.
void Rect(TDrawingSink& sink, double x0, double y0, double x1, double y1) {
    const TPaintStyle style;
    sink.MoveTo(P(x0, y0), style);
    sink.LineTo(P(x0, y1));
    sink.LineTo(P(x1, y1));
    sink.LineTo(P(x1, y0));
    sink.EndPath();
}

}  // namespace

TEST(GdiSinkTest, APlainPathIsOneFlattenedPolygonInOutputCoordinates) {
    RecordingGdiSink sink;
    // Scale is applied before the offset: x = 50 becomes 50 * 2 + 10 = 110, whereas the other
    // order would give 120. The end points checked below depend on this.
    sink.SetScale(RFixed(2 * 0x10000));
    sink.SetOffset(RFixed(10 * 0x10000), RFixed(0));
    sink.BeginDocument(TBoundsAttr{});
    sink.MoveTo(P(0, 0), TPaintStyle{});
    sink.CurveTo(P(0, 50), P(50, 50), P(50, 0));
    sink.LineTo(P(0, 0));
    sink.EndPath();
    sink.EndDocument();
    // An ASSERT, because calls[0] is read next and must exist.
    ASSERT_EQ(sink.Kinds(), std::vector<std::string>{"draw"});
    const GdiPolygon& polygon = sink.calls[0].polygon;
    EXPECT_GT(polygon.size(), 6u);  // the curve arrives as many flat pieces
    EXPECT_TRUE(polygon.front() == P(10, 0));
    // The last but one point is the end of the curve, (50, 0) mapped to (110, 0); the last is the
    // explicit LineTo back to the start.
    EXPECT_TRUE(polygon[polygon.size() - 2] == P(110, 0));
    EXPECT_TRUE(polygon.back() == P(10, 0));
}

TEST(GdiSinkTest, ACompoundPathFillsItsEvenOddRegionAndOutlinesItsSubpaths) {
    RecordingGdiSink sink;
    sink.BeginDocument(TBoundsAttr{});
    sink.BeginObject(Bracket(kObjectCompoundPath));
    Rect(sink, 0, 0, 10, 10);
    Rect(sink, 3, 3, 7, 7);
    sink.EndObject();
    // Nothing is filled or stroked subpath by subpath: both fills come before both outlines, and
    // no "draw" appears.
    EXPECT_EQ(sink.Kinds(), (std::vector<std::string>{"fill", "fill", "stroke", "stroke"}));
    // The even-odd rule leaves the inner square empty: 10 * 10 - 4 * 4 = 84. Filling both squares
    // whole would give 116, the sum expected of the outlines.
    EXPECT_NEAR(sink.AreaOf("fill"), 84, 1e-2);  // the ring as two keyhole-cut polygons
    EXPECT_NEAR(sink.AreaOf("stroke"), 116, 1e-2);  // both squares as they were drawn
}

TEST(GdiSinkTest, AClippingGroupDrawsItsClipThenTheContentsCutByIt) {
    RecordingGdiSink sink;
    sink.BeginDocument(TBoundsAttr{});
    sink.BeginObject(Bracket(kObjectClipGroup));
    Rect(sink, 2, 2, 6, 6);  // the clip, drawn in its own style
    // The first path of the group becomes the clip as soon as its EndPath returns, so the paths
    // that follow are cut by it.
    EXPECT_TRUE(sink.IsClipActive());
    Rect(sink, 0, 0, 10, 10);
    Rect(sink, 20, 20, 30, 30);  // entirely outside: nothing
    sink.EndObject();
    EXPECT_FALSE(sink.IsClipActive());
    // The first pair is the clip itself and the second pair is the cut square. The square at
    // 20..30 adds no call, not even an empty polygon.
    EXPECT_EQ(sink.Kinds(), (std::vector<std::string>{"fill", "stroke", "fill", "stroke"}));
    // calls[2] is the fill of the 10 by 10 square after cutting; what remains is the clip's own
    // area, 4 * 4 = 16.
    EXPECT_NEAR(std::fabs(SignedArea(sink.calls[2].polygon)), 16, 1e-2);
    // After the group, paths are drawn whole again.
    Rect(sink, 0, 0, 1, 1);
    EXPECT_EQ(sink.calls.back().kind, "draw");
    EXPECT_FALSE(sink.ClipFailed());
}

TEST(GdiSinkTest, NestedClipsClipByBothAndTheOuterComesBack) {
    RecordingGdiSink sink;
    sink.BeginDocument(TBoundsAttr{});
    sink.BeginObject(Bracket(kObjectClipGroup));
    Rect(sink, 0, 0, 10, 10);
    sink.BeginObject(Bracket(kObjectClipGroup));
    Rect(sink, 5, 5, 15, 15);  // cut by the outer clip: 5..10
    // Drops the calls made by drawing the two clips, so the area below comes from the next path
    // alone.
    sink.calls.clear();
    // Large enough to cover both clips, so the filled area equals the area of the active clip: 5 *
    // 5 = 25 here and 10 * 10 = 100 once the inner group has ended.
    Rect(sink, -20, -20, 20, 20);
    EXPECT_NEAR(sink.AreaOf("fill"), 25, 1e-2);
    sink.EndObject();
    sink.calls.clear();
    Rect(sink, -20, -20, 20, 20);  // the outer clip alone again
    EXPECT_NEAR(sink.AreaOf("fill"), 100, 1e-2);
    sink.EndObject();
    sink.calls.clear();
    Rect(sink, -20, -20, 20, 20);
    // With both groups closed the path is passed on as a single "draw" again instead of a fill and
    // a stroke.
    EXPECT_EQ(sink.Kinds(), std::vector<std::string>{"draw"});
}

TEST(GdiSinkTest, ACompoundPathInsideAClipIsFilledByTheEvenOddRule) {
    RecordingGdiSink sink;
    sink.BeginDocument(TBoundsAttr{});
    sink.BeginObject(Bracket(kObjectClipGroup));
    Rect(sink, 0, 0, 5, 10);
    sink.calls.clear();
    sink.BeginObject(Bracket(kObjectCompoundPath));
    Rect(sink, 0, 0, 10, 10);
    // The clip ends at x = 5, so just the part of this hole from x = 3 to 5 and y = 3 to 7 counts,
    // an area of 2 * 4 = 8.
    Rect(sink, 3, 3, 7, 7);
    sink.EndObject();
    // The left half of the ring: 50 − 8.
    EXPECT_NEAR(sink.AreaOf("fill"), 42, 1e-2);
    sink.EndObject();
}

TEST(GdiSinkTest, AnEndPathWithoutASubpathChangesNothing) {
    RecordingGdiSink sink;
    sink.BeginDocument(TBoundsAttr{});
    sink.EndPath();
    EXPECT_EQ(sink.ElementCount(), 0);
    EXPECT_TRUE(sink.calls.empty());
}

TEST(GdiSinkTest, ThePolygonOperationsAreAbstract) {
    // The base class can be instantiated, so a missing override shows up when a polygon is drawn,
    // as a failure and not as a compile error.
    TGdiSink sink;
    sink.BeginDocument(TBoundsAttr{});
    std::int16_t error = 0;
    // The second lambda runs if the first one fails and copies the error out of the frame. Had
    // nothing failed, error would keep its 0 and the check below would not pass.
    RGuarded([&] { Rect(sink, 0, 0, 1, 1); }, [&](RFailureFrame& frame) { error = frame.error; });
    EXPECT_EQ(error, kErrAbstractCall);
}

TEST(GdiSinkTest, NothingIsDrawnWhileAFillIsRecorded) {
    RecordingGdiSink sink;
    sink.BeginDocument(TBoundsAttr{});
    TGradient gradient;
    gradient.name = "g";
    gradient.type = 1;
    sink.BeginGradient(gradient);
    sink.AddGradientStop(TGradientStop{});
    sink.AddGradientStop(TGradientStop{});
    sink.EndGradient();
    TPaintStyle style;
    // The style refers to the gradient by name, which is why the definition with the same name is
    // sent first.
    style.gradient.name = "g";
    style.gradient.length = RFixed(10 * 0x10000);
    sink.MoveTo(P(0, 0), style);
    sink.LineTo(P(0, 10));
    EXPECT_TRUE(sink.IsRecording());
    sink.LineTo(P(10, 10));
    EXPECT_TRUE(sink.calls.empty());
    sink.EndPath();  // the expansion replays: the path as clip, then the bands cut by it
    EXPECT_FALSE(sink.IsRecording());
    ASSERT_GT(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].kind, "fill");
    // The first fill is the path drawn as the clip, so it is taken out of the sum. The bands that
    // remain must together cover the triangle, 10 * 10 / 2 = 50.
    EXPECT_NEAR(sink.AreaOf("fill") - std::fabs(SignedArea(sink.calls[0].polygon)), 50, 0.5);
    EXPECT_FALSE(sink.IsClipActive());
}
