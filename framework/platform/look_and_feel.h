// The look-and-feel record: the metrics, colours, text style and switches of
// the platform's appearance, with portable defaults that the platform shell
// replaces (RShell::FillLookAndFeel). Fields are named after what reads them.
//
// The modifier queries answer which keys are held (seam::GetModifierKeys:
// Ctrl 1, Alt 4, Shift 8, Caps Lock 16).
#pragma once

#include <cstdint>

#include "core/four_char_code.h"
#include "core/rect.h"
#include "framework/platform/text_style.h"

class RLookAndFeel {
public:
    // Every field starts at its portable default.
    std::uint8_t nativeLook = 0;
    // Bevelled frames and 3D controls.
    std::uint8_t threeD = 0;
    // Standard dialogs' button row: 1 right of the content, 2 below it at the
    // dialog's right edge, else below it at its left.
    std::uint32_t buttonRowPlacement = 2;
    // View resource id base of the standard button rows.
    std::uint16_t buttonRowViewBase = 510;
    std::uint16_t buttonWidth = 64;
    std::uint16_t buttonHeight = 20;
    // Tab views and text fields.
    std::uint16_t tabMinimumWidth = 60;
    std::uint16_t tabStripHeight = 20;
    std::uint16_t tabMaximumWidth = 80;
    std::uint16_t editFieldHeight = 16;
    RTextStyle systemTextStyle;
    std::uint16_t scrollBarWidth = 16;
    RColorRGB16 viewBackground;
    RColorRGB16 buttonFace;
    RColorRGB16 bevelHighlight;
    RColorRGB16 bevelShadow;
    RColorRGB16 bevelDarkShadow;
    RColorRGB16 bevelLight;
    RColorRGB16 selection;
    RColorRGB16 selectedText;
    RColorRGB16 buttonShadowText;
    RColorRGB16 disabledText;
    RColorRGB16 buttonText;
    // The text of a dimmed static text.
    RColorRGB16 dimmedStaticText{0x8000, 0x8000, 0x8000};
    RColorRGB16 menu{0xFFFF, 0xFFFF, 0xFFFF};
    std::uint16_t unusedMetric = 0;
    // Scroll views, drawers and docking.
    std::uint8_t newLook = 0;
    std::uint16_t saveChangesAlertId = 131;
    // Item 10 instead of 9 of string list 250 for the save-changes question.
    std::uint8_t saveChangesUsesItem10 = 0;
    std::uint8_t prefsInIniFile = 0;
    std::uint8_t treeLines = 0;
    // List-row icons (the stroke file list adds 1).
    std::uint16_t listRowIconBase = 600;
    std::uint8_t unusedSwitch1 = 0;
    std::uint8_t unusedSwitch2 = 0;
    // Bit values 2 and 4 are read by toolbars and tab views.
    std::uint16_t optionBits = 0;
    std::uint8_t startupOption = 0;
    std::uint8_t progressInPlace = 0;
    std::uint8_t segmentedProgress = 0;
    // The fill of progress bars.
    RColorRGB16 progressColor{0x0000, 0x0000, 0x8000};
    std::uint8_t flatTabs = 0;
    std::uint8_t movieOption = 1;
    std::uint8_t anyControlTakesTarget = 0;
    // Keys typed with Alt in a text field go on to the menus.
    std::uint8_t altKeysToMenus = 0;
    // The platform's icon resources.
    RFourCharCode iconResourceCode;
    // Whether the program has help: a control named `help` hides itself without it.
    std::uint8_t helpAvailable = 1;
    // Whether the application opens its panel window (View 851) after its initialisation.
    std::uint8_t opensPanelWindow = 0;

    // The portable system style (as gPortableSystemTextStyle starts).
    constexpr RLookAndFeel() : systemTextStyle("A", 12, 0) {}
};

// The global record.
RLookAndFeel& LookAndFeel();
// Puts the portable defaults back (done at start-up).
void InitLookAndFeel();

bool IsControlKeyDown();
bool IsAltKeyDown();
bool IsShiftKeyDown();
// Bit value 2, which no modifier state sets: always false.
bool IsModifierBit2Down();
