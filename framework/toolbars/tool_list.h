// The program-wide tool: every toolbar of the toolbar list shows the same
// tool selected (or none), and these operations ask for, change, enable and
// mark tools. TToolKeyBehavior selects tools by their letter keys and
// spring-loads them; OpenToolbarWindow opens a toolbar in the docked window
// of View 10000.
//
// Tool 0 is no tool. The tool override is set only while AskToolChange asks
// the target, so that CurrentTool answers the new tool during the call.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ptr_list.h"
#include "framework/handlers/behavior.h"

class RString;
class TToolbarView;

inline constexpr std::int16_t kToolbarWindowViewId = 10000;

// The tools a TBAR read named, and its first tool button's tool.
struct TToolIdList {
    std::vector<std::int32_t> tools;
    std::int16_t firstTool = 0;
};

// The toolbars that share the program-wide tool, made on first use.
extern RPtrList* gToolbarList;
RPtrList& ToolbarList();
void CreateToolbarList();
// Takes the toolbar out of the list (its destructor).
void RemoveFromToolbarList(TToolbarView* toolbar);

std::int16_t CurrentTool();
// Nothing when a tool other than 0 is refused; then every listed toolbar
// shows the tool or nothing.
void SelectTool(std::int16_t tool, bool redraw);
// The target's ProcessToolChange(old, new) under the override; a cancel
// refuses; without a target the change is allowed.
bool AskToolChange(std::int16_t tool);
void SetToolEnabled(std::int16_t tool, bool enabled);
void SetToolState(std::int16_t tool, bool enabled, bool state);
void BeginToolEnableUpdate();
void EndToolEnableUpdate();
bool FindToolByKey(std::int16_t key, std::int16_t& tool, std::int32_t& command);
// The two names agree up to the end of either or a colon in either.
bool SameToolbarName(const RString& a, const RString& b);
bool HasSiblingToolbar(TToolbarView* toolbar);
bool IsToolInOtherToolbar(const RString& name, std::int16_t tool);
void SetSpaceTool(std::int16_t tool);
std::int16_t SpaceTool();
// No operation shows the toolbars: false.
bool ToolbarsShown();

// The toolbar of TBAR `id` in a new window of View 10000 (subview `tool`),
// laid out for a vertical band and docked at the top; a sibling by name or
// a toolbar without buttons drops its window. Answers the tools read (the
// caller's).
TToolIdList* OpenToolbarWindow(std::int16_t id);
// The same, for the program's start (the list is not kept).
void PreloadToolbar(std::int16_t id);
// The toolbar that the toolbar behavior pops up: only kept.
void SetPopupToolbarId(std::int16_t id);
std::int16_t PopupToolbarId();

class TToolKeyBehavior final : public RBehavior {
public:
    bool ProcessControlKey(REvent& event) override;
    bool ProcessKeyDown(REvent& event) override;
    bool ProcessKeyUp(REvent& event) override;
    void SelectToolByKey(REvent& event, std::int16_t tool);
    std::int16_t RememberedTool() const { return remembered_; }

private:
    std::int16_t remembered_ = 0;
};
