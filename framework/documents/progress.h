// Progress of long operations: the progress task, the bar it draws, the busy
// cursor and RSaveFocus, which gives the drawing focus back after drawing.
//
// A task, in order:
//   1. TProgressTask(total, title, cancellable): amounts are held in
//      sixteenths (the total and every increment are multiplied by 16, an
//      increment by 2 to the power 4 + the scale shift);
//   2. Begin: pushes the task on the program-wide stack, notes the start tick
//      and reads the Escape state, so that a press before Begin never cancels;
//   3. Update for every unit of work: nothing but arithmetic until 30 ticks
//      have passed. The display opens while the application is active, after
//      more than 120 ticks (at once with the look-and-feel's in-place option):
//      the status panel (in place) or the dialog of View 4002 (cancellable) or
//      4001. A cancellable task checks for a cancel after each redraw (Escape
//      in place, the dialog's Cancel button otherwise); a cancel ends the task
//      and raises the silent cancel out of Update;
//   4. End: closes what the display opened and leaves the stack. A second End
//      does nothing; the destructor ends an active task, so a task on the
//      stack never outlives its object.
//
// Bad resources: a missing View 4001/4002 or a dialog without `PBAR` or
// `PERC` raises -5 out of Update, after the task was ended.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/views/view.h"

class RViewRef;
class RWindow;

inline constexpr std::int16_t kProgressDialogViewId = 4001;
inline constexpr std::int16_t kCancellableProgressDialogViewId = 4002;
inline constexpr std::uint32_t kProgressBarIdentifier = FourCharCode("PBAR");
inline constexpr std::uint32_t kProgressPercentIdentifier = FourCharCode("PERC");
inline constexpr std::uint32_t kProgressPromptIdentifier = FourCharCode("PROM");
inline constexpr std::uint32_t kProgressBlankIdentifier = FourCharCode("BLNK");
inline constexpr std::uint32_t kProgressMessageIdentifier = FourCharCode("MESS");
inline constexpr std::uint32_t kStatusTextIdentifier = FourCharCode("STTX");
// Ticks before a display opens, between two redraws; dialog turns at opening.
inline constexpr std::int32_t kProgressOpenDelay = 120;
inline constexpr std::int32_t kProgressRedrawInterval = 30;
inline constexpr std::int32_t kProgressOpeningTurns = 20;
inline constexpr std::int32_t kProgressCancelTurns = 2;
// Amounts are kept in sixteenths.
inline constexpr std::int32_t kProgressUnitShift = 4;
// The busy cursors: 4000/4001, the alternate set 4002/4003.
inline constexpr std::int16_t kBusyCursorFirst = 4000;
inline constexpr std::int16_t kAlternateBusyCursorFirst = 4002;

class TProgressTask {
public:
    TProgressTask(std::int32_t total, const RString& title, bool cancellable);
    virtual ~TProgressTask();
    TProgressTask(const TProgressTask&) = delete;
    TProgressTask& operator=(const TProgressTask&) = delete;

    void Begin();
    // See the header of the unit. The increment is in the caller's units.
    void Update(std::int16_t increment, bool force);
    // Both values as they stand (same units), then Update(0, true).
    void SetProgress(std::int32_t current, std::int32_t total);
    // Shown at once with a display: the status text in place, else the dialog's title.
    void SetTitle(const RString& text);
    // Into the display's `MESS` item, when it has one.
    void SetMessage(const RString& text);
    void End();

    // The percentage (floor, 0 for a total of 0) followed by " %", and the
    // bar filled to floor(pixels per unit x amount), both drawn at once.
    void ShowAmount(std::int32_t amount);

    // True while a task is on the stack.
    static bool IsProgressRunning();
    // The tasks running, innermost last (nil when none).
    static const RPtrList* TaskStack();

    bool IsActive() const { return active_; }
    bool IsCancellable() const { return cancellable_; }
    RWindow* Display() const { return display_; }
    bool OpenedPanel() const { return panelOpened_; }
    std::int32_t Total() const { return total_; }
    std::int32_t Current() const { return current_; }
    std::int32_t DotCount() const { return dotCount_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    std::int16_t ScaleShift() const { return scaleShift_; }
    void SetScaleShift(std::int16_t shift) { scaleShift_ = shift; }
    const RString& Title() const { return title_; }
    const RString& InitialTitle() const { return initialTitle_; }
    std::uint32_t LastShownTick() const { return lastShownTick_; }
    std::int32_t LastShownAmount() const { return lastShownAmount_; }

protected:
    // The dialog or the panel (inside a failure frame: a failure leaves
    // nothing open and goes on).
    virtual void OpenDisplay();

private:
    void OpenPanel();
    void OpenDialog();
    void CheckCancel();
    void CloseDisplay();
    void ShowText(RView* item, const RString& text);

    RString63 title_;
    std::int32_t dotCount_ = 0;
    RString63 prompt_;
    RView* statusItem_ = nullptr;
    std::int32_t total_ = 0;
    std::int16_t scaleShift_ = 0;
    std::int32_t current_ = 0;
    float pixelsPerUnit_ = 0.0f;
    RWindow* display_ = nullptr;
    RView* barItem_ = nullptr;
    RView* percentItem_ = nullptr;
    RView* blankItem_ = nullptr;
    std::uint32_t startTick_ = 0;
    std::uint32_t lastTick_ = 0;
    std::uint32_t lastShownTick_ = 0;
    std::int32_t lastShownAmount_ = 0;
    RString255 initialTitle_;
    bool active_ = false;
    bool cancellable_ = false;
    bool panelOpened_ = false;
    // Which display is open: the panel (in place) or a dialog.
    bool inPlace_ = false;
    // The display opens once per task, also when there was nothing to open.
    bool displayTried_ = false;
};

// The bar: filled from its left edge by the filled width, in the
// look-and-feel's progress colour, as segmented cells (the segmented option)
// or one rectangle inset by 2.
class TProgressBar : public RView {
public:
    TProgressBar() = default;
    void DrawContent(const RRect& area) override;

    std::int16_t FilledWidth() const { return filledWidth_; }
    void SetFilledWidth(std::int16_t width) { filledWidth_ = width; }

private:
    std::int16_t filledWidth_ = 0;
};

// Busy cursors are on unless switched off program-wide.
extern bool gBusyCursorsEnabled;
// The next cursor of the set (4000, 4001, 4000, ... or 4002, 4003, ...), then a
// cursor update is requested; running out of memory on the way is ignored.
void SpinBusyCursor(bool alternate);

// Keeps a counted reference to the view that holds the drawing focus (none:
// nothing is kept) and gives the focus back to it when destroyed, unless the
// view is gone by then.
class RSaveFocus {
public:
    RSaveFocus();
    // The view does not change which view is kept.
    explicit RSaveFocus(RView* view);
    ~RSaveFocus();
    RSaveFocus(const RSaveFocus&) = delete;
    RSaveFocus& operator=(const RSaveFocus&) = delete;

    RView* SavedView() const;

private:
    RViewRef* ref_ = nullptr;
};
