// Memory metafiles: a metafile DC writes Windows metafile (WMF) records for
// the calls that select, delete and draw with pens and brushes; playback walks
// the records back onto any DC.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/winapi/gdi_internal.h"

namespace gdi {

namespace {

constexpr WORD kMetaEof = 0x0000;
constexpr WORD kMetaSetPolyFillMode = 0x0106;
constexpr WORD kMetaSelectObject = 0x012D;
constexpr WORD kMetaDeleteObject = 0x01F0;
constexpr WORD kMetaCreatePenIndirect = 0x02FA;
constexpr WORD kMetaCreateBrushIndirect = 0x02FC;
constexpr WORD kMetaPolygon = 0x0324;
constexpr WORD kMetaPolyline = 0x0325;

// Nine words, in the order CloseMetaFile writes them: type, header size, version, total size (two
// words), object count, largest record (two words) and a closing zero word.
constexpr size_t kHeaderBytes = 18;
// Two words of size and one of function. This is also the prefix in front of a record's
// parameters, and so the least a record can be.
constexpr size_t kEndRecordBytes = 6;
// WMF sizes are 32-bit word counts; the stand-in keeps a metafile below 2 GB.
constexpr size_t kMaxMetafileBytes = size_t{1} << 31;
constexpr int kMaxPoints = 32767;

void PutWord(std::vector<BYTE>& out, unsigned value) {
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
}
void PutDword(std::vector<BYTE>& out, uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}
// Put together byte by byte because records start at even offsets that need not be multiples of
// four. The casts come before the shifts so that a top byte of 0x80 or more isn't shifted into the
// sign of an int.
uint32_t DwordAt(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
bool FitsShort(LONG v) { return v >= -32768 && v <= 32767; }

// What a metafile DC has recorded so far: the records after the header, and
// the object table (a slot per object, the lowest free one reused).
struct Recording {
    std::vector<BYTE> records;
    // The index is the number that select and delete records carry. A null entry is a deleted
    // object's slot, kept so that later objects keep their numbers.
    std::vector<Object*> slots;
    // The reverse of slots. An object found here already has its creation record, so selecting it
    // again writes just a select record.
    std::unordered_map<Object*, WORD> slotOf;
    size_t mostSlots = 0;
    uint32_t largestRecordWords = kEndRecordBytes / 2;

    // Appends one record of `params` words; false when the metafile would
    // grow past what WMF's sizes hold.
    bool Append(WORD function, const std::vector<WORD>& params) {
        const size_t words = 3 + params.size();
        // The header and end record are counted in, so closing a recording that passed this check
        // stays within the limit. On failure nothing has been written.
        if (kHeaderBytes + records.size() + 2 * words + kEndRecordBytes > kMaxMetafileBytes) return false;
        PutDword(records, static_cast<uint32_t>(words));
        PutWord(records, function);
        for (WORD w : params) PutWord(records, w);
        largestRecordWords = std::max(largestRecordWords, static_cast<uint32_t>(words));
        return true;
    }
};

struct Metafile final : HMETAFILE__ {
    std::vector<BYTE> bits;
};

struct MetafileState {
    std::unordered_map<DC*, std::unique_ptr<Recording>> recordings;
    std::unordered_map<HMETAFILE, std::unique_ptr<Metafile>> metafiles;
};

// Built on first use and never destroyed, like the rest of the GDI state.
MetafileState& Metafiles() {
    static auto* state = new MetafileState;
    return *state;
}

// Null for a DC that has no recording. The Recording sits behind a unique_ptr, so the pointer
// survives a rehash of the map and holds until the entry is erased.
Recording* RecordingOf(DC& dc) {
    auto& recordings = Metafiles().recordings;
    auto found = recordings.find(&dc);
    return found == recordings.end() ? nullptr : found->second.get();
}

// The creation record's parameters for a pen or brush, from its LOGPEN or
// LOGBRUSH.
bool CreationRecord(Object& object, WORD& function, std::vector<WORD>& params) {
    if (object.kind == Kind::Pen) {
        LOGPEN pen;
        if (!GetObjectA(object.Handle(), sizeof pen, &pen)) return false;
        function = kMetaCreatePenIndirect;
        // Style, width as a point, then the colour with its low word first: RGB(1, 2, 3) is
        // 0x00030201 and becomes 0x0201, 0x0003. PlayMetaFile reads the words back by these
        // positions.
        params = {static_cast<WORD>(pen.lopnStyle), static_cast<WORD>(pen.lopnWidth.x),
                  static_cast<WORD>(pen.lopnWidth.y), static_cast<WORD>(pen.lopnColor & 0xFFFF),
                  static_cast<WORD>(pen.lopnColor >> 16)};
        return true;
    }
    if (object.kind == Kind::Brush) {
        LOGBRUSH brush;
        if (!GetObjectA(object.Handle(), sizeof brush, &brush)) return false;
        function = kMetaCreateBrushIndirect;
        params = {static_cast<WORD>(brush.lbStyle), static_cast<WORD>(brush.lbColor & 0xFFFF),
                  static_cast<WORD>(brush.lbColor >> 16), static_cast<WORD>(brush.lbHatch)};
        return true;
    }
    return false;
}

}  // namespace

// Called by SelectObject once a pen or brush is in the DC. An object's first selection writes a
// creation record and a select record, later ones a select record alone. Pen A, brush B, then A
// again gives create, select 0, create, select 1, select 0.
void MetafileSelected(DC& dc, Object& object) {
    Recording* recording = RecordingOf(dc);
    if (!recording) return;
    auto found = recording->slotOf.find(&object);
    if (found == recording->slotOf.end()) {
        WORD function = 0;
        std::vector<WORD> params;
        if (!CreationRecord(object, function, params)) return;
        // The lowest free slot, or the end of the table when none is free. Playback numbers its
        // objects by the same rule; a change here alone would make select records name the wrong
        // objects.
        auto free = std::find(recording->slots.begin(), recording->slots.end(), nullptr);
        const size_t slot = static_cast<size_t>(free - recording->slots.begin());
        // Slot numbers have to fit a word. The record is appended before the table changes, so a
        // failed append doesn't leave a slot that no creation record fills.
        if (slot > 0xFFFF || !recording->Append(function, params)) return;
        if (free == recording->slots.end())
            recording->slots.push_back(&object);
        else
            *free = &object;
        recording->mostSlots = std::max(recording->mostSlots, recording->slots.size());
        found = recording->slotOf.emplace(&object, static_cast<WORD>(slot)).first;
    }
    recording->Append(kMetaSelectObject, {found->second});
}

BOOL MetafileFillMode(DC& dc, int mode) {
    Recording* recording = RecordingOf(dc);
    return recording && recording->Append(kMetaSetPolyFillMode, {static_cast<WORD>(mode)});
}

// Polygon and polyline records share one layout, the count followed by x, y pairs, and differ by
// function number. A triangle has 1 + 2 * 3 = 7 parameters, which makes a record of 10 words.
BOOL MetafilePoly(DC& dc, bool closed, const POINT* points, int count) {
    Recording* recording = RecordingOf(dc);
    if (!recording || count > kMaxPoints) return FALSE;
    std::vector<WORD> params;
    params.reserve(1 + 2 * static_cast<size_t>(count));
    params.push_back(static_cast<WORD>(count));
    for (int i = 0; i < count; ++i) {
        // The points are checked while the parameters are still in a local vector, so one that
        // doesn't fit 16 bits leaves the recording untouched.
        if (!FitsShort(points[i].x) || !FitsShort(points[i].y)) return FALSE;
        params.push_back(static_cast<WORD>(points[i].x));
        params.push_back(static_cast<WORD>(points[i].y));
    }
    return recording->Append(closed ? kMetaPolygon : kMetaPolyline, params);
}

// DeleteObject calls this while the object still exists. The object may have been selected into
// several metafile DCs over time, so each recording that gave it a slot gets a delete record.
void MetafileObjectDeleted(Object& object) {
    for (auto& [dc, recording] : Metafiles().recordings) {
        auto found = recording->slotOf.find(&object);
        if (found == recording->slotOf.end()) continue;
        recording->Append(kMetaDeleteObject, {found->second});
        // Both tables forget the address, since a later object may be allocated at the same one
        // and would otherwise pass for this object and get no creation record. The erase comes
        // last because found supplies the slot number.
        recording->slots[found->second] = nullptr;
        recording->slotOf.erase(found);
    }
}

void MetafileDcFreed(DC& dc) { Metafiles().recordings.erase(&dc); }

// True when the end record is reached or visit asks to stop, false when the bytes are malformed.
// Records are checked as the walk gets to them, so visit may have seen several before a bad one
// turns the result false.
bool WalkMetafileImpl(const BYTE* bits, size_t size, bool (*visit)(void*, const MetafileRecord&), void* context) {
    if (!bits || size < kHeaderBytes) return false;
    const WORD type = static_cast<WORD>(bits[0] | bits[1] << 8);
    const WORD headerWords = static_cast<WORD>(bits[2] | bits[3] << 8);
    if ((type != 1 && type != 2) || headerWords != kHeaderBytes / 2) return false;
    size_t at = kHeaderBytes;
    // Each step is checked against the bytes left, so at doesn't pass size and the unsigned
    // subtraction can't wrap.
    while (size - at >= kEndRecordBytes) {
        const uint32_t words = DwordAt(bits + at);
        // Fewer than three words would not cover the record's own prefix, and zero would keep the
        // walk in place for good. With 8 bytes left, a record may have up to 4 words.
        if (words < 3 || words > (size - at) / 2) return false;
        MetafileRecord record;
        record.function = static_cast<WORD>(bits[at + 4] | bits[at + 5] << 8);
        if (record.function == kMetaEof) return true;
        record.params = bits + at + kEndRecordBytes;
        record.paramWords = words - 3;
        if (!visit(context, record)) return true;
        at += 2 * static_cast<size_t>(words);
    }
    return false;  // no end record
}

}  // namespace gdi

using namespace gdi;

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

// Solid, hatched and null brushes can be made from a LOGBRUSH; other styles give null.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(brush->lbColor);
        case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
        case BS_NULL: {
            auto made = std::make_unique<Brush>();
            made->style = BrushStyle::Null;
            HBRUSH handle = made.get();
            Register(std::move(made));
            return handle;
        }
        default: return nullptr;
    }
}

HDC WINAPI CreateMetaFileA(LPCSTR fileName) {
    if (fileName) return nullptr;  // disk metafiles are not made
    DC* dc = NewDC(DcKind::Metafile);
    // Calls that are not recorded draw on the placeholder bitmap, as on a
    // fresh memory DC; a metafile DC never takes another bitmap.
    dc->bitmap = TheState().defaultBitmap;
    // The bitmap is put in without SelectObject, so its selection is counted by hand here.
    ++dc->bitmap->selections;
    Metafiles().recordings.emplace(dc, std::make_unique<Recording>());
    return dc;
}

// Turns the recording into a metafile and frees the DC, so the DC handle is finished after a
// success. With nothing recorded the result is 18 + 6 = 24 bytes.
HMETAFILE WINAPI CloseMetaFile(HDC handle) {
    DC* dc = FindDC(handle);
    if (!dc || dc->kind != DcKind::Metafile) return nullptr;
    Recording* recording = RecordingOf(*dc);
    if (!recording) return nullptr;
    auto metafile = std::make_unique<Metafile>();
    std::vector<BYTE>& bits = metafile->bits;
    const size_t total = kHeaderBytes + recording->records.size() + kEndRecordBytes;
    bits.reserve(total);
    PutWord(bits, 1);  // in memory
    PutWord(bits, kHeaderBytes / 2);
    PutWord(bits, 0x0300);
    PutDword(bits, static_cast<uint32_t>(total / 2));
    // Slot numbers run up to 0xFFFF, so the table can reach 65536 entries, which without the cap
    // would become 0 in a word.
    PutWord(bits, static_cast<unsigned>(std::min<size_t>(recording->mostSlots, 0xFFFF)));
    PutDword(bits, recording->largestRecordWords);
    PutWord(bits, 0);
    bits.insert(bits.end(), recording->records.begin(), recording->records.end());
    PutDword(bits, 3);
    PutWord(bits, kMetaEof);
    FreeDC(dc);  // drops the recording
    HMETAFILE result = metafile.get();
    Metafiles().metafiles.emplace(result, std::move(metafile));
    return result;
}

// A null buffer asks for the size. A buffer that is too small gets 0 and no partial copy.
UINT WINAPI GetMetaFileBitsEx(HMETAFILE handle, UINT size, LPVOID buffer) {
    auto& metafiles = Metafiles().metafiles;
    auto found = metafiles.find(handle);
    if (found == metafiles.end()) return 0;
    const std::vector<BYTE>& bits = found->second->bits;
    if (!buffer) return static_cast<UINT>(bits.size());
    if (size < bits.size()) return 0;
    std::memcpy(buffer, bits.data(), bits.size());
    return static_cast<UINT>(bits.size());
}

BOOL WINAPI DeleteMetaFile(HMETAFILE handle) { return Metafiles().metafiles.erase(handle) ? TRUE : FALSE; }

// Runs the records as ordinary GDI calls on the DC. Objects they create live in a table local to
// this call; at the end the pen and brush noted at the start are selected again, and then the
// objects left in the table are deleted. The order matters because DeleteObject refuses a selected
// object.
BOOL WINAPI PlayMetaFile(HDC handle, HMETAFILE metafileHandle) {
    DC* dc = FindDC(handle);
    auto& metafiles = Metafiles().metafiles;
    auto found = metafiles.find(metafileHandle);
    if (!dc || found == metafiles.end()) return FALSE;
    const std::vector<BYTE>& bits = found->second->bits;
    HGDIOBJ originalPen = dc->pen ? dc->pen->Handle() : nullptr;
    HGDIOBJ originalBrush = dc->brush ? dc->brush->Handle() : nullptr;
    std::vector<HGDIOBJ> table;
    // Has to pick slots as MetafileSelected does. After objects 0, 1 and 2, deleting 1 makes the
    // next object number 1, not 3.
    auto put = [&table](HGDIOBJ object) {
        if (!object) return;
        auto free = std::find(table.begin(), table.end(), nullptr);
        if (free == table.end())
            table.push_back(object);
        else
            *free = object;
    };
    // An object the metafile deletes while the DC holds it lets go of it first.
    auto release = [&](HGDIOBJ object) {
        if (dc->pen && dc->pen->Handle() == object) SelectObject(handle, originalPen);
        if (dc->brush && dc->brush->Handle() == object) SelectObject(handle, originalBrush);
        DeleteObject(object);
    };
    std::vector<POINT> points;
    const bool wellFormed = WalkMetafile(bits.data(), bits.size(), [&](const MetafileRecord& r) {
        // A parameter beyond the record's end reads as 0, so a short creation record doesn't read
        // into the next one.
        auto word = [&r](size_t i) { return i < r.paramWords ? r.Word(i) : WORD{0}; };
        auto color = [&word](size_t i) { return static_cast<COLORREF>(word(i) | word(i + 1) << 16); };
        switch (r.function) {
            case kMetaCreatePenIndirect: {
                LOGPEN pen;
                pen.lopnStyle = word(0);
                // Going through int16_t restores the sign: 0xFFFF is -1, not 65535.
                pen.lopnWidth = POINT{static_cast<int16_t>(word(1)), static_cast<int16_t>(word(2))};
                pen.lopnColor = color(3);
                put(CreatePenIndirect(&pen));
                break;
            }
            case kMetaCreateBrushIndirect: {
                LOGBRUSH brush;
                brush.lbStyle = word(0);
                brush.lbColor = color(1);
                brush.lbHatch = word(3);
                put(CreateBrushIndirect(&brush));
                break;
            }
            case kMetaSelectObject:
                if (word(0) < table.size() && table[word(0)]) SelectObject(handle, table[word(0)]);
                break;
            case kMetaDeleteObject:
                if (word(0) < table.size() && table[word(0)]) {
                    release(table[word(0)]);
                    // Frees the number for the next creation and keeps the final loop from
                    // deleting the object a second time.
                    table[word(0)] = nullptr;
                }
                break;
            case kMetaSetPolyFillMode: SetPolyFillMode(handle, word(0)); break;
            case kMetaPolygon:
            case kMetaPolyline: {
                const size_t count = word(0);
                if (r.paramWords < 1 + 2 * count) break;  // a short record draws nothing
                points.resize(count);
                for (size_t i = 0; i < count; ++i)
                    points[i] = POINT{static_cast<int16_t>(r.Word(1 + 2 * i)), static_cast<int16_t>(r.Word(2 + 2 * i))};
                if (r.function == kMetaPolygon)
                    Polygon(handle, points.data(), static_cast<int>(count));
                else
                    Polyline(handle, points.data(), static_cast<int>(count));
                break;
            }
            default: break;
        }
        return true;
    });
    SelectObject(handle, originalPen);
    SelectObject(handle, originalBrush);
    for (HGDIOBJ object : table)
        if (object) DeleteObject(object);
    // The visitor doesn't ask to stop, so FALSE here means malformed bytes. Records ahead of the
    // bad one have been played all the same.
    return wellFormed ? TRUE : FALSE;
}

// The walk checks the structure from header to end record before the bytes are kept; parameters
// are not checked, and playback deals with short ones. The bytes are copied, so the caller's
// buffer may go away afterwards.
HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* bits) {
    if (!bits || !WalkMetafile(bits, size, [](const MetafileRecord&) { return true; })) return nullptr;
    auto metafile = std::make_unique<Metafile>();
    metafile->bits.assign(bits, bits + size);
    HMETAFILE result = metafile.get();
    Metafiles().metafiles.emplace(result, std::move(metafile));
    return result;
}

BOOL WINAPI EnumMetaFile(HDC dc, HMETAFILE metafileHandle, MFENUMPROC proc, LPARAM data) {
    auto& metafiles = Metafiles().metafiles;
    auto found = metafiles.find(metafileHandle);
    if (found == metafiles.end() || !proc) return FALSE;
    const std::vector<BYTE>& bits = found->second->bits;
    // Every object is made by a record of at least four words (8 bytes), so a
    // header that claims more objects than the bits could make gets no larger
    // a table than the bits themselves.
    constexpr size_t kSmallestCreationBytes = 8;
    // The count follows three words and a two-word size, 6 + 4 = 10 bytes in. Both functions that
    // add metafiles ensure a header and an end record, so the read is in range.
    const size_t declared = static_cast<size_t>(bits[10] | bits[11] << 8);
    const size_t objects = std::min(declared, bits.size() / kSmallestCreationBytes);
    // At least one entry, so that proc gets a real address even when objects is 0.
    std::vector<HGDIOBJ> table(std::max<size_t>(objects, 1), nullptr);
    // Records lie at any even offset; the callback gets each in a DWORD-aligned
    // copy, so reading rdSize is an aligned read.
    std::vector<DWORD> copy;
    bool stopped = false;
    const bool wellFormed = WalkMetafile(bits.data(), bits.size(), [&](const MetafileRecord& r) {
        const size_t bytes = kEndRecordBytes + 2 * r.paramWords;
        // Dividing and adding one leaves room for the remainder: a 14-byte record takes 14 / 4 + 1
        // = 4 DWORDs. The buffer holds at least a METARECORD because one is constructed in it, and
        // assign clears what the previous record left.
        copy.assign(std::max(bytes, sizeof(METARECORD)) / sizeof(DWORD) + 1, 0);
        auto* record = new (copy.data()) METARECORD;
        record->rdSize = static_cast<DWORD>(3 + r.paramWords);
        record->rdFunction = r.function;
        auto* params = reinterpret_cast<BYTE*>(record) + offsetof(METARECORD, rdParm);
        if (r.paramWords) std::memcpy(params, r.params, 2 * r.paramWords);
        if (proc(dc, reinterpret_cast<HANDLETABLE*>(table.data()), record, static_cast<int>(objects), data))
            return true;
        stopped = true;
        return false;
    });
    // The walk also returns true when proc stopped it, so the flag is what turns an early stop
    // into FALSE.
    return wellFormed && !stopped ? TRUE : FALSE;
}
