// The four system fonts of the port layer (SystemFont and its relatives are
// declared in later_drafts.h, where the windows and menus reach them).
#pragma once

#include "platform/winapi/winapi.h"

// A font from the stock interface font's description: full size, strong and
// italic as the Windows version allows (before 4.00 the small font takes the
// dialog base units less 3). Nil without a stock font or its description.
HFONT CreateSystemFont(bool fullSize, bool strong, bool italic);
// Deletes the four fonts (the stock font answers again until the next
// InitSystemFonts).
void DeleteSystemFonts();
