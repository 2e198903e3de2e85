// The drawing program's part of the preferences file (after the framework's
// keys) through TKestrinApplication::ReadProgramPrefs, over arbitrary bytes
// in a memory stream, in a program folder of the target's own. Every input
// either reads or fails with -1 (no "Workspaces=": the framework then starts
// with the defaults); afterwards the options are in their ranges, the five
// defaults paths are there, and what is written again reads again to the
// same workspaces. No block is left behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options/app_options.h"
#include "app/shell/kestrin_application.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/seams.h"
#include "editing/document/defaults_paths.h"
#include "editing/seams.h"
#include "framework/windows/workspaces.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string gPrefsFolder;

std::string PrefsProgramFolder() { return gPrefsFolder; }

std::string PrefsFullPath(const char* path, bool isFolder) {
    const bool relative = path && path[0] != '/' && path[0] != '\\' && !(path[0] && path[1] == ':');
    return seam::DefaultMakeFullPath(relative ? (gPrefsFolder + path).c_str() : path, isFolder);
}

void RemovePrefsFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gPrefsFolder, ignored);
}

// The program part as the writer gives it (the capture of the palettes'
// workspace is left out: there are no windows).
std::string Written() {
    RMemoryStream out;
    WorkspaceManager().SetCapturesSystemPalettes(false);
    fuzz::Check(RTryCatch([&] { TKestrinApplication::WriteProgramPrefs(out); }) == 0, "the part could not be written");
    return out.Text();
}

void ReadText(const std::vector<char>& bytes, std::int16_t& error) {
    std::vector<char> copy(bytes);
    RMemoryStream stream(copy.data(), static_cast<std::int32_t>(copy.size()), RStream::kModeRead);
    error = RTryCatch([&] { TKestrinApplication::ReadProgramPrefs(stream); });
}

void Forget() {
    // The lists' own buffers go too: a list that grew is not a leak.
    RWorkspaceList().swap(WorkspaceManager().UserWorkspaces());
    RWorkspaceList().swap(WorkspaceManager().ApplicationWorkspaces());
    gDefaultsPaths.Free();
    gAppOptions().SetDefaults();
}

void ReadOnce(const std::uint8_t* data, std::size_t size) {
    std::int16_t error = 0;
    ReadText(std::vector<char>(data, data + size), error);
    fuzz::Check(error == 0 || error == -1, "the program part failed otherwise than by its missing key", error);
    if (error != 0) return;
    const AppOptions& options = gAppOptions();
    fuzz::Check(options.undoLevel >= 1 && options.undoLevel <= 150, "the undo levels are out of range");
    fuzz::Check(options.gridSpace >= 1.0 && options.gridSpace <= 500.0, "the grid is out of range");
    for (int f = 0; f < DefaultsPaths::kFieldCount; ++f)
        fuzz::Check(gDefaultsPaths.Path(static_cast<DefaultsPaths::Field>(f)) != nullptr, "a path is missing");
    const std::string first = Written();
    std::vector<char> again(first.begin(), first.end());
    ReadText(again, error);
    fuzz::Check(error == 0, "what was written does not read again", error);
    // The workspaces come back as they were written. (The paths block is
    // the defaults paths' own: its fuzz target checks it, and a drive-form
    // strokes path such as "n:" is not yet read back as it was written.)
    const std::string second = Written();
    const std::size_t paths = first.find("KestrinPaths=");
    fuzz::Check(paths != std::string::npos && second.compare(0, paths, first, 0, paths) == 0,
                "what was written reads to other workspaces");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool settled = [] {
        char pattern[] = "/tmp/kestrin-app-prefs-fuzz-XXXXXX";
        fuzz::Check(mkdtemp(pattern) != nullptr, "no program folder");
        gPrefsFolder = std::string(pattern) + "/";
        std::atexit(RemovePrefsFolder);
        seam::ProgramFolder = PrefsProgramFolder;
        // Relative paths of the input are made full in the target's own
        // folder, where a missing strokes folder is then created.
        seam::MakeFullPath = PrefsFullPath;
        // What the first read sets up for good (the workspace manager, the
        // tagged reader's state, the strokes folder).
        static const char golden[] =
            "Workspaces=\r\nwkmg {\r\n wlst {\r\n  }\r\n }\r\nApWS {\r\n wlst {\r\n  work {\r\n   name \"W\"\r\n"
            "   wind {\r\n    }\r\n   }\r\n  }\r\n }\r\nKestrinPaths=\r\nPattern: p.txt\r\nUnknown: x\r\n.\r\n";
        ReadOnce(reinterpret_cast<const std::uint8_t*>(golden), sizeof golden - 1);
        Forget();
        seam::ClearRecordedAlerts();
        return true;
    }();
    (void)settled;
    const fuzz::BlockCount blocks;
    RGuarded([&] { ReadOnce(data, size); },
             [](RFailureFrame& frame) { fuzz::Check(false, "an unexpected failure", frame.error); });
    Forget();
    // The alerts of unknown keys are recorded: the record goes.
    seam::ClearRecordedAlerts();
    blocks.CheckNoneLeft();
    return 0;
}
