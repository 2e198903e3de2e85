// Alerts: ALRT alerts of the application's own resource file with parameter
// texts (^0 to ^2; ^3 is FailureParameterText), and the deferred alert.
//
// ShowAlert puts the application's resource file in as the current one for
// the alert and restores the former current file on every way out, failures
// included. While the application is active the alert runs modally and its
// answer is the item hit; otherwise it stays up for 5 ticks (busy-waiting on
// seam::CurrentTicks) and answers 0. Out of memory for the dialog answers 0.
#pragma once

#include <cstdint>

#include "core/rstring.h"

class RResourceFile;

// The two questions ShowAlert asks the application: its own resource file
// (the head of its chain) and whether it is active. Until the application
// answers them, the current resource file is used and alerts run modally.
namespace seam {
using ApplicationResourceFileFn = RResourceFile* (*)();
extern ApplicationResourceFileFn ApplicationResourceFile;
using ApplicationIsActiveFn = bool (*)();
extern ApplicationIsActiveFn ApplicationIsActive;
}  // namespace seam

inline constexpr std::int16_t kMessageAlertId = 187;
// Ticks an alert stays up while the application is not active.
inline constexpr std::uint32_t kInactiveAlertTicks = 5;

// The item hit (0 when it was only shown briefly).
std::int16_t ShowAlert(std::int16_t alertId, const RString& text0, const RString& text1, const RString& text2);
// With three empty texts.
std::int16_t ShowAlertById(std::int16_t alertId);
// The text as ^0.
std::int16_t ShowAlertWithText(std::int16_t alertId, const RString& text);
// Alert 187 with the text.
std::int16_t ShowMessageAlert(const RString& text);

// An alert noted now and shown later, at most once, when something was noted.
class RDeferredAlert {
public:
    explicit RDeferredAlert(const RString& text) : message_(text) {}

    void SetAlertId(std::uint16_t id) { alertId_ = id; }
    void Note() { ++pendingCount_; }
    std::uint16_t PendingCount() const { return pendingCount_; }
    // When something is pending: the alert id when set, else the text as a
    // message alert when it is not empty.
    void ShowIfPending();

private:
    std::uint16_t alertId_ = 0;
    std::uint16_t pendingCount_ = 0;
    RString255 message_;
};
