/*
 * Defines the function slots through which the core reaches outside services, each starting at a
 * default that works without the framework. Callers go through the slot, so storing another
 * function there redirects them all. The slots are constant-initialised and can be called even
 * from static constructors. The failure and alert defaults record into file-local globals, which
 * the matching accessors read back; a replacement that bypasses the default leaves those records
 * unchanged.
 */
#include "core/seams.h"

#include "platform/winapi/winapi.h"

namespace seam {

bool DefaultIsWin32s() {
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = sizeof(info);
    // The platform id is read only after the call succeeds, as the structure is otherwise
    // uninitialised; a failed call answers false.
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32s;
}

constinit IsWin32sFn IsWin32s = DefaultIsWin32s;

}  // namespace seam

// ---- Ticks, failure reports, commands and view focus (timers and threads) ----

#include <cstdio>

#include "core/failure_frames.h"

namespace seam {

// Whole ticks only: 1000 ms gives 62. The count runs to 268435455 and restarts at 0 when
// GetTickCount wraps.
std::uint32_t DefaultCurrentTicks() { return GetTickCount() / 16; }
constinit CurrentTicksFn CurrentTicks = DefaultCurrentTicks;

namespace {
constinit std::int32_t gReportCount = 0;
constinit std::int16_t gLastReportError = 0;
constinit std::int32_t gLastReportMessage = 0;
constinit RView* gDefaultFocusView = nullptr;
}  // namespace

void DefaultReportFailure(std::int16_t error, std::int32_t message) {
    // A cancel leaves both the count and the last recorded failure as they were.
    if (IsCancel(error, message)) return;
    ++gReportCount;
    gLastReportError = error;
    gLastReportMessage = message;
    std::fprintf(stderr, "kestrin: failure %d (message 0x%08x)\n", error, static_cast<unsigned>(message));
}
constinit ReportFailureFn ReportFailure = DefaultReportFailure;

std::int32_t DefaultReportedFailureCount() { return gReportCount; }

void DefaultLastReportedFailure(std::int16_t* error, std::int32_t* message) {
    // Either pointer may be null when the caller wants just one value; both values are 0 before
    // the first report.
    if (error) *error = gLastReportError;
    if (message) *message = gLastReportMessage;
}

// Calls through the slot, so a replaced ReportFailure also receives thread failures, on the
// calling thread.
void DefaultPostThreadFailureCommand(std::int16_t error, std::int32_t message) { ReportFailure(error, message); }
constinit PostThreadFailureCommandFn PostThreadFailureCommand = DefaultPostThreadFailureCommand;

RViewRef* DefaultGetViewRef(RView*) { return nullptr; }
void DefaultViewRefOperation(RViewRef*) {}
constinit GetViewRefFn GetViewRef = DefaultGetViewRef;
constinit ViewRefFn ViewRefAddRef = DefaultViewRefOperation;
constinit ViewRefFn ViewRefRelease = DefaultViewRefOperation;
constinit ViewRefFn ViewRefFocus = DefaultViewRefOperation;

RView* DefaultFocusView() { return gDefaultFocusView; }
void DefaultClearFocusView() { gDefaultFocusView = nullptr; }
constinit FocusViewFn FocusView = DefaultFocusView;
constinit ClearFocusViewFn ClearFocusView = DefaultClearFocusView;

}  // namespace seam

// ---- The framework's image: the colour table of images without one ------------

#include "core/failure_frames.h"

RPixelImage::IndexedColor RPixelImage::IndexColor(std::uint8_t) { RaiseError(kErrUnsupported, 0); }
void RPixelImage::TakeColorTable(const RColorRGB16*, std::int32_t) {}

// ---- Alerts, the beep and menu command texts (error alerts) -----------------------

#include <cstring>

#include "core/rstring.h"

namespace seam {

void DefaultAlertBeep(std::int16_t) { MessageBeep(0); }
constinit AlertBeepFn AlertBeep = DefaultAlertBeep;

namespace {
constinit std::int32_t gShownAlerts = 0;
constinit RShownAlert gLastShownAlert;
}  // namespace

void DefaultShowAlert(std::int16_t alertId, const RString& text0, const RString& text1, const RString& text2) {
    ++gShownAlerts;
    gLastShownAlert.alertId = alertId;
    const RString* texts[3] = {&text0, &text1, &text2};
    for (int i = 0; i < 3; ++i) {
        std::strncpy(gLastShownAlert.texts[i], texts[i]->CStr(), sizeof(gLastShownAlert.texts[i]) - 1);
        // strncpy adds no zero when the text fills its limit: a 300-byte text keeps its first 255
        // bytes and is closed here.
        gLastShownAlert.texts[i][sizeof(gLastShownAlert.texts[i]) - 1] = 0;
    }
    std::fprintf(stderr, "kestrin: alert %d: ^0 \"%s\" ^1 \"%s\" ^2 \"%s\"\n", alertId, text0.CStr(), text1.CStr(),
                 text2.CStr());
}
constinit ShowAlertFn ShowAlert = DefaultShowAlert;

std::int32_t DefaultShownAlertCount() { return gShownAlerts; }
// Refers to the live record, which the next default alert overwrites.
const RShownAlert& DefaultLastShownAlert() { return gLastShownAlert; }

void DefaultGetMenuCommandText(std::int16_t, RString& out) { out = gEmptyString; }
constinit GetMenuCommandTextFn GetMenuCommandText = DefaultGetMenuCommandText;

}  // namespace seam
