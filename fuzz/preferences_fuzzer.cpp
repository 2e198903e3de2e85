// The framework's preferences file through RApplication::OpenPreferences:
// the input is the file "kestrin Prefs" beside the program. Every input
// starts the application: a file that reads applies its frame and recent
// files (at most four); a damaged one is kept aside as "kestrin Prefs.bad"
// and fresh preferences are asked for, the empty file asks for them too.
// Whatever was read is written back (the recent files read are written as
// they came), and no block is left behind.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "framework/handlers/application.h"
#include "framework/handlers/recent_files.h"
#include "fuzz/document_world.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

const std::string kPrefsName = "kestrin Prefs";

bool ReadBack(const std::string& path, std::string& text) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char buffer[4096];
    std::size_t got = 0;
    text.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    std::fclose(in);
    return true;
}

void StartWith(fuzz::DocumentWorld& world, const std::uint8_t* data, std::size_t size) {
    world.Clear();
    world.Write(kPrefsName, data, size);
    RApplication application;
    Check(RTryCatch([&] { application.OpenPreferences(); }) == 0, "the start failed");
    Check(application.RecentFiles().Count() >= 0 && application.RecentFiles().Count() <= kMaximumRecentFiles,
          "more recent files than the list keeps", application.RecentFiles().Count());
    const std::vector<std::string> listing = world.Listing();
    Check(listing.size() == 1, "the preferences left other files beside them");
    if (listing[0] == kPrefsName + ".bad") {
        Check(application.PreferencesMustBeWritten(), "damaged preferences were not asked for again");
        std::string kept;
        Check(ReadBack(world.Path(listing[0]), kept) &&
                  kept == std::string(reinterpret_cast<const char*>(data), size),
              "the damaged file was not kept as it was");
    } else {
        Check(listing[0] == kPrefsName, "the preferences file was renamed");
    }
    if (size == 0) Check(application.PreferencesMustBeWritten(), "empty preferences were not asked for");
    Check(RTryCatch([&] { application.WritePreferences(); }) == 0, "the preferences could not be written");
    std::string written;
    Check(ReadBack(world.Path(kPrefsName), written) && written.rfind("AppFrame= ", 0) == 0,
          "the written preferences do not begin with the frame");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    static fuzz::DocumentWorld* world = new fuzz::DocumentWorld;
    // The first start sets up what every later one shares (the platform's
    // shell and files, the recent-file list's class).
    static const bool settled = [] {
        static const char golden[] = "AppFrame= 20 20 1004 748\r\n2\r\nLastFiles=\r\nEndFiles=\r\nShowToolTips= 0\r\n";
        RTryCatch([] { StartWith(*world, reinterpret_cast<const std::uint8_t*>(golden), sizeof golden - 1); });
        return true;
    }();
    (void)settled;
    world->platform.shellLog.clear();
    const fuzz::BlockCount blocks;
    RGuarded([&] { StartWith(*world, data, size); },
             [](RFailureFrame& frame) { Check(false, "an unexpected failure", frame.error); });
    world->platform.shellLog.clear();
    blocks.CheckNoneLeft();
    return 0;
}
