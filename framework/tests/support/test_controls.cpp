/*
 * Simulates native controls and text edits in memory, so that tests can read what the framework
 * asked of them. The factories make doubles for the RTestControlDoubles object current at the
 * time; each double adds itself to that object's list and takes itself off when deleted, so the
 * object must outlive its doubles. Most calls change plain fields and log a line through Note,
 * which also counts calls made outside a window. A control's Track plays back the next scripted
 * entry by calling the owner, and text edits share the object's clipboard.
 */
#include "framework/tests/support/test_controls.h"

#include <algorithm>

#include "framework/controls/scroll_bar.h"
#include "framework/handlers/commands.h"
#include "framework/views/view.h"

namespace {

RTestControlDoubles* gCurrentDoubles = nullptr;

constexpr std::int16_t kCharWidth = 6;
constexpr std::int16_t kCaretHeight = 12;

std::string RectLine(const char* what, const RRect16& r) {
    return std::string(what) + " " + std::to_string(r.top) + " " + std::to_string(r.left) + " " +
           std::to_string(r.bottom) + " " + std::to_string(r.right);
}

}  // namespace

// ---- Native controls -----------------------------------------------------------------

RTestNativeControl::RTestNativeControl(RTestControlDoubles& doubles, RNativeWindow* into, std::int16_t controlKind,
                                       RView* controlOwner)
    : kind(controlKind), owner(controlOwner), window(into), doubles_(doubles) {
    doubles_.controls.push_back(this);
    ++doubles_.controlsMade;
}

RTestNativeControl::~RTestNativeControl() {
    auto& list = doubles_.controls;
    // Erasing this way keeps the order of the rest, so the list stays oldest first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ++doubles_.controlsDeleted;
}

void RTestNativeControl::Note(const std::string& line) {
    // PlaceInWindow does not come through here, so placing and parking are not counted as calls.
    if (!window) ++callsWhileParked;
    log.push_back(line);
}

void RTestNativeControl::Clamp() {
    // A native range may be given upside down for a moment; the value stays inside it then too.
    value = std::max(value, minimum);
    // With minimum 10 and maximum 0 a value of 5 becomes 10: the lower bound wins, as the upper
    // one is not taken below it.
    value = std::min(value, std::max(maximum, minimum));
}

void RTestNativeControl::Show() {
    shown = true;
    Note("show");
}

void RTestNativeControl::Hide() {
    // A native scroll bar stays shown.
    if (kind != 16) shown = false;
    Note("hide");
}

void RTestNativeControl::SetHilite(std::int16_t on) {
    hilite = on;
    Note("hilite " + std::to_string(on));
}

void RTestNativeControl::SetEnabled(bool on) {
    enabled = on;
    Note(on ? "enable" : "disable");
}

void RTestNativeControl::MoveTo(std::int16_t h, std::int16_t v) {
    position = {h, v};
    Note("move " + std::to_string(h) + " " + std::to_string(v));
}

void RTestNativeControl::Resize(std::int16_t width, std::int16_t height) {
    size = {width, height};
    Note("resize " + std::to_string(width) + " " + std::to_string(height));
}

void RTestNativeControl::SetMaximum(std::int16_t n) {
    maximum = n;
    Clamp();
    Note("maximum " + std::to_string(n));
}

void RTestNativeControl::SetMinimum(std::int16_t n) {
    minimum = n;
    Clamp();
    Note("minimum " + std::to_string(n));
}

void RTestNativeControl::SetTitle(const RString& text) {
    title = text;
    Note(std::string("title ") + text.CStr());
}

void RTestNativeControl::SetValue(std::int16_t n) {
    value = n;
    Clamp();
    // Logs the value after clamping, so 150 under a maximum of 100 gives "value 100"; SetMaximum
    // and SetMinimum log the number asked for.
    Note("value " + std::to_string(value));
}

void RTestNativeControl::SetVisible(bool on) {
    if (on) Show();
    else Hide();
}

void RTestNativeControl::Draw() { Note("draw"); }

void RTestNativeControl::Flash() { Note("flash"); }

void RTestNativeControl::PlaceInWindow(RNativeWindow* into) {
    window = into;
    placements.push_back(into ? "place" : "park");
}

void RTestNativeControl::Track(RPoint16 point) {
    Note("track " + std::to_string(point.h) + " " + std::to_string(point.v));
    if (doubles_.trackScript.empty()) return;
    // Copied before pop_front destroys the entry. It is used up here, so a scroll bar with an
    // empty range, which returns below, still spends it.
    const RTestTrack track = doubles_.trackScript.front();
    doubles_.trackScript.pop_front();
    auto* bar = dynamic_cast<RScrollBar*>(owner);
    // A scroll bar with an empty range does not track.
    if (bar && maximum == minimum) return;
    if (bar)
        for (std::int16_t part : track.parts) bar->HandleScrollPart(part);
    // Below zero means the thumb was not moved. The value is set without SetValue, so a thumb move
    // leaves no "value" line in the log.
    if (track.thumb >= 0) {
        value = static_cast<std::int16_t>(track.thumb);
        Clamp();
    }
    // The command goes out after the parts and the thumb, so the owner's handler finds the final
    // value.
    if (track.endPart && owner) owner->DispatchCommand(track.endPart, owner, nullptr);
    if (track.clicked && owner) owner->DispatchCommand(owner->GetCommandNumber(), owner, nullptr);
}

void RTestNativeControl::SetFocused(bool on) {
    focused = on;
    Note(on ? "focus" : "unfocus");
}

void RTestNativeControl::ProcessCommand(std::int16_t command) { Note("command " + std::to_string(command)); }

void RTestNativeControl::SetTextStyle(const RTextStyle& style) {
    textStyle = style;
    Note("style " + std::to_string(style.Size()));
}

void RTestNativeControl::Activate(bool on) { Note(on ? "activate" : "deactivate"); }

// ---- Text edits --------------------------------------------------------------------------

RTestTextEdit::RTestTextEdit(RTestControlDoubles& doubles, RView& owner, bool lines)
    : view(owner), multiLine(lines), doubles_(doubles) {
    doubles_.textEdits.push_back(this);
    ++doubles_.textEditsMade;
}

RTestTextEdit::~RTestTextEdit() {
    auto& list = doubles_.textEdits;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ++doubles_.textEditsDeleted;
}

void RTestTextEdit::Note(const std::string& line) {
    if (!window) ++callsWhileParked;
    log.push_back(line);
}

// Swaps the selected text for the new one and leaves the caret behind it. In "abcd" with the
// selection 3 to 1, min and max give 1 to 3, and putting "X" makes "aXd" with the caret at 2. The
// old text is kept first, as it is what undo puts back.
void RTestTextEdit::Replace(const std::string& with) {
    undoText_ = text;
    const auto from = static_cast<std::size_t>(std::min(selectionStart, selectionEnd));
    const auto to = static_cast<std::size_t>(std::max(selectionStart, selectionEnd));
    text.replace(from, to - from, with);
    selectionStart = selectionEnd = static_cast<std::int16_t>(from + with.size());
}

void RTestTextEdit::Track(RPoint16 point) { Note("track " + std::to_string(point.h) + " " + std::to_string(point.v)); }

void RTestTextEdit::Key(const REvent& event) {
    Note("key " + std::to_string(event.character));
    if (event.character == 8) {
        // With nothing selected, the character before the caret is selected first: "abc" with the
        // caret at 3 becomes the range 2 to 3, then "ab". At 0 there is nothing to take.
        if (selectionStart == selectionEnd && selectionStart > 0) --selectionStart;
        Replace("");
        return;
    }
    Replace(std::string(1, static_cast<char>(event.character)));
}

void RTestTextEdit::Draw(const RRect16& rect) { Note(RectLine("draw", rect)); }

void RTestTextEdit::SetText(const RString& value) {
    text = value.CStr();
    selectionStart = selectionEnd = static_cast<std::int16_t>(text.size());
    Note(std::string("text ") + value.CStr());
}

void RTestTextEdit::PlaceInWindow(RNativeWindow* into) {
    window = into;
    log.push_back(into ? "place" : "park");
}

void RTestTextEdit::SetActive(bool on) {
    active = on;
    Note(on ? "activate" : "deactivate");
}

void RTestTextEdit::SetSelection(std::int16_t start, std::int16_t end) {
    const auto length = static_cast<std::int16_t>(text.size());
    // Each end is clamped by itself, so a reversed selection stays reversed; 20 in a text of 5
    // becomes 5.
    selectionStart = std::clamp<std::int16_t>(start, 0, length);
    selectionEnd = std::clamp<std::int16_t>(end, 0, length);
    Note("select " + std::to_string(selectionStart) + " " + std::to_string(selectionEnd));
}

void RTestTextEdit::GetSelection(std::int16_t& start, std::int16_t& end) {
    start = selectionStart;
    end = selectionEnd;
}

void RTestTextEdit::SetTextStyle(const RTextStyle& style) { Note("style " + std::to_string(style.Size())); }

void RTestTextEdit::EditCommand(std::int16_t command) {
    Note("edit " + std::to_string(command));
    const auto from = static_cast<std::size_t>(std::min(selectionStart, selectionEnd));
    const auto to = static_cast<std::size_t>(std::max(selectionStart, selectionEnd));
    switch (command) {
        // Swapping keeps the present text as well, so a second undo brings it back.
        case 101: std::swap(text, undoText_); break;
        case 103:
            // The copy has to come before Replace, which takes the selected text away.
            doubles_.clipboard = text.substr(from, to - from);
            Replace("");
            break;
        case 104: doubles_.clipboard = text.substr(from, to - from); break;
        case 105: Replace(doubles_.clipboard); break;
        case 106: Replace(""); break;
        default: break;
    }
}

void RTestTextEdit::CaretRect(RRect16& rect) {
    const RRect16 frame = view.PortExtentRect();
    // The caret follows the selection's end: with the frame's left at 10 and the end at 3 it
    // starts at 10 + 6 * 3 = 28 and ends at 30.
    const auto left = static_cast<std::int16_t>(frame.left + kCharWidth * selectionEnd);
    rect = {frame.top, left, static_cast<std::int16_t>(frame.top + kCaretHeight), static_cast<std::int16_t>(left + 2)};
}

// ---- The factories ---------------------------------------------------------------------------

RTestControlDoubles::RTestControlDoubles() : previous_(gCurrentDoubles) {
    gCurrentDoubles = this;
    // Room kept from the start, so that making and deleting a control leaves the memory as it was.
    controls.reserve(256);
    textEdits.reserve(256);
}

// An object made during another's life hands back to it, so they have to end in reverse order.
RTestControlDoubles::~RTestControlDoubles() { gCurrentDoubles = previous_; }

RTestControlDoubles* RTestControlDoubles::Current() { return gCurrentDoubles; }

// Compares owner pointers; when several controls share an owner, the oldest is found.
RTestNativeControl* RTestControlDoubles::ControlOf(const RView* owner) const {
    for (RTestNativeControl* control : controls)
        if (control->owner == owner) return control;
    return nullptr;
}

RTestTextEdit* RTestControlDoubles::TextEditOf(const RView* owner) const {
    for (RTestTextEdit* edit : textEdits)
        if (&edit->view == owner) return edit;
    return nullptr;
}

RNativeControl* RTestControlDoubles::NewControl(RNativeWindow* window, const RRect16& portRect, const RString& title,
                                                std::int16_t hilite, std::int16_t value, std::int16_t minimum,
                                                std::int16_t maximum, std::int16_t kind, RView* owner) {
    RTestControlDoubles* doubles = gCurrentDoubles;
    if (!doubles || doubles->refuseControls) return nullptr;
    // A kind outside this list gets nil, the same answer as a refusal.
    if (kind != 0 && kind != 1 && kind != 2 && kind != 16 && kind != 1016) return nullptr;
    // Made as the native layer makes them: in the window when there is one,
    // then parked until the framework brackets an operation.
    auto* control = new RTestNativeControl(*doubles, nullptr, kind, owner);
    // The fields are filled in directly, not through the setters, so the start values are neither
    // logged nor clamped, and the control stays hidden until Show.
    control->title = title;
    control->hilite = hilite;
    control->minimum = minimum;
    control->maximum = maximum;
    control->value = value;
    control->position = {portRect.left, portRect.top};
    control->size = {static_cast<std::int16_t>(portRect.right - portRect.left),
                     static_cast<std::int16_t>(portRect.bottom - portRect.top)};
    control->log.push_back(window ? "made in window" : "made");
    return control;
}

RTextEdit* RTestControlDoubles::NewTextEdit(RView& view, bool multiLine, bool) {
    RTestControlDoubles* doubles = gCurrentDoubles;
    if (!doubles || doubles->refuseTextEdits) return nullptr;
    return new RTestTextEdit(*doubles, view, multiLine);
}

// With no object current the answer is 32, the same as the field's default.
std::uint32_t RTestControlDoubles::BlinkTicks() { return gCurrentDoubles ? gCurrentDoubles->caretBlinkTicks : 32; }
