/*
 * Keeps a group of radio buttons to one choice and draws an etched frame with a title around them.
 * The choice is held as a subview identifier in selected_. It changes in two ways: a radio's
 * command arrives in ProcessCommand, which turns the siblings off, or an arrow key makes
 * MoveSelection choose a neighbour, set the hilites through Select and then send the same radio
 * command. The command is passed on in both cases, so handlers further along see a key choice as
 * they see a click. Titles come as text or from a string list.
 */
#include "framework/controls/group_view.h"

#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/controls/button.h"
#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"

KESTRIN_REGISTER_CLASS(RGroupView, "RGroupView");

namespace {

constexpr std::uint16_t kNoTitle = 65535;
constexpr std::uint16_t kLeftArrow = 28;
constexpr std::uint16_t kRightArrow = 29;
constexpr std::uint16_t kUpArrow = 30;
constexpr std::uint16_t kDownArrow = 31;
// One line, centred vertically, "&" marks the accelerator.
constexpr std::int16_t kGroupTitleOptions = 14;

bool IsRadio(RView* view) { return view && view->TypeCode() == kRadioTypeCode; }

}  // namespace

RGroupView::RGroupView() { SetCommandNumber(kGroupViewCommand); }

void RGroupView::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, std::uint16_t titleList, std::uint16_t titleIndex) {
    Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    titleList_ = titleList;
    titleIndex_ = titleIndex;
    if (titleList != kNoTitle) {
        RString255 title;
        FetchListString(title, static_cast<std::int16_t>(titleList), titleIndex);
        SetTitle(title, false);
    }
    REventHandler::SetEnabled(false);
}

void RGroupView::ReadViewFields(RResourceDataStream& stream) {
    RControl::ReadViewFields(stream);
    // The two numbers are read here rather than through ReadTitle, so an "&" in the title gives
    // the group no accelerator.
    stream.ReadBigEndianShort(titleList_).ReadBigEndianShort(titleIndex_);
    if (titleList_ < kNoTitle) {
        RString255 title;
        FetchListString(title, static_cast<std::int16_t>(titleList_), titleIndex_);
        SetTitle(title, false);
    }
}

// ---- The title -------------------------------------------------------------------------

void RGroupView::SetTitle(const RString& title, bool redraw) {
    // The hook runs while the old title is still in place. SetTitleFromList calls it too, so it
    // runs twice when that function fetches a text.
    TitleWillChange();
    // A title longer than the cluster keeps is cut.
    title_ = "";
    title_.Append(title);
    if (redraw) Invalidate();
}

void RGroupView::SetTitleFromList(std::uint16_t listId, std::uint16_t index, bool redraw) {
    TitleWillChange();
    titleList_ = listId;
    titleIndex_ = index;
    // With 65535 the text is not replaced here; only the two numbers change.
    if (listId != kNoTitle) {
        RString255 title;
        FetchListString(title, static_cast<std::int16_t>(listId), index);
        SetTitle(title, false);
    }
    if (redraw) Invalidate();
}

void RGroupView::DrawTitle(const RRect16& rect) {
    RPort* port = DrawingPort();
    const std::int16_t left = static_cast<std::int16_t>(rect.left + kGroupTitleInset);
    // The box is as wide as the text in the port's current font, which is why DrawContent sets the
    // font before it calls this.
    const RRect16 box{rect.top, left, static_cast<std::int16_t>(rect.top + kGroupTitleHeight),
                      static_cast<std::int16_t>(left + port->TextWidth(title_))};
    const RColorRGB16 background = BackgroundColor();
    port->FillRectColor(box, background.red, background.green, background.blue);
    const RLookAndFeel& look = LookAndFeel();
    port->SetForeColor(IsDimmed() ? look.dimmedStaticText : look.buttonText);
    port->DrawTextInRect(box, title_, 0, kGroupTitleOptions);
    // The normal text colour is put back so that a dimmed title does not colour what is drawn
    // next.
    port->SetForeColor(look.buttonText);
}

// ---- The selection ---------------------------------------------------------------------------

void RGroupView::Select(RFourCharCode code) {
    // Every subview gets a command, on for a matching identifier and off for the rest. If none
    // matches, all are told to go off and selected_ still takes the code. No radio command is sent
    // from here.
    for (std::int32_t i = 1; i <= SubviewCount(); ++i) {
        RView* view = SubviewAt(i);
        view->DispatchCommand(view->Identifier() == code ? kCommandHiliteOn : kCommandHiliteOff, this, nullptr);
    }
    selected_ = code;
}

void RGroupView::MoveSelection(bool backwards) {
    const std::int32_t count = SubviewCount();
    // The i-th subview of the walk, 1-based.
    auto at = [&](std::int32_t i) { return SubviewAt(backwards ? count + 1 - i : i); };
    std::int32_t current = 0;
    for (std::int32_t i = 1; i <= count && current == 0; ++i)
        if (at(i)->Identifier() == selected_) current = i;
    // Only the direct neighbour in the walk counts as the next radio. IsRadio takes a null view as
    // no radio.
    RView* candidate = current > 0 && IsRadio(at(current + 1)) ? at(current + 1) : nullptr;
    if (!candidate) {
        // Wrap: the first radio of the walk before the selected one (any, without a selection).
        const std::int32_t end = current > 0 ? current - 1 : count;
        for (std::int32_t i = 1; i <= end && !candidate; ++i)
            if (IsRadio(at(i))) candidate = at(i);
    }
    if (!candidate) return;
    // Hilites and selected_ are settled before the focus moves and the command goes out, so
    // handlers see the new choice.
    Select(candidate->Identifier());
    candidate->MakeTarget();
    ProcessCommand(kRadioCommand, candidate, nullptr);
}

// ---- The view's operations -----------------------------------------------------------------

void RGroupView::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    if (number == kRadioCommand) {
        auto* radio = dynamic_cast<RView*>(source);
        // Only a direct subview changes the group's choice. Its own hilite is left as the sender
        // set it, and the command is passed on whether or not it matched.
        if (radio && radio->Superview() == this) {
            for (std::int32_t i = 1; i <= SubviewCount(); ++i)
                if (SubviewAt(i) != radio) SubviewAt(i)->DispatchCommand(kCommandHiliteOff, this, nullptr);
            selected_ = radio->Identifier();
        }
    }
    RControl::ProcessCommand(number, source, data);
}

bool RGroupView::ProcessKeyDown(REvent& event) {
    switch (event.character) {
        case kUpArrow:
        // Arrow keys count as handled even when there is no radio to move to.
        case kLeftArrow: MoveSelection(true); return true;
        case kDownArrow:
        case kRightArrow: MoveSelection(false); return true;
        default: return RControl::ProcessKeyDown(event);
    }
}

void RGroupView::DrawContent(const RRect& area) {
    // A group without a title is framed only if its userLong is not 0.
    if (!title_.IsEmpty() || UserLong() != 0) {
        RPort* port = DrawingPort();
        port->SetFont(TextStyle());
        RRect content;
        ContentRect(content);
        RRect16 frame = LocalToPortRect(content);
        frame.Inset({1, 1});
        if (!title_.IsEmpty()) frame.top = static_cast<std::int16_t>(frame.top + kGroupTitleDrop);
        DrawEtchedFrame(*port, frame);
        // The title is drawn after the frame so that its background box covers the part of the top
        // line it crosses. It starts from the content's own top, not the lowered one.
        if (!title_.IsEmpty()) DrawTitle(LocalToPortRect(content));
    }
    RControl::DrawContent(area);
}
