// Pattern definitions in files: "+Pat" entries and pattern fills of a
// document, "cmod:" pattern overrides and the pattern library "pattern.txt",
// each read from a hand-written golden file and written back byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/definitions.h"
#include "drawing/format/object_format.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/paint.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "drawing/tests/model_test_support.h"
#include "drawing/tests/pattern_test_support.h"

namespace {

// The id the current-document seam answers. It equals the owner passed to the readers and writers
// below, so patterns read as 5's count as the current document's own.
DocumentId gPatternDocument = 5;

// Gives each test an empty pattern store. The stroke store is not replaced, so a test that adds a
// stroke definition has to clear it itself.
class PatternTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPatterns_ = gPatternStore;
        gPatternStore = new PatternStore(nullptr);
        // Alerts recorded by earlier tests would otherwise still be there.
        seam::ClearRecordedAlerts();
    }
    void TearDown() override {
        delete gPatternStore;
        gPatternStore = savedPatterns_;
        FreeAnonymousGradients();
    }
    RSeamOverride<seam::CurrentDocumentIdFn> view_{seam::CurrentDocumentId, [] { return gPatternDocument; }};

private:
    PatternStore* savedPatterns_ = nullptr;
};

// Runs a writer on a fresh memory stream and answers all it wrote, for comparing with a golden
// text.
std::string Text(const std::function<void(RStream&)>& write) {
    RMemoryStream s;
    write(s);
    return s.Text();
}

TEST_F(PatternTextTest, DocumentGoldenRoundTripsByteForByte) {
    const std::string text = Golden("pattern_document.txt");
    ASSERT_FALSE(text.empty());
    ChainOwner list;
    RMemoryStream in(text.c_str());
    ASSERT_EQ(RaisedBy([&] {
                  // The definitions have to be read first: a path's header refers to its pattern
                  // by name, which is looked up in the store.
                  ReadDefinitionLibrary(in, 0, 5);
                  // The definitions end at a full stop, and the components follow it.
                  EXPECT_EQ(in.SkipBlanks(), '.');
                  ReadComp(in, &list.head, false);
              }),
              kNothingRaised);
    ASSERT_EQ(gPatternStore->Count(), 2);
    PatDef* bricks = gPatternStore->FindPatDef("bricks", 5);
    PatDef* dots = gPatternStore->FindPatDef("Dots", 5);
    ASSERT_TRUE(bricks && dots);
    EXPECT_EQ(bricks->owner, 5u);
    EXPECT_EQ(bricks->overhangMaxX, 1) << "the mortar reaches beyond the box";
    EXPECT_EQ(bricks->attr.typeCode, comptype::kPatternDef);
    ASSERT_NE(list.head, nullptr);
    // Compares addresses: the fill must point at the store's own object, not at a copy with equal
    // content.
    EXPECT_EQ(list.head->attr.fill.pattern, bricks);
    EXPECT_TRUE(list.head->GetBaseTransform().IsTranslation()) << "the pattern transform";
    ASSERT_NE(list.head->next, nullptr);
    EXPECT_EQ(list.head->next->attr.fill.pattern, dots);
    const std::string back = Text([&](RStream& s) {
        // Written in the order they are read, definitions before components, so that the result
        // can be compared with the file as a whole.
        WriteListDefinitions(s, list.head, 5);
        WriteCompList(s, list.head);
    });
    EXPECT_EQ(back, text);
}

TEST_F(PatternTextTest, LibraryGoldenRoundTripsThroughItsFile) {
    const std::string text = Golden("pattern_library.txt");
    ASSERT_FALSE(text.empty());
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrin_pattern_library";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "pattern.txt").string();
    {
        // Binary mode keeps the line ends as they are. The stream is a temporary, closed at the
        // end of this statement, so the text is on disk before the store loads it.
        std::ofstream(file, std::ios::binary) << text;
        PatternStore store(file.c_str());
        store.Load();
        ASSERT_EQ(store.Count(), 2);
        EXPECT_STREQ(store.At(0)->GetName(), "Bricks");
        // Owner 0 marks a definition as shared and not as one document's own.
        EXPECT_EQ(store.At(0)->owner, 0u);
        EXPECT_EQ(Text([&](RStream& s) { store.Write(s, 0); }), text);
        // With the input gone, the file opened below can only be the one the store saves when it
        // is destroyed.
        std::filesystem::remove(file);
    }  // saved when the store goes
    std::ifstream saved(file, std::ios::binary);
    std::stringstream bytes;
    bytes << saved.rdbuf();
    EXPECT_EQ(bytes.str(), text);

    // An entry that is not a pattern stops the reading; its text and all
    // after it are written back after what was read.
    const std::size_t second = text.find("%T PatDef", 10);
    // The search started at offset 10 to get past the first header. The foreign entry therefore
    // lands between the two patterns: Bricks, then "%T Path", then the second pattern.
    const std::string damaged = text.substr(0, second) + "%T Path\nwhatever\n" + text.substr(second);
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        PatternStore store(file.c_str());
        store.Load();
        // Only the first pattern is read. The second is intact but stands after the foreign entry,
        // so it stays part of the unread text.
        EXPECT_EQ(store.Count(), 1);
        EXPECT_FALSE(store.UnreadTail().empty());
    }
    std::ifstream again(file, std::ios::binary);
    std::stringstream kept;
    kept << again.rdbuf();
    // The saved file is the one pattern written anew plus the unread tail, which together give the
    // damaged text again.
    EXPECT_EQ(kept.str(), damaged);
    std::filesystem::remove_all(dir);
}

TEST_F(PatternTextTest, DocumentsOwnCopiesGiveWayToSharedOnes) {
    const std::string text = Golden("pattern_library.txt");
    RMemoryStream shared(text.c_str());
    gPatternStore->Read(shared, 0);
    ASSERT_EQ(gPatternStore->Count(), 2);
    // The same library read as document 5's: the shared definitions win.
    RMemoryStream own(text.c_str());
    // Both names are already taken by shared definitions, so nothing is added: the count stays 2,
    // and a lookup for document 5 finds the shared pattern with owner 0.
    gPatternStore->Read(own, 5);
    EXPECT_EQ(gPatternStore->Count(), 2);
    EXPECT_EQ(gPatternStore->FindPatDef("Dots", 5)->owner, 0u);
    // A header naming a pattern the store lacks reads as no fill.
    ChainOwner list;
    const std::string missing = "+\n%T Path\n0\n0 0 1.005038\nF: p {Stripes}\nS: -\nFbStroke: -\n[]\r\n1 polys\n\n"
                                "NPts: 4\n0 0 0\n1 0 0\n1 1 0\n0 0 9\nAnchor: -\n.\n";
    RMemoryStream in(missing.c_str());
    // A missing pattern is no reading failure. The path still arrives, just without its fill.
    ASSERT_EQ(RaisedBy([&] { ReadComp(in, &list.head, false); }), kNothingRaised);
    ASSERT_NE(list.head, nullptr);
    EXPECT_EQ(list.head->attr.FillKind(), GraphAttr::kFillNone);
}

TEST_F(PatternTextTest, EditorPaintsBecomeTheViewDocumentsOwn) {
    PatDef* theirs = MakePattern(4, 4, PatternSquare(0, 0, 1, RGB(0, 0, 0)), "Theirs").release();
    // A document other than the view's, which is 5. That difference is what calls for a copy.
    theirs->owner = 3;
    ASSERT_TRUE(gPatternStore->Add(theirs));
    PatDef* mine = MakePattern(4, 4, PatternSquare(0, 0, 1, RGB(0, 0, 0)), "Mine").release();
    mine->owner = 5;
    ASSERT_TRUE(gPatternStore->Add(mine));
    RSeamOverride<seam::ViewDocumentIdFn> document{seam::ViewDocumentId, [](ViewTransform*) -> std::uintptr_t { return 5; }};
    GraphAttr editor;
    editor.SetFillPattern(theirs);
    // The view may be nil here, as the replaced seam answers 5 without looking at it.
    AddCopiesFor(nullptr, editor);
    ASSERT_EQ(editor.FillKind(), GraphAttr::kFillPattern);
    PatDef* copy = editor.fill.pattern;
    ASSERT_NE(copy, theirs);
    EXPECT_EQ(copy->owner, 0u) << "a shared copy";
    EXPECT_STREQ(copy->GetName(), "Theirs");
    // Theirs, Mine and the shared copy. Two patterns called Theirs can stand side by side because
    // their owners differ.
    EXPECT_EQ(gPatternStore->Count(), 3);
    editor.SetFillPattern(mine);
    AddCopiesFor(nullptr, editor);
    EXPECT_EQ(editor.fill.pattern, mine) << "the document's own stays";
}

TEST_F(PatternTextTest, PatternOverridesTravelInTheirPaths) {
    GraphAttr header;
    auto def = std::make_unique<StrkDefComp>(header);
    def->SetName("Brush");
    def->SetArt(new GroupComp(PolyPath({{0, 0}, {10, 0}, {10, 10}}).release(), nullptr, nullptr, false));
    auto* brush = AsStrokeDefinition(gStrokeStore->Add(std::move(def)));
    ASSERT_NE(brush, nullptr);
    PatDef* dots = MakePattern(4, 4, PatternSquare(1, 1, 2, RGB(255, 0, 0)), "Dots").release();
    ASSERT_TRUE(gPatternStore->Add(dots));

    ChainOwner chain;
    auto path = PolyPath({{0, 0}, {30, 0}, {30, 30}});
    path->attr.SetStroke(brush);
    path->SetTypeCode(comptype::kPath);
    auto overrides = std::make_unique<PaintList>();
    // The overrides belong to one stroke definition: their entries are keyed by components of the
    // brush's art, so they mean nothing with another brush.
    overrides->owner = brush;
    Paint patterned;
    patterned.SetPattern(dots);
    overrides->Add(brush->Art()->firstChild, true, patterned);
    path->SetColourOverrides(std::move(overrides));
    chain.head = path.release();
    const std::string list = WriteList(chain.head);
    const std::size_t at = list.find("cmod: ");
    // The 19 bytes compared next are 8 for "cmod: 0" with the raw byte and 11 for the rest. The
    // literal is split after \x80 because the 2 that follows would otherwise be read as another
    // hex digit of the escape.
    ASSERT_NE(at, std::string::npos);
    // The pattern's own text (header and body) stands in the line.
    EXPECT_EQ(list.substr(at, 19), std::string("cmod: 0\x80") + "2%T PatDef\n");
    EXPECT_NE(list.find("{Dots} 0 0\n", at), std::string::npos);
    // The override list closes with -1, and the full stop after it ends the component list.
    EXPECT_EQ(list.substr(list.size() - 5), "-1\n.\n");

    ChainOwner back;
    std::string bytes = list;  // holds a raw byte: read by length
    RMemoryStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    ASSERT_EQ(RaisedBy([&] { ReadComp(in, &back.head, false); }), kNothingRaised);
    const PaintList* read = static_cast<PathComp*>(back.head)->ColourOverrides();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->Find(brush->Art()->firstChild), nullptr);
    // Although the line carries the pattern's whole text, the reader settles on the definition of
    // that name already in the store, so the address is the same.
    EXPECT_EQ(read->Find(brush->Art()->firstChild)->value.pattern, dots) << "the stored pattern of the name";
    EXPECT_EQ(WriteList(back.head), list);
    // The fixture looks after the pattern store only, so the brush has to be taken out here, or
    // later tests would find it.
    gStrokeStore->Clear();
}

}  // namespace
