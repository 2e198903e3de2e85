// The message translation table over a string list built from the input,
// then formats of every conversion kind looked up and shown through
// AlertMsg. The first byte picks the list's form: even, the other bytes are
// the items as the list stores them (a length byte, then the bytes); odd,
// they are lines "source<TAB>translation", each made an item with its
// translation where the table reads it, so that pairs of the formats below
// are found. Every list loads, every format is shown within 255 characters,
// and no block is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/resource_file.h"
#include "drawing/seams.h"
#include "editing/core/editing_seams.h"
#include "editing/core/translation_table.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi_testing.h"
#include "tools/resource_map.h"

namespace {

std::vector<std::string> RawItems(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < size;) {
        const std::size_t n = data[i++];
        const std::size_t take = n < size - i ? n : size - i;
        items.emplace_back(reinterpret_cast<const char*>(data + i), take);
        i += take;
    }
    return items;
}

// The source before byte n / 2 - 1 and the translation from n / 2 + 2 of
// an item of n bytes: the translation padded or cut to the source's length.
std::vector<std::string> PairItems(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> items;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab > 120) {
            items.push_back(line.substr(0, 255));
            continue;
        }
        std::string translation = line.substr(tab + 1);
        translation.resize(tab, ' ');
        items.push_back(line.substr(0, tab) + "==>" + translation);
    }
    return items;
}

std::vector<std::uint8_t> ListMap(const std::vector<std::string>& items) {
    std::vector<std::uint8_t> list = {static_cast<std::uint8_t>(items.size() >> 8),
                                      static_cast<std::uint8_t>(items.size())};
    for (const std::string& item : items) {
        list.push_back(static_cast<std::uint8_t>(item.size()));
        list.insert(list.end(), item.begin(), item.end());
    }
    return rescomp::WriteResourceMap({{FourCharCode("STR#"), kTranslationListId, false, "", list}});
}

void ShowEveryKind() {
    static const wchar_t wide[] = L"wide";
    int anchor = 0;
    AlertMsg("%d", 42);
    AlertMsg("%s", "text");
    AlertMsg("%5.2f", 1.5);
    AlertMsg("%ld", 7L);
    AlertMsg("%lld", 8LL);
    AlertMsg("%zu", static_cast<std::size_t>(9));
    AlertMsg("%Lf", 2.5L);
    AlertMsg("%c", 'x');
    AlertMsg("%ls", wide);
    AlertMsg("%p", static_cast<void*>(&anchor));
    AlertMsg("%*d", 3, 4);
    AlertMsg("%s %d %f", "all", 1, 2.0);
    AlertMsg("100%%");
    for (const WinTestMessageBoxRecord& box : WinTestMessageBoxes())
        fuzz::Check(box.text.size() <= 255, "a message longer than 255 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const bool pairs = (data[0] & 1) != 0;
    const std::vector<std::string> items = pairs ? PairItems(data + 1, size - 1) : RawItems(data + 1, size - 1);
    const std::vector<std::uint8_t> map = ListMap(items);
    const std::string path = FuzzFilePath("translation-table-fuzz", ".DTA");
    if (!PutFuzzFile(path, map.data(), map.size())) return 0;
    // The first run sets up what later ones share (the stand-in's tables,
    // the resource files' list): one runs before blocks are counted.
    static const bool installed = [&] {
        InstallEditingSeams();
        if (RResourceFile* file = OpenResourceFile(path.c_str())) {
            gCurrentResourceFile = file;
            RTryCatch([] { gTranslationTable.Load(kTranslationListId); });
            gTranslationTable.Free();
            CloseResourceFile(file);
            gCurrentResourceFile = nullptr;
        }
        ShowEveryKind();
        WinTestClearMessageBoxes();
        return true;
    }();
    (void)installed;

    fuzz::BlockCount blocks;
    {
        RResourceFile* file = OpenResourceFile(path.c_str());
        fuzz::Check(file != nullptr, "the resource file does not open");
        gCurrentResourceFile = file;
        const std::int16_t error = RTryCatch([&] {
            gTranslationTable.Load(kTranslationListId);
            ShowEveryKind();
        });
        fuzz::Check(error == 0, "loading or showing raised", error);
        for (const std::string& item : items) {
            const std::string key = item.substr(0, item.size() / 2 > 0 ? item.size() / 2 - 1 : 0);
            fuzz::Check(gTranslationTable.Lookup(key.c_str()) != nullptr, "a lookup answered nil");
        }
        gTranslationTable.Free();
        CloseResourceFile(file);
        gCurrentResourceFile = nullptr;
        WinTestClearMessageBoxes();
    }
    blocks.CheckNoneLeft();
    std::remove(path.c_str());
    return 0;
}
