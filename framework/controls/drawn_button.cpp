/*
 * Draws a push button from lines, a bevel and a centred title, and lets the keyboard press it.
 * DrawContent paints the face and then the title; a hilite change repaints just the face through
 * DrawHilite, with the pressed look taken from the hilite flag. AfterTreeRead runs once the
 * subviews exist and lets an icon move the title and a text subview give up its accelerator.
 * DrawContent and DrawTitle share the title offsets and face style, so a change to one has to fit
 * the other.
 */
#include "framework/controls/drawn_button.h"

#include "core/object_stream.h"
#include "framework/handlers/commands.h"
#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/views/key_codes.h"

KESTRIN_REGISTER_CLASS(TNonPlatformButton, "TNonPlatformButton");
KESTRIN_REGISTER_CLASS(TGrayableView, "TGrayableView");

namespace {

// DrawTextInRect: one line, "&" shown as an accelerator.
constexpr std::int16_t kTitleOptions = 2 | 8;
constexpr std::int16_t kJustifyCentred = 1;

// The look-and-feel's bevel colour by its number in the record (1 to 4).
const RColorRGB16& BevelColor(int number) {
    const RLookAndFeel& look = LookAndFeel();
    switch (number) {
        case 1: return look.bevelHighlight;
        case 2: return look.bevelShadow;
        case 3: return look.bevelDarkShadow;
        default: return look.bevelLight;
    }
}

}  // namespace

TNonPlatformButton::TNonPlatformButton() {
    SetWantsFocus(true);
    SetClipToVisible(false);
}

void TNonPlatformButton::InitNonPlatformButton(RView* superview, RPoint location, RPoint size,
                                               std::int32_t horizontal, std::int32_t vertical,
                                               const RString& title) {
    Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    title_ = title;
    // The qualified name calls the handler's own SetEnabled and bypasses any override.
    REventHandler::SetEnabled(true);
    // A view takes the mouse unless its resource said otherwise; one made in
    // code keeps that default.
    SetTextStyle(LookAndFeel().systemTextStyle);
}

void TNonPlatformButton::DrawTitle(const RString& text, const RRect16& rect) {
    if (text.IsEmpty()) return;
    RPort* port = DrawingPort();
    RRect16 face = rect;
    // The fill must stay inside the bevel. With an extent 20 high and a title offset of 1, the
    // raised fill runs from 3 up to 17, leaving rows 17 and 18 to the two bevel lines and 19 to
    // the edge. The flat bevel has one line, so its fill may go on to 18.
    if (raisedFace_) {
        face.top = static_cast<std::int16_t>(face.top + 2);
        face.left = static_cast<std::int16_t>(face.left + 2);
        face.bottom = static_cast<std::int16_t>(face.bottom - 3);
        face.right = static_cast<std::int16_t>(face.right - 3);
    } else {
        face.Inset({2, 2});
    }
    const RColorRGB16& color = LookAndFeel().buttonFace;
    port->FillRectColor(face, color.red, color.green, color.blue);
    port->DrawTextInRect(rect, text, kJustifyCentred, kTitleOptions);
}

void TNonPlatformButton::DrawFace(RPort& port, const RRect16& rect, bool pressed) {
    const std::int16_t top = rect.top;
    const std::int16_t left = rect.left;
    const std::int16_t bottom = rect.bottom;
    const std::int16_t right = rect.right;
    auto less = [](std::int16_t value, int by) { return static_cast<std::int16_t>(value - by); };
    auto more = [](std::int16_t value, int by) { return static_cast<std::int16_t>(value + by); };
    port.ResetPen();
    // For a rectangle 0, 0, 20, 80 the bottom edge lies at y 19 and the right edge at x 79. Both
    // start one pixel in, leaving the corners at the open ends free.
    port.DrawLine(more(left, 1), less(bottom, 1), less(right, 1), less(bottom, 1));
    port.DrawLine(less(right, 1), more(top, 1), less(right, 1), less(bottom, 1));
    if (framed_) {
        port.DrawLine(more(left, 1), top, less(right, 1), top);
        port.DrawLine(left, more(top, 1), left, less(bottom, 1));
    }
    static constexpr int kOrders[4][4] = {
        {1, 4, 2, 3},  // raised, up
        {3, 2, 4, 1},  // raised, pressed
        {1, 4, 2, 3},  // flat, up
        {2, 3, 4, 1},  // flat, pressed
    };
    // Flat adds 2 and pressed adds 1: a flat, pressed button takes row 3, which is shadow, dark
    // shadow, light, highlight.
    const int* order = kOrders[(raisedFace_ ? 0 : 2) + (pressed ? 1 : 0)];
    RRect16 inner = rect;
    inner.Inset({1, 1});
    DrawBevel(port, inner, raisedFace_ != 0, BevelColor(order[0]), BevelColor(order[1]), BevelColor(order[2]),
              BevelColor(order[3]), false);
}

bool TNonPlatformButton::ProcessKeyDown(REvent& event) {
    switch (event.character) {
        case kKeySpace:
        case kKeyReturn:
        case kKeyEnter:
            // The command goes out directly, without a tracker, so a key press leaves the hilite
            // alone.
            ProcessCommand(GetCommandNumber(), this, nullptr);
            return true;
        default:
            return RView::ProcessKeyDown(event);
    }
}

void TNonPlatformButton::BecameTarget() {
    DrawNow();
    RControl::BecameTarget();
}

void TNonPlatformButton::ResignedTarget() {
    // A button being destroyed has lost its subviews already: nothing to draw.
    if (!IsDying()) DrawNow();
    RControl::ResignedTarget();
}

void TNonPlatformButton::AfterTreeRead(RDocument* document) {
    RControl::AfterTreeRead(document);
    if (RView* icon = FindViewById(RFourCharCode(FourCharCode("icon"))); icon && icon != this) {
        RRect frame;
        icon->GetFrameRect(frame);
        // An icon whose frame ends at 18 gives a title offset of 20, which DrawContent adds to the
        // left of the extent.
        titleLeft_ = ClampToShort(frame.right + 2);
    }
    if (auto* text = dynamic_cast<RControl*>(FindViewById(RFourCharCode(FourCharCode("TEXT")))); text && text != this) {
        // The letter moves rather than being copied, so the text subview no longer answers it with
        // its own command. A text without a letter also clears one that the button's own title
        // set.
        SetAccelerator(text->Accelerator());
        text->SetAccelerator(0);
    }
}

void TNonPlatformButton::DrawHilite() {
    RRect content;
    ContentRect(content);
    // Unlike the base class, this repaints the face for the current state instead of inverting, so
    // the flag must already hold the new value.
    DrawFace(*DrawingPort(), LocalToPortRect(content), IsHilited());
}

void TNonPlatformButton::DrawContent(const RRect&) {
    RPort* port = DrawingPort();
    const RRect16 extent = PortExtentRect();
    DrawFace(*port, extent, IsHilited());
    const RLookAndFeel& look = LookAndFeel();
    port->SetForeColor(IsDimmed() ? look.disabledText : look.buttonText);
    // Only the top and left move; the title is centred in what remains to the right of the offset.
    const RRect16 titleRect{static_cast<std::int16_t>(extent.top + titleTop_),
                            static_cast<std::int16_t>(extent.left + titleLeft_), extent.bottom, extent.right};
    DrawTitle(title_, titleRect);
}

void TNonPlatformButton::ReadViewFields(RResourceDataStream& stream) {
    RControl::ReadViewFields(stream);
    // The title numbers lie behind the control's fields, so the base class must have read its part
    // first.
    ReadTitle(stream, title_);
    if (UserLong() == 1) raisedFace_ = 0;
}
