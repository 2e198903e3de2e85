// The Win32 file (`RWinFile`): one absolute path in the
// program's text, the folder flag, one buffered stream on the file, and the
// answers of the system's file-status query.
//
// Paths take one of two forms. A path with a drive ("c:/x//y.txt") is kept in
// Windows form: "/", ":" and "\" become "\" after the drive's colon, doubled
// separators collapse. A path beginning with "/" is a Linux path: "\" and "/"
// become "/", doubled separators collapse, case and ":" are kept. Any other
// path is made absolute against the current folder, in that folder's form,
// its ":" read as separators ("data:file"). A folder's path ends with its
// separator. A network path ("\\server\share") is refused: no drive of the
// system reaches it, and connecting one would be a lasting change made by a
// document's text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/file_stream.h"
#include "core/rstring.h"
#include "framework/platform/file.h"

// The path rules on `length` bytes: 0 with the path in `out` (an empty text
// stays empty), -30013 for a network path, -36 for a path that has no
// absolute form of at most 255 bytes (or holds a NUL).
std::int16_t NormalizeProgramPath(const char* bytes, std::int32_t length, bool folder, RString& out);

class RWinFile : public RFile {
public:
    RWinFile() = default;
    ~RWinFile() override;

    // The path rules (NormalizeProgramPath); the path stays as it was when they refuse.
    void SetPath(const RString& path, bool folder) override;
    // The other's full path (as a file), then its folder flag and tag.
    void Assign(const RFile& other) override;
    // 8 under Win32s, else 250.
    std::int16_t MaxNameLength() override;
    void CloseStream() override;
    // With no stream open: a folder is made with CreateDirectoryA, a file
    // created empty (OpenFile, OF_CREATE); -36 on failure.
    void Create() override;
    // Nothing for an empty path or a missing file; -36 on failure.
    void Delete() override;
    // Access 1 reads, 2 writes (emptying the file), 0, 3 and 4 both; -36 on failure.
    RFileStream* OpenStream(std::int32_t bufferSize, std::int16_t access) override;
    bool Exists() override;
    // Seconds since 1970; 0 for a missing file.
    std::uint32_t CreationTime() override;
    std::int32_t GetSize() override;
    std::int32_t GetStreamPosition() override;
    std::uint32_t ModificationTime() override;
    // A new empty file with this file's extension in the system's
    // temporary folder, created exclusively under a number; the file
    // then names it.
    void MakeTempName() override;
    void GetPath(RString& path) override { path = path_; }
    void GetName(RString& name) override;
    void GetFolderPath(RString& path) override;
    void GetBaseName(RString& name) override;
    void SetBaseName(const RString& name) override;
    void GetFullPath(RString& path) override { path = path_; }
    // An empty text removes the extension with its '.'.
    void SetExtension(const RString& extension) override;
    // The size, or the last size found for a missing file; -36 for an empty path.
    std::int32_t GetSizeOrZero() override;
    // Writes the open stream's data through to the disk.
    void Sync() override;
    // Of the disk the path is on (a Linux path: its folder's); -5 on failure.
    std::uint32_t BytesPerSector() override;
    std::uint32_t FreeSectors() override;
    // When both files exist, whether they are one file (device and inode);
    // otherwise the paths compared (Windows form without regard to case,
    // Linux paths exactly).
    bool SameFile(RFile& other) override;
    // Closes the stream and moves the file onto the path (made absolute by the
    // path rules first), replacing a file there in one step; -36 on failure.
    void Rename(const RString& path) override;
    std::uint32_t ExtensionCode() override;
    void SetExtensionCode(std::uint32_t code) override;
    RFourCharCode GetTag() override { return tag_; }
    void SetTag(RFourCharCode tag) override { tag_ = tag; }
    // An existing file must open with the access (1 read, 2 write, 3 and 4
    // both), else -45 and nothing changes.
    void SetPermission(std::int16_t mode) override;
    RFileStream* OpenedStream() override { return stream_.get(); }
    RFileStream* OpenedWriteStream() override { return stream_.get(); }
    std::int16_t GetPermission() override { return permission_; }
    bool IsFolder() override { return FolderFlag(); }
    // A copy with the extension "DTA" (the caller's).
    RFile* NewDataFileSpec() override;
    // False, touching nothing, when a file or folder of that name exists.
    bool CreateNew() override;

private:
    struct Status {
        std::uint32_t attributes = 0;
        std::int64_t size = 0;
        std::uint32_t creationTime = 0;
        std::uint32_t modificationTime = 0;
    };
    // The file-status query; false for an empty path or a missing file.
    bool QueryStatus(Status& status);
    // The last component's bounds (a folder's own name without its separator)
    // and its last '.' (the end when there is none); 0-based.
    std::int32_t NameEnd() const;
    std::int32_t NameStart() const;
    std::int32_t DotAt() const;
    // The edited path through the path rules, keeping the folder flag.
    void StoreEdited(const std::string& path);
    void DiskSpace(std::uint32_t& bytesPerSector, std::uint32_t& freeSectors);

    RString255 path_;
    std::int16_t permission_ = 1;
    std::int64_t lastSize_ = 0;
    std::unique_ptr<RFileStream> stream_;
    RFourCharCode tag_;
};

// Copies the source's bytes into the destination (created anew) in blocks of
// 16,384 bytes. A copy onto the source itself is refused (-36) and touches
// nothing; on any failure the streams are closed and a destination the copy
// created is deleted, then the failure is raised again.
void CopyFileContents(RFile& source, RFile& destination);

// The Win32 factory of files (nil when memory runs out).
RFile* NewWin32FileSpec();
