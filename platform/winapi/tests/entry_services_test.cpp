// The services a program's entry uses: its own module and resources, version
// entries, dropped files, help, the error mode and the exception filter.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/winapi/tests/user_support.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Each icon mask is 32 rows of 4 bytes: 32 pixels at one bit each fill 4 bytes exactly, so a
// change of the icon's width changes the row size too.
constexpr BYTE kIconAnd[32 * 4] = {};
constexpr BYTE kIconXor[32 * 4] = {0xFF, 0x00};
constexpr WinIconResource kProgramIcon = {32, 32, kIconAnd, kIconXor};
// Entries are "sub-block=value" texts laid end to end, with a NUL between them. The explicit \0
// separates the first from the second, and sizeof counts both texts and the closing NUL.
constexpr char kProgramVersion[] =
    "\\StringFileInfo\\040904E4\\FileDescription=Entry test\0"
    "\\StringFileInfo\\040904E4\\ProductVersion=2.5b";  // the last text's NUL ends the entry
constexpr char kProgramString[] = "Program string";

// A null first field means the type is given by number; the last entry instead has a type name and
// type number 0. Where the final field is left out, the entry can be found by id alone. The
// string's size leaves out its NUL, so LoadStringA must answer the same count as strlen.
constexpr WinResourceEntry kProgramEntries[] = {
    {nullptr, RT_ICON_ID, 1, &kProgramIcon, sizeof(kProgramIcon), "AppIcon"},
    {nullptr, RT_VERSION_ID, 1, kProgramVersion, sizeof(kProgramVersion)},
    {nullptr, RT_STRING_ID, 3, kProgramString, sizeof(kProgramString) - 1},
    {"VXOPEN", 0, 7, kProgramString, 4, "VXOPEN"},
};

}  // namespace

// The test program's own table: what GetModuleHandleA(nullptr) reads.
WIN_EXPORT const WinResourceTable WinProgramResources = {
    WIN_RESOURCE_TABLE_VERSION, sizeof(kProgramEntries) / sizeof(kProgramEntries[0]), kProgramEntries};

namespace {

TEST(ProgramModule, IsTheExecutableWithItsOwnResourcesByIdAndByName) {
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), program);
    // The buffer is longer than the string, so the returned count is the full length without the
    // NUL.
    char text[64];
    EXPECT_EQ(LoadStringA(program, 3, text, sizeof(text)), static_cast<int>(std::strlen(kProgramString)));
    EXPECT_STREQ(text, kProgramString);
    // Names are compared without regard to case; "#1" is still the id.
    EXPECT_NE(FindResourceA(program, "appicon", RT_ICON), nullptr);
    // Equal handles show that the name and "#1" lead to the same table entry, not to two copies.
    EXPECT_EQ(FindResourceA(program, "AppIcon", RT_ICON), FindResourceA(program, "#1", RT_ICON));
    // Here the type is a name as well, and it too matches in another case: the table spells it
    // VXOPEN.
    EXPECT_NE(FindResourceA(program, "VXOPEN", "vxopen"), nullptr);
    EXPECT_EQ(FindResourceA(program, "Missing", RT_ICON), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // The program is never unloaded, and a library not loaded has no handle.
    EXPECT_TRUE(FreeLibrary(program));
    // The handle and the string are asked for again after FreeLibrary, since a successful return
    // alone would not show that the program's table is still in use.
    EXPECT_EQ(GetModuleHandleA(nullptr), program);
    EXPECT_EQ(LoadStringA(program, 3, text, sizeof(text)), static_cast<int>(std::strlen(kProgramString)));
    EXPECT_EQ(GetModuleHandleA("/no/such/library.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(ProgramModule, EntriesWithoutNamesAreFoundByIdOnly) {
    // The test library's entries have no names: an id is their only name.
    HMODULE library = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(1), "PIMI"), nullptr);
    // "PIMI" is the name of the type, so it must not be taken for the name of an entry.
    EXPECT_EQ(FindResourceA(library, "PIMI", "PIMI"), nullptr);
    // This lookup has to come before FreeLibrary: GetModuleHandleA finds a library that is loaded
    // and does not load one.
    EXPECT_EQ(GetModuleHandleA(WINAPI_TEST_RESOURCE_MODULE), library);
    char path[1024];
    const DWORD length = GetModuleFileNameA(library, path, sizeof(path));
    // The returned length leaves out the NUL, so building the string from it checks the count and
    // the text together.
    EXPECT_EQ(std::string(path, length), WINAPI_TEST_RESOURCE_MODULE);
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(ProgramModule, FileNameIsTheLinuxPathAndIsCutToTheBuffer) {
    char path[1024];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(length, 0u);
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(std::string(path).find("winapi_tests"), std::string::npos);
    char small[5];
    // On truncation the result is the buffer size, 5, not the number of characters stored. Those
    // are 4 plus a NUL, which is why the next check can read the buffer as a C string.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), sizeof(small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), std::string(path, 4));
    // A UTF-8 name becomes Windows-1252; a character it lacks fails.
    WinTestSetProgramPath("/opt/caf\xC3\xA9/prog");
    // The accented letter takes two bytes in UTF-8 and one in Windows-1252, so the 15 bytes that
    // were set come back as 14.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof(path)), 14u);
    EXPECT_STREQ(path, "/opt/caf\xE9/prog");
    // The first escaped character, the euro sign, exists in Windows-1252, but the second, U+4E00,
    // does not. One such character makes the whole call fail with 0 instead of giving a partial
    // name.
    WinTestSetProgramPath("/opt/\xE2\x82\xAC\xE4\xB8\x80/prog");
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof(path)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Takes the made-up path away again; the version tests ask for the program's path and need the
    // real one.
    WinTestSetProgramPath(nullptr);
}

TEST(ProgramModule, LoadIconReadsTheIconEntryOnceAndShared) {
    HMODULE program = GetModuleHandleA(nullptr);
    HICON icon = LoadIconA(program, "AppIcon");
    ASSERT_NE(icon, nullptr);
    // Name and id give the same handle, so the icon is cached by entry and not by the way it was
    // asked for.
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(1)), icon);
    // A shared icon outlives DestroyIcon, as the system's do.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(LoadIconA(program, "AppIcon"), icon);
    EXPECT_EQ(LoadIconA(program, "NoIcon"), nullptr);
}

TEST(VersionInfo, ReadsTheProgramsVersionEntryBySubBlock) {
    char path[1024];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof(path)), 0u);
    // Starts at a nonzero value so that the check for 0 proves the call wrote to it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    EXPECT_EQ(handle, 0u);
    // The block must be larger than the raw entry, so a caller has to use the size it is told and
    // not the size of the resource.
    ASSERT_GT(size, sizeof(kProgramVersion));
    std::string block(size, '\0');
    // One byte too few is refused outright; the block is then filled by the call with the full
    // size.
    EXPECT_FALSE(GetFileVersionInfoA(path, 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\ProductVersion", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "2.5b");
    // The length counts the closing NUL: four characters of "2.5b" and one more.
    EXPECT_EQ(length, 5u);
    EXPECT_TRUE(VerQueryValueA(block.data(), "\\stringfileinfo\\040904e4\\filedescription", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Entry test");
    // A prefix of a sub-block is not the sub-block.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\Product", &value, &length));
    // The path buffer was not filled by GetFileVersionInfoA, so it must be recognised as no
    // version block at all.
    EXPECT_FALSE(VerQueryValueA(path, "\\StringFileInfo\\040904E4\\ProductVersion", &value, &length));
}

TEST(VersionInfo, FilesWithoutAVersionEntryHaveNone) {
    EXPECT_EQ(GetFileVersionInfoSizeA("/no/such/file", nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    // A module that does exist and has resources still answers 0 when none of them is a version
    // entry.
    HMODULE library = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(GetFileVersionInfoSizeA(WINAPI_TEST_RESOURCE_MODULE, nullptr), 0u);
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(ProcessState, ErrorModeAndExceptionFilterAreRecordedNotCalled) {
    // Clears what earlier tests may have set, because the setters below return the previous value
    // and are expected to answer 0 and null.
    WinTestResetProcessState();
    EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX), 0u);
    EXPECT_EQ(WinTestErrorMode(), SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    static bool called = false;
    // The plus sign turns the lambda into a plain function pointer. That works only without
    // captures, so the flag it sets is static.
    auto filter = +[](EXCEPTION_POINTERS*) -> LONG {
        called = true;
        return EXCEPTION_CONTINUE_SEARCH;
    };
    EXPECT_EQ(SetUnhandledExceptionFilter(filter), nullptr);
    EXPECT_EQ(WinTestUnhandledExceptionFilter(), filter);
    EXPECT_FALSE(called);
    // Takes the filter and the error mode out again so that they do not stay set for later tests.
    WinTestResetProcessState();
}

TEST(Help, EveryCallIsRecordedAndFails) {
    // The count runs across tests, so it has to start from zero for the total of 2 below.
    WinTestResetHelpCalls();
    EXPECT_FALSE(WinHelpA(nullptr, "prog.hlp", HELP_CONTEXT, 42));
    EXPECT_FALSE(WinHelpA(nullptr, "", HELP_QUIT, 0));
    WinTestHelpCall last;
    // Returns the number of calls and copies out the latest one, here HELP_QUIT with its empty
    // file name.
    EXPECT_EQ(WinTestHelpCalls(&last), 2);
    EXPECT_EQ(last.command, HELP_QUIT);
    EXPECT_STREQ(last.file, "");
    WinTestResetHelpCalls();
}

// Adds nothing to the window fixture; it gives these tests their own suite name and lets them use
// Make.
class DroppedFiles : public user_test::UserTest {};

TEST_F(DroppedFiles, ADropReachesTheAcceptingWindowAndReadsBackCut) {
    HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, frame);
    const char* names[] = {"/tmp/a.kst", "/tmp/longer name.kst"};
    // Nobody accepts yet.
    EXPECT_FALSE(WinTestDropFiles(child, names, 2));
    DragAcceptFiles(frame, TRUE);
    EXPECT_TRUE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The drop lands on the child, which does not accept files, and goes up to the frame, which
    // does.
    ASSERT_TRUE(WinTestDropFiles(child, names, 2, POINT{5, 6}));
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    EXPECT_EQ(message.hwnd, frame);
    auto drop = reinterpret_cast<HDROP>(message.wParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    // A null buffer asks for the length of a name, without its NUL.
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), std::strlen(names[1]));
    char name[8];
    // Eight bytes hold seven characters and a NUL, so the name is cut to "/tmp/lo" and the result
    // is the count copied.
    EXPECT_EQ(DragQueryFileA(drop, 1, name, sizeof(name)), 7u);
    EXPECT_STREQ(name, "/tmp/lo");
    // Valid indexes are 0 and 1; the first one past the end gives 0.
    EXPECT_EQ(DragQueryFileA(drop, 2, name, sizeof(name)), 0u);
    POINT point{};
    EXPECT_TRUE(DragQueryPoint(drop, &point));
    // The point is in the frame's coordinates: the child sits at (10, 20) and the drop was at (5,
    // 6) inside it, which makes (15, 26).
    EXPECT_EQ(point.x, 15);
    EXPECT_EQ(point.y, 26);
    // Counted just before DragFinish, so the check holds even if other drops are alive.
    const SIZE_T live = WinTestLiveDrops();
    DragFinish(drop);
    EXPECT_EQ(WinTestLiveDrops(), live - 1);
    // A finished drop is stale.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);
    DragAcceptFiles(frame, FALSE);
    EXPECT_FALSE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

}  // namespace
