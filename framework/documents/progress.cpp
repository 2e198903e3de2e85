#include "framework/documents/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"
#include "framework/views/view_text.h"
#include "framework/windows/window.h"

KESTRIN_REGISTER_CLASS(TProgressBar, "TProgressBar");

namespace {

// The program-wide stack of running tasks: made by the first Begin, freed
// when End empties it.
RPtrList* gProgressStack = nullptr;

// Titles and prompts longer than their field are cut, not refused: a long
// title must not fail the operation it describes.
// Ticks since `since`, as a signed distance so that the clock's wrap is harmless.
std::int32_t TicksSince(std::uint32_t since, std::uint32_t now) { return static_cast<std::int32_t>(now - since); }

// The shown panel window of the application; nil when it is hidden or missing.
RWindow* ShownPanelWindow(RApplication& application) {
    RWindow* panel = application.PanelWindow();
    return panel && panel->IsShownInTree() ? panel : nullptr;
}

// floor(amount / total x 100), exactly; total is not 0.
std::int32_t FloorPercent(std::int32_t amount, std::int32_t total) {
    std::int64_t numerator = std::int64_t{amount} * 100;
    std::int64_t denominator = total;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --quotient;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(quotient, INT32_MIN, INT32_MAX));
}

// The amount done after an increment, held at the limits of 32 bits: the
// sixteenths of a large file come near them, and the sum must neither
// overflow nor wrap to a negative percentage.
std::int32_t AddAmounts(std::int32_t current, std::int32_t increment) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{current} + increment, INT32_MIN, INT32_MAX));
}

std::int32_t FloorToInt(double value) {
    value = std::floor(value);
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (value > 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool gBusyCursorsEnabled = true;

// ---- TProgressTask ----------------------------------------------------------------

TProgressTask::TProgressTask(std::int32_t total, const RString& title, bool cancellable)
    : total_(static_cast<std::int32_t>(static_cast<std::uint32_t>(total) << kProgressUnitShift)),
      cancellable_(cancellable) {
    AssignCut(initialTitle_, title);
    AssignCut(title_, title);
}

TProgressTask::~TProgressTask() {
    // A task unwound past while running would stay on the stack (and keep its
    // display) after its object is gone.
    if (active_) RTryCatch([&] { End(); });
}

bool TProgressTask::IsProgressRunning() { return gProgressStack && gProgressStack->Count() > 0; }

const RPtrList* TProgressTask::TaskStack() { return gProgressStack; }

void TProgressTask::Begin() {
    startTick_ = seam::CurrentTicks();
    if (!gProgressStack) gProgressStack = new RPtrList;
    gProgressStack->Remove(this);
    gProgressStack->Append(this);
    active_ = true;
    current_ = 0;
    // Reading clears the pressed-since-last-read state: a press before the
    // task began is not a cancel of it.
    seam::WasEscapePressed();
}

void TProgressTask::Update(std::int16_t increment, bool force) {
    if (!active_) return;
    const std::uint32_t now = seam::CurrentTicks();
    lastTick_ = now;
    const std::int32_t shift = std::clamp<std::int32_t>(kProgressUnitShift + scaleShift_, 0, 31);
    const auto amount = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{increment}) << shift);
    const std::int32_t next = AddAmounts(current_, amount);

    RApplication* application = Application();
    if (application && application->IsActive() && !display_ && !displayTried_ &&
        (LookAndFeel().progressInPlace || TicksSince(startTick_, now) > kProgressOpenDelay)) {
        RSaveFocus focus;
        OpenDisplay();
    }

    if (total_ != 0 && TicksSince(lastShownTick_, now) > kProgressRedrawInterval && display_) {
        {
            RSaveFocus focus;
            if (amount == 0 && !force) {
                dotCount_ = (dotCount_ + 1) % 4;
                RString255 text(prompt_);
                for (std::int32_t i = 0; i < dotCount_; ++i)
                    text.Append(".");
                ShowText(statusItem_, text);
                display_->DrawNow();
            } else {
                ShowAmount(next);
            }
        }
        lastShownTick_ = now;
        lastShownAmount_ = next;
        if (cancellable_ && display_)
            RGuarded([&] { CheckCancel(); },
                     [&](RFailureFrame& frame) {
                         End();
                         RaiseError(frame.error, frame.message);
                     });
    }
    current_ = AddAmounts(current_, amount);
}

void TProgressTask::CheckCancel() {
    if (inPlace_) {
        if (seam::WasEscapePressed()) RaiseCancel();
        return;
    }
    for (std::int32_t turn = 0; turn < kProgressCancelTurns && display_; ++turn)
        display_->CheckDialogCancel();
}

void TProgressTask::SetProgress(std::int32_t current, std::int32_t total) {
    current_ = current;
    total_ = total;
    Update(0, true);
}

void TProgressTask::SetTitle(const RString& text) {
    AssignCut(title_, text);
    if (!display_) return;
    if (inPlace_)
        ShowText(statusItem_, title_);
    else
        display_->SetTitle(title_);
}

void TProgressTask::SetMessage(const RString& text) {
    if (!display_) return;
    if (RView* message = display_->FindViewById(RFourCharCode(kProgressMessageIdentifier)))
        SetViewText(*message, text, true);
}

void TProgressTask::ShowText(RView* item, const RString& text) {
    if (item) SetViewText(*item, text, true);
}

void TProgressTask::ShowAmount(std::int32_t amount) {
    // A total of 0 (an empty file, say) shows 0 % and an empty bar. The
    // floor is taken in integers: in floating point 29 of 100 would be
    // 28.999... and show 28 %.
    const std::int32_t percent = total_ != 0 ? FloorPercent(amount, total_) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d %%", static_cast<int>(percent));
    ShowText(percentItem_, RString63(text));
    if (!barItem_) return;
    if (auto* bar = dynamic_cast<TProgressBar*>(barItem_)) {
        const std::int32_t width = FloorToInt(static_cast<double>(pixelsPerUnit_) * amount);
        bar->SetFilledWidth(static_cast<std::int16_t>(std::clamp<std::int32_t>(width, -32768, 32767)));
    }
    barItem_->DrawNow();
}

void TProgressTask::OpenDisplay() {
    displayTried_ = true;
    RGuarded(
        [&] {
            if (LookAndFeel().progressInPlace)
                OpenPanel();
            else
                OpenDialog();
            if (!display_) return;
            const std::int32_t width = barItem_ ? barItem_->Size().h : 0;
            pixelsPerUnit_ = total_ != 0 ? static_cast<float>(width) / static_cast<float>(total_) : 0.0f;
            ShowAmount(0);
            if (inPlace_) return;
            if (cancellable_) {
                display_->ShowModeless();
                for (std::int32_t turn = 0; turn < kProgressOpeningTurns && display_; ++turn)
                    display_->CheckDialogCancel();
            } else {
                display_->Show();
                display_->DrawNow();
            }
        },
        [&](RFailureFrame& frame) {
            CloseDisplay();
            End();
            RaiseError(frame.error, frame.message);
        });
}

void TProgressTask::OpenPanel() {
    RApplication* application = Application();
    if (!application) return;
    RWindow* panel = ShownPanelWindow(*application);
    if (!panel) {
        application->ProcessMenuCommand(kCommandTogglePanel);
        panelOpened_ = true;
        panel = ShownPanelWindow(*application);
    }
    if (!panel) return;
    inPlace_ = true;
    display_ = panel;
    barItem_ = panel->FindViewById(RFourCharCode(kProgressBarIdentifier));
    percentItem_ = panel->FindViewById(RFourCharCode(kProgressPercentIdentifier));
    statusItem_ = panel->FindViewById(RFourCharCode(kStatusTextIdentifier));
    if (barItem_) barItem_->SetShown(true, true);
    if (percentItem_) percentItem_->SetShown(true, true);
    ShowText(statusItem_, title_);
}

void TProgressTask::OpenDialog() {
    const std::int16_t id = cancellable_ ? kCancellableProgressDialogViewId : kProgressDialogViewId;
    RView* root = GetViewLoader().OpenWindow(id, nullptr);
    auto* window = dynamic_cast<RWindow*>(root);
    if (!window) {
        delete root;
        RaiseError(kErrNilPointer, 0);
    }
    inPlace_ = false;
    display_ = window;
    // The task is the dialog's only holder: closing it must free it.
    window->SetDisposesOnClose(true);
    barItem_ = window->FindViewById(RFourCharCode(kProgressBarIdentifier));
    percentItem_ = window->FindViewById(RFourCharCode(kProgressPercentIdentifier));
    if (!barItem_ || !percentItem_) RaiseError(kErrNilPointer, 0);
    blankItem_ = window->FindViewById(RFourCharCode(kProgressBlankIdentifier));
    statusItem_ = window->FindViewById(RFourCharCode(kProgressPromptIdentifier));
    ShowText(statusItem_, prompt_);
    window->SetTitle(title_);
}

void TProgressTask::CloseDisplay() {
    if (!display_) return;
    RWindow* display = display_;
    display_ = nullptr;
    if (inPlace_) {
        ShowAmount(0);
        if (barItem_) barItem_->SetShown(false, true);
        if (percentItem_) percentItem_->SetShown(false, true);
        if (RApplication* application = Application()) {
            if (panelOpened_)
                application->ProcessMenuCommand(kCommandTogglePanel);
            else
                display->Invalidate();
        }
    } else {
        if (cancellable_) display->DismissWithoutButton();
        display->Close();
    }
    barItem_ = percentItem_ = blankItem_ = statusItem_ = nullptr;
    panelOpened_ = false;
}

void TProgressTask::End() {
    // The format dispatcher ends a task again on its failure path.
    if (!active_) return;
    CloseDisplay();
    active_ = false;
    if (gProgressStack) {
        gProgressStack->Remove(this);
        if (gProgressStack->Count() == 0) {
            delete gProgressStack;
            gProgressStack = nullptr;
        }
    }
}

// ---- TProgressBar -------------------------------------------------------------------

void TProgressBar::DrawContent(const RRect&) {
    const RRect16 extent = PortExtentRect();
    RPort* port = DrawingPort();
    if (!port) return;
    const RColorRGB16 color = LookAndFeel().progressColor;
    const std::int32_t limit = std::min<std::int32_t>(extent.left + filledWidth_, extent.right);
    if (LookAndFeel().segmentedProgress) {
        const std::int32_t step = (extent.right - extent.left - 4) / 20;
        // Cells are 2 pixels narrower than the step and inset by 2 at top and
        // bottom: a bar too small for that has no cell to show, and the port
        // must not be handed empty or inverted rectangles.
        if (step <= 2 || extent.bottom - extent.top <= 4) return;
        for (std::int32_t left = extent.left + 2; left + step - 2 <= limit; left += step) {
            const RRect16 cell{static_cast<std::int16_t>(extent.top + 2), static_cast<std::int16_t>(left),
                               static_cast<std::int16_t>(extent.bottom - 2),
                               static_cast<std::int16_t>(left + step - 2)};
            port->FillRectColor(cell, color.red, color.green, color.blue);
        }
        return;
    }
    // Compared before narrowing: at the edge of port coordinates limit - 2
    // would wrap round to the far side and fill the whole row.
    if (limit - 2 <= extent.left + 2 || extent.bottom - extent.top <= 4) return;
    const RRect16 filled{static_cast<std::int16_t>(extent.top + 2), static_cast<std::int16_t>(extent.left + 2),
                         static_cast<std::int16_t>(extent.bottom - 2), static_cast<std::int16_t>(limit - 2)};
    port->FillRectColor(filled, color.red, color.green, color.blue);
}

// ---- The busy cursor ----------------------------------------------------------------

namespace {
std::int16_t gBusyCursor = 0;
std::int16_t gAlternateBusyCursor = 0;
}  // namespace

void SpinBusyCursor(bool alternate) {
    if (!gBusyCursorsEnabled) return;
    RGuarded(
        [&] {
            std::int16_t& id = alternate ? gAlternateBusyCursor : gBusyCursor;
            const std::int16_t first = alternate ? kAlternateBusyCursorFirst : kBusyCursorFirst;
            id = id == first ? static_cast<std::int16_t>(first + 1) : first;
            seam::SetCursorById(id);
            if (RApplication* application = Application()) application->RequestCursorUpdate();
        },
        [&](RFailureFrame& frame) {
            if (frame.error != kErrNoMemory) RaiseError(frame.error, frame.message);
        });
}

// ---- RSaveFocus ---------------------------------------------------------------------

RSaveFocus::RSaveFocus() {
    if (gFocusedView) {
        ref_ = gFocusedView->GetViewRef();
        ref_->AddRef();
    }
}

RSaveFocus::RSaveFocus(RView*) : RSaveFocus() {}

RSaveFocus::~RSaveFocus() {
    if (!ref_) return;
    if (ref_->View()) ref_->Focus();
    ref_->Release();
}

RView* RSaveFocus::SavedView() const { return ref_ ? ref_->View() : nullptr; }
