// Sink call sequences into component trees.
#include <functional>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_type.h"
#include "drawing/text/glyph_path.h"
#include "formats/tests/import_builder_support.h"

namespace importtest {

// Drives the builder with short runs of sink calls and checks the component tree they leave in a
// layer: node types, compound paths, groups, transforms and text. Most tests go through Build,
// which feeds a lambda to a fresh builder and returns the layer's children in drawing order. Those
// pointers belong to the fixture's document, so they stay valid after the builder is gone.
// Expected transforms are read by mapping a known point rather than by comparing matrices.
std::vector<std::uint8_t> NodeTypes(const PathComp& path) {
    std::vector<std::uint8_t> out;
    for (std::int32_t i = 0; i < path.NodeCount(); ++i) out.push_back(path.Nodes()[i].Type());
    return out;
}

// Gives null for a component that is not a path. Callers dereference the result at once, so use it
// only where a path is certain to be expected.
PathComp* AsPath(GraphComp* c) { return dynamic_cast<PathComp*>(c); }

class ImportTreeTest : public ImportBuilderTest {
protected:
    // Runs the calls after BeginDocument into a document of one empty layer
    // (no EndDocument, which would centre them); answers that layer's
    // children.
    std::vector<GraphComp*> Build(const std::function<void(TImportBuilder&)>& calls) {
        // Local to this call: the builder ends on return, while the components live on in doc_
        // until the fixture is destroyed.
        TImportBuilder builder(doc_.Target());
        builder.BeginDocument(TBoundsAttr());
        calls(builder);
        return TestDocument::Children(doc_.head);
    }
    TestDocument doc_;
};

TEST_F(ImportTreeTest, ClosedAndOpenPaths) {
    const auto kids = Build([](TImportBuilder& b) {
        Square(b, 0, 0, 10);
        Polyline(b, {Pt(0, 0), Pt(10, 0), Pt(10, 10)});
        b.MoveTo(Pt(0, 0), FillStyle());
        b.CurveTo(Pt(1, 5), Pt(9, 5), Pt(10, 0));
        b.EndPath();
    });
    // An ASSERT, because the lines below index the vector without checking it.
    ASSERT_EQ(kids.size(), 3u);
    using namespace pointtype;
    // The last point repeats the first: closed without an extra node.
    EXPECT_EQ(NodeTypes(*AsPath(kids[0])), (std::vector<std::uint8_t>{kLine, kLine, kLine, kLine, kClosing}));
    // Otherwise open: an open end, then the closing node on the start.
    EXPECT_EQ(NodeTypes(*AsPath(kids[1])), (std::vector<std::uint8_t>{kLine, kLine, kOpenEnd, kClosing}));
    // A node's type tells what leaves it: the start (0, 0) is kBezier, its two controls follow,
    // and the end (10, 0) has nothing after it, so it is the open end.
    EXPECT_EQ(NodeTypes(*AsPath(kids[2])),
              (std::vector<std::uint8_t>{kBezier, kControl1, kControl2, kOpenEnd, kClosing}));
    for (GraphComp* c : kids) {
        // Segments here are whole subpaths, not sides: the four-sided square counts as 1.
        EXPECT_EQ(AsPath(c)->SegmentCount(), 1);
        EXPECT_FALSE(c->IsSelected());
        EXPECT_EQ(c->attr.FillKind(), GraphAttr::kFillColor);
    }
}

TEST_F(ImportTreeTest, SubpathsInsideAndOutsideACompound) {
    auto twoSquares = [](TImportBuilder& b) {
        Square(b, 0, 0, 10);
        Square(b, 2, 2, 4);
    };
    auto kids = Build([&](TImportBuilder& b) {
        b.BeginObject(Bracket(kObjectCompoundPath));
        twoSquares(b);
        b.EndObject();
        twoSquares(b);
        // A compound directly inside a compound: one path at the outer end.
        b.BeginObject(Bracket(kObjectCompoundPath));
        Square(b, 0, 0, 1);
        b.BeginObject(Bracket(kObjectCompoundPath));
        Square(b, 0, 0, 2);
        Square(b, 0, 0, 3);
        b.EndObject();
        b.EndObject();
        // An empty compound builds nothing.
        b.BeginObject(Bracket(kObjectCompoundPath));
        b.EndObject();
    });
    // One path for the first compound, two for the same squares sent without a bracket, one for
    // the nested compounds and none for the empty one. If the empty compound left a component,
    // this would be 5.
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(AsPath(kids[0])->SegmentCount(), 2);
    // Each closed square takes four line nodes and one closing node, so two squares take 10.
    EXPECT_EQ(AsPath(kids[0])->NodeCount(), 10);
    EXPECT_EQ(AsPath(kids[1])->SegmentCount(), 1);
    EXPECT_EQ(AsPath(kids[2])->SegmentCount(), 1);
    // One square from the outer bracket and two from the inner one; the inner EndObject must not
    // finish a path of its own.
    EXPECT_EQ(AsPath(kids[3])->SegmentCount(), 3);
}

TEST_F(ImportTreeTest, ClippingGroupsGroupsAndEmptyGroups) {
    auto kids = Build([](TImportBuilder& b) {
        b.BeginObject(Bracket(kObjectClipGroup));
        Square(b, 0, 0, 50);  // the clip
        Square(b, 10, 10, 5);
        Square(b, 20, 20, 5);
        b.EndObject();
        b.BeginObject(Bracket(kObjectGroup));
        b.EndObject();
        b.BeginObject(Bracket(kObjectClipGroup));
        b.EndObject();
    });
    // Only the filled clipping group remains: both the empty group and the empty clipping group
    // leave nothing behind.
    ASSERT_EQ(kids.size(), 1u);
    ASSERT_EQ(kids[0]->TypeCode(), comptype::kGroupEffect);
    ASSERT_NE(dynamic_cast<GroupEffect*>(kids[0]), nullptr);
    const auto members = TestDocument::Children(kids[0]);
    ASSERT_EQ(members.size(), 3u);
    // The clip moved to the end, where a clipping group keeps it.
    FloatPoint min, max;
    members[2]->GetBounds(min, max, 0);
    // The 50-point square was sent first, so finding it at index 2 shows the move.
    EXPECT_FLOAT_EQ(max.x - min.x, 50);
    members[0]->GetBounds(min, max, 0);
    // The other members keep their order: the square at 10 still comes before the one at 20.
    EXPECT_FLOAT_EQ(min.x, 10);
}

TEST_F(ImportTreeTest, GroupsKeepTheirOwnTransformAndPathsTheAccumulatedOne) {
    // Three nested brackets with different transforms, so that each level leaves its own trace in
    // the numbers: 100 along, times 2, and 7 up.
    TObjectAttr outer = Bracket(kObjectGroup);
    outer.transform.SetTranslation(Pt(100, 0));
    TObjectAttr inner = Bracket(kObjectGroup);
    inner.transform.SetMatrix(Fx(2), Fx(0), Fx(0), Fx(2), Pt(0, 0));
    TObjectAttr moved = Bracket(kObjectTransformed);
    moved.transform.SetTranslation(Pt(0, 7));
    auto kids = Build([&](TImportBuilder& b) {
        b.BeginObject(outer);
        b.BeginObject(inner);
        b.BeginObject(moved);  // makes no component, but its transform counts
        Square(b, 1, 1, 1);
        // The default object and block add no scale or offset, so the text must end up with the
        // same transform as the square beside it.
        b.BeginText(TObjectAttr(), TTextBlockAttr());
        TTextCharAttr ch;
        ch.code = 'x';
        b.AddCharacter(ch);
        b.EndText();
        b.EndObject();
        b.EndObject();
        b.EndObject();
    });
    ASSERT_EQ(kids.size(), 1u);
    GraphComp* group = kids[0];
    EXPECT_EQ(group->TypeCode(), comptype::kGroup);
    const FloatPoint g = TransformPoint(group->transform, FloatPoint{0, 0});
    EXPECT_FLOAT_EQ(g.x, 100);
    GraphComp* innerGroup = TestDocument::Children(group).at(0);
    // Reads only the inner group's own doubling: (1, 1) gives (2, 2). Had the outer translation
    // been folded in, x would be 102.
    const FloatPoint ig = TransformPoint(innerGroup->transform, FloatPoint{1, 1});
    EXPECT_FLOAT_EQ(ig.x, 2);
    EXPECT_FLOAT_EQ(ig.y, 2);
    // The path and the text: (1, 1) moved by 7 up, doubled, moved by 100
    // along.
    const auto leaves = TestDocument::Children(innerGroup);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1]->TypeCode(), comptype::kText);
    for (GraphComp* leaf : leaves) {
        // Traced from the inside out: (1, 1) to (1, 8), to (2, 16), to (102, 16). Doubling before
        // the move by 7 would give y = 9 instead.
        const FloatPoint p = TransformPoint(leaf->transform, FloatPoint{1, 1});
        EXPECT_FLOAT_EQ(p.x, 102);
        EXPECT_FLOAT_EQ(p.y, 16);
    }
}

TEST_F(ImportTreeTest, TextTakesItsRunsPaintAndIsLaidOut) {
    if (!DejaVuInstalled()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    TObjectAttr object;
    // Blue for the object and green for the run, so the glyph colour shows which of the two was
    // used.
    object.paintStyle = FillStyle(0, 0, 65535);
    TTextBlockAttr block;
    block.numbers[0] = Fx(20);  // y
    block.numbers[2] = Fx(30);  // x
    block.scale = Fx(2);
    TFontSpec font;
    font.name = RString31("DejaVu Serif");
    font.size = Fx(12);
    auto kids = Build([&](TImportBuilder& b) {
        b.BeginText(object, block);
        b.BeginTextRun(font, FillStyle(0, 65535, 0));
        for (char c : std::string("Hi")) {
            TTextCharAttr ch;
            ch.code = static_cast<std::uint8_t>(c);
            b.AddCharacter(ch);
            b.EndCharacter();
        }
        b.EndTextRun();
        b.EndText();
        // A text without characters makes nothing.
        b.BeginText(object, block);
        b.EndText();
    });
    ASSERT_EQ(kids.size(), 1u);
    auto* text = dynamic_cast<TextComp*>(kids[0]);
    ASSERT_NE(text, nullptr);
    // An ASSERT, as the records and glyphs are indexed below.
    ASSERT_EQ(text->Count(), 2);
    EXPECT_EQ(text->Record(0).code, 'H');
    EXPECT_EQ(text->Record(1).code, 'i');
    EXPECT_EQ(text->layoutFlags & TextComp::kAlignMask, 1);
    ASSERT_EQ(text->Runs().Count(), 1);
    ASSERT_NE(text->Runs().EntryAt(0)->style, nullptr);
    EXPECT_STREQ(text->Runs().EntryAt(0)->style->font->name.CStr(), "DejaVu Serif");
    for (int i = 0; i < 2; ++i) {
        GlyphPath* glyph = text->Glyph(i);
        ASSERT_NE(glyph, nullptr);
        // Green is the run's fill; the object's blue would read 0x00FF0000.
        EXPECT_EQ(glyph->attr.GetFillColor().value, 0x0000FF00u);
        EXPECT_GT(glyph->NodeCount(), 3);  // the box outline, not a placeholder
    }
    // The second glyph stands one advance after the first.
    EXPECT_FLOAT_EQ(text->Record(1).pen - text->Record(0).pen, 10.0f);
    // The block's scale and position after the object's transform.
    const FloatPoint origin = TransformPoint(text->transform, FloatPoint{1, 1});
    // (1, 1) is doubled to (2, 2) and then moved by (30, 20), giving (32, 22). Moving first and
    // scaling after would give (62, 42).
    EXPECT_FLOAT_EQ(origin.x, 32);
    EXPECT_FLOAT_EQ(origin.y, 22);
}

TEST_F(ImportTreeTest, TextBlockKindsGiveTheAlignment) {
    // Pairs of block kind and expected alignment bits. Kinds 0 and 2 share alignment 1, and the
    // unlisted kind 9 falls back to it too.
    const std::pair<std::uint16_t, std::uint16_t> kinds[] = {{0, 1}, {1, 2}, {2, 1}, {3, 3}, {9, 1}};
    for (const auto& [kind, alignment] : kinds) {
        // A new document for each kind, so child 0 below is the text of this round and not of an
        // earlier one.
        TestDocument doc;
        TImportBuilder b(doc.Target());
        b.BeginDocument(TBoundsAttr());
        TTextBlockAttr block;
        // The builder takes the kind from this field, despite its name.
        block.unused = kind;
        b.BeginText(TObjectAttr(), block);
        TTextCharAttr ch;
        ch.code = 'x';
        // One character is needed: a text without any builds no component, and at(0) below would
        // throw.
        b.AddCharacter(ch);
        b.EndText();
        auto* text = dynamic_cast<TextComp*>(TestDocument::Children(doc.head).at(0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->layoutFlags & TextComp::kAlignMask, alignment) << "kind " << kind;
    }
}

}  // namespace importtest
