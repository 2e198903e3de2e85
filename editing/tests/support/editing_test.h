// EditingTest: the fixture of the editing layer's tests. The port layer and
// the renderer are set up, alerts, message boxes, cursors and the message
// queue cleared, an editor state made current (gEdState, reset), the editing
// seams installed; at the end the seams go back to graphics' defaults, the
// state and the translation table are freed and the GDI object counts must
// be what they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/resource_file.h"
#include "editing/core/ed_state.h"
#include "platform/winapi/winapi_testing.h"
#include "render/pen_brush.h"

class EditingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts of the message boxes shown so far.
    static std::vector<std::string> MessageBoxTexts();

    std::unique_ptr<EdState> edState_;

private:
    xPen nullPen_;
    xBrush hollowBrush_;
    WinTestGdiCounts start_;
};

// ---- Keys ----

// Virtual keys held, as GetAsyncKeyState reports them, for the object's life.
class HeldKey {
public:
    explicit HeldKey(int key) : key_(key) { WinTestSetKeyDown(key_, true); }
    ~HeldKey() { WinTestSetKeyDown(key_, false); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    int key_;
};

// A key typed into the window: its key-down and key-up messages posted.
void PostKeyPress(HWND window, int key);

// The next message boxes answer these (IDOK, IDCANCEL ...), in order.
void ScriptAnswers(const std::vector<int>& answers);

// ---- Resource files ----

// A resource file compiled from the compiler's source form (or written from
// raw entries) into a temporary file, the current file for the object's life.
class EditingResourceFile {
public:
    explicit EditingResourceFile(const std::string& source);
    // A STR# list of that id holding the items as they are (any bytes).
    EditingResourceFile(std::int16_t listId, const std::vector<std::string>& items);
    ~EditingResourceFile();
    EditingResourceFile(const EditingResourceFile&) = delete;
    EditingResourceFile& operator=(const EditingResourceFile&) = delete;

private:
    void Open(const std::vector<std::uint8_t>& map);

    RResourceFile* saved_ = nullptr;
    RResourceFile* file_ = nullptr;
    std::string path_;
};
