// Drive labels, roots, CD-ROM drives and scratch folders.
#include <string>

#include "platform/win32/drives.h"
#include "platform/win32/tests/files_support.h"

namespace {

using win32_files_test::FilesTest;
using Win32Drives = FilesTest;

// Runs the drive functions against drives faked by the WinTestSet calls, whose roots can be mapped
// to folders under the test's own directory. A label, type or root set in a test shapes the calls
// after it, so the order within a test matters. The scratch folder cases go from a writable drive
// to a read-only one and then to the temporary folder, changing real permissions and links between
// calls.
std::string DriveText(const RString& text) { return text.CStr(); }

TEST_F(Win32Drives, FixedDriveLabels) {
    WinTestSetDriveLabel('C', "Main.Disk.V2");
    RString63 label("untouched");
    // Drives count from 1, so 3 is C. The label comes back in lower case with its first dot kept
    // and the later one dropped: Main.Disk.V2 becomes main.diskv2.
    EXPECT_EQ(GetFixedDriveLabel(3, label), 2);
    EXPECT_EQ(DriveText(label), "c:main.diskv2");
    WinTestSetDriveLabel('C', nullptr);
    EXPECT_EQ(GetFixedDriveLabel(3, label), 2);
    EXPECT_EQ(DriveText(label), "c:");
    // The result is 0 here, yet the text is still replaced by the drive's letter.
    EXPECT_EQ(GetFixedDriveLabel(4, label), 0);
    EXPECT_EQ(DriveText(label), "d:");
    WinTestSetDriveType('E', DRIVE_CDROM);
    EXPECT_EQ(GetFixedDriveLabel(5, label), 0);
    // 0 and 27 lie just outside the range 1 to 26. Such a number gives 1 and leaves the caller's
    // string as it was.
    for (std::int16_t outside : {0, 27, -1}) {
        RString63 kept("untouched");
        EXPECT_EQ(GetFixedDriveLabel(outside, kept), 1);
        EXPECT_EQ(DriveText(kept), "untouched");
    }
}

TEST_F(Win32Drives, RootsAndCdRoms) {
    struct Case {
        const char* path;
        const char* root;
    };
    // The letter keeps its case and a missing backslash is added, while a path that starts with a
    // slash has the root "/".
    for (const Case& c : {Case{"C:\\x\\y.kst", "C:\\"}, Case{"d:", "d:\\"}, Case{"/home/u/a.kst", "/"}}) {
        RString15 root;
        DriveRootOf(RString255(c.path), root);
        EXPECT_EQ(DriveText(root), c.root) << c.path;
    }
    WinTestSetDriveType('E', DRIVE_CDROM);
    EXPECT_TRUE(IsOnCDROM(RString255("E:\\photos\\a.tif")));
    EXPECT_TRUE(IsOnCDROM(RString255("e:\\a.tif")));
    EXPECT_FALSE(IsOnCDROM(RString255("C:\\a.tif")));
    EXPECT_FALSE(IsOnCDROM(RString255("/media/cdrom/a.tif")));
    EXPECT_FALSE(IsOnCDROM(RString255("")));
}

TEST_F(Win32Drives, ScratchFolders) {
    // A drive of its own that can be written: ZOLVTMP at its root, made once.
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    WinTestSetDriveRoot('D', Path("d").c_str());
    RString255 folder;
    GetScratchFolder(RString255("D:\\pictures\\a.tif"), folder);
    EXPECT_EQ(DriveText(folder), "D:\\ZOLVTMP\\");
    EXPECT_EQ(GetFileAttributesA(Path("d/ZOLVTMP").c_str()), DWORD{FILE_ATTRIBUTE_DIRECTORY});
    GetScratchFolder(RString255("d:\\b.tif"), folder);
    EXPECT_EQ(DriveText(folder), "d:\\ZOLVTMP\\");

    // A read-only drive: its root.
    ASSERT_EQ(mkdir(Path("ro").c_str(), 0555), 0);
    WinTestSetDriveRoot('E', Path("ro").c_str());
    GetScratchFolder(RString255("E:\\a.tif"), folder);
    EXPECT_EQ(DriveText(folder), "E:\\");

    // A Linux path, or a drive on "/": the user's own folder in the temporary folder.
    const char* saved = std::getenv("TMPDIR");
    // Copied, because changing the variable may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    GetScratchFolder(RString255("/home/u/a.tif"), folder);
    EXPECT_EQ(DriveText(folder), dir_ + "/ZOLVTMP/");
    struct stat info;
    // lstat looks at the entry itself, so a link could not pass for the folder.
    ASSERT_EQ(lstat(Path("ZOLVTMP").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    GetScratchFolder(RString255("C:\\a.tif"), folder);
    EXPECT_EQ(DriveText(folder), dir_ + "/ZOLVTMP/");
    // One that someone else could enter, or a link, is not used.
    ASSERT_EQ(chmod(Path("ZOLVTMP").c_str(), 0777), 0);
    GetScratchFolder(RString255("/home/u/a.tif"), folder);
    EXPECT_EQ(DriveText(folder), dir_ + "/");
    ASSERT_EQ(rmdir(Path("ZOLVTMP").c_str()), 0);
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
    // The link's target is a private 0700 folder, so being a link is the one ground for refusing
    // it.
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("ZOLVTMP").c_str()), 0);
    GetScratchFolder(RString255("/home/u/a.tif"), folder);
    EXPECT_EQ(DriveText(folder), dir_ + "/");
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
