// PrintDlgA: headless, it plays the test's script over the record's device
// mode and names and answers new blocks and the printer's context.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr DWORD kWindows32PrintDlgSize = 66;

std::deque<WinTestPrintDialogScript>& PrintScripts() {
    static auto& scripts = *new std::deque<WinTestPrintDialogScript>;
    return scripts;
}

std::vector<WinTestPrintDialogRecord>& PrintLog() {
    static auto& log = *new std::vector<WinTestPrintDialogRecord>;
    return log;
}

// A NUL-terminated name at `offset` inside the block, or empty.
std::string NameInBlock(const BYTE* block, SIZE_T size, WORD offset) {
    if (offset >= size) return {};
    const auto* start = reinterpret_cast<const char*>(block + offset);
    return std::string(start, strnlen(start, size - offset));
}

struct RPrinterChoice {
    std::string driver;
    std::string device;
    std::string port;
};

// The printer the record names (DEVNAMES, read inside its block), else
// WIN.INI's default.
bool CurrentPrinter(HGLOBAL names, RPrinterChoice& choice) {
    if (names) {
        const SIZE_T size = GlobalSize(names);
        const auto* block = static_cast<const BYTE*>(GlobalLock(names));
        if (block && size >= sizeof(DEVNAMES)) {
            DEVNAMES header;
            std::memcpy(&header, block, sizeof header);
            choice = {NameInBlock(block, size, header.wDriverOffset), NameInBlock(block, size, header.wDeviceOffset),
                      NameInBlock(block, size, header.wOutputOffset)};
        }
        if (block) GlobalUnlock(names);
        if (!choice.driver.empty() && !choice.device.empty()) return true;
    }
    char device[128];
    GetProfileStringA("windows", "device", "", device, sizeof device);
    const std::string text(device);
    const std::size_t first = text.find(','), second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos) return false;
    choice = {text.substr(first + 1, second - first - 1), text.substr(0, first), text.substr(second + 1)};
    return !choice.driver.empty() && !choice.device.empty();
}

HGLOBAL NewDevNames(const RPrinterChoice& choice) {
    const std::size_t size = sizeof(DEVNAMES) + choice.driver.size() + choice.device.size() + choice.port.size() + 3;
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* bytes = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!bytes) return block;
    DEVNAMES header;
    header.wDriverOffset = sizeof(DEVNAMES);
    header.wDeviceOffset = static_cast<WORD>(header.wDriverOffset + choice.driver.size() + 1);
    header.wOutputOffset = static_cast<WORD>(header.wDeviceOffset + choice.device.size() + 1);
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + header.wDriverOffset, choice.driver.c_str(), choice.driver.size() + 1);
    std::memcpy(bytes + header.wDeviceOffset, choice.device.c_str(), choice.device.size() + 1);
    std::memcpy(bytes + header.wOutputOffset, choice.port.c_str(), choice.port.size() + 1);
    GlobalUnlock(block);
    return block;
}

// The new device mode: the given one's fields inside its dmSize and block,
// the choices of the script on top.
HGLOBAL NewDevMode(HGLOBAL given, const RPrinterChoice& choice, const WinTestPrintDialogScript& script) {
    DEVMODEA mode;
    if (given) {
        const SIZE_T size = GlobalSize(given);
        if (const auto* old = static_cast<const BYTE*>(GlobalLock(given))) {
            DEVMODEA read;
            std::memcpy(&read, old, std::min<SIZE_T>(size, sizeof read));
            const std::size_t valid = std::min<std::size_t>({size, sizeof read, read.dmSize});
            std::memcpy(&mode, &read, valid);
            GlobalUnlock(given);
        }
    }
    const bool orientationValid = mode.dmSize >= offsetof(DEVMODEA, dmPaperSize) && (mode.dmFields & DM_ORIENTATION);
    const bool paperValid = mode.dmSize >= offsetof(DEVMODEA, dmPaperLength) && (mode.dmFields & DM_PAPERSIZE);
    if (!orientationValid) mode.dmOrientation = DMORIENT_PORTRAIT;
    if (!paperValid) mode.dmPaperSize = DMPAPER_LETTER;
    if (script.orientation) mode.dmOrientation = script.orientation;
    if (script.paper) mode.dmPaperSize = script.paper;
    std::memset(mode.dmDeviceName, 0, sizeof mode.dmDeviceName);
    std::strncpy(reinterpret_cast<char*>(mode.dmDeviceName), choice.device.c_str(), CCHDEVICENAME - 1);
    mode.dmSpecVersion = DM_SPECVERSION;
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmDriverExtra = 0;
    mode.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
    // Fields the given block did not hold stay at their defaults.
    if (mode.dmCopies == 0) mode.dmCopies = 1;
    HGLOBAL block = GlobalAlloc(GHND, sizeof mode);
    if (void* bytes = block ? GlobalLock(block) : nullptr) {
        std::memcpy(bytes, &mode, sizeof mode);
        GlobalUnlock(block);
    }
    return block;
}

}  // namespace

BOOL WINAPI PrintDlgA(LPPRINTDLGA record) {
    user_internal::SetCommonDialogError(0);
    if (!record) {
        user_internal::SetCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (record->lStructSize != sizeof(PRINTDLGA) && record->lStructSize != kWindows32PrintDlgSize) {
        user_internal::SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    WinTestPrintDialogRecord logged;
    logged.owner = record->hwndOwner;
    logged.flags = record->Flags;
    RPrinterChoice choice;
    CurrentPrinter(record->hDevNames, choice);
    if (PrintScripts().empty()) {
        std::fprintf(stderr, "[PrintDialog] no script, cancelled\n");
        PrintLog().push_back(logged);
        return FALSE;
    }
    const WinTestPrintDialogScript script = PrintScripts().front();
    PrintScripts().pop_front();
    if (!script.printer.empty()) {
        char entry[128];
        if (GetProfileStringA("devices", script.printer.c_str(), "", entry, sizeof entry) > 0) {
            const std::string text(entry);
            const std::size_t comma = text.find(',');
            choice = {text.substr(0, comma), script.printer, comma == std::string::npos ? "" : text.substr(comma + 1)};
        }
    }
    logged.printer = choice.device;
    if (!script.ok || choice.driver.empty()) {
        PrintLog().push_back(logged);
        return FALSE;
    }
    HGLOBAL mode = NewDevMode(record->hDevMode, choice, script);
    HGLOBAL names = NewDevNames(choice);
    HDC dc = nullptr;
    if (record->Flags & PD_RETURNDC) {
        const auto* modeBytes = static_cast<const DEVMODEA*>(GlobalLock(mode));
        dc = CreateDCA(choice.driver.c_str(), choice.device.c_str(), choice.port.c_str(), modeBytes);
        GlobalUnlock(mode);
    }
    record->hDevMode = mode;
    record->hDevNames = names;
    if (record->Flags & PD_RETURNDC) record->hDC = dc;
    logged.chosen = true;
    PrintLog().push_back(logged);
    return TRUE;
}

void WinTestScriptPrintDialog(const WinTestPrintDialogScript& script) { PrintScripts().push_back(script); }
const std::vector<WinTestPrintDialogRecord>& WinTestPrintDialogs() { return PrintLog(); }
void WinTestClearPrintDialogs() {
    PrintLog().clear();
    PrintScripts().clear();
}
