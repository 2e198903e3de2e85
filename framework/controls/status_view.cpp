/*
 * Draws a framed strip of text that alternates between a message and a default text, and shifts a
 * window's parts when its own bar appears or goes. The flag messageShown_ decides which text a
 * draw uses: SetMessage raises it and writes straight to the text view, RestoreDefault lowers it
 * and only asks for a redraw, and DrawContent then fetches the default and records it in
 * currentText_. Messages never enter currentText_, so it still holds the last default drawn while
 * a message shows. Other code can reach both operations through slots filled at start-up, without
 * naming the class.
 */
#include "framework/controls/status_view.h"

#include <algorithm>

#include "core/resource_file.h"
#include "framework/controls/static_text.h"
#include "framework/handlers/application.h"
#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/views/scroll_view.h"
#include "framework/windows/window.h"

KESTRIN_REGISTER_CLASS(TStatusView, "TStatusView");
KESTRIN_REGISTER_CLASS(TStatusViewInBar, "TStatusViewInBar");

namespace {

// Room the message leaves: it must fit 10 pixels inside the text view; a
// widened text view gets 20, the status view 14 beyond the text's left edge.
constexpr std::int32_t kMessageFit = 10;
constexpr std::int32_t kWidenedTextMargin = 20;
constexpr std::int32_t kWidenedViewMargin = 14;
// Where a made `STTX` sits inside the view.
constexpr std::int32_t kTextInset = 2;

// A view of another class fails the cast and is left alone, so callers may pass a plain RView.
void RestoreDefaultOf(RView& view, bool drawNow, bool force) {
    if (auto* status = dynamic_cast<TStatusView*>(&view)) status->RestoreDefault(drawNow, force);
}

void SetMessageOf(RView& view, const RString& text) {
    if (auto* status = dynamic_cast<TStatusView*>(&view)) status->SetMessage(text);
}

const bool gStatusSlotsFilled = [] {
    RStatusViewSlots& slots = StatusViewSlots();
    slots.restoreDefault = RestoreDefaultOf;
    slots.setMessage = SetMessageOf;
    return true;
}();

RView* FindById(RView& root, std::uint32_t code) { return root.FindViewById(RFourCharCode(code)); }

}  // namespace

// ---- TStatusView ---------------------------------------------------------------------------

RStaticText* TStatusView::TextView() { return dynamic_cast<RStaticText*>(FindById(*this, kStatusTextIdentifier)); }

bool TStatusView::GetDefaultText(RString& text) {
    FetchListString(text, static_cast<std::int16_t>(textListId_), DefaultTextIndex());
    return true;
}

void TStatusView::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    // Set after the base call and unconditionally, so a list id given before the tree is read is
    // lost; SetTextListId has to come later.
    textListId_ = kStatusTextList;
    RView* text = FindById(*this, kStatusTextIdentifier);
    if (!text) {
        auto* made = new RStaticText;
        // Initialize deletes the text view itself when it fails.
        made->Initialize(this, {kTextInset, kTextInset}, Size() - RPoint{2 * kTextInset, 2 * kTextInset}, kSizeStored,
                         kSizeStored, kNoTextList, 1);
        made->SetIdentifier(RFourCharCode(kStatusTextIdentifier));
        made->SetJustification(kJustifyCentre, false);
        text = made;
    }
    // The text never paints over the bevel round it.
    text->SetClipToVisible(true);
}

// While a message shows, the default is not even fetched and only the frame and the base content
// are drawn. A false answer from GetDefaultText likewise leaves the text view and currentText_ as
// they were.
void TStatusView::DrawContent(const RRect& area) {
    RString255 text;
    if (!messageShown_ && GetDefaultText(text)) {
        currentText_ = text;
        if (RStaticText* view = TextView()) {
            RSaveFocus focus;
            view->SetText(currentText_, true);
        }
    }
    if (Focus(true)) {
        RRect16 frame = PortExtentRect();
        // The top edge moves twice and the bottom once: an extent from 0 to 20 gives a bevel from
        // 2 to 19.
        frame.top = static_cast<std::int16_t>(frame.top + 1);
        frame.Inset({1, 1});
        const RLookAndFeel& look = LookAndFeel();
        DrawBevel(*DrawingPort(), frame, false, look.bevelShadow, look.bevelDarkShadow, look.bevelLight,
                  look.bevelHighlight, false);
    }
    RView::DrawContent(area);
}

void TStatusView::SetMessage(const RString& text) {
    // Raised before any drawing, since DrawNow leads to DrawContent, which would otherwise put the
    // default text over the message.
    messageShown_ = 1;
    RStaticText* view = TextView();
    if (!view) return;
    RPort* port = DrawingPort();
    // The width is measured in the port's current font, so the text view's own style has to be set
    // first. With a view 205 wide, a 195-pixel message fits (205 is not more than 205), while a
    // 200-pixel one widens the view to 220.
    port->SetFont(view->TextStyle());
    const std::int32_t width = port->TextWidth(text);
    const bool widened = width + kMessageFit > view->Size().h;
    if (widened) {
        view->SetSize({view->Size().v, width + kWidenedTextMargin}, false);
        // A text view narrower than the strip (its own resource's) must not
        // make the strip narrower.
        SetSize({Size().v, std::max(Size().h, view->Location().h + width + kWidenedViewMargin)}, false);
    }
    view->SetText(text, true);
    // A widened strip can cover ground outside its old bounds, so the superview redraws.
    if (widened && Superview())
        Superview()->DrawNow();
    else
        DrawNow();
}

void TStatusView::RestoreDefault(bool drawNow, bool force) {
    // A message on show is never the default text, whatever the text is.
    const bool showedMessage = messageShown_ != 0;
    messageShown_ = 0;
    RString255 text;
    GetDefaultText(text);
    // After a message, currentText_ may equal the default although the screen shows something
    // else; without the showedMessage test the message would stay.
    if (!force && !showedMessage && StringsEqual(text, currentText_)) return;
    RSaveFocus focus;
    Invalidate();
    if (drawNow) DrawNow();
    DrawingPort()->ResetPen();
}

// ---- TStatusViewInBar ----------------------------------------------------------------------

void TStatusViewInBar::AfterTreeRead(RDocument* document) {
    TStatusView::AfterTreeRead(document);
    FetchListString(barText_, kStatusBarTextList, 1);
}

bool TStatusViewInBar::GetDefaultText(RString& text) {
    // The bar text goes in first, so it remains the answer when there is no application or no
    // front window.
    text = barText_;
    if (TProgressTask::IsProgressRunning()) return false;
    if (RApplication* application = Application())
        if (RWindow* front = application->FrontWindow()) front->GetTitle(text);
    return true;
}

// ---- The window's own bar ------------------------------------------------------------------

void UpdateWindowStatusBar(RView& window, RFourCharCode barId) {
    RApplication* application = Application();
    // Without an application there is no panel window to take the bar's place, so the bar is
    // wanted.
    const bool wanted = !application || !application->GetPanelWindow();
    RView* bar = window.FindViewById(barId);
    if (!bar) return;
    RView* apply = FindById(window, kApplyIdentifier);
    RView* main = FindById(window, kScrollerIdentifier);
    if (!main) main = FindById(window, kMainViewIdentifier);
    auto* scroller = dynamic_cast<RScrollView*>(main);
    RView* corner = FindById(window, kBottomLeftIdentifier);
    // The changes below are relative, so this test keeps a repeated call from shifting everything
    // twice. With a bar 100 wide, a left margin of 16 becomes 116 on showing and 16 again on
    // hiding.
    if (bar->Shown() == wanted) return;
    const std::int32_t width = bar->Size().h;
    const std::int32_t by = wanted ? width : -width;
    if (apply)
        apply->MoveToPoint(wanted ? RPoint{bar->Location().v, bar->Location().h + width} : bar->Location(), false);
    if (scroller) {
        RRect margins = scroller->BarMargins();
        margins.left += by;
        scroller->SetBarMargins(margins);
    }
    if (corner) corner->SetSize({corner->Size().v, corner->Size().h + by}, false);
    // Runs after SetBarMargins so that the scroll bars are laid out with the new margin.
    if (scroller) scroller->AdjustScrollBars(true);
    bar->SetShown(wanted, false);
    if (corner)
        corner->Invalidate();
    else
        bar->Invalidate();
}
