// Buttons the framework draws itself, and the registered view base of the
// colour choosers.
//
// TNonPlatformButton is a push button without a native control: a bevelled
// face (raised or flat, with or without a one-pixel frame), an optional icon
// subview `icon` that pushes the title to its right, and a centred title. It
// is drawn pressed while it is hilited (the control tracker's hilite drawer
// calls DrawHilite), and Space, Return and Enter send its command as a click
// does. The tab views make such buttons in code (InitNonPlatformButton);
// View resources make them by name.
//
// View resource fields after the control's (big-endian): the title's STR# id
// and index (u16 each; "&" marks the accelerator). A userLong of 1 asks for
// the flat face. A failure only goes on: core's reader deletes the button.
//
// The face's bevel colours, numbered in the look-and-feel record's order
// (1 highlight, 2 shadow, 3 dark shadow, 4 light), as DrawBevel's four
// colour arguments:
//
//     face    state    lines  colours
//     raised  up       two    1 4 2 3
//     raised  pressed  two    3 2 4 1
//     flat    up       one    1 4 2 3
//     flat    pressed  one    2 3 4 1
//
// TGrayableView behaves exactly as RView: it exists so that View resources
// and the colour choosers can name it.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/controls/control.h"

class RPort;

class TNonPlatformButton : public RControl {
public:
    // Wants the keyboard focus; draws outside its visible clip (its face
    // reaches the whole extent).
    TNonPlatformButton();

    // ---- Own operations.
    // Nothing for an empty text. Otherwise the face colour under the title
    // (the rectangle moved in by 2 at the top and left and by 3 at the bottom
    // and right on a raised face, inset by 2 on a flat one), then the text
    // centred on one line, "&" marking the accelerator.
    virtual void DrawTitle(const RString& text, const RRect16& rect);
    // The bottom and right edges (and with framed the top and left ones) in
    // the reset pen, then the bevel inside them (the table above).
    virtual void DrawFace(RPort& port, const RRect16& rect, bool pressed);

    // Made in code: the view's Init, the title, the handler enabled and the
    // look-and-feel's system text style.
    void InitNonPlatformButton(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                               std::int32_t vertical, const RString& title);

    // ---- What the button changes of the control.
    // Space (32), Return (13) and Enter (3) send the command number from the
    // button itself; other keys go to the view.
    bool ProcessKeyDown(REvent& event) override;
    // Drawn at once (the focus shows in the face), then the view's operation.
    void BecameTarget() override;
    void ResignedTarget() override;
    // The title starts 2 pixels right of an `icon` subview; a `TEXT` subview
    // hands its accelerator to the button.
    void AfterTreeRead(RDocument* document) override;
    void DrawHilite() override;
    void DrawContent(const RRect& area) override;
    void ReadViewFields(RResourceDataStream& stream) override;

    // ---- Fields.
    const RString& Title() const { return title_; }
    void SetTitle(const RString& title) { title_ = title; }
    bool IsFramed() const { return framed_ != 0; }
    void SetFramed(bool on) { framed_ = on ? 1 : 0; }
    bool HasRaisedFace() const { return raisedFace_ != 0; }
    void SetRaisedFace(bool on) { raisedFace_ = on ? 1 : 0; }
    std::int16_t TitleLeft() const { return titleLeft_; }
    std::int16_t TitleTop() const { return titleTop_; }
    void SetTitleOffset(std::int16_t left, std::int16_t top) {
        titleLeft_ = left;
        titleTop_ = top;
    }

private:
    std::uint8_t framed_ = 0;
    RString255 title_;
    std::int16_t titleLeft_ = 1;
    std::int16_t titleTop_ = 1;
    std::uint8_t raisedFace_ = 1;
};

class TGrayableView : public RView {};
