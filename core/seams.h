// Services that the core runtime needs from subsystems it may not call
// (the Win32 platform layer, the application framework).
//
// Each is a function slot holding a default built over the stand-in. The
// subsystem that owns the service installs the real one at start-up; tests
// install their own for the length of a test with RSeamOverride.
#pragma once

namespace seam {

// True when GetVersionExA reports the Win32s platform.
using IsWin32sFn = bool (*)();
extern IsWin32sFn IsWin32s;
bool DefaultIsWin32s();

}  // namespace seam

// Puts a slot's former function back when it goes out of scope.
template <class Fn>
class RSeamOverride {
public:
    RSeamOverride(Fn& slot, Fn replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
    ~RSeamOverride() { slot_ = saved_; }
    RSeamOverride(const RSeamOverride&) = delete;
    RSeamOverride& operator=(const RSeamOverride&) = delete;

private:
    Fn& slot_;
    Fn saved_;
};

// ---- Ticks, failure reports, commands and view focus (timers and threads) ----

#include <cstdint>

class RView;     // a view of the application framework
class RViewRef;  // the framework's counted weak reference to a view

namespace seam {

// The framework tick: milliseconds / 16.
using CurrentTicksFn = std::uint32_t (*)();
extern CurrentTicksFn CurrentTicks;
std::uint32_t DefaultCurrentTicks();

// The application's failure report. The default ignores the user-cancel
// failure and records and logs every other one.
using ReportFailureFn = void (*)(std::int16_t error, std::int32_t message);
extern ReportFailureFn ReportFailure;
void DefaultReportFailure(std::int16_t error, std::int32_t message);
// What the default report has recorded: the number of reports and the last one.
std::int32_t DefaultReportedFailureCount();
void DefaultLastReportedFailure(std::int16_t* error, std::int32_t* message);

// Posts a thread-failure command (error, message) to the application, whose
// performing passes both to the failure report. The default reports at once.
using PostThreadFailureCommandFn = void (*)(std::int16_t error, std::int32_t message);
extern PostThreadFailureCommandFn PostThreadFailureCommand;
void DefaultPostThreadFailureCommand(std::int16_t error, std::int32_t message);

// A view's weak reference (nil for nil), and the reference's add, release and
// focus (focus the view, or let the application drop the focus when the view
// is gone). Without the framework there are no views: the defaults answer nil
// and do nothing.
using GetViewRefFn = RViewRef* (*)(RView* view);
extern GetViewRefFn GetViewRef;
using ViewRefFn = void (*)(RViewRef* ref);
extern ViewRefFn ViewRefAddRef;
extern ViewRefFn ViewRefRelease;
extern ViewRefFn ViewRefFocus;
RViewRef* DefaultGetViewRef(RView* view);
void DefaultViewRefOperation(RViewRef* ref);

// The focus-view global: the view that has the drawing focus, nil when none.
// The default is a plain global that nothing but ClearFocusView changes.
using FocusViewFn = RView* (*)();
extern FocusViewFn FocusView;
using ClearFocusViewFn = void (*)();
extern ClearFocusViewFn ClearFocusView;
RView* DefaultFocusView();
void DefaultClearFocusView();

}  // namespace seam

// ---- The framework's drawing port, as rectangle regions draw through it ------

struct RRect16;

// The outline-rectangle and fill-rectangle operations of the framework's
// port. The framework's port provides them; tests record the calls.
class RRectPort {
public:
    virtual void FrameRect(const RRect16& rect) = 0;
    virtual void PaintRect(const RRect16& rect) = 0;

protected:
    ~RRectPort() = default;
};

// ---- The framework's image, as the picture walker fills it ----------------------

// The pixel buffer of a locked image: the allocated height of rows, the top
// row at the address, each row rowBytes from the one above (negative when the
// rows run up through memory, as a bottom-up bitmap's do); |rowBytes| bytes of
// each row are the image's.
struct RImagePixels {
    std::uint8_t* address = nullptr;
    std::int32_t rowBytes = 0;
};

// Where the colour components of a pixel of 24 bits or more lie: the byte
// offset of red, green and blue within a pixel, and the bytes from one pixel
// to the next.
struct RImageComponentLayout {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    std::int32_t pixelStride = 0;
};

// The allocate, lock, unlock and component-layout operations of the
// framework's image. The framework's image provides them; tests implement
// them over a plain buffer.
struct RColorRGB16;

class RPixelImage {
public:
    // Pixels of depth bits (1, 2, 4, 8, 16 or 32), width by height; may raise
    // (-108 when they do not fit in memory).
    virtual void AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) = 0;
    // Only between AllocatePixels and the image's end; each lock is followed
    // by one unlock.
    virtual RImagePixels LockPixels() = 0;
    virtual void UnlockPixels() = 0;
    // For images of 24 bits or more.
    virtual RImageComponentLayout ComponentLayout() = 0;
    // The colour-table entry of an 8-bit index as three 16-bit components.
    // Raises -30010 when the image has no colour table, which is what an
    // image without one answers by default.
    struct IndexedColor {
        std::uint16_t red = 0;
        std::uint16_t green = 0;
        std::uint16_t blue = 0;
    };
    virtual IndexedColor IndexColor(std::uint8_t index);
    // The colours of the indexes 0 to count - 1 of an image of 8 bits or
    // fewer, for the image's colour table. An image without one drops them,
    // which is what the default does.
    virtual void TakeColorTable(const RColorRGB16* colors, std::int32_t count);

protected:
    ~RPixelImage() = default;
};

// ---- Alerts, the beep and menu command texts (error alerts) -----------------------

class RString;

namespace seam {

// The platform layer's system beep (MessageBeep(0)); the kind is not used.
using AlertBeepFn = void (*)(std::int16_t kind);
extern AlertBeepFn AlertBeep;
void DefaultAlertBeep(std::int16_t kind);

// The framework's modal alert: the ALRT of that id with the three texts in its
// parameter slots ^0, ^1 and ^2. The default records the alert and logs its texts.
using ShowAlertFn = void (*)(std::int16_t alertId, const RString& text0, const RString& text1,
                             const RString& text2);
extern ShowAlertFn ShowAlert;
void DefaultShowAlert(std::int16_t alertId, const RString& text0, const RString& text1, const RString& text2);
// What the default has recorded: the number of alerts and the last one (texts cut to 255 bytes).
struct RShownAlert {
    std::int16_t alertId = 0;
    char texts[3][256] = {};
};
std::int32_t DefaultShownAlertCount();
const RShownAlert& DefaultLastShownAlert();

// The item text of a menu command, from the first menu bar that has it; empty
// when none. Without the framework there are no menus: the default empties it.
using GetMenuCommandTextFn = void (*)(std::int16_t command, RString& out);
extern GetMenuCommandTextFn GetMenuCommandText;
void DefaultGetMenuCommandText(std::int16_t command, RString& out);

}  // namespace seam
