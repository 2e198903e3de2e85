// The LOCALDEF section, the store resolver behind object headers, the stroke
// lookup and the old two-colour gradient fills.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "core/memory_stream.h"
#include "drawing/format/definitions.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/named_store.h"
#include "drawing/format/object_format.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/tests/model_test_support.h"

namespace {

// A two-stop gradient from the given red to blue. The red value tells gradients apart in the
// checks, and the name decides how one is saved: a null name or "noname" makes it anonymous.
std::unique_ptr<GradDef> RedGradient(const char* name, std::uint8_t red) {
    std::unique_ptr<PaintColor[]> colors(new PaintColor[2]);
    std::unique_ptr<GradientStop[]> stops(new GradientStop[2]);
    colors[0] = PaintColor::FromRGB(red, 0, 0);
    colors[1] = PaintColor::FromRGB(0, 0, 255);
    stops[1].position = 1.0f;
    auto g = std::make_unique<GradDef>(0, 2, std::move(colors), std::move(stops));
    g->SetName(name);
    return g;
}


// Allocated with new and not freed here: each caller hands the path on to a chain, a group or the
// art of a stroke definition.
PathComp* Triangle() {
    const FloatPoint pts[3] = {{0, 0}, {100, 0}, {50, 80}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 3, pts, nullptr, nullptr, false);
    return p;
}


// At namespace scope because the override in the fixture is a lambda without captures, which
// cannot reach a fixture member.
DocumentId gViewDocument = 7;

// Fresh stores for each test; the current view shows gViewDocument.
class Definitions : public ::testing::Test {
  protected:
    // The gradient store is swapped for a new one and the old pointer kept, while the stroke store
    // stays the same object and is merely emptied. Tests may therefore count on both being empty
    // and on document 7 being current.
    void SetUp() override {
        savedGradients_ = gGradientStore;
        gGradientStore = new GradientStore(nullptr);
        gStrokeStore->Clear();
        gViewDocument = 7;
        seam::ClearRecordedAlerts();
    }
    // Runs after the test body, when its local chain owners have already been destroyed. The
    // test's own gradient store is deleted before the saved pointer goes back, since afterwards
    // nothing would refer to it.
    void TearDown() override {
        delete gGradientStore;
        gGradientStore = savedGradients_;
        gStrokeStore->Clear();
        FreeAnonymousGradients();
    }

    // The LOCALDEF and OBJECTLIST texts of a chain.
    static std::string Defs(GraphComp* first, DocumentId document) {
        RMemoryStream s;
        WriteListDefinitions(s, first, document);
        return s.Text();
    }
    static std::string List(GraphComp* first) {
        RMemoryStream s;
        WriteCompList(s, first);
        return s.Text();
    }
    // Reads both sections as the document's.
    static std::optional<std::int16_t> Read(const std::string& defs, const std::string& list, DocumentId document, GraphComp** head) {
        // Built from C strings, so the text ends at the first NUL. Lists with colour overrides can
        // hold such a byte and have to be read by length instead.
        RMemoryStream d(defs.c_str());
        RMemoryStream l(list.c_str());
        return RaisedBy([&] {
            // The definitions come first, because object headers in the list refer to them by
            // name. Anything raised by either read comes back as the result of RaisedBy.
            ReadDefinitionLibrary(d, 0, document);
            ReadComp(l, head, false);
        });
    }

    RSeamOverride<seam::CurrentDocumentIdFn> view_{seam::CurrentDocumentId, [] { return gViewDocument; }};

  private:
    GradientStore* savedGradients_ = nullptr;
};

// Named gradients go once into LOCALDEF, ahead of every object; anonymous ones
// travel inline, so each object keeps its own stops.
TEST_F(Definitions, NamedGradientsOnceAnonymousInline) {
    GradDef* gold = static_cast<GradDef*>(gGradientStore->Add(RedGradient("Gold", 200)));
    ASSERT_NE(gold, nullptr);
    // Both anonymous forms are covered, the name "noname" and no name. They are declared before
    // the chain and so destroyed after it, because its objects point at them.
    std::unique_ptr<GradDef> mine = RedGradient("noname", 10), yours = RedGradient(nullptr, 90);
    ChainOwner chain;
    PathComp* a = Triangle();
    a->attr.SetFillGradient(gold);
    PathComp* b = Triangle();
    b->attr.SetStrokeGradient(gold);
    PathComp* c = Triangle();
    c->attr.SetFillGradient(mine.get());
    PathComp* d = Triangle();
    d->attr.SetFillGradient(yours.get());
    b->next = c;
    c->next = d;
    // The chain is a, then a group holding b, c and d. Gold is used at the top level as a fill and
    // inside the group as a stroke, so the collecting pass has to enter groups and still write it
    // once.
    auto* group = new GroupComp(b, nullptr, nullptr, false);
    a->next = group;
    chain.head = a;

    const std::string defs = Defs(chain.head, 7);
    EXPECT_EQ(defs, "+Grad\n" + GradientText(*gold) + ".\n");
    EXPECT_EQ(Defs(chain.head, 7), defs);  // the marks are cleared before each pass
    const std::string list = List(chain.head);

    // Reading as document 9 while Gold of document 7 is still in the store shows that the reader
    // makes a copy for the new document and does not reuse the other one's entry.
    gViewDocument = 9;
    ChainOwner back;
    ASSERT_EQ(Read(defs, list, 9, &back.head), kNothingRaised);
    GradDef* stored = gGradientStore->FindGradDef("Gold", 9);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->owner, 9u);
    EXPECT_NE(stored, gold);
    EXPECT_EQ(back.head->attr.fill.gradient, stored);
    auto* backGroup = static_cast<GroupComp*>(back.head->next);
    GraphComp* b2 = backGroup->firstChild;
    GraphComp* c2 = b2->next;
    GraphComp* d2 = c2->next;
    EXPECT_EQ(b2->attr.stroke.gradient, stored);
    ASSERT_NE(c2->attr.fill.gradient, nullptr);
    ASSERT_NE(d2->attr.fill.gradient, nullptr);
    // Inline gradients come back as separate objects, so changing one object's stops cannot change
    // another's.
    EXPECT_NE(c2->attr.fill.gradient, d2->attr.fill.gradient);
    EXPECT_EQ(c2->attr.fill.gradient->Colors()[0], mine->Colors()[0]);
    EXPECT_EQ(d2->attr.fill.gradient->Colors()[0], yours->Colors()[0]);
    // Writing the objects again must give the same text, which also covers fields not checked one
    // by one.
    EXPECT_EQ(List(back.head), list);
}

TEST_F(Definitions, EntriesThatCannotBeReadFailTheRead) {
    // The first text has a section name that is not known; the others have known names with an
    // entry that cannot be read as that kind.
    for (const char* defs :
         {"+Foo\n%G {X} L2\n", "+Pat\n%T Path\n", "+Grad\n%G {X} L2 junk\n", "+StrkDef\n%T Path\n"}) {
        SCOPED_TRACE(defs);
        seam::ClearRecordedAlerts();
        RMemoryStream in(defs);
        EXPECT_EQ(RTryCatch([&] { ReadDefinitionLibrary(in, 0, 7); }), kErrGeneral);
        ASSERT_FALSE(seam::RecordedAlerts().empty());
        EXPECT_EQ(seam::RecordedAlerts().back(), "error");
    }
    // A section without entries reads nothing and leaves its "." in place.
    RMemoryStream empty(" .\n");
    ReadDefinitionLibrary(empty, 0, 7);
    EXPECT_EQ(empty.SkipBlanks(), '.');
}

// Fill codes 41 and 42 of the old records are two-stop gradients of their
// object, written inline on save.
TEST_F(Definitions, OldTwoColourFillsBecomeGradients) {
    // The two codes differ in the sign of the stop count: 41 gives 2 and 42 gives -2. Code that
    // needs the number of stops has to take the magnitude.
    for (const int code : {41, 42}) {
        SCOPED_TRACE(code);
        const std::string text =
            "+\nPathComp " + std::to_string(code) +
            ",0,0,1 255,16711680 0,3,0,9 Stroke: -\n[1,0,0]\n[0,1,0]\n[0,0,1]\n1 polys\n\nNPts: 3\n"
            "0 0 0\n10 0 0\n0 0 9\nAnchor: -\n.\n";
        ChainOwner list;
        RMemoryStream in(text.c_str());
        ASSERT_EQ(RaisedBy([&] { ReadComp(in, &list.head, false); }), kNothingRaised);
        ASSERT_NE(list.head, nullptr);
        const GraphAttr& a = list.head->attr;
        ASSERT_EQ(a.FillKind(), GraphAttr::kFillGradient);
        const GradDef* g = a.fill.gradient;
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->IsAnonymous());
        EXPECT_EQ(g->StopCount(), code == 41 ? 2 : -2);
        GraphAttr red, blue;
        // The record holds its colours as 255 and 16711680 (0xFF0000). Passing the same numbers
        // through SetFillRGB gives the expected values without spelling out the stored colour form
        // here.
        red.SetFillRGB(255);
        blue.SetFillRGB(16711680);
        EXPECT_EQ(g->Colors()[0], red.fill.color);
        EXPECT_EQ(g->Colors()[1], blue.fill.color);
        EXPECT_EQ(g->Positions()[1].position, 1.0f);
        EXPECT_EQ(g->Positions()[0].midpoint, 0.5f);
        // Saved in the current form, the gradient comes back with its stops.
        const std::string saved = List(list.head);
        ChainOwner again;
        RMemoryStream in2(saved.c_str());
        ASSERT_EQ(RaisedBy([&] { ReadComp(in2, &again.head, false); }), kNothingRaised);
        // The texts are compared, not the pointers, because the second read builds its own
        // gradient.
        EXPECT_EQ(GradientText(*again.head->attr.fill.gradient), GradientText(*g));
    }
}

// The stroke store answers first; a path names the file the definition must
// come from, and a definition of the name from another file clashes.
TEST_F(Definitions, StrokeLookupInTheStore) {
    GraphAttr header;
    // Adds a definition owned by document 7 and returns the store's pointer, which the lookups
    // below are compared with.
    auto make = [&](const char* name, const char* file) {
        auto def = std::make_unique<StrkDefComp>(header);
        def->SetName(name);
        def->SetFileName(file);
        def->owner = 7;
        return static_cast<StrkDefComp*>(AsStrokeDefinition(gStrokeStore->Add(std::move(def))));
    };
    StrkDefComp* brush = make("Brush", "/strokes/brush.fbs");
    StrkDefComp* renamed = make("_Brush", "/other/brush.fbs");
    // The name matches regardless of case, and without a path the file is not considered. With a
    // path, "Brush" also matches "_Brush", so two definitions of one name from different files can
    // be told apart by file.
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "brush", nullptr), brush);
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "Brush", "/strokes/brush.fbs"), brush);
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "Brush", "/other/brush.fbs"), renamed);
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "Brush", "/third/brush.fbs"), nullptr);
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "Pen", nullptr), nullptr);

    // Static because the loader override is a lambda without captures. The pointer is reset by
    // hand, since a static keeps its value if the test runs again in the same process.
    static StrkDefComp* seenClash;
    static std::string seenName;
    seenClash = nullptr;
    RSeamOverride<seam::LoadStrokeFromFileFn> files(
        seam::LoadStrokeFromFileSlot, [](StrokeStore&, const char* name, const char*, StrkDefComp* clashing) {
            seenName = name;
            seenClash = clashing;
            return static_cast<StrkDefComp*>(nullptr);
        });
    LoadStrokeFile(*gStrokeStore, "Brush", "/third/brush.fbs");
    EXPECT_EQ(seenName, "Brush");
    // Both stored definitions match the name but neither comes from /third; the one handed to the
    // loader as clashing is the one added last.
    EXPECT_EQ(seenClash, renamed);
    gViewDocument = 3;  // another document's definitions are still found by name
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "Brush", nullptr), brush);
}

// A width profile reads back with its pairs in the file's order, out of order
// as they may be, and is written out the same (the reader used to sort them).
TEST_F(Definitions, WidthProfilesKeepTheirFileOrder) {
    GraphAttr header;
    auto def = std::make_unique<StrkDefComp>(header);
    def->SetName("Brush");
    auto* brush = static_cast<StrkDefComp*>(AsStrokeDefinition(gStrokeStore->Add(std::move(def))));
    ChainOwner chain;
    auto* path = Triangle();
    chain.head = path;
    path->attr.SetStroke(brush);
    path->SetTypeCode(comptype::kPath);
    // The positions 0.75, 0.25, 0.5 are neither rising nor falling, so a sort in either direction
    // would show up.
    const WidthPair pairs[3] = {{0.75f, 2.0f}, {0.25f, 3.0f}, {0.5f, 1.0f}};
    path->SetWidthProfileAsRead(3, pairs);
    const std::string list = List(chain.head);
    // The count stands on the first line, then position and factor of each pair in turn, with a
    // blank after the last one.
    ASSERT_NE(list.find("vwid: 3\n0.75 2 0.25 3 0.5 1 \n"), std::string::npos) << list;

    ChainOwner back;
    RMemoryStream in(list.c_str());
    ASSERT_EQ(RTryCatch([&] { ReadComp(in, &back.head, false); }), 0);
    ASSERT_NE(back.head, nullptr);
    const auto* read = static_cast<const PathComp*>(back.head);
    ASSERT_EQ(read->WidthCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read->WidthProfile()[i].t, pairs[i].t) << i;
        EXPECT_EQ(read->WidthProfile()[i].factor, pairs[i].factor) << i;
    }
    EXPECT_EQ(List(back.head), list);
}

// A header's stroke name finds the definition in the stroke store; a stroke
// found nowhere leaves the object without it, and the list still reads.
TEST_F(Definitions, HeaderStrokesResolveThroughTheStore) {
    GraphAttr header;
    auto def = std::make_unique<StrkDefComp>(header);
    def->SetName("Brush");
    def->owner = 7;
    auto* brush = static_cast<StrkDefComp*>(AsStrokeDefinition(gStrokeStore->Add(std::move(def))));
    ChainOwner chain;
    chain.head = Triangle();
    chain.head->attr.SetStroke(brush);
    // Saved with the plain path type, yet the object read back below is kStrokedPath: the type
    // follows from the stroke being found.
    chain.head->SetTypeCode(comptype::kPath);
    const std::string list = List(chain.head);
    EXPECT_NE(list.find("FbStroke: {Brush}"), std::string::npos) << list;

    ChainOwner back;
    RMemoryStream in(list.c_str());
    ASSERT_EQ(RaisedBy([&] { ReadComp(in, &back.head, false); }), kNothingRaised);
    ASSERT_NE(back.head->attr.StrokeMapping(), nullptr);
    EXPECT_EQ(back.head->attr.StrokeMapping()->strokeDef, brush);
    EXPECT_EQ(back.head->TypeCode(), comptype::kStrokedPath);

    // The text was written while the definition existed, so this read meets a name that the
    // emptied store cannot resolve.
    gStrokeStore->Clear();
    ChainOwner missing;
    RMemoryStream again(list.c_str());
    ASSERT_EQ(RaisedBy([&] { ReadComp(again, &missing.head, false); }), kNothingRaised);
    ASSERT_NE(missing.head, nullptr);
    EXPECT_EQ(missing.head->attr.StrokeMapping(), nullptr);
    ASSERT_FALSE(seam::RecordedAlerts().empty());
    EXPECT_EQ(seam::RecordedAlerts().back(), "Stroke `Brush' not available");
}

// Colour overrides name the parts of the applied stroke's art by number, with
// the fill bit as a raw byte; they come back keyed by the same parts.
TEST_F(Definitions, ColourOverridesRoundTripAndRejectWhatCannotBeFollowed) {
    GraphAttr header;
    auto def = std::make_unique<StrkDefComp>(header);
    def->SetName("Brush");
    def->owner = 7;
    // Three parts in a row, numbered from 0 in the saved text. Overriding p0 and p2 but not p1
    // shows that the numbers refer to places in the art and not to places in the override list.
    PathComp* p0 = Triangle();
    PathComp* p1 = Triangle();
    PathComp* p2 = Triangle();
    p0->next = p1;
    p1->next = p2;
    def->SetArt(new GroupComp(p0, nullptr, nullptr, false));
    auto* brush = static_cast<StrkDefComp*>(AsStrokeDefinition(gStrokeStore->Add(std::move(def))));
    std::unique_ptr<GradDef> ramp = RedGradient(nullptr, 40);

    ChainOwner chain;
    auto* path = Triangle();
    chain.head = path;
    path->attr.SetStroke(brush);
    path->SetTypeCode(comptype::kPath);
    auto overrides = std::make_unique<PaintList>();
    // The part pointers mean something only within this definition's art, so the list records
    // which definition it belongs to.
    overrides->owner = brush;
    Paint red;
    red.SetColor(PaintColor::FromRGB(255, 0, 0));
    overrides->Add(p0, true, red);
    Paint graded;
    graded.SetGradient(ramp.get());
    overrides->Add(p2, false, graded);
    path->SetColourOverrides(std::move(overrides));

    const std::string list = List(chain.head);
    RMemoryStream colourText;
    PaintColor::FromRGB(255, 0, 0).Write(colourText);
    // Each entry is the part number, a raw byte (0x80 for a fill, 0 for a stroke), then 0 and a
    // colour or 1 and a gradient; -1 ends the list. The "0" after \x80 is a separate literal
    // because a hex escape would take it in as another digit, and "2\0" needs its length because a
    // NUL ends a C string.
    const std::string expected = std::string("cmod: 0\x80") + "0" + colourText.Text() + std::string("2\0", 2) +
                                 "1" + GradientText(*ramp) + "-1\n";
    EXPECT_NE(list.find(expected), std::string::npos) << list;

    ChainOwner back;
    std::string bytes = list;  // holds a NUL byte: read by length
    RMemoryStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    ASSERT_EQ(RaisedBy([&] { ReadComp(in, &back.head, false); }), kNothingRaised);
    const PaintList* read = static_cast<PathComp*>(back.head)->ColourOverrides();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->owner, brush);
    // The parts are looked up by the original pointers: the reader turns the saved numbers back
    // into parts of the same stored definition.
    ASSERT_NE(read->Find(p0), nullptr);
    EXPECT_TRUE(read->Find(p0)->IsFill());
    EXPECT_EQ(read->Find(p0)->GetColor(), PaintColor::FromRGB(255, 0, 0));
    EXPECT_EQ(read->Find(p1), nullptr);
    ASSERT_NE(read->Find(p2), nullptr);
    EXPECT_FALSE(read->Find(p2)->IsFill());
    EXPECT_EQ(GradientText(*read->Find(p2)->value.gradient), GradientText(*ramp));
    EXPECT_EQ(List(back.head), list);

    // A part number past the art fails the read; so do overrides on a path
    // whose stroke is not there.
    auto readFails = [](std::string text) {
        seam::ClearRecordedAlerts();
        ChainOwner bad;
        RMemoryStream s(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
        EXPECT_EQ(RaisedBy([&] { ReadComp(s, &bad.head, false); }), kErrSilent);
        ASSERT_FALSE(seam::RecordedAlerts().empty());
        EXPECT_EQ(seam::RecordedAlerts().back(), "Failure occur!!!");
        EXPECT_EQ(bad.head, nullptr);
    };
    std::string pastTheArt = list;
    // The replacement has the same length, so the raw fill byte after the number stays where it
    // is. The art has parts 0 to 2, which puts 5 past its end.
    pastTheArt.replace(pastTheArt.find("cmod: 0"), 7, "cmod: 5");
    readFails(pastTheArt);
    // A missing stroke alone is tolerated by the reader, but overrides need its art to resolve
    // their part numbers, so the unchanged text now fails.
    gStrokeStore->Clear();
    readFails(list);
}

// A stroke definition goes into LOCALDEF after what its art uses, once, and
// reads back as the document's own; the same entry read again is not added
// twice.
TEST_F(Definitions, StrokeDefinitionsGoAheadOfTheirUsers) {
    GradDef* gold = static_cast<GradDef*>(gGradientStore->Add(RedGradient("Gold", 200)));
    GraphAttr header;
    auto made = std::make_unique<StrkDefComp>(0.0f, 0.0f, 100.0f, 20.0f, Triangle(), &header, nullptr);
    made->SetName("Ribbon");
    made->owner = 7;
    // The gradient is used by the stroke's art and by no object directly, so the collecting pass
    // finds it only by looking into the definition.
    made->Art()->firstChild->attr.SetFillGradient(gold);
    auto* ribbon = static_cast<StrkDefComp*>(AsStrokeDefinition(gStrokeStore->Add(std::move(made))));
    ASSERT_NE(ribbon, nullptr);
    ChainOwner chain;
    // Two paths share the stroke, so a definition written once per user would appear twice in the
    // text.
    for (int i = 0; i < 2; ++i) {
        PathComp* p = Triangle();
        p->attr.SetStroke(ribbon);
        p->SetTypeCode(comptype::kPath);
        p->next = chain.head;
        chain.head = p;
    }
    const std::string defs = Defs(chain.head, 7);
    RMemoryStream box;
    ribbon->Write(box);
    // Gold has to precede the stroke definition, whose art refers to it by name when it is read.
    EXPECT_EQ(defs, "+Grad\n" + GradientText(*gold) + "+StrkDef\n" + box.Text() + ".\n");
    const std::string list = List(chain.head);

    gViewDocument = 9;
    ChainOwner back;
    ASSERT_EQ(Read(defs, list, 9, &back.head), kNothingRaised);
    auto* own = AsStrokeDefinition(gStrokeStore->FindName("Ribbon", 9));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->owner, 9u);
    EXPECT_TRUE(own->SameDefinition(*ribbon));
    // The art must point at document 9's own Gold; a link to document 7's entry would tie the two
    // documents together.
    EXPECT_EQ(own->Art()->firstChild->attr.fill.gradient, gGradientStore->FindGradDef("Gold", 9));
    EXPECT_EQ(back.head->attr.StrokeMapping()->strokeDef, own);
    EXPECT_EQ(back.head->next->attr.StrokeMapping()->strokeDef, own);

    const std::int32_t count = gStrokeStore->Count();
    RMemoryStream again(defs.c_str());
    ReadDefinitionLibrary(again, 0, 9);
    // An unchanged count shows that the second read recognised both the name and the content as
    // already there for document 9.
    EXPECT_EQ(gStrokeStore->Count(), count);
}

}  // namespace
