/*
 * Keeps the registry of file types and a separate table of file kinds. An RFileTypeList owns
 * RFileType records, each pairing a type code with a list of extension codes; lookups walk them
 * from index 1 and the first match wins, so the order of registration matters. Extension codes
 * hold upper-case characters packed from the top byte down, and the two text helpers convert to
 * and from that form. The global list may be null, so functions here test it before use.
 */
#include "framework/platform/file_types.h"

#include <cstring>

#include "framework/platform/file.h"

RFileTypeList* gRegisteredFileTypes = nullptr;

namespace {

// Cuts a text to what a 31-byte name holds.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Both case helpers change ASCII letters only; other bytes pass through whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

RFileType::RFileType() = default;

void RFileType::AddExtension(std::uint32_t code) { extensions_.Append(&code); }

bool RFileType::HasExtension(std::uint32_t code) const {
    for (std::int32_t i = 1; i <= extensions_.Count(); ++i)
        if (ExtensionAt(i) == code) return true;
    return false;
}

std::uint32_t RFileType::ExtensionAt(std::int32_t index) const {
    // An index outside the list yields 0, which callers asking for the first extension take to
    // mean that there is none.
    const void* slot = index >= 1 && index <= extensions_.Count() ? extensions_.At(index) : nullptr;
    std::uint32_t code = 0;
    if (slot) std::memcpy(&code, slot, sizeof code);
    return code;
}

void RFileType::SetName(const RString& name) { AssignCut(name_, name); }

void RFileType::CopyFrom(const RFileType& other) {
    type_ = other.type_;
    name_ = other.name_;
    kind_ = other.kind_;
    // Extensions are appended to those already present, not replaced; Clone gets an exact copy
    // because it starts from a new record.
    for (std::int32_t i = 1; i <= other.ExtensionCount(); ++i)
        AddExtension(other.ExtensionAt(i));
}

std::unique_ptr<RFileType> RFileType::Clone() const {
    auto copy = std::make_unique<RFileType>();
    copy->CopyFrom(*this);
    return copy;
}

RFileTypeList::~RFileTypeList() {
    types_.FreeAll([](void* item) { delete static_cast<RFileType*>(item); });
}

void RFileTypeList::Add(std::unique_ptr<RFileType> type) {
    // Ownership is given up only once the list holds the pointer.
    types_.Append(type.get());
    type.release();
}

RFileType* RFileTypeList::FindByType(RFourCharCode type) const {
    for (std::int32_t i = 1; i <= Count(); ++i)
        if (At(i)->GetType() == type) return At(i);
    return nullptr;
}

RFileType* RFileTypeList::FindByExtensionCode(std::uint32_t code) const {
    for (std::int32_t i = 1; i <= Count(); ++i)
        if (At(i)->HasExtension(code)) return At(i);
    return nullptr;
}

void RFileTypeList::FindTypeForFile(RFile& file, RFourCharCode& type) const {
    const RFileType* found = FindByExtensionCode(file.ExtensionCode());
    // A file without a match gets type 0, so the caller's old value never remains.
    type = found ? found->GetType() : RFourCharCode{};
}

bool RFileTypeList::AllSameKind() const {
    // Starts at the second entry, so an empty list or a single type counts as all the same kind.
    for (std::int32_t i = 2; i <= Count(); ++i)
        if (At(i)->Kind() != At(1)->Kind()) return false;
    return true;
}

void ExtensionForFileType(const RFileTypeList* list, RFourCharCode type, RString& text) {
    if (!list) list = gRegisteredFileTypes;
    const RFileType* record = list ? list->FindByType(type) : nullptr;
    // The type's own letters are used only when no record is found; a registered type without
    // extensions gives 0 and thus an empty text.
    const std::uint32_t code = record ? record->ExtensionAt(1) : type.code & 0xFFFFFF00u;
    char buffer[4];
    ExtensionCodeToText(code, buffer);
    text = buffer;
}

void ExtensionCodeToText(std::uint32_t code, char text[4]) {
    int n = 0;
    // Code 0x54585400 gives "txt". The lowest byte is never read, so three letters and the
    // terminator fit the four-byte buffer.
    for (int shift = 24; shift >= 8; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c == 0) break;
        text[n++] = Lower(c);
    }
    text[n] = 0;
}

std::uint32_t TextToExtensionCode(const RString& text) {
    std::uint32_t code = 0;
    for (std::int32_t i = 0; i < 4; ++i) {
        // The unsigned cast stops a character above 127 from being sign-extended over the other
        // bytes. Short texts are padded with zeros: "txt" gives 0x54585400, while "html" fills all
        // four bytes as 0x48544D4C.
        const std::uint8_t c = i < text.Length() ? static_cast<std::uint8_t>(Upper(text.CStr()[i])) : 0;
        code |= std::uint32_t(c) << (24 - 8 * i);
    }
    return code;
}

namespace {

// Must stay plain data, because records are moved in and out of the array as raw bytes.
struct RFileKindRecord {
    std::uint32_t kind = 0;
    char name[32] = {};
};

// Made by the first registration; freed at exit.
std::unique_ptr<RArray> gFileKinds;

}  // namespace

void RegisterFileKind(RFourCharCode kind, const RString& name) {
    if (!gFileKinds) gFileKinds = std::make_unique<RArray>(static_cast<std::int16_t>(sizeof(RFileKindRecord)));
    RFileKindRecord record;
    record.kind = kind.code;
    // At most 31 bytes are copied into the zeroed 32-byte field, so the last byte always ends the
    // name; a 40-byte name keeps its first 31.
    const std::int32_t n = name.Length() < 31 ? name.Length() : 31;
    std::memcpy(record.name, name.CStr(), static_cast<std::size_t>(n));
    gFileKinds->Append(&record);
}

std::int32_t RegisteredFileKindCount() { return gFileKinds ? gFileKinds->Count() : 0; }

bool RegisteredFileKindAt(std::int32_t index, RFourCharCode& kind, RString& name) {
    // The count is 0 before the first registration, so this test also keeps the null array from
    // being used below.
    if (index < 1 || index > RegisteredFileKindCount()) return false;
    RFileKindRecord record;
    std::memcpy(&record, gFileKinds->At(index), sizeof record);
    kind = RFourCharCode{record.kind};
    name = record.name;
    return true;
}

bool IsRegisteredFileKind(RFourCharCode kind) {
    RFourCharCode found;
    RString31 name;
    // The lookup returns false one past the last entry, and that ends the loop.
    for (std::int32_t i = 1; RegisteredFileKindAt(i, found, name); ++i)
        if (found == kind) return true;
    return false;
}

bool ColorsEqual(const RColorRGB16& a, const RColorRGB16& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
bool ColorsDiffer(const RColorRGB16& a, const RColorRGB16& b) { return !ColorsEqual(a, b); }
