// The framework's classic dialogs and alerts as Windows dialogs: a dialog
// record (RMacDialog) becomes an in-memory DLGTEMPLATE, shown modally or
// modelessly with this layer's dialog procedure; the two item classes that
// Windows has no control for ("WVXSTATIC" texts in their item's colours,
// "VXWinBmp" pictures and icons); the colour button class and the colour
// dialog of the framework's colour buttons.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "framework/platform/native_ui.h"
#include "platform/winapi/winapi.h"

class RMacDialog;
class RString;

// The template bytes of a dialog record, as Run builds them: the dialog
// centred on the screen (its top-left corner in `x`, `y`), the header, the
// pictures, then the other items. Raises -7 for a template above 65,535 bytes
// (before anything is allocated).
std::vector<std::uint8_t> BuildDialogTemplate(RMacDialog& record, bool modal, std::int16_t& x, std::int16_t& y);

class RWinDialogTemplate final : public RDialogTemplate {
public:
    explicit RWinDialogTemplate(RMacDialog& record);
    ~RWinDialogTemplate() override;

    std::int16_t Run(bool modal) override;
    void Close() override;
    void SetItemText(std::int16_t item, const RString& text) override;

    HWND Window() const { return window_; }

private:
    friend INT_PTR DialogTemplateProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    RMacDialog& record_;
    HWND window_ = nullptr;
    bool modal_ = true;
    std::int16_t x_ = 0;
    std::int16_t y_ = 0;
    HFONT font_ = nullptr;
};

// seam::NewPlatformDialog.
RDialogTemplate* NewWinDialogTemplate(RMacDialog& record);
INT_PTR DialogTemplateProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The window word of a "WVXSTATIC" item that holds its item record.
int StaticItemRecordOffset();
// The shell's Init registers "colorbutton" (RegisterColorButtonClass); a
// second start in one process registers it again after this.
void UnregisterColorButtonClass();

// seam::PickColorWithDialog: the system colour dialog over the active window,
// the components' high bytes in and out.
bool PickColorWithDialog(RColorRGB16& color);
// Centres a window on the screen by integer halves of the differences.
void CenterWindowOnScreen(HWND window);
