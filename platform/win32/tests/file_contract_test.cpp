// What saving asks of every platform's file, run on the
// framework's test file and on the Win32 one.
#include <memory>
#include <string>

#include "core/error_codes.h"
#include "framework/tests/support/test_platform.h"
#include "platform/win32/tests/files_support.h"

namespace {

using win32_files_test::FilesTest;

// Each kind offers the same two static functions, Make and SetFreeBytes. The typed tests reach a
// platform through these alone, so a further platform needs just another such struct in FileKinds.
struct TestFileKind {
    static std::unique_ptr<RFile> Make() { return std::make_unique<RTestFile>(); }
    static void SetFreeBytes(RTestPlatform& platform, long long bytes) {
        // The test platform counts whole sectors, so a part of a sector is dropped.
        platform.freeSectors = static_cast<std::uint32_t>(bytes / platform.sectorSize);
    }
};

struct WinFileKind {
    static std::unique_ptr<RFile> Make() { return std::make_unique<RWinFile>(); }
    static void SetFreeBytes(RTestPlatform&, long long bytes) { WinTestSetDiskSpace(bytes); }
};

// The base depends on Kind, so the tests have to reach inherited members through this->.
template <typename Kind>
class FileContract : public FilesTest {
protected:
    std::unique_ptr<RFile> At(const std::string& name) {
        // This makes the file object and gives it a path in the test's folder; nothing is created
        // on disk yet.
        std::unique_ptr<RFile> file = Kind::Make();
        file->SetPath(RString255(Path(name).c_str()), false);
        return file;
    }
    RTestPlatform platform_;
};

using FileKinds = ::testing::Types<TestFileKind, WinFileKind>;
TYPED_TEST_SUITE(FileContract, FileKinds);

TYPED_TEST(FileContract, CreateNewTakesOnlyAFreeName) {
    std::unique_ptr<RFile> file = this->At("new.kst");
    EXPECT_TRUE(file->CreateNew());
    EXPECT_TRUE(this->Present(this->Path("new.kst")));
    // The content is written between the two calls, so that a second CreateNew that emptied the
    // file would be noticed.
    this->Put(this->Path("new.kst"), "kept");
    EXPECT_FALSE(file->CreateNew());
    EXPECT_EQ(this->Contents(this->Path("new.kst")), "kept");
    ASSERT_EQ(mkdir(this->Path("folder.kst").c_str(), 0755), 0);
    EXPECT_FALSE(this->At("folder.kst")->CreateNew());
    EXPECT_EQ(GetFileAttributesA(this->Path("folder.kst").c_str()), DWORD{FILE_ATTRIBUTE_DIRECTORY});
}

TYPED_TEST(FileContract, RenameReplacesInOneStepWhateverFails) {
    const WinTestFileCall kinds[] = {WinTestFileCall::kOpen,   WinTestFileCall::kRead,   WinTestFileCall::kWrite,
                                     WinTestFileCall::kSeek,   WinTestFileCall::kSetEnd, WinTestFileCall::kSize,
                                     WinTestFileCall::kClose,  WinTestFileCall::kMove,   WinTestFileCall::kDelete};
    const std::string target = this->Path("doc.kst");
    // Each run writes both files afresh, so a failed run cannot affect the next one.
    auto rename = [&] {
        this->Put(target, "old");
        this->Put(this->Path("doc.tmp"), "new");
        std::unique_ptr<RFile> file = this->At("doc.tmp");
        return RTryCatch([&] { file->Rename(RString255(target.c_str())); });
    };
    long calls[std::size(kinds)];
    // A first run without failures counts how often each kind of call is made. That difference
    // sets the number of steps below, and a kind that is not used gets none.
    for (std::size_t k = 0; k < std::size(kinds); ++k) calls[k] = WinTestFileCallCount(kinds[k]);
    ASSERT_EQ(rename(), 0);
    EXPECT_EQ(this->Contents(target), "new");
    EXPECT_FALSE(this->Present(this->Path("doc.tmp")));
    for (std::size_t k = 0; k < std::size(kinds); ++k) calls[k] = WinTestFileCallCount(kinds[k]) - calls[k];
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        for (long step = 0; step < calls[k]; ++step) {
            // Lets the first step calls of this kind succeed and then fails one. With three
            // writes, for example, steps 0, 1 and 2 fail the first, second and third.
            WinTestFailFileCall(kinds[k], static_cast<int>(step), 1);
            const std::int16_t error = rename();
            // The failure must be cleared before the contents are read, or the check itself could
            // meet it.
            WinTestClearFileFailures();
            const std::string now = this->Contents(target);
            EXPECT_TRUE(now == "old" || now == "new") << "kind " << k << " step " << step << ": " << now;
            // A failed call need not fail the rename. If it does, the old target and the new
            // temporary file must both be whole, so that the save can be tried again.
            if (error != 0) {
                EXPECT_EQ(error, kErrIO);
                EXPECT_EQ(now, "old");
                EXPECT_EQ(this->Contents(this->Path("doc.tmp")), "new");
            }
        }
    }
}

TYPED_TEST(FileContract, AWritingModeIsRefusedForAReadOnlyFile) {
    this->Put(this->Path("locked.kst"), "x");
    ASSERT_TRUE(SetFileAttributesA(this->Path("locked.kst").c_str(), FILE_ATTRIBUTE_READONLY));
    std::unique_ptr<RFile> file = this->At("locked.kst");
    // Reading is set first, so that the mode found after the two refusals is known to be the one
    // kept.
    file->SetPermission(1);
    EXPECT_EQ(RTryCatch([&] { file->SetPermission(3); }), kErrPermissionRefused);
    EXPECT_EQ(RTryCatch([&] { file->SetPermission(2); }), kErrPermissionRefused);
    EXPECT_EQ(file->GetPermission(), 1);
    EXPECT_EQ(GetFileAttributesA(this->Path("locked.kst").c_str()), DWORD{FILE_ATTRIBUTE_READONLY});
    // A file yet to be made takes any mode.
    std::unique_ptr<RFile> fresh = this->At("fresh.kst");
    fresh->SetPermission(3);
    EXPECT_EQ(fresh->GetPermission(), 3);
}

TYPED_TEST(FileContract, FreeSectorsDescribeTheTargetsDisk) {
    std::unique_ptr<RFile> file = this->At("doc.kst");
    const long long bytes = 1 << 20;
    TypeParam::SetFreeBytes(this->platform_, bytes);
    const std::uint32_t sectorSize = file->BytesPerSector();
    ASSERT_GT(sectorSize, 0u);
    const long long free = static_cast<long long>(file->FreeSectors()) * sectorSize;
    EXPECT_LE(free, bytes);
    // Rounding down to whole sectors or clusters may lose less than 64 KB: of 1048576 bytes, more
    // than 983040 must be reported.
    EXPECT_GT(free, bytes - 65536);
}

}  // namespace
