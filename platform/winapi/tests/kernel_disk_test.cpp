// Drives, disk space and volume labels.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Temporary folder plus the drive hooks. The hooks are set through free functions, not through the
// fixture, so whatever a test sets would still hold in the next one unless TearDown puts it back.
class Disks : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestrin-disks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);
        for (char drive : {'C', 'D', 'E'}) {
            WinTestSetDriveRoot(drive, nullptr);
            WinTestSetDriveType(drive, DRIVE_UNKNOWN);
            WinTestSetDriveLabel(drive, nullptr);
        }
        EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string dir_;
};

TEST_F(Disks, DriveTypes) {
    struct Case {
        const char* root;
        UINT type;
    };
    // Letter case and the final separator make no difference, and a null root or a rooted Linux
    // path counts as a fixed disk. D: has no root until one is mapped below.
    const Case defaults[] = {{"C:\\", DRIVE_FIXED}, {"c:", DRIVE_FIXED},      {"D:\\", DRIVE_NO_ROOT_DIR},
                             {"/home", DRIVE_FIXED}, {nullptr, DRIVE_FIXED}, {"relative", DRIVE_NO_ROOT_DIR}};
    for (const Case& c : defaults) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "nil");
    // A mapped letter is a fixed disk; a test may make any letter another kind.
    WinTestSetDriveRoot('D', dir_.c_str());
    EXPECT_EQ(GetDriveTypeA("d:\\"), DRIVE_FIXED);
    // E: has no mapped root here, so the kind comes from the setting alone; DRIVE_UNKNOWN takes
    // the setting away again.
    WinTestSetDriveType('E', DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_CDROM);
    WinTestSetDriveType('E', DRIVE_UNKNOWN);
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR);
}

TEST_F(Disks, FreeSpaceOfARootOrAnyFolder) {
    DWORD perCluster = 0, sectorSize = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &perCluster, &sectorSize, &freeClusters, &total));
    EXPECT_EQ(sectorSize, 512u);
    EXPECT_GE(perCluster, 1u);
    EXPECT_GE(total, freeClusters);
    ASSERT_TRUE(GetDiskFreeSpaceA(dir_.c_str(), &perCluster, &sectorSize, &freeClusters, &total));
    // A full disk: what the test leaves, in whole clusters.
    const long long cluster = static_cast<long long>(perCluster) * sectorSize;
    // The odd byte checks rounding down: with 4096-byte clusters this leaves 12289 bytes, which is
    // still 3 free clusters.
    WinTestSetDiskSpace(cluster * 3 + 1);
    ASSERT_TRUE(GetDiskFreeSpaceA(dir_.c_str(), &perCluster, &sectorSize, &freeClusters, &total));
    EXPECT_EQ(freeClusters, 3u);

    EXPECT_FALSE(GetDiskFreeSpaceA((dir_ + "/missing").c_str(), &perCluster, &sectorSize, &freeClusters, &total));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &perCluster, &sectorSize, &freeClusters, &total));
    // Skip no calls, then fail one: the next query fails and the one after it succeeds.
    WinTestFailFileCall(WinTestFileCall::kDiskSpace, 0, 1);
    EXPECT_FALSE(GetDiskFreeSpaceA(dir_.c_str(), &perCluster, &sectorSize, &freeClusters, &total));
    EXPECT_TRUE(GetDiskFreeSpaceA(dir_.c_str(), &perCluster, &sectorSize, &freeClusters, &total));
}

TEST_F(Disks, VolumeLabels) {
    // Filled beforehand, so that an empty label below shows the call wrote to the buffer.
    char label[64] = "untouched";
    DWORD longest = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, nullptr, &longest, nullptr, nullptr, 0));
    EXPECT_STREQ(label, "");
    EXPECT_EQ(longest, 255u);
    WinTestSetDriveLabel('C', "Main.Disk");
    ASSERT_TRUE(GetVolumeInformationA("c:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(label, "Main.Disk");
    // Room for four characters and the terminator: a longer label is cut to fit and the call still
    // succeeds.
    char small[5];
    ASSERT_TRUE(GetVolumeInformationA("c:\\", small, sizeof small, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(small, "Main");
    EXPECT_FALSE(GetVolumeInformationA("Q:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
