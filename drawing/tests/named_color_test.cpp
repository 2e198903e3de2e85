/*
 * Checks named colours at three levels: the text of one entry, the list that holds entries by
 * index, and the file that keeps the list between sessions. Text passes through memory streams,
 * and most file tests hand the save and load functions a substitute file access whose failures are
 * set in a shared global. The last tests use the default file stream with faults injected beneath
 * it. Two rules run through them: text the reader cannot understand is written back unchanged, and
 * a failed load or save leaves the old file as it was.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/tests/support/failure_testing.h"
#include "core/memory_stream.h"
#include "core/safe_save.h"
#include "core/seams.h"
#include "drawing/color/color_model.h"
#include "drawing/color/named_color.h"
#include "drawing/tests/colour_test_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Includes the unread text the list kept, which is written after its entries.
std::string ListText(const NamedColorList& list) {
    return WrittenText([&](RStream& s) { list.WriteAll(s); });
}

void ReadText(NamedColorList& list, const std::string& text) {
    RMemoryStream in(text.c_str());
    list.ReadAll(in);
}

// The first ink is the lowest byte of the value: 0 20 100 0 is 0x00, 0x14, 0x64, 0x00 and gives
// 0x00641400. A plus sign after the name means flag 0, and its absence flag 1. A missing or
// malformed number sets the stream's error, while a missing bracket or a name over 39 characters
// fails without it.
TEST(NamedColorEntry, ReadingEntryTexts) {
    // Must outlive the cases, since one of them points into its characters.
    const std::string name39(39, 'n');
    struct Case {
        std::string text;
        bool ok;
        const char* name;
        std::uint8_t flag;
        std::uint32_t value;
        bool error;
    };
    const Case cases[] = {
        {"(Gold) 0 20 100 0\n", true, "Gold", 1, 0x00641400, false},
        {" \r\n( Gold )\t+ 0 20 100 0", true, "Gold", 0, 0x00641400, false},
        {"(Deep Blue) 255 128 0 16", true, "DeepBlue", 1, 0x100080FF, false},  // blanks are dropped
        {"(X) 256 257 258 2", true, "X", 1, 0x02020100, false},  // each ink keeps its low byte
        {"(" + name39 + ") 1 2 3 4", true, name39.c_str(), 1, 0x04030201, false},
        {"(" + name39 + "n) 1 2 3 4", false, nullptr, 0, 0, false},  // 40 characters
        {"(X) 1 2 3", false, nullptr, 0, 0, true},
        {"(X) 1 two 3 4", false, nullptr, 0, 0, true},
        {"X) 1 2 3 4", false, nullptr, 0, 0, false},
        {"(X 1 2 3 4", false, nullptr, 0, 0, false},
        {"", false, nullptr, 0, 0, false},
    };
    for (const Case& c : cases) {
        RMemoryStream in(c.text.c_str());
        NamedColorEntry entry;
        EXPECT_EQ(entry.Read(in), c.ok) << c.text;
        EXPECT_EQ(in.HasError(), c.error) << c.text;
        // A failed read leaves the entry without a name. Its flag and value are not compared, so
        // the zeros in the failing rows are only fillers.
        if (!c.ok) {
            EXPECT_EQ(entry.Name(), nullptr) << c.text;
            continue;
        }
        EXPECT_STREQ(entry.Name(), c.name);
        EXPECT_EQ(entry.flag, c.flag) << c.text;
        EXPECT_EQ(entry.value, c.value) << c.text;
    }
}

TEST(NamedColorEntry, WrittenTextsReadBack) {
    NamedColorEntry entry;
    ASSERT_TRUE(entry.SetName("Gold"));
    entry.flag = 0;
    entry.value = 0x00641400;
    // An entry ends with one newline; the blank line between entries in a whole list's text is
    // added by the list.
    const std::string text = WrittenText([&](RStream& s) { entry.Write(s); });
    EXPECT_EQ(text, "(Gold) + 0 20 100 0\n");
    RMemoryStream in(text.c_str());
    NamedColorEntry back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_STREQ(back.Name(), "Gold");
    EXPECT_EQ(back.flag, 0);
    EXPECT_EQ(back.value, entry.value);
    entry.flag = 1;
    EXPECT_EQ(WrittenText([&](RStream& s) { entry.Write(s); }), "(Gold) 0 20 100 0\n");
}

// The kind of a looked-up colour is its index plus 4, so Teal at index 1 has kind 5. Indexes must
// therefore stay put for as long as colours refer to them, which is why removing or renaming an
// entry moves no other.
TEST(NamedColorList, AddFindAndLookUp) {
    NamedColorList list;
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(list.Add(0, "Gold", 1u), 0);
    EXPECT_EQ(list.Add(1, "Teal", 2u), 1);
    // Both forms of Add refuse a null name with -1 and add nothing, as the count of 2 below
    // confirms.
    EXPECT_EQ(list.Add(1, static_cast<const char*>(nullptr), 3u), -1);
    EXPECT_EQ(list.Add(1, std::unique_ptr<char[]>(), 3u), -1);
    // An existing name: the value changes, the index and the flag stay.
    EXPECT_EQ(list.Add(1, "Gold", 9u), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.EntryAt(0)->value, 9u);
    EXPECT_EQ(list.EntryAt(0)->flag, 0);

    EXPECT_EQ(list.Find("Teal"), list.EntryAt(1));
    EXPECT_EQ(list.Find("teal"), nullptr);  // case matters
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(list.EntryAt(2), nullptr);
    EXPECT_EQ(list.EntryAt(-1), nullptr);

    PaintColor teal = list.Lookup("Teal");
    EXPECT_EQ(teal.kind, 5);
    EXPECT_EQ(teal.tint, 255);
    EXPECT_EQ(teal.value, 2u);
    EXPECT_EQ(list.Lookup("Nothing"), PaintColor());
    EXPECT_EQ(list.EntryColor(list.EntryAt(1)), teal);
    // An entry outside the list has no index to make a kind from, so it gives the default colour,
    // as null does.
    NamedColorEntry foreign;
    EXPECT_EQ(list.EntryColor(&foreign), PaintColor());
    EXPECT_EQ(list.EntryColor(nullptr), PaintColor());

    // A removed colour keeps its slot; its old name can be added anew.
    list.EntryAt(0)->ClearName();
    EXPECT_EQ(list.Find("Gold"), nullptr);
    // The new Gold goes to index 2 and not into the emptied slot 0, so its kind is 2 + 4 = 6.
    EXPECT_EQ(list.Add(1, "Gold", 4u), 2);
    EXPECT_EQ(list.Lookup("Gold").kind, 6);
    // Renaming keeps the index, so Sea has the kind 5 that Teal had.
    ASSERT_TRUE(list.EntryAt(1)->SetName("Sea"));
    EXPECT_EQ(list.Lookup("Sea").kind, 5);
}

TEST(NamedColorList, ReadingGrowsByThirtyTwo) {
    std::string text;
    // One entry more than the first capacity of 32. The index serves as the fourth ink, so C32 has
    // 0x20 in its top byte and kind 32 + 4 = 36. The blank line after each entry matches what the
    // list writes, which lets the whole text be compared.
    for (int i = 0; i < 33; ++i) text += "(C" + std::to_string(i) + ") 1 2 3 " + std::to_string(i) + "\n\n";
    NamedColorList list;
    ReadText(list, text);
    EXPECT_EQ(list.Count(), 33);
    EXPECT_EQ(list.Capacity(), 64);
    EXPECT_EQ(list.Lookup("C32").kind, 36);
    EXPECT_EQ(list.EntryAt(32)->value, 0x20030201u);
    EXPECT_TRUE(list.UnreadText().empty());
    EXPECT_EQ(ListText(list), text);
}

TEST(NamedColorList, RemovedEntriesAreNotWritten) {
    NamedColorList list;
    list.Add(1, "First", 0x04030201u);
    list.Add(0, "Second", 0u);
    list.Add(0, "Third", 0xFF000000u);
    // The slot stays in memory but is left out of the text, so Third, at index 2 here, is the
    // second entry written.
    list.EntryAt(1)->ClearName();
    EXPECT_EQ(ListText(list), "(First) 1 2 3 4\n\n(Third) + 0 0 0 255\n\n");
}

TEST(NamedColorList, ABadEntryAndWhatFollowsItAreKept) {
    const std::string good = "(A) 1 2 3 4\n\n(B) + 5 6 7 8\n\n";
    const std::string rest = "(Bad) 1 two 3 4\n\n(C) 9 9 9 9\n\n";
    NamedColorList list;
    // Reading stops at the first bad entry, so (C) is kept as text although it is well formed. The
    // blanks before the bad entry are not part of what is kept.
    ReadText(list, good + "\n  " + rest);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(std::string(list.UnreadText().begin(), list.UnreadText().end()), rest);
    list.Add(0, "New", 0x01010101u);
    const std::string saved = ListText(list);
    // New entries go before the unread text. After it, they would be swallowed into the unread
    // part at the next reading and no longer count as colours.
    EXPECT_EQ(saved, good + "(New) + 1 1 1 1\n\n" + rest);
    // Read again, the file gives the same list and the same text.
    NamedColorList again;
    ReadText(again, saved);
    EXPECT_EQ(again.Count(), 3);
    EXPECT_EQ(ListText(again), saved);

    // A name too long for the reader stops it the same way.
    const std::string longName = "(" + std::string(40, 'x') + ") 1 2 3 4\n\n(D) 1 1 1 1\n";
    NamedColorList third;
    ReadText(third, good + longName);
    EXPECT_EQ(third.Count(), 2);
    EXPECT_EQ(ListText(third), good + longName);
    // Trailing blanks are no entry.
    NamedColorList fourth;
    ReadText(fourth, good + " \r\n\t\n");
    EXPECT_TRUE(fourth.UnreadText().empty());
}

// Clear deletes the global colour model only when the list being cleared is the one gNamedColors
// points to. The test swaps both globals and puts them back at the end, as gNamedColors must not
// go on pointing to a local list.
TEST(NamedColorList, ClearFreesTheModelOnlyWithTheProgramsList) {
    NamedColorList local;
    local.Add(0, "A", 1u);
    // The unclosed name leaves some unread text, so that Clear has some to drop.
    ReadText(local, "(B) 1 2 3 4\n(bad");
    ColorModel* const savedModel = gColorModel;
    NamedColorList* const savedList = gNamedColors;
    gColorModel = new ColorModel();
    ColorModel* const model = gColorModel;
    local.Clear();
    EXPECT_EQ(local.Count(), 0);
    EXPECT_EQ(local.Capacity(), 0);
    EXPECT_TRUE(local.UnreadText().empty());
    EXPECT_EQ(gColorModel, model);
    // Usable again after a clear.
    EXPECT_EQ(local.Add(0, "A", 1u), 0);
    EXPECT_EQ(local.Capacity(), 32);

    gNamedColors = &local;
    local.Clear();
    EXPECT_EQ(gColorModel, nullptr);
    gNamedColors = savedList;
    gColorModel = savedModel;
}

// ---- The file, through a stand-in for the buffered file stream -----------------------

struct FileAccessControl {
    bool failOpen = false;     // the file does not open
    bool failWriting = false;  // the write fails after some bytes reached the file
    int opens = 0;
};
FileAccessControl gAccess;

// A file that cannot be opened gives empty text.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the whole file into a memory stream, or writes the body's text to the
// file, as the buffered file stream would.
std::int16_t TestFileAccess(const char* path, std::uint32_t mode, const std::function<void(RStream&)>& body) {
    ++gAccess.opens;
    if (gAccess.failOpen) RaiseError(-36, 0);
    if (mode & RStream::kModeRead) {
        // A missing file is answered by a return code without calling the body, whereas the other
        // failures here are raised.
        if (!std::filesystem::exists(path)) return -43;
        std::string text = FileText(path);
        RMemoryStream in(text.c_str());
        body(in);
        return 0;
    }
    // The body runs to its end in memory before the file is opened, so an error raised in it
    // creates or truncates nothing.
    const std::string text = WrittenText(body);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) RaiseError(-36, 0);
    // A failing write puts half the text on disk first. For "(New) + 5 0 0 0" and its two
    // newlines, that is 8 of 17 bytes. The file is closed before the error is raised, so the
    // caller really has a partial file to deal with.
    const std::size_t half = gAccess.failWriting ? text.size() / 2 : text.size();
    std::fwrite(text.data(), 1, half, file);
    std::fclose(file);
    if (gAccess.failWriting) RaiseError(kErrIO, 0);
    return 0;
    if (gAccess.failWriting) RaiseError(kErrIO, 0);
    return true;
}

class SpotColorFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kestrin_spotclr_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/" + kSpotColorFileName;
        gAccess = FileAccessControl();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        gAccess = FileAccessControl();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line runs.
    void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    // A save writes to a neighbouring file with this suffix first; one still there afterwards
    // means that the save did not finish or clean up.
    bool NewFileLeft() const { return std::filesystem::exists(path_ + kNewFileSuffix); }

    std::string dir_;
    std::string path_;
};

TEST_F(SpotColorFile, SavedAndLoaded) {
    NamedColorList list;
    list.Add(0, "Gold", 0x00641400u);
    list.Add(1, "Teal", 0x000080FFu);
    SaveSpotColorFile(list, path_.c_str(), TestFileAccess);
    EXPECT_EQ(FileText(path_), "(Gold) + 0 20 100 0\n\n(Teal) 255 128 0 0\n\n");
    EXPECT_FALSE(NewFileLeft());

    NamedColorList loaded;
    LoadSpotColorFile(loaded, path_.c_str(), TestFileAccess);
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(ListText(loaded), ListText(list));

    // A missing file leaves the list alone.
    NamedColorList empty;
    LoadSpotColorFile(empty, (dir_ + "/missing.dat").c_str(), TestFileAccess);
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(SpotColorFile, AFailedSaveKeepsTheOldFile) {
    const std::string old = "(Old) 1 2 3 4\n\n";
    Put(old);
    NamedColorList list;
    list.Add(0, "New", 5u);

    gAccess.failOpen = true;
    EXPECT_EQ(RTryCatch([&] { SaveSpotColorFile(list, path_.c_str(), TestFileAccess); }), kErrIO);
    EXPECT_EQ(FileText(path_), old);
    EXPECT_FALSE(NewFileLeft());

    // Clears failOpen as well; otherwise the second save would stop at the open and never reach
    // the partial write.
    gAccess = FileAccessControl();
    gAccess.failWriting = true;
    EXPECT_EQ(RTryCatch([&] { SaveSpotColorFile(list, path_.c_str(), TestFileAccess); }), kErrIO);
    EXPECT_EQ(FileText(path_), old);
    EXPECT_FALSE(NewFileLeft());
}

TEST_F(SpotColorFile, StartAndFinishTheProgramsColours) {
    // The start and finish functions work on these globals, so the test needs both to be unset at
    // the outset.
    ASSERT_EQ(gNamedColors, nullptr);
    ASSERT_EQ(gColorModel, nullptr);
    Put("(Gold) + 0 20 100 0\n\n(Bad) x\n\n(Lost) 1 1 1 1\n\n");
    StartNamedColors(path_.c_str(), TestFileAccess);
    ASSERT_NE(gNamedColors, nullptr);
    ASSERT_NE(gColorModel, nullptr);
    // Only Gold counts: reading stops at (Bad), and the well-formed (Lost) behind it stays in the
    // unread text.
    EXPECT_EQ(gNamedColors->Count(), 1);
    // A document read while the program runs adds a colour.
    RMemoryStream document("<4:(Rose) 0 200 40 0\n*255>");
    PaintColor rose;
    rose.Read(document);
    // Reading the paint colour added Rose to the program's list at index 1, hence kind 1 + 4 = 5.
    // The save below puts it between Gold and the unread text.
    EXPECT_EQ(rose.kind, 5);
    FinishNamedColors(path_.c_str(), TestFileAccess);
    EXPECT_EQ(gNamedColors, nullptr);
    EXPECT_EQ(gColorModel, nullptr);
    const std::string saved = "(Gold) + 0 20 100 0\n\n(Rose) 0 200 40 0\n\n(Bad) x\n\n(Lost) 1 1 1 1\n\n";
    EXPECT_EQ(FileText(path_), saved);

    // A save that fails at exit is only logged, and the old file stays.
    StartNamedColors(path_.c_str(), TestFileAccess);
    gNamedColors->Add(0, "Extra", 1u);
    gAccess.failWriting = true;
    // The list and the model are freed even though the save fails, and no error reaches the
    // caller.
    EXPECT_EQ(RaisedBy([&] { FinishNamedColors(path_.c_str(), TestFileAccess); }), kNothingRaised);
    EXPECT_EQ(gNamedColors, nullptr);
    EXPECT_EQ(gColorModel, nullptr);
    EXPECT_EQ(FileText(path_), saved);
    EXPECT_FALSE(NewFileLeft());
}

}  // namespace

namespace {

// The same through the program's buffered file stream.
TEST_F(SpotColorFile, ThroughTheFileStream) {
    NamedColorList list;
    list.Add(0, "Gold", 0x00641400u);
    list.Add(1, "Teal", 0x000080FFu);
    // Without a third argument the save uses its default file access; the expected text is the
    // same as with the substitute.
    SaveSpotColorFile(list, path_.c_str());
    EXPECT_EQ(FileText(path_), "(Gold) + 0 20 100 0\n\n(Teal) 255 128 0 0\n\n");
    EXPECT_FALSE(NewFileLeft());

    NamedColorList loaded;
    LoadSpotColorFile(loaded, path_.c_str());
    EXPECT_EQ(ListText(loaded), ListText(list));

    NamedColorList empty;
    LoadSpotColorFile(empty, (dir_ + "/missing.dat").c_str());
    EXPECT_EQ(empty.Count(), 0);
    // The new file cannot be made in a folder that is not there.
    EXPECT_EQ(RTryCatch([&] { SaveSpotColorFile(list, (dir_ + "/no/such/folder/x.dat").c_str()); }), kErrFileNotFound);
}

// Only a missing file starts the list empty. A file that is there but cannot
// be read (its open, its size or a read fails, or memory while its stream is
// made) is reported and never saved over: the save at exit used to replace
// the whole file by the session's one new colour.
TEST_F(SpotColorFile, AFileThatCouldNotBeReadIsNotSavedOver) {
    const std::string old = "(Gold) + 0 20 100 0\n\n(Teal) 255 128 0 0\n\n";
    // For the memory fault the call field is ignored, since the allocation failure is set instead.
    const struct {
        const char* what;
        WinTestFileCall call;
        bool memory;
    } faults[] = {
        {"open", WinTestFileCall::kOpen, false},
        {"size", WinTestFileCall::kSize, false},
        {"read", WinTestFileCall::kRead, false},
        {"memory", WinTestFileCall::kOpen, true},
    };
    // Static, so that the lambda can count without a capture and still convert to a plain
    // function. It has to be reset for each fault.
    static int reports = 0;
    RSeamOverride<seam::ReportFailureFn> count(seam::ReportFailure, [](std::int16_t, std::int32_t) { ++reports; });
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        Put(old);
        reports = 0;
        // Made before the fault is armed, so that its own allocations cannot use up the failure
        // meant for the load.
        NamedColorList list;
        if (f.memory)
            MemTestFailAllocations(0, 1);
        else
            WinTestFailFileCall(f.call, 0, 1);
        LoadSpotColorFile(list, path_.c_str());
        // Both kinds of fault are cleared before the save. Its refusal then comes from the read
        // failure the list remembers and not from a fault still waiting.
        MemTestClearAllocationFailures();
        WinTestClearFileFailures();
        EXPECT_NE(list.FileReadFailure(), 0);
        EXPECT_EQ(reports, 1);
        list.Add(0, "New", 5u);
        // The save raises the same code the load recorded, even though the list now holds a new
        // colour and the file could be written.
        EXPECT_EQ(RTryCatch([&] { SaveSpotColorFile(list, path_.c_str()); }), list.FileReadFailure());
        EXPECT_EQ(FileText(path_), old);
        EXPECT_FALSE(NewFileLeft());
    }
    EXPECT_EQ(RTryCatch([&] { SaveSpotColorFile(list, (dir_ + "/no/such/folder/x.dat").c_str()); }), kErrIO);
}

}  // namespace
