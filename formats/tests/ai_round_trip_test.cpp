// What the Illustrator writer writes, the Illustrator reader reads back: the
// paths (points within 1/10,000 point, curves as curves), their colours (an
// RGB colour as its CMYK form), strokes, and the compound, clipping and plain
// groups around them (a clip comes back as a compound path of one subpath);
// then the same file through the import builder into a
// document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/illustrator/ai_writer.h"
#include "formats/tests/import_builder_support.h"
#include "formats/tests/writer_support.h"

namespace roundtrip {

using writertest::Filled;
using writertest::Object;
using writertest::P;
using writertest::Rect;
using writertest::Stroked;
using writertest::W;

struct TripPath {
    std::vector<std::uint32_t> brackets;  // the modes of the open objects, outermost first
    std::vector<RFixedPoint> points;      // the MoveTo point, then every point of every segment
    std::vector<char> segments;           // 'l' or 'c' per segment
    TPaintStyle style;
};

class TripSink : public TDrawingSink {
public:
    std::vector<TripPath> paths;

    void BeginObject(const TObjectAttr& a) override { open_.push_back(a.mode); }
    void EndObject() override {
        if (!open_.empty()) open_.pop_back();
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        TripPath path;
        path.brackets = open_;
        path.points.push_back(p);
        path.style = s;
        paths.push_back(path);
    }
    void LineTo(const RFixedPoint& p) override {
        paths.back().points.push_back(p);
        paths.back().segments.push_back('l');
    }
    void CurveTo(const RFixedPoint& a, const RFixedPoint& b, const RFixedPoint& c) override {
        for (const RFixedPoint& p : {a, b, c}) paths.back().points.push_back(p);
        paths.back().segments.push_back('c');
    }

private:
    std::vector<std::uint32_t> open_;
};

// Paths the reader reads whole: a filled and stroked rectangle, an open
// stroked curve, an even-odd compound of two rectangles, a clipping group,
// a moved group holding a grey square, all closed paths drawn anticlockwise
// (the reader's turn for a closed path outside a compound).
void TripDrawing(TDrawingSink& sink) {
    TBoundsAttr bounds;
    bounds.maxH = W(200);
    bounds.maxV = W(150);
    sink.BeginDocument(bounds);

    TPaintStyle both = Filled(1, 0.5, 0);
    both.hasStroke = 1;
    both.strokeColor.SetCMYK(W(0.1), W(0.2), W(0.3), W(0.4));
    both.strokeWidth = W(1.5);
    Rect(sink, 10, 10, 40, 30, both);

    sink.MoveTo(P(50, 10), Stroked(0.25, 1, 2));
    sink.CurveTo(P(55.125, 30), P(65, 30.0625), P(70, 10));
    sink.LineTo(P(80.5, 12.25));
    sink.EndPath();

    TObjectAttr compound = Object(kObjectCompoundPath);
    compound.paintStyle = Filled(0, 1, 0);
    sink.BeginObject(compound);
    Rect(sink, 90, 10, 130, 50, Filled(0, 1, 0));
    Rect(sink, 100, 20, 120, 40, Filled(0, 1, 0));
    sink.EndObject();

    sink.BeginObject(Object(kObjectClipGroup));
    Rect(sink, 140, 10, 160, 30, TPaintStyle());
    Rect(sink, 135, 5, 150, 20, Filled(0.2, 0.4, 0.6));
    sink.EndObject();

    TObjectAttr moved = Object(kObjectGroup);
    moved.transform.SetTranslation(P(10, 100));
    sink.BeginObject(moved);
    TPaintStyle grey;
    grey.hasFill = 1;
    grey.fillColor.SetCMYK(W(0), W(0), W(0), W(0.75));
    Rect(sink, 0, 0, 20, 10, grey);
    sink.EndObject();

    sink.EndDocument();
}

std::string WrittenTrip() {
    RMemoryStream out;
    {
        TIllustratorWriter writer(out);
        TripDrawing(writer);
    }
    return out.Text();
}

void ReadTrip(std::string text, TDrawingSink& sink) {
    RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    ReadIllustrator(in, sink, nullptr, nullptr);
}

bool Close(RFixedPoint a, RFixedPoint b) {
    const double tolerance = 1.0 / 10000.0;
    auto near = [&](RFixed u, RFixed v) { return std::abs(FixedToDouble(u) - FixedToDouble(v)) <= tolerance; };
    return near(a.x, b.x) && near(a.y, b.y);
}

bool SamePoints(const std::vector<RFixedPoint>& a, const std::vector<RFixedPoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!Close(a[i], b[i])) return false;
    return true;
}

// A closed polygon's points in the opposite direction, from the same start.
std::vector<RFixedPoint> Reversed(std::vector<RFixedPoint> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

void ExpectSameColor(const TColor& expected, const TColor& actual, const char* what, std::size_t index) {
    RFixed c[4], a[4];
    expected.GetCMYK(&c[0], &c[1], &c[2], &c[3]);
    actual.GetCMYK(&a[0], &a[1], &a[2], &a[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(FixedToDouble(c[i]), FixedToDouble(a[i]), 1.0 / 10000.0) << what << " of path " << index;
}

TEST(IllustratorRoundTrip, PathsColoursAndGroupsComeBack) {
    TripSink original;
    TripDrawing(original);
    TripSink back;
    ASSERT_NO_FATAL_FAILURE(ReadTrip(WrittenTrip(), back));

    ASSERT_EQ(back.paths.size(), original.paths.size());
    for (std::size_t i = 0; i < back.paths.size(); ++i) {
        const TripPath& want = original.paths[i];
        const TripPath& got = back.paths[i];
        // A clip is written as a compound path of its own (so that a
        // compound clip clips as one), and comes back as one.
        const bool isClip = !want.brackets.empty() && want.brackets.back() == kObjectClipGroup && !want.style.hasFill &&
                            !want.style.hasStroke;
        std::vector<std::uint32_t> brackets = want.brackets;
        if (isClip) brackets.push_back(kObjectCompoundPath);
        EXPECT_EQ(got.brackets, brackets) << "path " << i;
        EXPECT_EQ(got.segments, want.segments) << "path " << i;
        // The moved group's transform is written into its points.
        std::vector<RFixedPoint> expected = want.points;
        if (!want.brackets.empty() && want.brackets.back() == kObjectGroup)
            for (RFixedPoint& p : expected) p = RFixedPoint(p.x + W(10), p.y + W(100));
        // Subpaths of a compound path come back reversed.
        const bool inCompound = !brackets.empty() && brackets.back() == kObjectCompoundPath;
        EXPECT_TRUE(SamePoints(got.points, inCompound ? Reversed(expected) : expected)) << "path " << i;

        EXPECT_EQ(got.style.hasFill, want.style.hasFill) << "path " << i;
        EXPECT_EQ(got.style.hasStroke, want.style.hasStroke) << "path " << i;
        if (want.style.hasFill) ExpectSameColor(want.style.fillColor, got.style.fillColor, "fill", i);
        if (want.style.hasStroke) {
            ExpectSameColor(want.style.strokeColor, got.style.strokeColor, "stroke", i);
            EXPECT_EQ(got.style.strokeWidth, want.style.strokeWidth) << "path " << i;
            EXPECT_EQ(got.style.lineCap, want.style.lineCap) << "path " << i;
            EXPECT_EQ(got.style.lineJoin, want.style.lineJoin) << "path " << i;
        }
    }
}

class IllustratorRoundTripBuild : public importtest::ImportBuilderTest {};

TEST_F(IllustratorRoundTripBuild, TheFileBuildsTheSameTree) {
    importtest::TestDocument doc;
    {
        TImportBuilder builder(doc.Target());
        ASSERT_NO_FATAL_FAILURE(ReadTrip(WrittenTrip(), builder));
    }
    // One layer holding the rectangle, the curve, the compound path (one
    // path of two subpaths), the clipping group (clip and clipped) and the
    // moved group.
    ASSERT_EQ(doc.TopLevel().size(), 1u);
    const std::vector<GraphComp*> kids = importtest::TestDocument::Children(doc.head);
    ASSERT_EQ(kids.size(), 5u);
    auto* rect = dynamic_cast<PathComp*>(kids[0]);
    auto* curve = dynamic_cast<PathComp*>(kids[1]);
    auto* compound = dynamic_cast<PathComp*>(kids[2]);
    ASSERT_TRUE(rect && curve && compound);
    EXPECT_EQ(rect->SegmentCount(), 1);
    EXPECT_EQ(compound->SegmentCount(), 2);
    EXPECT_EQ(rect->attr.FillKind(), GraphAttr::kFillColor);
    EXPECT_EQ(importtest::TestDocument::Children(kids[3]).size(), 2u);
    EXPECT_EQ(importtest::TestDocument::Children(kids[4]).size(), 1u);
}

}  // namespace roundtrip
