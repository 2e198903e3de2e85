// Metafiles made from outside bits (SetMetaFileBitsEx) and walked record by
// record (EnumMetaFile), and the desktop window's DC the importer draws on.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace metafileenum {

// Metafile words are stored low byte first: 0x020B becomes 0B 02.
void Word(std::vector<BYTE>& out, unsigned value) {
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
}
// The low word goes first, so 0x00012345 becomes 45 23 01 00.
void Dword(std::vector<BYTE>& out, uint32_t value) {
    Word(out, value & 0xFFFF);
    Word(out, value >> 16);
}

// An 18-byte header claiming `objects` objects, then records of {size in
// words as written, function, parameter words}.
struct Rec {
    // Written as given and not worked out from params, so a test can state a wrong size. A correct
    // one counts two words for itself, one for the function and one per parameter: two parameters
    // make 5.
    uint32_t words;
    unsigned function;
    std::vector<unsigned> params;
};
// Builds the bytes of a metafile whose header can be made wrong through the last three arguments.
// No end record is added; callers pass kEnd where they want one.
std::vector<BYTE> Bits(const std::vector<Rec>& records, unsigned objects = 2, unsigned type = 1,
                       unsigned headerWords = 9) {
    std::vector<BYTE> out;
    Word(out, type);
    Word(out, headerWords);
    Word(out, 0x0300);
    Dword(out, 0);  // the size, patched below
    Word(out, objects);
    Dword(out, 8);
    Word(out, 0);
    for (const Rec& r : records) {
        Dword(out, r.words);
        Word(out, r.function);
        for (unsigned p : r.params) Word(out, p);
    }
    const uint32_t words = static_cast<uint32_t>(out.size() / 2);
    // The size field follows three words, so it starts at byte 6. A header with just kEnd is 18 +
    // 6 = 24 bytes, stored as 12 words.
    for (int i = 0; i < 4; ++i) out[6 + i] = static_cast<BYTE>(words >> (8 * i));
    return out;
}

// Size 3 is the smallest a record can have: its own size and a function of 0, which marks the end.
const Rec kEnd{3, 0, {}};

struct Seen {
    std::vector<std::vector<unsigned>> records;  // function, then the parameters
    std::vector<int> objects;
    // Far above the number of records in these tests, so the walk runs on unless a test lowers it.
    size_t stopAfter = 1000;
};

// Stores one record and its object count per call in the Seen behind data. The handle slots must
// all be null, since this callback never plays a record that would create an object.
int CALLBACK Collect(HDC, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
    auto* seen = reinterpret_cast<Seen*>(data);
    EXPECT_NE(table, nullptr);
    for (int i = 0; i < objects; ++i) EXPECT_EQ(table->objectHandle[i], nullptr);
    // The first record sits at byte 18 of the bits, which is not a multiple of 4, yet the pointer
    // handed over must suit the DWORD at its start.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record) % alignof(DWORD), 0u);
    std::vector<unsigned> words{record->rdFunction};
    const auto* params = reinterpret_cast<const BYTE*>(record->rdParm);
    // rdSize includes the three words before the parameters. Adding 3 to i avoids a subtraction
    // that would wrap for a size below 3; size 5 gives i = 0 and 1.
    for (DWORD i = 0; i + 3 < record->rdSize; ++i) words.push_back(params[2 * i] | params[2 * i + 1] << 8);
    seen->records.push_back(words);
    seen->objects.push_back(objects);
    return seen->records.size() < seen->stopAfter ? 1 : 0;
}

TEST(MetafileEnumeration, WellFormedBitsEnumerateEveryRecordBeforeTheEnd) {
    const WinTestGdiCounts start = WinTestGetGdiCounts();
    const std::vector<BYTE> bits = Bits({{5, 0x020B, {7, 0xFFFE}}, {4, 0x0106, {2}}, {3, 0x0035, {}}, kEnd});
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
    ASSERT_NE(metafile, nullptr);
    // The metafile holds its own copy: the same bits come back.
    std::vector<BYTE> back(GetMetaFileBitsEx(metafile, 0, nullptr));
    ASSERT_EQ(back.size(), bits.size());
    GetMetaFileBitsEx(metafile, static_cast<UINT>(back.size()), back.data());
    EXPECT_EQ(back, bits);
    Seen seen;
    EXPECT_TRUE(EnumMetaFile(nullptr, metafile, Collect, reinterpret_cast<LPARAM>(&seen)));
    // The end record closes the walk without being handed to the callback, so four records give
    // three entries.
    const std::vector<std::vector<unsigned>> expected = {{0x020B, 7, 0xFFFE}, {0x0106, 2}, {0x0035}};
    EXPECT_EQ(seen.records, expected);
    EXPECT_EQ(seen.objects, std::vector<int>(3, 2));
    EXPECT_TRUE(DeleteMetaFile(metafile));
    // After deletion the handle no longer names a metafile, and enumeration answers false.
    EXPECT_FALSE(EnumMetaFile(nullptr, metafile, Collect, reinterpret_cast<LPARAM>(&seen)));
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start.LiveObjects());
}

TEST(MetafileEnumeration, TheCallbackStopsTheWalkAndTheAnswerIsFalse) {
    const std::vector<BYTE> bits = Bits({{4, 0x0106, {1}}, {4, 0x0106, {2}}, {4, 0x0106, {1}}, kEnd});
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
    ASSERT_NE(metafile, nullptr);
    Seen seen;
    // The second call returns 0, so the third record must not arrive.
    seen.stopAfter = 2;
    EXPECT_FALSE(EnumMetaFile(nullptr, metafile, Collect, reinterpret_cast<LPARAM>(&seen)));
    EXPECT_EQ(seen.records.size(), 2u);
    DeleteMetaFile(metafile);
}

TEST(MetafileEnumeration, AHeaderClaimingMoreObjectsThanTheBitsHoldGetsASmallerTable) {
    const std::vector<BYTE> bits = Bits({{4, 0x012D, {0}}, kEnd}, 0xFFFF);
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
    ASSERT_NE(metafile, nullptr);
    Seen seen;
    EXPECT_TRUE(EnumMetaFile(nullptr, metafile, Collect, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.objects.size(), 1u);
    // The bits are 18 + 8 + 6 = 32 bytes, so the table gets 32 / 8 = 4 slots instead of the 65535
    // claimed.
    EXPECT_EQ(seen.objects[0], static_cast<int>(bits.size() / 8));
    DeleteMetaFile(metafile);
}

TEST(MetafileEnumeration, MalformedBitsMakeNoMetafile) {
    struct Case {
        const char* what;
        std::vector<BYTE> bits;
    };
    // One byte less than the header needs.
    std::vector<BYTE> shortHeader = Bits({kEnd});
    shortHeader.resize(17);
    // Dropping the last two bytes leaves the end record its size but takes away its function word.
    std::vector<BYTE> cut = Bits({{4, 0x0106, {1}}, kEnd});
    cut.resize(cut.size() - 2);
    // A record below 3 words cannot hold its own size and function, and one of 0 words would never
    // move a walk forward.
    const Case cases[] = {
        {"17 bytes", shortHeader},
        {"type 3", Bits({kEnd}, 0, 3)},
        {"header of 8 words", Bits({kEnd}, 0, 1, 8)},
        {"record of 0 words", Bits({{0, 0x0106, {1}}, kEnd})},
        {"record of 1 word", Bits({{1, 0x0106, {}}, kEnd})},
        {"record of 2 words", Bits({{2, 0x0106, {}}, kEnd})},
        {"record past the end", Bits({{40, 0x0106, {1}}, kEnd})},
        {"no end record", Bits({{4, 0x0106, {1}}})},
        {"end record cut", cut},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(c.bits.size()), c.bits.data()), nullptr) << c.what;
    }
    EXPECT_EQ(SetMetaFileBitsEx(100, nullptr), nullptr);
}

TEST(MetafileEnumeration, TheDesktopWindowsDcIsAScreenDc) {
    // The baseline for both DCs: the count rises by two here and must be back once both are
    // released.
    const long live = WinTestGetGdiCounts().LiveDCs();
    HDC desktop = GetDC(GetDesktopWindow());
    HDC screen = GetDC(nullptr);
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), live + 2);
    // The desktop window's DC belongs to no window, just like one obtained with a null window.
    EXPECT_EQ(WindowFromDC(desktop), nullptr);
    EXPECT_EQ(GetDeviceCaps(desktop, RASTERCAPS), GetDeviceCaps(screen, RASTERCAPS));
    // Either way of asking releases it, as a screen DC is released.
    EXPECT_EQ(ReleaseDC(nullptr, desktop), 1);
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 1);
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), live);
}

}  // namespace metafileenum
