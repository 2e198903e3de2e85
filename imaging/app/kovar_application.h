// TKovarApplication: the image module's application class, the base of the
// program's own application class, so that there is one application object
// and the image module's start, end, document kinds, file types and
// failures are woven into the program's through the virtual slots below.
//
// The start, in order (the framework's Run calls them):
//   Initialize      inside a failure frame: the framework's set-up, the
//                   module's classes, the scratch path (the first fixed
//                   disk; the private temporary folder without one), the
//                   plug-in path (the working folder and "plugins"), the
//                   memory reserve, the image types `BMP\0`, the document
//                   kinds `imag` and `movi`; a failure is reported once and
//                   the start ends silently (RaiseCancel);
//   (preferences)   the program reads them (its paths may change);
//   AfterInitialize the application's tile cache on the scratch folder (nil
//                   when it cannot be made), a plug-in path that is not a
//                   usable folder reset to the default, ScanPlugIns, the
//                   framework's step.
// Shutdown releases the anti-aliasing behaviour, the last command, the
// reserve (which deletes every tile cache, the application's included) and
// the thread manager, then runs the framework's Shutdown (which deletes the
// application).
//
// ScanPlugIns rebuilds the four plug-in lists (acquire, export, filter,
// format), the default folder's modules first unless the folder given holds
// it; an empty format list shows alert 1006 and ends silently (RaiseCancel).
// A rescan waits until no image process runs, and deletes the old records:
// whoever keeps a module past a rescan (the last filter, a queued job) keeps
// a clone of its record (PlugInRecord::Clone), never a pointer into a list.
//
// Document kinds: 21, 22 and 23 the image open, save and movie dialogs, 1600
// the module's own image documents, 5113 the queue's file types, 6000 an
// acquired image and 11 a new image; the types `imag` (an image a format
// module reads) and `movi` (a movie). The program's class hands exactly these
// to this class (IsImageModuleRequest).
#pragma once

#include <cstdint>
#include <memory>

#include "core/fixed.h"
#include "core/ptr_list.h"
#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "framework/platform/file_types.h"
#include "imaging/format_records.h"
#include "imaging/prototype.h"

class PlugInRecord;
class RBehavior;
class RDocument;
class RFile;
class TTileCache;
class TTileCacheManager;
class TTiledPixelMap;

// ---- Module-wide values.
// The menu that receives the plug-in items.
extern std::int16_t gImageMenuId;
// The image file type last chosen in an image open or save dialog.
extern RFourCharCode gLastImageFileType;
// The type image documents are saved as unless told otherwise.
extern RFourCharCode gImageDefaultSaveType;
// What the image commands pass as "any file type".
inline constexpr std::uint32_t kAnyFileTypeCode = 0x2A2A2A2A;  // '****'
inline constexpr std::uint32_t kImageDocumentTypeCode = 0x494D4443;  // 'IMDC'
inline constexpr std::uint32_t kImageFileKind = 0x696D6167;  // 'imag'
inline constexpr std::uint32_t kMovieFileKind = 0x6D6F7669;  // 'movi'
inline constexpr std::uint32_t kInitialImageFileType = 0x424D5000;  // 'BMP\0'

// ---- Kinds (file-type purposes and document kinds).
inline constexpr std::int32_t kImageOpenKind = 21;
inline constexpr std::int32_t kImageSaveKind = 22;
inline constexpr std::int32_t kMovieSaveKind = 23;
inline constexpr std::int32_t kImageDocumentKind = 1600;
inline constexpr std::int32_t kQueueFileTypesKind = 5113;
inline constexpr std::int32_t kAcquiredImageKind = 6000;
inline constexpr std::int32_t kNewImageKind = 11;
inline constexpr std::int32_t kOpenCommandKind = 20;
// The framework's FTYP 2000, which kind 2 lists first.
inline constexpr std::int16_t kOpenOnlyFileTypes = 2000;

// ---- Resources.
inline constexpr std::int16_t kImageKindNames = 6000;           // STR#: 1 image, 2 movie
inline constexpr std::int16_t kImageFolderNames = 6500;         // STR#: 1 scratch base, 2 note, 9 plug-ins
inline constexpr std::int16_t kScratchBaseNameItem = 1;
inline constexpr std::int16_t kNoFixedDiskNoteItem = 2;
inline constexpr std::int16_t kPlugInFolderItem = 9;
inline constexpr std::int16_t kNoFormatPlugInsAlert = 1006;
inline constexpr std::int16_t kPlugInLibraryTypes = 6110;       // FTYP: the kinds as file types
// The start-up display's line that the scratch folder's note takes.
inline constexpr std::int16_t kScratchNoteLine = 1;

// ---- The application's tile cache.
inline constexpr std::int16_t kAppCacheMinimumBlocks = 16;
inline constexpr std::int16_t kAppCacheMaximumBlocks = 32767;
inline constexpr std::int32_t kAppCacheBlockBytes = 16384;
// Preference paths longer than this are not paths the module can keep.
inline constexpr std::int32_t kLongestModulePath = 255;

// Movie prototypes and movie-writer prototypes: the movie kinds a movie or a
// writer is made from (their classes come with the movies), each offering
// the file type it reads or writes.
class TMovieKindPrototype : public TPrototype {
public:
    // The entry of the file type: flag 0 what it reads, 1 what it writes.
    virtual void MakeFileType(RFileType& type, bool writer) = 0;
    // Whether a file of that type is one this kind reads.
    virtual bool AcceptsFileType(RFourCharCode type);

protected:
    TMovieKindPrototype() = default;
};

// What ScanPlugIns makes its movie prototypes with; the movie classes fill
// the entries (empty entries make nothing). The AVI entries are used only
// while Video for Windows is bound.
struct RMoviePrototypeMakers {
    bool (*videoBound)() = nullptr;
    TMovieKindPrototype* (*newAviWriter)() = nullptr;
    TMovieKindPrototype* (*newAviMovie)() = nullptr;
    TMovieKindPrototype* (*newSequenceWriter)(PlugInRecord& format) = nullptr;
    TMovieKindPrototype* (*newSequenceMovie)(PlugInRecord& format) = nullptr;
};
RMoviePrototypeMakers& MoviePrototypeMakers();

// The conversion record the image commands fill (its arithmetic comes with
// the anti-aliasing jobs).
struct RConversionParams {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t depth = 0;
    std::int16_t resampleMethod = 0;
    std::int16_t paletteMethod = 0;
    std::uint8_t dither = 0;
    std::uint8_t keepProportions = 1;
    RFixed horizontalResolution;
    RFixed verticalResolution;
};

class TKovarApplication : public RApplication {
public:
    TKovarApplication();
    ~TKovarApplication() override;

    // ---- The framework's slots.
    void Shutdown() override;
    // 701 (the application hook) runs the image preferences dialog.
    bool ProcessMenuCommand(std::int32_t number) override;
    void ProcessSetupMenus() override;
    void Initialize(RFourCharCode documentType, RFourCharCode creator) override;
    void AfterInitialize() override;
    // 21 for a file a reading format plug-in recognises, else the framework's.
    std::int32_t OpenCommandFor(RFile* file) override;
    void GetFileTypes(std::int32_t kind, RFileTypeList* list) override;
    // The default file type of the image dialogs (21, 22) is the last image type.
    void ChooseFileType(std::int32_t kind, RFileTypeList* list, RFourCharCode& type, bool& flag) override;
    void SetDefaultFileType(std::int32_t kind, RFourCharCode type) override;
    RDocument* MakeDocument(std::int32_t kind, RFile* file, RFourCharCode type) override;
    // Silent for -128, 1-999 and 32000; the framework's alert for the rest.
    void ReportFailure(std::int16_t error, std::int32_t message) override;
    void DefaultPrefs() override;
    void WritePrefs(RStream& stream) override;
    void ReadPrefs(RStream& stream) override;

    // ---- The module's own slots.
    // The image preferences dialog (nothing until it is built).
    virtual void ShowPreferencesDialog();
    // Room for size bytes from the reserve; false without one or on a failure.
    virtual bool EnsureFreeMemory(std::uint32_t size, std::int64_t* freed);
    virtual void NoEffect() {}
    virtual void SetScratchFolder(const RString& path);
    virtual bool SupportsMovies() { return true; }
    // An image document for the file and format record (nil for none); the
    // flag marks the module's own image kind. Raises -3 until image documents exist.
    virtual RDocument* NewImageDocument(std::int32_t kind, RFile* file, PlugInRecord* format, bool flag);
    // Raises -30009.
    [[noreturn]] virtual void UnsupportedFileType(RFourCharCode type);
    virtual void InstallAAQueueBehavior();
    virtual void RemoveAAQueueBehavior();

    // ---- Operations.
    // The application's tile cache (nil when it could not be made).
    TTileCache* GetTileCache() const { return tileCache_; }
    // The form the image export calls: the same cache, whatever the image.
    TTileCache* GetTileCache(std::int32_t width, std::int32_t height, std::uint32_t background, std::int16_t depth,
                             std::int16_t flag) const;
    // The reserve's choice of a buffer size (16,384 without a reserve; 0
    // when it cannot make room for even that).
    std::uint32_t ChooseBufferSize() const;
    // The scratch folder on the scratch path's drive, ending in its separator.
    void GetImageScratchFolder(RString& path) const;
    // Rebuilds the plug-in lists from the folder (see the top).
    void ScanPlugIns(const RString& folder);
    void AddImageAndMovieFileTypes(std::int32_t kind, RFileTypeList* list);
    void AddImageFileTypes(std::int32_t kind, RFileTypeList* list);
    void AddMovieFileTypes(std::int32_t kind, RFileTypeList* list);
    // Finders: the first match in list order; nil for none.
    PlugInRecord* FindFormatPlugInForType(RFourCharCode type) const;
    PlugInRecord* FindFormatPlugInForFile(RFile& file) const;
    TMovieKindPrototype* FindMovieForType(RFourCharCode type) const;
    TMovieKindPrototype* FindMovieWriterForType(RFourCharCode type) const;
    TMovieKindPrototype* FindMovieForFile(RFile& file) const;
    // A movie document for the file (-30009 when no movie kind takes it; -3
    // until movie documents exist).
    virtual RDocument* MakeMovieDocument(RFile* file, RFourCharCode type);
    // The conversions the image document calls: no image until their
    // arithmetic is built (nil is harmless to the caller).
    TTiledPixelMap* ResampleImage(TTiledPixelMap& source, const RConversionParams& params);
    TTiledPixelMap* ConvertImageDepth(TTiledPixelMap& source, const RConversionParams& params);
    // The kinds and types the program's class leaves to this class.
    static bool IsImageModuleRequest(std::int32_t kind, RFourCharCode type);
    // Whether a module's extension (its stored code) names the file's
    // extension text: the module's first three characters (blanks dropped)
    // against the first three of a file extension of three or four
    // characters, ignoring case; other lengths compare whole.
    static bool ExtensionMatches(std::uint32_t moduleExtension, const RString& fileExtension);

    // ---- Fields.
    TTileCacheManager* MemoryReserve() const { return memoryReserve_; }
    // The plug-in lists (PlugInRecord*, owned; a rescan deletes them).
    RPtrList& AcquireList() { return acquireList_; }
    RPtrList& ExportList() { return exportList_; }
    RPtrList& FilterList() { return filterList_; }
    RPtrList& FormatList() { return formatList_; }
    RPtrList& MoviePrototypes() { return moviePrototypes_; }
    RPtrList& MovieWriterPrototypes() { return movieWriterPrototypes_; }
    // The filter run last: the application's own clone (nil when none).
    PlugInRecord* LastFilter() const { return lastFilter_.get(); }
    // Keeps a clone of the record (nil clears).
    void SetLastFilter(const PlugInRecord* record);
    const RString255& ScratchPath() const { return scratchPath_; }
    void SetScratchPath(const RString& path) { scratchPath_ = path; }
    const RString255& PlugInPath() const { return plugInPath_; }
    void SetPlugInPath(const RString& path) { plugInPath_ = path; }
    // The defaults Initialize computed (the preferences may replace the paths).
    const RString255& DefaultScratchPath() const { return defaultScratchPath_; }
    const RString255& DefaultPlugInPath() const { return defaultPlugInPath_; }
    RString255& Prefix() { return prefix_; }
    RString255& Suffix() { return suffix_; }
    bool SaveBatchQueue() const { return saveBatchQueue_ != 0; }
    std::int16_t SaveInterval() const { return saveInterval_; }
    bool Hierarchical() const { return hierarchical_ != 0; }
    void SetHierarchical(bool on) { hierarchical_ = on ? 1 : 0; }
    bool MenusPending() const { return menusPending_ != 0; }
    RBehavior* AAQueueBehavior() const { return aaQueueBehavior_; }
    bool Dithering() const { return dithering_ != 0; }
    bool AdaptivePalette() const { return adaptivePalette_ != 0; }
    // The parameters of the last conversion command, and whether one ran.
    const RConversionParams& LastConversion() const { return lastConversion_; }
    bool LastConversionValid() const { return lastConversionValid_ != 0; }
    // The image menu's own items before the plug-in items (0: not counted).
    std::int16_t OwnMenuItems() const { return ownMenuItems_; }

protected:
    // Makes the anti-aliasing behaviour (nil until the queue exists).
    virtual RBehavior* NewAAQueueBehavior() { return nullptr; }

private:
    void DeletePlugInLists();
    void DeleteMoviePrototypes();
    void ReleaseModuleResources();
    void ComputeScratchPath();
    // The program folder's plug-in folder (flag: the program file's folder,
    // else the working file's).
    void DefaultPlugInFolder(RString& path, bool programFolder);
    void EnsurePlugInLibraryTypes();
    void ValidatePreferencePaths();

    TTileCache* tileCache_ = nullptr;
    TTileCacheManager* memoryReserve_ = nullptr;
    RPtrList acquireList_;
    RPtrList exportList_;
    RPtrList filterList_;
    RPtrList formatList_;
    RPtrList moviePrototypes_;
    RPtrList movieWriterPrototypes_;
    std::unique_ptr<PlugInRecord> lastFilter_;
    FormatHandle lastFilterParameters_ = nullptr;
    RString255 scratchPath_;
    RString255 plugInPath_;
    RString255 prefix_;
    RString255 suffix_;
    std::uint8_t saveBatchQueue_ = 1;
    std::int16_t saveInterval_ = 20;
    std::uint8_t hierarchical_ = 0;
    std::uint8_t dithering_ = 0;
    std::uint8_t adaptivePalette_ = 0;
    std::uint8_t menusPending_ = 1;
    RConversionParams lastConversion_;
    std::uint8_t lastConversionValid_ = 0;
    std::int16_t ownMenuItems_ = 0;
    RBehavior* aaQueueBehavior_ = nullptr;

    RString255 defaultScratchPath_;
    RString255 defaultPlugInPath_;
    // The registered list made when the framework had none (owned).
    std::unique_ptr<RFileTypeList> ownRegisteredTypes_;
};

// The image module's application (nil when the running application is not one).
TKovarApplication* KovarApplication();
