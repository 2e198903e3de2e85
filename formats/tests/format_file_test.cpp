// The formats' own file over core's file stream: the type from the
// extension, the size, one stream at a time, creation, and -36 for what
// fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/stream.h"
#include "formats/seams.h"

namespace formatfile {

// Runs TPathFormatFile against a fresh temporary directory for each test, removed again in
// TearDown. The type rows work on path strings alone, while the stream test takes one file through
// its life: missing, created empty, written, closed, measured and read back. Failures are checked
// as the code RTryCatch returns.
class PathFormatFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin_format_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

TEST_F(PathFormatFileTest, TypesComeFromTheExtensionUnlessGiven) {
    // The type is the text after the dot, case kept, cut to four characters and filled with zero
    // bytes: "AI" gives 0x41490000 and "toolong" gives "tool". A dot in a directory name does not
    // count, and a given type wins over the extension.
    const struct {
        const char* path;
        std::uint32_t type;
        std::uint32_t expected;
    } rows[] = {{"a/x.gts", 0, 0x67747300},          {"x.AI", 0, 0x41490000},
                {"x.long", 0, FourCharCode("long")}, {"x.toolong", 0, FourCharCode("tool")},
                {"dir.d/noext", 0, 0},              {"x.gts", FourCharCode("TEXT"), FourCharCode("TEXT")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        TPathFormatFile file(row.path, row.type, FourCharCode("ART3"));
        EXPECT_EQ(file.GetFileType(), row.expected);
        EXPECT_EQ(file.GetCreator(), FourCharCode("ART3"));
    }
}

TEST_F(PathFormatFileTest, StreamsSizesAndCreation) {
    const std::string path = dir_ + "/data.bin";
    TPathFormatFile file(path.c_str());
    EXPECT_EQ(RTryCatch([&] { file.GetFileSize(); }), kErrIO);
    EXPECT_EQ(RTryCatch([&] { file.OpenStream(512, 1); }), kErrIO);  // reading a missing file
    EXPECT_EQ(file.GetStream(), nullptr);
    file.Create();
    EXPECT_EQ(file.GetFileSize(), 0);
    RStream* out = file.OpenStream(512, 2);
    ASSERT_NE(out, nullptr);
    // An open stream is handed back as it is, even when the second call asks for another mode, so
    // CloseStream must come before the switch from writing to reading.
    EXPECT_EQ(file.OpenStream(512, 1), out);  // one stream at a time
    out->Write("abcdef", 6);
    file.CloseStream();
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_EQ(file.GetFileSize(), 6);
    RStream* in = file.OpenStream(512, 1);
    char bytes[6] = {};
    in->Read(bytes, 6);
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
    file.CloseStream();
    RString255 full;
    file.GetFullPath(full);
    EXPECT_EQ(std::string(full.CStr()), path);
    TPathFormatFile nowhere((dir_ + "/none/x.bin").c_str());
    EXPECT_EQ(RTryCatch([&] { nowhere.Create(); }), kErrIO);
}

}  // namespace formatfile
