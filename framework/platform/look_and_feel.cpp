/*
 * Holds the one global appearance record and answers modifier-key queries. InitLookAndFeel assigns
 * defaults into the same object, so references from LookAndFeel stay valid but earlier changes are
 * lost.
 */
#include "framework/platform/look_and_feel.h"

#include "framework/seams.h"

namespace {

constinit RLookAndFeel gLookAndFeel;

bool ModifierDown(std::uint16_t bit) { return (seam::GetModifierKeys() & bit) != 0; }

}  // namespace

RLookAndFeel& LookAndFeel() { return gLookAndFeel; }

void InitLookAndFeel() { gLookAndFeel = RLookAndFeel(); }

bool IsControlKeyDown() { return ModifierDown(1); }
bool IsAltKeyDown() { return ModifierDown(4); }
bool IsShiftKeyDown() { return ModifierDown(8); }
bool IsModifierBit2Down() { return false; }
