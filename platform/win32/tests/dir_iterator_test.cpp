// The Win32 folder walk over a folder the test fills.
#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/four_char_code.h"
#include "framework/platform/file_types.h"
#include "framework/seams.h"
#include "platform/win32/dir_iterator.h"
#include "platform/win32/tests/files_support.h"

namespace {

using win32_files_test::FilesTest;

// Checks which entries the iterator reports for a folder, a type filter and a path form. SetUp
// puts the fixture's own list of file types behind the global pointer, since a walk depends on
// that list, and TearDown puts the old one back before the fixture's list is destroyed. Each test
// builds a folder on disk, and Walk turns one pass of First, IsDone and Next into sorted strings
// to compare with the expected names.
class Win32DirWalk : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        saved_ = gRegisteredFileTypes;
        gRegisteredFileTypes = &types_;
        // A code holds four bytes, so a three-letter extension is padded with a zero; TIFF needs
        // two entries to match both .tif and .tiff.
        AddType(FourCharCode("KSTD"), {FourCharCode("KST\0")});
        AddType(FourCharCode("TIFF"), {FourCharCode("TIF\0"), FourCharCode("TIFF")});
    }
    void TearDown() override {
        gRegisteredFileTypes = saved_;
        FilesTest::TearDown();
    }
    void AddType(std::uint32_t type, std::vector<std::uint32_t> extensions) {
        auto record = std::make_unique<RFileType>();
        record->SetType(RFourCharCode{type});
        for (std::uint32_t e : extensions) record->AddExtension(e);
        types_.Add(std::move(record));
    }
    // Every entry the walk reports (full path, "/" after a folder's flag), sorted.
    std::vector<std::string> Walk(const std::string& folder, std::uint32_t filter) {
        std::unique_ptr<RWinFile> where = FileAt(folder, true);
        std::unique_ptr<RDirIterator> walk(NewWin32DirIterator(*where, RFourCharCode{filter}));
        std::vector<std::string> seen;
        RWinFile entry;
        // IsDone is asked before the entry is read, so an empty folder adds nothing.
        for (walk->First(entry); !walk->IsDone(); walk->Next(entry))
            seen.push_back(PathOf(entry) + (entry.IsFolder() ? "|folder" : ""));
        std::sort(seen.begin(), seen.end());
        return seen;
    }

    RFileTypeList types_;
    RFileTypeList* saved_ = nullptr;
};

TEST_F(Win32DirWalk, ListsSubFoldersAndTheFilesOfTheFilter) {
    const std::string list = Path("list");
    ASSERT_EQ(mkdir(list.c_str(), 0755), 0);
    // With a 20-byte folder path the name gets 235 letters, and 20 + 1 + 235 makes a path of 256
    // bytes, which no listing below expects.
    const std::string longName(255 - list.size() - 1 + 1, 'z');  // one byte over with the folder
    for (const char* name : {"a.kst", "A.KST", "b.tiff", "c.tif", "d.tiffx", "a.b.kst", "noext", "trailing.",
                             ".hidden.kst", "greek \xce\xb1.kst", "caf\xc3\xa9.kst", "bad \xff.kst"})
        Put(list + "/" + name, "x");
    Put(list + "/" + longName, "x");
    ASSERT_EQ(mkdir((list + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((list + "/.git").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (list + "/to-sub").c_str()), 0);
    // A link back to the folder itself is expected once, as a folder: the walk does not go down
    // into what it finds.
    ASSERT_EQ(symlink(".", (list + "/self").c_str()), 0);
    ASSERT_EQ(symlink("gone.kst", (list + "/dangling.kst").c_str()), 0);
    ASSERT_EQ(symlink("a.kst", (list + "/link.kst").c_str()), 0);

    const std::string p = list + "/";
    const std::vector<std::string> folders = {p + "self/|folder", p + "sub/|folder", p + "to-sub/|folder"};
    auto with = [&](std::vector<std::string> files) {
        files.insert(files.end(), folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        return files;
    };
    // a.b.kst is absent because its text after the first dot starts with "b.ks". The two UTF-8
    // bytes of the accented e come back as the single byte E9.
    EXPECT_EQ(Walk(list, FourCharCode("KSTD")), with({p + "A.KST", p + "a.kst", p + "caf\xe9.kst", p + "link.kst"}));
    // The text after the first dot, four letters of it: "d.tiffx" reads as TIFF.
    EXPECT_EQ(Walk(list, FourCharCode("TIFF")), with({p + "b.tiff", p + "c.tif", p + "d.tiffx"}));
    // Ten files and three folders; dot names, the dangling link and the overlong path stay out
    // even here.
    EXPECT_EQ(Walk(list, FourCharCode("****")),
              with({p + "A.KST", p + "a.b.kst", p + "a.kst", p + "b.tiff", p + "c.tif", p + "caf\xe9.kst",
                    p + "d.tiffx", p + "link.kst", p + "noext", p + "trailing."}));
    // An unregistered type filters nothing; without a list of types the walk cannot start.
    EXPECT_EQ(Walk(list, FourCharCode("WHAT")).size(), 13u);
    gRegisteredFileTypes = nullptr;
    EXPECT_EQ(RTryCatch([&] { Walk(list, FourCharCode("KSTD")); }), kErrGeneral);
}

TEST_F(Win32DirWalk, WindowsFormFoldersAndLargeFolders) {
    ASSERT_EQ(mkdir(Path("big").c_str(), 0755), 0);
    for (int i = 0; i < 5000; ++i) Put(Path("big/f" + std::to_string(i) + (i % 2 ? ".kst" : ".txt")), "");
    Put(Path("big/odd:name.kst"), "");
    WinTestSetDriveRoot('C', dir_.c_str());
    // A name with ':' would read as a separator in a Windows-form path.
    const std::vector<std::string> seen = Walk("C:\\big", FourCharCode("KSTD"));
    // The odd numbers below 5000 give 2500 .kst files; the walk by the plain path adds
    // odd:name.kst, so 2501.
    ASSERT_EQ(seen.size(), 2500u);
    // f1.kst sorts before f11.kst because '.' is below '1' in byte order.
    EXPECT_EQ(seen.front(), "C:\\big\\f1.kst");
    EXPECT_EQ(Walk(Path("big"), FourCharCode("KSTD")).size(), 2501u);
    // An empty or missing folder is done at once; Next after the end stays done.
    ASSERT_EQ(mkdir(Path("empty").c_str(), 0755), 0);
    EXPECT_TRUE(Walk(Path("empty"), FourCharCode("****")).empty());
    EXPECT_TRUE(Walk(Path("missing"), FourCharCode("****")).empty());
    RDirIterator* walk = NewWin32DirIterator(*FileAt(Path("empty"), true), RFourCharCode{FourCharCode("****")});
    RWinFile entry;
    // Next comes here with no First before it, and the walk still has to report done.
    walk->Next(entry);
    EXPECT_TRUE(walk->IsDone());
    walk->Next(entry);
    EXPECT_TRUE(walk->IsDone());
    delete walk;
}

}  // namespace
