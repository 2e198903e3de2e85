// TToolbarView: a bar of tool and command buttons read from a TBAR resource.
//
// The buttons stand in sections (a gap of `spacing` between two sections);
// a section holds button groups, each either one button or a pop-out group
// of alternatives that shows its current one and offers the others in a
// tool menu (tool_tracking.h). A tool button selects a tool program-wide
// through the tool list (tool_list.h); a command button sends its menu
// command to the application's target.
//
// TBAR (big-endian): the name (a length byte and the text), an i16 count,
// then that many entries of tool (i16), key (i16, a character code),
// command (i16) and name (a length byte and the text). Tools -1, -2 and -3
// are markers: -1 ends the section, -2 opens a pop-out group, -3 closes it.
// Any other entry is a button whose icon suite is its tool number (tool +
// 50 the selected look). A button's command is -1 for a plain tool button,
// -2 for a tool button the enabling update leaves enabled, anything else a
// menu command.
//
// Every group holds at least one button once a TBAR is read: a marker that
// closes or ends something empty removes it, and the end of the resource
// closes an open group and section as -3 and -1 would.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "core/rstring.h"
#include "framework/views/view.h"

class RPort;
struct TToolIdList;

inline constexpr std::uint32_t kToolbarResourceType = FourCharCode("TBAR");
// The command of a button that is a tool button, and of one the enabling
// update leaves enabled.
inline constexpr std::int32_t kToolButtonCommand = -1;
inline constexpr std::int32_t kAlwaysEnabledToolCommand = -2;
// TBAR markers.
inline constexpr std::int16_t kEndSectionMarker = -1;
inline constexpr std::int16_t kBeginPopOutMarker = -2;
inline constexpr std::int16_t kEndPopOutMarker = -3;
// The suite of a button's selected look is its tool number + this.
inline constexpr std::int32_t kSelectedIconOffset = 50;
// The looks a button loads: plain and dimmed.
inline constexpr std::uint16_t kToolbarIconLooks = 5;
// Where a command button's command goes when no menu lists it: a hidden item
// in the menu of this CMNU keeps its enabled state in the menu set-up.
inline constexpr std::int16_t kHiddenToolCommandMenu = 128;
// The band layouts (the docking's layout modes).
inline constexpr std::int16_t kToolbarSideHorizontal = 2;
inline constexpr std::int16_t kToolbarSideVertical = 4;
// What a toolbar asks the target before the tool changes (command path only:
// the number is also a menu command of the drawing core), and what a local
// toolbar tells itself.
inline constexpr std::int32_t kCommandCanChangeTool = 1603;
inline constexpr std::int32_t kCommandLocalToolChanged = 1600;

// True for a menu command (neither -1 nor -2).
bool IsCommandCode(std::int32_t command);

struct TToolButton {
    std::int16_t tool = 0;
    std::int16_t key = 0;
    RString31 name;
    std::int32_t command = kToolButtonCommand;
    std::int32_t icon = 0;
    std::uint8_t enabled = 1;
};

struct TToolButtonGroup {
    // enabled 1, state 0, no buttons, tool 0, key 0, command -1, icon 0.
    void Reset();
    bool IsSingle() const { return buttons.empty(); }
    // With anyState false, only tool buttons (command -1 or -2) count.
    bool HoldsTool(std::int16_t tool, bool anyState) const;
    void SetCurrentTool(std::int16_t tool);
    std::int16_t CurrentTool() const { return own.tool; }
    // Of the alternative that is current; else the group's own fields.
    std::int32_t CurrentIcon() const;
    const RString& CurrentName() const;
    std::int16_t CurrentKey() const;
    // The alternatives; else 1 with a tool, 0 without.
    std::int32_t ButtonCount() const;
    // The alternative's flag, and the group's when that tool is current.
    void SetToolEnabled(std::int16_t tool, bool enabled);
    // Never for key 0, only in an enabled group: the first (enabled)
    // button with the key.
    bool FindByKey(std::int16_t key, std::int16_t& tool, std::int32_t& command) const;
    // The first fills the group's own fields; the second makes the array
    // of alternatives (a copy of the first, then itself); later ones append.
    void AddButton(std::int16_t tool, std::int16_t key, const RString& name, std::int32_t command, std::int32_t icon);
    // The alternative after the current one (wrapping) becomes current,
    // with its enabled flag.
    void CycleNext();
    // The alternative of a 1-based index; nil outside.
    const TToolButton* ButtonAt(std::int32_t index) const;

    RRect16 rect;
    std::uint8_t enabled = 1;
    std::uint8_t previousEnabled = 0;
    std::uint8_t state = 0;
    std::uint8_t previousState = 0;
    // Empty for a group of one button.
    std::vector<TToolButton> buttons;
    // The current button: its tool is the group's current tool.
    TToolButton own;
    // Whether a button was added (a pop-out group is empty until then).
    std::uint8_t hasButton = 0;
};

using TToolSection = std::vector<TToolButtonGroup>;

class TToolbarView : public RView {
public:
    TToolbarView() = default;
    // Leaves the toolbar list.
    ~TToolbarView() override;

    // ---- RView.
    // Takes clicks and is enabled; the TBAR id is the user value; LoadTBAR;
    // a toolbar that joins the tool list is appended to it.
    void AfterTreeRead(RDocument* document) override;
    // The layout (Layout), also as the docking's preferred size.
    void GetSize16(RPoint16& size, std::int32_t side, std::int32_t apply) override;
    bool PreferredSize(std::int16_t mode, RPoint16& size, bool apply) override;
    void DrawContent(const RRect& area) override;
    // Posts a button tracker for a group under the point of an undimmed view.
    bool MouseDown(RPoint point, REvent* event, RPoint16 extra) override;
    // The cursor, then the tip of the button under the point.
    void AdjustCursor(RPoint point, REvent* event) override;
    bool TakesMouse() override;
    bool ScalesSize() override { return false; }
    bool ScalesLocation() override { return false; }

    // ---- Its own.
    // The tool list's SelectTool; whether CurrentTool is now the tool.
    virtual bool TrySelectTool(std::int16_t tool);
    virtual void BeginEnableUpdate();
    virtual void EndEnableUpdate();
    virtual void SetToolEnabled(std::int16_t tool, bool enabled);
    virtual void SetToolState(std::int16_t tool, bool enabled, bool state);
    virtual bool JoinsToolList() { return true; }
    virtual void DrawButton(std::int16_t tool, TToolButtonGroup& group, bool selected, bool dimmed, std::int32_t icon);
    // tool_tracking.cpp.
    virtual void ShowToolMenu(TToolButtonGroup* group);
    // Asks the application's target with 1603 (the toolbar the source, the
    // new tool the data: ToolOfCommandData); a cancel refuses.
    virtual bool CanChangeTool(std::int16_t tool);

    // Reads TBAR `id` (0: none) after the sections there are; -5 when it is
    // missing; a read that fails keeps the entries read before it and goes on.
    void LoadTBAR(std::int32_t id, TToolIdList* collect);
    void AddEntry(std::int16_t tool, std::int16_t key, const RString& name, std::int32_t command, std::int32_t iconId,
                  TToolIdList* collect);
    // Lays the sections out for a side (4 vertical) within the size ({h
    // width, v height}; 0 takes the view's own); answers the size taken and,
    // with apply, stores the group rectangles and resizes the view.
    void Layout(std::int16_t side, RPoint16& size, bool apply);
    void ArrangeForSide(std::int16_t side);
    TToolButtonGroup* GroupAt(RPoint point);
    bool HoldsTool(std::int16_t tool, bool anyState) const;
    std::int16_t GetCurrentTool() const { return currentTool_; }
    std::int32_t ButtonCount() const;
    bool FindToolByKey(std::int16_t key, std::int16_t& tool, std::int32_t& command) const;
    TToolButtonGroup* CurrentToolGroup();
    // 1-based; 0 when no section holds it.
    std::int32_t SectionOfTool(std::int16_t tool) const;
    std::int16_t FirstTool() const;
    // This toolbar alone: every group holding the tool as a tool button makes
    // it current; the toolbar's tool is the tool when one did, else 0.
    bool SelectTool(std::int16_t tool, bool redraw);
    void ClearSections();
    void RedrawGroup(TToolButtonGroup& group, bool selected);
    void DrawPopOutMark(TToolButtonGroup& group, bool disabled);
    void ShowButtonTip(RPoint point);
    // " (K)" for a key (letters as capitals); nothing for key 0.
    static void ShortcutSuffix(RString& text, std::int16_t key);

    const RString& Name() const { return name_; }
    std::int32_t TbarId() const { return tbarId_; }
    bool IsVertical() const { return vertical_ != 0; }
    const std::vector<TToolSection>& Sections() const { return sections_; }
    std::vector<TToolSection>& Sections() { return sections_; }
    std::int16_t CellWidth() const { return cellWidth_; }
    std::int16_t CellHeight() const { return cellHeight_; }
    std::int16_t Spacing() const { return spacing_; }

protected:
    void SetCurrentToolField(std::int16_t tool) { currentTool_ = tool; }

private:
    // The -3 and -1 markers' closing steps.
    void CloseGroup();
    void CloseSection();
    TToolSection* CurrentSection();
    template <class Fn>
    void ForEachGroup(Fn&& fn);
    template <class Fn>
    void ForEachGroup(Fn&& fn) const;

    std::int32_t tbarId_ = 0;
    std::int16_t currentTool_ = 0;
    std::uint8_t vertical_ = 0;
    std::vector<TToolSection> sections_;
    // While a TBAR is read: indices of the current section and of the
    // current group in it (-1: none).
    std::int32_t currentSection_ = -1;
    std::int32_t currentGroup_ = -1;
    RString63 name_;
    std::int16_t cellWidth_ = 23;
    std::int16_t cellHeight_ = 21;
    std::int16_t spacing_ = 5;
    // Set once the tree is read: the toolbar takes clicks while enabled.
    std::uint8_t takesClicks_ = 0;
};

// A toolbar with a tool of its own: not in the tool list, its location
// scaled by dialog units; it tells itself (1600) of a change instead of
// asking the target.
class TLocalToolbarView : public TToolbarView {
public:
    bool ScalesLocation() override { return true; }
    bool TrySelectTool(std::int16_t tool) override;
    void BeginEnableUpdate() override {}
    void EndEnableUpdate() override {}
    bool JoinsToolList() override { return false; }
    bool CanChangeTool(std::int16_t tool) override;
};

// A toolbar class of its own for view resources; behaves as TToolbarView.
class TModuleToolView : public TToolbarView {};

// The new tool that a 1603 carries in its data.
std::int16_t ToolOfCommandData(void* data);
