// The program's part of the preferences file: the golden part reads and
// writes back byte for byte, and every damaged part starts with defaults
// for what is missing.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/options/app_options.h"
#include "app/shell/kestrin_application.h"
#include "app/tests/app_support.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "editing/document/defaults_paths.h"
#include "framework/windows/workspaces.h"

namespace {

// Binary mode keeps the "\r\n" line ends that the byte comparison depends on. A file that cannot
// be opened gives an empty string, which the golden test rejects before it reads anything.
std::string ReadDataFile(const char* name) {
    std::ifstream in(std::string(KESTRIN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AppPrefsTest : public app_test::AppTest {
protected:
    // Reading the preferences fills program-wide state: both workspace lists, the default paths
    // and the options. It is emptied or reset here so that the next test does not start from this
    // one's contents.
    ~AppPrefsTest() override {
        WorkspaceManager().UserWorkspaces().clear();
        WorkspaceManager().ApplicationWorkspaces().clear();
        gDefaultsPaths.Free();
        gAppOptions().SetDefaults();
    }
    // The stream works on a writable buffer, so the text is copied first; the copy outlives the
    // stream. The result is the raised failure's code, or 0.
    static std::int16_t Read(const std::string& text) {
        std::string copy = text;
        RMemoryStream stream(copy.data(), static_cast<std::int32_t>(copy.size()), RStream::kModeRead);
        return RTryCatch([&] { TKestrinApplication::ReadProgramPrefs(stream); });
    }
    static std::string Written() {
        RMemoryStream out;
        // Capturing is turned off before the write, since the comparison needs output that follows
        // from what was read and not from the palettes on the screen.
        WorkspaceManager().SetCapturesSystemPalettes(false);
        EXPECT_EQ(RTryCatch([&] { TKestrinApplication::WriteProgramPrefs(out); }), 0);
        return out.Text();
    }
    std::string DefaultPath(DefaultsPaths::Field field) const {
        return folder_ + "/" + DefaultsPaths::DefaultName(field);
    }
};

// Nothing is passed from Read to Written; the golden text goes through the global workspaces,
// paths and options and must come out the same.
TEST_F(AppPrefsTest, TheGoldenPartReadsAndWritesBackByteForByte) {
    const std::string golden = ReadDataFile("prefs_program_part.txt");
    ASSERT_FALSE(golden.empty());
    ASSERT_EQ(Read(golden), 0);
    EXPECT_EQ(WorkspaceManager().ApplicationWorkspaces().size(), 1u);
    EXPECT_STREQ(gDefaultsPaths.GradientFile(), "/nonexistent/grad2.txt");
    EXPECT_EQ(Written(), golden);
}

// Workspaces are the one section that must be there: without them the read ends with -1, even when
// a paths section is present and well formed.
TEST_F(AppPrefsTest, APartWithoutWorkspacesIsRefusedForTheFrameworkToStartAfresh) {
    EXPECT_EQ(Read("KestrinPaths=\r\n.\r\n"), -1);
    EXPECT_EQ(Read(""), -1);
}

TEST_F(AppPrefsTest, DamagedPartsStartWithDefaultsForWhatIsMissing) {
    // A complete section with two empty workspace lists, which the later rows put in front of the
    // damage they test.
    const std::string workspaces = "Workspaces=\r\nwkmg {\r\n wlst {\r\n  }\r\n }\r\nApWS {\r\n wlst {\r\n  }\r\n }\r\n";
    struct Row {
        const char* name;
        std::string text;
        const char* gradient;  // nil: the default
    };
    // The gradient path shows how far the reading came. After an unknown word or a wrong chunk the
    // rest is not used, so "/g.txt" is lost although its section is intact. A cut inside the paths
    // keeps the lines that were already complete.
    const Row rows[] = {
        {"cut after the key", "Workspaces=", nullptr},
        {"cut inside a chunk", "Workspaces=\r\nwkmg {\r\n wlst {\r\n  }\r\n }\r\nApWS {\r\n wl", nullptr},
        {"a chunk of the wrong tag", "Workspaces=\r\nwork {\r\n }\r\nKestrinPaths=\r\nGradient: /g.txt\r\n.\r\n", nullptr},
        {"an unknown word", workspaces + "Something=\r\nKestrinPaths=\r\nGradient: /g.txt\r\n.\r\n", nullptr},
        {"cut after the workspaces", workspaces, nullptr},
        {"the paths without the options", workspaces + "KestrinPaths=\r\nGradient: /g.txt\r\n.\r\n", "/g.txt"},
        {"the options before the paths",
         workspaces + "KestrinPrefs=\r\ngridon: 1\r\nUndolevel: 3\r\n.\r\nKestrinPaths=\r\nGradient: /g.txt\r\n.\r\n",
         "/g.txt"},
        {"the paths cut inside", workspaces + "KestrinPaths=\r\nGradient: /g.txt\r\nStro", "/g.txt"},
    };
    for (const Row& row : rows) {
        // The planted 99 must give way to the default 36 in the row with an options section too,
        // since that section does not name gridspace.
        gAppOptions().gridSpace = 99.0;
        EXPECT_EQ(Read(row.text), 0) << row.name;
        EXPECT_EQ(gAppOptions().gridSpace, 36.0) << row.name;
        const std::string gradient = row.gradient ? row.gradient : DefaultPath(DefaultsPaths::kGradientFile);
        ASSERT_NE(gDefaultsPaths.GradientFile(), nullptr) << row.name;
        EXPECT_EQ(std::string(gDefaultsPaths.GradientFile()), gradient) << row.name;
        ASSERT_NE(gDefaultsPaths.StrokeFolder(), nullptr) << row.name;
        // The stroke folder's default ends in a slash, unlike the default path of a file.
        EXPECT_EQ(std::string(gDefaultsPaths.StrokeFolder()), DefaultPath(DefaultsPaths::kStrokeFolder) + "/")
            << row.name;
    }
}

}  // namespace
