// Printers: the built-in drivers and those tests add, their modules, printer
// contexts over a page surface, the "DIB" context, and jobs written as PNG
// pages and a PostScript file in a job folder.

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/printer_drivers.h"
#include "platform/winapi/winapi_testing.h"

namespace gdi {

// A printer the stand-in knows: named in a printer context, so not file-local.
struct PrinterEntry {
    std::string device;
    std::string driver;
    int dotsPerInch = 300;
    // Bits of the kWinTestPrinter kind: PostScript opens the passthrough escape, ZeroSize makes
    // the millimetre sizes report 0, and NoExtDeviceMode hides that entry point of the driver
    // module.
    unsigned flags = 0;
};

namespace {

// Builds a fresh list at each call, so WinTestResetPrinters can assign it over whatever tests have
// added.
std::vector<PrinterEntry> BuiltInPrinters() {
    return {{"Kestrin PNG Printer", "KPRINT", 300, 0},
            {"Kestrin PostScript Printer", "KPRINTPS", 300, kWinTestPrinterPostScript}};
}

// Allocated once and not destroyed, so the list can still be used while other statics are torn
// down at exit. Adding or resetting printers may move the entries, so keep copies rather than
// pointers across such a call.
std::vector<PrinterEntry>& Printers() {
    static auto& printers = *new std::vector<PrinterEntry>(BuiltInPrinters());
    return printers;
}

// One module per driver name, kept for the program's life: a handle once
// answered stays good.
struct DriverModule final : HINSTANCE__ {
    std::string driver;
};

// Holds pointers, not values, because a module's address is its handle and must not move when the
// vector grows.
std::vector<DriverModule*>& DriverModules() {
    static auto& modules = *new std::vector<DriverModule*>;
    return modules;
}

// The driver has to match; the device only decides between printers that share it. With an unknown
// or null device the first printer of that driver is the answer, so "kprint" with any other device
// name still finds "Kestrin PNG Printer". Case is ignored in both names.
const PrinterEntry* FindPrinter(const char* driver, const char* device) {
    if (!driver) return nullptr;
    const PrinterEntry* byDriver = nullptr;
    for (const PrinterEntry& entry : Printers()) {
        if (strcasecmp(entry.driver.c_str(), driver) != 0) continue;
        if (device && strcasecmp(entry.device.c_str(), device) == 0) return &entry;
        if (!byDriver) byDriver = &entry;
    }
    return byDriver;
}

// One entry for each passthrough written in full, from any context, in call order until a test
// clears it.
std::vector<int>& PassthroughCounts() {
    static auto& counts = *new std::vector<int>;
    return counts;
}

}  // namespace

// The state behind a printer DC. StartDocA sets inJob and folder, StartPage makes the page,
// EndPage writes and drops it, and EndDoc or AbortDoc returns the context to idle for another job.
// A page exists only while a job is open.
struct PrinterContext {
    PrinterEntry printer;
    int paperWidth = 0;  // pixels
    int paperHeight = 0;
    int offsetX = 0;  // the printable page on the paper
    int offsetY = 0;
    int width = 0;  // the printable page in pixels
    int height = 0;
    std::unique_ptr<Surface> page;
    // A one-pixel target for drawing done while no page is open, so PrinterSurface has a surface
    // to return at any time.
    Surface idle{1, 1, 32, RGB(255, 255, 255)};
    bool inJob = false;
    // Stays set after the job ends; AbortDoc still needs it once EndJob has run.
    std::string folder;
    int pagesWritten = 0;
    int postscript = -1;  // "job.ps", opened by the first passthrough

    // Covers a context released in the middle of a job. EndJob sets the descriptor to -1, so a
    // finished job's file is not closed twice.
    ~PrinterContext() {
        if (postscript >= 0) close(postscript);
    }
};

namespace {

// The paper of a device mode in tenths of a millimetre (Letter without one).
// Only the fields inside dmSize are read.
void PaperOf(const DEVMODEA* mode, int& width, int& length, bool& landscape) {
    width = 2159;
    length = 2794;
    landscape = false;
    if (!mode) return;
    const std::size_t size = mode->dmSize;
    auto has = [&](DWORD field, std::size_t end) { return (mode->dmFields & field) && size >= end; };
    // The field mask itself must lie inside dmSize before the lambda may read it, so this test
    // comes ahead of the first call to has.
    if (size < offsetof(DEVMODEA, dmFields) + sizeof(DWORD)) return;
    // A paper code wins over explicit measurements, and an unlisted code leaves Letter in place.
    // Legal changes just the length because it shares Letter's width.
    if (has(DM_PAPERSIZE, offsetof(DEVMODEA, dmPaperSize) + sizeof(short))) {
        switch (mode->dmPaperSize) {
            case DMPAPER_LEGAL: length = 3556; break;
            case DMPAPER_A3: width = 2970; length = 4200; break;
            case DMPAPER_A4: width = 2100; length = 2970; break;
            case DMPAPER_A5: width = 1480; length = 2100; break;
            default: break;
        }
    } else if (has(DM_PAPERLENGTH, offsetof(DEVMODEA, dmPaperWidth) + sizeof(short)) &&
               has(DM_PAPERWIDTH, offsetof(DEVMODEA, dmPaperWidth) + sizeof(short)) && mode->dmPaperWidth > 0 &&
               mode->dmPaperLength > 0) {
        // Reached when both measurements are flagged, inside dmSize and positive; a size with one
        // half missing keeps Letter.
        width = mode->dmPaperWidth;
        length = mode->dmPaperLength;
    }
    if (has(DM_ORIENTATION, offsetof(DEVMODEA, dmOrientation) + sizeof(short)))
        landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
}

// Lays out the page in pixels before the DC exists. Letter at 300 dpi gives paper of 2159 * 300 /
// 254 = 2550 by 3300 pixels, a margin of 75, and a printable page of 2400 by 3150.
HDC NewPrinterDC(const PrinterEntry& printer, const DEVMODEA* mode) {
    auto context = std::make_shared<PrinterContext>();
    context->printer = printer;
    const int dpi = std::max(printer.dotsPerInch, 1);
    int width = 0, length = 0;
    bool landscape = false;
    PaperOf(mode, width, length, landscape);
    // PaperOf reports portrait measurements, so the turn happens here, before anything is derived
    // from them.
    if (landscape) std::swap(width, length);
    // An inch is 254 tenths of a millimetre.
    context->paperWidth = static_cast<int>(std::lround(width * dpi / 254.0));
    context->paperHeight = static_cast<int>(std::lround(length * dpi / 254.0));
    // A quarter inch on all four sides; integer division makes it 0 below 4 dpi.
    const int margin = dpi / 4;
    context->offsetX = margin;
    context->offsetY = margin;
    // Held to at least one pixel, since StartPage creates a surface of this size.
    context->width = std::max(context->paperWidth - 2 * margin, 1);
    context->height = std::max(context->paperHeight - 2 * margin, 1);
    DC* dc = NewDC(DcKind::Printer);
    dc->printer = std::move(context);
    return dc;
}

// Read again for each job, so a changed environment takes effect at the next StartDocA. An empty
// variable counts as unset.
std::string PrintFolder() {
    if (const char* folder = std::getenv("KESTRIN_PRINT_FOLDER"); folder && *folder) return folder;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Kestrin Prints";
}

// The job's folder: the next free "job-NNN", made exclusively, so two jobs
// never share one.
bool MakeJobFolder(std::string& folder) {
    const std::string base = PrintFolder();
    // Creates one level only: a missing parent makes the job fail, while an existing folder is
    // fine.
    if (mkdir(base.c_str(), 0755) != 0 && errno != EEXIST) return false;
    for (int number = 1; number < 1000000; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "/job-%03d", number);
        const std::string path = base + name;
        // Creating the folder is also the test for a free name, which leaves no gap between
        // checking and claiming it. Numbers past 999 simply grow wider, as in "job-1000".
        if (mkdir(path.c_str(), 0755) == 0) {
            folder = path;
            return true;
        }
        // Errors such as a denied permission would repeat for the other numbers, so the search
        // stops at once.
        if (errno != EEXIST) return false;
    }
    return false;
}

// The gate for the job calls: an unknown handle or a DC of another kind yields null, which
// StartDocA and its companions turn into SP_ERROR and Escape into 0.
PrinterContext* PrinterOf(HDC handle) {
    DC* dc = FindDC(handle);
    return dc && dc->kind == DcKind::Printer ? dc->printer.get() : nullptr;
}

// Numbers pages from 001. The count advances and the page is dropped even when writing fails, so
// the caller can go on with StartPage.
bool WritePage(PrinterContext& printer) {
    char name[32];
    std::snprintf(name, sizeof name, "/page-%03d.png", ++printer.pagesWritten);
    const bool written = WritePngWithResolution(*printer.page, printer.folder + name, printer.printer.dotsPerInch);
    printer.page.reset();
    return written;
}

// Throws away an unfinished page without writing it and ignores the result of close. EndDoc
// therefore saves the page and closes the file itself before coming here.
void EndJob(PrinterContext& printer) {
    if (printer.postscript >= 0) close(printer.postscript);
    printer.postscript = -1;
    printer.page.reset();
    printer.inJob = false;
}

// Answers without showing a dialog. Mode 0 asks for the buffer size; DM_OUT_BUFFER fills output
// with portrait Letter, one copy, changed by what input flags.
int WINAPI ExtDeviceModeProc(HWND, HMODULE, LPDEVMODEA output, LPSTR device, LPSTR, LPDEVMODEA input, LPSTR,
                             UINT mode) {
    if (mode == 0) return static_cast<int>(sizeof(DEVMODEA));
    if (!(mode & DM_OUT_BUFFER) || !output) return IDOK;
    DEVMODEA made;
    if (device) std::strncpy(reinterpret_cast<char*>(made.dmDeviceName), device, CCHDEVICENAME - 1);
    made.dmSpecVersion = DM_SPECVERSION;
    made.dmSize = sizeof(DEVMODEA);
    made.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    made.dmOrientation = DMORIENT_PORTRAIT;
    made.dmPaperSize = DMPAPER_LETTER;
    made.dmCopies = 1;
    // Orientation and paper size both lie before dmCopies, so an input reaching that offset holds
    // them whole.
    if (input && input->dmSize >= offsetof(DEVMODEA, dmCopies)) {
        if (input->dmFields & DM_ORIENTATION) made.dmOrientation = input->dmOrientation;
        if (input->dmFields & DM_PAPERSIZE) made.dmPaperSize = input->dmPaperSize;
    }
    *output = made;
    return IDOK;
}

}  // namespace

// The reference is good until the page is closed or the job ends, so fetch it again for each
// drawing call.
Surface& PrinterSurface(DC& dc) { return dc.printer->page ? *dc.printer->page : dc.printer->idle; }

int PrinterDeviceCaps(const DC& dc, int index) {
    const PrinterContext& printer = *dc.printer;
    const int dpi = printer.printer.dotsPerInch;
    const bool zeroSize = (printer.printer.flags & kWinTestPrinterZeroSize) != 0;
    switch (index) {
        case TECHNOLOGY: return DT_RASPRINTER;
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case HORZRES: return printer.width;
        case VERTRES: return printer.height;
        case HORZSIZE: return zeroSize ? 0 : static_cast<int>(std::lround(printer.width * 25.4 / dpi));
        case VERTSIZE: return zeroSize ? 0 : static_cast<int>(std::lround(printer.height * 25.4 / dpi));
        case LOGPIXELSX:
        case LOGPIXELSY: return dpi;
        case PHYSICALWIDTH: return printer.paperWidth;
        case PHYSICALHEIGHT: return printer.paperHeight;
        case PHYSICALOFFSETX: return printer.offsetX;
        case PHYSICALOFFSETY: return printer.offsetY;
        default: return 0;
    }
}

// Accepts only a path of the form system folder, backslash, driver name, ".DRV", compared without
// case, and gives the same handle for the same driver each time.
HMODULE PrinterDriverModule(LPCSTR path) {
    if (!path) return nullptr;
    char folder[MAX_PATH];
    GetSystemDirectoryA(folder, sizeof folder);
    const std::size_t length = std::strlen(folder);
    // The five extra characters are the backslash and ".DRV"; asking for more than that leaves at
    // least one letter of name, so the subtraction of 4 below cannot wrap.
    if (std::strlen(path) <= length + 5 || strncasecmp(path, folder, length) != 0 || path[length] != '\\') return nullptr;
    std::string driver(path + length + 1);
    if (strcasecmp(driver.c_str() + driver.size() - 4, ".DRV") != 0) return nullptr;
    driver.resize(driver.size() - 4);
    const PrinterEntry* printer = FindPrinter(driver.c_str(), nullptr);
    if (!printer) return nullptr;
    for (DriverModule* module : DriverModules())
        if (strcasecmp(module->driver.c_str(), printer->driver.c_str()) == 0) return module;
    auto* module = new DriverModule;
    module->driver = printer->driver;
    DriverModules().push_back(module);
    return module;
}

// The result says whether the handle is a printer module and proc says whether the name was found,
// so true with a null proc means a known module without that function. The printer is looked up
// afresh, so a handle outlives its printer but then offers nothing.
bool PrinterDriverProc(HMODULE handle, LPCSTR name, FARPROC& proc) {
    proc = nullptr;
    for (DriverModule* module : DriverModules()) {
        if (module != handle) continue;
        const PrinterEntry* printer = FindPrinter(module->driver.c_str(), nullptr);
        // An ordinal is a small number carried in the pointer, so it must be ruled out before
        // strcmp reads through it.
        if (printer && !(printer->flags & kWinTestPrinterNoExtDeviceMode) && name && !IS_INTRESOURCE(name) &&
            std::strcmp(name, "ExtDeviceMode") == 0)
            proc = reinterpret_cast<FARPROC>(&ExtDeviceModeProc);
        return true;
    }
    return false;
}

}  // namespace gdi

using namespace gdi;

// Takes three routes: "DIB" draws on a bitmap in memory, "winspool" finds the driver through the
// profile, and any other name is taken as a driver directly.
HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA* init) {
    if (!driver) return nullptr;
    if (strcasecmp(driver, "DIB") == 0) {
        // For "DIB" the last argument carries a bitmap header instead of a device mode.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(init);
        DibFormat format;
        if (!info || !ParseDib(info, format)) return nullptr;
        // The pixels follow the header and colour table in the same block.
        auto* bits = const_cast<BYTE*>(reinterpret_cast<const BYTE*>(info)) + format.headerAndTableBytes;
        HBITMAP bitmap = NewDibContextBitmap(info, bits);
        if (!bitmap) return nullptr;
        DC* dc = NewDC(DcKind::Memory);
        SelectObject(dc, bitmap);
        // The bitmap's handle is not returned to the caller, so the context is marked as its
        // owner.
        dc->ownsBitmap = true;
        return dc;
    }
    if (strcasecmp(driver, "winspool") == 0) {
        // The device's [devices] entry names its driver: "driver,port".
        if (!device || !*device) return nullptr;
        char entry[128];
        if (GetProfileStringA("devices", device, "", entry, sizeof entry) == 0) return nullptr;
        std::string name(entry);
        // "KPRINT,FILE:" becomes "KPRINT"; without a comma the whole entry is the name.
        name = name.substr(0, name.find(','));
        const PrinterEntry* printer = name.empty() ? nullptr : FindPrinter(name.c_str(), device);
        if (!printer) return nullptr;
        // FindPrinter may have fallen back to another device of the same driver, so a copy takes
        // the name that was asked for and the shared list stays unchanged.
        PrinterEntry named = *printer;
        named.device = device;
        return NewPrinterDC(named, init);
    }
    const PrinterEntry* printer = FindPrinter(driver, device);
    return printer ? NewPrinterDC(*printer, init) : nullptr;
}

int WINAPI StartDocA(HDC dc, const DOCINFOA* info) {
    PrinterContext* printer = PrinterOf(dc);
    if (!printer || !info || printer->inJob || (info->cbSize != 20 && info->cbSize != sizeof(DOCINFOA)))
        return SP_ERROR;
    // Done before inJob is set, so a failure leaves the context ready for another try.
    if (!MakeJobFolder(printer->folder)) return SP_ERROR;
    printer->inJob = true;
    printer->pagesWritten = 0;
    // Shared by all printer contexts and counted from 1; it is not the number in the folder's
    // name.
    static int jobs = 0;
    return ++jobs;
}

int WINAPI StartPage(HDC dc) {
    PrinterContext* printer = PrinterOf(dc);
    if (!printer || !printer->inJob || printer->page) return SP_ERROR;
    // Sized to the printable page, so drawing at 0,0 lands at the margin's inner corner.
    printer->page = std::make_unique<Surface>(printer->width, printer->height, 32, RGB(255, 255, 255));
    return 1;
}

int WINAPI EndPage(HDC dc) {
    PrinterContext* printer = PrinterOf(dc);
    if (!printer || !printer->page) return SP_ERROR;
    return WritePage(*printer) ? 1 : SP_ERROR;
}

int WINAPI EndDoc(HDC dc) {
    PrinterContext* printer = PrinterOf(dc);
    if (!printer || !printer->inJob) return SP_ERROR;
    // A page left open is still written, as though EndPage had been called.
    bool ok = !printer->page || WritePage(*printer);
    // A delayed write error can surface at close, so its result counts. The job ends either way,
    // with the descriptor cleared so that EndJob does not close it again.
    if (printer->postscript >= 0 && close(printer->postscript) != 0) ok = false;
    printer->postscript = -1;
    EndJob(*printer);
    return ok ? 1 : SP_ERROR;
}

int WINAPI AbortDoc(HDC dc) {
    PrinterContext* printer = PrinterOf(dc);
    if (!printer || !printer->inJob) return SP_ERROR;
    // Closes job.ps before its folder is removed.
    EndJob(*printer);
    std::error_code ignored;
    std::filesystem::remove_all(printer->folder, ignored);
    return 1;
}

// Returns 0 for an escape the printer lacks, SP_ERROR for a passthrough that fails, and the byte
// count for one that succeeds.
int WINAPI Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID) {
    PrinterContext* printer = PrinterOf(dc);
    if (!printer) return 0;
    const bool postscript = (printer->printer.flags & kWinTestPrinterPostScript) != 0;
    if (escape == QUERYESCSUPPORT) {
        if (!input || inputSize < static_cast<int>(sizeof(int))) return 0;
        int asked = 0;
        // Copied out because the caller's bytes need not be aligned for an int.
        std::memcpy(&asked, input, sizeof asked);
        return asked == QUERYESCSUPPORT || (postscript && (asked == PASSTHROUGH || asked == EPSPRINTING));
    }
    if (escape != PASSTHROUGH || !postscript) return 0;
    // The count must describe bytes inside what was given.
    if (!printer->inJob || !input || inputSize < 2) return SP_ERROR;
    WORD count = 0;
    std::memcpy(&count, input, sizeof count);
    // Two bytes hold the count itself: with inputSize 10, a count of 8 passes and 9 is refused.
    if (count > inputSize - 2) return SP_ERROR;
    // Opened on first use, so a job without passthrough leaves no job.ps. Later calls append
    // through the same descriptor.
    if (printer->postscript < 0) {
        const std::string path = printer->folder + "/job.ps";
        printer->postscript = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (printer->postscript < 0) return SP_ERROR;
    }
    // write may take fewer bytes than offered, so the loop carries on from where it stopped and
    // retries after a signal.
    for (int written = 0; written < count;) {
        const ssize_t n = write(printer->postscript, input + 2 + written, static_cast<size_t>(count - written));
        if (n < 0 && errno == EINTR) continue;
        // Zero progress counts as failure too, or the loop could spin for ever.
        if (n <= 0) return SP_ERROR;
        written += static_cast<int>(n);
    }
    PassthroughCounts().push_back(count);
    return count;
}

// Also adds the "devices" profile entry, which the "winspool" route of CreateDCA needs to find the
// driver.
void WinTestAddPrinter(const std::string& device, const std::string& driver, int dotsPerInch, unsigned flags) {
    Printers().push_back({device, driver, dotsPerInch, flags});
    WinTestSetProfileString("devices", device.c_str(), (driver + ",FILE:").c_str());
}

// Contexts already created keep their own copy of the entry and are not affected.
void WinTestResetPrinters() { Printers() = BuiltInPrinters(); }

std::vector<int> WinTestPassthroughCounts() { return PassthroughCounts(); }
void WinTestResetPassthroughCounts() { PassthroughCounts().clear(); }
