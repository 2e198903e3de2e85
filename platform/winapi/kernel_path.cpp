// The one place where the program's paths become Linux paths.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/winapi/kernel_file_internal.h"
#include "platform/winapi/text_1252.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Turns the program's one-byte-per-character paths into UTF-8 Linux paths and back, and builds the
// folder and full-path calls on the two directions. WinPathToLinux sends a path through Writer,
// starting from the root that gDriveRoots holds for its drive; LinuxTextToProgram goes the other
// way and refuses text the program could not hand back. SetCurrentDirectoryA moves the process's
// own folder, CurrentFolder reads it again, and GetFullPathNameA puts it before relative names.
constexpr SIZE_T kRootMax = 512;
// One slot per letter, A at 0 and Z at 25; an empty slot means the drive is not mapped.
char gDriveRoots[26][kRootMax] = {};

using winapi_text::CodePointOf;

// Keeps counting bytes after the buffer is full, so length_ is the length the text needs and
// Finish can tell whether it was cut.
class Writer {
public:
    Writer(char* out, SIZE_T size) : out_(out), size_(size) {}

    void Byte(char c) {
        // The last place is kept for the NUL: a size of 4 stores indexes 0 to 2. Adding to length_
        // instead of subtracting from size_ keeps a size of 0 from wrapping round.
        if (length_ + 1 < size_) out_[length_] = c;
        ++length_;
    }
    void Text(const char* text) {
        while (*text) Byte(*text++);
    }
    void CodePoint(std::uint32_t cp) {
        if (cp < 0x80) {
            Byte(static_cast<char>(cp));
        } else if (cp < 0x800) {
            Byte(static_cast<char>(0xC0 | (cp >> 6)));
            Byte(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes reach U+FFFF, the highest value this writer can encode. U+20AC becomes
            // E2 82 AC.
            Byte(static_cast<char>(0xE0 | (cp >> 12)));
            Byte(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            Byte(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    bool Finish() {
        if (size_ == 0) return false;
        if (length_ + 1 > size_) {
            // A path cut short could name another file, so the caller gets an empty text with the
            // failure.
            out_[0] = 0;
            return false;
        }
        out_[length_] = 0;
        return true;
    }
    bool EndsWithSlash() const { return length_ > 0 && length_ <= size_ && out_[length_ - 1] == '/'; }

private:
    char* out_;
    SIZE_T size_;
    SIZE_T length_ = 0;
};

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// With C: mapped to "/tmp/c", "c:\DIR\a.txt" becomes "/tmp/c/DIR/a.txt"; an unmapped drive starts
// at "/". "C:a" gives the same path as "C:\a", the case of names is kept, and a path without a
// drive stays relative if it was.
bool WinPathToLinux(LPCSTR path, char* out, SIZE_T outSize) {
    if (!path || !out) return false;
    Writer writer(out, outSize);
    const char* rest = path;
    if (IsDriveLetter(path[0]) && path[1] == ':') {
        int drive = (path[0] | 0x20) - 'a';
        const char* root = gDriveRoots[drive][0] ? gDriveRoots[drive] : "/";
        writer.Text(root);
        rest = path + 2;
        while (*rest == '\\' || *rest == '/') ++rest;
        // The separators after the colon were skipped, so one slash joins root and rest. A root
        // that ends in a slash gets no second one, and a bare "C:\" gives the root alone.
        if (*rest && !writer.EndsWithSlash()) writer.Byte('/');
    }
    for (; *rest; ++rest) {
        auto byte = static_cast<unsigned char>(*rest);
        if (byte == '\\')
            writer.Byte('/');
        else
            writer.CodePoint(CodePointOf(byte));
    }
    return writer.Finish();
}

void WinTestSetDriveRoot(char drive, const char* linuxFolder) {
    if (!IsDriveLetter(drive)) return;
    char* slot = gDriveRoots[(drive | 0x20) - 'a'];
    if (!linuxFolder) {
        slot[0] = 0;
        return;
    }
    std::strncpy(slot, linuxFolder, kRootMax - 1);
    // strncpy writes no NUL when the folder fills all 511 places.
    slot[kRootMax - 1] = 0;
}

// The pointer leads into the table itself, so a later WinTestSetDriveRoot for that drive changes
// the text behind it.
const char* winapi_files::MappedDriveRoot(int drive) {
    if (drive < 0 || drive >= 26 || !gDriveRoots[drive][0]) return nullptr;
    return gDriveRoots[drive];
}

namespace {

// One code point of strict UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF); false at a malformed sequence.
bool NextCodePoint(const unsigned char*& p, std::uint32_t& cp) {
    const unsigned char lead = *p;
    int extra = 0;
    // The smallest value that needs this many bytes. C0 AF decodes to 2F, below 80, and is refused
    // as overlong.
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        cp = lead & 0x1F;
        extra = 1;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0F;
        extra = 2;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        cp = lead & 0x07;
        extra = 3;
        minimum = 0x10000;
    } else {
        return false;
    }
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
        // The ending NUL is no continuation byte, so a sequence cut off by the end of the text
        // stops here and nothing past it is read.
        if ((*p & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (*p & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    return true;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// `slashes` is true for a whole path and false for a single name. On false `out` may hold the
// beginning of the text without a NUL, so callers must not read it.
bool winapi_files::LinuxTextToProgram(const char* text, char* out, SIZE_T outSize, bool slashes) {
    if (!text || !out || outSize == 0) return false;
    SIZE_T length = 0;
    for (auto p = reinterpret_cast<const unsigned char*>(text); *p;) {
        std::uint32_t cp = 0;
        if (!NextCodePoint(p, cp)) return false;
        // A "\\" would come back as a separator; a "/" inside a name is no name.
        if (cp == '\\' || (cp == '/' && !slashes)) return false;
        const int byte = winapi_text::ByteOf(cp);
        if (byte < 0 || length + 1 >= outSize) return false;
        out[length++] = static_cast<char>(byte);
    }
    out[length] = 0;
    return true;
}

bool WinLinuxNameToProgram(const char* linuxName, char* out, SIZE_T outSize) {
    return winapi_files::LinuxTextToProgram(linuxName, out, outSize, false);
}

namespace {

// Copies the text out as the Win32 calls answer a text: the length without
// the NUL, or the size needed with it when the buffer is too small.
DWORD AnswerText(const std::string& text, DWORD size, LPSTR buffer) {
    // For "abc" a size of 4 copies the text and answers 3; a size of 3 copies nothing and answers
    // 4.
    if (text.size() + 1 > size || !buffer) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

// The answer keeps its Linux form, such as "/tmp", even when a drive is mapped there. A folder
// whose name has no one-byte form fails instead of being altered.
bool CurrentFolder(std::string& folder) {
    char linux[PATH_MAX];
    if (!::getcwd(linux, sizeof linux)) return winapi_files::Fail(winapi_files::ErrorFromErrno(errno));
    char program[PATH_MAX];
    if (!winapi_files::LinuxTextToProgram(linux, program, sizeof program, true))
        return winapi_files::Fail(ERROR_NO_UNICODE_TRANSLATION);
    folder = program;
    return true;
}

}  // namespace

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string folder;
    if (!CurrentFolder(folder)) return 0;
    return AnswerText(folder, size, buffer);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
    char linux[PATH_MAX];
    if (!path || !*path || !WinPathToLinux(path, linux, sizeof linux)) return winapi_files::Fail(ERROR_PATH_NOT_FOUND);
    // What is missing here is a folder, so ENOENT is answered as a missing path before the general
    // translation is asked.
    if (::chdir(linux) != 0) return winapi_files::Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                   : winapi_files::ErrorFromErrno(errno));
    return TRUE;
}

// Works on the text alone, so the name need not exist. In "/tmp", "a/../b.txt" is joined to
// "/tmp/a/../b.txt" and comes out as "/tmp/b.txt".
DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (filePart) *filePart = nullptr;
    if (!name || !*name) {
        winapi_files::Fail(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // The root the result keeps ("C:\\" or "/") and the text after it.
    std::string root;
    std::string rest;
    char separator = '/';
    if (IsDriveLetter(name[0]) && name[1] == ':') {
        root = {name[0], ':', '\\'};
        separator = '\\';
        // A drive's own current folder is its root here.
        rest = name + 2;
    } else if (IsPathSeparator(name[0]) && IsPathSeparator(name[1])) {
        // Network names: the stand-in has no network.
        winapi_files::Fail(ERROR_BAD_NETPATH);
        return 0;
    } else {
        std::string current;
        if (!CurrentFolder(current)) return 0;
        if (IsDriveLetter(current[0]) && current[1] == ':') {
            root = {current[0], ':', '\\'};
            separator = '\\';
            current.erase(0, 2);
        } else {
            root.push_back('/');
        }
        if (IsPathSeparator(name[0]))
            rest = name;
        else
            rest = current + separator + name;
    }
    // Components, with "." dropped and ".." taking the one before it (never
    // above the root).
    std::string joined;
    std::size_t kept = 0;
    std::size_t i = 0;
    // The scan also runs at the very end, where an empty part adds nothing; "C:" alone thus ends
    // as "C:\".
    while (i <= rest.size()) {
        std::size_t end = i;
        while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
        const std::string part = rest.substr(i, end - i);
        if (part == "..") {
            while (!joined.empty() && joined.back() != separator) joined.pop_back();
            // The loop above stops on the separator, which goes as well: "a\b" becomes "a". At the
            // root there is nothing to take, so ".." is ignored.
            if (!joined.empty()) joined.pop_back();
            if (kept > 0) --kept;
        } else if (!part.empty() && part != ".") {
            if (!joined.empty()) joined += separator;
            joined += part;
            ++kept;
        }
        i = end + 1;
    }
    std::string result = root + joined;
    const bool trailing = !rest.empty() && IsPathSeparator(rest.back());
    // The root already ends in a separator, so one is added only after a component.
    if (trailing && !joined.empty()) result += separator;
    const DWORD answer = AnswerText(result, size, buffer);
    if (filePart && answer < size && !trailing && !joined.empty()) {
        // The root's own separator is found when there is one component: in "C:\a" it is index 2,
        // and the file part starts at 3.
        const std::size_t last = result.find_last_of(separator);
        *filePart = buffer + (last == std::string::npos ? 0 : last + 1);
    }
    return answer;
}

DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
    char program[PATH_MAX];
    const char* fromEnvironment = std::getenv("TMPDIR");
    // A relative or untranslatable TMPDIR is passed over for the C library's P_tmpdir, which then
    // overwrites whatever the failed try left in `program`.
    if (!fromEnvironment || fromEnvironment[0] != '/' ||
        !winapi_files::LinuxTextToProgram(fromEnvironment, program, sizeof program - 1, true)) {
        if (!winapi_files::LinuxTextToProgram(P_tmpdir, program, sizeof program - 1, true)) {
            winapi_files::Fail(ERROR_PATH_NOT_FOUND);
            return 0;
        }
    }
    std::string folder = program;
    // The answer ends in a slash, so a file name can be appended directly.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return AnswerText(folder, size, buffer);
}
