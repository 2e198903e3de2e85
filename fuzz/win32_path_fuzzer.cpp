// The Win32 file's path rules and name edits over arbitrary
// bytes: every path stored is absolute (a drive and ":\", or "/"), at most
// 255 bytes, without doubled separators, a folder's ends with its separator,
// and the rules give it back unchanged; a refusal is -36 or -30013 and keeps
// the path that was there.
//
// Input: a flag byte (bit 0 the folder flag, bits 1-3 the edit: base name,
// extension, leaf name, extension code, prefix, suffix, a second path), then
// the path, then after a NUL byte the text of the edit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/file_spec.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void CheckStored(RWinFile& file, const std::string& before) {
    RString255 path;
    file.GetFullPath(path);
    const std::string text(path.CStr(), static_cast<std::size_t>(path.Length()));
    if (text.empty()) {
        fuzz::Check(before.empty(), "a path became empty");
        return;
    }
    const bool drive = text.size() >= 3 && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') && text[1] == ':' &&
                       text[2] == '\\';
    fuzz::Check(drive || text[0] == '/', "the path is not absolute");
    fuzz::Check(text.size() <= 255, "the path is longer than 255 bytes");
    fuzz::Check(text.find('\0') == std::string::npos, "the path holds a NUL");
    for (std::size_t i = 1; i < text.size(); ++i)
        fuzz::Check(!(IsSeparator(text[i]) && IsSeparator(text[i - 1])), "doubled separators");
    if (file.IsFolder()) fuzz::Check(text.back() == (drive ? '\\' : '/'), "a folder without its separator");
    RWinFile again;
    fuzz::Check(RTryCatch([&] { again.SetPath(path, file.IsFolder()); }) == 0, "the stored path is refused");
    RString255 twice;
    again.GetFullPath(twice);
    fuzz::Check(std::strcmp(twice.CStr(), path.CStr()) == 0, "the rules change a stored path");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::uint8_t flags = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const std::size_t restSize = size - 1;
    const char* split = static_cast<const char*>(std::memchr(rest, 0, restSize));
    const std::size_t pathSize = split ? static_cast<std::size_t>(split - rest) : restSize;
    const std::string editText = split ? std::string(split + 1, rest + restSize) : std::string();

    RWinFile file;
    const bool folder = (flags & 1) != 0;
    RHeapString input(rest, static_cast<std::int32_t>(pathSize));
    const std::int16_t error = RTryCatch([&] { file.SetPath(input, folder); });
    fuzz::Check(error == 0 || error == kErrIO || error == kErrNetworkPath, "SetPath failed otherwise", error);
    if (error != 0) {
        RString255 path;
        file.GetFullPath(path);
        fuzz::Check(path.IsEmpty(), "a refused path was stored");
        return 0;
    }
    CheckStored(file, std::string());

    RString255 before;
    file.GetFullPath(before);
    RHeapString edit(editText.data(), static_cast<std::int32_t>(editText.size()));
    const std::int16_t edited = RTryCatch([&] {
        switch ((flags >> 1) & 7) {
            case 0: file.SetBaseName(edit); break;
            case 1: file.SetExtension(edit); break;
            case 2: file.SetLeafName(edit); break;
            case 3: {
                std::uint32_t code = 0;
                for (std::size_t i = 0; i < 4 && i < editText.size(); ++i)
                    code |= std::uint32_t{static_cast<std::uint8_t>(editText[i])} << (24 - 8 * i);
                file.SetExtensionCode(code);
                break;
            }
            case 4: file.PrefixBaseName(edit); break;
            case 5: file.SuffixBaseName(edit); break;
            // Never Rename: the input would move the machine's files.
            default: file.SetPath(edit, folder); break;
        }
    });
    RString255 after;
    file.GetFullPath(after);
    if (edited != 0) {
        fuzz::Check(std::strcmp(before.CStr(), after.CStr()) == 0, "a refused edit changed the path");
        return 0;
    }
    // A second path may be empty; an edit keeps a path.
    CheckStored(file, ((flags >> 1) & 7) >= 6 ? std::string() : std::string(before.CStr()));
    // The names read back from the stored path.
    RString255 name, folderPath;
    file.GetName(name);
    file.GetFolderPath(folderPath);
    fuzz::Check(folderPath.Length() <= after.Length(), "the folder is longer than the path");
    fuzz::Check(std::strncmp(folderPath.CStr(), after.CStr(), static_cast<std::size_t>(folderPath.Length())) == 0,
                "the folder is not the path's start");
    for (std::int32_t i = 0; i < name.Length(); ++i) fuzz::Check(!IsSeparator(name.CStr()[i]), "a name with a separator");
    file.ExtensionCode();
    return 0;
}
