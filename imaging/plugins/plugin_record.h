// One discovered plug-in module: where its library is, what its resources
// say (a private copy of its information block, `PIMI`), the module's data
// word and the options handle kept from its last run.
//
//     RPlugInResources found{pimi, pimiSize, kind, kindSize, markerPresent};
//     auto record = ParsePlugInModule(path, FourCharCode("8BIF"), n, found);
//     if (record && record->ReadsFiles()) ...   // nil: the module is damaged
//
// Information block (little-endian): a version word; version 3 then holds the
// module's name up to its NUL, and the body starts behind it (else at 0). The
// body's words 16 and 18 count the file types (pairs of codes) and the
// extensions; byte 20 reads files, byte 22 writes files; 26 holds sixteen
// channel maxima by image mode; from 70 the codes, four bytes each, first byte
// most significant. A block shorter than its counts need, or a name without its
// NUL inside the block, is refused when the record is made, so no query reads
// past the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/rect.h"
#include "core/rstring.h"
#include "imaging/format_records.h"

class RFileType;

// The kinds of modules (the kind resource is `_` followed by these).
inline constexpr std::uint32_t kFormatModuleKind = 0x38424946;   // '8BIF'
inline constexpr std::uint32_t kAcquireModuleKind = 0x3842414D;  // '8BAM'
inline constexpr std::uint32_t kExportModuleKind = 0x3842454D;   // '8BEM'
inline constexpr std::uint32_t kFilterModuleKind = 0x3842464D;   // '8BFM'

// The information block's fixed layout.
inline constexpr std::size_t kPlugInBodyFixedBytes = 70;
inline constexpr std::int32_t kPlugInNameCapacity = 31;

// The resources of one module id as the library holds them (nil: missing).
struct RPlugInResources {
    const std::uint8_t* information = nullptr;
    std::size_t informationSize = 0;
    const std::uint8_t* kind = nullptr;
    std::size_t kindSize = 0;
    bool marker = false;
};

class PlugInRecord {
public:
    // Copies the information block (raises -1 when it is not a sound one:
    // see the top; -108 without memory) and derives the module name and the
    // body from the copy. The data word is 0 and there are no options.
    PlugInRecord(const RString& path, const RString& kindName, RFourCharCode kind, std::uint16_t entryNumber,
                 const std::uint8_t* information, std::int32_t informationSize, bool ownModule);
    // Frees the copy, disposes of the options handle and of the data word
    // when it is one of the host's handles (the module's private block,
    // which nobody else frees).
    ~PlugInRecord();
    PlugInRecord(const PlugInRecord&) = delete;
    PlugInRecord& operator=(const PlugInRecord&) = delete;

    // Nil gives nil; otherwise the same module with a fresh copy of the block,
    // data word 0 and a copy of the options (CopyOptionsHandle) when it has any.
    static PlugInRecord* Clone(const PlugInRecord* record);

    // ---- Fields.
    const RString& Path() const { return path_; }
    const RString& KindName() const { return kindName_; }
    const RString& ModuleName() const { return moduleName_; }
    RFourCharCode Kind() const { return kind_; }
    std::uint16_t EntryNumber() const { return entryNumber_; }
    std::int32_t InformationSize() const { return informationSize_; }
    const std::uint8_t* Information() const { return information_.get(); }
    std::intptr_t& DataWord() { return dataWord_; }
    std::int32_t MenuCommand() const { return menuCommand_; }
    void SetMenuCommand(std::int32_t command) { menuCommand_ = command; }
    bool IsOwnModule() const { return ownModule_ != 0; }

    // ---- Options (`revertInfo`).
    FormatHandle Options() const { return options_; }
    bool HasOptions() const { return hasOptions_ != 0; }
    // A handle other than the one held disposes of the held one first; nil
    // clears. The handle held already changes nothing.
    void SetOptions(FormatHandle handle);

    // ---- Queries on the information block.
    bool ReadsFiles() const;
    bool WritesFiles() const;
    bool WritesGrayscale() const;
    bool WritesIndexed() const;
    bool WritesRGB() const;
    bool WritesRGBWithAlpha() const;
    bool WritesAnyChannels() const;
    std::int16_t FileTypeCount() const;
    std::int16_t ExtensionCount() const;
    // 0-based; 0 past the block's codes.
    std::uint32_t CodeAt(std::int32_t index) const;
    std::uint32_t ExtensionAt(std::int32_t index) const;
    std::int16_t InformationVersion() const;

    // Fills a fresh file-type record: the module name, the extensions (only
    // the first when asked) as upper-case extension codes of three
    // characters, and the first of them as its type (0 when there is none).
    void MakeFileType(RFileType& type, bool firstOnly) const;
    // The type MakeFileType gives.
    RFourCharCode GetFileType() const;

private:
    std::int16_t Word(std::size_t offset) const;
    std::uint8_t BodyByte(std::size_t offset) const { return body_[offset]; }
    std::int16_t ChannelMaximum(int mode) const { return Word(26 + 2 * static_cast<std::size_t>(mode)); }

    RString255 path_;
    RString31 kindName_;
    RString31 moduleName_;
    std::intptr_t dataWord_ = 0;
    RFourCharCode kind_;
    std::uint16_t entryNumber_ = 0;
    std::int32_t informationSize_ = 0;
    std::int32_t menuCommand_ = 0;
    std::unique_ptr<std::uint8_t[]> information_;
    const std::uint8_t* body_ = nullptr;
    FormatHandle options_ = nullptr;
    std::uint8_t hasOptions_ = 0;
    std::uint8_t ownModule_ = 0;
};

// Where a sound information block's body starts (behind a version-3 name),
// or -1 when the block is too short for what it claims or its name has no
// NUL inside it.
std::int32_t PlugInBodyOffset(const std::uint8_t* information, std::size_t size);
// The kind resource's name (an int16, then the name to its NUL) into `name`;
// false when the resource is too short, the name has no NUL inside it or is
// longer than 31 characters.
bool ReadPlugInKindName(const std::uint8_t* kind, std::size_t size, RString& name);
// The scan's parse step for one module id: a record of a sound module, nil
// for a damaged one (or one without its kind resource). Raises -108 only.
std::unique_ptr<PlugInRecord> ParsePlugInModule(const RString& path, RFourCharCode kind, std::uint16_t entryNumber,
                                                const RPlugInResources& resources);

// The file-type purposes of images (open, save and the queue's lists).
bool IsImageTypePurpose(std::int32_t purpose);
