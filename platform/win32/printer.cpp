/*
 * Runs the Windows print dialogs, keeps what they return and prints one page per job. The member
 * record_ carries the state between calls: each dialog works on a copy of it, and after OK the
 * object takes over the device context, device mode and device names and frees those they replace.
 * A job needs that context, so a dialog must have succeeded before BeginDocument, which opens the
 * page port that EndDocument closes again. PostScript gathered in between is sent when the
 * document ends. Paper measures come from the device mode, as 16.16 fixed-point points.
 */
#include "platform/win32/printer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "platform/win32/keys.h"
#include "platform/win32/port.h"
#include "platform/win32/shell_state.h"

namespace {

// Raised when a dialog returns an orientation that is neither portrait nor landscape.
constexpr std::int16_t kErrPrinterGeneric = -1;
// The job could not be started or sent.
constexpr std::int16_t kErrPrintJob = -36;
constexpr std::int32_t kFixedOne = 65536;
// RFixed points per millimetre (72 / 25.4 x 65536).
constexpr double kFixedPointsPerMillimetre = 185768.3456;
constexpr WORD kExtDeviceModeSpecVersion = 48;

// Whole points convert exactly: 612 becomes 40108032. Millimetre sizes go through the rounding
// function below instead.
constexpr std::int32_t PrinterPoints(double points) { return static_cast<std::int32_t>(points * kFixedOne); }
// Paper sizes in millimetres, as exact points (72 / 25.4 a millimetre).
std::int32_t PrinterMillimetres(double mm) { return static_cast<std::int32_t>(std::lround(mm * 72.0 / 25.4 * kFixedOne)); }

struct RPaperEntry {
    short code;
    double width;  // points, or millimetres when `metric`
    double height;
    bool metric;
};

// The paper codes the printer knows; others keep Letter.
constexpr RPaperEntry kPrinterPapers[] = {
    {1, 612, 792, false},   {2, 612, 792, false},   {18, 612, 792, false},  {3, 792, 1224, false},
    {4, 1224, 792, false},  {5, 612, 1008, false},  {6, 396, 612, false},   {7, 540, 756, false},
    {8, 297, 420, true},    {9, 210, 297, true},    {10, 210, 297, true},   {11, 148, 210, true},
    {12, 250, 354, true},   {13, 182, 257, true},   {14, 612, 936, false},  {15, 215, 275, true},
    {16, 720, 1008, false}, {17, 792, 1224, false}, {19, 279, 639, false},  {20, 297, 684, false},
    {21, 324, 747, false},  {22, 324, 792, false},  {23, 360, 828, false},  {27, 110, 220, true},
    {28, 162, 229, true},   {29, 324, 458, true},   {30, 229, 324, true},   {31, 114, 162, true},
    {32, 114, 229, true},   {33, 250, 353, true},   {34, 176, 250, true},   {35, 176, 125, true},
    {36, 110, 230, true},   {37, 279, 540, false},  {38, 261, 468, false},  {39, 1071, 792, false},
    {40, 612, 864, false},  {41, 612, 936, false},
};

// A device mode read inside its block: fields past the block or past its
// dmSize count as absent.
struct RReadDevMode {
    // Bytes from `valid` onward may be uninitialised, so a field must be asked for with Has before
    // it is read.
    DEVMODEA mode;
    std::size_t valid = 0;
    bool Has(DWORD field, std::size_t end) const {
        // The first test makes sure dmFields itself was read before its bits are used. The last
        // makes sure the wanted field ends inside the valid part.
        return valid >= offsetof(DEVMODEA, dmFields) + sizeof(DWORD) && (mode.dmFields & field) && valid >= end;
    }
};

// True means just that the block could be locked. One too short to contain dmSize still succeeds,
// with `valid` 0, and Has then denies all fields.
bool ReadDevModeBlock(HGLOBAL handle, RReadDevMode& read) {
    if (!handle) return false;
    const SIZE_T size = GlobalSize(handle);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(handle));
    if (!bytes) return false;
    // Driver data beyond the public structure is cut off here.
    const std::size_t copied = std::min<std::size_t>(size, sizeof(DEVMODEA));
    std::memcpy(&read.mode, bytes, copied);
    GlobalUnlock(handle);
    // The smaller size wins: a block of 60 bytes that claims a dmSize of 148 is valid to 60, and
    // one of 100 bytes with a dmSize of 40 is valid to 40.
    read.valid = copied >= offsetof(DEVMODEA, dmSize) + sizeof(WORD) ? std::min<std::size_t>(copied, read.mode.dmSize) : 0;
    return true;
}

template <class Field>
constexpr std::size_t EndOf(std::size_t offset) {
    return offset + sizeof(Field);
}

// A name of a DEVNAMES block, read inside it.
std::string DevNamesText(const BYTE* block, SIZE_T size, WORD offset) {
    if (offset >= size) return {};
    const auto* start = reinterpret_cast<const char*>(block + offset);
    // The search for the terminator stops at the block's end, so an unterminated name ends there
    // too.
    return std::string(start, strnlen(start, size - offset));
}

struct RPrinterNames {
    std::string driver;
    std::string device;
    std::string port;
};

// WIN.INI's default printer, "device,driver,port": false without three
// parts or with an empty device or driver.
bool DefaultPrinterNames(RPrinterNames& names) {
    char text[256];
    GetProfileStringA("windows", "device", "", text, sizeof text);
    const std::string entry(text);
    const std::size_t first = entry.find(',');
    if (first == std::string::npos) return false;
    const std::size_t second = entry.find(',', first + 1);
    if (second == std::string::npos) return false;
    // The entry names the device first, while the structure starts with the driver:
    // "Office,winspool,Ne00:" gives driver "winspool", device "Office" and port "Ne00:". Further
    // commas stay in the port.
    names = {entry.substr(first + 1, second - first - 1), entry.substr(0, first), entry.substr(second + 1)};
    return !names.device.empty() && !names.driver.empty() && !names.port.empty();
}

bool DevNamesOf(HGLOBAL handle, RPrinterNames& names) {
    if (!handle) return false;
    const SIZE_T size = GlobalSize(handle);
    const auto* block = static_cast<const BYTE*>(GlobalLock(handle));
    if (!block) return false;
    bool ok = false;
    if (size >= sizeof(DEVNAMES)) {
        DEVNAMES header;
        std::memcpy(&header, block, sizeof header);
        names = {DevNamesText(block, size, header.wDriverOffset), DevNamesText(block, size, header.wDeviceOffset),
                 DevNamesText(block, size, header.wOutputOffset)};
        // A driver name is enough for success; the device and port may come back empty.
        ok = !names.driver.empty();
    }
    GlobalUnlock(handle);
    return ok;
}

std::uint16_t ResolutionAcross(HDC dc, int pixels, int millimetres) {
    const int resolution = GetDeviceCaps(dc, pixels);
    const int size = GetDeviceCaps(dc, millimetres);
    if (size <= 0 || resolution <= 0) return 0;
    // 0.03937 is inches per millimetre. The driver reports whole millimetres, so the result can be
    // slightly off: 4800 pixels over 203 mm give 601, not 600. The cap keeps the value in 16 bits.
    return static_cast<std::uint16_t>(std::min(resolution / (size * 0.03937) + 0.5, 65535.0));
}

}  // namespace

// A null context gives 0, which callers replace with 600; ChosenPrinterMaximumDpi relies on that.
std::uint16_t PrinterResolution(HDC dc) { return dc ? ResolutionAcross(dc, HORZRES, HORZSIZE) : 0; }

RPrinter* NewWinPlatformPrinter() { return new RWinPrinter; }

RWinPrinter::RWinPrinter() {
    record_.lStructSize = 66;
    record_.hwndOwner = GetActiveWindow();
    record_.Flags = kPrinterDialogFlags;
    record_.nFromPage = 1;
    record_.nToPage = 1;
    record_.nMinPage = 1;
    record_.nMaxPage = 1;
    record_.nCopies = 1;
    // PrintHookProc finds the printer through this address, so the object must stay where it is
    // while a dialog is open.
    record_.lCustData = reinterpret_cast<LPARAM>(this);
    RPrinterNames names;
    // Without a usable default printer the object still works with the dialogs; just the
    // resolution and hasPrinter_ keep their initial values.
    if (!DefaultPrinterNames(names)) return;
    HDC dc = CreateDCA(names.driver.c_str(), names.device.c_str(), names.port.c_str(), nullptr);
    if (!dc) return;
    // Printing divides by the raster resolution: a printer that reports no
    // size prints rasters as one of 600 dpi would.
    const std::uint16_t resolution = PrinterResolution(dc);
    rasterDpi_ = resolution ? resolution : 600;
    hasPrinter_ = true;
    // This context was for measuring. The one used for printing comes from a dialog.
    DeleteDC(dc);
}

RWinPrinter::~RWinPrinter() {
    // The page port draws on hDC, so it goes before the context is deleted.
    DeletePagePort();
    if (record_.hDevMode) GlobalFree(record_.hDevMode);
    if (record_.hDevNames) GlobalFree(record_.hDevNames);
    if (record_.hDC) DeleteDC(record_.hDC);
}

void RWinPrinter::FillPrintDlg(PRINTDLGA& record) {
    // A device mode from an earlier dialog is kept, with the user's settings. Otherwise a minimal
    // one is built so that the wished orientation has a place to go.
    if (!record_.hDevMode) {
        RPrinterNames names;
        // The printer chosen in an earlier dialog comes before the system's default.
        if (DevNamesOf(record_.hDevNames, names) || DefaultPrinterNames(names)) {
            char folder[MAX_PATH];
            GetSystemDirectoryA(folder, sizeof folder);
            const std::string path = std::string(folder) + "\\" + names.driver + ".DRV";
            // This finds a driver that is already loaded and does not load one. Without it the
            // size is 0 and hDevMode stays null.
            HMODULE driver = GetModuleHandleA(path.c_str());
            auto extDeviceMode = driver ? reinterpret_cast<LPFNDEVMODE>(GetProcAddress(driver, "ExtDeviceMode")) : nullptr;
            // With a mode of 0, ExtDeviceMode changes nothing and returns the size its device mode
            // needs.
            const int size = extDeviceMode ? extDeviceMode(nullptr, driver, nullptr, names.device.data(),
                                                           names.port.data(), nullptr, nullptr, 0)
                                           : 0;
            // The block holds at least the fields filled here.
            if (size >= static_cast<int>(offsetof(DEVMODEA, dmOrientation) + sizeof(short))) {
                // GHND zeroes the block, so the name copied below stays terminated even when it
                // fills all CCHDEVICENAME - 1 characters.
                if (HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(size))) {
                    auto* mode = static_cast<DEVMODEA*>(GlobalLock(block));
                    std::strncpy(reinterpret_cast<char*>(mode->dmDeviceName), names.device.c_str(), CCHDEVICENAME - 1);
                    mode->dmSpecVersion = kExtDeviceModeSpecVersion;
                    mode->dmDriverVersion = 0;
                    mode->dmSize = static_cast<WORD>(std::min(size, 0xFFFF));
                    mode->dmDriverExtra = 0;
                    mode->dmFields = 0;
                    GlobalUnlock(block);
                    record_.hDevMode = block;
                }
            }
        }
    }
    if (record_.hDevMode && wish_ != kPrinterNoWish) {
        const SIZE_T size = GlobalSize(record_.hDevMode);
        if (size >= EndOf<short>(offsetof(DEVMODEA, dmOrientation))) {
            auto* mode = static_cast<DEVMODEA*>(GlobalLock(record_.hDevMode));
            // Both the block and the size it declares must reach past dmOrientation before the
            // wish is written.
            if (mode && mode->dmSize >= EndOf<short>(offsetof(DEVMODEA, dmOrientation))) {
                // Without this bit the orientation would count as not set.
                mode->dmFields |= DM_ORIENTATION;
                mode->dmOrientation = wish_ == kPrinterLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            }
            GlobalUnlock(record_.hDevMode);
        }
    }
    // The copy shares its handles with record_. They keep their owner until TakeDialogResult
    // compares the two records.
    record = record_;
}

void RWinPrinter::TakeDialogResult(const PRINTDLGA& record) {
    // The handles are stored first, so a refused orientation leaks nothing.
    if (record_.hDC && record_.hDC != record.hDC) DeleteDC(record_.hDC);
    // The dialog may hand back the same block, which must not be freed while it is still in use.
    if (record_.hDevMode && record_.hDevMode != record.hDevMode) GlobalFree(record_.hDevMode);
    if (record_.hDevNames && record_.hDevNames != record.hDevNames) GlobalFree(record_.hDevNames);
    record_.hDC = record.hDC;
    record_.hDevMode = record.hDevMode;
    record_.hDevNames = record.hDevNames;
    RReadDevMode read;
    if (!ReadDevModeBlock(record_.hDevMode, read) || !read.Has(DM_ORIENTATION, EndOf<short>(offsetof(DEVMODEA, dmOrientation))))
        return;
    if (read.mode.dmOrientation != DMORIENT_PORTRAIT && read.mode.dmOrientation != DMORIENT_LANDSCAPE)
        RaiseError(kErrPrinterGeneric, 0);
    // FillPrintDlg compares this stored value with kPrinterLandscape, so that constant has to
    // equal DMORIENT_LANDSCAPE for the choice to survive into the next dialog.
    wish_ = static_cast<std::uint32_t>(read.mode.dmOrientation);
}

bool RWinPrinter::RunDialog(DWORD extraFlags) {
    PRINTDLGA record;
    FillPrintDlg(record);
    record.Flags |= extraFlags;
    if (extraFlags & PD_PRINTSETUP)
        record.lpfnSetupHook = PrintHookProc;
    else
        record.lpfnPrintHook = PrintHookProc;
    BOOL chosen = FALSE;
    {
        // The inner scope ends the modal state before TakeDialogResult, which can raise an error.
        RModalState inDialog(1);
        chosen = PrintDlgA(&record);
    }
    // Cancel and a failed dialog look the same here, and record_ is left as it was.
    if (!chosen) return false;
    TakeDialogResult(record);
    return true;
}

bool RWinPrinter::PrintDialog() { return RunDialog(PD_ENABLEPRINTHOOK); }

bool RWinPrinter::PageSetupDialog() { return RunDialog(PD_PRINTSETUP | PD_ENABLESETUPHOOK); }

void RWinPrinter::BeginDocument() {
    HDC dc = record_.hDC;
    DOCINFOA info;
    info.cbSize = 20;
    info.lpszDocName = "Print File";
    if (!dc || StartDocA(dc, &info) <= 0) RaiseError(kErrPrintJob, 0);
    HWND active = GetActiveWindow();
    // The active window is remembered so that EndDocument can activate it again; the program's
    // frame is stored as null and left alone.
    jobWindow_ = active == Win32ShellState().frame ? nullptr : active;
    if (StartPage(dc) <= 0) {
        // The job is aborted right here: no page port exists yet, so EndDocument would return
        // without closing it.
        AbortDoc(dc);
        jobWindow_ = nullptr;
        RaiseError(kErrPrintJob, 0);
    }
    // The port doubles as the sign of an open job, which EndDocument tests first.
    pagePort_ = std::make_unique<RWinPort>(dc);
}

RMemoryStream* RWinPrinter::BeginPostScript() {
    // PostScript a printer cannot take would be dropped at the end of the job.
    if (!SupportsEPS()) RaiseError(kErrUnsupported, 0);
    postScript_.reset();
    postScript_ = std::make_unique<RMemoryStream>();
    // The printer keeps ownership. The pointer is good until EndDocument or the next
    // BeginPostScript.
    return postScript_.get();
}

bool RWinPrinter::SupportsEPS() {
    if (!record_.hDC) return false;
    const int escape = EPSPRINTING;
    return Escape(record_.hDC, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) != 0;
}

void RWinPrinter::SendPostScript(HDC dc) {
    // The length is the stream's current position, and it must be read before the buffer is
    // detached and the stream deleted.
    const std::int32_t length = postScript_->Offset();
    char* bytes = postScript_->DetachBuffer();
    postScript_.reset();
    // PASSTHROUGH data starts with a 16-bit byte count, hence the two extra bytes.
    std::vector<char> chunk(2 + kPostScriptChunk);
    bool sent = true;
    for (std::int32_t at = 0; sent && at < length; at += kPostScriptChunk) {
        // A length of two and a half chunks goes out in three calls, the last half full. The first
        // refused call ends the loop.
        const WORD count = static_cast<WORD>(std::min(kPostScriptChunk, length - at));
        std::memcpy(chunk.data(), &count, sizeof count);
        std::memcpy(chunk.data() + 2, bytes + at, count);
        sent = Escape(dc, PASSTHROUGH, count + 2, chunk.data(), nullptr) > 0;
    }
    // Freed before the error is raised, which would leave the function and lose the buffer.
    MemFree(bytes);
    if (!sent) RaiseError(kErrPrintJob, 0);
}

void RWinPrinter::EndDocument() {
    HDC dc = record_.hDC;
    // No job is open, perhaps because BeginDocument failed, so any gathered PostScript is dropped.
    if (!pagePort_) {
        postScript_.reset();
        return;
    }
    bool failed = false;
    // The error is caught so that the window, the job and the port are still dealt with. It is
    // raised again at the end as a print job error.
    if (postScript_) failed = RTryCatch([&] { SendPostScript(dc); }) != 0;
    // The window may have been closed during the job.
    if (jobWindow_ && IsWindow(jobWindow_)) {
        SetActiveWindow(jobWindow_);
        UpdateWindow(jobWindow_);
    }
    jobWindow_ = nullptr;
    // After a failure the remaining steps are skipped and the whole job is aborted, including the
    // page already drawn.
    if (!failed) failed = EndPage(dc) <= 0;
    if (!failed) failed = EndDoc(dc) <= 0;
    if (failed) AbortDoc(dc);
    DeletePagePort();
    if (failed) RaiseError(kErrPrintJob, 0);
}

void RWinPrinter::DeletePagePort() { pagePort_.reset(); }

// Null outside a job.
RPort* RWinPrinter::PagePort() { return pagePort_.get(); }

void RWinPrinter::PaperSize(RFixedPoint& size) {
    // US Letter stands when the dialog has given no device mode or the paper is unknown.
    std::int64_t width = PrinterPoints(612);
    std::int64_t height = PrinterPoints(792);
    RReadDevMode read;
    if (record_.hDevMode && record_.hDevNames && ReadDevModeBlock(record_.hDevMode, read)) {
        // A paper code wins over explicit measures: when it is missing from the table, Letter
        // stays and width and length are not consulted.
        if (read.Has(DM_PAPERSIZE, EndOf<short>(offsetof(DEVMODEA, dmPaperSize)))) {
            for (const RPaperEntry& paper : kPrinterPapers) {
                if (paper.code != read.mode.dmPaperSize) continue;
                width = paper.metric ? PrinterMillimetres(paper.width) : PrinterPoints(paper.width);
                height = paper.metric ? PrinterMillimetres(paper.height) : PrinterPoints(paper.height);
            }
        } else if (read.Has(DM_PAPERWIDTH, EndOf<short>(offsetof(DEVMODEA, dmPaperWidth))) &&
                   read.Has(DM_PAPERLENGTH, EndOf<short>(offsetof(DEVMODEA, dmPaperLength)))) {
            // Tenths of a millimetre.
            width = PrinterMillimetres(read.mode.dmPaperWidth / 10.0);
            // A length of 2970 is 297 mm, about 841.89 points.
            height = PrinterMillimetres(read.mode.dmPaperLength / 10.0);
        }
        if (read.Has(DM_ORIENTATION, EndOf<short>(offsetof(DEVMODEA, dmOrientation))) &&
            read.mode.dmOrientation == DMORIENT_LANDSCAPE)
            std::swap(width, height);
        // A scale of 0 or less would divide by nothing: the paper stays as it is.
        if (read.Has(DM_SCALE, EndOf<short>(offsetof(DEVMODEA, dmScale))) && read.mode.dmScale > 0) {
            // At a scale of 50 a Letter width of 612 points becomes 1224, since twice as much fits
            // on the sheet. The product with 100 exceeds 32 bits, hence the 64-bit values.
            width = width * 100 / read.mode.dmScale;
            height = height * 100 / read.mode.dmScale;
        }
    }
    // A scale of 1 would make Letter 61200 points wide, beyond the 16.16 range, so the size stops
    // at the limit.
    auto clamp = [](std::int64_t v) { return RFixed(static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX))); };
    size = RFixedPoint(clamp(width), clamp(height));
}

void RWinPrinter::PrintableArea(RRect& area) {
    // Without a printer chosen in a dialog the caller's rectangle is left untouched.
    if (!record_.hDevMode || !record_.hDevNames || !record_.hDC) return;
    RFixedPoint paper;
    PaperSize(paper);
    const std::int64_t printWidth = std::llround(GetDeviceCaps(record_.hDC, HORZSIZE) * kFixedPointsPerMillimetre);
    const std::int64_t printHeight = std::llround(GetDeviceCaps(record_.hDC, VERTSIZE) * kFixedPointsPerMillimetre);
    // The printable part is centred on the paper and then moved by one point. On Letter with 203
    // mm printable, about 575.43 points, left is 18.28 + 1 = 19.28.
    const std::int64_t left = (paper.x.value - printWidth) / 2 + kFixedOne;
    const std::int64_t top = (paper.y.value - printHeight) / 2 + kFixedOne;
    auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    // The printable page keeps its size: its far edges are its near ones plus its extent.
    area = RRect{clamp(top), clamp(left), clamp(top + printHeight), clamp(left + printWidth)};
}

void RWinPrinter::Resolution(std::int16_t& h, std::int16_t& v) {
    // The two directions are measured separately, as a printer's may differ. Without a context
    // both are 0.
    h = static_cast<std::int16_t>(record_.hDC ? ResolutionAcross(record_.hDC, HORZRES, HORZSIZE) : 0);
    v = static_cast<std::int16_t>(record_.hDC ? ResolutionAcross(record_.hDC, VERTRES, VERTSIZE) : 0);
}
