/*
 * Starts the program and turns its command line into documents. WinMainFromArgs joins the
 * arguments into one Windows command line and runs WinMain inside a failure frame; WinMain splits
 * that line again, makes a file of each usable name and runs the application. The first file waits
 * in CommandLineDocument and the rest in LeftoverFiles until the Take functions hand them over.
 * BuildCommandLine and SplitCommandLine must keep to the same quoting rules, or names would change
 * on the way.
 */
#include "platform/win32/entry.h"

#include <cstdio>
#include <cstring>

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "framework/platform/file.h"
#include "framework/seams.h"
#include "platform/win32/install.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/seams.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr int kStringBuffer = 255;
constexpr UINT kOldWin32sString = 3;

// The holder is allocated once and not deleted, so no destructor runs for it at program exit.
// LeftoverFiles works the same way.
std::unique_ptr<RFile>& CommandLineDocument() {
    static auto& document = *new std::unique_ptr<RFile>;
    return document;
}

std::vector<std::unique_ptr<RFile>>& LeftoverFiles() {
    static auto& files = *new std::vector<std::unique_ptr<RFile>>;
    return files;
}

// A file for the name, or nil when the name cannot be one (longer
// than a path may be): that name alone is left out.
std::unique_ptr<RFile> FileFor(const std::string& name) {
    std::unique_ptr<RFile> file;
    RTryCatch([&] {
        RString255 path;
        path = name.c_str();
        std::unique_ptr<RFile> made(seam::NewPlatformFileSpec());
        RaiseIfNull(made.get());
        made->SetPath(path, false);
        // The file is handed out only after SetPath has returned; a failure before this leaves
        // `file` null.
        file = std::move(made);
    });
    return file;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

RWin32ShellState& Win32ShellState() {
    static constinit RWin32ShellState state{};
    return state;
}

void SetCommandLineDocument(std::unique_ptr<RFile> document) { CommandLineDocument() = std::move(document); }
// Ownership passes to the caller, and a second call answers null until another document is set.
RFile* TakeWin32CommandLineDocument() { return CommandLineDocument().release(); }

std::vector<std::unique_ptr<RFile>> TakeLeftoverCommandLineFiles() {
    std::vector<std::unique_ptr<RFile>> files;
    files.swap(LeftoverFiles());
    return files;
}

std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> names;
    if (!commandLine) return names;
    const char* p = commandLine;
    while (*p) {
        while (IsBlank(*p)) ++p;
        if (!*p) break;
        std::string name;
        bool quoted = false;
        while (*p && (quoted || !IsBlank(*p))) {
            if (*p == '\\') {
                // A run of backslashes is counted whole, because its meaning depends on what
                // follows. Three and a quote give one backslash and a literal quote; two and a
                // quote give one backslash, and the quote stays at `p` for the next turn to open
                // or close quoting.
                std::size_t slashes = 0;
                while (*p == '\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == '"') {
                    name.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        name.push_back('"');
                        ++p;
                    }
                } else {
                    name.append(slashes, '\\');
                }
            } else if (*p == '"') {
                // Both quotes are consumed and quoting stays on, so "a""b" gives a"b as one name.
                if (quoted && p[1] == '"') {
                    name.push_back('"');
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                name.push_back(*p++);
            }
        }
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::string BuildCommandLine(int count, const char* const* arguments) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i] ? arguments[i] : "";
        if (i) line.push_back(' ');
        // Backslashes alone need no quoting: away from a quote they are literal, so C:\dir passes
        // unchanged.
        const bool quote = !*argument || std::strpbrk(argument, " \t\"") != nullptr;
        if (!quote) {
            line.append(argument);
            continue;
        }
        line.push_back('"');
        // Backslashes are held back until the next character shows whether they must be doubled.
        // The argument a\"b has one before its quote, so 1 * 2 + 1 = 3 are written, then the
        // quote.
        std::size_t slashes = 0;
        for (const char* p = argument; *p; ++p) {
            if (*p == '\\') {
                ++slashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            if (*p == '"') line.append(slashes * 2 + 1, '\\');
            else line.append(slashes, '\\');
            slashes = 0;
            line.push_back(*p);
        }
        // Those before the closing quote are doubled too.
        line.append(slashes * 2, '\\');
        line.push_back('"');
    }
    return line;
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    const std::string line = commandLine ? commandLine : "";
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwMajorVersion <= 1 && version.dwMinorVersion < 30) {
        char text[kStringBuffer] = {};
        LoadStringA(instance, kOldWin32sString, text, sizeof(text));
        MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        // This leaves WinMain for the frame in WinMainFromArgs, which treats a cancel as a normal
        // end with exit code 0.
        RaiseCancel();
    }
    // The first name is the document to open; the others follow as dropped
    // files do, at the first turn of the main loop.
    std::vector<std::string> names = SplitCommandLine(line.c_str());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::unique_ptr<RFile> file = FileFor(names[i]);
        if (!file) continue;
        // A skipped name does not use up the document's place: if the first name fails, the second
        // becomes the document.
        if (!CommandLineDocument() && LeftoverFiles().empty()) CommandLineDocument() = std::move(file);
        else LeftoverFiles().push_back(std::move(file));
    }
    RWin32ShellState& state = Win32ShellState();
    // Only a first instance fills the shell state and creates an application. With a previous
    // instance, the existing frame is shown and the running application opens the document stored
    // above.
    if (!previousInstance) {
        state.instance = instance;
        state.previousInstance = nullptr;
        state.showCommand = showCommand;
        RegisterDialogItemClasses();
        RApplication* application = seam::CreateApplication();
        if (!application) {
            std::fprintf(stderr, "kestrin: no application is installed to run\n");
            return 0;
        }
        application->Run();
        application->Shutdown();
    } else {
        ShowWindow(state.frame, showCommand);
        if (RApplication* application = Application()) application->OpenCommandLineDocument();
    }
    return 0;
}

int WinMainFromArgs(int argc, char** argv) {
    if (!WinOpenDisplay(nullptr)) {
        std::fprintf(stderr, "kestrin: cannot open the X display; set DISPLAY to run the program\n");
        return 2;
    }
    // The program's own name is left out. With argc 0 or 1 the count is 0, so nothing is read
    // through the pointer.
    const std::string line = BuildCommandLine(argc > 1 ? argc - 1 : 0, argv + (argc > 1 ? 1 : argc));
    InstallWin32Services();
    // WinMain takes a writable, zero-terminated string, so the line is copied into a buffer that
    // outlives the call.
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    // The outermost frame: a cancel stops the start quietly, any other
    // failure ends it with a message.
    std::int32_t message = 0;
    const std::int16_t error = RTryCatch(
        [&] { WinMain(GetModuleHandleA(nullptr), nullptr, writable.data(), SW_SHOWDEFAULT); }, &message);
    // RTryCatch returns after a failure too, so the display is closed on either path before the
    // exit code is chosen.
    WinCloseDisplay();
    if (error && !IsCancel(error, message)) {
        std::fprintf(stderr, "kestrin: the program stopped (error %d)\n", error);
        return 1;
    }
    return 0;
}
