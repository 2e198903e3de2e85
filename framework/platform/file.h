// File specifications, directory iteration and the file-selection dialogs
// of the platform (see platform/shell.h for the rules of the abstract
// platform classes).
//
// Paths are the program's text. Windows-form paths ("C:\dir\name") compare
// without regard to case; Linux paths (starting with "/") compare exactly.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ptr_list.h"
#include "core/rect.h"
#include "core/rstring.h"
#include "framework/seams.h"

class RFileStream;
class RFileType;
class RFileTypeList;

class RFile {
public:
    RFile() = default;
    virtual ~RFile();
    RFile(const RFile&) = delete;
    RFile& operator=(const RFile&) = delete;

    // A bare name is placed in the current folder.
    virtual void SetPath(const RString& path, bool folder);
    virtual void Assign(const RFile& other);
    // Put the text in front of (behind) the base name, cutting the surplus
    // over MaxNameLength from the front of the base name; true when nothing
    // was cut. Portable.
    virtual bool PrefixBaseName(const RString& text);
    virtual bool SuffixBaseName(const RString& text);
    virtual std::int16_t MaxNameLength();
    virtual void CloseStream();
    // The file, or the folder when the file specification names one; -36 on failure.
    virtual void Create();
    // A missing file is no error; -36 on other failures.
    virtual void Delete();
    // Unless a stream is open, opens one with that buffer; access 1 read,
    // 2 write, 3 both; -36 when it fails.
    virtual RFileStream* OpenStream(std::int32_t bufferSize, std::int16_t access);
    virtual bool Exists();
    virtual std::uint32_t CreationTime();
    // -36 when the size cannot be read.
    virtual std::int32_t GetSize();
    virtual std::int32_t GetStreamPosition();
    virtual std::uint32_t ModificationTime();
    virtual void MakeTempName();
    virtual void GetPath(RString& path);
    // Without the folder.
    virtual void GetName(RString& name);
    // Ending in the separator.
    virtual void GetFolderPath(RString& path);
    // The name without folder and extension.
    virtual void GetBaseName(RString& name);
    // Keeps folder and extension.
    virtual void SetBaseName(const RString& name);
    virtual void GetFullPath(RString& path);
    virtual void SetExtension(const RString& extension);
    // 0 when the file is missing.
    virtual std::int32_t GetSizeOrZero();
    virtual void Sync();
    virtual std::uint32_t BytesPerSector();
    virtual std::uint32_t FreeSectors();
    virtual bool SameFile(RFile& other);
    // Moves the file onto the path in one step, replacing a file there: the
    // path names the old file or the moved one, never neither. Points the
    // specification at the path. -36 on failure (nothing moved).
    virtual void Rename(const RString& path);
    // The registered type of the extension, else the extension code itself
    // (three asterisks give `****`). Portable.
    virtual void GetFileType(RFourCharCode& type);
    // Gives the file the registered extension of the type unless it already
    // has one of the type's extensions; an unregistered type gives its own
    // first three letters. Portable.
    virtual void FixExtensionForType(RFourCharCode type);
    // Forwards to ExtensionCode.
    virtual std::uint32_t GetExtensionCode();
    virtual std::uint32_t ExtensionCode();
    virtual void SetExtensionCode(std::uint32_t code);
    // The creator code kept in the file specification.
    virtual RFourCharCode GetTag();
    virtual void SetTag(RFourCharCode tag);
    // The type of the first registered file type that lists the extension
    // code; 0 when none or no list exists. Portable.
    virtual void TypeFromExtension(RFourCharCode& type);
    // The access mode streams open with: 0 none, 1 read, 2 write, 3 both. A
    // mode that writes to an existing read-only file is refused with -45 and
    // changes neither the mode nor the file's attributes.
    virtual void SetPermission(std::int16_t mode);
    // The open stream or nil (read and write streams are the same stream).
    virtual RFileStream* OpenedStream();
    virtual RFileStream* OpenedWriteStream();
    virtual std::int16_t GetPermission();
    virtual bool IsFolder();
    // A copy with the extension DTA (the caller's).
    virtual RFile* NewDataFileSpec();
    // Creates the file exclusively: false, and nothing touched, when a file
    // or folder of that name exists; -36 on other failures.
    virtual bool CreateNew();

    // Keeps folder and extension.
    void SetLeafName(const RString& name) { SetBaseName(name); }

protected:
    bool FolderFlag() const { return folder_ != 0; }
    void SetFolderFlag(bool folder) { folder_ = folder ? 1 : 0; }

private:
    std::uint8_t folder_ = 0;
};

class RDirIterator {
public:
    // `****` lists every file.
    RDirIterator(const RString& folderPath, RFourCharCode filterType);
    virtual ~RDirIterator();
    RDirIterator(const RDirIterator&) = delete;
    RDirIterator& operator=(const RDirIterator&) = delete;

    // Positions on the first item and fills the file specification. The portable
    // body only resolves the filter: it looks the type up in the registered
    // file types (-1 when there is no list), so a platform's First calls it
    // before it searches.
    virtual void First(RFile& file);
    virtual void Next(RFile& file);
    virtual bool IsDone();

    const RString& FolderPath() const { return folderPath_; }
    RFourCharCode FilterType() const { return filterType_; }
    // The registered record of the filter type; nil for all files or an unknown type.
    const RFileType* FilterRecord() const { return filterRecord_; }

protected:
    bool firstCall_ = true;
    bool done_ = false;

private:
    RString255 folderPath_;
    const RFileType* filterRecord_ = nullptr;
    RFourCharCode filterType_;
};

// A named file item; owns its file specification.
class RFileItem {
public:
    RFileItem(const RString& name, std::unique_ptr<RFile> file);
    virtual ~RFileItem();
    RFileItem(const RFileItem&) = delete;
    RFileItem& operator=(const RFileItem&) = delete;

    // The item's full path equals the path (see the top of this header for case).
    virtual bool MatchesPath(const RString& path);

    void GetName(RString& name) const { name = name_; }
    RFile& File() const { return *file_; }

private:
    RString255 name_;
    std::unique_ptr<RFile> file_;
};

// Whether two paths name the same file: Windows-form paths without regard to
// case, Linux paths exactly.
bool PathsMatch(const RString& a, const RString& b);

class RMultiFileDialog {
public:
    // With shareList the item list is the source list itself (the caller's),
    // else a new list the dialog owns.
    RMultiFileDialog(RPtrList* sourceList, RFileTypeList* types, RFileItemMaker maker, bool shareList);
    // Deletes the items of a list it owns, then the list.
    virtual ~RMultiFileDialog();
    RMultiFileDialog(const RMultiFileDialog&) = delete;
    RMultiFileDialog& operator=(const RMultiFileDialog&) = delete;

    virtual void Run();
    virtual void NotifyOne(std::intptr_t value);
    virtual bool WasConfirmed();
    virtual void DeleteAllItems();
    virtual std::int16_t FirstValue();
    virtual std::int16_t SecondValue();
    // RFileItem pointers.
    virtual RPtrList& Items();
    // 1-based; false outside the list.
    virtual bool DeleteItemAt(std::int32_t index);
    // The first item whose MatchesPath is true; false when none.
    virtual bool RemoveItemForPath(const RString& path);
    // Of the source list or of the item list.
    virtual bool HasItemForPath(const RString& path);

    // Unless duplicates are allowed, a path already listed is skipped (nil).
    // Otherwise the item maker gets a new specification of the path and a
    // flag that is false while Alt is down; a failure inside it is reported
    // (ShowErrorAlert) and counts as a refusal. A new item is appended.
    RFileItem* AddPath(const RString& path);

    void SetAllowDuplicates(bool allow) { allowDuplicates_ = allow; }
    RFileTypeList* Types() const { return types_; }

protected:
    std::int16_t values_[2] = {0, 0};
    bool confirmed_ = false;

private:
    RPtrList* sourceList_ = nullptr;
    RPtrList* items_ = nullptr;
    RFileTypeList* types_ = nullptr;
    bool ownsItems_ = false;
    RFileItemMaker maker_ = nullptr;
    bool allowDuplicates_ = false;
};

// Never deleted through the base class: its destructor is not virtual.
class RFolderDialog {
public:
    RFolderDialog() = default;
    RFolderDialog(const RFolderDialog&) = delete;
    RFolderDialog& operator=(const RFolderDialog&) = delete;

    virtual void Run();
    virtual bool WasConfirmed();
    virtual void GetFolder(RString& path);

protected:
    ~RFolderDialog() = default;
    RString255 folder_;
    bool confirmed_ = false;
};
