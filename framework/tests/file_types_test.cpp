// File types, the portable bodies of file specifications, directory
// filters, file items and the multiple-file dialog's list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "core/error_alert.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/four_char_code.h"
#include "core/seams.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/tests/support/test_platform.h"

namespace {

// Builds a type record from literals. The array reference takes exactly four characters and the
// closing NUL. The order of the extensions matters: the first one is what a file gets when its
// extension is corrected.
std::unique_ptr<RFileType> Type(const char (&code)[5], std::initializer_list<const char*> extensions,
                                std::uint32_t kind = 0) {
    auto type = std::make_unique<RFileType>();
    type->SetType(RFourCharCode{FourCharCode(code)});
    for (const char* extension : extensions)
        type->AddExtension(TextToExtensionCode(RString15(extension)));
    type->SetKind(kind);
    return type;
}

// Installs a registered list for the length of a test.
class RegisteredTypes : public ::testing::Test {
protected:
    void SetUp() override {
        list_.Add(Type("KtFi", {"kst", "kfi"}));
        list_.Add(Type("TIFF", {"tif"}));
        list_.Add(Type("EPSF", {}));
        // The global points into this fixture, so TearDown must clear it before list_ is
        // destroyed; a later test would otherwise read freed memory.
        gRegisteredFileTypes = &list_;
    }
    void TearDown() override { gRegisteredFileTypes = nullptr; }
    RFileTypeList list_;
    RTestPlatform platform_;
};

TEST(FileType, RecordsAndLists) {
    RFileType type;
    EXPECT_EQ(type.GetType().code, 0u);
    type.AddExtension(TextToExtensionCode(RString15("txt")));
    // Positions start at 1. Position 0 and the one past the last extension give 0 and no error.
    EXPECT_EQ(type.ExtensionAt(0), 0u);
    EXPECT_EQ(type.ExtensionAt(2), 0u);
    EXPECT_EQ(type.ExtensionAt(1), FourCharCode("TXT\0"));
    type.SetName(RString63("A display name that is longer than thirty-one bytes"));
    RString63 name;
    type.GetName(name);
    // The record keeps 31 characters of a name, though the caller's string could hold 63.
    EXPECT_EQ(name.Length(), 31);
    std::unique_ptr<RFileType> copy = type.Clone();
    EXPECT_TRUE(copy->HasExtension(FourCharCode("TXT\0")));
    copy->GetName(name);
    EXPECT_EQ(name.Length(), 31);

    RFileTypeList list;
    EXPECT_TRUE(list.AllSameKind());
    list.Add(Type("TEXT", {"txt"}, 5));
    list.Add(Type("PICT", {"pct"}, 5));
    EXPECT_TRUE(list.AllSameKind());
    list.Add(Type("TIFF", {"tif"}, 6));
    EXPECT_FALSE(list.AllSameKind());
    EXPECT_EQ(list.FindByType(RFourCharCode{FourCharCode("PICT")}), list.At(2));
    EXPECT_EQ(list.FindByType(RFourCharCode{FourCharCode("GIFf")}), nullptr);
    EXPECT_EQ(list.FindByExtensionCode(FourCharCode("TIF\0")), list.At(3));
}

TEST(FileType, ExtensionTexts) {
    char text[4];
    ExtensionCodeToText(FourCharCode("TXT\0"), text);
    EXPECT_STREQ(text, "txt");
    // The text ends at the first NUL, so the letters behind it are dropped. The buffer has 4
    // places, for three letters and the closing NUL.
    ExtensionCodeToText(FourCharCode("A\0BC"), text);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(TextToExtensionCode(RString15("")), 0u);
    EXPECT_EQ(TextToExtensionCode(RString15("tiff")), FourCharCode("TIFF"));
    // A code holds four letters, so tiffany and tiff give the same one.
    EXPECT_EQ(TextToExtensionCode(RString15("tiffany")), FourCharCode("TIFF"));
    RString15 extension;
    ExtensionForFileType(nullptr, RFourCharCode{FourCharCode("TEXT")}, extension);
    // Without a list the first three letters of the type serve, in lower case. A registered type
    // gives its first extension instead, txt and not asc.
    EXPECT_STREQ(extension.CStr(), "tex");
    RFileTypeList list;
    list.Add(Type("TEXT", {"txt", "asc"}));
    ExtensionForFileType(&list, RFourCharCode{FourCharCode("TEXT")}, extension);
    EXPECT_STREQ(extension.CStr(), "txt");
}

TEST(FileType, KindsAndColours) {
    EXPECT_FALSE(IsRegisteredFileKind(RFourCharCode{FourCharCode("IMGS")}));
    RegisterFileKind(RFourCharCode{FourCharCode("IMGS")}, RString31("Images"));
    EXPECT_TRUE(IsRegisteredFileKind(RFourCharCode{FourCharCode("IMGS")}));
    EXPECT_FALSE(IsRegisteredFileKind(RFourCharCode{FourCharCode("MOVS")}));
    EXPECT_TRUE(ColorsEqual(RColorRGB16{1, 2, 3}, RColorRGB16{1, 2, 3}));
    EXPECT_TRUE(ColorsDiffer(RColorRGB16{1, 2, 3}, RColorRGB16{1, 2, 4}));
}

// Sets a path on a specification and creates nothing on disk, so the paths in these cases need not
// exist.
std::unique_ptr<RTestFile> File(const char* path) {
    auto file = std::make_unique<RTestFile>();
    file->SetPath(RString255(path), false);
    return file;
}

TEST_F(RegisteredTypes, GetFileType) {
    const struct {
        const char* path;
        const char (&type)[5];
    } cases[] = {
        {"/tmp/a.kfi", "KtFi"},     // the registered type
        {"/tmp/a.tif", "TIFF"},
        {"/tmp/a.txt", "TXT\0"},    // unregistered: the extension code
        {"/tmp/a.***", "****"},     // three asterisks
        {"/tmp/a.**", "**\0\0"},
        {"/tmp/a", "\0\0\0\0"},
    };
    for (const auto& c : cases) {
        RFourCharCode type;
        File(c.path)->GetFileType(type);
        EXPECT_EQ(type.code, FourCharCode(c.type)) << c.path;
    }
    // The registered type wins over the extension's own letters.
    list_.Add(Type("TEXT", {"tif"}));
    // Two records now claim tif; the one added first, TIFF, still decides.
    RFourCharCode type;
    File("/tmp/b.tif")->GetFileType(type);
    EXPECT_EQ(type.code, FourCharCode("TIFF"));
    // With no list the letters of the extension become the type, padded with NUL.
    gRegisteredFileTypes = nullptr;
    File("/tmp/b.tif")->GetFileType(type);
    EXPECT_EQ(type.code, FourCharCode("TIF\0"));
}

TEST_F(RegisteredTypes, FixExtensionForType) {
    const struct {
        const char* path;
        const char (&type)[5];
        const char* fixed;
    } cases[] = {
        {"/tmp/a.kfi", "KtFi", "/tmp/a.kfi"},  // one of its extensions: unchanged
        {"/tmp/a.txt", "KtFi", "/tmp/a.kst"},  // the first registered extension
        {"/tmp/a", "TIFF", "/tmp/a.tif"},
        {"/tmp/a.txt", "GIFf", "/tmp/a.gif"},  // unregistered: the type's letters
        {"/tmp/a.txt", "EPSF", "/tmp/a.eps"},  // registered without extensions
    };
    for (const auto& c : cases) {
        std::unique_ptr<RTestFile> file = File(c.path);
        file->FixExtensionForType(RFourCharCode{FourCharCode(c.type)});
        RString255 path;
        file->GetFullPath(path);
        EXPECT_STREQ(path.CStr(), c.fixed) << c.path << " as " << c.type;
    }
}

TEST(FileSpec, PrefixAndSuffixCutTheBaseNameFromTheFront) {
    std::unique_ptr<RTestFile> file = File("/tmp/drawing.kst");
    // The limit is for the base name without its extension. My + drawing has 9 characters and
    // fits. Adding " copy" makes 14, so the first 4, Mydr, come off and "awing copy" has exactly
    // 10. The result false reports that the name was cut.
    file->maxNameLength = 10;
    EXPECT_TRUE(file->PrefixBaseName(RString15("My")));
    RString255 path;
    file->GetFullPath(path);
    EXPECT_STREQ(path.CStr(), "/tmp/Mydrawing.kst");
    EXPECT_FALSE(file->SuffixBaseName(RString15(" copy")));
    file->GetFullPath(path);
    EXPECT_STREQ(path.CStr(), "/tmp/awing copy.kst");
}

TEST(DirIterator, FirstResolvesTheFilter) {
    struct RListing final : RDirIterator {
        using RDirIterator::RDirIterator;
    };
    RTestFile file;
    // **** sets no filter, so First looks up no record and works without a registered list.
    RListing all(RString255("/tmp/"), RFourCharCode{FourCharCode("****")});
    EXPECT_EQ(RTryCatch([&] { all.First(file); }), 0);
    EXPECT_EQ(all.FilterRecord(), nullptr);
    EXPECT_FALSE(all.IsDone());
    RListing filters(RString255("/tmp/"), RFourCharCode{FourCharCode("FLT3")});
    EXPECT_EQ(RTryCatch([&] { filters.First(file); }), -1);  // no registered list
    RFileTypeList list;
    list.Add(Type("FLT3", {"flt"}));
    // Points to a local list, hence the reset at the end of the test. FLT3 is now found, and its
    // record becomes the filter.
    gRegisteredFileTypes = &list;
    EXPECT_EQ(RTryCatch([&] { filters.First(file); }), 0);
    EXPECT_EQ(filters.FilterRecord(), list.At(1));
    // RListing adds no listing of its own, and Next then raises -3 instead of giving a file.
    EXPECT_EQ(RTryCatch([&] { filters.Next(file); }), -3);
    gRegisteredFileTypes = nullptr;
}

TEST(FileItem, MatchesWindowsPathsWithoutCaseAndLinuxPathsExactly) {
    // The form of the path decides the comparison, not the system the test runs on: a path with a
    // drive letter and backslashes is matched without case, one that starts with a slash is not.
    RFileItem windows(RString63("a"), File("C:\\Docs\\Plan.kst"));
    EXPECT_TRUE(windows.MatchesPath(RString255("c:\\docs\\PLAN.KST")));
    EXPECT_FALSE(windows.MatchesPath(RString255("c:\\docs\\plan2.kst")));
    RFileItem linux(RString63("b"), File("/home/me/Plan.kst"));
    EXPECT_TRUE(linux.MatchesPath(RString255("/home/me/Plan.kst")));
    EXPECT_FALSE(linux.MatchesPath(RString255("/home/me/plan.kst")));
    RString63 name;
    linux.GetName(name);
    EXPECT_STREQ(name.CStr(), "b");
}

// Item makers for the multiple-file dialog.
RFileItem* MakeItem(std::unique_ptr<RFile>& file, bool plain) {
    RString255 path;
    file->GetFullPath(path);
    // Moving from the reference hands the file over to the item. The item's name records which
    // flag the maker was called with.
    return new RFileItem(RString15(plain ? "plain" : "alt"), std::move(file));
}
// Returns null and leaves the file with the caller, whose pointer still owns it.
RFileItem* RefuseItem(std::unique_ptr<RFile>&, bool) { return nullptr; }
RFileItem* FailingItem(std::unique_ptr<RFile>&, bool) { RaiseError(kErrFileNotFound, 0); }

class RDialog final : public RMultiFileDialog {
public:
    using RMultiFileDialog::RMultiFileDialog;
};

TEST(MultiFileDialog, ListOperations) {
    RTestPlatform platform;
    RDialog dialog(nullptr, nullptr, MakeItem, false);
    EXPECT_FALSE(dialog.WasConfirmed());
    EXPECT_EQ(dialog.FirstValue(), 0);
    ASSERT_NE(dialog.AddPath(RString255("/tmp/a.kst")), nullptr);
    EXPECT_EQ(dialog.AddPath(RString255("/tmp/a.kst")), nullptr);  // a duplicate is skipped
    platform.modifierKeys = 4;
    RFileItem* alt = dialog.AddPath(RString255("/tmp/b.kst"));
    ASSERT_NE(alt, nullptr);
    RString63 name;
    alt->GetName(name);
    EXPECT_STREQ(name.CStr(), "alt");  // made with the flag false while Alt is down
    dialog.SetAllowDuplicates(true);
    EXPECT_NE(dialog.AddPath(RString255("/tmp/a.kst")), nullptr);
    // These are a, b and a second a. The removal below takes only one of the two a entries, which
    // leaves 2; position 3 is then out of range, and deleting position 1 leaves 1.
    EXPECT_EQ(dialog.Items().Count(), 3);
    EXPECT_TRUE(dialog.HasItemForPath(RString255("/tmp/b.kst")));
    EXPECT_TRUE(dialog.RemoveItemForPath(RString255("/tmp/a.kst")));
    EXPECT_FALSE(dialog.RemoveItemForPath(RString255("/tmp/c.kst")));
    EXPECT_FALSE(dialog.DeleteItemAt(3));
    EXPECT_TRUE(dialog.DeleteItemAt(1));
    EXPECT_EQ(dialog.Items().Count(), 1);
}

TEST(MultiFileDialog, AFailingItemMakerIsReportedAndRefused) {
    RTestPlatform platform;
    RDialog refusing(nullptr, nullptr, RefuseItem, false);
    EXPECT_EQ(refusing.AddPath(RString255("/tmp/a.kst")), nullptr);
    RDialog failing(nullptr, nullptr, FailingItem, false);
    ResetErrorAlertMemory();
    const std::int32_t alertsBefore = seam::DefaultShownAlertCount();
    // AddPath must catch the maker's error itself: 0 here means that nothing got out, and the
    // alert count rises by one in its place.
    EXPECT_EQ(RTryCatch([&] { EXPECT_EQ(failing.AddPath(RString255("/tmp/a.kst")), nullptr); }), 0);
    EXPECT_EQ(seam::DefaultShownAlertCount(), alertsBefore + 1);
    EXPECT_EQ(failing.Items().Count(), 0);
}

TEST(MultiFileDialog, ASharedListIsTheCallersAndTheSourceListCountsAsListed) {
    RTestPlatform platform;
    RPtrList source;
    source.Append(new RFileItem(RString15("s"), File("/tmp/s.kst")));
    {
        // With the last argument true the dialog works on the caller's list itself, so s.kst
        // counts as a duplicate and t.kst is still listed once the dialog is gone.
        RDialog dialog(&source, nullptr, MakeItem, true);
        EXPECT_EQ(dialog.AddPath(RString255("/tmp/s.kst")), nullptr);
        EXPECT_NE(dialog.AddPath(RString255("/tmp/t.kst")), nullptr);
        EXPECT_EQ(&dialog.Items(), &source);
    }
    EXPECT_EQ(source.Count(), 2);
    // The list holds untyped pointers and cannot know the right destructor, so the caller passes
    // the function that deletes the items.
    source.FreeAll([](void* item) { delete static_cast<RFileItem*>(item); });
    RDialog separate(&source, nullptr, MakeItem, false);
    EXPECT_NE(&separate.Items(), &source);
}

// The test platform's file specification works over real files.
TEST(TestFile, CreatesWritesRenamesAndDeletes) {
    // The process id keeps test runs at the same time from using each other's files in the shared
    // folder.
    const std::string base = "/tmp/kestrin-framework-file-" + std::to_string(getpid());
    std::unique_ptr<RTestFile> file = File((base + ".txt").c_str());
    EXPECT_FALSE(file->Exists());
    // The two size calls differ on a missing file: this one gives 0 and GetSize raises -36.
    EXPECT_EQ(file->GetSizeOrZero(), 0);
    EXPECT_EQ(RTryCatch([&] { file->GetSize(); }), -36);
    EXPECT_EQ(RTryCatch([&] { file->OpenStream(kFileStreamBufferSize, 1); }), -36);  // reading a missing file
    file->Create();
    EXPECT_TRUE(file->Exists());
    RFileStream* stream = file->OpenStream(kFileStreamBufferSize, 2);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file->OpenStream(kFileStreamBufferSize, 2), stream);  // one stream at a time
    stream->Write("hello", 5);
    // Closing comes before the size is asked for, because written bytes may wait in the stream's
    // buffer until then.
    file->CloseStream();
    EXPECT_EQ(file->OpenedStream(), nullptr);
    EXPECT_EQ(file->GetSize(), 5);
    // Rename takes a whole path and also moves the specification to it, so the calls below work on
    // the .kst file.
    file->Rename(RString255((base + ".kst").c_str()));
    RString255 name;
    file->GetName(name);
    EXPECT_EQ(std::string(name.CStr()), "kestrin-framework-file-" + std::to_string(getpid()) + ".kst");
    // The caller owns the new specification, which has the same path with DTA in place of kst.
    std::unique_ptr<RFile> data(file->NewDataFileSpec());
    RString255 path;
    data->GetFullPath(path);
    EXPECT_EQ(std::string(path.CStr()), base + ".DTA");
    EXPECT_TRUE(file->SameFile(*File((base + ".kst").c_str())));
    // Also clears away what the test made in /tmp.
    file->Delete();
    EXPECT_FALSE(file->Exists());
    EXPECT_EQ(RTryCatch([&] { file->Delete(); }), 0);  // a missing file is no error
}

}  // namespace
