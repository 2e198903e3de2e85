/*
 * Exercises the attribute record, its stroke mapping and the paints applied to it purely as data,
 * without drawing anything. A test typically starts from a default record, changes it through a
 * setter and reads the result back through accessors, Equals or a copy. Several checks go beyond
 * values to block identity, since a copy needs a block of its own while a snapshot shares the one
 * it was taken from. Stroke definitions and some gradients are invented addresses, which may be
 * stored and compared but not dereferenced. Comparisons, fill copies and level choices run as
 * tables, so a new case usually means a new row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/memory_stream.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/paint.h"
#include "drawing/seams.h"

namespace {

// Distinct values of n give distinct addresses, such as 0x1000 and 0x2000. Pass 1 or more, since 0
// would yield a null pointer, which SetStroke treats as removing the stroke.
StrkDefComp* FakeDef(int n) { return reinterpret_cast<StrkDefComp*>(static_cast<std::uintptr_t>(0x1000 * n)); }
GradDef* FakeGrad(int n) { return reinterpret_cast<GradDef*>(static_cast<std::uintptr_t>(0x2000 * n)); }

TEST(GraphAttr, NewRecordStrokesBlackWithoutFill) {
    GraphAttr a;
    EXPECT_EQ(a.paintFlags, 64);
    EXPECT_FALSE(a.IsFilled());
    EXPECT_EQ(a.GetStrokeColor().kind, PaintColor::kRGB);
    EXPECT_EQ(a.GetStrokeColor().value, 0u);
    EXPECT_FLOAT_EQ(a.opacity, 1.0f);
    // With no fill the device colour is a marker value, so callers have to test for it before
    // painting.
    EXPECT_EQ(a.FillColorRef(), PaintColor::kNoDeviceColor);
}

TEST(GraphAttr, ComparisonsAsATable) {
    struct Case {
        const char* what;
        std::function<void(GraphAttr&)> change;
        bool equal;
    };
    // The 7 in dashB stands after the -1 and its row still expects equality, so entries behind the
    // -1 take no part in the comparison. dashC differs before the -1 and must be noticed.
    const float dashA[8] = {5, 2, -1, 0, 0, 0, 0, 0};
    const float dashB[8] = {5, 2.0000001f, -1, 7, 0, 0, 0, 0};
    const float dashC[8] = {5, 3, -1, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"pen parameter", [](GraphAttr& a) { a.penParameter = 0.5f; }, true},
        {"snapshot bit", [](GraphAttr& a) { a.flags |= GraphAttr::kSnapshot; }, true},
        {"object number", [](GraphAttr& a) { a.objectNumber = 3; }, true},
        {"width", [](GraphAttr& a) { a.strokeWidth = 1; }, false},
        {"angle", [](GraphAttr& a) { a.strokeAngle = 1; }, false},
        {"opacity", [](GraphAttr& a) { a.opacity = 0.5f; }, false},
        {"fill colour", [](GraphAttr& a) { a.SetFillRGBBytes(1, 2, 3); }, false},
        {"stroke gradient", [](GraphAttr& a) { a.SetStrokeGradient(FakeGrad(1)); }, false},
        {"dash within tolerance", [&](GraphAttr& a) { a.SetDash(dashB); }, true},
        {"dash differs", [&](GraphAttr& a) { a.SetDash(dashC); }, false},
        {"no dash", [](GraphAttr& a) { a.SetDash(nullptr); }, true},
        {"background", [](GraphAttr& a) { a.SetBackground(PaintColor::FromRGB(1, 1, 1)); }, false},
        {"even-odd", [](GraphAttr& a) { a.flags |= GraphAttr::kEvenOdd; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GraphAttr a, b;
        // Both records get the same dash before the change is applied to b alone. Without it, the
        // row passing a null array would have nothing to remove.
        a.SetDash(dashA);
        b.SetDash(dashA);
        EXPECT_TRUE(a.Equals(b));
        k.change(b);
        if (std::strcmp(k.what, "no dash") == 0) {
            // A null array removes the dash of a stroked record.
            EXPECT_EQ(b.Dash(), nullptr);
            EXPECT_FALSE(a.Equals(b));
            continue;
        }
        EXPECT_EQ(a.Equals(b), k.equal);
        // Takes the mark off again, so that b is not destroyed as a snapshot when the loop body
        // ends.
        b.flags &= ~GraphAttr::kSnapshot;
    }
}

TEST(GraphAttr, StrokeMappingsCompareByDefinitionTwistAndShape) {
    GraphAttr a, b;
    // SetStroke depends on the type code. Here it adds the stroked bit, 16 | 8 = 24, and a null
    // definition takes the bit away again; the record with code 32 below gets neither a mapping
    // nor a new code.
    a.typeCode = b.typeCode = 16;
    a.SetStroke(FakeDef(1));
    EXPECT_FALSE(a.Equals(b));
    b.SetStroke(FakeDef(1));
    EXPECT_TRUE(a.Equals(b));
    // Both mappings still name the same definition, so the twist alone has to make the records
    // differ.
    b.RawMapping()->twist = 0.5f;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_EQ(a.typeCode, 24);
    a.SetStroke(nullptr);
    EXPECT_EQ(a.typeCode, 16);
    GraphAttr rect;
    rect.typeCode = 32;
    rect.SetStroke(FakeDef(1));
    EXPECT_EQ(rect.RawMapping(), nullptr);
    EXPECT_EQ(rect.typeCode, 32);
}

TEST(GraphAttr, NewMappingsCopyTheEditorTemplate) {
    // Being static, the record can be used by the lambda without a capture. It also outlives the
    // test, which is why its mapping is dropped explicitly at the end.
    static GraphAttr editor;
    editor.AdoptMapping(new MapDefn());
    // A value unlike the default shape, so finding it in the new mapping proves that it came from
    // the template.
    editor.RawMapping()->shape = -1.0f;
    RSeamOverride<seam::EditorAttributesFn> slot(seam::EditorAttributes, [] { return static_cast<const GraphAttr*>(&editor); });
    GraphAttr a;
    a.SetStroke(FakeDef(2));
    ASSERT_NE(a.StrokeMapping(), nullptr);
    EXPECT_FLOAT_EQ(a.StrokeMapping()->shape, -1.0f);
    // The definition comes from the SetStroke argument, while the rest of the mapping is taken
    // from the template.
    EXPECT_EQ(a.StrokeMapping()->strokeDef, FakeDef(2));
    editor.AdoptMapping(nullptr);
}

TEST(GraphAttr, ExtraColours) {
    GraphAttr a;
    a.SetBackground(PaintColor::FromRGB(9, 9, 9));
    // Setting just the background marks both low bits, because the missing prims are filled in
    // with defaults: black for the first, none for the second.
    EXPECT_EQ(a.paintFlags & 3, 3);
    EXPECT_EQ(a.GetPrim1(), PaintColor::FromRGB(0, 0, 0));
    EXPECT_TRUE(a.GetPrim2().IsNone());
    GraphAttr b;
    b.SetSinglePrim(PaintColor::FromRGB(1, 2, 3));
    // The other direction: setting a prim first supplies a white background.
    EXPECT_EQ(b.GetBackground(), PaintColor::FromRGB(255, 255, 255));
    a.ClearPrims();
    // The block lives on while one of its two bits remains. Clearing the prims leaves the
    // background bit and resets the first prim to red; clearing the background as well then frees
    // the record of its block.
    EXPECT_EQ(a.paintFlags & 3, GraphAttr::kBackgroundPresent);
    EXPECT_EQ(a.ExtraColors()->prim1, PaintColor::FromRGB(255, 0, 0));
    a.ClearBackground();
    EXPECT_EQ(a.ExtraColors(), nullptr);
    EXPECT_EQ(a.paintFlags & 3, 0);
    // Copies own their block.
    GraphAttr c(b);
    EXPECT_NE(c.ExtraColors(), b.ExtraColors());
    EXPECT_TRUE(c.Equals(b));
}

TEST(GraphAttr, DashOfZerosRemovesTheDash) {
    GraphAttr a;
    const float dash[8] = {4, 2, -1, 0, 0, 0, 0, 0};
    const float zeros[8] = {};
    a.SetDash(dash);
    // Establishes that there is a dash, otherwise the null expected after the zeros would prove
    // nothing.
    ASSERT_NE(a.Dash(), nullptr);
    a.SetDash(zeros);
    EXPECT_EQ(a.Dash(), nullptr);
    // Copies carry the dash only while there is a stroke.
    a.SetDash(dash);
    a.SetStrokeKind(GraphAttr::kStrokeNone);
    GraphAttr b(a);
    EXPECT_EQ(b.Dash(), nullptr);
}

TEST(GraphAttr, SnapshotsShareAndGiveBack) {
    GraphAttr own, other, save;
    own.SetBackground(PaintColor::FromRGB(1, 1, 1));
    other.strokeWidth = 7;
    // The address is kept, not the colours, so the checks below can tell a shared block from an
    // equal copy.
    const ColorAdjustment* block = own.ExtraColors();
    // The record's own state moves into save, block included, and it takes on the values of other,
    // hence width 7. Taking back from save restores width 0 and the same block, and leaves own as
    // an ordinary record.
    own.SwapWithSnapshot(other, save);
    EXPECT_TRUE(save.IsSnapshot());
    EXPECT_FLOAT_EQ(own.strokeWidth, 7);
    EXPECT_EQ(save.ExtraColors(), block);
    own.TakeFromSnapshot(save);
    EXPECT_FALSE(own.IsSnapshot());
    EXPECT_EQ(own.ExtraColors(), block);
    EXPECT_FLOAT_EQ(own.strokeWidth, 0);
}

// Levels -1 and 128 show the plain bands: scale 2 gives 2, 8 gives 8 and 8.5 gives 64. Other
// levels also weigh the current one: at scale 4 a level of 64 answers -1 where the bands would say
// 8, and only the row at scale 3 drops it to 8.
TEST(MapDefn, ChooseLevelAsATable) {
    struct Case {
        std::int32_t level;
        double scale;
        std::int32_t answer;
    } const cases[] = {{64, 0.5, 2}, {64, 3, 8}, {64, 4, -1}, {8, 0.5, 2}, {8, 5, -1}, {8, 9, 64},
                       {2, 2, -1},   {2, 3, 8},  {2, 9, 64},  {-1, 2, 2}, {128, 8, 8}, {-1, 8.5, 64}};
    for (const Case& k : cases) {
        MapDefn m;
        m.level = k.level;
        EXPECT_EQ(m.ChooseLevel(k.scale), k.answer) << k.level << " " << k.scale;
    }
}

TEST(MapDefn, TextSectionRoundTrips) {
    MapDefn m;
    m.swPoint = FloatPoint{1.5f, -2};
    m.twist = 0.5f;
    m.shape = -10000.0f;
    m.anchors = std::make_unique<AnchorList>();
    m.anchors->Allocate(1);
    m.anchors->keys[0] = 1;
    m.anchors->points[0] = PathPoint{3, 4, 0};
    RMemoryStream raw;
    m.Write(raw);
    raw.Seek(0, 0);
    std::string written;
    for (char c = raw.ReadChar(); !raw.AtEnd(); c = raw.ReadChar()) written += c;
    // A value runs straight into the next label without a separator, so Read must find where a
    // number ends from the label that follows.
    EXPECT_NE(written.find("twist: 0.5shape: -10000mapdefn:"), std::string::npos) << written;
    // Collecting the text moved the stream to its end, so it has to go back before the section is
    // read.
    raw.Seek(0, 0);
    MapDefn back;
    back.Read(raw);
    EXPECT_FLOAT_EQ(back.swPoint.x, 1.5f);
    EXPECT_FLOAT_EQ(back.swPoint.y, -2);
    EXPECT_FLOAT_EQ(back.twist, 0.5f);
    EXPECT_FLOAT_EQ(back.shape, -10000.0f);
    ASSERT_TRUE(back.anchors);
    EXPECT_EQ(back.anchors->count, 1);
    EXPECT_FLOAT_EQ(back.anchors->points[0].y, 4);

    // A section without any fields leaves the point unset, and the bracket must stay unread for
    // whoever reads the stream next.
    RMemoryStream bare("mapdefn:\r\n[]");
    MapDefn none;
    none.Read(bare);
    EXPECT_TRUE(IsNoPoint(none.swPoint));
    EXPECT_EQ(bare.ReadChar(), '[');
}

// The level and the dirty mark describe cached results of one mapping. A copy starts at -1 and
// dirty, so it cannot rely on results it does not have, but it keeps the definition.
TEST(MapDefn, CopiesStartWithAnEmptyCache) {
    MapDefn m;
    m.dirty = 0;
    m.level = 64;
    m.strokeDef = FakeDef(3);
    MapDefn copy(&m);
    EXPECT_EQ(copy.dirty, 1);
    EXPECT_EQ(copy.level, -1);
    EXPECT_EQ(copy.strokeDef, FakeDef(3));
}

TEST(Paint, KindsFlagsAndLists) {
    Paint p;
    // The fill flag shares the field with the kind. SetColor preserves it, whereas SetGradient
    // drops it, so a fill gradient has to be flagged after it is set.
    p.kind = Paint::kFillFlag;
    p.SetColor(PaintColor::FromRGB(1, 2, 3));
    EXPECT_TRUE(p.IsFill());
    p.SetGradient(FakeGrad(1));
    EXPECT_FALSE(p.IsFill());
    GraphAttr a;
    Paint pattern;
    pattern.SetPattern(nullptr);
    // A null pattern paints nothing, so the record must still equal a default one.
    pattern.ApplyTo(a, 0);
    EXPECT_TRUE(a.Equals(GraphAttr()));
    Paint colour;
    colour.SetColor(PaintColor::FromRGB(9, 0, 0));
    colour.ApplyTo(a, -1);  // not a fill paint: the stroke
    EXPECT_EQ(a.GetStrokeColor(), PaintColor::FromRGB(9, 0, 0));
    EXPECT_FALSE(a.IsFilled());

    PaintList list;
    // Serves only as a lookup key for the list; there is no component behind the address.
    const auto* part = reinterpret_cast<const GraphComp*>(&list);
    list.Add(part, false, colour);
    // The same part is entered twice. Find answers with this second entry, whose true argument
    // restores the fill flag p had lost, and Kind reports the gradient without the flag; the clone
    // still counts both entries.
    list.Add(part, true, p);
    ASSERT_NE(list.Find(part), nullptr);
    EXPECT_EQ(list.Find(part)->Kind(), Paint::kGradient);
    EXPECT_TRUE(list.Find(part)->IsFill());
    EXPECT_EQ(list.Clone()->Count(), 2);
}

}  // namespace

namespace {

std::unique_ptr<GradDef> TwoStopGradient(int radial) {
    auto colors = std::make_unique<PaintColor[]>(2);
    auto positions = std::make_unique<GradientStop[]>(2);
    // Only the second stop is placed; the first keeps its default position. Both arrays pass to
    // the gradient.
    positions[1].position = 1.0f;
    return std::make_unique<GradDef>(radial, 2, std::move(colors), std::move(positions));
}

TEST(GraphAttr, CopyFillTellsWhenAGradientChangesShape) {
    auto linear = TwoStopGradient(0);
    auto radial = TwoStopGradient(1);
    ASSERT_GT(linear->StopCount(), 1);
    ASSERT_TRUE(radial->IsRadial());
    // The record holds a plain pointer to the gradient, so the unique pointers above have to
    // outlive the table.
    auto withGradient = [](GradDef* g) {
        GraphAttr a;
        a.fill = PaintValue::Gradient(g);
        a.SetFillKind(GraphAttr::kFillGradient);
        return a;
    };
    GraphAttr colour;
    colour.SetFillKind(GraphAttr::kFillColor);
    struct Case {
        GraphAttr target;
        GraphAttr source;
        int answer;
    };
    // The answer is 1 only where both sides are gradients and one is radial while the other is
    // not. A change to or from a plain colour gives 0, even with a radial gradient involved.
    const Case cases[] = {
        {withGradient(linear.get()), withGradient(radial.get()), 1},
        {withGradient(radial.get()), withGradient(linear.get()), 1},
        {withGradient(linear.get()), withGradient(linear.get()), 0},
        {colour, withGradient(radial.get()), 0},
        {withGradient(radial.get()), colour, 0},
    };
    for (const Case& c : cases) {
        // The table is constant, so each row works on a copy of its target.
        GraphAttr target = c.target;
        EXPECT_EQ(target.CopyFill(c.source), c.answer);
        EXPECT_EQ(target.FillKind(), c.source.FillKind());
        EXPECT_EQ(target.fill.gradient, c.source.fill.gradient);
    }
}

TEST(GraphAttr, PaintColoursMatchByValueBelowTheNamedKindsAndByTintAbove) {
    PaintColor named{0x10203040, 5, 128};
    PaintColor otherValue{0x55555555, 5, 128};
    PaintColor otherTint{0x10203040, 5, 64};
    PaintColor otherEntry{0x10203040, 6, 128};
    EXPECT_TRUE(named.Matches(otherValue));  // the kind names the entry: the value follows the tint
    EXPECT_FALSE(named.Matches(otherTint));
    EXPECT_FALSE(named.Matches(otherEntry));
    const PaintColor rgb = PaintColor::FromRGB(1, 2, 3);
    EXPECT_TRUE(rgb.Matches(PaintColor::FromRGB(1, 2, 3)));
    EXPECT_FALSE(rgb.Matches(PaintColor::FromRGB(1, 2, 4)));
    // The leading numbers agree but the kinds differ, which is enough to fail the match.
    EXPECT_FALSE(rgb.Matches(PaintColor::FromCMYK(1, 2, 3, 0)));
    PaintColor tintedRgb = rgb;
    tintedRgb.tint = 7;  // a tint means nothing below the named kinds
    EXPECT_TRUE(rgb.Matches(tintedRgb));
}

TEST(GraphAttr, SameExtraColorsByBlockThenByEveryColour) {
    GraphAttr none, other;
    EXPECT_TRUE(none.SameExtraColors(other));  // neither has a block
    GraphAttr one;
    one.SetSinglePrim(PaintColor::FromRGB(1, 2, 3));
    EXPECT_TRUE(one.SameExtraColors(one));  // the same block
    EXPECT_FALSE(one.SameExtraColors(none));
    EXPECT_FALSE(none.SameExtraColors(one));
    GraphAttr two(one);  // a block of its own with the same colours
    ASSERT_NE(two.ExtraColors(), one.ExtraColors());
    EXPECT_TRUE(two.SameExtraColors(one));
    two.SetBackground(PaintColor::FromRGB(9, 9, 9));
    EXPECT_FALSE(two.SameExtraColors(one));
    GraphAttr three(one);
    // The first prim stays the same, so the comparison has to go on past it to see the difference.
    three.SetPrims(PaintColor::FromRGB(1, 2, 3), PaintColor{}, PaintColor::FromRGB(0, 0, 1));
    EXPECT_FALSE(three.SameExtraColors(one));
}

TEST(GraphAttr, StrokeAccessorsAndRemovingTheMapping) {
    GraphAttr a;
    // Without a mapping the accessors answer null and zero, so callers need no check of their own.
    EXPECT_EQ(a.StrokeDefinition(), nullptr);
    EXPECT_EQ(a.StrokeShape(), 0.0f);
    EXPECT_EQ(a.StrokeTwist(), 0.0f);
    a.typeCode = static_cast<std::uint16_t>(comptype::kStrokedBit | 16);
    auto* m = new MapDefn();
    m->strokeDef = FakeDef(1);
    m->shape = 0.25f;
    m->twist = -2.0f;
    a.AdoptMapping(m);
    EXPECT_EQ(a.StrokeDefinition(), FakeDef(1));
    EXPECT_EQ(a.StrokeShape(), 0.25f);
    EXPECT_EQ(a.StrokeTwist(), -2.0f);
    a.RemoveStrokeMapping();
    EXPECT_EQ(a.RawMapping(), nullptr);
    EXPECT_EQ(a.typeCode, 16);  // a path is no longer stroked
    // Another kind keeps its type code.
    GraphAttr b;
    // Has the stroked bit, 0x100 | 8 = 0x108, but is not a path. The mapping goes and the code
    // stays, unlike the path above, which falls from 24 to 16.
    b.typeCode = static_cast<std::uint16_t>(0x100 | comptype::kStrokedBit);
    b.AdoptMapping(new MapDefn());
    b.RemoveStrokeMapping();
    EXPECT_EQ(b.RawMapping(), nullptr);
    EXPECT_EQ(b.typeCode, 0x108);
}

}  // namespace
