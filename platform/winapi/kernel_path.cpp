// The one place where the program's paths become Linux paths.

#include <cstring>

#include "platform/winapi/text_1252.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr SIZE_T kRootMax = 512;
char gDriveRoots[26][kRootMax] = {};

using winapi_text::CodePointOf;

class Writer {
public:
    Writer(char* out, SIZE_T size) : out_(out), size_(size) {}

    void Byte(char c) {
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
            Byte(static_cast<char>(0xE0 | (cp >> 12)));
            Byte(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            Byte(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    bool Finish() {
        if (size_ == 0) return false;
        if (length_ + 1 > size_) {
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
    slot[kRootMax - 1] = 0;
}
