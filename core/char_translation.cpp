#include "core/char_translation.h"

#include <cstring>

#include "core/failure_frames.h"
#include "core/memory_manager.h"

RCharTranslation* gCharTranslation = nullptr;

namespace {

constexpr std::int32_t kMapsSize = 512;

}  // namespace

RCharTranslation::RCharTranslation(const std::uint8_t* data, std::int32_t size) {
    if (!data || size < kMapsSize) RaiseError(kErrGeneral, 0);
    // Stored column by column: the entry of c sits at (low nibble) * 16 + high nibble.
    for (int map = 0; map < 2; ++map)
        for (int c = 0; c < 256; ++c) maps_[map][c] = data[map * 256 + (c & 15) * 16 + (c >> 4)];
    // Both lists in one block, so that a failed allocation leaves nothing behind.
    std::int32_t lengths[2] = {};
    std::int32_t at = kMapsSize;
    for (std::int32_t& n : lengths) {
        if (at < size) n = data[at] < size - at - 1 ? data[at] : size - at - 1;
        at += 1 + n;
    }
    std::uint8_t* block = static_cast<std::uint8_t*>(MemAllocate(static_cast<std::uint32_t>(lengths[0] + lengths[1] + 2)));
    at = kMapsSize;
    std::uint8_t* list = block;
    for (int i = 0; i < 2; ++i) {
        list[0] = static_cast<std::uint8_t>(lengths[i]);
        if (lengths[i] > 0) std::memcpy(list + 1, data + at + 1, static_cast<std::size_t>(lengths[i]));
        lists_[i] = list;
        at += 1 + lengths[i];
        list += 1 + lengths[i];
    }
}

RCharTranslation::~RCharTranslation() { MemFree(lists_[0]); }

std::uint8_t RCharTranslation::Map(int map, std::uint8_t c) const {
    if (map != 0 && map != 1) return c;
    return maps_[map][c];
}

const char* RCharTranslation::Expansion(int map, std::uint8_t c, std::int32_t* length) const {
    if (length) *length = 0;
    if ((map != 0 && map != 1) || !lists_[map]) return nullptr;
    const std::uint8_t* list = lists_[map];
    const std::int32_t n = list[0];
    std::int32_t i = 1;
    while (i <= n) {
        const std::uint8_t source = list[i];
        std::int32_t end = i + 1;
        while (end <= n && list[end] != 0) ++end;
        if (end > n) return nullptr;  // an entry without its NUL ends the list
        if (source == c) {
            if (length) *length = end - (i + 1);
            return reinterpret_cast<const char*>(list + i + 1);
        }
        i = end + 1;
    }
    return nullptr;
}

void LoadCharTranslation(const void* data, std::int32_t size) {
    RCharTranslation* table = new RCharTranslation(static_cast<const std::uint8_t*>(data), size);
    FreeCharTranslation();
    gCharTranslation = table;
}

void FreeCharTranslation() {
    delete gCharTranslation;
    gCharTranslation = nullptr;
}
