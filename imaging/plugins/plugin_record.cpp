/*
 * Reads a module's description from its raw resource bytes and keeps it as a record that answers
 * questions about files, modes and extensions. PlugInBodyOffset checks the block's layout once,
 * and the accessors of PlugInRecord then read at fixed offsets relying on that check.
 * ParsePlugInModule returns null for malformed resources, while the constructor raises an error
 * for them. A record owns its copy of the block and its options handle.
 */
#include "imaging/plugins/plugin_record.h"

#include <cstring>

#include "core/failure_frames.h"
#include "framework/platform/file_types.h"
#include "imaging/host_suites.h"

namespace {

constexpr std::int16_t kNamedVersion = 3;

// Built from single bytes, so neither the alignment of the address nor the machine's byte order
// matters.
std::uint16_t Little16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The extension's text: the four stored characters without the blanks that
// pad them (a zero byte ends it too).
std::uint32_t ExtensionFileCode(std::uint32_t stored) {
    char text[5] = {};
    std::int32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(stored >> (24 - 8 * i));
        if (c == 0) break;
        text[length++] = c;
    }
    while (length > 0 && text[length - 1] == ' ') --length;
    const RString15 extension(text, length);
    // Clearing the low byte makes codes that differ just there equal.
    return TextToExtensionCode(extension) & 0xFFFFFF00u;
}

}  // namespace

// Returns where the fixed part starts, or -1 if the block is too short for what it claims. In
// version 3 a zero-ended name follows the version word: for "AB" the zero is at 4 and the body at
// 5. In other versions the body starts at 0, so the version word is its first word.
std::int32_t PlugInBodyOffset(const std::uint8_t* information, std::size_t size) {
    if (!information || size < 2) return -1;
    std::size_t body = 0;
    if (static_cast<std::int16_t>(Little16(information)) == kNamedVersion) {
        const void* nul = std::memchr(information + 2, 0, size - 2);
        if (!nul) return -1;
        body = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - information) + 1;
    }
    // Cannot wrap below zero: body is at most size, since the zero byte was found inside the
    // block.
    if (size - body < kPlugInBodyFixedBytes) return -1;
    const std::uint8_t* p = information + body;
    const std::size_t types = Little16(p + 16);
    const std::size_t extensions = Little16(p + 18);
    // Counts are read as the unsigned words they are stored as: a negative
    // int16 would claim more than any block holds, and is refused as such.
    const std::size_t codesBytes = 4 * (2 * types + extensions);
    // Each file type takes two codes of four bytes and each extension one, so 2 types and 3
    // extensions need 28 bytes. Comparing with what is left avoids a sum that could overflow.
    if (size - body - kPlugInBodyFixedBytes < codesBytes) return -1;
    if (body > 0x7FFFFFFF) return -1;
    return static_cast<std::int32_t>(body);
}

// The name follows a leading word and must end with a zero inside the block. One that is too long
// is refused, whereas the constructor shortens a module name that is too long.
bool ReadPlugInKindName(const std::uint8_t* kind, std::size_t size, RString& name) {
    if (!kind || size < 2) return false;
    const void* nul = std::memchr(kind + 2, 0, size - 2);
    if (!nul) return false;
    const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (kind + 2));
    if (length > static_cast<std::size_t>(kPlugInNameCapacity)) return false;
    name.AssignBytes(kind + 2, static_cast<std::int32_t>(length));
    return true;
}

std::unique_ptr<PlugInRecord> ParsePlugInModule(const RString& path, RFourCharCode kind, std::uint16_t entryNumber,
                                                const RPlugInResources& resources) {
    if (!resources.information || !resources.kind) return nullptr;
    // Keeps the size within the 32-bit signed value the constructor takes.
    if (resources.informationSize > 0x7FFFFFFF) return nullptr;
    if (PlugInBodyOffset(resources.information, resources.informationSize) < 0) return nullptr;
    RString31 kindName;
    if (!ReadPlugInKindName(resources.kind, resources.kindSize, kindName)) return nullptr;
    return std::make_unique<PlugInRecord>(path, kindName, kind, entryNumber, resources.information,
                                          static_cast<std::int32_t>(resources.informationSize), resources.marker);
}

bool IsImageTypePurpose(std::int32_t purpose) {
    return purpose == 21 || purpose == 22 || purpose == 23 || purpose == 1600;
}

// ---- PlugInRecord ------------------------------------------------------------------

PlugInRecord::PlugInRecord(const RString& path, const RString& kindName, RFourCharCode kind,
                           std::uint16_t entryNumber, const std::uint8_t* information, std::int32_t informationSize,
                           bool ownModule)
    : path_(path), kindName_(kindName), kind_(kind), entryNumber_(entryNumber), ownModule_(ownModule ? 1 : 0) {
    // Must come first: cast to an unsigned size, a negative value would look like a huge block and
    // pass the length checks.
    if (informationSize < 0) RaiseError(-1, 0);
    const std::int32_t bodyOffset = PlugInBodyOffset(information, static_cast<std::size_t>(informationSize));
    if (bodyOffset < 0) RaiseError(-1, 0);
    information_.reset(new std::uint8_t[static_cast<std::size_t>(informationSize)]);
    std::memcpy(information_.get(), information, static_cast<std::size_t>(informationSize));
    informationSize_ = informationSize;
    // Points into the record's own copy, so it is valid just as long as information_ holds that
    // block.
    body_ = information_.get() + bodyOffset;
    if (bodyOffset > 0) {
        // For the name "AB" the body is at 5, which leaves 5 - 3 = 2 characters.
        const std::int32_t length = bodyOffset - 3;  // the version word and the NUL
        moduleName_.AssignBytes(information_.get() + 2,
                                length < kPlugInNameCapacity ? length : kPlugInNameCapacity);
    }
}

PlugInRecord::~PlugInRecord() {
    DisposeHostHandle(options_);
    // The data word is the module's: its private block is one of the host's
    // handles when it is anything the host knows (IsHostHandle reads nothing
    // that is not the allocator's own).
    if (dataWord_ != 0 && IsHostHandle(reinterpret_cast<const void*>(dataWord_)))
        DisposeHostHandle(reinterpret_cast<FormatHandle>(dataWord_));
}

// The copy gets its own information block and options, and the caller owns it. The data word is
// not carried over; if it were, both destructors would dispose of the same block.
PlugInRecord* PlugInRecord::Clone(const PlugInRecord* record) {
    if (!record) return nullptr;
    auto copy = std::make_unique<PlugInRecord>(record->path_, record->kindName_, record->kind_, record->entryNumber_,
                                               record->information_.get(), record->informationSize_,
                                               record->ownModule_ != 0);
    if (record->HasOptions()) copy->SetOptions(CopyOptionsHandle(record->options_));
    return copy.release();
}

// The record takes over the handle and disposes of the one before. Setting the same handle again
// must do nothing, or the handle being kept would be disposed of. Null clears the options.
void PlugInRecord::SetOptions(FormatHandle handle) {
    if (handle == options_) return;
    DisposeHostHandle(options_);
    options_ = handle;
    hasOptions_ = handle ? 1 : 0;
}

// The offset counts from the body and is not checked here; it must lie within the fixed part,
// whose presence the constructor has verified.
std::int16_t PlugInRecord::Word(std::size_t offset) const {
    return static_cast<std::int16_t>(Little16(body_ + offset));
}

bool PlugInRecord::ReadsFiles() const { return BodyByte(20) != 0; }
bool PlugInRecord::WritesFiles() const { return BodyByte(22) != 0; }
bool PlugInRecord::WritesGrayscale() const { return WritesFiles() && ChannelMaximum(kFormatModeGrayscale) > 0; }
bool PlugInRecord::WritesIndexed() const { return WritesFiles() && ChannelMaximum(kFormatModeIndexed) > 0; }
// The RGB channel maximum grades the next three answers: a value of 4 means RGB and RGB with
// alpha, but not any number of channels, which takes 16.
bool PlugInRecord::WritesRGB() const { return WritesFiles() && ChannelMaximum(kFormatModeRGB) >= 3; }
bool PlugInRecord::WritesRGBWithAlpha() const { return WritesFiles() && ChannelMaximum(kFormatModeRGB) >= 4; }
bool PlugInRecord::WritesAnyChannels() const { return WritesFiles() && ChannelMaximum(kFormatModeRGB) >= 16; }
std::int16_t PlugInRecord::FileTypeCount() const { return Word(16); }
std::int16_t PlugInRecord::ExtensionCount() const { return Word(18); }
std::int16_t PlugInRecord::InformationVersion() const {
    return static_cast<std::int16_t>(Little16(information_.get()));
}

std::uint32_t PlugInRecord::CodeAt(std::int32_t index) const {
    // The counts come back signed, so they are cast to unsigned before use: a stored 40000 reads
    // as -25536 and becomes 40000 again. Without the cast the range check would reject valid
    // indexes.
    const std::int64_t codes = 2 * std::int64_t{static_cast<std::uint16_t>(FileTypeCount())} +
                               static_cast<std::uint16_t>(ExtensionCount());
    if (index < 0 || index >= codes) return 0;
    const std::uint8_t* p = body_ + kPlugInBodyFixedBytes + 4 * static_cast<std::size_t>(index);
    // Codes are stored with the first character in the highest byte, unlike the little-endian
    // words of the body. ExtensionFileCode takes them apart in the same order.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t PlugInRecord::ExtensionAt(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::uint16_t>(ExtensionCount())) return 0;
    // Extensions come after the two codes of each file type. With 2 types and 3 extensions,
    // extension 0 is code 4 and the last is code 6.
    return CodeAt(index + 2 * static_cast<std::uint16_t>(FileTypeCount()));
}

void PlugInRecord::MakeFileType(RFileType& type, bool firstOnly) const {
    type.SetName(moduleName_);
    type.SetKind(0);
    const std::int32_t count = static_cast<std::uint16_t>(ExtensionCount());
    // With firstOnly set and no extensions stored, this stays 0, so the loop adds none.
    const std::int32_t taken = firstOnly && count > 0 ? 1 : count;
    for (std::int32_t i = 0; i < taken; ++i) type.AddExtension(ExtensionFileCode(ExtensionAt(i)));
    type.SetType(GetFileType());
}

// The first extension stands for the module's file type, in the same form MakeFileType adds it; a
// module without extensions gives 0.
RFourCharCode PlugInRecord::GetFileType() const {
    if (static_cast<std::uint16_t>(ExtensionCount()) == 0) return RFourCharCode(0);
    return RFourCharCode(ExtensionFileCode(ExtensionAt(0)));
}
