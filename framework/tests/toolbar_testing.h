// What the toolbar tests share: TBAR sources and bytes, a window with
// toolbars in it over a resource file compiled for the test, a settable
// tick clock, and a text form of a toolbar's sections ("1 2|3/4": sections
// by "|", groups by blanks, a pop-out group's alternatives by "/").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/seams.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/toolbars/tool_list.h"
#include "framework/toolbars/toolbar_view.h"
#include "tools/resource_map.h"

namespace toolbar_testing {

struct REntry {
    std::int16_t tool = 0;
    char key = 0;
    std::int16_t command = -1;
    const char* name = "";
};

// A TBAR resource in the compiler's source form.
inline std::string TbarSource(std::int16_t id, const std::string& name, const std::vector<REntry>& entries) {
    std::string text = "resource 'TBAR' " + std::to_string(id) + " { name = \"" + name + "\" entries = [";
    for (const REntry& e : entries) {
        text += " (" + std::to_string(e.tool) + ", " + (e.key ? std::string("'") + e.key + "'" : std::string("0")) +
                ", " + std::to_string(e.command) + ", \"" + e.name + "\"),";
    }
    return text + " ] }\n";
}

// The same entries with tools alone.
inline std::vector<REntry> Tools(const std::vector<std::int16_t>& tools) {
    std::vector<REntry> entries;
    for (std::int16_t tool : tools) entries.push_back({tool, 0, -1, ""});
    return entries;
}

// TBAR bytes as they stand, for damaged data.
inline std::vector<std::uint8_t> TbarBytes(const std::string& name, std::int16_t count,
                                           const std::vector<REntry>& entries) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(name.size())};
    bytes.insert(bytes.end(), name.begin(), name.end());
    auto put = [&](std::int16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
        bytes.push_back(static_cast<std::uint8_t>(value));
    };
    put(count);
    for (const REntry& e : entries) {
        put(e.tool);
        put(e.key);
        put(e.command);
        bytes.push_back(static_cast<std::uint8_t>(std::string(e.name).size()));
        bytes.insert(bytes.end(), e.name, e.name + std::string(e.name).size());
    }
    return bytes;
}

inline rescomp::RResourceEntry TbarEntry(std::int16_t id, std::vector<std::uint8_t> data) {
    rescomp::RResourceEntry entry;
    entry.type = rescomp::FourCharCode("TBAR");
    entry.id = id;
    entry.data = std::move(data);
    return entry;
}

inline std::string Describe(const TToolbarView& toolbar) {
    std::string text;
    for (const TToolSection& section : toolbar.Sections()) {
        if (!text.empty()) text += "|";
        std::string groups;
        for (const TToolButtonGroup& group : section) {
            if (!groups.empty()) groups += " ";
            if (group.IsSingle()) {
                groups += std::to_string(group.CurrentTool());
                continue;
            }
            std::string alternatives;
            for (const TToolButton& button : group.buttons)
                alternatives += (alternatives.empty() ? "" : "/") + std::to_string(button.tool);
            groups += alternatives;
        }
        text += groups;
    }
    return text;
}

// The tick clock the test sets.
class RTestClock {
public:
    static inline std::uint32_t now = 1000;

private:
    static std::uint32_t Answer() { return now; }
    RSeamOverride<seam::CurrentTicksFn> ticks_{seam::CurrentTicks, Answer};
};

// A shown window (RWindowBed) with toolbars at its top-left over a resource
// file of the test's source; the toolbar list, the space tool, the shared
// icons and the look-and-feel are put back afterwards.
class RToolbarBed {
public:
    explicit RToolbarBed(const std::string& source) : resources(source) { bed.window->Show(); }
    explicit RToolbarBed(std::vector<rescomp::RResourceEntry> entries) : resources(std::move(entries)) {
        bed.window->Show();
    }
    ~RToolbarBed() {
        SetSpaceTool(0);
        InitLookAndFeel();
    }
    RToolbarBed(const RToolbarBed&) = delete;
    RToolbarBed& operator=(const RToolbarBed&) = delete;

    // A toolbar of class T in the window at the frame, TBAR `id` read and
    // joined to the list when the class joins it (as AfterTreeRead does).
    template <class T = TToolbarView>
    T* Add(std::int16_t id, const RRect& frame = {0, 0, 21, 300}) {
        auto* toolbar = new T;
        toolbar->SetIdentifier(RFourCharCode(FourCharCode("tool")));
        bed.window->AddSubview(toolbar);
        toolbar->MoveResize(frame, false);
        toolbar->LoadTBAR(id, nullptr);
        if (toolbar->JoinsToolList()) ToolbarList().Append(toolbar);
        RPoint16 size{static_cast<std::int16_t>(frame.right - frame.left),
                      static_cast<std::int16_t>(frame.bottom - frame.top)};
        toolbar->Layout(kToolbarSideHorizontal, size, true);
        return toolbar;
    }
    std::vector<std::string>& PortLog() const { return bed.Native()->port.log; }

    struct RIconCacheReset {
        ~RIconCacheReset() { DeleteSharedIconCache(); }
    } iconReset;
    window_testing::RWindowBed bed;
    RTemporaryResourceFile resources;
};

// The point in the middle of a group.
inline RPoint Middle(const TToolButtonGroup& group) {
    return {(group.rect.top + group.rect.bottom) / 2, (group.rect.left + group.rect.right) / 2};
}

}  // namespace toolbar_testing
