// Folder listings, full paths, the current folder and the temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Besides the temporary folder, it keeps the current folder and the count of open searches. The
// current folder belongs to the whole process, so a test that changes it would affect those that
// follow.
class Finds : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin-finds-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        cwd_ = here;
        findsBefore_ = WinTestOpenFindHandles();
    }
    void TearDown() override {
        WinTestClearFileFailures();
        // Goes back before the temporary folder is deleted; otherwise the process could be left
        // standing in a folder that no longer exists.
        EXPECT_EQ(chdir(cwd_.c_str()), 0);
        EXPECT_EQ(WinTestOpenFindHandles(), findsBefore_);
        EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The name is written as raw Linux bytes, with no conversion, so tests can create names that
    // the API cannot express.
    void Put(const std::string& name, const std::string& text = "x") const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    // The names and folder flags a pattern lists, sorted.
    std::vector<std::string> List(const std::string& pattern) {
        // Gives an empty list when the search cannot start, be it for lack of matches or for a
        // missing folder; tests that care which one call FindFirstFileA themselves.
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return names;
        // FindFirstFileA has already filled in the first entry, so the body runs once before
        // FindNextFileA is asked for more.
        do {
            std::string name = data.cFileName;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += "/";
            names.push_back(name);
        } while (FindNextFileA(find, &data));
        // Read before FindClose, which could replace the error that ended the loop.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        // The system gives entries in no fixed order. Sorting goes by bytes, which puts "../"
        // before "./" because '.' is 2E and '/' is 2F.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
    std::string cwd_;
    SIZE_T findsBefore_ = 0;
};

TEST_F(Finds, ListsNamesInWindows1252AndLeavesOutThoseWithoutAForm) {
    Put("plain.kst", "12345");
    Put(".hidden");
    Put("caf\xc3\xa9 \xe2\x82\xac.txt");       // é and € have Windows-1252 bytes
    Put("greek \xce\xb1.txt");                 // α has none
    Put("bad \xff utf8");                      // not UTF-8
    Put("back\\slash");                        // would read back as a separator
    Put(std::string(251, 'l') + ".txt");       // 255 bytes
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", Path("to-sub").c_str()), 0);
    // A link without a target is left out of the listing, and is not counted as a skipped name
    // either. Links to folders are listed as folders.
    ASSERT_EQ(symlink("missing", Path("dangling").c_str()), 0);
    ASSERT_EQ(symlink(".", Path("self").c_str()), 0);
    // The counter is not reset for each test, so only the difference counts: the Greek name, the
    // broken UTF-8 and the backslash make 3.
    const long skipped = WinTestSkippedFindNames();
    const std::vector<std::string> expected = {
        "../", "./", ".hidden", "caf\xe9 \x80.txt", std::string(251, 'l') + ".txt", "plain.kst", "self/", "sub/",
        "to-sub/"};
    // As on Windows, "*.*" also matches names without a dot, such as "sub".
    EXPECT_EQ(List(dir_ + "\\*.*"), expected);
    EXPECT_EQ(WinTestSkippedFindNames() - skipped, 3);

    // The size and times of a file.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir_ + "/plain.kst").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "plain.kst");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, DWORD{FILE_ATTRIBUTE_NORMAL});
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    // A pattern without wildcards matches one file, so the search is over after its first entry.
    EXPECT_FALSE(FindNextFileA(find, &data));
    FindClose(find);
}

TEST_F(Finds, PatternsAndFailures) {
    Put("a.kst");
    Put("B.KST");
    Put("c.txt");
    Put("noext");
    // Matching ignores letter case, but the sorted result does not: 'B' comes before 'a'.
    EXPECT_EQ(List(dir_ + "/*.kst"), (std::vector<std::string>{"B.KST", "a.kst"}));
    EXPECT_EQ(List(dir_ + "/?.txt"), (std::vector<std::string>{"c.txt"}));
    EXPECT_EQ(List(dir_ + "/*"), (std::vector<std::string>{"../", "./", "B.KST", "a.kst", "c.txt", "noext"}));

    WIN32_FIND_DATAA data;
    // The two errors differ: the folder exists but nothing matches here, while below the folder
    // itself is missing.
    EXPECT_EQ(FindFirstFileA((dir_ + "/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA((dir_ + "/missing/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(FindNextFileA(nullptr, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    WinTestFailFileCall(WinTestFileCall::kFind, 0, 1);
    EXPECT_EQ(FindFirstFileA((dir_ + "/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    HANDLE again = FindFirstFileA((dir_ + "/*.*").c_str(), &data);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    FindClose(again);
}

TEST_F(Finds, NamesConvertOnlyWhenTheyComeBackTheSame) {
    struct Case {
        const char* linux;
        const char* program;  // nil: no form
    };
    // The first multi-byte row is U+20AC and U+0178, which have the single bytes 80 and 9F.
    // Separators are refused since a name holding one would read back as a path.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xe2\x82\xac\xc5\xb8", "\x80\x9f"},
        {"\xc2\x81", "\x81"},           // a byte the code page leaves undefined keeps its value
        {"\xc2\x80", nullptr},          // U+0080 is not a Windows-1252 character
        {"\xc0\xaf", nullptr},          // overlong "/"
        {"\xed\xa0\x80", nullptr},      // a surrogate
        {"a/b", nullptr},
        {"a\\b", nullptr},
        {"\xe4\xb8\xad", nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        const bool converted = WinLinuxNameToProgram(c.linux, out, sizeof out);
        EXPECT_EQ(converted, c.program != nullptr) << c.linux;
        if (converted && c.program) {
            EXPECT_STREQ(out, c.program);
        }
    }
    // Three characters fit but their terminator does not, so the call fails instead of cutting the
    // name.
    char tiny[3];
    EXPECT_FALSE(WinLinuxNameToProgram("abc", tiny, sizeof tiny));
}

TEST_F(Finds, FullPathsJoinTheCurrentFolderInItsForm) {
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
    char current[512];
    ASSERT_EQ(GetCurrentDirectoryA(sizeof current, current), dir_.size());
    EXPECT_EQ(current, dir_);
    struct Case {
        std::string name;
        std::string full;
    };
    // Dot parts are resolved in the text, and surplus ".." stops at the root. A drive path keeps
    // its letter and backslashes, and "c:rel" is joined to the root of the drive, not to the
    // current folder.
    const Case cases[] = {
        {"a\\b", dir_ + "/a/b"},
        {"x/./y/../z.txt", dir_ + "/x/z.txt"},
        {"sub/", dir_ + "/sub/"},
        {"\\top", "/top"},
        {"../../../../../../../..", "/"},
        {"C:\\x\\..\\y", "C:\\y"},
        {"c:rel", "c:\\rel"},
        {"/abs//p", "/abs/p"},
    };
    for (const Case& c : cases) {
        char full[512];
        LPSTR part = nullptr;
        // The result is the length without the terminator, so building the string from n bytes
        // checks the count and the text together.
        const DWORD n = GetFullPathNameA(c.name.c_str(), sizeof full, full, &part);
        EXPECT_EQ(std::string(full, n), c.full) << c.name;
    }
    char small[4];
    // When the buffer is too small the result is the size needed: the folder, "/a" and the
    // terminator, hence 3 more.
    EXPECT_EQ(GetFullPathNameA("a", sizeof small, small, nullptr), dir_.size() + 3);
    EXPECT_EQ(GetFullPathNameA("", sizeof small, small, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA("\\\\server\\share", sizeof small, small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
    LPSTR part = nullptr;
    char full[512];
    GetFullPathNameA("x\\name.kst", sizeof full, full, &part);
    // The part pointer points into the caller's buffer, at the name after the last separator.
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part, "name.kst");

    EXPECT_FALSE(SetCurrentDirectoryA((dir_ + "/missing").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Finds, TheTemporaryFolderEndsWithASeparator) {
    const char* saved = std::getenv("TMPDIR");
    // Copied now, because the setenv calls below may invalidate the text getenv returned.
    // Afterwards the pointer only tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    char folder[512];
    setenv("TMPDIR", dir_.c_str(), 1);
    EXPECT_EQ(GetTempPathA(sizeof folder, folder), dir_.size() + 1);
    EXPECT_EQ(std::string(folder), dir_ + "/");
    // Not absolute, or without a Windows-1252 form: the system's default.
    for (const char* odd : {"relative", "/tmp/\xce\xb1", ""}) {
        setenv("TMPDIR", odd, 1);
        GetTempPathA(sizeof folder, folder);
        // P_tmpdir may or may not end in a slash, so one is expected only where it is missing.
        EXPECT_EQ(std::string(folder), std::string(P_tmpdir) + (std::string(P_tmpdir).back() == '/' ? "" : "/"));
    }
    // A variable that was not set is removed again, since an empty value is not the same as none.
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
