// Stroke files: reading the name line, both preview forms and the definition;
// saving in place through the store; the file names made from stroke names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/seams.h"
#include "drawing/format/definitions.h"
#include "drawing/format/stroke_file.h"
#include "drawing/geom/view_transform.h"
#include "drawing/image/preview_codec.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/model_test_support.h"
#include "render/dib24.h"

namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void PutFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string DefinitionText(StrkDefComp& d) {
    RMemoryStream s;
    d.Write(s);
    return s.Text();
}

std::string gStrokeFolder;
const char* TestStrokeFolder() { return gStrokeFolder.c_str(); }
DocumentId gStrokeDocument = 3;
std::uintptr_t StrokeTestDocument() { return gStrokeDocument; }
int gFindCalls = 0;
std::string CountingFind(const char* name) {
    ++gFindCalls;
    return seam::DefaultFindStrokeFile(name);
}
int gUserUpdates = 0;
void CountUserUpdates(NamedDef&) { ++gUserUpdates; }
bool HasDocument(ViewTransform*) { return true; }
void WriteTestDocument(RStream& stream, ViewTransform*) { stream.WriteCString("the document\n"); }

}  // namespace

// A temporary root with a stroke folder "strokes/" inside it; the stores
// empty; the current document 3.
class StrokeFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin_strokes_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "strokes");
        gStrokeFolder = (root_ / "strokes").string() + "/";
        gStrokeStore->Clear();
        gStrokeDocument = 3;
        gFindCalls = 0;
        gUserUpdates = 0;
        seam::ClearRecordedAlerts();
    }
    void TearDown() override {
        gStrokeStore->Clear();
        fs::remove_all(root_);
    }
    fs::path Folder() const { return root_ / "strokes"; }
    // A golden file copied into the stroke folder under the file name.
    std::string Place(const char* golden, const char* fileName) {
        const fs::path path = Folder() / fileName;
        PutFile(path, Golden(golden));
        return path.string();
    }
    std::vector<std::string> FilesUnderRoot() const {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root_).string());
        return files;
    }

    fs::path root_;
    RSeamOverride<seam::StrokeFolderPathFn> folder_{seam::StrokeFolderPath, TestStrokeFolder};
    RSeamOverride<seam::CurrentDocumentIdFn> document_{seam::CurrentDocumentId, StrokeTestDocument};
    RSeamOverride<seam::FindStrokeFileFn> find_{seam::FindStrokeFile, CountingFind};
};

namespace {

std::unique_ptr<StrkDefComp> ReadGolden(const char* name) {
    const std::string text = Golden(name);
    RMemoryStream s(text.c_str());
    return ReadStrokeFile(s);
}

}  // namespace

TEST(StrokeFileName, EightCharactersChosenByRank) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"Red Brush", "REDBRUSH.FBS"},   {"Calligraphic 12", "CLLGRP12.FBS"}, {"Ab", "AB______.FBS"},
        {"Ab.fbs", "AB______.FBS"},      {"red brush.FBS", "REDBRUSH.FBS"},   {"", "________.FBS"},
        {"../..//\\:", "________.FBS"},  {"aeiouaeiouxyz", "AEIOUXYZ.FBS"},
    };
    for (const auto& c : cases) {
        char out[kStrokeFileNameSize];
        StrokeFileName(out, c.name);
        EXPECT_STREQ(out, c.file) << c.name;
    }
}

TEST(StrokeFileStem, KeepsOnlyWhatAPlainFileNameMayHold) {
    const struct {
        std::string name;
        std::string stem;
    } cases[] = {
        {"Red Brush", "Red Brush"},
        {"../../etc/passwd", "etcpasswd"},
        {"..", "________"},
        {"C:\\Windows\\x", "CWindowsx"},
        {std::string("a\x01\nb\x7f"), "ab"},
        {"  .hidden", "hidden"},
        {std::string(300, 'x'), std::string(kMaxStrokeFileStem, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(StrokeFileStem(c.name.c_str()), c.stem) << c.name;
}

// The three forms of the file carry the same definition; the name line names
// a definition that has no name of its own.
TEST(StrokeFileRead, PreviewFormsAreSkipped) {
    std::unique_ptr<StrkDefComp> plain = ReadGolden("stroke_plain.fbs");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetName(), "s1");
    const std::string expected = DefinitionText(*plain);
    EXPECT_EQ(expected, Golden("default_stroke.txt"));

    std::unique_ptr<StrkDefComp> em = ReadGolden("stroke_em.fbs");
    ASSERT_NE(em, nullptr);
    EXPECT_EQ(DefinitionText(*em), expected);
    // The hand-written block is a real preview of one pixel.
    const std::string block = Golden("stroke_em.fbs").substr(8);
    RMemoryStream blockStream(block.c_str());
    std::unique_ptr<xDib> picture = ReadPreviewImage(blockStream);
    ASSERT_NE(picture, nullptr);

    // Without its "%sum" line the block runs to the end of the data.
    std::string cut = "%FBS:s1\nEM\n1 1\n%ALcode: 3\n0E83*00000\n";
    RMemoryStream cutStream(cut.c_str());
    EXPECT_EQ(ReadStrokeFile(cutStream), nullptr);

    // A body without a name takes the name line's; a file of another type
    // holds no stroke.
    std::string unnamed = Golden("default_stroke.txt");
    unnamed.replace(unnamed.find("{s1}"), 4, "{}");
    const std::string withLine = "%FBS:Line Name\r\n" + unnamed;
    RMemoryStream named(withLine.c_str());
    std::unique_ptr<StrkDefComp> fromLine = ReadStrokeFile(named);
    ASSERT_NE(fromLine, nullptr);
    EXPECT_STREQ(fromLine->GetName(), "Line Name");
    RMemoryStream other("%FBS:x\n%T Path\n0\n");
    EXPECT_EQ(ReadStrokeFile(other), nullptr);
}

TEST_F(StrokeFiles, BmpPreviewOfExactSizeIsSkipped) {
    const fs::path bmp = root_ / "preview.bmp";
    const std::string command = "convert-im6.q16 -size 480x32 xc:'#3366cc' -type TrueColor BMP3:" + bmp.string() +
                                " 2>/dev/null";
    if (std::system(command.c_str()) != 0 || !fs::exists(bmp)) GTEST_SKIP() << "convert-im6.q16 is not available";
    const std::string picture = FileBytes(bmp);
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kStrokeFileBmpPreviewSize));
    ASSERT_EQ(picture.rfind("BM", 0), 0u);
    const fs::path file = Folder() / "s1.fbs";
    PutFile(file, "%FBS:s1\n" + picture + Golden("default_stroke.txt"));
    StrkDefComp* d = LoadStrokeFile(*gStrokeStore, "s1", file.string().c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DefinitionText(*d), Golden("default_stroke.txt"));
}

// Read from the library (the folder's file, found by name), stored for the
// document with the file's path, and saved back byte for byte.
TEST_F(StrokeFiles, LoadedFromTheFolderAndSavedBackByteForByte) {
    const std::string path = Place("stroke_plain.fbs", "s1.fbs");
    StrkDefComp* d = StrokeLibrary::LoadStroke(*gStrokeStore, "s1", nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gFindCalls, 1);
    EXPECT_STREQ(d->FileName(), path.c_str());
    EXPECT_EQ(d->owner, 3u);
    EXPECT_EQ(gStrokeStore->FindName("s1", 3), d);

    // Already in the store: no file is looked for.
    EXPECT_EQ(StrokeLibrary::LoadStroke(*gStrokeStore, "s1", nullptr), d);
    EXPECT_EQ(gFindCalls, 1);

    PutFile(path, "damaged");
    RSeamOverride<seam::UpdateDefinitionUsersFn> users(seam::UpdateDefinitionUsers, CountUserUpdates);
    StrkDefComp edited(*d);
    ASSERT_EQ(SaveStrokeFile(*gStrokeStore, edited, nullptr), 0);
    EXPECT_EQ(FileBytes(path), Golden("stroke_plain.fbs"));
    EXPECT_EQ(gStrokeStore->lastSavedDefinition, d);
    EXPECT_EQ(gUserUpdates, 1);
    EXPECT_EQ(gStrokeStore->Count(), 1);

    // The short file name finds it too; the EM form reads to the same.
    gStrokeStore->Clear();
    fs::remove(path);
    Place("stroke_em.fbs", "S1______.FBS");
    StrkDefComp* em = LoadStrokeFile(*gStrokeStore, "s1", nullptr);
    ASSERT_NE(em, nullptr);
    EXPECT_EQ(DefinitionText(*em), Golden("default_stroke.txt"));
}

TEST_F(StrokeFiles, ClashWithAnotherFilesDefinition) {
    const std::string first = Place("stroke_plain.fbs", "first.fbs");
    const std::string same = Place("stroke_em.fbs", "same.fbs");
    StrkDefComp* d = LoadStrokeFile(*gStrokeStore, "s1", first.c_str());
    ASSERT_NE(d, nullptr);
    // The same content from another file: the stored one takes its path.
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "s1", same.c_str()), d);
    EXPECT_STREQ(d->FileName(), same.c_str());
    EXPECT_TRUE(seam::RecordedAlerts().empty());
    EXPECT_EQ(gStrokeStore->Count(), 1);

    // Other content: the new one is renamed with "_" and the user told.
    std::string text = Golden("stroke_plain.fbs");
    text.replace(text.find("@10 0.01"), 8, "@12 0.01");
    const fs::path otherPath = Folder() / "other.fbs";
    PutFile(otherPath, text);
    StrkDefComp* other = LoadStrokeFile(*gStrokeStore, "s1", otherPath.string().c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, d);
    EXPECT_STREQ(other->GetName(), "_s1");
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "s1 is already defined, This stroke will be renamed as _s1");
    EXPECT_EQ(gStrokeStore->Count(), 2);

    // A file that is missing or holds no stroke: nil, nothing stored.
    EXPECT_EQ(LoadStrokeFile(*gStrokeStore, "s1", (Folder() / "none.fbs").string().c_str()), nullptr);
    EXPECT_EQ(StrokeLibrary::LoadStroke(*gStrokeStore, "absent", nullptr), nullptr);
    EXPECT_EQ(gStrokeStore->Count(), 2);
}

// Names from documents never choose where the file goes: every file lands
// in the stroke folder, whatever the name holds.
TEST_F(StrokeFiles, HostileNamesNeverWriteOutsideTheStrokeFolder) {
    const std::string names[] = {"../outside", "a/b", "a\\..\\b", "C:\\outside", "..", "/tmp/outside",
                                 std::string("bad\x01\nname"), std::string(300, 'n'), "./../../x"};
    std::unique_ptr<StrkDefComp> base = ReadGolden("stroke_plain.fbs");
    ASSERT_NE(base, nullptr);
    for (const std::string& name : names) {
        gStrokeStore->Clear();
        StrkDefComp d(*base);
        d.SetName(name.c_str());
        EXPECT_EQ(SaveStrokeFile(*gStrokeStore, d, nullptr), 0) << name;
    }
    for (const std::string& file : FilesUnderRoot()) EXPECT_EQ(file.rfind("strokes/", 0), 0u) << file;
    for (const auto& e : fs::directory_iterator(Folder())) EXPECT_TRUE(e.is_regular_file()) << e.path();
    EXPECT_EQ(fs::exists(Folder() / "outside.fbs"), true);

    // A stored path that no stroke file was read from is not written to.
    const fs::path victim = root_ / "victim.txt";
    PutFile(victim, "keep");
    gStrokeStore->Clear();
    StrkDefComp d(*base);
    d.SetName("Pathed");
    d.SetFileName(victim.string().c_str());
    EXPECT_EQ(SaveStrokeFile(*gStrokeStore, d, nullptr), 0);
    EXPECT_EQ(FileBytes(victim), "keep");
    EXPECT_TRUE(fs::exists(Folder() / "Pathed.fbs"));
}

TEST_F(StrokeFiles, UnnamedAndUnderscoreNamesAreStoredButNeverWritten) {
    std::unique_ptr<StrkDefComp> base = ReadGolden("stroke_plain.fbs");
    ASSERT_NE(base, nullptr);
    for (const char* name : {"_hidden", ""}) {
        StrkDefComp d(*base);
        d.SetName(name);
        EXPECT_EQ(SaveStrokeFile(*gStrokeStore, d, nullptr), -1) << name;
    }
    EXPECT_NE(gStrokeStore->FindName("_hidden", 0), nullptr);
    EXPECT_TRUE(FilesUnderRoot().empty());
}

// A folder that cannot take the file: the alert, -1, the store keeps the
// content; a document follows the definition when the view has one.
TEST_F(StrokeFiles, SaveFailuresAndTheDocumentSection) {
    std::unique_ptr<StrkDefComp> base = ReadGolden("stroke_plain.fbs");
    ASSERT_NE(base, nullptr);
    gStrokeFolder = (root_ / "missing").string() + "/";
    EXPECT_EQ(SaveStrokeFile(*gStrokeStore, *base, nullptr), -1);
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "Failed to open " + gStrokeFolder + "s1.fbs. Stroke s1 not saved.");
    EXPECT_NE(gStrokeStore->FindName("s1", 0), nullptr);

    gStrokeFolder = Folder().string() + "/";
    RSeamOverride<seam::ViewHasDocumentFn> has(seam::ViewHasDocument, HasDocument);
    RSeamOverride<seam::WriteDocInfoFn> doc(seam::WriteDocInfo, WriteTestDocument);
    ViewTransform view;
    ASSERT_EQ(SaveStrokeFile(*gStrokeStore, *base, &view), 0);
    const std::string written = FileBytes(Folder() / "s1.fbs");
    EXPECT_EQ(written, Golden("stroke_plain.fbs") + "%%DOCINFO\nthe document\n");
    gStrokeStore->Clear();
    StrkDefComp* back = LoadStrokeFile(*gStrokeStore, "s1", nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(DefinitionText(*back), Golden("default_stroke.txt"));
}

// Art that applies the stroke of its own file: the file is not read again
// while it is being read, so loading ends.
TEST_F(StrokeFiles, AFileNamingItselfLoadsOnce) {
    std::unique_ptr<StrkDefComp> base = ReadGolden("stroke_plain.fbs");
    ASSERT_NE(base, nullptr);
    base->SetName("loop");
    ASSERT_NE(base->Art(), nullptr);
    base->Art()->firstChild->attr.SetStroke(base.get());
    std::string text = "%FBS:loop\n" + DefinitionText(*base);
    base->Art()->firstChild->attr.SetStroke(nullptr);
    ASSERT_NE(text.find("FbStroke: {loop}"), std::string::npos);
    PutFile(Folder() / "loop.fbs", text);
    StrkDefComp* d = LoadStrokeFile(*gStrokeStore, "loop", nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->GetName(), "loop");
    EXPECT_EQ(gStrokeStore->Count(), 1);
}
