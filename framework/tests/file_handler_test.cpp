// Printable documents and their file handler on real files in a temporary
// folder: reading, the page-setup block, the save sequence and its failures.
// The folder is listed after each case.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "framework/documents/file_handler.h"
#include "framework/documents/page_setup.h"
#include "framework/documents/printable_document.h"
#include "framework/tests/document_testing.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using Names = std::vector<std::string>;

// Each case gets a fresh world, since gtest constructs the fixture anew per TEST_F. The cases
// check the raised error, the files left in the folder and the document's name, change count and
// file handler.
class FileHandlerTest : public testing::Test {
protected:
    DocumentWorld world;

    // A document read from `name` (written first with the text after a page-setup block).
    RTextDocument* OpenDocument(const std::string& name, const std::string& text) {
        // The block goes in front of the text in the file. Comparisons of file contents therefore
        // expect kDefaultPageSetupText + text, while document->text holds the text alone.
        world.Write(name, kDefaultPageSetupText + text);
        auto* document = new RTextDocument(world.NewFile(name));
        document->ReadFromFile(RFourCharCode(FourCharCode("TEXT")), 0);
        return document;
    }
    // Gives the error code that Save raised, or 0. A cancel by the user also comes back as 0, so a
    // case that must tell it from success passes `message`: a cancelled save leaves its operation
    // message there, a completed one leaves the caller's 0.
    std::int16_t Save(RDocument& document, std::int32_t command, std::int32_t* message = nullptr) {
        return RTryCatch([&] { document.Save(command); }, message);
    }
};

TEST_F(FileHandlerTest, PageSetupBlockIsWrittenExactly) {
    RMemoryStream stream;
    WritePageSetupBlock(stream, RPageSetup());
    RPageSetup turned;
    turned.landscape = true;
    turned.paperWidth = -65536;
    WritePageSetupBlock(stream, turned);
    EXPECT_EQ(stream.Text(), kDefaultPageSetupText +
                           "IsLandscape= T\r\nPaperSize= -65536 47841280\r\n"
                           "PrintableArea= 655360 655360 47185920 34209792\r\n");
}

TEST_F(FileHandlerTest, PageSetupBlockReadsBackOrFailsCleanly) {
    struct Case {
        const char* name;
        std::string text;
        std::int16_t error;  // 0: read (or absent, with found false)
        bool found;
    };
    // The numbers differ from each other so that a mix-up of fields shows: 1 and -2 are the
    // paper's width and height, and 3 to 6 the printable area, which begins with its top and ends
    // with its right.
    const std::string block = "IsLandscape= T\r\nPaperSize= 1 -2\r\nPrintableArea= 3 4 5 6\r\nrest";
    // The failing cases start with IsLandscape=, which commits the reader to a block; anything
    // wrong after it is an error and no longer an absent block. 2147483648 is one more than a
    // signed 32-bit number can hold. With a number missing, the reader meets PrintableArea= where
    // it expects the paper's height.
    const std::vector<Case> cases = {
        {"a whole block", block, 0, true},
        {"no block", "Something= else", 0, false},
        {"an empty stream", "", 0, false},
        {"a bad orientation", "IsLandscape= X\r\nPaperSize= 1 2\r\nPrintableArea= 3 4 5 6", kErrGeneral, false},
        {"a wrong key", "IsLandscape= F PaperSizes= 1 2 PrintableArea= 3 4 5 6", kErrGeneral, false},
        {"non-numeric text", "IsLandscape= F PaperSize= 1 two PrintableArea= 3 4 5 6", kErrGeneral, false},
        {"a number past 32 bits", "IsLandscape= F PaperSize= 1 2147483648 PrintableArea= 3 4 5 6", kErrGeneral,
         false},
        {"numbers missing", "IsLandscape= F PaperSize= 1 PrintableArea= 3 4 5 6", kErrGeneral, false},
    };
    for (const Case& c : cases) {
        RMemoryStream stream(c.text.c_str());
        RPageSetup setup;
        // Set before the call, because a raised error skips the assignment in the lambda and
        // leaves false here.
        bool found = false;
        EXPECT_EQ(RTryCatch([&] { found = ReadPageSetupBlock(stream, setup); }), c.error) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        // When there is no block, the reader must hand the stream back at its start, or the words
        // it looked at would be missing from the document's text.
        if (c.error == 0 && !c.found) {
            EXPECT_EQ(stream.Tell(), 0) << c.name;
        }
        if (c.found) {
            EXPECT_TRUE(setup.landscape);
            EXPECT_EQ(setup.paperHeight, -2);
            EXPECT_EQ(setup.printableTop, 3);
            EXPECT_EQ(setup.printableRight, 6);
        } else {
            EXPECT_FALSE(setup.landscape) << c.name;  // untouched
        }
    }
    // A block cut after any of its tokens fails, never reads past its data.
    const std::string whole = kDefaultPageSetupText;
    // Position 13 is the letter after "IsLandscape= ", so the first cut tried is the one behind
    // that letter. The loop stops short of the last two characters, the final line end, because
    // without it the block still has all its values.
    for (std::size_t cut = 13; cut < whole.size() - 2; ++cut) {
        // Only cuts at the end of a token are tried. A cut inside a number, such as 342 out of
        // 34209792, would leave a shorter but valid number.
        if (whole[cut] != ' ' && whole[cut] != '\r') continue;
        const std::string text = whole.substr(0, cut);
        RMemoryStream stream(text.c_str());
        RPageSetup setup;
        EXPECT_EQ(RTryCatch([&] { ReadPageSetupBlock(stream, setup); }), kErrGeneral) << text;
    }
}

TEST_F(FileHandlerTest, ReadingANativeFileTakesItsNameAndAnImportLeavesAnUntitledChangedDocument) {
    // TEXT is also the default save type, so this document is a native one: it stays tied to the
    // file and starts with a change count of 0. The line end after the last line does not become
    // part of the text.
    RTextDocument* native = OpenDocument("PLAN.TXT", "hello\r\n");
    RString255 name;
    native->GetName(name);
    EXPECT_STREQ(name.CStr(), "PLAN.TXT");
    EXPECT_EQ(native->GetChangeCount(), 0);
    EXPECT_EQ(native->text, "hello");
    EXPECT_TRUE(native->PageSetupRead());
    EXPECT_TRUE(native->GetFileHandler()->HasFile());
    EXPECT_EQ(native->GetFileHandler()->GetFile()->OpenedStream(), nullptr);  // closed after reading

    // Treats its file as foreign whatever the type code, so the same read call takes the import
    // path. The other two overrides turn the values that the save dialog hands over into answers
    // that appear in the platform's log.
    class Importer final : public RTextDocument {
    public:
        using RTextDocument::RTextDocument;
        bool IsImportType(RFourCharCode) override { return true; }
        // The save dialog's hooks reach the document with the dialog's values.
        std::int16_t SaveDialogOptions(std::int16_t stage, std::intptr_t command, std::intptr_t types,
                                       std::intptr_t) override {
            // 1 comes back only if the stage, the command and the types arrive as expected. The
            // log line "save options 1" below is the proof.
            return stage == 2 && command == kCommandSave && types != 0 ? 1 : 3;
        }
        bool SaveDialogItem(std::intptr_t stage, std::intptr_t path) override {
            return stage == 1 && std::string(reinterpret_cast<const char*>(path)).ends_with("MINE.TXT");
        }
    };
    world.Write("FOREIGN.TXT", "foreign");
    auto* imported = new Importer(world.NewFile("FOREIGN.TXT"));
    imported->ReadFromFile(RFourCharCode(FourCharCode("TEXT")), 0);
    imported->GetName(name);
    EXPECT_STREQ(name.CStr(), "Untitled 1");
    // An import counts as one change and keeps no file, so a plain Save cannot overwrite the
    // foreign file and has to ask for a name first.
    EXPECT_EQ(imported->GetChangeCount(), 1);
    EXPECT_FALSE(imported->GetFileHandler()->HasFile());
    EXPECT_FALSE(imported->IsFile(*world.NewFile("FOREIGN.TXT")));
    // Its first Save asks for a name.
    world.platform.saveAnswers = {{world.Path("MINE.TXT"), 0}};
    EXPECT_EQ(Save(*imported, kCommandSave), 0);
    ASSERT_GE(world.platform.shellLog.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(world.platform.shellLog.end() - 3, world.platform.shellLog.end()),
              (std::vector<std::string>{"save dialog 30 Untitled 1", "save options 1", "save item 1"}));
    EXPECT_EQ(world.Listing(), (Names{"FOREIGN.TXT", "MINE.TXT", "PLAN.TXT"}));

    world.Write("a.***", "x");
    auto* unknown = new RTextDocument(world.NewFile("a.***"));
    EXPECT_EQ(RTryCatch([&] { unknown->ReadFromFile(RFourCharCode(FourCharCode("****")), 0); }), kErrUnknownFileType);
}

TEST_F(FileHandlerTest, SavingToTheExistingFileAsksNothingAndLeavesOnlyTheTarget) {
    // PLAN.tmp is the name a save of PLAN.DRW would first choose for its new file. As it is taken,
    // the save must choose another one and leave this file as it was.
    world.Write("PLAN.tmp", "an unrelated file");
    RTextDocument* document = OpenDocument("PLAN.DRW", "old");
    document->text = "new";
    document->SetChangeCount(1);
    EXPECT_EQ(Save(*document, kCommandSave), 0);
    EXPECT_EQ(world.platform.dialogs.size(), 0u);
    EXPECT_EQ(world.Read("PLAN.DRW"), kDefaultPageSetupText + "new");
    EXPECT_EQ(world.Read("PLAN.tmp"), "an unrelated file");
    EXPECT_EQ(world.Listing(), (Names{"PLAN.DRW", "PLAN.tmp"}));
    EXPECT_EQ(document->GetChangeCount(), 0);

    // A second document of the same base name in the folder saves beside it.
    RTextDocument* other = OpenDocument("PLAN.TXT", "other");
    other->text = "other new";
    EXPECT_EQ(Save(*other, kCommandSave), 0);
    EXPECT_EQ(world.Read("PLAN.TXT"), kDefaultPageSetupText + "other new");
    EXPECT_EQ(world.Listing(), (Names{"PLAN.DRW", "PLAN.TXT", "PLAN.tmp"}));
}

TEST_F(FileHandlerTest, TheNewFileBesideTheTargetIsNeverAnExistingOne) {
    RFileHandler handler(nullptr, nullptr);
    std::unique_ptr<RFile> file(world.NewFile("VERYLONGNAME.DRW"));
    RString255 path;
    EXPECT_EQ(RTryCatch([&] { handler.MakeTempPath(nullptr, path); }), kErrGeneral);
    handler.MakeTempPath(file.get(), path);
    EXPECT_EQ(std::string(path.CStr()), world.Path("VERYLONGNAME.tmp"));
    // With room for 8 characters, VERYLONGNAME loses its first 4 and becomes LONGNAME. The limit
    // covers the base name and not the extension.
    static_cast<RTestFile*>(file.get())->maxNameLength = 8;
    handler.MakeTempPath(file.get(), path);
    EXPECT_EQ(std::string(path.CStr()), world.Path("LONGNAME.tmp"));

    world.Write("LONGNAME.tmp", "taken");
    // These two occupy the first names the search tries. A number takes the place of one more
    // letter at the front to stay within 8: LONGNAME, then ONGNAME1, then ONGNAME2, which is free.
    world.Write("ONGNAME1.tmp", "taken too");
    RString255 created;
    CreateUniqueFile(*file, path, created);
    EXPECT_EQ(std::string(created.CStr()), world.Path("ONGNAME2.tmp"));
    EXPECT_EQ(world.Read("LONGNAME.tmp"), "taken");
    EXPECT_EQ(world.Listing(), (Names{"LONGNAME.tmp", "ONGNAME1.tmp", "ONGNAME2.tmp"}));
}

TEST_F(FileHandlerTest, SaveAsIntoAnotherFolderKeepsThatFolderForTheNextSave) {
    RTextDocument* document = OpenDocument("PLAN.DRW", "old");
    std::filesystem::create_directory(world.Path("sub"));
    world.platform.saveAnswers = {{world.Path("sub/COPY.DRW"), 0}};
    document->text = "as";
    ASSERT_EQ(Save(*document, kCommandSaveAs), 0);
    RString255 name;
    document->GetName(name);
    EXPECT_STREQ(name.CStr(), "COPY.DRW");
    document->text = "again";
    ASSERT_EQ(Save(*document, kCommandSave), 0);
    // The second save must use the new folder as well as the new name; with the old folder it
    // would put COPY.DRW beside PLAN.DRW, and the listing would show it. The listing names the
    // folder sub but not what is in it.
    EXPECT_EQ(world.Read("sub/COPY.DRW"), kDefaultPageSetupText + "again");
    EXPECT_EQ(world.Read("PLAN.DRW"), kDefaultPageSetupText + "old");
    EXPECT_EQ(world.Listing(), (Names{"PLAN.DRW", "sub"}));
}

TEST_F(FileHandlerTest, SaveACopyChangesNeitherReferenceNameNorCount) {
    RTextDocument* document = OpenDocument("PLAN.DRW", "old");
    document->text = "copied";
    document->SetChangeCount(3);
    world.platform.saveAnswers = {{world.Path("COPY.DRW"), 0}};
    ASSERT_EQ(Save(*document, kCommandSaveCopy), 0);
    RString255 name;
    document->GetName(name);
    EXPECT_STREQ(name.CStr(), "PLAN.DRW");
    EXPECT_EQ(document->GetChangeCount(), 3);
    RString255 path;
    document->GetFileHandler()->GetFilePath(path);
    EXPECT_EQ(std::string(path.CStr()), world.Path("PLAN.DRW"));
    EXPECT_EQ(world.Read("COPY.DRW"), kDefaultPageSetupText + "copied");
    EXPECT_EQ(world.Read("PLAN.DRW"), kDefaultPageSetupText + "old");
    EXPECT_EQ(world.Listing(), (Names{"COPY.DRW", "PLAN.DRW"}));
}

TEST_F(FileHandlerTest, SavingOntoAnotherOpenDocumentsFileFailsAndWritesNothing) {
    OpenDocument("A.DRW", "a");
    RTextDocument* second = OpenDocument("B.DRW", "b");
    world.platform.saveAnswers = {{world.Path("A.DRW"), 0}};
    EXPECT_EQ(Save(*second, kCommandSaveAs), kErrFileOfOtherDocument);
    EXPECT_EQ(world.Read("A.DRW"), kDefaultPageSetupText + "a");
    EXPECT_EQ(world.Listing(), (Names{"A.DRW", "B.DRW"}));
    // Cancelling the dialog is silent.
    std::int32_t message = 0;
    // The single answer was used up by the save before, so this dialog is cancelled. The error is
    // 0 as for a success, and only the message shows the cancel.
    EXPECT_EQ(Save(*second, kCommandSaveAs, &message), 0);
    EXPECT_TRUE(IsCancel(0, message));
}

// Each bad target: the failure, its message, and the folder afterwards.
TEST_F(FileHandlerTest, BadTargetsFailWithTheirMessageAndLoseNothing) {
    struct Case {
        const char* name;
        void (*arm)(DocumentWorld& world);
        std::int16_t error;
        Names listing;
    };
    const Case cases[] = {
        {"a read-only target",
         [](DocumentWorld& w) { SetFileAttributesA(w.Path("PLAN.DRW").c_str(), FILE_ATTRIBUTE_READONLY); },
         kErrPermissionRefused, {"PLAN.DRW"}},
        {"a full disk in mid-write", [](DocumentWorld&) { WinTestSetDiskSpace(40); }, kErrIO, {"PLAN.DRW"}},
        {"a failing final rename", [](DocumentWorld&) { WinTestFailFileCall(WinTestFileCall::kMove, 0, 1); },
         kErrIO, {"PLAN.DRW"}},
        {"a failing create", [](DocumentWorld&) { WinTestFailFileCall(WinTestFileCall::kOpen, 0, 1); }, kErrIO,
         {"PLAN.DRW"}},
    };
    for (const Case& c : cases) {
        RTextDocument* document = OpenDocument("PLAN.DRW", "old");
        document->text = std::string(200, 'n');
        c.arm(world);
        std::int32_t message = 0;
        FailureParameterText = "";
        EXPECT_EQ(Save(*document, kCommandSave, &message), c.error) << c.name;
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);
        // The message packs two numbers: the operation list in the upper 16 bits and the operation
        // in the lower.
        EXPECT_EQ(message, (std::int32_t{kOperationList} << 16) | kOperationSave) << c.name;
        // The failure parameter holds at most 63 characters, and a longer path keeps its end: of
        // 80 characters the first 17 are dropped, so the file name is still there.
        EXPECT_EQ(std::string(FailureParameterText.CStr()), world.Path("PLAN.DRW").substr(
                                                                 world.Path("PLAN.DRW").size() > 63
                                                                     ? world.Path("PLAN.DRW").size() - 63
                                                                     : 0))
            << c.name;
        EXPECT_EQ(world.Read("PLAN.DRW"), kDefaultPageSetupText + "old") << c.name;
        EXPECT_EQ(world.Listing(), c.listing) << c.name;
        EXPECT_EQ(document->GetFileHandler()->GetFile()->OpenedStream(), nullptr) << c.name;
        // The read-only attribute stays.
        const DWORD attributes = GetFileAttributesA(world.Path("PLAN.DRW").c_str());
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.error == kErrPermissionRefused) << c.name;
        // Makes the file writable again, because the next round writes PLAN.DRW anew and would
        // fail on a read-only one.
        SetFileAttributesA(world.Path("PLAN.DRW").c_str(), FILE_ATTRIBUTE_NORMAL);
        document->SetChangeCount(0);
        delete document;
    }
}

TEST_F(FileHandlerTest, TargetsThatCannotBeWrittenFailAndLeaveNoFileBehind) {
    auto* document = new RTextDocument;
    // A folder that does not exist, and a target that is a folder.
    std::filesystem::create_directory(world.Path("PLAN.DRW"));
    // In the missing folder no new file can be created beside the target. The second target is an
    // existing folder, which the new file must not replace, so it has to be a folder afterwards
    // with nothing left next to it.
    for (const std::string& target : {world.Path("missing/PLAN.DRW"), world.Path("PLAN.DRW")}) {
        world.platform.saveAnswers = {{target, 0}};
        std::int32_t message = 0;
        EXPECT_EQ(Save(*document, kCommandSaveAs, &message), kErrIO) << target;
        EXPECT_EQ(message, (std::int32_t{kOperationList} << 16) | kOperationSaveAs) << target;
        EXPECT_EQ(world.Listing(), (Names{"PLAN.DRW"})) << target;
        EXPECT_TRUE(std::filesystem::is_directory(world.Path("PLAN.DRW")));
    }
}

TEST_F(FileHandlerTest, TheRoomCheckCountsWholeSectorsAndTheTargetsOwnSize) {
    // `answers` feeds the alert about saving in place: 1 agrees and 2 refuses. A refusal is
    // silent, so it shows as error 0 with the save message. `asked` tells whether the alert
    // appeared, and `written` whether the target has the new text.
    struct Case {
        const char* name;
        std::int32_t mode;
        std::uint32_t freeSectors;
        std::int32_t estimate;
        std::deque<std::int16_t> answers;
        std::int16_t error;
        std::int32_t message;
        bool asked;
        bool written;
    };
    const std::int32_t save = (std::int32_t{kOperationList} << 16) | kOperationSave;
    // 512-byte sectors; one free sector is never used. The old file is 2 sectors.
    const Case cases[] = {
        {"fits beside the old file", 1, 4, 1536, {}, 0, 0, false, true},
        {"one byte over: rounded up", 1, 4, 1537, {1}, 0, 0, true, true},
        {"mode 0 never writes in place", 0, 2, 1000, {}, kErrDiskFull, save, false, false},
        {"fits in place, the user agrees", 1, 2, 1000, {1}, 0, 0, true, true},
        {"fits in place, the user refuses", 1, 2, 1000, {2}, 0, save, true, false},
        {"mode 2 asks as well", 2, 2, 1000, {1}, 0, 0, true, true},
        {"a mode above 3 asks as mode 1", 7, 2, 1000, {1}, 0, 0, true, true},
        {"fits nowhere", 1, 1, 1537, {}, kErrDiskFull, save, false, false},
    };
    // With 4 free sectors 3 are usable, 1536 bytes, so 1537 needs a fourth and no longer fits
    // beside the old file. In place the old file's 2 sectors count as well, 2 + 3 = 5, so that
    // save can go ahead once the user agrees. With 1 free sector there are only the old 2, too few
    // for 1537 bytes, and the save fails without asking.
    for (const Case& c : cases) {
        RTextDocument* document = OpenDocument("PLAN.DRW", std::string(600, 'o'));
        document->text = "new";
        // The check works from this estimate and not from the text, which is only three characters
        // long here.
        document->estimate = c.estimate;
        document->GetFileHandler()->SetSaveMode(c.mode);
        world.platform.freeSectors = c.freeSectors;
        world.platform.dialogAnswers = c.answers;
        world.platform.dialogs.clear();
        std::int32_t message = 0;
        EXPECT_EQ(Save(*document, kCommandSave, &message), c.error) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        // Must stop the case on a mismatch, because dialogs[0] is read next.
        ASSERT_EQ(world.platform.dialogs.size(), c.asked ? 1u : 0u) << c.name;
        if (c.asked) {
            EXPECT_EQ(world.platform.dialogs[0].itemTexts.at(1), world.Path("PLAN.DRW")) << c.name;
        }
        EXPECT_EQ(world.Read("PLAN.DRW") == kDefaultPageSetupText + "new", c.written) << c.name;
        EXPECT_EQ(world.Listing(), (Names{"PLAN.DRW"})) << c.name;
        document->SetChangeCount(0);
        delete document;
    }
}

// Every file call of a save fails in turn, for every save mode, with room and
// without: the target is the old file or the complete new one, and nothing
// else is left in the folder. A save in place (which the user agreed to)
// keeps what it wrote and reports it.
TEST_F(FileHandlerTest, EveryFailingFileCallOfASaveKeepsTheOldFileOrTheNewOne) {
    // A fixed seed gives the same file sizes in every run, so a failure can be repeated.
    std::mt19937 random(20261217);
    const WinTestFileCall calls[] = {WinTestFileCall::kOpen,  WinTestFileCall::kRead,   WinTestFileCall::kWrite,
                                     WinTestFileCall::kSeek,  WinTestFileCall::kSetEnd, WinTestFileCall::kSize,
                                     WinTestFileCall::kClose, WinTestFileCall::kMove,   WinTestFileCall::kDelete};
    for (std::int32_t mode = 0; mode <= 4; ++mode) {
        for (bool room : {true, false}) {
            const std::string oldText = kDefaultPageSetupText + std::string(random() % 3000 + 1, 'o');
            const std::string newText(random() % 3000 + 1, 'n');
            // Does one save from a clean folder and returns how many calls of the given kind it
            // made. Unarmed it only counts; armed it lets `skip` calls through and makes the next
            // one fail.
            auto run = [&](WinTestFileCall call, int skip, bool arm) {
                world.Clear();
                world.Write("PLAN.DRW", oldText);
                auto* document = new RTextDocument(world.NewFile("PLAN.DRW"));
                document->ReadFromFile(RFourCharCode(FourCharCode("TEXT")), 0);
                document->text = newText;
                document->estimate = static_cast<std::int32_t>(newText.size() + 200);
                document->GetFileHandler()->SetSaveMode(mode);
                // Two free sectors leave one usable, 512 bytes, so a larger save cannot go beside
                // the old file. Mode 0 then fails, and the other modes may write in place if the
                // user agrees.
                world.platform.freeSectors = room ? 1000 : 2;
                world.platform.dialogAnswers = {1};
                // Taken after the document was read, so the calls of the read are neither counted
                // nor hit by the failure.
                const long before = WinTestFileCallCount(call);
                if (arm) WinTestFailFileCall(call, skip, 1);
                // RaisedBy keeps apart what RTryCatch gives as 0 in both cases: no value means
                // that the save returned, and kErrSilent means a cancel.
                const std::optional<std::int16_t> raised = RaisedBy([&] { document->Save(kCommandSave); });
                WinTestClearFileFailures();
                const long made = WinTestFileCallCount(call) - before;
                const std::string now = world.Read("PLAN.DRW");
                const bool inPlace = !room && mode != 0;
                const std::string what = "mode " + std::to_string(mode) + (room ? " room" : " no room") +
                                         " call " + std::to_string(static_cast<int>(call)) + " #" +
                                         std::to_string(skip);
                EXPECT_EQ(world.Listing(), (Names{"PLAN.DRW"})) << what;
                // Only a save in place may leave a partly written target. Otherwise the new file
                // takes the old one's place by a rename, so the target is whole either way.
                if (!inPlace) {
                    EXPECT_TRUE(now == oldText || now == kDefaultPageSetupText + newText) << what;
                }
                // The user agreed to every alert: no failure is a cancel.
                EXPECT_NE(raised, std::optional<std::int16_t>(kErrSilent)) << what;
                if (!raised) {
                    EXPECT_EQ(now, kDefaultPageSetupText + newText) << what;
                    EXPECT_EQ(document->GetChangeCount(), 0) << what;
                }
                document->SetChangeCount(0);
                delete document;
                return made;
            };
            // The first run finds the number of calls, and then each of them fails once. With 5
            // calls that is one run to count and 5 more with skip 0 to 4.
            for (WinTestFileCall call : calls) {
                const long count = run(call, 0, false);
                for (long skip = 0; skip < count; ++skip) run(call, static_cast<int>(skip), true);
            }
        }
    }
}

// Every allocation of a save fails in turn (through the file dialog's answer,
// the room check, alert 134, the write, the rename and what follows): a save
// that answers success left the new file and a document named after it with
// its count at 0; a failed one raised an error and left the document changed. Neither
// an alert 134 that could not be shown nor a menu set-up that could not be
// queued after the rename may pass for the user's cancel or a failed save.
TEST_F(FileHandlerTest, EveryFailingAllocationOfASaveGivesASavedDocumentOrAFailure) {
    struct Case {
        const char* what;
        std::int32_t command;
        bool untitled;
        bool inPlace;
    };
    const Case cases[] = {
        {"a save beside the old file", kCommandSave, false, false},
        {"a save in place", kCommandSave, false, true},
        {"save as of an untitled document", kCommandSaveAs, true, false},
    };
    for (const Case& c : cases) {
        const std::string target = c.untitled ? "NEW.DRW" : "PLAN.DRW";
        auto run = [&](std::uint64_t skip, bool arm) {
            world.Clear();
            RTextDocument* document = c.untitled ? new RTextDocument : OpenDocument("PLAN.DRW", std::string(600, 'o'));
            document->text = "new";
            document->SetChangeCount(1);
            world.platform.saveAnswers = {{world.Path(target), 0}};
            world.platform.dialogAnswers = {1};
            if (c.inPlace) {
                // 1000 bytes need 2 sectors, and only one of the 2 free ones may be used, so this
                // save has to go in place.
                document->estimate = 1000;
                world.platform.freeSectors = 2;
            } else {
                world.platform.freeSectors = 1000;
            }
            const std::uint64_t start = MemTestAllocationCount();
            // Armed after the set-up, so skip 0 is the first allocation made inside the save.
            if (arm) MemTestFailAllocations(skip, 1);
            const std::optional<std::int16_t> raised = RaisedBy([&] { document->Save(c.command); });
            // Has to come before the strings below are built, as they allocate too and might take
            // the failure meant for the save. The count is read before them for the same reason.
            MemTestClearAllocationFailures();
            const std::uint64_t made = MemTestAllocationCount() - start;
            const std::string what = std::string(c.what) + ", allocation " + std::to_string(skip);
            RString255 name;
            document->GetName(name);
            // A save that returned must be complete in contents, count, name and path, even if an
            // allocation failed on the way and was not reported.
            if (!raised) {
                EXPECT_EQ(world.Read(target), kDefaultPageSetupText + "new") << what;
                EXPECT_EQ(document->GetChangeCount(), 0) << what;
                EXPECT_STREQ(name.CStr(), target.c_str()) << what;
                RString255 path;
                document->GetFileHandler()->GetFilePath(path);
                EXPECT_EQ(std::string(path.CStr()), world.Path(target)) << what;
            } else {
                // A failure, never the user's cancel (0): the user agreed.
                EXPECT_NE(*raised, kErrSilent) << what;
                EXPECT_NE(document->GetChangeCount(), 0) << what;
                // A save in place may have written the whole text before the allocation failed, so
                // its contents are left open.
                if (!c.inPlace) {
                    EXPECT_NE(world.Read(target), kDefaultPageSetupText + "new") << what;
                }
            }
            document->SetChangeCount(0);
            delete document;
            world.RunQueued();
            return made;
        };
        const std::uint64_t count = run(0, false);
        ASSERT_GT(count, 3u) << c.what;
        for (std::uint64_t skip = 0; skip < count; ++skip) run(skip, true);
    }
}

TEST_F(FileHandlerTest, RevertingADeletedFileFailsWith30006AndClosesTheDocumentAfterTheCommand) {
    RTextDocument* document = OpenDocument("PLAN.DRW", "old");
    world.services.NewWindow(document);
    document->SetChangeCount(2);
    std::filesystem::remove(world.Path("PLAN.DRW"));
    const std::int32_t documents = world.application->Documents().Count();
    // The revert command runs inside the document's ExecuteCommand.
    auto* revert = new RRevertCommand(kCommandRevert, document);
    world.platform.dialogAnswers = {1};
    std::int32_t message = 0;
    // The failure is raised in the command, while closing the document is only queued. Closing at
    // once would destroy a document whose method is still running further up the call.
    EXPECT_EQ(RTryCatch([&] { revert->Process(); }, &message), kErrRevertFileGone);
    EXPECT_EQ(world.application->Documents().Count(), documents);  // still alive here
    world.RunQueued();
    EXPECT_EQ(world.application->Documents().Count(), documents - 1);
    EXPECT_EQ(world.services.log.back(), "forget 1");
    EXPECT_TRUE(world.Listing().empty());
}

TEST_F(FileHandlerTest, RevertReadsTheFileAgainAndACancelAtTheFileStateKeepsTheDocument) {
    RTextDocument* document = OpenDocument("PLAN.DRW", "old");
    document->text = "edited";
    document->SetChangeCount(1);
    auto* revert = new RRevertCommand(kCommandRevert, document);
    world.platform.dialogAnswers = {1};
    EXPECT_EQ(RTryCatch([&] { revert->Process(); }), 0);
    EXPECT_EQ(document->text, "old");
    EXPECT_EQ(document->GetChangeCount(), 0);
    EXPECT_EQ(document->Kind(), kCommandOpenFirst);

    // Reports a bad file state whatever is on disk, so the revert reaches the question about it
    // without a real lock.
    class Locked final : public RFileHandler {
    public:
        using RFileHandler::RFileHandler;
        std::int16_t CheckFile(bool) override { return kErrFileState; }
    };
    class LockedDocument final : public RTextDocument {
    public:
        // While the base constructor runs, virtual calls do not reach this class, so it cannot use
        // the MakeFileHandler below. The handler is therefore made again here, and the check after
        // construction makes sure that it is a Locked.
        explicit LockedDocument(RFile* file) : RTextDocument(file) { RemakeFileHandler(); }
        RFileHandler* MakeFileHandler(RFile* file) override { return new Locked(this, file); }
    };
    auto* locked = new LockedDocument(world.NewFile("PLAN.DRW"));
    EXPECT_NE(dynamic_cast<Locked*>(locked->GetFileHandler()), nullptr);
    // The document was constructed on the file but never read, so the handler is told that it has
    // a file to revert to.
    locked->GetFileHandler()->SetHasFile(true);
    locked->text = "edited";
    locked->SetName(RString255("Locked"));
    world.platform.dialogs.clear();
    world.platform.dialogAnswers = {2};
    std::int32_t message = 0;
    const std::int32_t documents = world.application->Documents().Count();
    EXPECT_EQ(RTryCatch([&] { locked->Revert(); }, &message), 0);
    EXPECT_TRUE(IsCancel(0, message));
    ASSERT_EQ(world.platform.dialogs.size(), 1u);
    EXPECT_EQ(world.platform.dialogs[0].itemTexts.at(1), "Locked|before reverting");
    // In contrast to the deleted file, nothing may have been queued that closes the document.
    world.RunQueued();
    EXPECT_EQ(world.application->Documents().Count(), documents);
    EXPECT_EQ(locked->text, "edited");
}

TEST_F(FileHandlerTest, AFailedConstructionLeavesNoDocument) {
    const std::int32_t documents = world.application->Documents().Count();
    // The constructor asks this seam for its file specification and gets null. The cast gives the
    // lambda the return type RFile*, which a bare nullptr would not.
    RSeamOverride<seam::NewPlatformFileSpecFn> refuse(seam::NewPlatformFileSpec, [] { return (RFile*)nullptr; });
    EXPECT_EQ(RTryCatch([&] { new RTextDocument; }), kErrNilPointer);
    // The error frees the object, so an entry left in the application's list would point to freed
    // memory.
    EXPECT_EQ(world.application->Documents().Count(), documents);
    EXPECT_EQ(RPrintableDocument::DefaultSaveType().code, FourCharCode("TEXT"));
}

}  // namespace
