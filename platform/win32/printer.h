// RWinPrinter: the framework's printer over the system's printers. It keeps
// the chosen printer's device mode and names between dialogs, runs the Print
// and Print Setup dialogs (with the rasterise extension, print_hook.cpp),
// opens the print job whose one page is drawn through an RWinPort, sends
// collected PostScript to PostScript drivers, and answers paper size,
// printable area and resolution in points.
#pragma once

#include <cstdint>
#include <memory>

#include "core/memory_stream.h"
#include "framework/platform/devices.h"
#include "platform/winapi/winapi.h"

class RWinPort;

// The orientation wish.
inline constexpr std::uint32_t kPrinterNoWish = 0;
inline constexpr std::uint32_t kPrinterPortrait = 1;
inline constexpr std::uint32_t kPrinterLandscape = 2;
// The PRINTDLG record's own flags: page numbers, collate, a context back, the
// device mode's copies.
inline constexpr DWORD kPrinterDialogFlags = 0x40112;
// PostScript goes out in chunks of at most this many bytes, each after its
// 16-bit count.
inline constexpr std::int32_t kPostScriptChunk = 32512;

class RWinPrinter final : public RPrinter {
public:
    RWinPrinter();
    ~RWinPrinter() override;

    bool PrintDialog() override;
    bool PageSetupDialog() override;
    // -36 when the job or its page cannot be started (nothing stays open).
    void BeginDocument() override;
    // -30010 on a printer without PostScript passthrough.
    RMemoryStream* BeginPostScript() override;
    // -36 when the PostScript, the page or the job could not be sent (the job
    // is aborted); the page port is gone and the window given back first.
    void EndDocument() override;
    bool SupportsEPS() override;
    bool QueryNone() override { return false; }
    void PaperSize(RFixedPoint& size) override;
    void PrintableArea(RRect& area) override;
    void Resolution(std::int16_t& h, std::int16_t& v) override;
    RPort* PagePort() override;
    bool HasPrinter() override { return hasPrinter_; }
    void SetLandscape(bool landscape) override { wish_ = landscape ? kPrinterLandscape : kPrinterPortrait; }
    bool IsLandscape() override { return wish_ == kPrinterLandscape; }
    void NotifyOne(std::intptr_t) override {}
    bool QueryOne(std::intptr_t) override { return false; }
    void SetRasterize(bool rasterize) override { rasterizeOption_ = rasterize; }
    bool Rasterize() override { return rasterize_; }
    std::int16_t RasterDpi() override { return static_cast<std::int16_t>(rasterDpi_); }

    // The dialog record made ready: the device mode made through the
    // driver's ExtDeviceMode when there is none yet, the orientation wish.
    void FillPrintDlg(PRINTDLGA& record);
    // Takes a confirmed dialog's handles (freeing those they replace), then
    // the orientation of its device mode (-1 for one other than 1 or 2).
    void TakeDialogResult(const PRINTDLGA& record);

    // What the dialogs and the extension share (print_hook.cpp).
    const PRINTDLGA& Record() const { return record_; }
    bool RasterizeOption() const { return rasterizeOption_; }
    void SetRasterizeChoice(bool rasterize) { rasterize_ = rasterize; }
    void SetRasterDpi(std::uint16_t dpi) { rasterDpi_ = dpi; }
    std::uint16_t MaximumDpi() const { return maximumDpi_; }
    void SetMaximumDpi(std::uint16_t dpi) { maximumDpi_ = dpi; }
    HWND ExtensionWindow() const { return extension_; }
    void SetExtensionWindow(HWND window) { extension_ = window; }

private:
    bool RunDialog(DWORD extraFlags);
    void SendPostScript(HDC dc);
    void DeletePagePort();

    PRINTDLGA record_;
    std::unique_ptr<RWinPort> pagePort_;
    std::uint32_t wish_ = kPrinterNoWish;
    bool hasPrinter_ = false;
    HWND jobWindow_ = nullptr;
    HWND extension_ = nullptr;
    bool rasterizeOption_ = false;
    bool rasterize_ = false;
    std::uint16_t rasterDpi_ = 0;
    std::uint16_t maximumDpi_ = 0;
    std::unique_ptr<RMemoryStream> postScript_;
};

// The resolution of a device context in dots per inch: HORZRES / (HORZSIZE x
// 0.03937) + 0.5, truncated; 0 when the context reports no size.
std::uint16_t PrinterResolution(HDC dc);
// The factory (installed as NewPlatformPrinter).
RPrinter* NewWinPlatformPrinter();
// The print hook of both dialogs (print_hook.cpp).
UINT_PTR CALLBACK PrintHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
