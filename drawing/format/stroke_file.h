// Stroke files (".fbs"): one Flexbone stroke definition each, as a name line
// "%FBS:<name>", an optional preview picture (an "EM" text block ending with
// its "%sum" line, or a binary BMP file of exactly kStrokeFileBmpPreviewSize
// bytes), the definition as a component ("%T StrkDef -" header and body)
// and optionally a "%%DOCINFO" section with the document the stroke was
// edited in (never read back).
//
// Installed from program start: seam::LoadStrokeFromFileSlot (definitions.h)
// loads a stroke named in a document that the store does not hold.
//
// File names: a stroke's name never chooses a folder. A definition saved
// without a stored path goes into the stroke folder under a plain file name
// made from its name (StrokeFileStem); a stored path is written only when it
// names a stroke file this program read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class NamedDef;
class RStream;
class StrkDefComp;
class StrokeStore;
class ViewTransform;

inline constexpr std::int32_t kStrokeFileBmpPreviewSize = 46134;
inline constexpr std::int32_t kStrokeFileReadBuffer = 16384;
inline constexpr std::int32_t kStrokeFileLineSize = 255;
// The size StrokeFileName's out text needs ("ABCDEFGH.FBS" and the NUL).
inline constexpr std::int32_t kStrokeFileNameSize = 13;

struct StrokeLibrary {
    // LoadStrokeFile: the store's definition, else the one its file holds.
    static StrkDefComp* LoadStroke(StrokeStore& store, const char* name, const char* path);
};

// What seam::LoadStrokeFromFileSlot holds: the stroke file (the path, or the
// library's file of the name) read, its definition added to the store for
// the current editing view's document and answered; nil when there is no
// such file or it does not hold a stroke definition. `clashing` is the
// store's definition of the name from another file: when the file holds
// the same definition, that one takes the file's path and is answered; else
// the new one is renamed (RenameClashingStroke).
StrkDefComp* LoadStrokeFromFile(StrokeStore& store, const char* name, const char* path, StrkDefComp* clashing);

// Reads a stroke file from the stream: a new definition (the name line's name
// when the body has none), or nil when the stream does not hold one. Nothing
// is raised.
std::unique_ptr<StrkDefComp> ReadStrokeFile(RStream& stream);

// Brings back the art of a definition from its stored file; false when the
// file cannot be read or holds no art.
bool ReloadStrokeArt(StrkDefComp& definition);

// Stores a copy of the definition (the store's item of its name and owner
// takes the content in place, and its users are updated) and writes its
// file: 0 when written, -1 otherwise (no name, a name beginning with "_",
// or a failure, which is alerted). The old file stays when writing fails.
// With a view whose document is known, the document follows as DOCINFO.
std::int32_t SaveStrokeFile(StrokeStore& store, StrkDefComp& definition, ViewTransform* view);

// Puts "_" in front of the name until the store has no item of it for the
// current editing view's document, then alerts the rename. Answers 1.
std::int32_t RenameClashingStroke(StrokeStore& store, StrkDefComp& definition);

// The 8-character file name of a stroke with ".FBS" (digits and the first
// letter first, then consonants, then vowels, kept in name order, padded
// with "_"); a ".fbs" ending of the name is left out. `out` holds at least
// kStrokeFileNameSize bytes.
void StrokeFileName(char* out, const char* name);

// The plain file name (without extension) a stroke of that name is saved
// under: the name without path separators, drive colons, characters file
// names may not hold and control characters, without leading dots and
// blanks, at most kMaxStrokeFileStem bytes; StrokeFileName's stem when
// nothing is left.
inline constexpr std::size_t kMaxStrokeFileStem = 200;
std::string StrokeFileStem(const char* name);

// Writes the preview block of the definition (DrawStrokePreview): five sample
// strokes rasterized by the current editing view into a 480 x 32 "EM" block.
// Nothing without a current editing view.
void DrawStrokePreview(RStream& stream, StrkDefComp& definition);

namespace seam {

// gStrokeFolderPath: the folder of stroke files, ending with a separator, or
// nil when not set. Default: nil.
using StrokeFolderPathFn = const char* (*)();
extern StrokeFolderPathFn StrokeFolderPath;
const char* DefaultStrokeFolderPath();

// The stroke library's FindStrokeFile: the full path of the stroke file of
// that name, or "" when it has none. Default: the stroke folder alone,
// searched (letter case ignored) for the name's file names, StrokeFileStem
// with ".fbs" and StrokeFileName.
using FindStrokeFileFn = std::string (*)(const char* name);
extern FindStrokeFileFn FindStrokeFile;
std::string DefaultFindStrokeFile(const char* name);

// Whether the view has a current document (TEditingView::CurrentDocInfo),
// and DocInfo::Write of it. Defaults: none, so no DOCINFO section; nothing
// written.
using ViewHasDocumentFn = bool (*)(ViewTransform* view);
extern ViewHasDocumentFn ViewHasDocument;
bool DefaultViewHasDocument(ViewTransform* view);
using WriteDocInfoFn = void (*)(RStream& stream, ViewTransform* view);
extern WriteDocInfoFn WriteDocInfo;
void DefaultWriteDocInfo(RStream& stream, ViewTransform* view);

// UpdateDefinitionUsers: every open document's components that use the
// definition are brought up to its content. Default: nothing (no documents).
using UpdateDefinitionUsersFn = void (*)(NamedDef& definition);
extern UpdateDefinitionUsersFn UpdateDefinitionUsers;
void DefaultUpdateDefinitionUsers(NamedDef& definition);

}  // namespace seam

class TEditingViewDrawing;

namespace seam {

// The drawing record (picture cache and rasterizing) of an editing view.
// Default: nil (no editing views, so no preview is drawn).
using EditingViewDrawingFn = TEditingViewDrawing* (*)(ViewTransform* view);
extern EditingViewDrawingFn EditingViewDrawing;
TEditingViewDrawing* DefaultEditingViewDrawing(ViewTransform* view);

}  // namespace seam
