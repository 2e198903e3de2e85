// The end-to-end harness: the real program started on a private X server in
// a fresh working folder, driven through XTEST as a person drives it, and
// looked at through screenshots turned into text masks.
//
//     KestrinRun run(server, folder, {"drawing.kst"});
//     run.WaitForWindow();
//     run.Keys({XK_Control_L}, XK_s);           // Ctrl+S
//     EXPECT_EQ(run.WaitForExit(), 0);
//
// Positions inside windows are to come from the View templates of
// kestrin.DTA, never typed twice (the tools' gestures bring the helper that
// reads them).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/winapi/tests/support/xvfb_fixture.h"

namespace kestrin_e2e {

// The program and its data file (build/<preset>/bin).
std::string ProgramPath();
std::string DataFilePath();
// A new folder under the build tree holding the program and its data file
// (hard links, else copies) and a link to the built plug-in folder: the
// program's folder is its working folder, where it keeps its preferences and
// defaults files. Empty on failure.
std::string MakeWorkingFolder(const char* name);

// One run of the program.
class KestrinRun {
public:
    // Starts the program on the server, in the folder, with the arguments.
    KestrinRun(kestrin_test::XvfbDisplay& server, const std::string& folder, const std::vector<std::string>& args);
    // Ends a program still running (SIGKILL).
    ~KestrinRun();
    KestrinRun(const KestrinRun&) = delete;
    KestrinRun& operator=(const KestrinRun&) = delete;

    bool Started() const { return pid_ > 0; }
    // Waits until the screen holds a window of the program and stays the
    // same between two looks; false after the timeout.
    bool WaitForWindow(int timeoutMs = 30000);
    // Waits until the screen's mask stays the same for a moment.
    bool WaitForStableScreen(int timeoutMs = 10000);
    // Looks at the screen until its colour mask (ColourMask, every `step`
    // pixels) is the one expected; answers the last mask seen.
    std::string WaitForMask(const std::string& expected, int step, int timeoutMs = 20000);
    // The pointer moved to the point first (keys go to the window under it).
    void PointAt(int x, int y);
    // A click of the button at a screen point.
    void ClickAt(int x, int y, int button = 1);
    // A drag with the button held from one screen point to another, in
    // steps, as a hand moves.
    void DragFromTo(int x0, int y0, int x1, int y1, int button = 1);
    // The modifiers held, the key pressed, held a moment and released, the
    // modifiers let go.
    void Keys(std::initializer_list<unsigned long> modifiers, unsigned long keysym);
    // The exit code; -1 when it did not end within the timeout (then killed),
    // 128 + the signal when a signal ended it.
    int WaitForExit(int timeoutMs = 20000);
    // What the program wrote to its standard error.
    std::string ErrorOutput() const;

private:
    kestrin_test::XvfbDisplay& server_;
    int pid_ = -1;
    std::string errorFile_;
};

// One character every `step` pixels of the screen: 'R' a red pixel, 'B' a
// blue one, '.' anything else; rows end with LF.
std::string ColourMask(const kestrin_test::XvfbDisplay::Shot& shot, int step);
// With KESTRIN_E2E_KEEP set, the screen as it is, kept in the folder as
// "<name>.ppm" to look at; nothing otherwise.
void KeepScreen(kestrin_test::XvfbDisplay& server, const std::string& folder, const char* name);
// The golden mask of that name in the test data; empty when missing.
std::string ReadGolden(const char* name);

}  // namespace kestrin_e2e
