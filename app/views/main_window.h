// TMainKestrinWindow: the window of a drawing ('MWKT') or of a stroke page
// ('SDKT'), read from View 1001 or 1000. Its tree holds the canvas 'VIEW',
// the rulers 'hrul' and 'vrul' with the units box 'rulu' where they meet,
// and the bottom line 'BOTL' with the status view 'PSt ' and the buttons
// 'DefP' (define the selected pattern boxes), 'ZOOP' (the zoom pop-up's
// place) and, on a stroke page, 'Add ', 'Del ' and 'Defn'.
//
// The window binds the rulers to its canvas after the tree is read and after
// every move or resize, answers its buttons, closes through its document
// (one view of several closes alone and the others are retitled) and takes
// its title text from the canvas's editing view.
//
// PlaceNewDocumentWindow places every new drawing window on the frame's
// client area so that the windows cascade in rows, each a portrait page of
// 8 by 11; ArrangeStrokeDefButton shows or hides a bottom-line button and
// makes room for it beside the status view.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/windows/window.h"

class EditingViewOwner;
class TMainKestrinView;

inline constexpr std::uint32_t kDrawingWindowId = FourCharCode("MWKT");
inline constexpr std::uint32_t kStrokePageWindowId = FourCharCode("SDKT");

// The window's views by identifier.
inline constexpr std::uint32_t kRulerUnitsId = FourCharCode("rulu");
inline constexpr std::uint32_t kHorizontalRulerId = FourCharCode("hrul");
inline constexpr std::uint32_t kVerticalRulerId = FourCharCode("vrul");
inline constexpr std::uint32_t kStrokeSliderId = FourCharCode("SSld");
inline constexpr std::uint32_t kStatusViewId = FourCharCode("PSt ");
inline constexpr std::uint32_t kBottomLineId = FourCharCode("BOTL");
inline constexpr std::uint32_t kScrollerId = FourCharCode("SCRL");
inline constexpr std::uint32_t kAddStopButtonId = FourCharCode("Add ");
inline constexpr std::uint32_t kDeleteStopButtonId = FourCharCode("Del ");
inline constexpr std::uint32_t kDefineButtonId = FourCharCode("Defn");
inline constexpr std::uint32_t kDefinePatternsButtonId = FourCharCode("DefP");
inline constexpr std::uint32_t kZoomPopUpId = FourCharCode("ZOOP");

// The command a hit control sends its window.
inline constexpr std::int32_t kControlHitCommand = 3;

class TMainKestrinWindow : public RWindow {
public:
    TMainKestrinWindow() = default;

    // The window's main view (nil when the template has none).
    TMainKestrinView* MainView();

    // ---- RWindow.
    // The rulers and the units box must be there (-5); bound to the canvas,
    // which is then sized, centred and drawn with them.
    void AfterTreeRead(RDocument* document) override;
    // Binds again (-5 when one is gone); no re-centring.
    void MoveResize(const RRect& frame, bool redraw) override;
    // The bottom-line buttons (command 3 with the control hit as data).
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    // One view of several: the window alone closes and the others are
    // retitled; the last one closes the document. The editing view lets go
    // of being current first.
    void RequestClose() override;
    void StatusBarShownChanged() override;

    // The editing view's title, ended at the buffer's last byte.
    void GetTitleText(RString& text);

private:
    // Finds the rulers and the units box (-5 when one is missing) and binds
    // them to the main view's editing view both ways.
    void BindRulers();

    TMainKestrinView* mainView_ = nullptr;
};

// Places a new drawing window on the frame's client area (below its top 20
// pixels): the first at the top-left, each next 32 pixels to the right of a
// window already there, a full row 32 pixels lower and 32 pixels shorter.
void PlaceNewDocumentWindow(RWindow* window);
// Shows or hides the bottom-line button, moving the status view and the
// horizontal scroll bar by its width; nothing when it already is so.
void ArrangeStrokeDefButton(RWindow* window, RView* button, bool show);

// The main window's services of the editing layer (the owner's close
// request, keyboard target and definition buttons), installed by the shell
// with its seams and put back with them.
void InstallMainWindowSeams();
void RemoveMainWindowSeams();
