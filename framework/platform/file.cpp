/*
 * Holds the portable part of the file layer; operations that need the system raise an
 * abstract-call failure until a platform class overrides them. The portable RFile methods are
 * built on those overrides, chiefly the base name and the extension code, and on the registered
 * file types. RDirIterator resolves its filter here and leaves the search to the platform.
 * RMultiFileDialog manages a 1-based list of RFileItem pointers, its own or the caller's, and
 * AddPath is where new items pass the duplicate check and the item maker.
 */
#include "framework/platform/file.h"

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "framework/platform/file_types.h"
#include "framework/platform/look_and_feel.h"

RFile::~RFile() = default;
void RFile::SetPath(const RString&, bool) { RaiseAbstractCall(); }
void RFile::Assign(const RFile&) { RaiseAbstractCall(); }
std::int16_t RFile::MaxNameLength() { RaiseAbstractCall(); }
void RFile::CloseStream() { RaiseAbstractCall(); }
void RFile::Create() { RaiseAbstractCall(); }
void RFile::Delete() { RaiseAbstractCall(); }
RFileStream* RFile::OpenStream(std::int32_t, std::int16_t) { RaiseAbstractCall(); }
bool RFile::Exists() { RaiseAbstractCall(); }
std::uint32_t RFile::CreationTime() { RaiseAbstractCall(); }
std::int32_t RFile::GetSize() { RaiseAbstractCall(); }
std::int32_t RFile::GetStreamPosition() { RaiseAbstractCall(); }
std::uint32_t RFile::ModificationTime() { RaiseAbstractCall(); }
void RFile::MakeTempName() { RaiseAbstractCall(); }
void RFile::GetPath(RString&) { RaiseAbstractCall(); }
void RFile::GetName(RString&) { RaiseAbstractCall(); }
void RFile::GetFolderPath(RString&) { RaiseAbstractCall(); }
void RFile::GetBaseName(RString&) { RaiseAbstractCall(); }
void RFile::SetBaseName(const RString&) { RaiseAbstractCall(); }
void RFile::GetFullPath(RString&) { RaiseAbstractCall(); }
void RFile::SetExtension(const RString&) { RaiseAbstractCall(); }
std::int32_t RFile::GetSizeOrZero() { RaiseAbstractCall(); }
void RFile::Sync() { RaiseAbstractCall(); }
std::uint32_t RFile::BytesPerSector() { RaiseAbstractCall(); }
std::uint32_t RFile::FreeSectors() { RaiseAbstractCall(); }
bool RFile::SameFile(RFile&) { RaiseAbstractCall(); }
void RFile::Rename(const RString&) { RaiseAbstractCall(); }
// Goes through the virtual call, so a platform that overrides ExtensionCode alone serves both
// names.
std::uint32_t RFile::GetExtensionCode() { return ExtensionCode(); }
std::uint32_t RFile::ExtensionCode() { RaiseAbstractCall(); }
void RFile::SetExtensionCode(std::uint32_t) { RaiseAbstractCall(); }
RFourCharCode RFile::GetTag() { RaiseAbstractCall(); }
void RFile::SetTag(RFourCharCode) { RaiseAbstractCall(); }
void RFile::SetPermission(std::int16_t) { RaiseAbstractCall(); }
RFileStream* RFile::OpenedStream() { RaiseAbstractCall(); }
RFileStream* RFile::OpenedWriteStream() { RaiseAbstractCall(); }
std::int16_t RFile::GetPermission() { RaiseAbstractCall(); }
bool RFile::IsFolder() { RaiseAbstractCall(); }
RFile* RFile::NewDataFileSpec() { RaiseAbstractCall(); }
bool RFile::CreateNew() { RaiseAbstractCall(); }

namespace {

// The text and the base name joined (text first when `prefix`), the base
// name cut from its front so that the whole fits MaxNameLength.
bool JoinBaseName(RFile& file, const RString& text, bool prefix) {
    RString255 base;
    file.GetBaseName(base);
    const std::int32_t limit = file.MaxNameLength();
    // With a limit of 31, a text of 4 and a base name of 30 characters, the surplus is 3 and the
    // base name loses its first 3 characters.
    const std::int32_t surplus = text.Length() + base.Length() - limit;
    if (surplus > 0) {
        // The cut is capped at the base name's length so that the remaining length cannot go
        // negative; the added text itself is never shortened.
        const std::int32_t cut = surplus < base.Length() ? surplus : base.Length();
        // The bytes come from a temporary copy because the source would otherwise overlap the
        // string being assigned.
        base.AssignBytes(RString255(base).CStr() + cut, base.Length() - cut);
    }
    RString1023 joined = prefix ? ConcatStrings(text, base) : ConcatStrings(base, text);
    file.SetBaseName(joined);
    return surplus <= 0;
}

}  // namespace

bool RFile::PrefixBaseName(const RString& text) { return JoinBaseName(*this, text, true); }
bool RFile::SuffixBaseName(const RString& text) { return JoinBaseName(*this, text, false); }

void RFile::GetFileType(RFourCharCode& type) {
    // Leaves the code 0 when no registered type lists the extension, which is what the next test
    // relies on.
    TypeFromExtension(type);
    if (type.code != 0) return;
    type = RFourCharCode{ExtensionCode()};
    // The low byte is masked off on both sides, so only the first three characters decide the
    // match.
    if ((type.code & 0xFFFFFF00u) == (FourCharCode("***\0") & 0xFFFFFF00u)) type = RFourCharCode{FourCharCode("****")};
}

void RFile::FixExtensionForType(RFourCharCode type) {
    // With no registered list the record stays null and the type is treated as unregistered.
    const RFileType* record = gRegisteredFileTypes ? gRegisteredFileTypes->FindByType(type) : nullptr;
    if (record && record->HasExtension(ExtensionCode())) return;
    // A registered type without extensions is given its own letters, as an
    // unregistered one is.
    const std::uint32_t first = record ? record->ExtensionAt(1) : 0;
    // Clearing the low byte keeps the first three letters: type code 0x54455854 becomes extension
    // code 0x54455800.
    SetExtensionCode(first != 0 ? first : type.code & 0xFFFFFF00u);
}

void RFile::TypeFromExtension(RFourCharCode& type) {
    // Cleared first so that the caller's old value does not survive when there is no list.
    type = RFourCharCode{};
    if (gRegisteredFileTypes) gRegisteredFileTypes->FindTypeForFile(*this, type);
}

// ---- Directory iteration ----------------------------------------------------------

RDirIterator::RDirIterator(const RString& folderPath, RFourCharCode filterType)
    : folderPath_(folderPath), filterType_(filterType) {}
RDirIterator::~RDirIterator() = default;

void RDirIterator::First(RFile&) {
    filterRecord_ = nullptr;
    // Tested before the list is needed, so listing all files works even when no types are
    // registered. Any other filter raises without a list, while a type the list does not know just
    // leaves the record null.
    if (filterType_.code == FourCharCode("****")) return;
    if (!gRegisteredFileTypes) RaiseError(kErrGeneral, 0);
    filterRecord_ = gRegisteredFileTypes->FindByType(filterType_);
}

void RDirIterator::Next(RFile&) { RaiseAbstractCall(); }
// The base class never sets done_; the platform's First and Next have to, or a loop over the
// folder would not end.
bool RDirIterator::IsDone() { return done_; }

// ---- File items and the multiple-file dialog -------------------------------------------

bool PathsMatch(const RString& a, const RString& b) {
    // Only the first path is looked at to choose the rule. "/tmp/A" and "/tmp/a" therefore differ,
    // while "C:\A" and "c:\a" match.
    const bool linuxPath = a.Length() > 0 && a.CStr()[0] == '/';
    return linuxPath ? StringsEqual(a, b) : EqualsIgnoreCase(a, b);
}

RFileItem::RFileItem(const RString& name, std::unique_ptr<RFile> file) : name_(name), file_(std::move(file)) {}
RFileItem::~RFileItem() = default;

bool RFileItem::MatchesPath(const RString& path) {
    RString255 full;
    file_->GetFullPath(full);
    // The item's own path goes first, so its form decides how case is treated.
    return PathsMatch(full, path);
}

RMultiFileDialog::RMultiFileDialog(RPtrList* sourceList, RFileTypeList* types, RFileItemMaker maker,
                                   bool shareList)
    : sourceList_(sourceList), types_(types), maker_(maker) {
    // Sharing without a source list falls through to a new list, so items_ is never null after
    // construction.
    if (shareList && sourceList) {
        items_ = sourceList;
    } else {
        items_ = new RPtrList;
        ownsItems_ = true;
    }
}

RMultiFileDialog::~RMultiFileDialog() {
    if (!ownsItems_) return;
    // Called from a destructor, this runs this class's version even if a subclass overrides it. A
    // shared list keeps its items, since the early return skips both deletions.
    DeleteAllItems();
    delete items_;
}

void RMultiFileDialog::Run() { RaiseAbstractCall(); }
void RMultiFileDialog::NotifyOne(std::intptr_t) { RaiseAbstractCall(); }
bool RMultiFileDialog::WasConfirmed() { return confirmed_; }

void RMultiFileDialog::DeleteAllItems() {
    // The list stores untyped pointers, so the cast holds only while nothing but RFileItem objects
    // is put in it.
    items_->FreeAll([](void* item) { delete static_cast<RFileItem*>(item); });
}

std::int16_t RMultiFileDialog::FirstValue() { return values_[0]; }
std::int16_t RMultiFileDialog::SecondValue() { return values_[1]; }
RPtrList& RMultiFileDialog::Items() { return *items_; }

bool RMultiFileDialog::DeleteItemAt(std::int32_t index) {
    auto* item = static_cast<RFileItem*>(items_->At(index));
    if (!item) return false;
    // Taken out before it is deleted, so the list never holds a dangling pointer. The item is
    // destroyed even when the list is shared with the caller.
    items_->RemoveAt(index);
    delete item;
    return true;
}

bool RMultiFileDialog::RemoveItemForPath(const RString& path) {
    // Returns straight after the first deletion, so the shifted indices are never walked; later
    // items with the same path stay.
    for (std::int32_t i = 1; i <= items_->Count(); ++i)
        if (static_cast<RFileItem*>(items_->At(i))->MatchesPath(path)) return DeleteItemAt(i);
    return false;
}

bool RMultiFileDialog::HasItemForPath(const RString& path) {
    // An owned list starts empty and knows nothing of the source's items, so both are searched.
    // When the list is shared, the two pointers are the same and the second pass finds nothing
    // new.
    for (RPtrList* list : {sourceList_, items_}) {
        if (!list) continue;
        for (std::int32_t i = 1; i <= list->Count(); ++i)
            if (static_cast<RFileItem*>(list->At(i))->MatchesPath(path)) return true;
    }
    return false;
}

RFileItem* RMultiFileDialog::AddPath(const RString& path) {
    if (!allowDuplicates_ && HasItemForPath(path)) return nullptr;
    // Making the specification and setting its path happen outside the guard, so a failure here
    // reaches the caller; only the item maker's failures turn into a null result.
    std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
    RaiseIfNull(file.get());
    file->SetPath(path, false);
    RFileItem* item = nullptr;
    // The maker receives the owning pointer by reference and may take the file over; if it leaves
    // it, the file is freed on return. Without a maker nothing is added.
    RGuarded([&] { item = maker_ ? maker_(file, !IsAltKeyDown()) : nullptr; },
             [&](RFailureFrame& frame) {
                 item = nullptr;
                 // A cancel is a deliberate refusal and stays silent.
                 if (!IsCancel(frame.error, frame.message)) ShowErrorAlert(frame.error, frame.message);
             });
    if (item) items_->Append(item);
    return item;
}

void RFolderDialog::Run() { RaiseAbstractCall(); }
bool RFolderDialog::WasConfirmed() { return confirmed_; }
void RFolderDialog::GetFolder(RString& path) { path = folder_; }
