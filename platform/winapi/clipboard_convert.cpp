// The clipboard's data in the forms other X programs speak, both ways, with
// no server involved: CF_TEXT (Windows-1252, CR LF, NUL-ended) against UTF-8
// or Latin-1 text with LF, CF_METAFILEPICT against a metafile file's bytes,
// private formats as their bytes. Another program's reply arrives as its
// property's type, format and bytes (in chunks when it came in pieces).

#include <cstring>
#include <string>
#include <vector>

#include "platform/winapi/text_1252.h"
#include "platform/winapi/user_internal.h"

namespace {

// The most another program's data may be: more counts as absent.
constexpr size_t kMostSelectionBytes = size_t{64} << 20;

// One code point from UTF-8 at `at`; -1 (and one byte taken) for a bad sequence.
long NextUtf8(const BYTE* bytes, size_t size, size_t& at) {
    const BYTE lead = bytes[at];
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    long code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        ++at;
        return -1;
    }
    if (size - at < static_cast<size_t>(length)) {
        ++at;
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const BYTE next = bytes[at + static_cast<size_t>(i)];
        if ((next & 0xC0) != 0x80) {
            ++at;
            return -1;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static const long kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return -1;
    }
    at += static_cast<size_t>(length);
    return code;
}

// Text as CF_TEXT: each character in Windows-1252 ('?' without a form), a lone
// LF made CR LF, a NUL at the end.
HGLOBAL TextBlock(const std::vector<BYTE>& bytes, bool utf8) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16 + 1);
    size_t at = 0;
    bool afterCr = false;
    while (at < bytes.size()) {
        long code = utf8 ? NextUtf8(bytes.data(), bytes.size(), at) : bytes[at++];
        // Latin-1 has no characters at 0x80-0x9F, where Windows-1252 has its own.
        if (!utf8 && code >= 0x80 && code < 0xA0) code = -1;
        int byte = code < 0 ? '?' : winapi_text::ByteOf(static_cast<std::uint32_t>(code));
        if (byte < 0) byte = '?';
        if (byte == '\n' && !afterCr) text += '\r';
        text += static_cast<char>(byte);
        afterCr = byte == '\r';
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block) return nullptr;
    char* out = static_cast<char*>(GlobalLock(block));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    GlobalUnlock(block);
    return block;
}

HGLOBAL BytesBlock(const std::vector<BYTE>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

}  // namespace

namespace user_internal {

HGLOBAL ConvertSelectionData(UINT format, const SelectionReply& reply) {
    if (!reply.complete || reply.format != 8) return nullptr;
    size_t total = 0;
    for (const std::vector<BYTE>& chunk : reply.chunks) {
        total += chunk.size();
        if (total > kMostSelectionBytes) return nullptr;
    }
    std::vector<BYTE> bytes;
    bytes.reserve(total);
    for (const std::vector<BYTE>& chunk : reply.chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    if (format == CF_TEXT) {
        if (reply.type == "UTF8_STRING" || reply.type == "text/plain;charset=utf-8") return TextBlock(bytes, true);
        if (reply.type == "STRING") return TextBlock(bytes, false);
        return nullptr;
    }
    if (format == CF_METAFILEPICT) return MetafilePictureFromWmf(bytes.data(), bytes.size());
    return BytesBlock(bytes);
}

std::string SelectionTextOf(const char* text, size_t size, bool utf8) {
    const void* nul = std::memchr(text, '\0', size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
    std::string out;
    out.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r' && i + 1 < length && text[i + 1] == '\n') continue;
        if (!utf8) {
            out += (byte >= 0x80 && byte < 0xA0) ? '?' : static_cast<char>(byte);
            continue;
        }
        const std::uint32_t c = winapi_text::CodePointOf(byte);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace user_internal

HGLOBAL WinTestConvertSelectionData(UINT format, const char* type, int propertyFormat,
                                    const std::vector<std::vector<BYTE>>& chunks, bool complete) {
    user_internal::SelectionReply reply;
    reply.type = type ? type : "";
    reply.format = propertyFormat;
    reply.chunks = chunks;
    reply.complete = complete;
    return user_internal::ConvertSelectionData(format, reply);
}
