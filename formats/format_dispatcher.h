// The format dispatcher: the one place that decides, by four-letter file
// type, how a foreign file is read into a drawing and how a drawing is
// written out. It holds no state of its own; it fills the type lists of the
// file dialogs and hands the work to the Illustrator reader, the metafile
// importer, the graphic filter registry and the program's three writers.
//
//     TFormatDispatcher* formats = TFormatDispatcher::Instance();
//     formats->Import(file, builder, RFourCharCode("****"));   // the file's own type
//     ExportDocument(path, FourCharCode("EPSF"), first, nullptr, nullptr);
//
// Imports report into gFileProgressTask while they read (a progress task
// made for each import and ended once on every way out). Exports to a file
// go through ExportDocument, which writes a new file beside the target and
// replaces the target only when the whole document was written.
#pragma once

#include <cstdint>
#include <memory>

#include "render/document_walker.h"

class GraphComp;
class RStream;
class RString;
class TDrawingSink;
class TFormatFile;
class TFormatTypeList;

// The types the dispatcher tells apart.
inline constexpr std::uint32_t kIllustratorFileType = 0x41493320;  // 'AI3 '
inline constexpr std::uint32_t kEPSFileType = 0x45505346;          // 'EPSF'
inline constexpr std::uint32_t kMetafileFileType = 0x574D4620;     // 'WMF '
inline constexpr std::uint32_t kTextFileType = 0x54455854;         // 'TEXT'
// The program's private exchange type, 'VX' and two zero bytes: importing it
// reads nothing.
inline constexpr std::uint32_t kPrivateFileType = 0x56580000;
// As a type to import: the file's own type.
inline constexpr std::uint32_t kFileOwnType = 0x2A2A2A2A;  // '****'

// The dialog kinds whose type lists hold the types that can be written.
inline constexpr std::int32_t kSaveDialogKind = 30;
inline constexpr std::int32_t kExportDialogKind = 32;

class TFormatDispatcher {
public:
    // The dispatcher, made on the first call: the registered types read
    // ('FTYP' 5008), the filter registry made (it scans for filter libraries)
    // and the readable types registered. Nil when it cannot be allocated.
    static TFormatDispatcher* Instance();

    // The dialog's type list: kinds 30 and 32 the writable types ('FTYP'
    // 5005, 5007, 5009, then the filters' export formats), every other kind
    // the readable ones ('FTYP' 5003, then the filters' import formats).
    static void AppendFileTypes(std::int32_t dialogKind, TFormatTypeList& list);

    // Reads the file into the sink. Type '****' takes the file's type; the
    // creator is always the file's. The first reader that takes the type
    // reads it: the Illustrator reader, nothing for the private type, the
    // metafile importer, a filter; any other type raises -30009. Failures of
    // the readers pass through; the file's stream is closed and the progress
    // task ended and cleared before the failure continues.
    void Import(TFormatFile& file, TDrawingSink& sink, std::uint32_t type);

    // A new sink that writes the file in the type: a filter's export sink when
    // a filter exports the type (never for 'WMF '), else the file created,
    // its stream opened (none raises -5) and NewExportPort(stream, type, 0).
    // The stream stays the file's, open for the sink.
    std::unique_ptr<TDrawingSink> Export(TFormatFile& file, std::uint32_t type);

    // A new sink writing into the open stream: 'AI3 ' the Illustrator writer,
    // 'EPSF' the EPS writer (with its file header, y not turned over), 'WMF '
    // the metafile writer (a placeable file for picture flag 0, the picture
    // form for 1); any other type raises -1 (a filter writes a file by path,
    // never a stream). Nil when the sink cannot be allocated.
    static std::unique_ptr<TDrawingSink> NewExportPort(RStream& stream, std::uint32_t type, bool picture);

private:
    TFormatDispatcher();
};

// The dispatcher once made; nil before.
extern TFormatDispatcher* gFormatDispatcher;

// 'TEXT' or 'EPSF' with the creator 'ART3', 'ARTY' or 'ARTZ', or 'AI3 ' with
// any creator.
bool IsIllustratorType(std::uint32_t type, std::uint32_t creator);

// A drawing read from an open stream, as a document reads itself in a
// foreign type: 'WMF ' through the metafile importer (the picture form for
// flag 1), 'AI3 ' and 'EPSF' through the Illustrator reader, nothing for the
// private type; any other type raises -30009.
void ImportMetafileStream(RStream& stream, TDrawingSink& sink, std::uint32_t type, bool picture);

// The import's progress: the stream's position of `size` bytes, while a
// progress task is set.
void UpdateImportProgress(RStream& stream, std::int32_t size);

// The readable types appended to the registered types, unless they already
// hold the first type of 'FTYP' 5001 (then they were registered before).
void RegisterImportFileTypes();

// Writes the document (the chain from `first`) to the file at `path` in the
// type without ever losing the old file: the sink writes a new file beside
// the target (a filter gets that file's path), the walk runs, the sink is
// deleted (which finishes the file) and the stream closed, and only then is
// the new file renamed over the target. A failure anywhere removes the new
// file, keeps the old one and is raised again. The walk reports through
// `callback` (may be nil).
void ExportDocument(const char* path, std::uint32_t type, GraphComp* first, WalkProgressCallback callback,
                    void* data);

// The progress task of an export the shell runs: begun here, ended, deleted
// and cleared by EndFileProgress (a second End does nothing).
void BeginFileProgress(std::int32_t total, const RString& title);
void EndFileProgress();
