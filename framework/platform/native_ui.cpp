/*
 * Supplies fallback bodies for the native windows, controls, text edits and dialogs, so that a
 * platform class overrides what it supports and a call to a required operation it left out fails
 * at once. RaiseAbstractCall must not return, since the value-answering bodies have nothing after
 * it. A smaller group does nothing or gives a fixed answer, and a platform may leave those as they
 * are. The zoom state, kept in the window's attribute record, is the one piece of state these
 * bodies work on.
 */
#include "framework/platform/native_ui.h"

#include "core/failure_frames.h"

// A platform window's own destructor runs before this one, so it can still use the attributes and
// the auxiliary object. The auxiliary then goes first, being declared last.
RNativeWindow::~RNativeWindow() = default;
void RNativeWindow::ScrollArea(const RRect16&, std::int16_t, std::int16_t) { RaiseAbstractCall(); }
void RNativeWindow::MarkDirty(const RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::MarkClean(const RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::SetDrawingOrigin(std::int16_t, std::int16_t) { RaiseAbstractCall(); }
void RNativeWindow::SetShowState(bool, bool) { RaiseAbstractCall(); }
void RNativeWindow::ContentRect(RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::MoveAndSize(const RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::SetTitle(const RString&) { RaiseAbstractCall(); }
void RNativeWindow::GetTitle(RString&) { RaiseAbstractCall(); }
bool RNativeWindow::IsVisible() { RaiseAbstractCall(); }
void RNativeWindow::BringToFront() { RaiseAbstractCall(); }
void RNativeWindow::ClipToRect(const RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::ExcludeRect(const RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::OffsetClip(RPoint16) { RaiseAbstractCall(); }
void RNativeWindow::ClipBounds(RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::SetClipRect(const RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::UpdateRect(RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::UpdateNow() { RaiseAbstractCall(); }
void RNativeWindow::BeginRepaint() { RaiseAbstractCall(); }
void RNativeWindow::RestoreRepaintClip() { RaiseAbstractCall(); }
void RNativeWindow::EndRepaint() { RaiseAbstractCall(); }
void RNativeWindow::DrawGrowBox(const RRect16&) { RaiseAbstractCall(); }
void RNativeWindow::ScreenToLocal(RPoint16&) { RaiseAbstractCall(); }
void RNativeWindow::LocalToScreen(RPoint16&) { RaiseAbstractCall(); }
// Answers a usable colour instead of raising; 0xFFFF is the full value of a 16-bit component.
RColorRGB16 RNativeWindow::BackgroundColor() { return RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}; }
// The docking fields of the attribute record are not touched here either.
void RNativeWindow::SwitchParent(bool) {}
void RNativeWindow::NotifyOne(std::intptr_t) {}
void RNativeWindow::NotifyTwo(std::intptr_t, std::intptr_t) {}
// Stores a value rather than leaving the argument alone, so a caller's uninitialised variable is
// defined afterwards.
void RNativeWindow::QueryOne(std::int32_t& value) { value = 0; }
void RNativeWindow::SetFloatingState(bool) { RaiseAbstractCall(); }
// The assignment's own value is returned, so the answer is the new state, not the previous one:
// SetZoomState(2) answers 2, and so does ZoomState() after it. The value is not range-checked and
// `showState` stays as it was. An override that keeps the inherited ZoomState has to store the
// state in the record too.
std::int16_t RNativeWindow::SetZoomState(std::int16_t state) { return attributes_.zoomState = state; }
// Reads the record directly, so a change made through Attributes() shows up here as well.
std::int16_t RNativeWindow::ZoomState() { return attributes_.zoomState; }

RNativeControl::~RNativeControl() = default;
bool RNativeControl::IsVisible() { RaiseAbstractCall(); }
void RNativeControl::Show() { RaiseAbstractCall(); }
void RNativeControl::Hide() { RaiseAbstractCall(); }
void RNativeControl::SetHilite(std::int16_t) { RaiseAbstractCall(); }
void RNativeControl::SetEnabled(bool) { RaiseAbstractCall(); }
std::int16_t RNativeControl::GetMaximum() { RaiseAbstractCall(); }
std::int16_t RNativeControl::GetMinimum() { RaiseAbstractCall(); }
void RNativeControl::GetTitle(RString&) { RaiseAbstractCall(); }
std::int16_t RNativeControl::GetValue() { RaiseAbstractCall(); }
void RNativeControl::MoveTo(std::int16_t, std::int16_t) { RaiseAbstractCall(); }
void RNativeControl::Resize(std::int16_t, std::int16_t) { RaiseAbstractCall(); }
void RNativeControl::SetMaximum(std::int16_t) { RaiseAbstractCall(); }
void RNativeControl::SetMinimum(std::int16_t) { RaiseAbstractCall(); }
void RNativeControl::SetTitle(const RString&) { RaiseAbstractCall(); }
void RNativeControl::SetValue(std::int16_t) { RaiseAbstractCall(); }
// Does not fall back on Show and Hide, nor they on it, so a platform control has to override all
// three.
void RNativeControl::SetVisible(bool) { RaiseAbstractCall(); }
void RNativeControl::Draw() { RaiseAbstractCall(); }
void RNativeControl::Flash() { RaiseAbstractCall(); }
void RNativeControl::PlaceInWindow(RNativeWindow*) { RaiseAbstractCall(); }
void RNativeControl::Track(RPoint16) { RaiseAbstractCall(); }
void RNativeControl::SetFocused(bool) { RaiseAbstractCall(); }
// A command that a control has no use for is dropped without a failure.
void RNativeControl::ProcessCommand(std::int16_t) {}
void RNativeControl::SetTextStyle(const RTextStyle&) { RaiseAbstractCall(); }
// Optional for a control, whereas the text edit's SetActive raises when it is not overridden.
void RNativeControl::Activate(bool) {}

RTextEdit::~RTextEdit() = default;
void RTextEdit::Track(RPoint16) { RaiseAbstractCall(); }
void RTextEdit::Key(const REvent&) { RaiseAbstractCall(); }
void RTextEdit::Draw(const RRect16&) { RaiseAbstractCall(); }
void RTextEdit::SetText(const RString&) { RaiseAbstractCall(); }
void RTextEdit::GetText(RString&) { RaiseAbstractCall(); }
void RTextEdit::PlaceInWindow(RNativeWindow*) { RaiseAbstractCall(); }
void RTextEdit::SetActive(bool) { RaiseAbstractCall(); }
void RTextEdit::BlinkCaret() { RaiseAbstractCall(); }
void RTextEdit::SetSelection(std::int16_t, std::int16_t) { RaiseAbstractCall(); }
void RTextEdit::GetSelection(std::int16_t&, std::int16_t&) { RaiseAbstractCall(); }
std::int16_t RTextEdit::TextLength() { RaiseAbstractCall(); }
void RTextEdit::SetTextStyle(const RTextStyle&) { RaiseAbstractCall(); }
void RTextEdit::EditCommand(std::int16_t) { RaiseAbstractCall(); }
void RTextEdit::CaretRect(RRect16&) { RaiseAbstractCall(); }
// Optional even though BlinkCaret is required, so a caller may ask any editor to hide its caret.
void RTextEdit::HideCaret() {}
// No enabled flag is kept at this level; an editor has to override this and IsEnabled together and
// hold the state itself.
void RTextEdit::SetEnabled(bool) { RaiseAbstractCall(); }
bool RTextEdit::IsEnabled() { RaiseAbstractCall(); }
// Hiding and showing may be left out for a text edit, unlike for a native control, where both
// raise.
void RTextEdit::Hide() {}
void RTextEdit::Show() {}

RDialogTemplate::~RDialogTemplate() = default;
// Nothing in a dialog template is optional: running, closing and setting an item's text all raise
// until overridden.
std::int16_t RDialogTemplate::Run(bool) { RaiseAbstractCall(); }
void RDialogTemplate::Close() { RaiseAbstractCall(); }
void RDialogTemplate::SetItemText(std::int16_t, const RString&) { RaiseAbstractCall(); }
