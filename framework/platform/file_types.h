// File types: four-letter type codes (`TEXT`, `KtFi`, `****` for any) and
// the file-name extensions that stand for them, and the registered file
// kinds (groups of types that file dialogs offer as one filter entry).
//
// Extension codes pack up to three upper-case letters from the top byte, the
// low byte 0 (`txt` is 'TXT\0'); TextToExtensionCode packs up to four.
#pragma once

#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/four_char_code.h"
#include "core/ptr_list.h"
#include "core/rect.h"
#include "core/rstring.h"

class RFile;

class RFileType {
public:
    RFileType();
    RFileType(const RFileType&) = delete;
    RFileType& operator=(const RFileType&) = delete;

    RFourCharCode GetType() const { return type_; }
    void SetType(RFourCharCode type) { type_ = type; }
    std::int32_t ExtensionCount() const { return extensions_.Count(); }
    void AddExtension(std::uint32_t code);
    bool HasExtension(std::uint32_t code) const;
    // 1-based; 0 outside 1..ExtensionCount.
    std::uint32_t ExtensionAt(std::int32_t index) const;
    void GetName(RString& name) const { name = name_; }
    // At most 31 bytes are kept.
    void SetName(const RString& name);
    // The kind this type belongs to; 0 when none.
    std::uint32_t Kind() const { return kind_; }
    void SetKind(std::uint32_t kind) { kind_ = kind; }
    // Type, name and kind; the other record's extensions are appended.
    void CopyFrom(const RFileType& other);
    std::unique_ptr<RFileType> Clone() const;

private:
    RFourCharCode type_;
    RArray extensions_{4};
    RString31 name_;
    std::uint32_t kind_ = 0;
};

// A list of file types that owns its records.
class RFileTypeList {
public:
    RFileTypeList() = default;
    ~RFileTypeList();
    RFileTypeList(const RFileTypeList&) = delete;
    RFileTypeList& operator=(const RFileTypeList&) = delete;

    void Add(std::unique_ptr<RFileType> type);
    std::int32_t Count() const { return types_.Count(); }
    // 1-based; nil outside the list.
    RFileType* At(std::int32_t index) const { return static_cast<RFileType*>(types_.At(index)); }

    // The first record of the type; nil when none.
    RFileType* FindByType(RFourCharCode type) const;
    // The first record that lists the extension code; nil when none.
    RFileType* FindByExtensionCode(std::uint32_t code) const;
    // The type of the first record listing the file's extension code; 0 when none.
    void FindTypeForFile(RFile& file, RFourCharCode& type) const;
    // True when the list is empty or every record has the kind of the first.
    bool AllSameKind() const;

private:
    RPtrList types_;
};

// The application's registered file types: nil until the application reads them.
extern RFileTypeList* gRegisteredFileTypes;

// The first extension of the type's record (from the list, or from the
// registered types when nil) as lower-case text; without a record, the first
// three letters of the type itself.
void ExtensionForFileType(const RFileTypeList* list, RFourCharCode type, RString& text);
// The three high bytes in lower case, then a NUL (a zero byte ends it early).
void ExtensionCodeToText(std::uint32_t code, char text[4]);
// Up to four characters, upper case, packed from the top byte; 0 for empty text.
std::uint32_t TextToExtensionCode(const RString& text);

// The file type that stands for any type: the file's own type is asked for.
constexpr std::uint32_t kAnyType = FourCharCode("****");

// The file kinds, in registration order (the table is made on first use).
void RegisterFileKind(RFourCharCode kind, const RString& name);
// False when no kind was ever registered.
bool IsRegisteredFileKind(RFourCharCode kind);
// The number of registered kinds, and one by 1-based index (false outside).
std::int32_t RegisteredFileKindCount();
bool RegisteredFileKindAt(std::int32_t index, RFourCharCode& kind, RString& name);

bool ColorsEqual(const RColorRGB16& a, const RColorRGB16& b);
bool ColorsDiffer(const RColorRGB16& a, const RColorRGB16& b);
