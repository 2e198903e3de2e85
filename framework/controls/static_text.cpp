/*
 * Shows a text in a view and, in the editable kind, lets the user change it through a platform
 * text edit. The static text keeps its string with parameter markers in it and expands them at
 * each draw from four texts shared by the whole program. The editable field holds two copies, the
 * stored text and the one in the text edit: SetText writes both, typing changes the edit, and
 * SyncText carries it back when the field stops being the target. Calls into the edit are
 * bracketed by an attachment to the native window. Too long a text is reported by a posted alert
 * command, and the field returns to its stored text.
 */
#include "framework/controls/static_text.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/documents/document_services.h"
#include "framework/handlers/application.h"
#include "framework/platform/alerts.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"
#include "framework/views/key_codes.h"
#include "framework/views/view_text.h"

KESTRIN_REGISTER_CLASS(RStaticText, "RStaticText");
KESTRIN_REGISTER_CLASS(REditText, "REditText");

namespace {

// Shared by all static texts. A new set shows at a view's next draw, because SetParameterTexts
// invalidates nothing.
RString31 gParameterTexts[4];

// Keys a field always leaves to the view.
constexpr std::int16_t kSelectAllEnd = 32767;
constexpr std::int16_t kUnlimitedLength = 32767;

// Brackets calls into a field's text edit: attached to the view's native
// window for the call, parked again after it.
class RTextEditAttachment {
public:
    RTextEditAttachment(RTextEdit& edit, RView& view) : edit_(edit) { edit_.PlaceInWindow(view.NativeWindow()); }
    // Parks the edit whatever its state was before, so the end of an inner bracket also parks it
    // for an outer one that is still open. Methods that bracket themselves are therefore best
    // called before a bracket opens or after it closes.
    ~RTextEditAttachment() { edit_.PlaceInWindow(nullptr); }
    RTextEditAttachment(const RTextEditAttachment&) = delete;
    RTextEditAttachment& operator=(const RTextEditAttachment&) = delete;

private:
    RTextEdit& edit_;
};

// Units that know an item only as a view (a progress display, a dialog's
// name field) reach its text through the views' text slots.
bool TextOfView(RView& view, RString& text) {
    auto* field = dynamic_cast<RStaticText*>(&view);
    if (!field) return false;
    field->GetText(text);
    return true;
}

void SetTextOfView(RView& view, const RString& text, bool redraw) {
    if (auto* field = dynamic_cast<RStaticText*>(&view)) field->SetText(text, redraw);
}

// Initialising this constant is what fills the slots, during static initialisation; its value is
// not read.
const bool gViewTextSlotsFilled = [] {
    ViewTextSlots().get = TextOfView;
    ViewTextSlots().set = SetTextOfView;
    return true;
}();

}  // namespace

// ---- RStaticText ------------------------------------------------------------------------

RStaticText::RStaticText() { SetCommandNumber(kStaticTextCommand); }

// The superview may be nil, and the text then has no document. It ends up disabled, as a plain
// label takes no input; REditText::Initialize enables itself again afterwards.
void RStaticText::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                             std::int32_t vertical, std::uint16_t listId, std::uint16_t index) {
    Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    TakeListText(listId, index);
    REventHandler::SetEnabled(false);
}

// Replaces "^0" to "^3" one marker after the other. A parameter may bring in a later marker but
// not an earlier one: if text 0 holds "^1", the next pass expands it, while a "^0" inside text 1
// stays as it is.
void RStaticText::ExpandParameters(RString& text) {
    for (int n = 0; n < 4; ++n) {
        const char marker[3] = {'^', static_cast<char>('0' + n), 0};
        const RString31 key(marker);
        const RString& replacement = gParameterTexts[n];
        // One pass: the search goes on behind the text put in, so a
        // parameter that holds its own marker is not expanded again.
        std::int32_t at = text.Find(key, 1);
        while (at != 0) {
            text.Delete(at, 2);
            if (!replacement.IsEmpty()) {
                const std::int32_t before = text.Length();
                // A failed insertion is swallowed here, and the unchanged length tells the code
                // below about it. The marker has been deleted by then, so the text ends up without
                // it.
                RGuarded([&] { text.Insert(replacement, at); }, [](RFailureFrame&) {});
                // A fixed text too short for the parameter stops expanding.
                if (text.Length() == before) return;
            }
            const std::int32_t next = at + replacement.Length();
            // The text put in reached the end, so there is nothing left to search for this marker;
            // the loop goes on with the next one.
            if (next > text.Length()) break;
            at = text.Find(key, next);
        }
    }
}

void RStaticText::SetWraps(bool on, bool redraw) {
    wraps_ = on ? 1 : 0;
    if (redraw) Invalidate();
}

void RStaticText::SetJustification(std::int16_t justification, bool redraw) {
    justification_ = justification;
    if (redraw) Invalidate();
}

void RStaticText::SetText(const RString& text, bool redraw) {
    // An equal text stops here, before TextWillChange and the redraw.
    if (StringsEqual(text, text_)) return;
    TextWillChange();
    text_ = text;
    if (redraw && HasVisibleArea()) {
        RRect content;
        GetContentRect(content);
        // Erased explicitly, because a text whose erase option is off would otherwise be drawn
        // over the old characters.
        EraseArea(LocalToPortRect(content));
        DrawTree(Extent());
    }
}

void RStaticText::SetTextFromList(std::uint16_t listId, std::uint16_t index, bool redraw) {
    TextWillChange();
    TakeListText(listId, index);
    if (redraw) Invalidate();
}

// The id and index are remembered even for kNoTextList, which leaves the current text alone.
void RStaticText::TakeListText(std::uint16_t listId, std::uint16_t index) {
    listId_ = listId;
    listIndex_ = index;
    if (listId == kNoTextList) return;
    RString255 text;
    FetchListString(text, static_cast<std::int16_t>(listId), index);
    SetText(text, false);
}

void RStaticText::SetParameterTexts(const RString& p0, const RString& p1, const RString& p2, const RString& p3) {
    const RString* texts[4] = {&p0, &p1, &p2, &p3};
    for (int n = 0; n < 4; ++n) {
        // Longer texts keep their first 31 bytes.
        gParameterTexts[n].AssignBytes(texts[n]->CStr(), std::min<std::int32_t>(texts[n]->Length(), 31));
    }
}

void RStaticText::DrawContent(const RRect& area) {
    RHeapString text;
    // Works on a copy, so the stored text keeps its markers and can be expanded again with other
    // parameters at the next draw.
    RStaticText::GetText(text);
    ExpandParameters(text);
    RPort* port = DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    port->SetForeColor(IsDimmed() ? look.dimmedStaticText : look.buttonText);
    std::int16_t options = 0;
    if (erases_) options |= 1;
    if (!wraps_) options |= 2 | 4;
    if (showsAccelerator_) options |= 8;
    RRect content;
    ContentRect(content);
    port->DrawTextInRect(LocalToPortRect(content), text, justification_, options);
    RControl::DrawContent(area);
}

// The text acts as the label of its first subview: its accelerator sends that subview's command
// and then makes it the target. Without a subview, or with a disabled or dimmed one, the answer is
// false and the key remains unhandled.
bool RStaticText::TryAccelerator(std::uint16_t character) {
    if (Accelerator() == 0 || character != Accelerator() || SubviewCount() == 0) return false;
    RView* first = SubviewAt(1);
    if (!first->IsEnabled() || first->IsDimmed()) return false;
    first->ProcessCommand(first->GetCommandNumber(), first, nullptr);
    first->MakeTarget();
    return true;
}

void RStaticText::ReadViewFields(RResourceDataStream& stream) {
    RControl::ReadViewFields(stream);
    stream.ReadByte(wraps_).ReadByte(erases_);
    std::uint16_t raw = 0;
    stream.ReadBigEndianShort(raw);
    // The alignment is stored as a signed 16-bit number, hence the cast: 0xFFFF reads as -1,
    // right. A number outside the four known ones fails the read.
    switch (static_cast<std::int16_t>(raw)) {
        case 0:
        case -2: justification_ = kJustifyLeft; break;
        case 1: justification_ = kJustifyCentre; break;
        case -1: justification_ = kJustifyRight; break;
        default: RaiseError(kErrGeneral, 0);
    }
    // The title pair, as ReadTitle reads it, keeping the id and index too.
    stream.ReadBigEndianShort(listId_).ReadBigEndianShort(listIndex_);
    RString255 title;
    if (listId_ != kNoTextList) FetchListString(title, static_cast<std::int16_t>(listId_), listIndex_);
    TakeAcceleratorFrom(title);
    text_ = title;
}

// ---- REditText ---------------------------------------------------------------------------

REditText::REditText() { SetWantsFocus(true); }

REditText::~REditText() {
    delete textEdit_;
    textEdit_ = nullptr;
}

// Builds the edit anew from the view's stored text, style and dimmed state. Whatever was typed
// since the last SyncText is lost with the old edit, and multiLine_ must be set beforehand. If the
// platform gives no edit, the pointer stays nil, which the other methods check for.
void REditText::MakeTextEdit() {
    delete textEdit_;
    // Cleared before the new edit is requested, so a failure there cannot leave a pointer to the
    // deleted one.
    textEdit_ = nullptr;
    textEdit_ = seam::NewPlatformTextEdit(*this, multiLine_ != 0, false);
    if (!textEdit_) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->SetTextStyle(TextStyle());
    textEdit_->SetText(StoredText());
    textEdit_->SetEnabled(!IsDimmed());
}

// Must be called on a field made with new: a failure in the guarded part deletes the field and
// raises the error again, so the caller must not touch it afterwards.
void REditText::Initialize(RView* superview, RPoint location, RPoint size, std::int16_t maximumLength) {
    RStaticText::Initialize(superview, location, size, kSizeStored, kSizeStored, kNoTextList, 0);
    RGuarded(
        [&] {
            auto* frame = new RFrameDrawer;
            // The drawer belongs to the field once AddDrawer has succeeded. Until then a failure
            // has to delete it here, before the outer handler deletes the field.
            RGuarded([&] { AddDrawer(frame, kFrameDrawerPhase, false); },
                     [&](RFailureFrame& failure) {
                         delete frame;
                         RaiseError(failure.error, failure.message);
                     });
            maximumLength_ = maximumLength;
            RRect margins = Margins();
            margins.Inset({-2, -2});
            SetMargins(margins, false);
            REventHandler::SetEnabled(true);
            // Last, since it takes over the style and dimmed state as they stand.
            MakeTextEdit();
        },
        [&](RFailureFrame& failure) {
            delete this;
            RaiseError(failure.error, failure.message);
        });
}

void REditText::ReadViewFields(RResourceDataStream& stream) {
    RStaticText::ReadViewFields(stream);
    if (SizeDeterminer(0) == kSizeFromFrame) {
        // The standard field height, centred where the field was placed.
        const RLookAndFeel& look = LookAndFeel();
        const std::int32_t height = look.editFieldHeight;
        RPoint location = Location();
        RPoint size = Size();
        // Half the difference moves the top so that the middle stays put: a field placed 20 high
        // with a standard height of 16 moves down by 2. A standard height above the placed one
        // moves it up.
        location.v += (size.v - height) / 2;
        size.v = height;
        SetFrameFields(location, size);
        // The base version is enough, because the text edit is created further down and takes its
        // style from the view then.
        RControl::SetTextStyle(look.systemTextStyle);
        const std::int32_t inset = look.threeD ? (height > 16 ? 3 : 1) : (height >= 16 ? 2 : 1);
        SetMargins({inset, inset, inset, inset}, false);
    }
    std::uint16_t length = 0;
    stream.ReadBigEndianShort(length);
    // Zero and negative lengths mean no limit beyond what 16 bits can hold.
    maximumLength_ = static_cast<std::int16_t>(length) <= 0 ? kUnlimitedLength : static_cast<std::int16_t>(length);
    const std::uint32_t options = static_cast<std::uint32_t>(stream.ReadBigEndianInt32());
    multiLine_ = (options & kEditMultiLineOption) ? 1 : 0;
    // Has to follow the options, as the multi-line flag is passed to the new edit.
    MakeTextEdit();
    if (!multiLine_) EnsureFrameDrawer();
}

// Without a text edit both ends are 0, an empty selection at the start.
void REditText::GetSelection(std::int16_t& start, std::int16_t& end) {
    start = end = 0;
    if (!textEdit_) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->GetSelection(start, end);
}

// Does nothing for a field that is hidden or cannot take the drawing focus. The end 32767 stands
// for the whole text, whatever its length.
void REditText::Activate(bool on) {
    if (!textEdit_ || !IsShownInTree() || !Focus(false)) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->SetActive(on);
    textEdit_->SetSelection(0, kSelectAllEnd);
}

void REditText::SetSelection(std::int16_t start, std::int16_t end, bool redraw) {
    if (!textEdit_) return;
    if (redraw && !Focus(false)) return;
    RTextEditAttachment attach(*textEdit_, *this);
    // The end is limited to the present length and the start to 0, so callers may pass positions
    // beyond either end. The length has to be asked for inside the attachment.
    end = std::min(end, textEdit_->TextLength());
    start = std::max<std::int16_t>(start, 0);
    textEdit_->SetSelection(start, end);
}

void REditText::SyncText() {
    // GetText leaves its argument untouched without an edit, so going on would overwrite the
    // stored text with an empty one.
    if (!textEdit_) return;
    RHeapString text;
    GetText(text);
    StoreText(text);
}

// A text of exactly the maximum length is still valid.
std::int16_t REditText::FindInvalidCode() {
    if (!textEdit_) return kValid;
    RTextEditAttachment attach(*textEdit_, *this);
    return textEdit_->TextLength() > maximumLength_ ? kInvalidTooLong : kValid;
}

void REditText::AfterTreeRead(RDocument* document) {
    RStaticText::AfterTreeRead(document);
    // Idling at half the blink time lets the caret change on time: 30 ticks give a call every 15.
    // The lower bound of 1 covers a blink time of 0 or 1, where the division gives 0.
    SetIdleFrequency(std::max<std::int32_t>(1, static_cast<std::int32_t>(seam::CaretBlinkTicks() / 2)));
}

bool REditText::Idle(std::int16_t phase) {
    if (phase == kIdleContinues && textEdit_ && IsEnabled() && !IsDimmed() && HasVisibleArea() && Focus(false)) {
        RTextEditAttachment attach(*textEdit_, *this);
        textEdit_->BlinkCaret();
    }
    return false;
}

// Enter, Help, Tab, Escape and, in a single-line field, Return go to the inherited handling, as do
// Alt keys when the look gives them to the menus. The other keys are used up here, even when there
// is no edit to receive them.
bool REditText::ProcessKeyDown(REvent& event) {
    const std::uint16_t c = event.character;
    if (LookAndFeel().altKeysToMenus && event.IsAltKeyDown()) return RStaticText::ProcessKeyDown(event);
    if (c == kKeyEnter || c == kKeyHelp || c == kKeyTab || c == kKeyEscape || (c == kKeyReturn && !multiLine_))
        return RStaticText::ProcessKeyDown(event);
    if (!textEdit_ || !Focus(false)) return true;
    // Every character the key inserts counts, spaces and line breaks too.
    const bool inserts = (c >= 32 && c != kKeyDelete) || c == kKeyReturn;
    std::int16_t start = 0;
    std::int16_t end = 0;
    // Opens and closes its own attachment, so it comes before the one below, which must last for
    // the rest of the method.
    GetSelection(start, end);
    RTextEditAttachment attach(*textEdit_, *this);
    // The length after the key, since typing replaces the selection. At a maximum of 10 with 10
    // characters present, a selection of 3 gives 10 - 3 + 1 = 8 and passes, while a bare caret
    // gives 11 and is refused.
    const std::int32_t length = textEdit_->TextLength() - std::abs(end - start) + 1;
    if (inserts && length > maximumLength_) {
        ReportValidationError(kInvalidTooLong);
        return true;
    }
    textEdit_->Key(event);
    RRect16 caret;
    // Read after the key has been handled, because the key moves the caret, and the new place is
    // the one to scroll into view.
    textEdit_->CaretRect(caret);
    const RRect local = PortToLocalRect(caret);
    RevealRect(local, local.Size(), true);
    return true;
}

bool REditText::ProcessMenuCommand(std::int32_t number) {
    switch (number) {
        case kUndoCommand:
        case kCommandCut:
        case kCommandCopy:
        case kCommandPaste:
        case kCommandClear:
            if (textEdit_ && Focus(false)) {
                {
                    RTextEditAttachment attach(*textEdit_, *this);
                    textEdit_->EditCommand(static_cast<std::int16_t>(number));
                }
                // Sent once the inner block has parked the edit, so a receiver can read or change
                // the field through its own attachment. No length is tested on this path;
                // FindInvalidCode does that when the field is to give up the focus.
                DispatchCommand(kCommandTextEdited, this, nullptr);
            }
            return true;
        case kCommandSelectAll:
            if (textEdit_) {
                std::int16_t length = 0;
                {
                    RTextEditAttachment attach(*textEdit_, *this);
                    length = textEdit_->TextLength();
                }
                // SetSelection attaches the edit itself, which is why the block that asks for the
                // length closes first.
                SetSelection(0, length, true);
            }
            return true;
        default: return RStaticText::ProcessMenuCommand(number);
    }
}

void REditText::ProcessSetupMenus() {
    // The inherited set-up runs first, so the enabling below has the last word on these commands.
    RStaticText::ProcessSetupMenus();
    for (const std::int32_t command : std::initializer_list<std::int32_t>{
             kUndoCommand, kCommandCut, kCommandCopy, kCommandPaste, kCommandClear, kCommandSelectAll})
        docsvc::EnableMenuCommand(command, true);
    if (RApplication* application = Application()) application->SetUndoText(false, -1);
}

std::int16_t REditText::ValidateBeforeResign() {
    // The last command is committed before the text is judged, so the check sees its final result.
    if (RCommandHandler* handler = GetCommandHandler(nullptr)) handler->CommitLastCommand();
    return FindInvalidCode();
}

// The codes 0 and -1 report nothing, and a code outside the known range uses message 1. The alert
// is posted as a command and not shown from here, so the stored text and the focus are put back
// without waiting for it.
void REditText::ReportValidationError(std::int16_t code) {
    if (code == 0 || code == -1) return;
    if (code < 1 || code > kInvalidTooLong) code = 1;
    RString255 message;
    FetchListString(message, kValidationMessages, code);
    PostCommand(new RValidationAlertCommand(kValidationAlertId, message));
    // A copy, because SetText writes the very string that StoredText refers to.
    const RHeapString accepted(StoredText());
    SetText(accepted, true);
    if (RApplication* application = Application()) application->SetTarget(this);
}

void REditText::BecameTarget() {
    Activate(true);
    RStaticText::BecameTarget();
}

// The text is synced before the inherited handling, so code that runs from there finds the edited
// text already stored.
void REditText::ResignedTarget() {
    Activate(false);
    SyncText();
    RStaticText::ResignedTarget();
}

void REditText::ClickHook(RPoint point, REvent* event, RPoint16) {
    // A right click is left alone. Other clicks, also those without an event, start the edit's own
    // tracking.
    if (!textEdit_ || (event && event->rightButton)) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->Track(LocalToPort(point));
}

void REditText::DrawContent(const RRect& area) {
    RRect content;
    GetContentRect(content);
    const RRect16 portRect = LocalToPortRect(content);
    DrawingPort()->ClearArea(portRect);
    if (textEdit_) {
        RTextEditAttachment attach(*textEdit_, *this);
        textEdit_->Draw(portRect);
    }
    // Goes past RStaticText's drawing, which would paint the stored text over what the edit has
    // just drawn.
    RView::DrawContent(area);
}

void REditText::SetText(const RString& text, bool redraw) {
    // Stored even when there is no edit yet; MakeTextEdit fills a new one from the stored text.
    StoreText(text);
    if (!textEdit_) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->SetText(text);
    if (redraw && Focus(false) && Shown()) {
        RRect content;
        GetContentRect(content);
        textEdit_->Draw(LocalToPortRect(content));
    }
}

// Answers the text as typed, which may be newer than the stored one. Without an edit the caller's
// string is left as it was.
void REditText::GetText(RString& text) {
    if (!textEdit_) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->GetText(text);
}

void REditText::SetTextStyle(const RTextStyle& style) {
    RStaticText::SetTextStyle(style);
    if (!textEdit_) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->SetTextStyle(style);
}

// The edit is switched first, so a redraw by the inherited call already shows it in its new state.
void REditText::SetDimmed(bool dimmed, bool redraw, bool propagate) {
    if (textEdit_) {
        RTextEditAttachment attach(*textEdit_, *this);
        textEdit_->SetEnabled(!dimmed);
    }
    RStaticText::SetDimmed(dimmed, redraw, propagate);
}

void REditText::Show() {
    RStaticText::Show();
    if (!textEdit_) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->Show();
}

void REditText::Hide() {
    RStaticText::Hide();
    if (!textEdit_) return;
    RTextEditAttachment attach(*textEdit_, *this);
    textEdit_->Hide();
}

void REditText::UpdateVisibleArea() {
    // Placing the attached edit again moves it to the view's new position.
    if (textEdit_ && IsTarget() && Focus(false)) RTextEditAttachment attach(*textEdit_, *this);
    RStaticText::UpdateVisibleArea();
}

// ---- The validation alert -----------------------------------------------------------------

RValidationAlertCommand::RValidationAlertCommand(std::int16_t alertId, const RString& message)
    : RCommand(kValidationAlertCommand, nullptr, false, false, nullptr), alertId_(alertId), message_(message) {}

// Runs when the posted command is performed, apart from the key or focus change that caused it.
// The message is the alert's first text; the other two are left empty.
void RValidationAlertCommand::Perform() { ShowAlert(alertId_, message_, gEmptyString, gEmptyString); }
