/*
 * Collects the graphic formats that filter libraries offer and starts imports and exports through
 * them. NewFilterRegistry scans a folder tree; ScanFolder hands each library to AddLibrary, which
 * has ReadFormatList turn the library's format list into RFilterFormat records for the import and
 * export lists. The scan frees a library once it is read, so ImportFile and NewExportSink look a
 * record up by type code and build a filter object that loads the library anew. A type without a
 * record raises an error there.
 */
#include "formats/filters/filter_registry.h"

#include <algorithm>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "formats/filters/graphic_filter.h"
#include "formats/filters/gtf_export.h"
#include "formats/filters/gtf_import.h"
#include "formats/filters/gtf_tokens.h"
#include "formats/seams.h"
#include "platform/winapi/winapi.h"

namespace {

RFilterRegistry* gFilterRegistry = nullptr;

// Sub-folders deeper than this are not scanned (a link back up would
// otherwise never end the walk).
constexpr int kMaxScanDepth = 16;

// Skips byte 0 and packs the next three bytes into the upper end of the code, leaving the lowest
// byte zero: 'T', 'I', 'F' at places 1 to 3 give 0x54494600.
std::uint32_t TypeOfExtension(const std::uint8_t* extension) {
    return std::uint32_t{extension[1]} << 24 | std::uint32_t{extension[2]} << 16 | std::uint32_t{extension[3]} << 8;
}

}  // namespace

void ReadFormatList(const std::uint8_t* block, std::size_t size, const RString& libraryPath,
                    std::vector<std::unique_ptr<RFilterFormat>>& imports,
                    std::vector<std::unique_ptr<RFilterFormat>>& exports) {
    // A block too short for its header yields no formats. Damage further in ends the walk without
    // an error, and the formats read before it stay in the lists.
    if (!block || size < kGTFListHeaderSize) return;
    std::size_t entry = GTFReadU16(block + kGTFListFirstEntry);
    const std::uint16_t count = GTFReadU16(block + kGTFListCount);
    for (std::uint16_t i = 0; i < count; ++i) {
        // The first test protects the subtraction: both values are unsigned, so an entry at 104 in
        // a block of 100 bytes would otherwise give a huge remainder and pass.
        if (entry > size || size - entry < kGTFEntryMinSize) return;
        const std::uint8_t* at = block + entry;
        const std::uint16_t length = GTFReadU16(at + kGTFEntryLength);
        // A length of 0 would leave the offset where it is and add the same format again until the
        // count runs out.
        if (length == 0) return;
        // The NUL must lie inside the name field, because Append below takes the name as a C
        // string and would run on into the identifier.
        const void* nul = std::memchr(at + kGTFEntryName, 0, kGTFEntryIdentifier - kGTFEntryName);
        if (!nul) return;
        const std::uint32_t direction = GTFReadU32(at + kGTFEntryDirection);
        const std::uint32_t capabilities = GTFReadU32(at + kGTFEntryCapabilities);
        if ((capabilities & kGTFCapabilityTokens) != 0 &&
            (direction & (kGTFDirectionImport | kGTFDirectionExport)) != 0) {
            auto format = std::make_unique<RFilterFormat>();
            format->type = TypeOfExtension(at + kGTFEntryExtension);
            format->extensions.push_back(format->type);
            format->name.Append(reinterpret_cast<const char*>(at + kGTFEntryName));  // cut at 31
            format->libraryPath.Append(libraryPath);
            std::memcpy(format->identifier, at + kGTFEntryIdentifier, kGTFIdentifierSize);
            if (direction & kGTFDirectionExport) exports.push_back(std::move(format));
            else imports.push_back(std::move(format));
        }
        entry += length;
    }
}

RFilterRegistry::RFilterRegistry() = default;

RFilterRegistry::~RFilterRegistry() {
    // A later registry may have taken the global's place; comparing first keeps the end of an
    // older one from clearing it.
    if (gFilterRegistry == this) gFilterRegistry = nullptr;
}

void RFilterRegistry::ScanProgramFolder() {
    RString255 folder;
    seam::FilterFolder(folder);
    ScanFolder(folder);
}

void RFilterRegistry::ScanFolder(const RString& folder, int depth) {
    // The starting folder has depth 0, so folders at depth 16 are still read and those at 17 are
    // not.
    if (depth > kMaxScanDepth) return;
    std::unique_ptr<TFolderLister> lister = seam::NewFolderLister(folder, kFilterLibraryType);
    if (!lister) return;
    RString255 path;
    bool isFolder = false;
    for (bool more = lister->First(path, isFolder); more; more = lister->Next(path, isFolder)) {
        if (isFolder) {
            ScanFolder(path, depth + 1);
        } else {
            RGuarded([&] { AddLibrary(path); }, [](RFailureFrame&) {});  // one bad library never stops the scan
        }
    }
}

void RFilterRegistry::AddLibrary(const RString& path) {
    HMODULE module = LoadLibraryA(path.CStr());
    if (!module) return;
    RGuarded(
        [&] {
            auto getInfo = GTFEntry<FLTGetInfoProc>(GetProcAddress(module, "FLTGetInfo"));
            RaiseIfNull(reinterpret_cast<const void*>(getInfo));
            void* list = nullptr;
            (void)getInfo(nullptr, kGTFInfoFormatList, nullptr, &list);  // the status is not used
            HGLOBAL handle = static_cast<HGLOBAL>(list);
            // This return leaves the guarded body alone, so FreeLibrary at the end still runs.
            if (!handle) return;
            const auto* block = static_cast<const std::uint8_t*>(GlobalLock(handle));
            if (!block) return;
            // Formats of a library are added only once its whole list is read.
            std::vector<std::unique_ptr<RFilterFormat>> imports;
            std::vector<std::unique_ptr<RFilterFormat>> exports;
            // This inner guard unlocks the block before the failure reaches the outer one, which
            // frees the library.
            RGuarded([&] { ReadFormatList(block, GlobalSize(handle), path, imports, exports); },
                     [&](RFailureFrame& frame) {
                         GlobalUnlock(handle);
                         RaiseError(frame.error, frame.message);
                     });
            GlobalUnlock(handle);  // the block stays the library's
            for (auto& format : imports) imports_.push_back(std::move(format));
            for (auto& format : exports) exports_.push_back(std::move(format));
        },
        [&](RFailureFrame& frame) {
            FreeLibrary(module);
            RaiseError(frame.error, frame.message);
        });
    FreeLibrary(module);
}

const RFilterFormat* RFilterRegistry::FindFormat(std::uint32_t type,
                                                 const std::vector<std::unique_ptr<RFilterFormat>>& list) {
    // When two libraries offer the same type, the one scanned first wins. The pointer stays good
    // while the list grows, because the list holds pointers to formats and not the formats
    // themselves.
    for (const auto& format : list) {
        if (format->type == type) return format.get();
    }
    return nullptr;
}

namespace {

void AppendTypes(const std::vector<std::unique_ptr<RFilterFormat>>& formats, TFormatTypeList& list) {
    for (const auto& format : formats) list.Append(format->type, format->extensions, format->name);
}

}  // namespace

void RFilterRegistry::AppendImportTypes(TFormatTypeList& list) const { AppendTypes(imports_, list); }
void RFilterRegistry::AppendExportTypes(TFormatTypeList& list) const { AppendTypes(exports_, list); }

std::unique_ptr<RGTFExportSink> RFilterRegistry::NewExportSink(std::uint32_t type, const RString& path) const {
    const RFilterFormat* format = FindExportFormat(type);
    if (!format) RaiseError(kErrNilPointer, 0);
    // The order matters: the capability questions are put to the instance that Open makes, and the
    // sink's choice between curves and polygons rests on the answers.
    auto exporter = std::make_unique<RGTFExporter>(format->type, format->libraryPath, format->identifier);
    exporter->Open();
    exporter->ReadCapabilities();
    exporter->ApplyDefaultPrefs();
    return std::make_unique<RGTFExportSink>(std::move(exporter), path);
}

void RFilterRegistry::ImportFile(TDrawingSink& sink, TFormatFile& file) const {
    // Both stand outside the guarded body so that the failure branch can see how far the import
    // got and undo it.
    std::unique_ptr<RGTFImporter> importer;
    HFILE handle = HFILE_ERROR;
    RGuarded(
        [&] {
            const RFilterFormat* format = FindImportFormat(file.GetFileType());
            if (!format) RaiseError(kErrNilPointer, 0);
            importer = std::make_unique<RGTFImporter>(format->type, format->libraryPath, format->identifier, sink);
            seam::ClearImportMessages();
            importer->Open();
            GTFImportRecord record;
            RString255 path;
            file.GetFullPath(path);
            std::memcpy(record.path, path.CStr(), std::min<std::size_t>(path.Length(), kGTFPathSize - 1));
            handle = _lopen(path.CStr(), OF_READ);
            if (handle == HFILE_ERROR) RaiseError(kErrFileNotFound, 0);
            record.file = handle;
            record.kind = kGTFImportRecordKind;
            if (importer->IsExpectedFormat(record)) {
                importer->ApplyDefaultPrefs();
                importer->ImportTokens();
            }
            _lclose(handle);
            // Marks the file as closed, so a failure while the report is shown does not close the
            // handle a second time.
            handle = HFILE_ERROR;
            seam::ShowImportReport();
            importer.reset();
        },
        [&](RFailureFrame& frame) {
            if (handle != HFILE_ERROR) _lclose(handle);
            importer.reset();
            RaiseError(frame.error, frame.message);
        });
}

std::unique_ptr<RFilterRegistry> NewFilterRegistry() {
    InitCallbackTable();
    auto registry = std::make_unique<RFilterRegistry>();
    gFilterRegistry = registry.get();
    registry->ScanProgramFolder();
    return registry;
}

RFilterRegistry* GetFilterRegistry() { return gFilterRegistry; }
