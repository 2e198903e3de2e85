#include "editing/tests/support/editing_test.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "drawing/seams.h"
#include "editing/core/editing_seams.h"
#include "editing/core/translation_table.h"
#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/port.h"
#include "render/raster.h"
#include "tools/resource_compiler.h"
#include "tools/resource_map.h"

void EditingTest::SetUp() {
    InitRaster(600);
    nullPen_.handle = static_cast<HPEN>(GetStockObject(NULL_PEN));
    nullPen_.style = PS_NULL;
    hollowBrush_.handle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    hollowBrush_.hollow = true;
    // The port layer is given pointers to this fixture's own pen and brush, so TearDown has to
    // reset the structure before the fixture is destroyed.
    gPortResources = PortResources{};
    gPortResources.nullPen = &nullPen_;
    gPortResources.hollowBrush = &hollowBrush_;
    InitPortLayer();
    gPortStack = xStack{};
    seam::ClearRecordedAlerts();
    seam::ClearRecordedCursorIds();
    seam::ResetDefaultOptions();
    WinTestClearMessageBoxes();
    WinTestClearMessages();
    WinTestReleaseAllKeys();
    gUserBreak = 0;
    edState_ = std::make_unique<EdState>();
    gEdState = edState_.get();
    InstallEditingSeams();
    // Read last, so that whatever the set-up itself created belongs to the baseline.
    start_ = WinTestGetGdiCounts();
}

void EditingTest::TearDown() {
    UninstallEditingSeams();
    // The global is cleared before its owner frees the state, so it never dangles.
    gEdState = nullptr;
    edState_.reset();
    gEditingView = nullptr;
    gToolBox = nullptr;
    seam::CurrentLayerRefusesObjects = seam::DefaultCurrentLayerRefusesObjects;
    seam::SelectToolInToolbars = seam::DefaultSelectToolInToolbars;
    seam::EditorLeftButtonDown = seam::DefaultEditorLeftButtonDown;
    gUserBreak = 0;
    gTranslationTable.Free();
    gHitTolerance = 3.0;
    PopPensTo(-1);
    PopBrushesTo(-1);
    RestorePortState(PortState{-1, -1, 0});
    gCurrentPort = kNoPortRecord;
    gPortResources = PortResources{};
    // Read after the pops and the port restore, so what those release does not count as a leak.
    // The comparison is for equality: freeing too much fails as well.
    const WinTestGdiCounts end = WinTestGetGdiCounts();
    EXPECT_EQ(end.LiveObjects(), start_.LiveObjects());
    EXPECT_EQ(end.LiveDCs(), start_.LiveDCs());
    WinTestClearMessageBoxes();
    WinTestClearMessages();
    WinTestReleaseAllKeys();
    seam::ClearRecordedAlerts();
    seam::ClearRecordedCursorIds();
    seam::ResetDefaultOptions();
}

std::vector<std::string> EditingTest::MessageBoxTexts() {
    std::vector<std::string> texts;
    for (const WinTestMessageBoxRecord& box : WinTestMessageBoxes()) texts.push_back(box.text);
    return texts;
}

// Posting only queues the two messages; the window sees the key once the queue is dispatched.
void PostKeyPress(HWND window, int key) {
    PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    PostMessageA(window, WM_KEYUP, static_cast<WPARAM>(key), 0);
}

void ScriptAnswers(const std::vector<int>& answers) {
    for (int answer : answers) WinTestScriptMessageBoxAnswer(answer);
}

EditingResourceFile::EditingResourceFile(const std::string& source) { Open(rescomp::CompileResourceText(source)); }

EditingResourceFile::EditingResourceFile(std::int16_t listId, const std::vector<std::string>& items) {
    rescomp::RResourceEntry entry;
    entry.type = rescomp::FourCharCode("STR#");
    entry.id = listId;
    // The count goes first, high byte before low: 300 items give 1, 44.
    entry.data.push_back(static_cast<std::uint8_t>(items.size() >> 8));
    entry.data.push_back(static_cast<std::uint8_t>(items.size()));
    for (const std::string& item : items) {
        // One length byte precedes each item, so an item may hold at most 255 bytes; "AB" becomes
        // 2, 65, 66.
        entry.data.push_back(static_cast<std::uint8_t>(item.size()));
        entry.data.insert(entry.data.end(), item.begin(), item.end());
    }
    std::vector<rescomp::RResourceEntry> entries;
    entries.push_back(std::move(entry));
    Open(rescomp::WriteResourceMap(std::move(entries)));
}

void EditingResourceFile::Open(const std::vector<std::uint8_t>& map) {
    // Process id plus serial keeps the paths apart, both within a run and between test programs
    // running together.
    static int serial = 0;
    saved_ = gCurrentResourceFile;
    path_ = "/tmp/kestrin-editing-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".rsrc";
    // The temporary stream closes at the end of this statement, so the bytes are on file before it
    // is opened below.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
    file_ = OpenResourceFile(path_.c_str());
    EXPECT_NE(file_, nullptr) << path_;
    gCurrentResourceFile = file_;
}

// Each object restores the file that was current when it opened, so nested ones must end in
// reverse order.
EditingResourceFile::~EditingResourceFile() {
    CloseResourceFile(file_);
    gCurrentResourceFile = saved_;
    std::remove(path_.c_str());
}
