/*
 * Checks the file calls of the Windows API layer against real files in a temporary Linux folder.
 * Each test gets a new folder, sets up files with plain C++ streams or POSIX calls, runs the API
 * on them and compares return values, GetLastError and what is on disk. The count of open handles
 * is taken before a test and compared after it, so a test that leaves a handle open fails in
 * TearDown. Injected failures and the root of drive C: are set outside the fixture and must be
 * cleared there too.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Paths are built under dir_, which TearDown deletes with everything in it. A test must therefore
// close its handles itself, but need not delete its files.
class Files : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Taken as a baseline rather than assumed to be zero, so handles held elsewhere in the
        // process do not upset the check.
        handlesBefore_ = WinTestOpenFileHandles();
    }
    void TearDown() override {
        // Cleared first, so that a failure armed but not used up by one test cannot hit a call in
        // the next.
        WinTestClearFileFailures();
        WinTestSetDriveRoot('C', nullptr);
        EXPECT_EQ(WinTestOpenFileHandles(), handlesBefore_);
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // Reads through a stream rather than the API, so a fault in ReadFile cannot hide one in
    // WriteFile. A missing file also gives an empty string, so an empty result alone does not
    // prove that the file exists.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Replaces any earlier contents. The stream is a temporary that closes at the end of the
    // statement, so the text is in the file before the next API call looks at it.
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string dir_;
    SIZE_T handlesBefore_ = 0;
};

TEST_F(Files, WriteSeekReadAndSize) {
    HANDLE file = CreateFileA(Path("a.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);
    // The three origins in turn: 2 from the start, 2 + 3 = 5 from the current position, and 10 - 1
    // = 9 from the end.
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_END), 9u);
    char buffer[16] = {};
    // One byte is left after position 9, so a request for 16 succeeds with a count of 1.
    ASSERT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(buffer[0], '9');
    ASSERT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));  // at the end: success, no bytes
    EXPECT_EQ(done, 0u);

    // The position is 10 after the reads, so this would land at -10 and is refused.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // SetEndOfFile cuts at the current position, so the seek has to come first: moving to 4 turns
    // ten bytes into four.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Contents(Path("a.bin")), "0123");
    // Closing a handle twice is an error that gets reported. No other handle is opened in between,
    // so the old value cannot have come to name a new file.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, OpeningModes) {
    const std::string missing = Path("missing.txt");
    EXPECT_EQ(CreateFileA(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFileA(dir_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);  // a folder is not a file

    Put(Path("r.txt"), "abc");
    HANDLE reader = CreateFileA(Path("r.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Starts at a value other than zero to show that a failed write resets the count.
    DWORD done = 7;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));  // not opened for writing
    EXPECT_EQ(done, 0u);
    CloseHandle(reader);

    HANDLE writer = CreateFileA(Path("r.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char byte;
    EXPECT_FALSE(ReadFile(writer, &byte, 1, &done, nullptr));  // a write-only handle cannot read
    CloseHandle(writer);

    // CREATE_NEW accepts only a name that is not taken, and r.txt exists since the Put above.
    EXPECT_EQ(CreateFileA(Path("r.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_F(Files, LegacyCreateDeleteAndMove) {
    Put(Path("old.txt"), "old contents");
    HFILE created = _lcreat(Path("old.txt").c_str(), 0);  // truncates
    ASSERT_NE(created, HFILE_ERROR);
    EXPECT_EQ(_lclose(created), 0);
    EXPECT_EQ(_lclose(created), HFILE_ERROR);
    // Empty but still there: the move below is refused because this name is taken.
    EXPECT_EQ(Contents(Path("old.txt")), "");

    Put(Path("new.txt"), "new");
    // Without the replace flag an existing target stops the move. The source must survive the
    // refusal, since the next call moves the same file.
    EXPECT_FALSE(MoveFileExA(Path("new.txt").c_str(), Path("old.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA(Path("new.txt").c_str(), Path("old.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Contents(Path("old.txt")), "new");
    EXPECT_TRUE(DeleteFileA(Path("old.txt").c_str()));
    // The second delete finds nothing, which shows that the first one took effect at once.
    EXPECT_FALSE(DeleteFileA(Path("old.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, CreateDirectoryMakesOneFolder) {
    EXPECT_TRUE(CreateDirectoryA(Path("made").c_str(), nullptr));
    // Compared for equality, not as a bit test: a folder carries this flag and no other.
    EXPECT_EQ(GetFileAttributesA(Path("made").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // Taken by the folder itself (also written with a final separator), or by a file.
    EXPECT_FALSE(CreateDirectoryA(Path("made/").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    Put(Path("file"), "x");
    EXPECT_FALSE(CreateDirectoryA(Path("file").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only one level: the parent must exist.
    EXPECT_FALSE(CreateDirectoryA(Path("missing/child").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Windows-form separators name the same folders.
    EXPECT_TRUE(CreateDirectoryA((dir_ + "\\made\\inner\\").c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesA(Path("made/inner").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // A null path is answered with failure, not a crash.
    EXPECT_FALSE(CreateDirectoryA(nullptr, nullptr));
}

TEST_F(Files, WindowsFormPathsMapOntoLinuxPaths) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // Only the text of the path is converted in this part, and the test does not create /srv/c.
    WinTestSetDriveRoot('C', "/srv/c");
    // Backslashes become slashes, and a drive letter in either case is replaced by its root. D:
    // has no root set, so the letter is dropped and the path starts at "/". Names go from
    // Windows-1252 to UTF-8: byte E9 becomes C3 A9, and byte 80, the euro sign, becomes E2 82 AC.
    const Case cases[] = {
        {"/home/user/a.kst", "/home/user/a.kst"},
        {"relative/name", "relative/name"},
        {"dir\\sub\\x.txt", "dir/sub/x.txt"},
        {"C:\\docs\\a.txt", "/srv/c/docs/a.txt"},
        {"c:/docs/a.txt", "/srv/c/docs/a.txt"},
        {"C:", "/srv/c"},
        {"D:\\y.txt", "/y.txt"},
        {"caf\xe9 \x80.txt", "caf\xc3\xa9 \xe2\x82\xac.txt"},
    };
    for (const Case& c : cases) {
        char out[256];
        ASSERT_TRUE(WinPathToLinux(c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(out, c.expected) << c.path;
    }
    // "abcdef" needs seven bytes with its terminator. The conversion fails rather than return a
    // cut path, which could name another file.
    char tiny[4];
    EXPECT_FALSE(WinPathToLinux("abcdef", tiny, sizeof tiny));

    // A drive path reaches the file it names.
    WinTestSetDriveRoot('C', dir_.c_str());
    Put(Path("mapped.txt"), "hi");
    HANDLE file = CreateFileA("C:\\mapped.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 2u);
    CloseHandle(file);
}

TEST_F(Files, FaultInjection) {
    HANDLE file = CreateFileA(Path("f.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    // The numbers are calls to let through, then calls to fail: the first write passes, the second
    // fails and the third passes again.
    WinTestFailFileCall(WinTestFileCall::kWrite, 1, 1);
    EXPECT_TRUE(WriteFile(file, "ab", 2, &done, nullptr));
    EXPECT_FALSE(WriteFile(file, "cd", 2, &done, nullptr));
    EXPECT_TRUE(WriteFile(file, "ef", 2, &done, nullptr));
    // "ab" and "ef" make four bytes; the failed write in between added nothing and left no gap.
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);

    WinTestFailFileCall(WinTestFileCall::kRead, 0, 1);
    // Only reads are armed at this point, so this seek works. The seek failure must be armed after
    // it, or this call would use it up.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[4];
    EXPECT_FALSE(ReadFile(file, buffer, 4, &done, nullptr));
    WinTestFailFileCall(WinTestFileCall::kSeek, 0, 1);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    WinTestFailFileCall(WinTestFileCall::kSize, 0, 1);
    EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
    // TearDown's handle count confirms that the handle is released even though the close reports
    // failure.
    WinTestFailFileCall(WinTestFileCall::kClose, 0, 1);
    EXPECT_FALSE(CloseHandle(file));  // reported, but the handle is gone all the same

    // f.bin exists and could be opened, so the failure can only be the injected one.
    WinTestFailFileCall(WinTestFileCall::kOpen, 0, 1);
    EXPECT_EQ(CreateFileA(Path("f.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // _lcreat answers to its own kind of failure, kCreate, apart from the kOpen used for
    // CreateFileA above.
    WinTestFailFileCall(WinTestFileCall::kCreate, 0, 1);
    EXPECT_EQ(_lcreat(Path("g.bin").c_str(), 0), HFILE_ERROR);
}

TEST_F(Files, FoldersAreMadeOpenOrPrivateAndRemovedWhenEmpty) {
    ASSERT_TRUE(CreateDirectoryA(Path("open").c_str(), nullptr));
    // The address of a plain int serves as the descriptor; the test only needs it to be non-null
    // to ask for a private folder.
    int descriptor = 0;
    SECURITY_ATTRIBUTES ownerOnly;
    ownerOnly.lpSecurityDescriptor = &descriptor;
    ASSERT_TRUE(CreateDirectoryA(Path("private").c_str(), &ownerOnly));
    struct stat info;
    // Asks the system directly for the mode, and keeps only the permission bits since st_mode also
    // holds the file type.
    ASSERT_EQ(stat(Path("private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(WinIsPrivateFolder(Path("private").c_str()));
    EXPECT_TRUE(WinIsPrivateFolder((Path("private") + "/").c_str()));
    // Sets the mode outright, because the mode a new folder gets can depend on the umask of
    // whoever runs the tests.
    ASSERT_EQ(chmod(Path("open").c_str(), 0755), 0);
    EXPECT_FALSE(WinIsPrivateFolder(Path("open").c_str()));
    // A link to a private folder is not that folder.
    ASSERT_EQ(symlink(Path("private").c_str(), Path("link").c_str()), 0);
    EXPECT_FALSE(WinIsPrivateFolder(Path("link").c_str()));
    EXPECT_FALSE(WinIsPrivateFolder(Path("missing").c_str()));

    // One file is enough to block the removal. RemoveDirectoryA also refuses the file itself, so
    // DeleteFileA has to clear it before the folder can go.
    Put(Path("open/inside"), "x");
    EXPECT_FALSE(RemoveDirectoryA(Path("open").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryA(Path("open/inside").c_str()));
    EXPECT_TRUE(DeleteFileA(Path("open/inside").c_str()));
    EXPECT_TRUE(RemoveDirectoryA((Path("open") + "\\").c_str()));
    EXPECT_EQ(GetFileAttributesA(Path("open").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(RemoveDirectoryA(Path("open").c_str()));
}

TEST_F(Files, StatusAndIdentity) {
    Put(Path("a.txt"), "12345");
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(Path("a.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, DWORD{FILE_ATTRIBUTE_NORMAL});
    EXPECT_EQ(data.nFileSizeLow, 5u);
    // A FILETIME counts 100-nanosecond steps from 1601, so any present-day time reaches into the
    // high half. Zero there would mean the time was not filled in.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    ASSERT_TRUE(GetFileAttributesExA((dir_ + "/").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, DWORD{FILE_ATTRIBUTE_DIRECTORY});
    // A file named as a folder is no file.
    EXPECT_FALSE(GetFileAttributesExA((Path("a.txt") + "/").c_str(), GetFileExInfoStandard, &data));
    EXPECT_FALSE(GetFileAttributesExA(Path("none").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Two names of one file answer one identity.
    ASSERT_EQ(link(Path("a.txt").c_str(), Path("b.txt").c_str()), 0);
    // Same contents as a.txt but a separate file, so that equal identity cannot come from
    // comparing bytes.
    Put(Path("c.txt"), "12345");
    BY_HANDLE_FILE_INFORMATION info[3];
    const char* names[] = {"a.txt", "b.txt", "c.txt"};
    for (int i = 0; i < 3; ++i) {
        HANDLE file = CreateFileA(Path(names[i]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(GetFileInformationByHandle(file, &info[i]));
        EXPECT_TRUE(!FlushFileBuffers(file));  // not open for writing
        CloseHandle(file);
    }
    EXPECT_EQ(info[0].nFileIndexLow, info[1].nFileIndexLow);
    EXPECT_EQ(info[0].dwVolumeSerialNumber, info[1].dwVolumeSerialNumber);
    // a.txt and the hard link b.txt are the two names.
    EXPECT_EQ(info[0].nNumberOfLinks, 2u);
    EXPECT_NE(info[0].nFileIndexLow, info[2].nFileIndexLow);
    EXPECT_FALSE(GetFileInformationByHandle(nullptr, &info[0]));
}

TEST_F(Files, TheLegacyOpenCreatesOrTellsWhetherAFileExists) {
    OFSTRUCT record;
    // OF_EXIST on a missing file fails and leaves the reason in the record, which this test reads
    // instead of GetLastError.
    EXPECT_EQ(OpenFile(Path("x.bin").c_str(), &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, ERROR_FILE_NOT_FOUND);
    const HFILE made = OpenFile(Path("x.bin").c_str(), &record, OF_CREATE);
    ASSERT_NE(made, HFILE_ERROR);
    EXPECT_EQ(_lclose(made), 0);
    EXPECT_EQ(Contents(Path("x.bin")), "");
    EXPECT_STREQ(record.szPathName, Path("x.bin").c_str());
    // Success is any value but HFILE_ERROR. The result must not be closed: the count below shows
    // that the call leaves no handle open.
    EXPECT_NE(OpenFile(Path("x.bin").c_str(), &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(WinTestOpenFileHandles(), handlesBefore_);
    // Gives the file contents again, so that the check after OF_READ can tell opening from
    // emptying.
    Put(Path("x.bin"), "kept");
    const HFILE read = OpenFile(Path("x.bin").c_str(), &record, OF_READ);
    ASSERT_NE(read, HFILE_ERROR);
    _lclose(read);
    EXPECT_EQ(Contents(Path("x.bin")), "kept");
    // OF_CREATE empties an existing file, and fails where the folder is missing.
    _lclose(OpenFile(Path("x.bin").c_str(), &record, OF_CREATE));
    EXPECT_EQ(Contents(Path("x.bin")), "");
    EXPECT_EQ(OpenFile(Path("none/x.bin").c_str(), &record, OF_CREATE), HFILE_ERROR);
    EXPECT_NE(record.nErrCode, 0);
}

TEST_F(Files, TheLegacyReadOpenReadsThroughItsHandle) {
    EXPECT_EQ(_lopen(Path("missing.bin").c_str(), OF_READ), HFILE_ERROR);
    Put(Path("r.bin"), "abcdef");
    const HFILE file = _lopen(Path("r.bin").c_str(), OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[8] = {};
    // Six bytes read as 4, then the 2 that remain out of 8 asked for, then 0 at the end, which is
    // not an error.
    EXPECT_EQ(_lread(file, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(_lread(file, buffer, 8), 2u);
    EXPECT_EQ(_lread(file, buffer, 8), 0u);  // the end
    EXPECT_EQ(_lclose(file), 0);
    // _lread returns an unsigned count, so the error value has to be cast before it is compared. A
    // caller testing for a negative result would miss it.
    EXPECT_EQ(_lread(file, buffer, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(WinTestOpenFileHandles(), handlesBefore_);
}

TEST_F(Files, TemporaryNamesAreCreatedExclusively) {
    char first[MAX_PATH], second[MAX_PATH];
    // With the number 0 the call picks one itself, creates the file and returns the number used; 0
    // as a result means failure.
    const UINT a = GetTempFileNameA(dir_.c_str(), "kst", 0, first);
    const UINT b = GetTempFileNameA((dir_ + "/").c_str(), "k", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(std::string(first), std::string(second));
    // A folder without a final separator gets a backslash, while one that already ends in "/"
    // keeps it. The lengths compared are the folder plus "\kst", four characters, and plus "/k",
    // two.
    EXPECT_EQ(std::string(first).substr(0, dir_.size() + 4), dir_ + "\\kst");
    EXPECT_EQ(std::string(second).substr(0, dir_.size() + 2), dir_ + "/k");
    EXPECT_EQ(std::string(first).substr(std::string(first).size() - 4), ".TMP");
    EXPECT_EQ(GetFileAttributesA(first), DWORD{FILE_ATTRIBUTE_NORMAL});
    EXPECT_EQ(GetFileAttributesA(second), DWORD{FILE_ATTRIBUTE_NORMAL});
    // A given number only makes the name.
    char named[MAX_PATH];
    // A number other than 0 is written into the name in hexadecimal and returned unchanged, and no
    // file is created.
    EXPECT_EQ(GetTempFileNameA(dir_.c_str(), "zz", 0xBEEF, named), 0xBEEFu);
    EXPECT_EQ(std::string(named), dir_ + "\\zzBEEF.TMP");
    EXPECT_EQ(GetFileAttributesA(named), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetTempFileNameA((dir_ + "/missing").c_str(), "", 0, named), 0u);
}

}  // namespace
