/*
 * Turns an error number and a packed message into an alert, or into a beep when the same error
 * comes again shortly after. ShowErrorAlert splits the message, gathers the texts through
 * LookupErrorText and lets ChooseAlert pick the alert. The state kept between calls is gRepeat,
 * which IsRepeat reads and Remember updates afterwards. The texts are gathered before that test,
 * so a damaged resource raises even where only a beep would follow.
 */
#include "core/error_alert.h"

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "core/seams.h"

constinit RString63 FailureParameterText;

namespace {

constexpr std::uint32_t kErrorRangesType = FourCharCode("RERR");

// The last two errors reported (newer first) and the tick of the last report.
// `reports` counts up to 2, so that nothing is remembered before the first
// report (an error 0 at start-up must not count as a repeat).
struct RRepeatMemory {
    std::int16_t errors[2] = {};
    std::int32_t reports = 0;
    std::uint32_t tick = 0;
};
constinit RRepeatMemory gRepeat;

// An explanation counts only beside an error text: without an error text the answer is 182 or 183,
// even if an explanation was found.
std::int16_t ChooseAlert(const RString& message, const RString& explanation, const RString& errorText) {
    if (!message.IsEmpty()) {
        if (errorText.IsEmpty()) return 182;
        return explanation.IsEmpty() ? 181 : 180;
    }
    if (errorText.IsEmpty()) return 183;
    return explanation.IsEmpty() ? 185 : 184;
}

bool IsRepeat(std::int16_t error, std::uint32_t now) {
    // Unsigned subtraction keeps the age right when the tick counter wraps: a last report at
    // 0xFFFFFFF0 and now at 0x10 give 32 ticks.
    if (now - gRepeat.tick > kRepeatBeepTicks) return false;
    for (std::int32_t i = 0; i < gRepeat.reports; ++i)
        if (gRepeat.errors[i] == error) return true;
    return false;
}

void Remember(std::int16_t error, std::uint32_t now) {
    gRepeat.errors[1] = gRepeat.errors[0];
    gRepeat.errors[0] = error;
    if (gRepeat.reports < 2) ++gRepeat.reports;
    gRepeat.tick = now;
}

}  // namespace

bool FindErrorText(std::int16_t error, std::int16_t list, RString& text) {
    text = gEmptyString;
    RResourceStream ranges(FetchResource(kErrorRangesType, list));
    if (!ranges.Handle()) return false;
    std::uint16_t count = 0;
    ranges.ReadBigEndianShort(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        std::uint16_t index = 0;
        ranges.ReadBigEndianShort(first).ReadBigEndianShort(last).ReadBigEndianShort(index);
        // The bounds are read as unsigned words but compared as signed ones, so 0xFFF6 to 0xFFFF
        // covers the errors -10 to -1.
        if (static_cast<std::int16_t>(first) <= error && error <= static_cast<std::int16_t>(last)) {
            FetchListString(text, list, index);
            return true;
        }
    }
    return false;
}

bool LookupErrorText(std::int16_t error, std::int16_t list, RString& text) {
    return FindErrorText(error, static_cast<std::int16_t>(list + kOverrideListOffset), text) ||
           FindErrorText(error, list, text);
}

void ShowErrorAlert(std::int16_t error, std::int32_t message) {
    RGuarded(
        [&] {
            RString255 messageText;
            RString255 errorText;
            RString255 explanation;
            std::int16_t alertId = 0;
            bool alertGiven = false;
            std::int16_t errorShown = error;
            // The shift works on the unsigned value, and both halves are then taken as signed:
            // 0xFFFD0005 gives high -3 and low 5.
            const auto high = static_cast<std::int16_t>(static_cast<std::uint32_t>(message) >> 16);
            const auto low = static_cast<std::int16_t>(static_cast<std::uint32_t>(message) & 0xFFFF);
            switch (high) {
                case -3:
                    LookupErrorText(low, kOperationList, messageText);
                    errorShown = low;
                    break;
                case -2:
                    LookupErrorText(low, kOperationList, messageText);
                    break;
                case -1:
                    alertId = low;
                    alertGiven = true;
                    errorText.SetInteger(error);
                    break;
                case 0:
                    if (message != 0) seam::GetMenuCommandText(low, messageText);
                    break;
                default:
                    FetchListString(messageText, high, low);
                    break;
            }
            if (!alertGiven) {
                LookupErrorText(error, kErrorTextList, errorText);
                LookupErrorText(errorShown, kExplanationList, explanation);
                alertId = ChooseAlert(messageText, explanation, errorText);
            }
            const std::uint32_t now = seam::CurrentTicks();
            // The test must come before Remember, or each error would match itself. A beep is
            // remembered too and renews the tick, so an error that keeps coming within 180 ticks
            // keeps beeping. If ShowAlert raises, nothing is remembered.
            if (IsRepeat(error, now))
                seam::AlertBeep(0);
            else
                seam::ShowAlert(alertId, errorText, explanation, messageText);
            Remember(error, now);
        },
        [](RFailureFrame&) { RaiseError(kErrGeneral, 0); });
}

void ResetErrorAlertMemory() { gRepeat = RRepeatMemory(); }
