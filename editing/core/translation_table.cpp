#include "editing/core/translation_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "editing/seams.h"
#include "render/input_tests.h"

TranslationTable gTranslationTable;

namespace {

// An item shorter than this holds no translation where the source ends.
constexpr std::int32_t kShortestItem = 4;
// A formatted message holds at most 255 characters and its terminator.
constexpr std::size_t kMessageSize = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The argument kinds a printf format takes, one letter each: 'i' int (a "*"
// too), 'l' long, 'q' long long, 'j' intmax_t, 'z' size_t, 't' ptrdiff_t,
// 'd' double, 'D' long double, 's' a text, 'S' a wide text, 'C' a wide
// character, 'p' a pointer. False for %n, numbered arguments, an unknown
// conversion or a '%' that ends the format.
bool FormatArguments(const char* format, std::string& kinds) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        const char* digits = p;
        while (IsDigit(*digits)) ++digits;
        if (*digits == '$') return false;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        if (*p == '*') {
            kinds += 'i';
            ++p;
        } else {
            while (IsDigit(*p)) ++p;
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                kinds += 'i';
                ++p;
            } else {
                while (IsDigit(*p)) ++p;
            }
        }
        char length = 0;  // 0 none, 'h' (hh too: promoted), 'l', 'q', 'L', 'j', 'z', 't'
        if (*p == 'h') {
            length = 'h';
            ++p;
            if (*p == 'h') ++p;
        } else if (*p == 'l') {
            length = 'l';
            ++p;
            if (*p == 'l') {
                length = 'q';
                ++p;
            }
        } else if (*p == 'q' || *p == 'L' || *p == 'j' || *p == 'z' || *p == 'Z' || *p == 't') {
            length = *p == 'Z' ? 'z' : *p;
            ++p;
        }
        const char conversion = *p;
        if (!conversion) return false;
        if (std::strchr("diouxX", conversion)) {
            if (length == 'L') return false;
            kinds += length == 0 || length == 'h' ? 'i' : length;
        } else if (std::strchr("fFeEgGaA", conversion)) {
            if (length == 'L') kinds += 'D';
            else if (length == 0 || length == 'l') kinds += 'd';
            else return false;
        } else if (conversion == 'c' || conversion == 'C') {
            if (conversion == 'C' || length == 'l') kinds += 'C';
            else if (length == 0) kinds += 'i';
            else return false;
        } else if (conversion == 's' || conversion == 'S') {
            if (conversion == 'S' || length == 'l') kinds += 'S';
            else if (length == 0) kinds += 's';
            else return false;
        } else if (conversion == 'p' && length == 0) {
            kinds += 'p';
        } else {
            return false;  // %n writes through its argument; anything else is unknown
        }
    }
    return true;
}

}  // namespace

bool SameFormatArguments(const char* a, const char* b) {
    std::string kindsA, kindsB;
    if (!a || !b || !FormatArguments(a, kindsA) || !FormatArguments(b, kindsB)) return false;
    return kindsA == kindsB;
}

void TranslationTable::Load(std::int16_t listId) {
    const std::size_t before = entries_.size();
    for (std::int32_t index = 1;; ++index) {
        bool stop = false;
        RGuarded(
            [&] {
                RString255 item;
                FetchListString(item, listId, index);
                const std::int32_t n = item.Length();
                if (n == 0) {
                    stop = true;
                    return;
                }
                char text[kMessageSize] = {};
                std::memcpy(text, item.GetBuffer(), static_cast<std::size_t>(n));
                if (std::strcmp(text, kTranslationEndItem) == 0) {
                    stop = true;
                    return;
                }
                // The cut would fall before the block: no pair to keep.
                if (n < kShortestItem) return;
                Entry entry;
                entry.block = std::make_unique<char[]>(static_cast<std::size_t>(n) + 3);
                std::memcpy(entry.block.get(), text, std::strlen(text));
                entry.block[static_cast<std::size_t>(n / 2 - 1)] = '\0';
                entry.translationAt = static_cast<std::size_t>(n / 2 + 2);
                if (!SameFormatArguments(entry.block.get(), entry.block.get() + entry.translationAt)) return;
                entries_.push_back(std::move(entry));
            },
            [&](RFailureFrame&) { stop = true; });
        if (stop) break;
    }
    if (entries_.size() == before) return;
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return std::strcmp(a.block.get(), b.block.get()) < 0; });
}

const char* TranslationTable::Lookup(const char* format) const {
    if (!format) return nullptr;
    auto found = std::lower_bound(entries_.begin(), entries_.end(), format, [](const Entry& e, const char* key) {
        return std::strcmp(e.block.get(), key) < 0;
    });
    if (found == entries_.end() || std::strcmp(found->block.get(), format) != 0) return format;
    return found->block.get() + found->translationAt;
}

void TranslationTable::Free() { std::vector<Entry>().swap(entries_); }

void EditorAlertMsg(const char* format, std::va_list args) {
    const char* translated = gTranslationTable.Lookup(format ? format : "");
    char message[kMessageSize];
    // The translation takes the arguments the format takes (Load keeps no
    // other pair), and the formatter stops at the buffer's end.
    std::vsnprintf(message, sizeof(message), translated, args);
    ShowAppAlert(message);
}

void RefreshPalettes() {
    seam::UpdateLayerList();
    seam::UpdatePaintPages();
    seam::RefreshTextPalette();
}
