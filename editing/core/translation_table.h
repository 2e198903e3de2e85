// The message translation table, the editor's AlertMsg and the palettes'
// refresh.
//
// The program's messages are printf-style formats in its own words. Before a
// message is shown its format passes through the table, loaded from a string
// list of the resource data file: each item holds a source format and its
// translation (an item of n bytes: the source before index n / 2 - 1, the
// translation from index n / 2 + 2). A format the table does not hold is
// shown as it is.
//
// The list comes from the resource data file or a user's override file, so a
// translation is trusted no more than that: an item of fewer than 4 bytes is
// skipped, and a pair is kept only when both formats take the same arguments
// in the same order (no %n, no numbered arguments), so a translation never
// reads an argument the caller did not pass.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

// The string list of the program's translations.
inline constexpr std::int16_t kTranslationListId = 12345;
// The item that ends the list.
inline constexpr const char* kTranslationEndItem = "~==>~";

class TranslationTable {
public:
    // Reads the items 1, 2, ... of the STR# list from the current resource
    // file until an empty item or the end item; a failure while an item is
    // fetched ends the loading with what was read. Sorted by source in byte
    // order at the end. Adds to what is loaded.
    void Load(std::int16_t listId);
    // The translation of the format; the format itself when no entry's
    // source is the whole format; nil for nil.
    const char* Lookup(const char* format) const;
    // Frees every entry.
    void Free();
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

private:
    struct Entry {
        std::unique_ptr<char[]> block;  // the source, a zero, then the translation
        std::size_t translationAt = 0;
    };
    std::vector<Entry> entries_;
};

extern TranslationTable gTranslationTable;

// Whether two printf formats take the same arguments in the same order
// (flags, widths and precisions aside; a "*" takes an int). False when
// either holds %n, a numbered argument or a conversion printf does not know.
bool SameFormatArguments(const char* a, const char* b);

// The editor's AlertMsg: the format translated, the message formatted into
// at most 255 characters and shown by ShowAppAlert; returns when it closes.
void EditorAlertMsg(const char* format, std::va_list args);

// Rebuilds the layers palette's list, updates the paint palette's pages and
// refreshes the text palette, each that exists.
void RefreshPalettes();
