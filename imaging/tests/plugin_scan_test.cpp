// The plug-in scan over the built plug-in folder and over trees of copies,
// test modules and damaged entries made in a temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/plugins/plugin_scan.h"
#include "imaging/tests/plugin_test_support.h"

namespace {

namespace fs = std::filesystem;

// "<file name> <entry number> <kind name>" for each record, in order.
std::vector<std::string> Describe(const RPlugInList& records, const std::string& folder) {
    std::vector<std::string> lines;
    for (std::int32_t i = 1; i <= records.Count(); ++i) {
        const PlugInRecord& record = records.At(i);
        std::string path = record.Path().CStr();
        if (path.compare(0, folder.size(), folder) == 0) path = path.substr(folder.size());
        lines.push_back(path + " " + std::to_string(record.EntryNumber()) + " " + record.KindName().CStr());
    }
    return lines;
}

class PlugInScanTest : public ::testing::Test {
protected:
    void SetUp() override { root_ = env_.platform.TemporaryFolder() + "/scan/"; fs::create_directories(root_); }
    void Copy(const std::string& from, const std::string& to) {
        fs::create_directories(fs::path(root_ + to).parent_path());
        fs::copy_file(from, root_ + to, fs::copy_options::overwrite_existing);
    }
    void Scan(RFourCharCode kind) { ScanPlugInFolder(records_.list, RString255(root_.c_str()), kind); }

    RPlugInScanEnvironment env_;
    RPlugInList records_;
    std::string root_;
};

TEST_F(PlugInScanTest, TheBuiltPlugInsGiveSixFormatRecords) {
    ScanPlugInFolder(records_.list, RString255(BuiltPlugInFolder().c_str()), RFourCharCode(kFormatModuleKind));
    ASSERT_EQ(records_.Count(), 6);
    std::vector<std::string> names;
    for (std::int32_t i = 1; i <= records_.Count(); ++i) {
        const PlugInRecord& record = records_.At(i);
        names.push_back(record.KindName().CStr());
        EXPECT_EQ(record.EntryNumber(), 1);
        EXPECT_TRUE(record.IsOwnModule());
        EXPECT_TRUE(record.ReadsFiles());
        EXPECT_EQ(record.Kind().code, kFormatModuleKind);
        EXPECT_GT(record.ExtensionCount(), 0);
        EXPECT_EQ(env_.lines[static_cast<std::size_t>(i - 1)], "8 Loading plug-in " + names.back());
    }
    // The walk is in name order here (the test platform's), so the records
    // come as the files sort.
    std::vector<std::string> files;
    for (const std::string& line : Describe(records_, BuiltPlugInFolder())) files.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(files, (std::vector<std::string>{"VXBMP.8BI", "VXCPT.8BI", "VXPCX.8BI", "VXPSD25.8BI", "VXTGA.8BI",
                                               "VXTIFFNC.8BI"}));
    // Names and extensions come from the modules' resources.
    const PlugInRecord& bmp = records_.At(1);
    EXPECT_EQ(bmp.ExtensionAt(0), FourCharCode("BMP "));
    EXPECT_EQ(bmp.GetFileType().code, FourCharCode("BMP\0"));
    EXPECT_FALSE(bmp.ModuleName().IsEmpty());
}

TEST_F(PlugInScanTest, SubFoldersAreScannedDepthFirstBeforeTheNextEntry) {
    Copy(BuiltPlugInFolder() + "VXBMP.8BI", "a.8BI");
    Copy(BuiltPlugInFolder() + "VXTGA.8BI", "b/c/tga.8BI");
    Copy(BuiltPlugInFolder() + "VXPCX.8BI", "b/pcx.8BI");
    Copy(TestModuleFolder() + "SCAN2.8BI", "b/z.8BI");
    Copy(BuiltPlugInFolder() + "VXTIFFNC.8BI", "c.8BI");
    Copy(TestModuleFolder() + "SCAN9.8BA", "d.8BA");  // another kind: not listed
    Copy(BuiltPlugInFolder() + "VXPSD25.8BI", "e.txt");  // not the kind's extension
    Scan(RFourCharCode(kFormatModuleKind));
    const std::vector<std::string> expected = {"a.8BI 1 BMP (VX)",  "b/c/tga.8BI 1 Targa (VX)",
                                               "b/pcx.8BI 1 PCX (VX)", "b/z.8BI 2 Scan Test Module",
                                               "c.8BI 1 TIFF (VX)"};
    EXPECT_EQ(Describe(records_, root_), expected);
}

TEST_F(PlugInScanTest, EachKindFindsItsOwnModules) {
    for (const char* name : {"SCAN9.8BA", "SCAN10.8BE", "SCAN11.8BF", "SCAN1.8BI"}) Copy(TestModuleFolder() + name, name);
    const std::uint32_t kinds[] = {kAcquireModuleKind, kExportModuleKind, kFilterModuleKind};
    const char* expected[] = {"SCAN9.8BA 1 Scan Test Module", "SCAN10.8BE 1 Scan Test Module",
                              "SCAN11.8BF 1 Scan Test Module"};
    for (int i = 0; i < 3; ++i) {
        records_.Clear();
        Scan(RFourCharCode(kinds[i]));
        ASSERT_EQ(records_.Count(), 1);
        EXPECT_EQ(Describe(records_, root_)[0], expected[i]);
        EXPECT_TRUE(records_.At(1).IsOwnModule());
        EXPECT_EQ(records_.At(1).Kind().code, kinds[i]);
    }
}

// Every damaged entry is passed over and the scan goes on to the sound ones.
TEST_F(PlugInScanTest, DamagedLibrariesAndEntriesAreSkipped) {
    for (int variant = 1; variant <= 8; ++variant) {
        const std::string name = "SCAN" + std::to_string(variant) + ".8BI";
        Copy(TestModuleFolder() + name, name);
    }
    std::ofstream(root_ + "TEXT.8BI") << "not a library\n";
    std::ofstream(root_ + "EMPTY.8BI").close();
    ASSERT_EQ(mkfifo((root_ + "FIFO.8BI").c_str(), 0600), 0);
    Copy(BuiltPlugInFolder() + "VXBMP.8BI", "LOCKED.8BI");
    chmod((root_ + "LOCKED.8BI").c_str(), 0);
    // A link back to the folder, a link to a library, and a folder 40 deep
    // with a module at its bottom.
    fs::create_directory_symlink(root_, root_ + "loop");
    fs::create_symlink(BuiltPlugInFolder() + "VXPCX.8BI", root_ + "LINKED.8BI");
    std::string deep = "deep";
    for (int i = 0; i < 40; ++i) deep += "/d";
    Copy(BuiltPlugInFolder() + "VXTGA.8BI", deep + "/bottom.8BI");
    Copy(BuiltPlugInFolder() + "VXTGA.8BI", "deep/d/d/shallow.8BI");

    Scan(RFourCharCode(kFormatModuleKind));
    chmod((root_ + "LOCKED.8BI").c_str(), 0600);
    std::vector<std::string> expected = {
        "LINKED.8BI 1 PCX (VX)",
        "SCAN1.8BI 1 Scan Test Module",   // ids 1 and 3: only 1 is read
        "SCAN2.8BI 2 Scan Test Module",   // only id 2 has its kind
        "SCAN3.8BI 10 Scan Test Module",
        "SCAN3.8BI 11 Scan Test Module",
        "SCAN4.8BI 2 Scan Test Module",   // id 1's block is short
        "SCAN5.8BI 2 Scan Test Module",   // id 1's name has no NUL
        "SCAN6.8BI 2 Scan Test Module",   // id 1's kind name is too long
        "SCAN7.8BI 1 Scan Test Module",   // listed: the binding refuses it
        "deep/d/d/shallow.8BI 1 Targa (VX)",
    };
    // Running as the superuser the locked file still reads.
    if (geteuid() == 0) expected.insert(expected.begin() + 1, "LOCKED.8BI 1 BMP (VX)");
    EXPECT_EQ(Describe(records_, root_), expected);
}

TEST_F(PlugInScanTest, AMissingFolderGivesNothing) {
    ScanPlugInFolder(records_.list, RString255((root_ + "none/").c_str()), RFourCharCode(kFormatModuleKind));
    EXPECT_EQ(records_.Count(), 0);
}

}  // namespace
