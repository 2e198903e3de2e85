// Colour buttons and the shared colour window.
//
// TColorButton (type code `ColB`, no signature) shows its colour as a swatch
// in a sunken frame (a frame drawer at phase 95, outside pass, removed while
// the button is dimmed). Its own command (sent by the control tracker when a
// click is released) runs the platform's colour dialog with the colour's RGB;
// an accepted colour is set (a CMYK colour stays CMYK), the button redrawn
// and 1600 sent from the button up its chain. A cancel changes nothing and
// sends nothing.
//
// TFramableColorButton works with the one colour window instead: a click
// makes it the current button (hilited with a frame 3 pixels outside it),
// and the click count its userLong asks for (1, else 2) shows the colour
// window, whose chooser `COLR` edits the current button. The first framable
// button read makes the colour window (View 1720); a later one becomes
// current only when none is. Destroying the current button leaves none.
//
// RColorWindow is that floating window: commands it does not handle go on
// to the window that holds the current button.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "framework/controls/control.h"
#include "framework/windows/dialogs.h"

class TBlindColorChooser;

inline constexpr std::uint32_t kColorButtonTypeCode = FourCharCode("ColB");
inline constexpr std::int16_t kColorWindowView = 1720;
inline constexpr std::uint32_t kColorChooserIdentifier = FourCharCode("COLR");
inline constexpr std::int32_t kFramableButtonCommand = 12;

class TColorButton : public RControl {
public:
    // Red; opens on a double click.
    TColorButton();

    // ---- Own operations.
    // Copies the colour; with redraw the button is invalidated.
    virtual void SetColor(const TColor& color, bool redraw, bool updateChooser);
    void GetColor(TColor& color) const { color = color_; }
    const TColor& Color() const { return color_; }
    std::int32_t ClicksToOpen() const { return clicksToOpen_; }

    // ---- What the button changes of the control.
    // Its own command runs the colour dialog; every other goes to the control.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    std::uint32_t TypeCode() override { return kColorButtonTypeCode; }
    // The clicks to open from a userLong of 1 or 2; the frame drawer.
    void AfterTreeRead(RDocument* document) override;
    // Dimmed: the frame goes (its area invalidated); enabled: it comes back.
    void SetDimmed(bool dimmed, bool redraw, bool propagate) override;
    // The extent filled with the colour.
    void DrawContent(const RRect& area) override;

    // The frame drawer (`fram`) of the button's list; nil when it has none.
    RDrawer* FrameDrawer() const;

private:
    TColor color_{TColor::kRed};
    std::int32_t clicksToOpen_ = 2;
};

class TFramableColorButton : public TColorButton {
public:
    // Leaves no current button when it was current and tells the colour
    // window's chooser when it was its target.
    ~TFramableColorButton() override;

    // Becomes current: the previous one loses its hilite, this one gets it,
    // and the colour window is told.
    void MakeCurrent();
    // When current and the colour window exists: its chooser targets this
    // button and shows its colour.
    void UpdateColorWindow();

    // ---- What the framable button changes.
    // No colour dialog: the control's commands.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    // Command 12, the colour window made when there is none, current when none is.
    void AfterTreeRead(RDocument* document) override;
    // The frame 3 pixels outside the button.
    void DrawHilite() override;
    // The opening click count shows the colour window; a click makes the
    // button current and tracks it.
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    // With updateChooser, the colour window follows.
    void SetColor(const TColor& color, bool redraw, bool updateChooser) override;

    // The current button; nil when none.
    static TFramableColorButton* Current();
};

class RColorWindow : public RFloatWindow {
public:
    // Clears the colour-window global when it names this window.
    ~RColorWindow() override;
    // The window of the current button, unless that is this window or none.
    REventHandler* NextHandler() override;
    // -5 without a chooser `COLR`.
    void AfterTreeRead(RDocument* document) override;
    // The chooser `COLR` (nil when missing).
    TBlindColorChooser* Chooser();

    // The colour window; nil when none.
    static RColorWindow* Current();
};
