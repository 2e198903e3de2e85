// Definitions, layers, centring, failures and calls out of order.
#include <functional>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_type.h"
#include "formats/tests/import_builder_support.h"

namespace importtest {

// Invalidating first forces a new computation, so a caller sees the bounds after the latest move
// and not a cached result. The answer is a copy, which lets a test keep one from before an import
// and compare it with one taken after.
FloatBounds BoundsOf(GraphComp* c) {
    c->InvalidateBounds();
    c->ComputeBounds();
    return c->bounds;
}

// Ramp and midpoint are percentages here, while the stored definition holds fractions: Stop(0, 40,
// 65535) comes back as position 0.0, midpoint 0.4 and white. The grey is a 16-bit channel value,
// of which 8 bits reach the stored colour, so 257 reads back as 0x01 in each channel.
TGradientStop Stop(double ramp, double midpoint, std::uint16_t grey) {
    TGradientStop s;
    s.rampPosition = Fx(ramp);
    s.midpoint = Fx(midpoint);
    s.color.SetRGB16(grey, grey, grey);
    return s;
}

// The same record serves two ends: BeginGradient takes it as the definition to store, and a paint
// style carries it as a reference that is resolved by name. Origin, angle and length keep their
// defaults unless the test sets them.
TGradient Gradient(const char* name, std::uint32_t type = 1) {
    TGradient g;
    g.name = RString31(name);
    g.type = type;
    return g;
}

// The locked flag comes out inverted on the finished layer: locked = 1 gives editable = 0, and the
// default of 0 gives editable = 1.
TLayerAttr LayerRecord(const char* name, bool visible = true, bool locked = false) {
    TLayerAttr a;
    a.name = RString31(name);
    a.visible = visible ? 1 : 0;
    a.locked = locked ? 1 : 0;
    a.color.SetRGB16(0, 0, 65535);
    return a;
}

using ImportDefinitionTest = ImportBuilderTest;

// The stops go in from the end of the ramp to its start and must come out sorted by position.
// Midpoint and colour have to travel with their stop: the one added second, at 0 with midpoint 40
// and white, is expected at index 0.
TEST_F(ImportDefinitionTest, GradientStopsAreOrderedAndScaled) {
    TestDocument doc;
    TImportBuilder b(doc.Target());
    b.BeginDocument(TBoundsAttr());
    b.BeginGradient(Gradient("Fade"));
    b.AddGradientStop(Stop(100, 50, 0));
    b.AddGradientStop(Stop(0, 40, 65535));
    b.EndGradient();
    b.BeginGradient(Gradient("Round", 2));
    b.AddGradientStop(Stop(0, 50, 0));
    b.EndGradient();
    // Stops and ends without a gradient store nothing.
    b.AddGradientStop(Stop(0, 50, 0));
    b.EndGradient();
    b.EndDocument();

    // The 7 is the owner id that definitions made through this document's target carry; lookups
    // need it together with the name.
    GradDef* fade = gGradientStore->FindGradDef("Fade", 7);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->owner, 7u);
    ASSERT_EQ(fade->StopCount(), 2);  // linear
    EXPECT_FLOAT_EQ(fade->Positions()[0].position, 0.0f);
    EXPECT_FLOAT_EQ(fade->Positions()[0].midpoint, 0.4f);
    EXPECT_FLOAT_EQ(fade->Positions()[1].position, 1.0f);
    EXPECT_FLOAT_EQ(fade->Positions()[1].midpoint, 0.5f);
    EXPECT_EQ(fade->Colors()[0].value, 0x00FFFFFFu);
    EXPECT_EQ(fade->Colors()[1].value, 0u);
    // One stop: stored, with no stops (and nothing read past the one).
    GradDef* round = gGradientStore->FindGradDef("Round", 7);
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->StopCount(), 0);
    // Fade and Round make two, so this count is what shows that the stray stop and end above
    // stored no third definition.
    EXPECT_EQ(gGradientStore->Count(), 2);
}

// The vector starts at the style's origin and runs for its length along its angle. From (5, 6), a
// quarter turn and length 10 give the end (5, 6 + 10) = (5, 16). With length 0 the builder falls
// back on the path's bounds, here 30 by 40, whose diagonal is sqrt(900 + 1600) = 50.
TEST_F(ImportDefinitionTest, GradientVectorFromTheStyleOrTheBoundsDiagonal) {
    TestDocument doc;
    TImportBuilder b(doc.Target());
    b.BeginDocument(TBoundsAttr());
    b.BeginGradient(Gradient("Fade"));
    b.AddGradientStop(Stop(0, 50, 0));
    b.AddGradientStop(Stop(100, 50, 65535));
    b.EndGradient();
    TPaintStyle style = FillStyle();
    style.gradient = Gradient("Fade");
    style.gradient.originX = Fx(5);
    style.gradient.originY = Fx(6);
    style.gradient.angle = gFixedHalfPi;
    style.gradient.length = Fx(10);
    Square(b, 0, 0, 30, style);
    // The style is changed after the square was added, and the square is still expected to have
    // the vector for length 10, so the builder must work from the values as they stand at the time
    // of the call. Angle 0 puts the whole fallback length on the x axis, which is why comparing x
    // alone is enough below.
    style.gradient.length = RFixed(0);
    style.gradient.angle = RFixed(0);
    Polyline(b, {Pt(0, 0), Pt(30, 0), Pt(30, 40), Pt(0, 0)}, style);
    // EndDocument has not been called, yet both paths are already in the first layer: a path is
    // appended when it is finished, not when the import ends.
    const auto kids = TestDocument::Children(doc.head);
    ASSERT_EQ(kids.size(), 2u);
    for (GraphComp* c : kids) EXPECT_EQ(c->attr.fill.gradient, gGradientStore->FindGradDef("Fade", 7));
    auto* first = dynamic_cast<PathComp*>(kids[0]);
    auto* second = dynamic_cast<PathComp*>(kids[1]);
    // Stops the test before the vectors are indexed if a path has none.
    ASSERT_TRUE(first->GradientVector() && second->GradientVector());
    EXPECT_NEAR(first->GradientVector()[0].x, 5, 1e-4);
    EXPECT_NEAR(first->GradientVector()[0].y, 6, 1e-4);
    EXPECT_NEAR(first->GradientVector()[1].x, 5, 1e-3);
    EXPECT_NEAR(first->GradientVector()[1].y, 16, 1e-3);
    // Length 0: the diagonal of the bounds, 50.
    EXPECT_NEAR(second->GradientVector()[1].x - second->GradientVector()[0].x, 50, 1e-3);
}

// Between BeginPattern and EndPattern new art goes to the definition, and afterwards to the
// document again. The art has two children, the square and the group; the group's own square
// counts below the group.
TEST_F(ImportDefinitionTest, PatternArtGoesIntoItsDefinition) {
    TestDocument doc;
    TImportBuilder b(doc.Target());
    b.BeginDocument(TBoundsAttr());
    TPatternRef p;
    p.name = RString31("Dots");
    p.tileMin = Pt(0, 0);
    p.tileMax = Pt(20, 10);
    b.BeginPattern(p);
    Square(b, 1, 1, 3);
    b.BeginObject(Bracket(kObjectGroup));
    Square(b, 5, 5, 3);
    b.EndObject();
    b.EndPattern();
    Square(b, 0, 0, 100);
    b.EndDocument();

    PatDef* dots = gPatternStore->FindPatDef("Dots", 7);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->owner, 7u);
    ASSERT_NE(dots->Art(), nullptr);
    EXPECT_EQ(TestDocument::Children(dots->Art()).size(), 2u);
    dots->ComputeBounds();
    // The width is that of the tile, 20 - 0, and not that of the art, which spans x from 1 to 8.
    EXPECT_FLOAT_EQ(dots->bounds.maxX - dots->bounds.minX, 20);
    // Only the square after the pattern is in the document.
    EXPECT_EQ(TestDocument::Children(doc.head).size(), 1u);
}

TEST_F(ImportDefinitionTest, NamesTheDocumentHeldGetASuffixAndTheirUsersFollow) {
    TestDocument doc;
    // Each call is a complete import with a new builder into the same document, so names stored by
    // earlier calls are already taken when the next one starts. The answer is the pair of names
    // the builder really stored, asked for after EndDocument.
    auto importOnce = [&](const char* gradient, const char* pattern) {
        TImportBuilder b(doc.Target());
        b.BeginDocument(TBoundsAttr());
        // Defines the same name twice within one import. The last stop is 257 the first time and
        // 65535 the second, so the stored colour tells which definition was kept: 0x00010101 for
        // the first, white for the second.
        for (int twice = 0; twice < 2; ++twice) {
            b.BeginGradient(Gradient(gradient));
            b.AddGradientStop(Stop(0, 50, 0));
            b.AddGradientStop(Stop(100, 50, twice ? 65535 : 257));
            b.EndGradient();
        }
        TPatternRef p;
        p.name = RString31(pattern);
        p.tileMax = Pt(10, 10);
        b.BeginPattern(p);
        b.EndPattern();
        TPaintStyle style = FillStyle();
        // The style still uses the name as the imported file gives it; the builder has to lead it
        // to the definition stored under the suffixed name.
        style.gradient = Gradient(gradient);
        Square(b, 0, 0, 10, style);
        b.EndDocument();
        return std::string(b.StoredGradientName(gradient)) + "|" + b.StoredPatternName(pattern);
    };
    EXPECT_EQ(importOnce("Fade", "Dots"), "Fade|Dots");
    EXPECT_EQ(importOnce("Fade", "Dots"), "Fade 2|Dots 2");
    EXPECT_EQ(importOnce("fade", "Dots"), "fade 3|Dots 3");  // names compare without case
    // A name holds 31 characters at most, so the suffix needs room: the 31 letters are cut to 29
    // and " 2" brings the result back to 31.
    const std::string longName(31, 'n');
    EXPECT_EQ(importOnce(longName.c_str(), "P"), longName + "|P");
    EXPECT_EQ(importOnce(longName.c_str(), "P"), longName.substr(0, 29) + " 2|P 2");

    // A name defined twice in one import keeps its first definition.
    GradDef* second = gGradientStore->FindGradDef("Fade 2", 7);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Colors()[1].value, 0x00010101u);
    // Fade, Fade 2, fade 3, the long name and its shortened form: five imports, five definitions,
    // and none from the repeated definitions inside each import.
    EXPECT_EQ(gGradientStore->Count(), 5);
    // Each import's path uses its own import's definition.
    const auto kids = TestDocument::Children(doc.head);
    ASSERT_EQ(kids.size(), 5u);
    EXPECT_EQ(kids[0]->attr.fill.gradient, gGradientStore->FindGradDef("Fade", 7));
    EXPECT_EQ(kids[1]->attr.fill.gradient, second);
    EXPECT_EQ(kids[2]->attr.fill.gradient, gGradientStore->FindGradDef("fade 3", 7));
    EXPECT_NE(kids[0]->attr.fill.gradient, kids[1]->attr.fill.gradient);
}

// Collisions are judged per owner. The store already holds a Fade of owner 99, but the document's
// owner is 7, so the import keeps the plain name and both definitions stand side by side. The
// gradient is stored although it was given no stops.
TEST_F(ImportDefinitionTest, AnotherDocumentsNameIsNoCollision) {
    TestDocument doc;
    auto* other = new GradDef();
    other->SetName("Fade");
    other->owner = 99;
    ASSERT_TRUE(gGradientStore->Add(other));
    TImportBuilder b(doc.Target());
    b.BeginDocument(TBoundsAttr());
    b.BeginGradient(Gradient("Fade"));
    b.EndGradient();
    EXPECT_STREQ(b.StoredGradientName("Fade"), "Fade");
    EXPECT_EQ(gGradientStore->FindGradDef("Fade", 7)->owner, 7u);
}

// Both layer tests share this import, so that the same layers can be read once with the first
// layer in use and once with it empty.
class ImportLayerTest : public ImportBuilderTest {
protected:
    // A layered import: a square before the layers, two layers of one square.
    static void LayeredImport(TImportBuilder& b, bool objectBeforeLayers) {
        b.BeginDocument(TBoundsAttr());
        // This square decides the fate of the document's first layer: with it the layer has
        // content when BeginLayer comes, without it the layer can still be empty and be replaced.
        if (objectBeforeLayers) Square(b, 0, 0, 10);
        b.BeginLayer(LayerRecord("One"));
        Square(b, 100, 100, 10);
        b.EndLayer();
        // Hidden and locked, to show that both flags reach the layer and that its art still counts
        // when the import is centred.
        b.BeginLayer(LayerRecord("Two", false, true));
        b.BeginObject(Bracket(kObjectGroup));
        Square(b, 190, 140, 10);
        b.EndObject();
        b.EndLayer();
        b.EndDocument();
    }
};

// The first layer has the user's path in it, so it must survive as the first of three, with the
// imported layers behind it. Centring may move what this import brought, but not what was there
// before.
TEST_F(ImportLayerTest, ALayeredImportKeepsTheUsersLayerAndCentresOnlyWhatItBrought) {
    TestDocument doc;
    GraphComp* userLayer = doc.head;
    // The user's drawing: one path in the first layer.
    {
        // A separate builder stands in for earlier work in the document. It goes away at the end
        // of the block, so the import under test starts with a builder that knows nothing of this
        // path.
        TImportBuilder user(doc.Target());
        user.BeginDocument(TBoundsAttr());
        Square(user, 5, 5, 1);
    }
    const FloatBounds userBefore = BoundsOf(TestDocument::Children(userLayer).at(0));

    TImportBuilder b(doc.Target(612, 792));
    LayeredImport(b, true);
    const auto top = doc.TopLevel();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], userLayer);
    auto* one = dynamic_cast<Layer*>(top[1]);
    auto* two = dynamic_cast<Layer*>(top[2]);
    ASSERT_TRUE(one && two);
    EXPECT_STREQ(one->GetName(), "One");
    EXPECT_STREQ(two->GetName(), "Two");
    EXPECT_EQ(one->visible, 1u);
    EXPECT_EQ(one->editable, 1u);
    EXPECT_EQ(two->visible, 0u);
    EXPECT_EQ(two->editable, 0u);
    EXPECT_EQ(one->displayMode, Layer::kViewMode);
    EXPECT_EQ(one->highlightColor, ColorToPaintColor(LayerRecord("x").color).ToColorRef(nullptr));

    // The user's path stays where it was; the square read before the layers
    // joined the user's layer.
    const auto inUser = TestDocument::Children(userLayer);
    ASSERT_EQ(inUser.size(), 2u);
    const FloatBounds userAfter = BoundsOf(inUser[0]);
    EXPECT_FLOAT_EQ(userAfter.minX, userBefore.minX);
    EXPECT_FLOAT_EQ(userAfter.minY, userBefore.minY);

    // The imported union (0, 0)-(200, 150) lies centred on 612 x 792.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    // Takes the square that joined the user's layer and the two new layers, and leaves out
    // inUser[0], the user's own path, which is not part of the centred union.
    for (GraphComp* c : {inUser[1], top[1], top[2]}) {
        const FloatBounds f = BoundsOf(c);
        x0 = std::min<double>(x0, f.minX), y0 = std::min<double>(y0, f.minY);
        x1 = std::max<double>(x1, f.maxX), y1 = std::max<double>(y1, f.maxY);
    }
    // The page centre is (306, 396) and the union measures 200 by 150, so x runs from 306 - 100 =
    // 206 to 406 and y from 396 - 75 = 321 to 471.
    EXPECT_NEAR(x0, 206, 1e-3);
    EXPECT_NEAR(x1, 406, 1e-3);
    EXPECT_NEAR(y0, 321, 1e-3);
    EXPECT_NEAR(y1, 471, 1e-3);
    // The group keeps its own transform; its leaf moved.
    GraphComp* group = TestDocument::Children(two).at(0);
    // The shift is put on the leaves. If the group carried it as well, its square would be moved
    // twice.
    EXPECT_TRUE(group->transform.IsIdentity());
    EXPECT_TRUE(TestDocument::Children(group).at(0)->transform.IsTranslation());
}

TEST_F(ImportLayerTest, AnEmptyFirstLayerIsReplaced) {
    TestDocument doc;
    TImportBuilder b(doc.Target());
    LayeredImport(b, false);
    const auto top = doc.TopLevel();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_STREQ(static_cast<Layer*>(top[0])->GetName(), "One");
    // No paper: centred on a 1 x 1 page.
    double x0 = 1e9, x1 = -1e9;
    for (GraphComp* c : top) {
        const FloatBounds f = BoundsOf(c);
        x0 = std::min<double>(x0, f.minX), x1 = std::max<double>(x1, f.maxX);
    }
    // The sum of the edges is twice the centre, so 1.0 means a centre at 0.5. The union runs from
    // 100 to 200 before the move, hence about -49.5 to 50.5 after it.
    EXPECT_NEAR(x0 + x1, 1.0, 1e-3);
}

// With false the document starts without a layer, so the builder has to make one, with a name and
// colour of its own, before the square has a place to go. The 10 unit square on the 100 by 100
// page ends up at 45 to 55.
TEST_F(ImportLayerTest, AnEmptyDocumentGetsALayerForTheObjects) {
    TestDocument doc(false);
    TImportBuilder b(doc.Target(100, 100));
    b.BeginDocument(TBoundsAttr());
    Square(b, 0, 0, 10);
    b.EndDocument();
    const auto top = doc.TopLevel();
    ASSERT_EQ(top.size(), 1u);
    auto* layer = dynamic_cast<Layer*>(top[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->GetName(), "Layer 1");
    EXPECT_EQ(layer->visible, 1u);
    EXPECT_EQ(layer->highlightColor, 255u);
    const FloatBounds f = BoundsOf(TestDocument::Children(layer).at(0));
    EXPECT_NEAR(f.minX, 45, 1e-4);
    EXPECT_NEAR(f.maxY, 55, 1e-4);
}

// ---- Failures and calls out of order ------------------------------------------------------

using Calls = std::function<void(TImportBuilder&)>;

// One sequence of calls, run after BeginDocument, and the code it is expected to raise; 0 means
// that nothing is raised.
struct OrderCase {
    const char* name;
    Calls calls;
    std::int16_t error;
};

class ImportOrderTest : public ImportBuilderTest {
protected:
    // Runs the case, deletes the builder and the document, and answers the
    // error; the allocator's blocks must be back where they were.
    std::int16_t RunCase(const OrderCase& k) {
        auto run = [&] {
            TestDocument doc;
            auto builder = std::make_unique<TImportBuilder>(doc.Target());
            const std::int16_t error = RTryCatch([&] {
                builder->BeginDocument(TBoundsAttr());
                k.calls(*builder);
            });
            // The builder goes while the document still exists. After a raise it may hold open
            // brackets, text or a path that never reached the document, and the block count shows
            // whether it released them.
            builder.reset();
            return error;
        };
        run();  // the first run fills the caches (font list, transform pages)
        // The baseline is taken after the warm-up run and before the measured one, so whatever the
        // caches keep for good is in both counts.
        const std::uint64_t before = LiveBlocks();
        const std::int16_t error = run();
        EXPECT_EQ(LiveBlocks(), before) << k.name;
        return error;
    }
};

// The line, curve and end calls that need a started path raise -5; the other misplaced calls raise
// -1, apart from the stray gradient calls, which are ignored.
TEST_F(ImportOrderTest, CallsOutOfOrderRaiseAndLeakNothing) {
    // Leaves a text open with one character in it, so that the cases using it have unfinished text
    // for the builder to clean up.
    auto text = [](TImportBuilder& b) {
        b.BeginText(TObjectAttr(), TTextBlockAttr());
        TTextCharAttr ch;
        ch.code = 'a';
        b.AddCharacter(ch);
    };
    TPatternRef pattern;
    pattern.name = RString31("P");
    // Some entries capture the text helper and the pattern by reference, so the table has to be
    // run inside this function, while both still exist.
    const OrderCase cases[] = {
        {"EndObjectFirst", [](TImportBuilder& b) { b.EndObject(); }, -1},
        {"LineToFirst", [](TImportBuilder& b) { b.LineTo(Pt(1, 1)); }, -5},
        {"CurveToFirst", [](TImportBuilder& b) { b.CurveTo(Pt(1, 1), Pt(1, 1), Pt(1, 1)); }, -5},
        {"EndPathFirst", [](TImportBuilder& b) { b.EndPath(); }, -5},
        {"MoveToTwice",
         [](TImportBuilder& b) {
             b.MoveTo(Pt(0, 0), FillStyle());
             b.LineTo(Pt(5, 5));
             b.MoveTo(Pt(1, 1), FillStyle());
         },
         -1},
        {"BeginTextTwice",
         [&](TImportBuilder& b) {
             text(b);
             b.BeginText(TObjectAttr(), TTextBlockAttr());
         },
         -1},
        {"AddCharacterWithoutText", [](TImportBuilder& b) { b.AddCharacter(TTextCharAttr()); }, -1},
        {"EndTextWithoutText", [](TImportBuilder& b) { b.EndText(); }, -1},
        {"EndLayerWithNothingOpen", [](TImportBuilder& b) { b.EndLayer(); }, -1},
        {"EndPatternWithNothingOpen", [](TImportBuilder& b) { b.EndPattern(); }, -1},
        {"StopAndEndWithoutGradient",
         [](TImportBuilder& b) {
             b.AddGradientStop(Stop(0, 50, 0));
             b.EndGradient();
         },
         0},
        {"LayerInsideAGroup",
         [](TImportBuilder& b) {
             b.BeginObject(Bracket(kObjectGroup));
             Square(b, 0, 0, 1);
             b.BeginLayer(LayerRecord("L"));
         },
         -1},
        {"LayerInsideALayer",
         [](TImportBuilder& b) {
             // A second BeginLayer does not close the first one implicitly; the caller has to end
             // a layer before it begins the next.
             b.BeginLayer(LayerRecord("L"));
             Square(b, 0, 0, 1);
             b.BeginLayer(LayerRecord("M"));
         },
         -1},
        {"GroupEndsALayer",
         [](TImportBuilder& b) {
             // EndObject does not close a layer, even when the layer is the innermost open
             // bracket.
             b.BeginLayer(LayerRecord("L"));
             b.EndObject();
         },
         -1},
        {"PatternInsideAPattern",
         [&](TImportBuilder& b) {
             b.BeginPattern(pattern);
             Square(b, 0, 0, 1);
             b.BeginPattern(pattern);
         },
         -1},
        {"TooDeep",
         [](TImportBuilder& b) {
             // Alternates group and clip group, starting with a group, and puts a square in each
             // level, so that when the depth is refused there are objects at many levels to
             // release.
             for (int i = 0; i < 257; ++i) {
                 b.BeginObject(Bracket(i % 2 ? kObjectClipGroup : kObjectGroup));
                 Square(b, 0, 0, 1);
             }
         },
         -1},
        {"EndDocumentWithBracketsOpen",
         [&](TImportBuilder& b) {
             // EndDocument accepts brackets that were never closed: a layer, a group, a compound
             // path, a text and a pattern are all open here, and the case expects no error and no
             // block left over.
             b.BeginLayer(LayerRecord("L"));
             b.BeginObject(Bracket(kObjectGroup));
             Square(b, 0, 0, 1);
             b.BeginObject(Bracket(kObjectCompoundPath));
             Square(b, 0, 0, 1);
             text(b);
             b.BeginPattern(pattern);
             Square(b, 0, 0, 1);
             b.EndDocument();
         },
         0},
    };
    for (const OrderCase& k : cases) EXPECT_EQ(RunCase(k), k.error) << k.name;
}

// What was appended before the error stays in the document, and what was still open is dropped.
// The four squares were finished at the top level; the group never saw its EndObject, so neither
// it nor the square inside it may show up.
TEST_F(ImportOrderTest, AFailureHalfWayKeepsWhatWasAppended) {
    auto run = [] {
        TestDocument target;
        auto builder = std::make_unique<TImportBuilder>(target.Target());
        const std::int16_t error = RTryCatch([&] {
            builder->BeginDocument(TBoundsAttr());
            for (int i = 0; i < 4; ++i) Square(*builder, i * 20, 0, 10);
            // What is still open goes with the builder: a group with a path,
            // a text, the node array.
            builder->BeginObject(Bracket(kObjectGroup));
            Square(*builder, 0, 0, 1);
            builder->BeginText(TObjectAttr(), TTextBlockAttr());
            TTextCharAttr ch;
            ch.code = 'a';
            builder->AddCharacter(ch);
            builder->MoveTo(Pt(0, 0), FillStyle());
            builder->LineTo(Pt(1, 1));
            builder->MoveTo(Pt(2, 2), FillStyle());  // the sixth path fails
        });
        EXPECT_EQ(error, -1);
        builder.reset();
        // Read after the builder is gone, which shows that the appended paths do not depend on it.
        // The cast below would expose a group or text that slipped in among the four.
        const auto kept = TestDocument::Children(target.head);
        EXPECT_EQ(kept.size(), 4u);
        for (GraphComp* c : kept) EXPECT_NE(dynamic_cast<PathComp*>(c), nullptr);
    };
    run();  // the first run fills the caches
    // Counting around a second full run covers the document, the kept paths and everything the
    // failed import left open.
    const std::uint64_t before = LiveBlocks();
    run();
    EXPECT_EQ(LiveBlocks(), before);
}

}  // namespace importtest
