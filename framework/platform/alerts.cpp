/*
 * Shows alerts by loading them into a dialog that lives only for the call. The shorter functions
 * all lead to ShowAlert and pass empty texts for the parameters they do not take. The two seam
 * pointers start with defaults that work before the application puts in its own.
 */
#include "framework/platform/alerts.h"

#include <new>

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/documents/mac_dialog.h"

namespace seam {
namespace {
RResourceFile* DefaultApplicationResourceFile() { return gCurrentResourceFile; }
bool DefaultApplicationIsActive() { return true; }
}  // namespace
ApplicationResourceFileFn ApplicationResourceFile = DefaultApplicationResourceFile;
ApplicationIsActiveFn ApplicationIsActive = DefaultApplicationIsActive;
}  // namespace seam

std::int16_t ShowAlert(std::int16_t alertId, const RString& text0, const RString& text1, const RString& text2) {
    RResourceFile* const saved = gCurrentResourceFile;
    gCurrentResourceFile = seam::ApplicationResourceFile();
    RMacDialog* dialog = nullptr;
    std::int16_t hit = 0;
    // Used on both ways out. The dialog is deleted while the application's resource file is still
    // the current one, and only then is the former file put back.
    auto cleanUp = [&] {
        delete dialog;
        dialog = nullptr;
        gCurrentResourceFile = saved;
    };
    RGuarded(
        [&] {
            const bool active = seam::ApplicationIsActive();
            dialog = new (std::nothrow) RMacDialog;
            // The answer stays 0, and the clean-up after the guarded part still runs.
            if (!dialog) return;
            dialog->SetParamTexts(text0, text1, text2);
            dialog->LoadAlert(alertId);
            if (active) {
                hit = dialog->Run();
                return;
            }
            dialog->ShowModeless();
            const std::uint32_t start = seam::CurrentTicks();
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFE to
            // 3 it is 5, which ends the wait.
            while (seam::CurrentTicks() - start < kInactiveAlertTicks) {
            }
            dialog->Close();
        },
        [&](RFailureFrame& frame) {
            cleanUp();
            RaiseError(frame.error, frame.message);
        });
    cleanUp();
    return hit;
}

std::int16_t ShowAlertById(std::int16_t alertId) {
    return ShowAlert(alertId, gEmptyString, gEmptyString, gEmptyString);
}

std::int16_t ShowAlertWithText(std::int16_t alertId, const RString& text) {
    return ShowAlert(alertId, text, gEmptyString, gEmptyString);
}

std::int16_t ShowMessageAlert(const RString& text) { return ShowAlertWithText(kMessageAlertId, text); }

// However many notes were made, one call shows at most one alert.
void RDeferredAlert::ShowIfPending() {
    if (pendingCount_ == 0) return;
    if (alertId_ != 0)
        ShowAlertById(static_cast<std::int16_t>(alertId_));
    else if (!message_.IsEmpty())
        ShowMessageAlert(message_);
}
