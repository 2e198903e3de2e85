// The file dialogs' filter text over arbitrary type lists: the text always
// ends with two NULs and holds no empty text before them, every index of the
// filter names a type code, and the index of every listed type lies inside.
//
// Input: a byte of flags (bit 0: an open dialog), then records of one kind
// byte (its low two bits pick one of three registered kinds or none), one
// name length byte and the name, one extension count byte (low three bits)
// and four bytes for each extension code.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/platform/file_types.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/file_dialogs.h"

namespace {

constexpr std::uint32_t kKinds[3] = {0x4B494E31, 0x4B494E32, 0x4B494E33};  // 'KIN1'..'KIN3'

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        for (std::uint32_t kind : kKinds) RegisterFileKind(RFourCharCode(kind), RString15("Kind | of files"));
        return true;
    }();
    (void)registered;
    if (size == 0 || size > 16384) return 0;
    const bool open = (data[0] & 1) != 0;
    std::size_t at = 1;
    RFileTypeList types;
    std::uint32_t serial = 0;
    while (at + 2 <= size && types.Count() < 300) {
        auto type = std::make_unique<RFileType>();
        const std::uint8_t kindByte = data[at++];
        type->SetKind((kindByte & 3) == 3 ? 0 : kKinds[kindByte & 3]);
        type->SetType(RFourCharCode(0x54000000u + ++serial));
        const std::size_t nameLength = data[at++];
        RString255 name;
        if (at + nameLength > size) break;
        name.AssignBytes(reinterpret_cast<const char*>(data + at), static_cast<std::int32_t>(nameLength));
        at += nameLength;
        type->SetName(name);
        if (at < size) {
            const int extensions = data[at++] & 7;
            for (int e = 0; e < extensions && at + 4 <= size; ++e, at += 4)
                type->AddExtension(static_cast<std::uint32_t>(data[at]) << 24 |
                                   static_cast<std::uint32_t>(data[at + 1]) << 16 |
                                   static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3]);
        }
        types.Add(std::move(type));
    }
    const RFileFilter filter = BuildFileFilter(types, open);
    const std::string& text = filter.text;
    fuzz::Check(text.size() >= 2 && text[text.size() - 1] == '\0' && text[text.size() - 2] == '\0',
                "the filter does not end with two NULs");
    fuzz::Check(text.find(std::string(2, '\0')) == text.size() - 2, "the filter holds an empty text");
    const std::int32_t entries =
        static_cast<std::int32_t>(filter.kinds.size()) + filter.typeEntries + (filter.allFiles ? 1 : 0);
    std::int32_t nuls = 0;
    for (char c : text) nuls += c == '\0';
    // Two NULs a entry and the list's end; a list without entries is one empty text and its end.
    fuzz::Check(nuls == (entries ? 2 * entries + 1 : 2), "the filter's entries do not match its texts");
    for (std::int32_t index = 1; index <= entries; ++index)
        fuzz::Check(TypeForFilterIndex(filter, types, index).code != 0, "a filter index names no type");
    for (std::int32_t i = 1; i <= types.Count(); ++i) {
        const std::int32_t index = FilterIndexFor(filter, types, types.At(i)->GetType());
        fuzz::Check(index >= 1 && index <= entries, "a type's index lies outside the filter");
    }
    return 0;
}
