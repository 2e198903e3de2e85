/*
 * Shows a colour as a swatch and lets the user change it, through the platform's colour dialog or
 * through one shared floating window. Two file-wide pointers, the colour window and the current
 * button, link the framable buttons to that window; neither owns its object, and the destructors
 * reset them. A colour goes from the current button to the chooser through UpdateColorWindow and
 * comes back through SetColor with updateChooser false, which keeps the two from calling each
 * other without end.
 */
#include "framework/controls/color_buttons.h"

#include "core/failure_frames.h"
#include "framework/controls/color_editors.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"
#include "framework/views/view_loader.h"

KESTRIN_REGISTER_CLASS(TColorButton, "TColorButton");
KESTRIN_REGISTER_CLASS(TFramableColorButton, "TFramableColorButton");
KESTRIN_REGISTER_CLASS(RColorWindow, "RColorWindow");

namespace {

constexpr std::uint32_t kFrameCode = FourCharCode("fram");
// What a colour button announces about a new colour.
constexpr std::int32_t kCommandColorChanged = 1600;

RColorWindow* gColorWindow = nullptr;
TFramableColorButton* gCurrentButton = nullptr;

// A new frame drawer at the frame phase, freed again when adding it fails.
void AddFrameDrawer(RView& view) {
    auto* frame = new RFrameDrawer;
    RGuarded([&] { view.AddDrawer(frame, kFrameDrawerPhase, false); },
             [&](RFailureFrame& failure) {
                 delete frame;
                 RaiseError(failure.error, failure.message);
             });
}

// The colour window, made from View 1720 when there is none.
RColorWindow& EnsureColorWindow() {
    if (gColorWindow) return *gColorWindow;
    RView* view = GetViewLoader().OpenWindow(kColorWindowView, nullptr);
    auto* window = dynamic_cast<RColorWindow*>(view);
    if (!window) {
        delete view;
        RaiseError(kErrNilPointer, 0);
    }
    // Stored before the update below, because UpdateColorWindow returns at once while this pointer
    // is null.
    gColorWindow = window;
    // A window made again after the last one closed edits the button that is
    // still current, as the first one did.
    if (gCurrentButton) gCurrentButton->UpdateColorWindow();
    return *window;
}

}  // namespace

// ---- TColorButton ----------------------------------------------------------------------------

TColorButton::TColorButton() = default;

void TColorButton::SetColor(const TColor& color, bool redraw, bool) {
    color_ = color;
    if (redraw) Invalidate();
}

// The final call re-enters this method with 1600, which the first test hands to RControl, so the
// dialog opens once for a command.
void TColorButton::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    // A button numbered 1600 still only announces its change.
    if (number != GetCommandNumber() || number == kCommandColorChanged) {
        RControl::ProcessCommand(number, source, data);
        return;
    }
    // Read before SetRGB16 replaces the colour, since the model is needed afterwards to convert
    // the picked RGB back.
    const bool wasCMYK = color_.IsCMYK();
    RColorRGB16 rgb;
    color_.GetRGB16(&rgb.red, &rgb.green, &rgb.blue);
    if (!seam::PickColorWithDialog(rgb)) return;
    color_.SetRGB16(rgb.red, rgb.green, rgb.blue);
    if (wasCMYK) color_.ConvertToCMYK();
    Invalidate();
    ProcessCommand(kCommandColorChanged, this, nullptr);
}

RDrawer* TColorButton::FrameDrawer() const {
    if (RDrawerList* list = Drawers())
        for (const RDrawerList::Entry& entry : list->Entries())
            if (entry.drawer->TypeCode() == kFrameCode) return entry.drawer;
    return nullptr;
}

void TColorButton::AfterTreeRead(RDocument* document) {
    RControl::AfterTreeRead(document);
    if (UserLong() == 1 || UserLong() == 2) clicksToOpen_ = UserLong();
    // A button read dimmed shows no frame, as one dimmed later does not.
    if (!FrameDrawer() && !IsDimmed()) AddFrameDrawer(*this);
}

// A frame is removed when present and added when absent, so repeating a call with the same state
// does not stack a second frame.
void TColorButton::SetDimmed(bool dimmed, bool redraw, bool propagate) {
    RControl::SetDimmed(dimmed, redraw, propagate);
    RDrawer* frame = FrameDrawer();
    if (dimmed && frame) {
        RemoveDrawer(frame, false);
        RRect area = Extent();
        // The frame lies outside the extent, so the area grows by 2 on each side: 0..20 becomes
        // -2..22. Without this the old frame's pixels would stay on screen.
        area.Inset({-2, -2});
        InvalidateLocalRect(area);
    } else if (!dimmed && !frame) {
        AddFrameDrawer(*this);
    }
}

void TColorButton::DrawContent(const RRect&) {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    color_.GetRGB16(&red, &green, &blue);
    DrawingPort()->FillRectColor(PortExtentRect(), red, green, blue);
}

// ---- TFramableColorButton ---------------------------------------------------------------------

TFramableColorButton::~TFramableColorButton() {
    // MakeCurrent and NextHandler call through this pointer, so it must not outlive the button.
    if (gCurrentButton == this) gCurrentButton = nullptr;
    // Only the chooser's own target is forgotten: the chooser may edit
    // another button by now.
    if (gColorWindow)
        if (TBlindColorChooser* chooser = gColorWindow->Chooser(); chooser && chooser->Target() == this)
            chooser->SetTargetButton(nullptr);
}

TFramableColorButton* TFramableColorButton::Current() { return gCurrentButton; }

// The old button loses its hilite while the pointer still names it, and the pointer moves before
// UpdateColorWindow, which ignores a button that is not current.
void TFramableColorButton::MakeCurrent() {
    if (gCurrentButton == this) return;
    if (gCurrentButton) gCurrentButton->SetHilite(false, true);
    gCurrentButton = this;
    SetHilite(true, true);
    UpdateColorWindow();
}

void TFramableColorButton::UpdateColorWindow() {
    if (gCurrentButton != this || !gColorWindow) return;
    TBlindColorChooser* chooser = gColorWindow->Chooser();
    RaiseIfNull(chooser);
    // The target comes first because the chooser's SetColor passes the colour on to its target;
    // the other way round, the previously edited button would take this one's colour.
    chooser->SetTargetButton(this);
    chooser->SetColor(Color(), true, false);
}

void TFramableColorButton::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    RControl::ProcessCommand(number, source, data);
}

void TFramableColorButton::AfterTreeRead(RDocument* document) {
    TColorButton::AfterTreeRead(document);
    SetCommandNumber(kFramableButtonCommand);
    // The window is made first so that MakeCurrent can load this button's colour into its chooser.
    EnsureColorWindow();
    if (!gCurrentButton) MakeCurrent();
}

// With the 3D look, a button that is not hilited has its frame painted in the face colour, which
// covers an earlier hilite.
void TFramableColorButton::DrawHilite() {
    RRect16 frame = PortExtentRect();
    frame.Inset({-3, -3});
    RPort* port = DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    if (look.threeD) {
        const RColorRGB16 color = IsHilited() ? RColorRGB16{} : look.buttonFace;
        port->SetPen(4, 0, 1, color.red, color.green, color.blue);
    } else {
        port->SetPen(3, 0, 1, 0, 0, 0);
    }
    port->OutlineRect(frame);
    port->ResetPen();
}

void TFramableColorButton::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    // With two clicks to open, the first click (count 1) takes the path below, which makes the
    // button current and tracks it, and the second (count 2) opens the window without tracking.
    if (event && event->clickCount == ClicksToOpen()) {
        // The window opens on the button clicked, whichever was current.
        MakeCurrent();
        RColorWindow& window = EnsureColorWindow();
        window.Show();
        RNativeWindow* native = window.NativeWindow();
        RaiseIfNull(native);
        native->BringToFront();
        return;
    }
    MakeCurrent();
    RControl::ClickHook(point, event, extra);
}

void TFramableColorButton::SetColor(const TColor& color, bool redraw, bool updateChooser) {
    TColorButton::SetColor(color, redraw, updateChooser);
    if (updateChooser) UpdateColorWindow();
}

// ---- RColorWindow -------------------------------------------------------------------------------

RColorWindow::~RColorWindow() {
    if (gColorWindow == this) gColorWindow = nullptr;
}

RColorWindow* RColorWindow::Current() { return gColorWindow; }

REventHandler* RColorWindow::NextHandler() {
    // A button inside this window is skipped, because the window would otherwise be its own next
    // handler and a command would circle.
    if (gCurrentButton)
        if (RWindow* window = gCurrentButton->OwningWindow(); window && window != this) return window;
    return RFloatWindow::NextHandler();
}

void RColorWindow::AfterTreeRead(RDocument* document) {
    RFloatWindow::AfterTreeRead(document);
    RaiseIfNull(Chooser());
}

TBlindColorChooser* RColorWindow::Chooser() {
    return dynamic_cast<TBlindColorChooser*>(FindViewById(RFourCharCode(kColorChooserIdentifier)));
}
