/*
 * Turns help command numbers into WinHelp calls and shows the start-up message and the beep.
 * ShowHelp first picks the command and its data, then joins the application's folder and a listed
 * name into the file path, and raises an error if the call is refused. The message box takes its
 * wording from the program's string table.
 */
#include "platform/win32/help.h"

#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/winapi.h"

namespace {

// The zeroed buffer makes a missing string come back empty; longer texts are cut at 255
// characters.
std::string ProgramString(UINT id) {
    char text[256] = {};
    LoadStringA(Win32ShellState().instance, id, text, sizeof text);
    return text;
}

}  // namespace

void ShowHelp(std::int16_t command, std::int32_t contextId) {
    UINT helpCommand = 0;
    UINT_PTR data = 0;
    bool noFile = false;
    static const char kEmptyKey[] = "";
    switch (command) {
        case 150: helpCommand = HELP_FINDER; break;
        case 151:
            // An empty key opens the search dialog.
            helpCommand = HELP_PARTIALKEY;
            data = reinterpret_cast<UINT_PTR>(kEmptyKey);
            break;
        case 152:
            helpCommand = HELP_HELPONHELP;
            noFile = true;
            break;
        case 153:
            if (contextId == -1) {
                helpCommand = HELP_FINDER;
            } else {
                helpCommand = HELP_CONTEXT;
                // Widened without its sign: -2 is passed as 0xFFFFFFFE.
                data = static_cast<UINT_PTR>(static_cast<std::uint32_t>(contextId));
            }
            break;
        default: return;
    }
    RString1023 file;
    if (!noFile) {
        if (RApplication* application = Application()) application->GetFolderPath(file, true);
        RString255 name;
        FetchListString(name, kHelpFileListId, 1);
        file.Append(name);
    }
    if (!WinHelpA(Win32ShellState().frame, file.CStr(), helpCommand, data)) RaiseError(kErrGeneral, 0);
}

void ShowMissingDataFileMessage(const RString& fileName) {
    const std::string text = ProgramString(1) + fileName.CStr() + ProgramString(2);
    MessageBoxA(nullptr, text.c_str(), nullptr, MB_ICONEXCLAMATION);
}

void AlertBeep(std::int16_t) { MessageBeep(0); }
