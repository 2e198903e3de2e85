// The document walker: whole call sequences for small documents, the
// definitions, brackets, paint styles, nodes and B-spline runs, the Flexbone
// art and what stops the walk.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/seams.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "render/document_walker.h"
#include "render/tests/logging_sink.h"

namespace {

using Lines = std::vector<std::string>;

// A closed polygon path (one segment, a closing node back on the first) with
// no fill and no stroke unless the test gives them.
std::unique_ptr<PathComp> WalkPolygon(const std::vector<FloatPoint>& points, const TransformHandle* transform = nullptr) {
    // The closing node repeats the first point, so a square has five nodes and is walked as one
    // MoveTo, four LineTo and an EndPath.
    std::vector<PathPoint> nodes;
    for (const FloatPoint& p : points) nodes.push_back(PathPoint{p.x, p.y, pointtype::kLine});
    nodes.push_back(PathPoint{points[0].x, points[0].y, pointtype::kClosing});
    GraphAttr attributes = GraphAttr::NoFill();
    attributes.SetStrokeKind(GraphAttr::kStrokeNone);
    // One segment needs no list of node counts, so null is passed; the compound path test below
    // passes one count per segment.
    auto path = std::make_unique<PathComp>(1, nullptr, static_cast<std::int32_t>(nodes.size()), nodes.data(),
                                           &attributes, transform);
    path->ComputeBounds();
    return path;
}

std::unique_ptr<PathComp> WalkSquare(float x, float size = 10) {
    return WalkPolygon({{x, 0}, {x + size, 0}, {x + size, size}, {x, size}});
}

// The last LineTo comes from the closing node, which returns to the starting point.
const Lines kSquareAt0 = {"MoveTo 0 0", "LineTo 10 0", "LineTo 10 10", "LineTo 0 10", "LineTo 0 0", "EndPath"};

std::unique_ptr<GradDef> WalkGradient(const char* name, int stops, int radial = 0) {
    auto colors = std::make_unique<PaintColor[]>(stops);
    auto positions = std::make_unique<GradientStop[]>(stops);
    for (int i = 0; i < stops; ++i) {
        // The red value has to fit a byte: up to three stops give 0, 100 and 200, while a fourth
        // would wrap from 300 to 44.
        colors[i] = PaintColor::FromRGB(static_cast<std::uint8_t>(i * 100), 0, 0);
        // Positions run evenly from 0 to 1, so three stops give 0, 0.5 and 1. The test for a
        // single stop avoids a division by zero.
        positions[i].position = stops > 1 ? static_cast<float>(i) / (stops - 1) : 0.0f;
    }
    auto g = std::make_unique<GradDef>(radial, stops, std::move(colors), std::move(positions));
    if (name) g->SetName(name);
    return g;
}

// Owns the top-level chain of a test document.
class WalkDocumentChain {
public:
    // The items are owned here, but the gradients, patterns and stroke definitions they point to
    // belong to the test. Tests declare those before the chain, so that they are destroyed after
    // the items that use them.
    ~WalkDocumentChain() { DeleteCompChain(&first_); }
    // Appends the item and takes ownership of it. The returned pointer is for setting attributes
    // afterwards and must not be deleted by the test.
    GraphComp* Add(std::unique_ptr<GraphComp> c) {
        GraphComp* raw = c.release();
        if (!first_) {
            first_ = raw;
        } else {
            GraphComp* last = first_;
            while (last->next) last = last->next;
            last->next = raw;
            raw->prev = last;
        }
        return raw;
    }
    GraphComp* First() const { return first_; }

private:
    GraphComp* first_ = nullptr;
};

// Links the items in vector order through next and prev and gives up their ownership, so whoever
// receives the first item has to own the whole chain. An empty vector gives null.
GraphComp* Chain(std::vector<std::unique_ptr<GraphComp>> items) {
    GraphComp* first = nullptr;
    GraphComp* last = nullptr;
    for (auto& item : items) {
        GraphComp* raw = item.release();
        if (last) {
            last->next = raw;
            raw->prev = last;
        } else {
            first = raw;
        }
        last = raw;
    }
    return first;
}

Lines Walked(GraphComp* first, LoggingSink& sink) {
    // Questions put to Supports are kept out of the log, so the expected sequences hold drawing
    // calls and definitions only.
    sink.logSupports = false;
    WalkDocument(first, sink, nullptr, nullptr);
    return sink.calls;
}

// Drops the first and last calls, BeginDocument and EndDocument. The log must hold at least these
// two, or the iterators would cross.
Lines Body(const Lines& calls) { return Lines(calls.begin() + 1, calls.end() - 1); }

struct Reports {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    static std::int32_t Callback(std::uint32_t done, std::uint32_t total, void* data) {
        auto* self = static_cast<Reports*>(data);
        self->seen.emplace_back(done, total);
        // The result differs from done, so a test can tell that WalkDocument passes on what the
        // callback returned: a last report of 0 gives 100.
        return static_cast<std::int32_t>(done + 100);
    }
};

TEST(DocumentWalkerTest, AnEmptyDocumentReportsOnce) {
    LoggingSink sink;
    Reports reports;
    EXPECT_EQ(WalkDocument(nullptr, sink, &Reports::Callback, &reports), 100);
    // With nothing to enclose, the box keeps its inverted limits, the minimum above the maximum.
    // The total is still 1, so a callback is heard even for an empty document.
    EXPECT_EQ(sink.calls, (Lines{"BeginDocument 32767 32767 -32767 -32767", "EndDocument"}));
    EXPECT_EQ(reports.seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}}));
}

TEST(DocumentWalkerTest, ProgressCountsFirstAndReportsAfterEveryItem) {
    WalkDocumentChain doc;
    doc.Add(WalkSquare(0));
    TransformHandle moved = TransformHandle::Translation(5, 0);
    doc.Add(WalkPolygon({{0, 0}, {1, 0}, {1, 1}}, &moved));
    LoggingSink sink;
    sink.logSupports = false;
    Reports reports;
    // Having a callback makes the walk count first, which is why the first report already knows
    // the total of 4. The last report is total - 1, not the total.
    WalkDocument(doc.First(), sink, &Reports::Callback, &reports);
    // A subpath each, the moved path's bracket, and the last one: 4 in all.
    EXPECT_EQ(reports.seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(sink.calls.front(), "BeginDocument 0 0 10 10");  // the moved path reaches 6 … 5 + 1
}

TEST(DocumentWalkerTest, SinglePathsGetABracketOnlyWhenMoved) {
    WalkDocumentChain doc;
    doc.Add(WalkSquare(0));
    TransformHandle moved = TransformHandle::Translation(3, 4);
    doc.Add(WalkPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, &moved));
    LoggingSink sink;
    Lines expected = kSquareAt0;
    expected.push_back("BeginObject mode 3 by 3 4");
    // The moved square gives the same points as the unmoved one: they stay in the object's own
    // space, and only the bracket carries the translation by 3 and 4.
    expected.insert(expected.end(), kSquareAt0.begin(), kSquareAt0.end());
    expected.push_back("EndObject");
    EXPECT_EQ(Body(Walked(doc.First(), sink)), expected);
}

TEST(DocumentWalkerTest, GroupsLayersAndGroupEffects) {
    WalkDocumentChain doc;
    // A group effect of X, Y, Z: Z is the clip and comes first.
    doc.Add(std::make_unique<GroupEffect>(Chain([] {
                                              std::vector<std::unique_ptr<GraphComp>> v;
                                              v.push_back(WalkSquare(0));
                                              v.push_back(WalkSquare(20));
                                              v.push_back(WalkSquare(40));
                                              return v;
                                          }()),
                                          nullptr, nullptr, true));
    auto layer = std::make_unique<Layer>(Chain([] {
                                             std::vector<std::unique_ptr<GraphComp>> v;
                                             v.push_back(std::make_unique<GroupComp>(WalkSquare(0).release(), nullptr,
                                                                                     nullptr, true));
                                             return v;
                                         }()),
                                         nullptr, nullptr, true);
    layer->SetName("Ink");
    // The walk turns editable 0 into locked 1, which is checked on the attributes the sink has
    // kept.
    layer->editable = 0;
    layer->highlightColor = 0x0000FF;
    Layer* ink = static_cast<Layer*>(doc.Add(std::move(layer)));
    doc.Add(std::make_unique<GroupEffect>(nullptr, nullptr, nullptr, true));  // empty: nothing

    // The logged line shows only the layer's name, so this sink keeps the whole attribute record
    // and still calls the base to have the line logged.
    struct LayerSink : LoggingSink {
        TLayerAttr last;
        void BeginLayer(const TLayerAttr& l) override {
            last = l;
            LoggingSink::BeginLayer(l);
        }
    } sink;
    const Lines calls = Body(Walked(doc.First(), sink));
    // The effect's bracket gives 2 calls, its three squares 18, the square in the group 6, and the
    // layer and group brackets 4. The empty effect adds none.
    ASSERT_EQ(calls.size(), 2 + 18 + 6 + 4u);
    EXPECT_EQ(calls[0], "BeginObject mode 2");
    EXPECT_EQ(calls[1], "MoveTo 40 0");
    EXPECT_EQ(calls[7], "MoveTo 0 0");
    EXPECT_EQ(calls[13], "MoveTo 20 0");
    EXPECT_EQ(calls[19], "EndObject");
    EXPECT_EQ(calls[20], "BeginLayer Ink");
    EXPECT_EQ(calls[21], "BeginObject mode 0");
    EXPECT_EQ(calls[28], "EndObject");
    EXPECT_EQ(calls[29], "EndLayer");
    EXPECT_EQ(sink.last.visible, 1);
    EXPECT_EQ(sink.last.locked, 1);
    // A COLORREF holds red in its low byte, so 0x0000FF has to arrive as full red and no blue.
    EXPECT_EQ(sink.last.color.Component(0), gFixedOne);
    EXPECT_EQ(sink.last.color.Component(2), gFixedZero);
    (void)ink;
}

TEST(DocumentWalkerTest, CompoundPathsCarryTheStyleOnTheBracket) {
    std::vector<PathPoint> nodes;
    for (const FloatPoint p : {FloatPoint{0, 0}, FloatPoint{4, 0}, FloatPoint{4, 4}})
        nodes.push_back(PathPoint{p.x, p.y, pointtype::kLine});
    nodes.push_back(PathPoint{0, 0, pointtype::kClosing});
    for (const FloatPoint p : {FloatPoint{10, 0}, FloatPoint{14, 0}})
        nodes.push_back(PathPoint{p.x, p.y, pointtype::kLine});
    nodes.push_back(PathPoint{10, 0, pointtype::kClosing});
    // The counts include each segment's closing node and add up to the 7 nodes passed below.
    const std::int32_t counts[2] = {4, 3};
    GraphAttr attributes;
    attributes.SetFillRGBBytes(255, 0, 0);
    WalkDocumentChain doc;
    doc.Add(std::make_unique<PathComp>(2, counts, 7, nodes.data(), &attributes, nullptr));

    struct StyleSink : LoggingSink {
        TObjectAttr object;
        void BeginObject(const TObjectAttr& a) override {
            object = a;
            LoggingSink::BeginObject(a);
        }
    } sink;
    EXPECT_EQ(Body(Walked(doc.First(), sink)),
              (Lines{"BeginObject mode 1", "MoveTo 0 0", "LineTo 4 0", "LineTo 4 4", "LineTo 0 0", "EndPath",
                     "MoveTo 10 0", "LineTo 14 0", "LineTo 10 0", "EndPath", "EndObject"}));
    // The paint arrives with the bracket, and the logged MoveTo lines carry no paint of their own.
    // The stroke is there although the test sets only a fill, because a default GraphAttr has one.
    EXPECT_TRUE(sink.object.paintStyle.hasFill);
    EXPECT_TRUE(sink.object.paintStyle.hasStroke);
    EXPECT_EQ(sink.object.paintStyle.fillColor.Component(0), gFixedOne);
}

TEST(DocumentWalkerTest, GradientsAreDefinedOnceEachUnderItsOwnName) {
    const auto sky = WalkGradient("Sky", 3);
    const auto anonymousA = WalkGradient(nullptr, 2);
    const auto anonymousB = WalkGradient(nullptr, 2);
    const auto single = WalkGradient("One", 1);  // no usable stops
    WalkDocumentChain doc;
    // Three squares share one gradient, so a walk that defined it once per use would show up in
    // the definitions below.
    for (int i = 0; i < 3; ++i) doc.Add(WalkSquare(20.0f * i))->attr.SetFillGradient(sky.get());
    doc.Add(WalkSquare(100))->attr.SetFillGradient(anonymousA.get());
    doc.Add(WalkSquare(120))->attr.SetFillGradient(anonymousB.get());
    doc.Add(WalkSquare(140))->attr.SetFillGradient(single.get());

    LoggingSink sink;
    const Lines calls = Walked(doc.First(), sink);
    // Skips BeginDocument and takes 13 lines: 5 for the three stops of Sky with its bracket, and 4
    // for each of the two unnamed gradients.
    const Lines definitions(calls.begin() + 1, calls.begin() + 14);
    EXPECT_EQ(definitions, (Lines{"BeginGradient Sky", "AddGradientStop 0", "AddGradientStop 50", "AddGradientStop 100",
                                  "EndGradient", "BeginGradient noname 1", "AddGradientStop 0", "AddGradientStop 100",
                                  "EndGradient", "BeginGradient noname 2", "AddGradientStop 0", "AddGradientStop 100",
                                  "EndGradient"}));
    std::vector<std::string> moves;
    for (const std::string& line : calls)
        if (line.rfind("MoveTo", 0) == 0) moves.push_back(line);
    // The square filled with the single-stop gradient is still walked, but its MoveTo names no
    // gradient.
    EXPECT_EQ(moves, (Lines{"MoveTo 0 0 gradient Sky", "MoveTo 20 0 gradient Sky", "MoveTo 40 0 gradient Sky",
                            "MoveTo 100 0 gradient noname 1", "MoveTo 120 0 gradient noname 2", "MoveTo 140 0"}));
}

TEST(DocumentWalkerTest, PatternsAreDefinedOnceBeforeTheItemsInnerFirst) {
    // "Outer" tiles a square filled with "Inner"; "Self" fills a square of
    // its own art, where it is no fill.
    auto inner = std::make_unique<PatDef>(0, 0, 5, 5, WalkSquare(1, 2).release(), nullptr, nullptr, "Inner");
    auto innerUser = WalkSquare(2, 3);
    // The attribute only points at Inner, while the art passed to a PatDef is released into it.
    innerUser->attr.SetFillPattern(inner.get());
    auto outer = std::make_unique<PatDef>(10, 10, 0, 0, innerUser.release(), nullptr, nullptr, "Outer");
    auto self = std::make_unique<PatDef>(0, 0, 8, 8, WalkSquare(0, 1).release(), nullptr, nullptr, nullptr);
    self->Art()->firstChild->attr.SetFillPattern(self.get());
    WalkDocumentChain doc;
    doc.Add(WalkSquare(0))->attr.SetFillPattern(outer.get());
    doc.Add(WalkSquare(20))->attr.SetFillPattern(outer.get());
    doc.Add(WalkSquare(40))->attr.SetFillPattern(self.get());

    LoggingSink sink;
    sink.supported = {kSinkPatternFill};
    const Lines calls = Walked(doc.First(), sink);
    std::vector<std::string> shown;
    for (const std::string& line : calls)
        if (line.rfind("BeginPattern", 0) == 0 || line == "EndPattern" || line.rfind("MoveTo", 0) == 0)
            shown.push_back(line);
    // Inner comes before Outer because Outer's art names it. The unnamed pattern is called
    // "pattern 1", hence the doubled word in the last line, and inside its own art the MoveTo
    // carries no pattern.
    EXPECT_EQ(shown, (Lines{"BeginPattern Inner", "MoveTo 1 0", "EndPattern", "BeginPattern Outer",
                            "MoveTo 2 0 pattern Inner", "EndPattern", "BeginPattern pattern 1", "MoveTo 0 0",
                            "EndPattern", "MoveTo 0 0 pattern Outer", "MoveTo 20 0 pattern Outer",
                            "MoveTo 40 0 pattern pattern 1"}));

    // The tile box as given, corners ordered.
    struct BoxSink : LoggingSink {
        TPatternRef last;
        // Only the latest definition is kept. Inner is defined before Outer, so after the walk
        // this holds Outer. The sink announces no pattern support and still receives the
        // definitions.
        void BeginPattern(const TPatternRef& p) override { last = p; }
    } boxes;
    WalkDocumentChain one;
    one.Add(WalkSquare(0))->attr.SetFillPattern(outer.get());
    WalkDocument(one.First(), boxes, nullptr, nullptr);
    EXPECT_EQ(boxes.last.tileMin, RFixedPoint(RFixed(0), RFixed(0)));
    // The corners were given as (10, 10) and (0, 0) and arrive in order, in 16.16: 10 << 16 is
    // 655360.
    EXPECT_EQ(boxes.last.tileMax, RFixedPoint(RFixed(10 << 16), RFixed(10 << 16)));

    // The definitions' art counts no progress.
    Reports reports;
    WalkDocument(doc.First(), sink, Reports::Callback, &reports);
    ASSERT_FALSE(reports.seen.empty());
    // The last report must be one below the total. If the pattern art were counted in only one of
    // the two passes, the numbers would drift apart here.
    EXPECT_EQ(reports.seen.back().first + 1, reports.seen.back().second);
}

TEST(DocumentWalkerTest, AStrokedFillTheSinkCannotDrawIsWalkedTwice) {
    const auto sky = WalkGradient("Sky", 2);
    WalkDocumentChain doc;
    GraphComp* path = doc.Add(WalkSquare(0));
    path->attr.SetFillGradient(sky.get());
    path->attr.SetStrokeRGBBytes(0, 0, 0);
    LoggingSink denying;
    const Lines twice = Walked(doc.First(), denying);
    // The first five calls are BeginDocument and the gradient's definition: its begin, two stops
    // and its end.
    const Lines body(twice.begin() + 5, twice.end() - 1);
    ASSERT_EQ(body.size(), 12u);
    // The first walk carries only the fill and the second only the stroke, so the stroke comes
    // after whatever the sink draws in place of the gradient.
    EXPECT_EQ(body[0], "MoveTo 0 0 gradient Sky");
    EXPECT_EQ(body[6], "MoveTo 0 0 stroke");

    LoggingSink able;
    able.supported = {kSinkGradientFill};
    const Lines once = Walked(doc.First(), able);
    // One BeginDocument, four calls for the definition, a single walk of six calls and one
    // EndDocument.
    EXPECT_EQ(once.size(), 1 + 4 + 6 + 1u);
    EXPECT_EQ(once[5], "MoveTo 0 0 stroke gradient Sky");
}

TEST(DocumentWalkerTest, TheGradientIsPlacedInTheObjectsOwnSpace) {
    const auto sky = WalkGradient("Sky", 2);
    // A quarter turn about the origin: the document bounds (-10, 0)-(0, 10)
    // come from object x 0..10, y 0..10.
    TransformHandle turn;
    turn.RotateRadians(static_cast<float>(std::numbers::pi / 2));
    WalkDocumentChain doc;
    GraphComp* path = doc.Add(WalkPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, &turn));
    path->attr.SetFillGradient(sky.get());
    // The logged line gives the gradient's name but not its placement, so the sink keeps the
    // gradient itself.
    struct GradientSink : LoggingSink {
        TGradient seen;
        void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
            seen = s.gradient;
            LoggingSink::MoveTo(p, s);
        }
    } sink;
    Walked(doc.First(), sink);
    const FloatBounds& b = path->bounds;
    ASSERT_NEAR(b.minX, -10, 1e-3);
    ASSERT_NEAR(b.maxY, 10, 1e-3);
    // The document's linear placement starts at (l, middle) = (-10, 5) and
    // runs along +x: in the object that is (5, 10) running along -y.
    EXPECT_NEAR(sink.seen.originX.value / 65536.0, 5, 1e-3);
    EXPECT_NEAR(sink.seen.originY.value / 65536.0, 10, 1e-3);
    EXPECT_NEAR(sink.seen.angle.value / 65536.0, 3 * std::numbers::pi / 2, 1e-3);
    EXPECT_NEAR(sink.seen.length.value / 65536.0, 10, 1e-3);
    EXPECT_EQ(sink.seen.type, 0u);
}

TEST(DocumentWalkerTest, BSplineRunsBecomeCubics) {
    // P1 (0, 0), P2 (6, 6), P3 (12, 0): two cubics, the first ending at
    // (P1 + 4 P2 + P3) / 6 = (6, 4), the second at P3 (thirds of 21845 / 65536).
    const PathPoint nodes[] = {{0, 0, pointtype::kSplineFirst}, {6, 6, pointtype::kSplineLast},
                               {12, 0, pointtype::kOpenEnd}, {0, 0, pointtype::kClosing}};
    GraphAttr attributes = GraphAttr::NoFill();
    attributes.SetStrokeKind(GraphAttr::kStrokeNone);
    WalkDocumentChain doc;
    doc.Add(std::make_unique<PathComp>(1, nullptr, 4, nodes, &attributes, nullptr));
    LoggingSink sink;
    // 21845 / 65536 is slightly below a third, so 6 times it prints as 1.99997, and the error
    // carries on to the joint at 5.99991. The last point is taken from the node itself and stays
    // exactly 12 0. The open end also means that the closing node adds no LineTo.
    EXPECT_EQ(Body(Walked(doc.First(), sink)),
              (Lines{"MoveTo 0 0", "CurveTo 1.99997 1.99997, 3.99994 3.99994, 5.99991 3.99994",
                     "CurveTo 7.99988 3.99994, 9.99985 1.99997, 12 0", "EndPath"}));
}

TEST(DocumentWalkerTest, WhatCannotBeTranslatedStopsTheWalk) {
    const auto sky = WalkGradient("Sky", 2);
    WalkDocumentChain doc;
    doc.Add(WalkSquare(0))->attr.SetFillGradient(sky.get());
    // The walk has no form for a RectComp. It stands second so that the test can see how far the
    // output got before the raise.
    doc.Add(std::make_unique<RectComp>(0.0f, 0.0f, 5.0f, 5.0f, nullptr, nullptr));
    LoggingSink sink;
    sink.logSupports = false;
    EXPECT_EQ(RaisedBy([&] { WalkDocument(doc.First(), sink, nullptr, nullptr); }), kErrGeneral);
    ASSERT_GE(sink.calls.size(), 5u);
    EXPECT_EQ(sink.calls[1], "BeginGradient Sky");
    // The log ends inside the document: no EndDocument follows once the walk has raised.
    EXPECT_EQ(sink.calls.back(), "EndPath");  // the path before it, then the raise

    // With a callback the counting pass raises already: nothing is drawn.
    LoggingSink counted;
    counted.logSupports = false;
    Reports reports;
    EXPECT_EQ(RaisedBy([&] { WalkDocument(doc.First(), counted, &Reports::Callback, &reports); }), kErrGeneral);
    EXPECT_TRUE(counted.calls.empty());
    EXPECT_TRUE(reports.seen.empty());

    // Codes the style table has no form for.
    struct Bad {
        std::uint16_t flags;
        std::uint16_t strokeKind;
        const char* what;
    };
    // The join takes the flag bits 8 and 16 and the cap the bits 32 and 64. Setting both bits of a
    // pair, 0x18 or 0x60, gives the code 3, for which there is no style.
    for (const Bad& bad : {Bad{0x18, GraphAttr::kStrokeColor, "join 3"}, Bad{0x60, GraphAttr::kStrokeColor, "cap 3"},
                           Bad{0, GraphAttr::kStrokeProc, "procedural stroke"}, Bad{0, 96, "stroke kind 96"}}) {
        WalkDocumentChain one;
        GraphComp* path = one.Add(WalkSquare(0));
        path->attr.flags = bad.flags;
        // WalkSquare turns the stroke off, so a kind has to be set here before the join, the cap
        // or the kind itself can matter.
        path->attr.SetStrokeKind(bad.strokeKind);
        LoggingSink s;
        EXPECT_EQ(RaisedBy([&] { WalkDocument(one.First(), s, nullptr, nullptr); }), kErrGeneral) << bad.what;
    }
    // Node kinds without a form and broken runs.
    for (const std::uint8_t kind : {pointtype::kArcStart, pointtype::kSplineInner}) {
        const PathPoint nodes[] = {{0, 0, pointtype::kLine}, {1, 0, kind}, {1, 1, pointtype::kLine}, {0, 0, pointtype::kClosing}};
        WalkDocumentChain one;
        one.Add(std::make_unique<PathComp>(1, nullptr, 4, nodes, nullptr, nullptr));
        LoggingSink s;
        EXPECT_EQ(RaisedBy([&] { WalkDocument(one.First(), s, nullptr, nullptr); }), kErrGeneral) << int{kind};
    }
}

TEST(DocumentWalkerTest, PaintStylesFollowTheFlags) {
    struct Case {
        std::uint16_t flags;
        std::int16_t join, cap, rule;
    };
    // The join bits are crossed over: flag 8 gives join 2 and flag 16 gives join 1, while the cap
    // flags 32 and 64 give 1 and 2 in order. The even-odd flag gives rule 0, and without it the
    // rule is 1.
    for (const Case& c : {Case{0, 0, 0, 1}, Case{GraphAttr::kEvenOdd | 8 | 32, 2, 1, 0}, Case{16 | 64, 1, 2, 1}}) {
        WalkDocumentChain doc;
        GraphComp* path = doc.Add(WalkSquare(0));
        path->attr.flags = c.flags;
        path->attr.SetStrokeRGBBytes(0, 0, 255);
        path->attr.strokeWidth = 2.5f;
        struct StyleSink : LoggingSink {
            TPaintStyle seen;
            void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
                seen = s;
                LoggingSink::MoveTo(p, s);
            }
        } sink;
        Walked(doc.First(), sink);
        EXPECT_EQ(sink.seen.lineJoin, c.join) << c.flags;
        EXPECT_EQ(sink.seen.lineCap, c.cap) << c.flags;
        EXPECT_EQ(sink.seen.fillKind, c.rule) << c.flags;
        // 2.5 * 65536 = 163840, which is 0x28000.
        EXPECT_EQ(sink.seen.strokeWidth, RFixed(0x28000));
        EXPECT_EQ(sink.seen.strokeColor.Component(2), gFixedOne);
        // The miter limit is checked only for join 0, the case with no join flag set.
        if (c.join == 0) {
            EXPECT_NEAR(sink.seen.miterLimit.value / 65536.0, 1.0050, 1e-3);  // the default pen
        }
    }
    // CMYK and none come out in model CMYK.
    const TColor ink = ColorToTColor(PaintColor::FromCMYK(255, 0, 0, 128), nullptr);
    EXPECT_TRUE(ink.IsCMYK());
    EXPECT_EQ(ink.Component(0), gFixedOne);
    EXPECT_TRUE(ColorToTColor(PaintColor{}, nullptr).IsCMYK());
}

// ---- Flexbone art ----------------------------------------------------------------------

std::vector<std::int32_t> gWalkAskedLevels;
bool gWalkMapRectangle = false;

// Takes the place of the mapping engine. It notes the level asked for and returns new art that the
// caller has to own: a small square at x 50, or a RectComp, which the walk cannot translate, when
// a raise is wanted.
GraphComp* WalkSquareMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t level, std::int32_t*, GraphComp**) {
    gWalkAskedLevels.push_back(level);
    if (gWalkMapRectangle) return new RectComp(0.0f, 0.0f, 1.0f, 1.0f, nullptr, nullptr);
    return WalkSquare(50, 2).release();
}

TEST(DocumentWalkerTest, FlexboneArtFollowsItsPathAtTheFinalQuality) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, WalkSquareMapping);
    // The replaced function has no parameter for test data, so it works through globals, which are
    // reset here in case the test runs more than once.
    gWalkAskedLevels.clear();
    gWalkMapRectangle = false;
    StrkDefComp definition(0.0f, 0.0f, 2.0f, 2.0f, WalkSquare(0, 1).release(), nullptr, nullptr);
    WalkDocumentChain doc;
    PathComp* path = static_cast<PathComp*>(doc.Add(WalkPolygon({{0, 0}, {30, 0}, {30, 5}})));
    path->attr.SetStrokeKind(GraphAttr::kStrokeColor);
    path->attr.SetStroke(&definition);
    ASSERT_NE(path->attr.StrokeMapping(), nullptr);
    // This leaves art made at another level behind, so the walk passes only if it asks again
    // instead of using that result.
    path->ComputeBounds();  // a result at the view-less level first

    LoggingSink sink;
    const Lines calls = Body(Walked(doc.First(), sink));
    // The path has a stroke kind, yet its MoveTo is logged without a stroke, because the mapped
    // art is drawn for it.
    EXPECT_EQ(calls.front(), "MoveTo 0 0");  // no stroke: the art replaces it
    ASSERT_GE(calls.size(), 8u);
    // The triangle takes calls 0 to 4: a MoveTo, three LineTo and an EndPath. The art follows in a
    // bracket of its own.
    EXPECT_EQ(calls[5], "BeginObject mode 0");
    EXPECT_EQ(calls[6], "MoveTo 50 0");
    EXPECT_EQ(calls.back(), "EndObject");
    ASSERT_FALSE(gWalkAskedLevels.empty());
    // Only the last request counts, since ComputeBounds may have asked for a different level
    // before the walk.
    EXPECT_EQ(gWalkAskedLevels.back(), MapDefn::kFinalLevel);
    // The exact-mapping flag is global, so leaving it set would affect mappings made after the
    // walk.
    EXPECT_EQ(gExactMapping, 0u);

    // A raise inside the art puts the flag back.
    gWalkMapRectangle = true;
    // Marks the mapping as out of date so that the engine is asked again. With the square from the
    // first walk still in use, nothing would raise.
    path->attr.StrokeMapping()->dirty = 1;
    LoggingSink failing;
    EXPECT_EQ(RaisedBy([&] { WalkDocument(doc.First(), failing, nullptr, nullptr); }), kErrGeneral);
    EXPECT_EQ(gExactMapping, 0u);
    // Takes the definition off the path while both still exist, so that the path no longer refers
    // to it when the locals are destroyed.
    path->attr.SetStroke(nullptr);
}

}  // namespace
