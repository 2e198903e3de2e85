// The filter registry: the formats the graphic filter libraries under the
// program's folder offer, found once when the registry is made, and the
// factory of export sinks for them.
//
// The scan walks the program folder and its sub-folders (the folder lister
// of formats/seams.h, items of type `FLT3`); each library is loaded, asked
// for its format list (FLTGetInfo selector 1) and freed again, inside a
// failure frame whose failure is dropped, so one bad library never stops the
// scan. Every entry offered through the token interface becomes a format:
// an export format for direction bit 1, else an import format for bit 0.
//
// The list walk trusts nothing of the block: it reads only inside the
// block's size (GlobalSize), stops at an entry of length 0, at an entry whose
// fields leave the block and at a name without its NUL, and walks at most
// the entry count. The block stays the library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/rstring.h"
#include "formats/filters/gtf_kit.h"

class RGTFExportSink;
class TDrawingSink;
class TFormatFile;
class TFormatTypeList;

// The file type of filter libraries.
inline constexpr std::uint32_t kFilterLibraryType = 0x464C5433;  // 'FLT3'

// One format a library offers; never freed while the registry lives.
struct RFilterFormat {
    std::uint32_t type = 0;                // the extension's three letters and a zero byte
    std::vector<std::uint32_t> extensions;  // that same code
    RString31 name;
    RString255 libraryPath;
    std::uint8_t identifier[kGTFIdentifierSize] = {};
};

// The formats of one format-list block (`size` bytes at `block`), appended in
// entry order to `imports` and `exports`; `libraryPath` goes into each.
void ReadFormatList(const std::uint8_t* block, std::size_t size, const RString& libraryPath,
                    std::vector<std::unique_ptr<RFilterFormat>>& imports,
                    std::vector<std::unique_ptr<RFilterFormat>>& exports);

class RFilterRegistry {
public:
    // Empty; NewFilterRegistry makes the scanned one.
    RFilterRegistry();
    RFilterRegistry(const RFilterRegistry&) = delete;
    RFilterRegistry& operator=(const RFilterRegistry&) = delete;
    // Stops being the global registry when it is.
    ~RFilterRegistry();

    // The program folder and everything under it.
    void ScanProgramFolder();
    void ScanFolder(const RString& folder, int depth = 0);
    // Reads one library's formats; raises what fails (the scan drops it).
    void AddLibrary(const RString& path);

    // The first format of the list whose type is `type`, or nil.
    static const RFilterFormat* FindFormat(std::uint32_t type, const std::vector<std::unique_ptr<RFilterFormat>>& list);
    bool CanImport(std::uint32_t type) const { return FindFormat(type, imports_) != nullptr; }
    bool CanExport(std::uint32_t type) const { return FindFormat(type, exports_) != nullptr; }
    const RFilterFormat* FindImportFormat(std::uint32_t type) const { return FindFormat(type, imports_); }
    const RFilterFormat* FindExportFormat(std::uint32_t type) const { return FindFormat(type, exports_); }
    // Appends a copy of every import (export) format, in list order.
    void AppendImportTypes(TFormatTypeList& list) const;
    void AppendExportTypes(TFormatTypeList& list) const;

    // Imports the file through the import filter of its type (-5 when there
    // is none) into the sink: the import messages cleared, the filter opened,
    // the file opened for it by path (-43 when it does not open); a file the
    // filter does not recognise adds message 13 and imports nothing; the
    // report shown at the end. The file is closed and the importer deleted
    // on every way out; failures are raised again.
    void ImportFile(TDrawingSink& sink, TFormatFile& file) const;

    // A sink that writes the file at `path` through the export filter of
    // `type` (-5 when there is none); the filter is open and its capabilities
    // read. The caller walks the document into it and deletes it.
    std::unique_ptr<RGTFExportSink> NewExportSink(std::uint32_t type, const RString& path) const;

    const std::vector<std::unique_ptr<RFilterFormat>>& ImportFormats() const { return imports_; }
    const std::vector<std::unique_ptr<RFilterFormat>>& ExportFormats() const { return exports_; }

private:
    std::vector<std::unique_ptr<RFilterFormat>> imports_;
    std::vector<std::unique_ptr<RFilterFormat>> exports_;
};

// Fills the import callback table, makes the registry, makes it the global
// one and scans the program folder.
// The caller owns it (the format dispatcher keeps it for the program's life).
std::unique_ptr<RFilterRegistry> NewFilterRegistry();
// The global registry; nil before one is made.
RFilterRegistry* GetFilterRegistry();
