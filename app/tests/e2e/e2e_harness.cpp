/*
 * Runs the program as a child process against a private X display, feeds it pointer and key
 * events, and judges the result from screenshots and exit codes. A working folder is prepared
 * first, then the constructor spawns the program in it, and the waiting methods poll the screen or
 * the child until something changes, settles or times out. The process id is shared state: it is
 * positive only while a started child has not been reaped, and whichever method reaps it sets it
 * back to -1.
 */
#include "app/tests/e2e/e2e_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kestrin_e2e {

namespace {

// Besides the polling interval, this is the unit for the pauses around clicks, drags and keys, so
// changing it alters the timing of the simulated input too.
constexpr int kPollMs = 100;

// The limits are exclusive and leave room for shading: a fill of (220, 0, 0) counts as red, while
// white fails because its green and blue are not below 90.
bool IsRed(COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 90 && GetBValue(c) < 90; }
bool IsBlue(COLORREF c) { return GetBValue(c) > 180 && GetRValue(c) < 90 && GetGValue(c) < 90; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string ProgramPath() { return std::string(KESTRIN_BIN_DIR) + "/kestrin"; }
std::string DataFilePath() { return std::string(KESTRIN_BIN_DIR) + "/kestrin.DTA"; }

std::string MakeWorkingFolder(const char* name) {
    // Beside the build's programs, so that the program and its data file
    // can be linked in rather than copied.
    const std::filesystem::path base = std::filesystem::path(KESTRIN_BIN_DIR).parent_path() / "e2e";
    std::error_code error;
    std::filesystem::create_directories(base, error);
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    if (!made) return std::string();
    const std::string folder = made;
    for (const std::string& file : {ProgramPath(), DataFilePath()}) {
        const std::filesystem::path target = std::filesystem::path(folder) / std::filesystem::path(file).filename();
        std::filesystem::create_hard_link(file, target, error);
        // A hard link cannot cross file systems, hence the copy. A successful copy clears the
        // error left by the failed link, so the next check sees only the final outcome.
        if (error) std::filesystem::copy_file(file, target, error);
        if (error) return std::string();
    }
    // The program scans the plug-in folder beside it at start.
    std::filesystem::create_directory_symlink(std::filesystem::path(KESTRIN_BIN_DIR) / "plugins",
                                              std::filesystem::path(folder) / "plugins", error);
    if (error) return std::string();
    return folder;
}

KestrinRun::KestrinRun(kestrin_test::XvfbDisplay& server, const std::string& folder,
                       const std::vector<std::string>& args)
    : server_(server), errorFile_(folder + "/stderr.txt") {
    std::vector<std::string> environment;
    // The inherited DISPLAY is dropped before the server's own is added, since with two entries
    // the child might pick the wrong one.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) environment.emplace_back(*e);
    environment.push_back("DISPLAY=" + server.Name());
    std::vector<char*> envp;
    // These pointers refer to the strings' own storage, so the vector must not grow or change
    // until the spawn is done.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The program of the working folder: its preferences and defaults
    // files live beside it.
    std::string program = folder + "/kestrin";
    std::vector<std::string> argumentStrings{program};
    for (const std::string& a : args) argumentStrings.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : argumentStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating gives each run in the same folder an empty error file to start with.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The program starts in the working folder (its preferences live there).
    const std::string previous = std::filesystem::current_path().string();
    // The child inherits the current folder of this process, so it is switched just for the spawn
    // and then restored. The setting is process-wide, so other threads would see it change.
    std::filesystem::current_path(folder);
    pid_t pid = -1;
    // On failure pid_ keeps its -1, which is how Started() reports it.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
}

KestrinRun::~KestrinRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        // Reaps the killed child so that no zombie remains.
        waitpid(pid_, &status, 0);
    }
}

bool KestrinRun::WaitForWindow(int timeoutMs) {
    // Before the program draws, the screen is the server's empty root.
    const kestrin_test::XvfbDisplay::Shot first = server_.ScreenshotRoot();
    for (int waited = 0; waited < timeoutMs; waited += kPollMs) {
        const kestrin_test::XvfbDisplay::Shot now = server_.ScreenshotRoot();
        if (now.pixels != first.pixels) return WaitForStableScreen();
        int status = 0;
        // A program that ends before drawing stops the wait early. It is reaped here, so a later
        // WaitForExit answers -1 rather than its exit code.
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        Sleep(kPollMs);
    }
    return false;
}

bool KestrinRun::WaitForStableScreen(int timeoutMs) {
    kestrin_test::XvfbDisplay::Shot last = server_.ScreenshotRoot();
    int stableFor = 0;
    // Only the sleeps are counted, not the time taken by screenshots, so the real wait can exceed
    // the timeout.
    for (int waited = 0; waited < timeoutMs; waited += kPollMs) {
        Sleep(kPollMs);
        kestrin_test::XvfbDisplay::Shot now = server_.ScreenshotRoot();
        if (now.pixels == last.pixels) {
            stableFor += kPollMs;
            // Five equal looks in a row, 500 ms, count as stable; one difference restarts the
            // count from the newer picture.
            if (stableFor >= 5 * kPollMs) return true;
        } else {
            stableFor = 0;
            last = std::move(now);
        }
    }
    return false;
}

std::string KestrinRun::WaitForMask(const std::string& expected, int step, int timeoutMs) {
    std::string mask;
    // With <= even a timeout of 0 takes one look.
    for (int waited = 0; waited <= timeoutMs; waited += kPollMs) {
        mask = ColourMask(server_.ScreenshotRoot(), step);
        if (mask == expected) break;
        Sleep(kPollMs);
    }
    return mask;
}

void KestrinRun::PointAt(int x, int y) { server_.MoveTo(x, y); }

void KestrinRun::ClickAt(int x, int y, int button) {
    server_.MoveTo(x, y);
    server_.Button(button, true);
    Sleep(kPollMs);
    server_.Button(button, false);
    Sleep(2 * kPollMs);
}

void KestrinRun::DragFromTo(int x0, int y0, int x1, int y1, int button) {
    constexpr int kSteps = 8;
    server_.MoveTo(x0, y0);
    Sleep(kPollMs);
    server_.Button(button, true);
    Sleep(kPollMs);
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end point: a
        // distance of 50 gives offsets 6, 12, 18, 25 and so on up to 50.
        server_.MoveTo(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
        Sleep(kPollMs / 2);
    }
    Sleep(kPollMs);
    server_.Button(button, false);
    Sleep(2 * kPollMs);
}

void KestrinRun::Keys(std::initializer_list<unsigned long> modifiers, unsigned long keysym) {
    // Held for a moment, as a person holds a key: the program reads the
    // keys held while it handles the press.
    for (unsigned long m : modifiers) server_.Key(m, true);
    server_.Key(keysym, true);
    Sleep(3 * kPollMs);
    server_.Key(keysym, false);
    // Modifiers are released in reverse order, after the key, so they cover the whole press.
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) server_.Key(*m, false);
    Sleep(2 * kPollMs);
}

int KestrinRun::WaitForExit(int timeoutMs) {
    if (pid_ <= 0) return -1;
    for (int waited = 0; waited < timeoutMs; waited += kPollMs / 2) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // Follows the shell convention: a program ended by SIGKILL (9) gives 137.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        Sleep(kPollMs / 2);
    }
    return -1;
}

std::string KestrinRun::ErrorOutput() const {
    // The file is opened anew on each call, so a call during the run returns what has been written
    // so far.
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ColourMask(const kestrin_test::XvfbDisplay::Shot& shot, int step) {
    std::string mask;
    // Samples the middle of each cell: with step 16 on a 1024x768 screen, x runs 8, 24 up to 1016,
    // giving 48 rows of 64 characters.
    for (int y = step / 2; y < shot.height; y += step) {
        for (int x = step / 2; x < shot.width; x += step) {
            const COLORREF c = shot.At(x, y);
            mask += IsRed(c) ? 'R' : IsBlue(c) ? 'B' : '.';
        }
        mask += '\n';
    }
    return mask;
}

std::string ReadGolden(const char* name) {
    std::ifstream in(std::string(KESTRIN_E2E_DATA_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void KeepScreen(kestrin_test::XvfbDisplay& server, const std::string& folder, const char* name) {
    if (!std::getenv("KESTRIN_E2E_KEEP")) return;
    const kestrin_test::XvfbDisplay::Shot shot = server.ScreenshotRoot();
    std::FILE* file = std::fopen((folder + "/" + name + ".ppm").c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "P6 %d %d 255\n", shot.width, shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const COLORREF c = shot.At(x, y);
            // PPM wants the bytes as red, green, blue, so the channels are taken out one by one
            // instead of writing the COLORREF as it lies in memory.
            const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            std::fwrite(rgb, 1, 3, file);
        }
    std::fclose(file);
}

}  // namespace kestrin_e2e
