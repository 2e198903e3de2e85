// TToolbarView: its groups, the TBAR reader, the layout, drawing and the
// enabling cycle. The tool menu and the tracker are tool_tracking.cpp.
#include "framework/toolbars/toolbar_view.h"

#include <algorithm>
#include <memory>

#include "core/failure_frames.h"
#include "core/object.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/documents/menu_bar.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/polygon.h"
#include "framework/platform/port.h"
#include "framework/toolbars/tool_list.h"
#include "framework/toolbars/tool_tracking.h"
#include "framework/windows/window.h"

// Reads a toolbar resource into sections of button groups, places the groups in cells, draws them
// and answers clicks, keys and tips. LoadTBAR feeds entries to AddEntry, Layout gives the groups
// their rectangles, and hit testing and drawing rely on those rectangles. currentTool_ is the
// selected tool, while a group's own button is the alternative it shows; SelectTool brings the two
// together. Enabling is a cycle: BeginEnableUpdate clears the groups, SetToolEnabled and
// SetToolState fill them in, and EndEnableUpdate invalidates the ones that changed.
KESTRIN_REGISTER_CLASS(TToolbarView, "TToolbarView");
KESTRIN_REGISTER_CLASS(TLocalToolbarView, "TLocalToolbarView");
KESTRIN_REGISTER_CLASS(TModuleToolView, "TModuleToolView");

namespace {

// These two command numbers mark a button that selects a tool; other numbers are sent as menu
// commands.
bool IsToolButtonCommand(std::int32_t command) {
    return command == kToolButtonCommand || command == kAlwaysEnabledToolCommand;
}

RRect ToRect(const RRect16& rect) {
    RRect out;
    out.SetFromRect16(rect);
    return out;
}

// A resource text into a shorter string, cut at its capacity.
// A command that no menu lists gets an item without text in the menu of
// CMNU 128 (the detached second bar's), so that the menu set-up keeps its
// enabled state. Without that menu nothing is added.
void AddHiddenCommand(std::int32_t command) {
    std::int16_t menuId = 0;
    RTryCatch([&] {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, kHiddenToolCommandMenu);
        std::uint16_t id = 0;
        stream->ReadBigEndianShort(id);
        menuId = static_cast<std::int16_t>(id);
    });
    // A failed read above leaves the menu number at 0, which skips the insertion.
    if (menuId > 0) InsertMenuItem(menuId, RString255(""), -1, command, true);
}

}  // namespace

bool IsCommandCode(std::int32_t command) { return !IsToolButtonCommand(command); }

// The tool number is the pointer's value itself, as CanChangeTool packs it; the pointer must not
// be dereferenced.
std::int16_t ToolOfCommandData(void* data) {
    return static_cast<std::int16_t>(reinterpret_cast<std::intptr_t>(data));
}

// ---- TToolButtonGroup -------------------------------------------------------------------

void TToolButtonGroup::Reset() {
    enabled = 1;
    state = 0;
    buttons.clear();
    own = TToolButton{};
    hasButton = 0;
}

// With anyState false only buttons that select tools count; with true a command button whose
// number equals the tool matches as well. A pop-out group is searched through its alternatives,
// not just the one on show.
bool TToolButtonGroup::HoldsTool(std::int16_t tool, bool anyState) const {
    if (IsSingle()) return own.tool == tool && (anyState || IsToolButtonCommand(own.command));
    return std::any_of(buttons.begin(), buttons.end(), [&](const TToolButton& button) {
        return button.tool == tool && (anyState || IsToolButtonCommand(button.command));
    });
}

void TToolButtonGroup::SetCurrentTool(std::int16_t tool) {
    // The group's own fields are those of its current button.
    for (const TToolButton& button : buttons)
        if (button.tool == tool) {
            own = button;
            enabled = button.enabled;
            return;
        }
    // Without a matching alternative, as in a single button, only the number changes; icon, name,
    // key and enabled state stay.
    own.tool = tool;
}

// Positions count from 1, as the cells of the tool menu do; 0 and positions past the end give
// null.
const TToolButton* TToolButtonGroup::ButtonAt(std::int32_t index) const {
    if (index < 1 || index > static_cast<std::int32_t>(buttons.size())) return nullptr;
    return &buttons[static_cast<std::size_t>(index - 1)];
}

namespace {

// Finds the alternative on show by its tool number. A single button has no alternatives and gives
// null, so the callers below fall back to the group's own fields.
const TToolButton* CurrentAlternative(const TToolButtonGroup& group) {
    for (const TToolButton& button : group.buttons)
        if (button.tool == group.own.tool) return &button;
    return nullptr;
}

}  // namespace

std::int32_t TToolButtonGroup::CurrentIcon() const {
    const TToolButton* button = CurrentAlternative(*this);
    return button ? button->icon : own.icon;
}

const RString& TToolButtonGroup::CurrentName() const {
    const TToolButton* button = CurrentAlternative(*this);
    return button ? button->name : own.name;
}

std::int16_t TToolButtonGroup::CurrentKey() const {
    const TToolButton* button = CurrentAlternative(*this);
    return button ? button->key : own.key;
}

std::int32_t TToolButtonGroup::ButtonCount() const {
    if (!IsSingle()) return static_cast<std::int32_t>(buttons.size());
    // A single group with tool number 0 counts as no button, which lets OpenToolbarWindow
    // recognise a toolbar that has nothing to show.
    return own.tool != 0 ? 1 : 0;
}

void TToolButtonGroup::SetToolEnabled(std::int16_t tool, bool on) {
    for (TToolButton& button : buttons)
        if (button.tool == tool) button.enabled = on ? 1 : 0;
    // The group's enabled state follows only the alternative on show. Disabling tool 12 while 11
    // shows changes just the entry for 12; SetCurrentTool carries that state to the group when 12
    // comes to the front.
    if (own.tool == tool) {
        own.enabled = on ? 1 : 0;
        enabled = own.enabled;
    }
}

bool TToolButtonGroup::FindByKey(std::int16_t key, std::int16_t& tool, std::int32_t& command) const {
    // Key 0 stands for no shortcut and never matches. A disabled group answers no key, even for an
    // alternative that is itself enabled.
    if (key == 0 || !enabled) return false;
    if (IsSingle()) {
        if (own.key != key) return false;
        tool = own.tool;
        command = own.command;
        return true;
    }
    for (const TToolButton& button : buttons)
        if (button.key == key && button.enabled) {
            tool = button.tool;
            command = button.command;
            return true;
        }
    return false;
}

void TToolButtonGroup::AddButton(std::int16_t tool, std::int16_t key, const RString& name, std::int32_t command,
                                 std::int32_t icon) {
    TToolButton button;
    button.tool = tool;
    button.key = key;
    AssignCut(button.name, name);
    button.command = command;
    button.icon = icon;
    button.enabled = 1;
    // The first button lives only in the group's own fields; the second makes the group a pop-out
    // and copies the first into the list before itself. Adding A, B and C gives an empty list,
    // then A B, then A B C, with A still on show.
    if (!hasButton) {
        own = button;
        hasButton = 1;
        return;
    }
    if (IsSingle()) buttons.push_back(own);
    buttons.push_back(button);
}

void TToolButtonGroup::CycleNext() {
    if (buttons.empty()) return;
    std::size_t next = 0;
    // The step wraps around: from the third of three alternatives, (2 + 1) % 3 is 0 and the first
    // comes up. If the tool on show is not in the list, the first is taken too.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].tool == own.tool) {
            next = (i + 1) % buttons.size();
            break;
        }
    own = buttons[next];
    enabled = buttons[next].enabled;
}

// ---- TToolbarView -----------------------------------------------------------------------

template <class Fn>
void TToolbarView::ForEachGroup(Fn&& fn) {
    for (TToolSection& section : sections_)
        for (TToolButtonGroup& group : section) fn(group);
}

template <class Fn>
void TToolbarView::ForEachGroup(Fn&& fn) const {
    for (const TToolSection& section : sections_)
        for (const TToolButtonGroup& group : section) fn(group);
}

// The list holds plain pointers, so a toolbar must leave it before its memory goes.
TToolbarView::~TToolbarView() { RemoveFromToolbarList(this); }

void TToolbarView::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    takesClicks_ = 1;
    REventHandler::SetEnabled(true);
    // The view's user value carries the number of the toolbar resource to load.
    tbarId_ = UserLong();
    LoadTBAR(tbarId_, nullptr);
    // The toolbar joins after its buttons are read, so a load that fails never lists it. An index
    // of 0 means it is not listed yet, which prevents a second entry.
    if (JoinsToolList() && ToolbarList().IndexOf(this) == 0) ToolbarList().Append(this);
}

bool TToolbarView::TakesMouse() { return takesClicks_ ? IsEnabled() : RView::TakesMouse(); }

// ---- Reading the TBAR -------------------------------------------------------------------

TToolSection* TToolbarView::CurrentSection() {
    // The open section and group are kept as indexes, with -1 for none, so they stay right when
    // the containers grow and move their elements.
    if (currentSection_ < 0 || currentSection_ >= static_cast<std::int32_t>(sections_.size())) return nullptr;
    return &sections_[static_cast<std::size_t>(currentSection_)];
}

void TToolbarView::CloseGroup() {
    // A group that got no button is dropped. This happens when the end marker directly follows the
    // begin marker, or when other toolbars already hold all of its tools.
    TToolSection* section = CurrentSection();
    if (section && currentGroup_ >= 0 && currentGroup_ < static_cast<std::int32_t>(section->size()) &&
        !(*section)[static_cast<std::size_t>(currentGroup_)].hasButton)
        section->erase(section->begin() + currentGroup_);
    currentGroup_ = -1;
}

void TToolbarView::CloseSection() {
    // A section cannot end inside a group: the group is closed first.
    CloseGroup();
    // An empty section is dropped as well, because Layout would still leave spacing for it.
    if (TToolSection* section = CurrentSection(); section && section->empty())
        sections_.erase(sections_.begin() + currentSection_);
    currentSection_ = -1;
}

void TToolbarView::LoadTBAR(std::int32_t id, TToolIdList* collect) {
    // Resource number 0 means no resource; the sections already there are left alone.
    if (id == 0) {
        tbarId_ = 0;
        return;
    }
    // Resource numbers are 16 bits wide. Without this check the cast below would turn 40000 into
    // -25536 and fetch another resource.
    if (id < -32768 || id > 32767) RaiseError(kErrNilPointer, 0);
    std::unique_ptr<RResourceHandle> handle = FetchResource(kToolbarResourceType, static_cast<std::int16_t>(id));
    RaiseIfNull(handle.get());
    RResourceStream stream(std::move(handle));
    currentSection_ = -1;
    currentGroup_ = -1;
    RGuarded(
        [&] {
            RString255 text;
            stream.ReadLengthPrefixedString(text);
            AdaptResourceString(text);
            // The name must be set before the entries are read, because AddEntry compares it with
            // the names of the other toolbars.
            AssignCut(name_, text);
            if (JoinsToolList())
                if (RWindow* window = OwningWindow()) window->SetTitle(name_);
            std::uint16_t count = 0;
            stream.ReadBigEndianShort(count);
            // The count is taken as signed, so a value of 0x8000 or more reads no entries.
            for (std::int32_t i = 0; i < static_cast<std::int16_t>(count); ++i) {
                // Markers are stored as complete entries, so all four fields are read for them
                // too; skipping one would put the rest of the stream out of step.
                std::uint16_t tool = 0, key = 0, command = 0;
                stream.ReadBigEndianShort(tool).ReadBigEndianShort(key).ReadBigEndianShort(command);
                stream.ReadLengthPrefixedString(text);
                AdaptResourceString(text);
                const auto toolNumber = static_cast<std::int16_t>(tool);
                // The tool number serves as the icon number too.
                AddEntry(toolNumber, static_cast<std::int16_t>(key), text, static_cast<std::int16_t>(command),
                         toolNumber, collect);
            }
        },
        [&](RFailureFrame& frame) {
            // What was read stays, whole: an open group or section is closed.
            CloseSection();
            RaiseError(frame.error, frame.message);
        });
    CloseSection();
    // Reached only after a complete read; a failed one keeps the former number.
    tbarId_ = id;
}

// Turns one resource entry into a marker action or a button. The entries 10, begin, 11, 12, end,
// 13, end of section give one section with three groups: 10 alone, a pop-out of 11 and 12, and 13
// alone.
void TToolbarView::AddEntry(std::int16_t tool, std::int16_t key, const RString& name, std::int32_t command,
                            std::int32_t iconId, TToolIdList* collect) {
    if (tool == kEndPopOutMarker) {
        CloseGroup();
        return;
    }
    if (tool == kBeginPopOutMarker) {
        // A group still open is closed first, as -3 would.
        CloseGroup();
        if (!CurrentSection()) {
            sections_.emplace_back();
            currentSection_ = static_cast<std::int32_t>(sections_.size()) - 1;
        }
        CurrentSection()->emplace_back();
        currentGroup_ = static_cast<std::int32_t>(CurrentSection()->size()) - 1;
        return;
    }
    if (tool == kEndSectionMarker) {
        CloseSection();
        return;
    }
    // Collected before the test below, so the caller's list also names tools that get no button
    // here because another toolbar holds them.
    if (collect) collect->tools.push_back(tool);
    if (JoinsToolList() && IsToolInOtherToolbar(name_, tool)) return;
    // The first button after a closed section opens a new one, and the group index is reset
    // because it belonged to the old section.
    if (!CurrentSection()) {
        sections_.emplace_back();
        currentSection_ = static_cast<std::int32_t>(sections_.size()) - 1;
        currentGroup_ = -1;
    }
    std::int32_t icon = iconId;
    // The button is added even if its icons cannot be loaded; it then keeps the given icon number,
    // and drawing leaves the cell empty.
    RTryCatch([&] {
        RIconSuiteCache& cache = GetSharedIconCache();
        cache.Load(iconId + kSelectedIconOffset, kToolbarIconLooks);
        icon = cache.Load(iconId, kToolbarIconLooks);
    });
    TToolSection& section = *CurrentSection();
    if (currentGroup_ >= 0 && currentGroup_ < static_cast<std::int32_t>(section.size())) {
        section[static_cast<std::size_t>(currentGroup_)].AddButton(tool, key, name, command, icon);
    } else {
        // Outside a pop-out each button becomes a group of its own. currentGroup_ stays -1, so the
        // next button does not join it.
        TToolButtonGroup group;
        group.AddButton(tool, key, name, command, icon);
        section.push_back(std::move(group));
    }
    if (IsCommandCode(command)) {
        RString255 text;
        if (!GetMenuCommandText(command, text)) AddHiddenCommand(command);
    }
    // A toolbar outside the shared list starts with its first real tool selected; a listed one
    // waits for the program-wide selection.
    if (!JoinsToolList() && currentTool_ == 0 && IsToolButtonCommand(command)) currentTool_ = tool;
    if (collect && collect->firstTool == 0 && IsToolButtonCommand(command)) collect->firstTool = tool;
}

// This destroys the groups, so pointers from GroupAt or CurrentToolGroup must not be used
// afterwards.
void TToolbarView::ClearSections() {
    sections_.clear();
    currentTool_ = 0;
    currentSection_ = -1;
    currentGroup_ = -1;
}

// ---- The layout -------------------------------------------------------------------------

void TToolbarView::GetSize16(RPoint16& size, std::int32_t side, std::int32_t apply) {
    Layout(static_cast<std::int16_t>(side), size, apply != 0);
}

bool TToolbarView::PreferredSize(std::int16_t mode, RPoint16& size, bool apply) {
    const RPoint16 before = size;
    Layout(mode, size, apply);
    // Answers whether the layout needs a size other than the one passed in.
    return !(before == size);
}

// Places the sections one after another from a pen at the top left and returns their bounding size
// in `size`. On entry `size` is the room offered, where a zero asks for the view's present measure
// and also decides the direction. The group rectangles are written only when the layout is
// applied.
void TToolbarView::Layout(std::int16_t side, RPoint16& size, bool apply) {
    bool vertical = side == kToolbarSideVertical;
    if (sections_.empty()) {
        size = {0, 0};
    } else {
        std::int32_t width = size.h;
        std::int32_t height = size.v;
        // No width offered makes the toolbar vertical and no height makes it horizontal. With both
        // zero the height test comes last, so the result is horizontal unless a section is too
        // wide.
        if (width == 0) {
            vertical = true;
            width = Size().h;
        }
        if (height == 0) {
            vertical = false;
            height = Size().v;
        }
        // A view that has no size yet is measured as one cell.
        if (width == 0) width = cellWidth_;
        if (height == 0) height = cellHeight_;
        const RPoint origin = LocalOrigin();
        const RRect area{origin.v, origin.h, origin.v + height, origin.h + width};
        // A section that cannot fit in one row turns the whole toolbar vertical: five cells of 24
        // need 120, too much for a width of 100.
        for (const TToolSection& section : sections_)
            if (static_cast<std::int32_t>(section.size()) * cellWidth_ > width) vertical = true;
        RPoint pen{0, 0};
        RRect all;
        bool first = true;
        for (TToolSection& section : sections_) {
            const auto count = static_cast<std::int32_t>(section.size());
            RRect rect;
            // A vertical layout is a single column that grows downward without checking the
            // height.
            if (vertical) {
                rect = {pen.v, pen.h, pen.v + count * cellHeight_, pen.h + cellWidth_};
            } else {
                rect = {pen.v, pen.h, pen.v + cellHeight_, pen.h + count * cellWidth_};
                // A section never splits across rows; at the row's start a
                // new row would only leave this one empty.
                if (pen.h > 0 && !area.ContainsPoint({rect.bottom - 1, rect.right - 1})) {
                    pen = {pen.v + cellHeight_ + spacing_, 0};
                    rect = {pen.v, pen.h, pen.v + cellHeight_, pen.h + count * cellWidth_};
                }
            }
            if (apply)
                for (std::int32_t i = 0; i < count; ++i) {
                    const RRect cell = vertical ? RRect{rect.top + i * cellHeight_, rect.left,
                                                        rect.top + (i + 1) * cellHeight_, rect.right}
                                                : RRect{rect.top, rect.left + i * cellWidth_, rect.bottom,
                                                        rect.left + (i + 1) * cellWidth_};
                    section[static_cast<std::size_t>(i)].rect = cell.ToRect16();
                }
            if (vertical)
                pen.v = rect.bottom + spacing_;
            else
                pen.h = rect.right + spacing_;
            all = first ? rect : all.Union(rect);
            first = false;
        }
        // The size comes from the rectangles, so the spacing after the last section is not
        // counted.
        size = {ClampToShort(all.right - all.left), ClampToShort(all.bottom - all.top)};
    }
    if (apply) {
        // Only a layout that is applied is the toolbar's; a proposal asked
        // about leaves it as it stands.
        vertical_ = vertical ? 1 : 0;
        SetSize({size.v, size.h}, false);
        Invalidate();
    }
}

// Offers 1000 along the chosen side, so that the sections can run on in one line, and lets Layout
// shrink that to what they use. For other sides the width is raised by 1 and so is not 0, which
// Layout would read as a vertical request.
void TToolbarView::ArrangeForSide(std::int16_t side) {
    const RPoint current = Size();
    RPoint16 size;
    if (side == kToolbarSideHorizontal)
        size = {1000, ClampToShort(current.v)};
    else if (side == kToolbarSideVertical)
        size = {ClampToShort(current.h), 1000};
    else
        size = {ClampToShort(current.h + 1), ClampToShort(current.v)};
    Layout(side, size, true);
}

// ---- Queries ----------------------------------------------------------------------------

TToolButtonGroup* TToolbarView::GroupAt(RPoint point) {
    // The clamp keeps a far-off point from wrapping into a 16-bit coordinate inside a button. A
    // point in the spacing between sections gives null.
    const RPoint16 p{ClampToShort(point.h), ClampToShort(point.v)};
    for (TToolSection& section : sections_)
        for (TToolButtonGroup& group : section)
            if (group.rect.ContainsPoint(p)) return &group;
    return nullptr;
}

bool TToolbarView::HoldsTool(std::int16_t tool, bool anyState) const {
    bool held = false;
    ForEachGroup([&](const TToolButtonGroup& group) { held = held || group.HoldsTool(tool, anyState); });
    return held;
}

std::int32_t TToolbarView::ButtonCount() const {
    std::int32_t count = 0;
    ForEachGroup([&](const TToolButtonGroup& group) { count += group.ButtonCount(); });
    return count;
}

// The first match in section order wins; the outputs are written only on a match.
bool TToolbarView::FindToolByKey(std::int16_t key, std::int16_t& tool, std::int32_t& command) const {
    for (const TToolSection& section : sections_)
        for (const TToolButtonGroup& group : section)
            if (group.FindByKey(key, tool, command)) return true;
    return false;
}

TToolButtonGroup* TToolbarView::CurrentToolGroup() {
    if (currentTool_ == 0) return nullptr;
    for (TToolSection& section : sections_)
        for (TToolButtonGroup& group : section)
            if (group.CurrentTool() == currentTool_) return &group;
    return nullptr;
}

std::int32_t TToolbarView::SectionOfTool(std::int16_t tool) const {
    // Sections are numbered from 1 here, which leaves 0 for a tool the toolbar does not hold.
    for (std::size_t i = 0; i < sections_.size(); ++i)
        for (const TToolButtonGroup& group : sections_[i])
            if (group.HoldsTool(tool, true)) return static_cast<std::int32_t>(i + 1);
    return 0;
}

std::int16_t TToolbarView::FirstTool() const {
    if (sections_.empty() || sections_.front().empty()) return 0;
    return sections_.front().front().CurrentTool();
}

// ---- Selection and the enabling cycle ---------------------------------------------------

bool TToolbarView::SelectTool(std::int16_t tool, bool redraw) {
    const std::int16_t old = currentTool_;
    bool held = false;
    if (tool != 0)
        ForEachGroup([&](TToolButtonGroup& group) {
            if (group.HoldsTool(tool, false)) {
                group.SetCurrentTool(tool);
                held = true;
            }
        });
    currentTool_ = held ? tool : 0;
    if (redraw)
        ForEachGroup([&](TToolButtonGroup& group) {
            const std::int16_t shown = group.CurrentTool();
            // Only groups showing the old or the new tool can change their look. Going from 11 to
            // 12 inside one pop-out redraws it through the new number, since 12 is already on show
            // by now.
            if (shown != 0 && (shown == old || shown == tool))
                RedrawGroup(group, group.state != 0 || (currentTool_ != 0 && shown == currentTool_));
        });
    return true;
}

bool TToolbarView::TrySelectTool(std::int16_t tool) {
    ::SelectTool(tool, true);
    // The program-wide selection above can be refused, so the answer comes from the tool that is
    // current afterwards.
    return CurrentTool() == tool;
}

// Saves what the groups show and switches them off, apart from those with the always-enabled
// command. A second call before EndEnableUpdate would overwrite the saved values with the cleared
// ones and lose the changes.
void TToolbarView::BeginEnableUpdate() {
    ForEachGroup([](TToolButtonGroup& group) {
        group.previousEnabled = group.enabled;
        group.previousState = group.state;
        group.state = 0;
        group.enabled = group.own.command == kAlwaysEnabledToolCommand ? 1 : 0;
    });
}

void TToolbarView::EndEnableUpdate() {
    Focus(true);
    ForEachGroup([&](TToolButtonGroup& group) {
        // Command buttons take their state from the menus, replacing what was set during the
        // cycle, so the menus must be set up before this runs.
        if (IsCommandCode(group.own.command)) group.enabled = IsMenuCommandEnabled(group.own.command) ? 1 : 0;
        // Only groups that differ from the saved values are invalidated, so an update that changes
        // nothing repaints nothing.
        if (group.enabled != group.previousEnabled || group.state != group.previousState)
            InvalidatePortRect(LocalToPortRect(ToRect(group.rect)));
    });
}

void TToolbarView::SetToolEnabled(std::int16_t tool, bool enabled) {
    ForEachGroup([&](TToolButtonGroup& group) {
        if (group.IsSingle()) {
            // A single button answers to its tool number or its command number, so callers can
            // enable command buttons by command.
            if (group.own.tool == tool || group.own.command == tool) {
                group.enabled = enabled ? 1 : 0;
                // This also takes the mark away; a button that should be marked needs SetToolState
                // afterwards.
                group.state = 0;
            }
        } else if (group.HoldsTool(tool, false)) {
            group.SetToolEnabled(tool, enabled);
        }
    });
}

// Sets the group as a whole, even when the tool is an alternative that is not on show; the
// alternatives' own enabled states do not change.
void TToolbarView::SetToolState(std::int16_t tool, bool enabled, bool state) {
    ForEachGroup([&](TToolButtonGroup& group) {
        if (group.HoldsTool(tool, true)) {
            group.enabled = enabled ? 1 : 0;
            group.state = state ? 1 : 0;
        }
    });
}

// Asks the application's target with a command that carries the tool number. A receiver refuses by
// raising a cancel; other errors pass through, and without an application the change is allowed.
bool TToolbarView::CanChangeTool(std::int16_t tool) {
    bool allowed = true;
    RGuarded(
        [&] {
            // The old tool is this toolbar's current one; the toolbar is the
            // source, so receivers that compare sources see an object.
            if (RApplication* application = Application())
                application->GetTarget()->DispatchCommand(kCommandCanChangeTool, this,
                                                          reinterpret_cast<void*>(static_cast<std::intptr_t>(tool)));
        },
        [&](RFailureFrame& frame) {
            if (!IsCancel(frame.error, frame.message)) RaiseError(frame.error, frame.message);
            allowed = false;
        });
    return allowed;
}

// ---- Drawing ----------------------------------------------------------------------------

void TToolbarView::DrawContent(const RRect& area) {
    RPort* port = DrawingPort();
    const RColorRGB16 background = BackgroundColor();
    // A pure white background gets separating lines along the left side and above each group.
    const bool grid = background.red == 0xFFFF && background.green == 0xFFFF && background.blue == 0xFFFF;
    const RRect16 portArea = LocalToPortRect(area);
    if (grid) port->DrawLine(portArea.left - 1, portArea.top, portArea.left - 1, portArea.bottom - 1);
    const RRect16 localArea = area.ToRect16();
    ForEachGroup([&](TToolButtonGroup& group) {
        // Groups outside the area being updated are skipped.
        if (group.rect.Intersection(localArea).IsEmpty()) return;
        if (grid) {
            const RRect16 r = LocalToPortRect(ToRect(group.rect));
            port->DrawLine(r.left - 1, r.top - 1, r.right, r.top - 1);
        }
        const bool dimmed = !group.enabled || IsDimmed();
        // A button looks selected when it was marked by SetToolState or shows the current tool;
        // SelectTool uses the same rule when it redraws.
        const bool selected = group.state != 0 || (currentTool_ != 0 && group.CurrentTool() == currentTool_);
        DrawButton(group.CurrentTool(), group, selected, dimmed, group.CurrentIcon());
        if (!group.IsSingle()) DrawPopOutMark(group, !group.enabled);
    });
}

void TToolbarView::DrawButton(std::int16_t, TToolButtonGroup& group, bool selected, bool dimmed, std::int32_t icon) {
    RPort* port = DrawingPort();
    port->ResetPen();
    if (icon == 0) return;
    RRect16 rect = LocalToPortRect(ToRect(group.rect));
    // The selected look is a separate icon at a fixed offset, which AddEntry loads together with
    // the plain one.
    const std::int32_t id = selected ? icon + kSelectedIconOffset : icon;
    // A look the resource file lacks draws nothing rather than failing the
    // whole window's update.
    RTryCatch([&] {
        RIconSuiteCache& cache = GetSharedIconCache();
        if (dimmed)
            cache.PlotVariant(*port, rect, id, kIconDisabled, false);
        else
            cache.PlotVariant1(*port, rect, id, false);
    });
}

// Draws the small corner triangle that marks a pop-out group. For a cell ending at 24, 24 its
// points are (16, 21), (21, 21) and (21, 16); its two outer edges are darker when enabled, and a
// light line runs just inside the slope.
void TToolbarView::DrawPopOutMark(TToolButtonGroup& group, bool disabled) {
    RPort* port = DrawingPort();
    const RRect16 r = LocalToPortRect(ToRect(group.rect));
    RTryCatch([&] {
        RPolygon triangle(3);
        triangle.Begin(r.right - 8, r.bottom - 3);
        triangle.AddPoint(r.right - 3, r.bottom - 3);
        triangle.AddPoint(r.right - 3, r.bottom - 8);
        port->FillPolygon(triangle, 0x8000, 0x8000, 0x8000);
        const std::uint16_t edge = disabled ? 0x8000 : 0x4000;
        port->SetPen(4, 0, 1, edge, edge, edge);
        port->MovePen(static_cast<std::int16_t>(r.right - 8), static_cast<std::int16_t>(r.bottom - 3));
        port->DrawLineTo(static_cast<std::int16_t>(r.right - 3), static_cast<std::int16_t>(r.bottom - 3));
        port->DrawLineTo(static_cast<std::int16_t>(r.right - 3), static_cast<std::int16_t>(r.bottom - 8));
        port->SetPen(4, 0, 1, 0xFF00, 0xFF00, 0xFF00);
        port->DrawLine(static_cast<std::int16_t>(r.right - 8), static_cast<std::int16_t>(r.bottom - 4),
                       static_cast<std::int16_t>(r.right - 4), static_cast<std::int16_t>(r.bottom - 8));
        port->ResetBrush();
        port->ResetPen();
    });
}

void TToolbarView::RedrawGroup(TToolButtonGroup& group, bool selected) {
    // Draws at once instead of waiting for an update, so a pressed button shows during tracking;
    // without focus nothing is drawn.
    if (!Focus(true)) return;
    DrawButton(group.CurrentTool(), group, selected, !group.enabled, group.CurrentIcon());
    if (!group.IsSingle()) DrawPopOutMark(group, !group.enabled);
}

// ---- Input ------------------------------------------------------------------------------

bool TToolbarView::MouseDown(RPoint point, REvent*, RPoint16) {
    // A disabled button still starts the tracker: it is not shown pressed, but a disabled pop-out
    // group can still open its menu.
    if (IsDimmed() || !GroupAt(point)) return false;
    PostCommand(new TToolButtonTracker(*this, point));
    return true;
}

void TToolbarView::AdjustCursor(RPoint point, REvent* event) {
    RView::AdjustCursor(point, event);
    ShowButtonTip(point);
}

void TToolbarView::ShowButtonTip(RPoint point) {
    TToolButtonGroup* group = GroupAt(point);
    if (!group) return;
    // The tip describes the alternative on show, with its name cut to the short string's capacity.
    RString63 text;
    AssignCut(text, group->CurrentName());
    ShortcutSuffix(text, group->CurrentKey());
    if (RApplication* application = Application())
        application->ShowToolTipFor(this, group->rect, text, seam::CurrentTicks());
}

void TToolbarView::ShortcutSuffix(RString& text, std::int16_t key) {
    if (key == 0) return;
    // Keys are stored in lower case but shown as capitals: 'v' adds " (V)". Other keys are shown
    // as they are.
    const auto code = static_cast<std::uint16_t>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
    text.Append(" (");
    text.AppendChar(code);
    text.Append(")");
}

// ---- The local toolbar ------------------------------------------------------------------

bool TLocalToolbarView::TrySelectTool(std::int16_t tool) {
    // Selecting tool 0 needs no permission, and the current tool is not asked about again. The
    // qualified call changes this toolbar alone and leaves the program-wide tool untouched.
    if (tool != GetCurrentTool() && (tool == 0 || CanChangeTool(tool))) TToolbarView::SelectTool(tool, true);
    return GetCurrentTool() == tool;
}

bool TLocalToolbarView::CanChangeTool(std::int16_t) {
    // Never refuses; it queues a command that announces the change with this toolbar as source. At
    // this moment currentTool_ is still the old tool, because TrySelectTool selects the new one
    // only after this returns.
    QueueCommand(new RCommandBase(kCommandLocalToolChanged, this, this));
    return true;
}
