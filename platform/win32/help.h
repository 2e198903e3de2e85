// The help file, the start-up message of a missing data file, and the beep.
#pragma once

#include <cstdint>

class RString;

// 150 the contents, 151 the keyword search, 152 help on help, 153 the topic
// of a context id (the contents for -1); other commands do nothing. The help
// file is the program's folder and string 1 of STR# 1010. A refused call
// raises -1.
void ShowHelp(std::int16_t command, std::int32_t contextId);
// "Could not find the '<name>' File. ..." in a message box of its own.
void ShowMissingDataFileMessage(const RString& fileName);
void AlertBeep(std::int16_t kind);

inline constexpr std::int16_t kHelpFileListId = 1010;
