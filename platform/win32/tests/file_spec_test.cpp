// The Win32 file: the path rules, the names, the file
// operations and the repaired copy and temporary names.
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/four_char_code.h"
#include "platform/win32/tests/files_support.h"

namespace {

using win32_files_test::FilesTest;
using Win32FileSpec = FilesTest;

// Drives RWinFile through its path rules, name edits, file operations, disk queries and copying,
// mostly on real files below the fixture's dir_. FileAt builds a file object from a path, PathOf
// reads the stored path back, and Put, Contents and Present work on the disk without going through
// that object. RTryCatch turns a raised failure into its code, with 0 for none, so a refused call
// can be followed by a check that the state before it survived. The WinTest calls change the
// simulated Windows version, drive roots, disk space and file failures, and have to come before
// the calls they are meant to affect.
struct SpecPathCase {
    std::string input;
    bool folder;
    // The slot after the failed call is not compared with this; the loop then expects the path set
    // earlier.
    std::string stored;  // empty with an error
    std::int16_t error;
};

TEST_F(Win32FileSpec, PathsTakeTheirFormsRules) {
    // With the leading slash this gives 255 characters, the longest path accepted. The same name
    // as a folder needs a closing separator, which makes 256 and is refused, as is one more
    // letter.
    const std::string l254(254, 'l');
    const SpecPathCase cases[] = {
        {"c:/x//y.txt", false, "c:\\x\\y.txt", 0},
        {"C:\\work", true, "C:\\work\\", 0},
        {"c:\\a:b/c", false, "c:\\a\\b\\c", 0},
        {"C:", false, "C:\\", 0},
        {"C:relative", false, "C:\\relative", 0},
        {"data:file", false, dir_ + "/data/file", 0},
        {"a\\b", false, dir_ + "/a/b", 0},
        {":::", false, dir_, 0},
        {"::x", true, dir_ + "/x/", 0},
        {"/home/u//a.kst", false, "/home/u/a.kst", 0},
        {"/home/u/dir", true, "/home/u/dir/", 0},
        {"/Mixed\\Case:name", false, "/Mixed/Case:name", 0},
        {"////", false, "/", 0},
        {"/\x80\xff", false, "/\x80\xff", 0},
        {"", false, "", 0},
        {"/" + l254, false, "/" + l254, 0},
        {"/" + l254, true, "", kErrIO},
        {"/" + l254 + "x", false, "", kErrIO},
        {std::string(2000, 'n'), false, "", kErrIO},
        {"\\\\server", false, "", kErrNetworkPath},
        {"\\\\server\\share\\a.kst", false, "", kErrNetworkPath},
        {"\\/server/share", false, "", kErrNetworkPath},
        {"\\\\\\\\", false, "", kErrNetworkPath},
    };
    for (const SpecPathCase& c : cases) {
        RWinFile file;
        // A path set beforehand shows two things: a refused path leaves the old one in place,
        // while an accepted empty path really clears it.
        file.SetPath(RString255("/before"), false);
        // The length is passed explicitly, and a heap string is used because the 2000 character
        // input would not fit an RString255.
        RHeapString input(c.input.data(), static_cast<std::int32_t>(c.input.size()));
        EXPECT_EQ(RTryCatch([&] { file.SetPath(input, c.folder); }), c.error) << c.input;
        EXPECT_EQ(PathOf(file), c.error ? std::string("/before") : c.stored) << c.input;
    }
    // A NUL would cut the path into another one.
    RWinFile file;
    // The length of 4 counts the NUL and the b behind it; taken as a plain C string the literal
    // would end after "/a" and pass as valid.
    RHeapString withNul("/a\0b", 4);
    EXPECT_EQ(RTryCatch([&] { file.SetPath(withNul, false); }), kErrIO);
}

TEST_F(Win32FileSpec, NamesTakeTheLastSeparatorOfEitherKind) {
    struct Case {
        std::string path;
        bool folder;
        const char* name;
        const char* folderPath;
        const char* base;
    };
    // The base ends at the last dot, so "a.b.kst" gives "a.b" and ".profile" gives an empty base.
    // A folder's name is the part before its closing separator, and its folder path is the whole
    // path; a bare drive root has no name.
    const Case cases[] = {
        {"c:\\work", true, "work", "c:\\work\\", "work"},
        {"c:\\work\\a.b.kst", false, "a.b.kst", "c:\\work\\", "a.b"},
        {"/home/u/dir", true, "dir", "/home/u/dir/", "dir"},
        {"/home/u/.profile", false, ".profile", "/home/u/", ""},
        {"/noext", false, "noext", "/", "noext"},
        {"C:\\", true, "", "C:\\", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RWinFile> file = FileAt(c.path, c.folder);
        RString255 text;
        file->GetName(text);
        EXPECT_STREQ(text.CStr(), c.name) << c.path;
        file->GetFolderPath(text);
        EXPECT_STREQ(text.CStr(), c.folderPath) << c.path;
        file->GetBaseName(text);
        EXPECT_STREQ(text.CStr(), c.base) << c.path;
    }

    // The edits below build on one another, so each expected path starts from the one before it.
    std::unique_ptr<RWinFile> file = FileAt("/home/u/a.b.kst");
    file->SetBaseName(RString15("new"));
    EXPECT_EQ(PathOf(*file), "/home/u/new.kst");
    file->SetExtension(RString15("txt"));
    EXPECT_EQ(PathOf(*file), "/home/u/new.txt");
    file->SetLeafName(RString15("leaf"));
    EXPECT_EQ(PathOf(*file), "/home/u/leaf.txt");
    file->SetExtension(RString15(""));
    EXPECT_EQ(PathOf(*file), "/home/u/leaf");
    // The file has no extension at this point, so one is added. The code's letters come out in
    // lower case and its fourth character is dropped.
    file->SetExtensionCode(FourCharCode("PIC\x7f"));
    EXPECT_EQ(PathOf(*file), "/home/u/leaf.pic");
    // An edit keeps the path's form and length rules.
    file->SetBaseName(RString15("x\\y"));
    // The backslash became a separator, so "x" is now a folder and later base edits touch only
    // "y".
    EXPECT_EQ(PathOf(*file), "/home/u/x/y.pic");
    // "/home/u/x/" has 10 characters, so with 250 letters and ".pic" the result would be 264, over
    // the limit of 255. The edit must then leave the path as it was.
    EXPECT_EQ(RTryCatch([&] { file->SetBaseName(RString255(std::string(250, 'b').c_str())); }), kErrIO);
    EXPECT_EQ(PathOf(*file), "/home/u/x/y.pic");
    // For a folder the last part is replaced and the closing separator is kept.
    std::unique_ptr<RWinFile> folder = FileAt("c:\\work", true);
    folder->SetBaseName(RString15("play"));
    EXPECT_EQ(PathOf(*folder), "c:\\play\\");
}

TEST_F(Win32FileSpec, ExtensionCodesTakeThreeLettersOfTheLastDot) {
    struct Case {
        const char* path;
        std::uint32_t code;
    };
    // Codes are upper case, cut to three letters and filled up with zeros: "tiff" gives TIF and a
    // zero. A dot in a folder name does not count, nor does a dot with nothing after it.
    const Case cases[] = {{"/a.tiff", FourCharCode("TIF\0")}, {"/a.b.kst", FourCharCode("KST\0")},
                          {"/a.x", FourCharCode("X\0\0\0")},  {"/noext", 0},
                          {"/dot.", 0},                        {"/dir.ext/name", 0}};
    for (const Case& c : cases) {
        std::unique_ptr<RWinFile> file = FileAt(c.path);
        EXPECT_EQ(file->ExtensionCode(), c.code) << c.path;
        EXPECT_EQ(file->GetExtensionCode(), c.code) << c.path;
    }
}

TEST_F(Win32FileSpec, MaxNameLengthIsEightUnderWin32s) {
    std::unique_ptr<RWinFile> file = FileAt(Path("longname.kst"));
    EXPECT_EQ(file->MaxNameLength(), 250);
    EXPECT_TRUE(file->PrefixBaseName(RString15("x")));
    EXPECT_EQ(PathOf(*file), Path("xlongname.kst"));
    // The same object is asked again after the switch, so the limit must be looked up at the call
    // and not kept from construction.
    WinTestSetVersion(VER_PLATFORM_WIN32s, 1, 30, 0);
    EXPECT_EQ(file->MaxNameLength(), 8);
    EXPECT_FALSE(file->PrefixBaseName(RString15("ab")));
    // Eight characters less the two of the prefix leave room for the last six of "xlongname",
    // giving "ab" plus "ngname". The false result tells the caller that the old base was cut.
    EXPECT_EQ(PathOf(*file), Path("abngname.kst"));
}

TEST_F(Win32FileSpec, FilesAreMadeQueriedAndRemoved) {
    std::unique_ptr<RWinFile> file = FileAt(Path("a.kst"));
    EXPECT_FALSE(file->Exists());
    std::int32_t size = 7;
    EXPECT_EQ(RTryCatch([&] { size = file->GetSize(); }), kErrIO);
    EXPECT_EQ(file->GetSizeOrZero(), 0);
    EXPECT_EQ(file->ModificationTime(), 0u);
    // Nothing to delete is no failure.
    EXPECT_EQ(RTryCatch([&] { file->Delete(); }), 0);

    file->Create();
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->GetSize(), 0);
    // Mode 3 allows writing without emptying the file; the rename test opens with it and finds the
    // contents intact.
    RFileStream* stream = file->OpenStream(512, 3);
    ASSERT_NE(stream, nullptr);
    // A file holds one stream at a time, so opening again hands back the one already open.
    EXPECT_EQ(file->OpenStream(512, 3), stream);
    EXPECT_EQ(file->OpenedStream(), stream);
    stream->Write("hello", 5);
    EXPECT_EQ(file->GetStreamPosition(), 5);
    file->Sync();
    file->CloseStream();
    EXPECT_EQ(file->GetSize(), 5);
    // The time depends on when the test runs, so only a lower bound can be checked.
    EXPECT_GT(file->ModificationTime(), 1600000000u);
    EXPECT_GT(file->CreationTime(), 1600000000u);
    // Create leaves a file with an open stream alone.
    file->OpenStream(512, 1);
    file->Create();
    EXPECT_EQ(Contents(Path("a.kst")), "hello");
    // The read stream is still open here; Delete has to close it as well as remove the file.
    file->Delete();
    EXPECT_FALSE(Present(Path("a.kst")));
    EXPECT_EQ(file->OpenedStream(), nullptr);
    // The last size found stays for a file that went.
    EXPECT_EQ(file->GetSizeOrZero(), 5);
    // Without a path, asking for a size is an error even in the OrZero form, while Exists and
    // Delete take it as nothing being there.
    RWinFile empty;
    EXPECT_EQ(RTryCatch([&] { empty.GetSizeOrZero(); }), kErrIO);
    EXPECT_FALSE(empty.Exists());
    EXPECT_EQ(RTryCatch([&] { empty.Delete(); }), 0);

    // Read streams do not make files; write streams empty them.
    EXPECT_EQ(RTryCatch([&] { FileAt(Path("none.kst"))->OpenStream(512, 1); }), kErrIO);
    Put(Path("w.kst"), "old contents");
    std::unique_ptr<RWinFile> writer = FileAt(Path("w.kst"));
    // Had the old bytes been kept, the file would read "nld contents" afterwards.
    writer->OpenStream(512, 2)->Write("n", 1);
    writer->CloseStream();
    EXPECT_EQ(Contents(Path("w.kst")), "n");

    // Folders: made, found without their separator, removed; a second make fails.
    std::unique_ptr<RWinFile> folder = FileAt(Path("sub"), true);
    folder->Create();
    EXPECT_TRUE(folder->Exists());
    EXPECT_TRUE(folder->IsFolder());
    EXPECT_EQ(RTryCatch([&] { folder->Create(); }), kErrIO);
    folder->Delete();
    EXPECT_FALSE(folder->Exists());
    // Create makes the file only; a missing parent folder is a failure.
    EXPECT_EQ(RTryCatch([&] { FileAt(Path("none/x.kst"))->Create(); }), kErrIO);
}

TEST_F(Win32FileSpec, SameFileComparesTheFilesWhenBothExist) {
    // Windows-form paths without regard to case, Linux paths exactly.
    EXPECT_TRUE(FileAt("C:\\X\\a.kst")->SameFile(*FileAt("c:\\x\\A.KST")));
    EXPECT_FALSE(FileAt("/x/a.kst")->SameFile(*FileAt("/x/A.kst")));
    EXPECT_TRUE(FileAt("/x//a.kst")->SameFile(*FileAt("/x/a.kst")));
    // Two spellings of one file, and two files that only differ in case.
    WinTestSetDriveRoot('C', dir_.c_str());
    Put(Path("a.kst"), "a");
    Put(Path("A.KST"), "b");
    // A hard link gives one file two unrelated names, so a match here can't come from comparing
    // paths.
    ASSERT_EQ(link(Path("a.kst").c_str(), Path("same.kst").c_str()), 0);
    EXPECT_TRUE(FileAt("C:\\a.kst")->SameFile(*FileAt(Path("a.kst"))));
    EXPECT_TRUE(FileAt(Path("same.kst"))->SameFile(*FileAt(Path("a.kst"))));
    // Compared as Windows paths these two would be equal. Since both exist and are different
    // files, the files decide.
    EXPECT_FALSE(FileAt("C:\\a.kst")->SameFile(*FileAt("c:\\A.KST")));
}

TEST_F(Win32FileSpec, RenameStoresTheNewPathByThePathRules) {
    Put(Path("a.kst"), "a");
    std::unique_ptr<RWinFile> file = FileAt(Path("a.kst"));
    // The stream is left open on purpose, to show that Rename closes it.
    file->OpenStream(512, 3);
    file->Rename(RString15("b.kst"));
    EXPECT_EQ(PathOf(*file), Path("b.kst"));
    EXPECT_EQ(file->OpenedStream(), nullptr);
    EXPECT_EQ(Contents(Path("b.kst")), "a");
    // Rename does not make folders, so "sub" has to exist before the file can move into it.
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    // The new name goes through the path rules relative to the file's folder, where the colon is a
    // separator.
    file->Rename(RString15("sub:c.kst"));
    EXPECT_EQ(PathOf(*file), Path("sub/c.kst"));
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(RTryCatch([&] { file->Rename(RString31("\\\\server\\share\\c.kst")); }), kErrNetworkPath);
    EXPECT_EQ(RTryCatch([&] { file->Rename(RString31("missing/c.kst")); }), kErrIO);
    // Neither failed rename may change the stored path, or the object would point at a file that
    // isn't there.
    EXPECT_EQ(PathOf(*file), Path("sub/c.kst"));
}

TEST_F(Win32FileSpec, PermissionsAndDisks) {
    std::unique_ptr<RWinFile> folder = FileAt(dir_, true);
    folder->SetPermission(3);
    EXPECT_EQ(folder->GetPermission(), 3);
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<RFile> dta(FileAt(Path("prog.exe"))->NewDataFileSpec());
    EXPECT_EQ(PathOf(*dta), Path("prog.DTA"));
    EXPECT_NE(dynamic_cast<RWinFile*>(dta.get()), nullptr);

    // A Linux path asks about its folder; one that is missing has no disk.
    EXPECT_EQ(FileAt(Path("x.kst"))->BytesPerSector(), 512u);
    EXPECT_EQ(RTryCatch([&] { FileAt(Path("missing/x.kst"))->FreeSectors(); }), kErrDiskQuery);
    // No root was set for Q, so the drive does not exist.
    EXPECT_EQ(RTryCatch([&] { FileAt("Q:\\x.kst")->BytesPerSector(); }), kErrDiskQuery);
    // Skips no call and fails one, so the query fails although the folder exists.
    WinTestFailFileCall(WinTestFileCall::kDiskSpace, 0, 1);
    EXPECT_EQ(RTryCatch([&] { FileAt(Path("x.kst"))->FreeSectors(); }), kErrDiskQuery);
    WinTestSetDriveRoot('D', dir_.c_str());
    // This is 4096 sectors of 512 bytes. The folder "deep" is not made here, so a drive path has
    // to be asked about by its root, unlike a Linux path.
    WinTestSetDiskSpace(512 * 4096);
    EXPECT_LE(FileAt("D:\\deep\\x.kst")->FreeSectors(), 4096u);
    EXPECT_GT(FileAt("D:\\deep\\x.kst")->FreeSectors(), 4000u);
}

TEST_F(Win32FileSpec, TemporaryNamesAreNewFilesWithTheExtension) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string keep = saved ? saved : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    std::unique_ptr<RWinFile> first = FileAt(Path("doc.kst"));
    std::unique_ptr<RWinFile> second = FileAt(Path("doc.kst"));
    first->MakeTempName();
    second->MakeTempName();
    // An unset variable is removed again and not left empty, since the two are not the same to
    // later readers.
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // Both started from the same path. As MakeTempName creates its file at once, the second call
    // finds the first name taken.
    EXPECT_NE(PathOf(*first), PathOf(*second));
    for (RWinFile* file : {first.get(), second.get()}) {
        EXPECT_TRUE(file->Exists());
        EXPECT_EQ(file->GetSize(), 0);
        RString255 folder;
        file->GetFolderPath(folder);
        EXPECT_EQ(std::string(folder.CStr()), dir_ + "/");
        EXPECT_EQ(file->ExtensionCode(), FourCharCode("KST\0"));
    }
    // Nothing else was left in the folder.
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir_ + "/*.*").c_str(), &entry);
    std::vector<std::string> names;
    // FindFirstFileA already delivers an entry, so it is stored before the next one is asked for.
    do names.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    // The four are ".", ".." and the two temporary files; doc.kst itself was only a path and was
    // not created.
    EXPECT_EQ(names.size(), 4u);
    // A name without an extension takes none.
    std::unique_ptr<RWinFile> bare = FileAt(Path("noext"));
    bare->MakeTempName();
    EXPECT_EQ(bare->ExtensionCode(), 0u);
    EXPECT_TRUE(bare->Exists());
}

TEST_F(Win32FileSpec, CopyingNeverDestroysTheSourceNorLeavesAPartialCopy) {
    std::string bytes;
    // The value wraps within a byte, so the data runs through all 256 values, zeros included, and
    // a copy that stopped at a NUL would show.
    for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i * 7);
    Put(Path("src.kst"), bytes);
    std::unique_ptr<RWinFile> source = FileAt(Path("src.kst"));
    std::unique_ptr<RWinFile> copy = FileAt(Path("copy.kst"));
    CopyFileContents(*source, *copy);
    EXPECT_EQ(Contents(Path("copy.kst")), bytes);
    EXPECT_EQ(source->OpenedStream(), nullptr);
    EXPECT_EQ(copy->OpenedStream(), nullptr);

    // Onto itself, by any spelling: refused, the file intact.
    WinTestSetDriveRoot('C', dir_.c_str());
    // The list covers the plain path, one through the drive root and one with a doubled slash.
    // Opening the destination for writing first would already have emptied the source.
    for (const std::string& same : {Path("src.kst"), std::string("C:\\src.kst"), dir_ + "//src.kst"}) {
        EXPECT_EQ(RTryCatch([&] { CopyFileContents(*source, *FileAt(same)); }), kErrIO) << same;
        EXPECT_EQ(Contents(Path("src.kst")), bytes);
    }

    // A failing write: the failure comes back and no partial copy stays.
    for (int skip : {0, 1, 2}) {
        WinTestFailFileCall(WinTestFileCall::kWrite, skip, 1);
        std::unique_ptr<RWinFile> target = FileAt(Path("partial.kst"));
        EXPECT_NE(RTryCatch([&] { CopyFileContents(*source, *target); }), 0) << skip;
        // Clears a failure that was not used up, so it can't reach the next pass.
        WinTestClearFileFailures();
        EXPECT_FALSE(Present(Path("partial.kst"))) << skip;
        EXPECT_EQ(Contents(Path("src.kst")), bytes);
    }
    // A destination that cannot be made is not deleted either.
    Put(Path("locked.kst"), "mine");
    // Asserted because the checks below mean nothing if the file could still be written.
    ASSERT_TRUE(SetFileAttributesA(Path("locked.kst").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(RTryCatch([&] { CopyFileContents(*source, *FileAt(Path("locked.kst"))); }), kErrIO);
    // Cleaning up after a failure may remove only what the copy itself opened, not a file that was
    // there before.
    EXPECT_EQ(Contents(Path("locked.kst")), "mine");
}

}  // namespace
