// Error alerts: the alert that an unhandled failure ends in.
//
// ShowErrorAlert(error, message) takes three texts from the resource files
// (gCurrentResourceFile and its chain):
//   - the error text: the error's range in RERR 1128, else RERR 128, names a
//     string of the STR# list of the same id;
//   - the explanation: likewise from RERR 1129 / 129;
//   - the message text, by the message's high half h (low half l):
//       -3  operation l (RERR 1130 / 130), and the explanation is that of l
//       -2  operation l (RERR 1130 / 130)
//       -1  no lookup: alert l shows the error's number as its error text
//        0  the menu command l's text (seam::GetMenuCommandText); none for message 0
//     else  string l of STR# list h
// and shows one of alerts 180-185 by which texts are empty, through
// seam::ShowAlert(alert, error text, explanation, message text). When the
// same error was one of the last two reported, at most 180 ticks ago
// (seam::CurrentTicks), only the beep sounds (seam::AlertBeep).
//
// Any failure while the alert is built or shown raises -1.
#pragma once

#include <cstdint>

#include "core/rstring.h"

// The failure parameter text: what alerts put in for their marker ^3. Code
// that knows the subject of a failure (a file's name) sets it before it
// raises again; at most 63 bytes.
extern RString63 FailureParameterText;

inline constexpr std::int16_t kErrorTextList = 128;
inline constexpr std::int16_t kExplanationList = 129;
inline constexpr std::int16_t kOperationList = 130;
inline constexpr std::int16_t kOverrideListOffset = 1000;  // RERR 1128 is searched before RERR 128
inline constexpr std::uint32_t kRepeatBeepTicks = 180;

void ShowErrorAlert(std::int16_t error, std::int32_t message);
// FindErrorText with list + 1000 first, then with the list itself.
bool LookupErrorText(std::int16_t error, std::int16_t list, RString& text);
// The text of the first range of RERR `list` that holds the error: that
// string of STR# `list`. Empties the text first; false when there is no such
// resource or no range holds the error. A damaged RERR raises -1.
bool FindErrorText(std::int16_t error, std::int16_t list, RString& text);
// Forgets the errors reported so far (for tests).
void ResetErrorAlertMemory();
