/*
 * Runs the image side of the application, from its start folders and tile memory to the plug-in
 * lists and the choice of a plug-in or movie prototype for a file. Initialize sets the default
 * folders and the memory reserve; AfterInitialize checks those folders, makes the tile cache on
 * the reserve and scans for plug-ins. The scan fills four lists that own their records, and builds
 * the movie prototypes and file types from the format list. The finders walk those lists in order
 * and return borrowed pointers, which the next scan makes invalid. Shutdown and the destructor
 * share one release routine, which can run twice.
 */
#include "imaging/app/kovar_application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/threads.h"
#include "framework/handlers/behavior.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file.h"
#include "framework/platform/look_and_feel.h"
#include "framework/seams.h"
#include "imaging/host_suites.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/plugins/plugin_scan.h"
#include "imaging/process/image_process.h"
#include "imaging/seams.h"
#include "imaging/tiles/memory_reserve.h"
#include "imaging/tiles/tile_cache.h"
#include "platform/win32/drives.h"
#include "platform/winapi/winapi.h"

std::int16_t gImageMenuId = 4;
// The image type last chosen: SetDefaultFileType stores it, ChooseFileType offers it again, and
// Initialize sets it back to the first value.
RFourCharCode gLastImageFileType{kInitialImageFileType};
RFourCharCode gImageDefaultSaveType{kInitialImageFileType};

namespace {

// Four spaces in a plug-in's creator code act as a wildcard in FindFormatPlugInForFile: the pair
// then matches on the file type alone.
constexpr std::uint32_t kKovarBlankCreator = 0x20202020;  // '    '

// The kinds of the four plug-in lists, in the order they are rebuilt.
constexpr std::uint32_t kKovarListKinds[4] = {kAcquireModuleKind, kExportModuleKind, kFilterModuleKind,
                                              kFormatModuleKind};

// The list holds untyped pointers and counts from 1, so each is cast back to its record type
// before the delete. Clearing afterwards leaves an empty list that can be filled again or deleted
// again.
void DeleteKovarRecords(RPtrList& list) {
    for (std::int32_t i = 1; i <= list.Count(); ++i) delete static_cast<PlugInRecord*>(list.At(i));
    list.Clear();
}

void DeleteKovarPrototypes(RPtrList& list) {
    for (std::int32_t i = 1; i <= list.Count(); ++i) delete static_cast<TMovieKindPrototype*>(list.At(i));
    list.Clear();
}

// Only the last character decides: "C:\Work\" gives a backslash; an empty folder, or one that ends
// in anything else, gives "/".
char KovarSeparatorOf(const RString& folder) {
    return folder.Length() > 0 && folder.CStr()[folder.Length() - 1] == '\\' ? '\\' : '/';
}

// The folder made absolute, "\" and "/" alike, with one trailing separator,
// upper-cased: only for comparing two folders, never for opening one.
std::string KovarComparableFolder(const RString& folder) {
    char full[MAX_PATH + 1] = {};
    // GetFullPathNameA answers 0 on failure and the size it needs when the buffer is too small. In
    // both cases the folder's own text is compared instead.
    const DWORD length = GetFullPathNameA(folder.CStr(), sizeof full, full, nullptr);
    std::string text = length > 0 && length < sizeof full ? std::string(full, length) : std::string(folder.CStr());
    for (char& c : text) {
        if (c == '\\') c = '/';
        // The cast to unsigned char matters: toupper is undefined for the negative values that a
        // signed char gives for bytes above 127.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // The closing separator keeps the prefix test in ScanPlugIns on whole folder names: "C:/PLUG/"
    // does not start "C:/PLUGINS/", while "C:/PLUG" would.
    text.push_back('/');
    return text;
}

// A folder the user may list and enter (the stand-in maps the path).
bool IsUsableKovarFolder(const RString& path, bool writable) {
    // An empty or overlong path is refused before the file system is asked, so a damaged
    // preference simply counts as unusable.
    if (path.IsEmpty() || path.Length() > kLongestModulePath) return false;
    char linuxPath[1024] = {};
    if (!WinPathToLinux(path.CStr(), linuxPath, sizeof linuxPath)) return false;
    struct stat info {};
    if (stat(linuxPath, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // Read permission lets the folder be listed and execute permission lets the files inside be
    // reached. Write permission is asked only when the caller needs it, as for the scratch folder.
    return access(linuxPath, R_OK | X_OK | (writable ? W_OK : 0)) == 0;
}

// The extension of a name: what follows its last dot, upper-cased; a name
// without a dot is compared whole.
void KovarExtensionOf(const RString& name, RString& extension) {
    // The position counts from 1 and 0 means no dot, so adding it to the text's start steps just
    // past the dot: in "photo.tif" it is 6, and the text from offset 6 is "tif". A name that ends
    // in a dot gives an empty extension, which ExtensionMatches refuses.
    const std::int32_t dot = name.FindCharBackward('.', name.Length());
    extension = dot > 0 ? RString255(name.CStr() + dot) : RString255(name);
    extension.ToUpper();
}

}  // namespace

// Besides the prototype's own type, a code that its entry lists as an extension is accepted. That
// makes this test wider than the exact comparison in FindMovieForType.
bool TMovieKindPrototype::AcceptsFileType(RFourCharCode type) {
    RFileType entry;
    MakeFileType(entry, false);
    return entry.GetType() == type || entry.HasExtension(type.code);
}

// The table is made at the first call, so code that fills it during static initialization finds it
// ready in whatever order the units start. ScanPlugIns tests each maker before it calls it.
RMoviePrototypeMakers& MoviePrototypeMakers() {
    static RMoviePrototypeMakers makers;
    return makers;
}

// Null when the running application is of another class, so callers have to test the answer.
TKovarApplication* KovarApplication() { return dynamic_cast<TKovarApplication*>(Application()); }

// ---- Construction --------------------------------------------------------------------------

TKovarApplication::TKovarApplication() {
    SetIdleFrequency(0);
    SetNewDocumentAtStart(false);
}

// After a normal Shutdown the first step finds the reserve, the cache and the behaviour already
// null and deletes none of them twice. The plug-in lists, by contrast, are kept until here.
TKovarApplication::~TKovarApplication() {
    ReleaseModuleResources();
    DeletePlugInLists();
    DeleteMoviePrototypes();
    lastFilter_.reset();
    if (lastFilterParameters_ && IsHostHandle(lastFilterParameters_)) DisposeHostHandle(lastFilterParameters_);
    lastFilterParameters_ = nullptr;
    // The global is cleared only while it still points at this object's own list, which goes away
    // with the object; a list registered by someone else is left in place.
    if (ownRegisteredTypes_ && gRegisteredFileTypes == ownRegisteredTypes_.get()) gRegisteredFileTypes = nullptr;
}

void TKovarApplication::ReleaseModuleResources() {
    RemoveAAQueueBehavior();
    NoEffect();
    // The command is deleted first and its pointer cleared straight after, so that nothing later
    // reaches or deletes it again.
    delete GetLastCommand();
    ClearLastCommand();
    // The reserve deletes every cache registered with it, the application's
    // own among them; a cache made without a reserve is the application's.
    if (memoryReserve_) {
        delete memoryReserve_;
        memoryReserve_ = nullptr;
    } else {
        delete tileCache_;
    }
    // The cache is gone on both branches. GetTileCache hands this pointer out and SetScratchFolder
    // tests it, so it must not keep the old address.
    tileCache_ = nullptr;
}

void TKovarApplication::DeletePlugInLists() {
    for (RPtrList* list : {&acquireList_, &exportList_, &filterList_, &formatList_}) DeleteKovarRecords(*list);
}

void TKovarApplication::DeleteMoviePrototypes() {
    DeleteKovarPrototypes(movieWriterPrototypes_);
    DeleteKovarPrototypes(moviePrototypes_);
}

// ---- The start and the end ------------------------------------------------------------------

void TKovarApplication::Initialize(RFourCharCode documentType, RFourCharCode creator) {
    RGuarded(
        [&] {
            RApplication::Initialize(documentType, creator);
            // The module's classes register themselves when the program is
            // linked (the library is linked whole).
            ComputeScratchPath();
            // The starting path is the default made without the program-folder flag. ScanPlugIns
            // works out the one with the flag for itself and scans it as well where needed.
            DefaultPlugInFolder(plugInPath_, false);
            // The default is kept apart because the preferences may replace plugInPath_ later;
            // ValidatePreferencePaths falls back on this copy.
            defaultPlugInPath_ = plugInPath_;
            RString255 baseName;
            FetchListString(baseName, kImageFolderNames, kScratchBaseNameItem);
            delete memoryReserve_;
            // Null before the new reserve is made: if its constructor raises, the release routine
            // must not find the deleted one and delete it again.
            memoryReserve_ = nullptr;
            memoryReserve_ = new TTileCacheManager(baseName);
            gLastImageFileType = RFourCharCode(kInitialImageFileType);
            gImageDefaultSaveType = RFourCharCode(kInitialImageFileType);
            menusPending_ = hierarchical_;
            const std::uint32_t kinds[2] = {kImageFileKind, kMovieFileKind};
            for (std::int32_t i = 0; i < 2; ++i) {
                // The kinds table lives as long as the program: a second start
                // finds them registered.
                if (IsRegisteredFileKind(RFourCharCode(kinds[i]))) continue;
                RString255 name;
                // The items of a string list count from 1, so kind 0 takes its name from item 1
                // and kind 1 from item 2.
                FetchListString(name, kImageKindNames, i + 1);
                RegisterFileKind(RFourCharCode(kinds[i]), name);
            }
        },
        [&](RFailureFrame& frame) {
            // The failure is reported here under its own code, then replaced by a cancel, so the
            // callers above see a cancelled start and not the first error.
            ReportFailure(frame.error, frame.message);
            RaiseCancel();
        });
}

void TKovarApplication::ComputeScratchPath() {
    std::int16_t answer = 0;
    RString63 drive;
    // Asks for drive 1, 2, 3 and so on while the answer is 0. An answer of 2 ends the search with
    // that drive's label; any other value ends it with no drive.
    for (std::int16_t n = 1; answer == 0; ++n) {
        RString63 label;
        answer = GetFixedDriveLabel(n, label);
        if (answer == 2) drive = label;
    }
    if (answer == 2) {
        GetScratchFolder(drive, scratchPath_);
    } else {
        // No fixed disk: the platform's private temporary folder (the cache
        // works in memory only when even that cannot be had).
        char temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathA(sizeof temp, temp);
        // GetTempPathA answers 0 on failure and a size beyond the buffer when the path does not
        // fit; both lead to "/tmp/".
        const RString255 tempPath(length > 0 && length < sizeof temp ? temp : "/tmp/");
        GetScratchFolder(tempPath, scratchPath_);
        RString255 note;
        FetchListString(note, kImageFolderNames, kNoFixedDiskNoteItem);
        seam::ShowStartupMessage(kScratchNoteLine, note);
    }
    defaultScratchPath_ = scratchPath_;
}

void TKovarApplication::DefaultPlugInFolder(RString& path, bool programFolder) {
    RString1023 folder;
    GetFolderPath(folder, programFolder);
    RString255 name;
    FetchListString(name, kImageFolderNames, kPlugInFolderItem);
    // Taken before the name is appended, because it depends on the folder's last character.
    // "C:\App\" therefore gets the plug-in folder's name followed by a backslash, in the style of
    // the path it started with.
    const char separator = KovarSeparatorOf(folder);
    folder.Append(name);
    folder.AppendChar(static_cast<std::uint8_t>(separator));
    path = folder;
}

void TKovarApplication::ValidatePreferencePaths() {
    // The paths may come from the preferences file: one that is no folder the
    // user can use is replaced by the default, never a failed start.
    if (!IsUsableKovarFolder(plugInPath_, false)) plugInPath_ = defaultPlugInPath_;
    // The scratch folder must be writable too, where the plug-in folder need only be readable. The
    // default that replaces a refused path is not tested again.
    if (!IsUsableKovarFolder(scratchPath_, true)) scratchPath_ = defaultScratchPath_;
}

void TKovarApplication::AfterInitialize() {
    // Must come first: both the tile cache and the plug-in scan below use the paths it may
    // replace.
    ValidatePreferencePaths();
    RString255 scratchFolder;
    GetImageScratchFolder(scratchFolder);
    tileCache_ = nullptr;
    // The result is ignored on purpose of the flow: a cache that cannot be made leaves the pointer
    // null, and the start goes on without one.
    RTryCatch([&] {
        tileCache_ = new TTileCache(memoryReserve_, scratchFolder, kAppCacheMinimumBlocks, kAppCacheMaximumBlocks,
                                    kAppCacheBlockBytes);
    });
    // Raises a cancel when no format plug-in is found, and then the base class's step below is not
    // reached.
    ScanPlugIns(plugInPath_);
    RApplication::AfterInitialize();
    // The plug-in menus join here with the menu commands.
}

void TKovarApplication::Shutdown() {
    ReleaseModuleResources();
    // A failure while the thread manager is deleted is swallowed, so that the base class's
    // shutdown still runs.
    RTryCatch([] { DeleteThreadManager(); });
    RApplication::Shutdown();
}

// ---- Commands and menus --------------------------------------------------------------------

bool TKovarApplication::ProcessMenuCommand(std::int32_t number) {
    if (number == kCommandApplicationHook) {
        ShowPreferencesDialog();
        return true;
    }
    return RApplication::ProcessMenuCommand(number);
}

void TKovarApplication::ProcessSetupMenus() { RApplication::ProcessSetupMenus(); }

void TKovarApplication::ShowPreferencesDialog() {}

// ---- Preferences: the image keys come with the preferences dialog ---------------------------

void TKovarApplication::DefaultPrefs() { RApplication::DefaultPrefs(); }
void TKovarApplication::WritePrefs(RStream& stream) { RApplication::WritePrefs(stream); }
void TKovarApplication::ReadPrefs(RStream& stream) { RApplication::ReadPrefs(stream); }

// ---- Failures, memory, the cache ----------------------------------------------------------

void TKovarApplication::ReportFailure(std::int16_t error, std::int32_t message) {
    // These codes end without a message: -128, the range 1 to 999 and the fixed-point overflow.
    // For example 999 is silent, while 1000 goes on to the base class.
    if (error == -128 || (error >= 1 && error <= 999) || error == kErrFixedOverflow) return;
    RApplication::ReportFailure(error, message);
}

bool TKovarApplication::EnsureFreeMemory(std::uint32_t size, std::int64_t* freed) {
    // Without a reserve there is nothing to free: the answer is false and *freed is left
    // untouched. Below, an error raised while making room also becomes a plain false, so callers
    // need no failure handling.
    if (!memoryReserve_) return false;
    bool room = false;
    RGuarded([&] { room = memoryReserve_->MakeRoom(nullptr, size, freed); }, [&](RFailureFrame&) { room = false; });
    return room;
}

TTileCache* TKovarApplication::GetTileCache(std::int32_t, std::int32_t, std::uint32_t, std::int16_t,
                                            std::int16_t) const {
    // Every request gets the same cache whatever its arguments. It stays the application's, and it
    // is null before AfterInitialize, after the release or when making it failed.
    return tileCache_;
}

std::uint32_t TKovarApplication::ChooseBufferSize() const {
    return memoryReserve_ ? memoryReserve_->ChooseBufferSize() : TTileCacheManager::kSmallestBuffer;
}

void TKovarApplication::GetImageScratchFolder(RString& path) const { GetScratchFolder(scratchPath_, path); }

void TKovarApplication::SetScratchFolder(const RString& path) {
    // Redirects the live cache only: scratchPath_ keeps its value, and without a cache the call
    // does nothing.
    if (tileCache_) tileCache_->SetScratchFolder(path);
}

// A copy is kept, not the pointer, because a new scan deletes the listed records while the last
// filter has to outlive them.
void TKovarApplication::SetLastFilter(const PlugInRecord* record) { lastFilter_.reset(PlugInRecord::Clone(record)); }

// ---- The anti-aliasing behaviour ---------------------------------------------------------

void TKovarApplication::InstallAAQueueBehavior() {
    // Removing any earlier behaviour first keeps at most one installed, and keeps the old one from
    // being lost when the pointer is overwritten.
    RemoveAAQueueBehavior();
    aaQueueBehavior_ = NewAAQueueBehavior();
    if (aaQueueBehavior_) AddBehavior(aaQueueBehavior_);
}

void TKovarApplication::RemoveAAQueueBehavior() {
    if (!aaQueueBehavior_) return;
    // Taken off the application before the delete, so that the application is not left holding a
    // deleted behaviour.
    RemoveBehavior(aaQueueBehavior_);
    delete aaQueueBehavior_;
    aaQueueBehavior_ = nullptr;
}

// ---- The plug-in scan -----------------------------------------------------------------------

void TKovarApplication::EnsurePlugInLibraryTypes() {
    if (!gRegisteredFileTypes) {
        // A list is made only when none is registered yet. The unique_ptr owns it and the global
        // merely points to it, which is why the destructor compares the two.
        ownRegisteredTypes_ = std::make_unique<RFileTypeList>();
        gRegisteredFileTypes = ownRegisteredTypes_.get();
    }
    // The folder walk lists only the files whose extension the registered
    // types give the module kinds.
    if (!gRegisteredFileTypes->FindByType(RFourCharCode(kFormatModuleKind)))
        ReadFileTypes(kPlugInLibraryTypes, gRegisteredFileTypes);
}

void TKovarApplication::ScanPlugIns(const RString& folder) {
    // A running job may be inside one of the records about to go.
    while (RunningImageProcessCount() > 0 && gThreadManager) YieldCurrentThreadIfDue(0);
    // Has to run before any folder is walked: without the registered module extensions the walk
    // would list no plug-in files.
    EnsurePlugInLibraryTypes();
    RString1023 defaultFolder;
    DefaultPlugInFolder(defaultFolder, true);
    // File names are case-sensitive here: the folders are compared ignoring
    // case, but scanned as given. A given folder that holds the default one
    // covers it in its recursive scan.
    const std::string given = KovarComparableFolder(folder);
    // The default folder is scanned separately unless the given one contains it. With "C:/APP/"
    // given and "C:/APP/PLUGINS/" as default, the first 7 characters agree, compare answers 0 and
    // the extra scan is skipped, which avoids listing its plug-ins twice.
    const bool scanDefault = KovarComparableFolder(defaultFolder).compare(0, given.size(), given) != 0;
    RPtrList* lists[4] = {&acquireList_, &exportList_, &filterList_, &formatList_};
    for (int i = 0; i < 4; ++i) {
        DeleteKovarRecords(*lists[i]);
        if (scanDefault) ScanPlugInFolder(*lists[i], defaultFolder, RFourCharCode(kKovarListKinds[i]));
        ScanPlugInFolder(*lists[i], folder, RFourCharCode(kKovarListKinds[i]));
    }
    // At least one format plug-in is required. Without one the user gets an alert and the cancel
    // ends the scan before the prototypes and file types are rebuilt.
    if (formatList_.Count() == 0) {
        ShowAlertById(kNoFormatPlugInsAlert);
        RaiseCancel();
    }
    DeleteMoviePrototypes();
    if (SupportsMovies()) {
        const RMoviePrototypeMakers& makers = MoviePrototypeMakers();
        // The AVI prototypes need video support that reports itself as bound; the image sequences
        // below do not depend on it.
        const bool video = makers.videoBound && makers.videoBound();
        if (video && makers.newAviWriter)
            if (TMovieKindPrototype* writer = makers.newAviWriter()) movieWriterPrototypes_.Append(writer);
        if (video && makers.newAviMovie)
            if (TMovieKindPrototype* movie = makers.newAviMovie()) moviePrototypes_.Append(movie);
        for (std::int32_t i = 1; i <= formatList_.Count(); ++i) {
            PlugInRecord& format = *static_cast<PlugInRecord*>(formatList_.At(i));
            // A format can stand for a numbered image sequence only if it both reads files and
            // writes RGB.
            if (!format.ReadsFiles() || !format.WritesRGB()) continue;
            if (makers.newSequenceWriter)
                if (TMovieKindPrototype* writer = makers.newSequenceWriter(format)) movieWriterPrototypes_.Append(writer);
            if (makers.newSequenceMovie)
                if (TMovieKindPrototype* movie = makers.newSequenceMovie(format)) moviePrototypes_.Append(movie);
        }
    }
    // Kind 0 applies no read or write filter, so every format that has a type is registered,
    // together with the movie writers.
    AddImageAndMovieFileTypes(0, gRegisteredFileTypes);
}

// ---- File types ---------------------------------------------------------------------------

void TKovarApplication::GetFileTypes(std::int32_t kind, RFileTypeList* list) {
    RaiseIfNull(list);
    if (IsImageTypePurpose(kind) || (kind == kOpenCommandKind && (LookAndFeel().optionBits & 1) == 0)) {
        // The image purposes, and the Open command while option bit 0 is clear, get only these
        // types; the base class's own types are left out.
        AddImageAndMovieFileTypes(kind, list);
        return;
    }
    if (kind == 2) ReadFileTypes(kOpenOnlyFileTypes, list);
    RApplication::GetFileTypes(kind, list);
}

void TKovarApplication::AddImageAndMovieFileTypes(std::int32_t kind, RFileTypeList* list) {
    // Saving a movie leaves out the image types and saving an image leaves out the movie types;
    // every other kind gets both.
    if (kind != kMovieSaveKind) AddImageFileTypes(kind, list);
    if (kind != kImageSaveKind) AddMovieFileTypes(kind, list);
}

void TKovarApplication::AddImageFileTypes(std::int32_t kind, RFileTypeList* list) {
    RaiseIfNull(list);
    // These three kinds list the formats that read files, the others those that write them. Kind 0
    // skips the test below and takes both.
    const bool opens = kind == kOpenCommandKind || kind == kImageOpenKind || kind == kImageSaveKind;
    for (std::int32_t i = 1; i <= formatList_.Count(); ++i) {
        const PlugInRecord& format = *static_cast<PlugInRecord*>(formatList_.At(i));
        if (kind != 0 && (opens ? !format.ReadsFiles() : !format.WritesFiles())) continue;
        auto entry = std::make_unique<RFileType>();
        format.MakeFileType(*entry, !opens);
        // An entry without a type names nothing a dialog could offer.
        if (entry->GetType().code == 0) continue;
        entry->SetKind(kImageFileKind);
        list->Add(std::move(entry));
    }
}

void TKovarApplication::AddMovieFileTypes(std::int32_t kind, RFileTypeList* list) {
    RaiseIfNull(list);
    const bool reading = kind == kImageOpenKind || kind == kImageSaveKind;
    // Two kinds take the readable movies; every other kind, 0 included, takes the writers.
    const RPtrList& prototypes = reading ? moviePrototypes_ : movieWriterPrototypes_;
    for (std::int32_t i = 1; i <= prototypes.Count(); ++i) {
        auto entry = std::make_unique<RFileType>();
        static_cast<TMovieKindPrototype*>(prototypes.At(i))->MakeFileType(*entry, !reading);
        list->Add(std::move(entry));
    }
}

void TKovarApplication::ChooseFileType(std::int32_t kind, RFileTypeList* list, RFourCharCode& type, bool& flag) {
    // The remembered type is handed to the base class just before it chooses, so the choice starts
    // from the last image type used.
    if (kind == kImageOpenKind || kind == kImageSaveKind) RApplication::SetDefaultFileType(kind, gLastImageFileType);
    RApplication::ChooseFileType(kind, list, type, flag);
}

void TKovarApplication::SetDefaultFileType(std::int32_t kind, RFourCharCode type) {
    if (kind == kImageOpenKind || kind == kImageSaveKind) gLastImageFileType = type;
    RApplication::SetDefaultFileType(kind, type);
}

// ---- Finders ------------------------------------------------------------------------------

bool TKovarApplication::ExtensionMatches(std::uint32_t moduleExtension, const RString& fileExtension) {
    // Unpacks the code from its highest byte down and drops spaces and zero bytes, so a code of
    // "JPG" and one space gives "JPG".
    std::string module;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((moduleExtension >> shift) & 0xFF);
        if (c != ' ' && c != 0) module.push_back(c);
    }
    if (module.size() > 3) module.resize(3);
    std::string file(fileExtension.CStr(), static_cast<std::size_t>(fileExtension.Length()));
    // Both sides are cut to three letters, so a code of "TIFF" matches the files' "tif" and "tiff"
    // alike. Other lengths are left whole: a two-letter extension needs a two-letter code, and one
    // of five letters matches nothing.
    if (file.size() == 3 || file.size() == 4) file.resize(3);
    if (module.empty() || module.size() != file.size()) return false;
    for (std::size_t i = 0; i < module.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(module[i])) != std::toupper(static_cast<unsigned char>(file[i])))
            return false;
    return true;
}

PlugInRecord* TKovarApplication::FindFormatPlugInForType(RFourCharCode type) const {
    for (std::int32_t i = 1; i <= formatList_.Count(); ++i) {
        auto* format = static_cast<PlugInRecord*>(formatList_.At(i));
        // The first match in list order wins, and a format that cannot read files is passed over
        // even if its type fits.
        if (format->ReadsFiles() && format->GetFileType() == type) return format;
    }
    return nullptr;
}

PlugInRecord* TKovarApplication::FindFormatPlugInForFile(RFile& file) const {
    RString255 name;
    file.GetName(name);
    RString255 extension;
    KovarExtensionOf(name, extension);
    RFourCharCode fileType;
    file.GetFileType(fileType);
    const RFourCharCode creator = file.GetTag();
    for (std::int32_t i = 1; i <= formatList_.Count(); ++i) {
        auto* format = static_cast<PlugInRecord*>(formatList_.At(i));
        if (!format->ReadsFiles()) continue;
        // The count is taken as unsigned 16-bit, so one above 32767 is not read as negative and
        // skipped.
        const std::int32_t pairs = static_cast<std::uint16_t>(format->FileTypeCount());
        for (std::int32_t p = 0; p < pairs; ++p) {
            // The codes lie in pairs of type and creator: pair 0 is codes 0 and 1, pair 1 is codes
            // 2 and 3.
            const std::uint32_t type = format->CodeAt(2 * p);
            const std::uint32_t owner = format->CodeAt(2 * p + 1);
            if (type == fileType.code && (owner == kKovarBlankCreator || owner == creator.code)) return format;
        }
        // Extensions are tried before moving to the next format, so an earlier format that matches
        // by extension wins over a later one that matches by type.
        const std::int32_t extensions = static_cast<std::uint16_t>(format->ExtensionCount());
        for (std::int32_t e = 0; e < extensions; ++e)
            if (ExtensionMatches(format->ExtensionAt(e), extension)) return format;
    }
    return nullptr;
}

TMovieKindPrototype* TKovarApplication::FindMovieForType(RFourCharCode type) const {
    for (std::int32_t i = 1; i <= moviePrototypes_.Count(); ++i) {
        auto* movie = static_cast<TMovieKindPrototype*>(moviePrototypes_.At(i));
        RFileType entry;
        movie->MakeFileType(entry, false);
        if (entry.GetType() == type) return movie;
    }
    return nullptr;
}

TMovieKindPrototype* TKovarApplication::FindMovieWriterForType(RFourCharCode type) const {
    for (std::int32_t i = 1; i <= movieWriterPrototypes_.Count(); ++i) {
        auto* writer = static_cast<TMovieKindPrototype*>(movieWriterPrototypes_.At(i));
        RFileType entry;
        writer->MakeFileType(entry, false);
        if (entry.GetType() == type) return writer;
    }
    return nullptr;
}

TMovieKindPrototype* TKovarApplication::FindMovieForFile(RFile& file) const {
    RFourCharCode type;
    file.GetFileType(type);
    for (std::int32_t i = 1; i <= moviePrototypes_.Count(); ++i) {
        auto* movie = static_cast<TMovieKindPrototype*>(moviePrototypes_.At(i));
        // Uses the wider test, so a file whose type code is really one of the movie's extensions
        // is found too.
        if (movie->AcceptsFileType(type)) return movie;
    }
    return nullptr;
}

std::int32_t TKovarApplication::OpenCommandFor(RFile* file) {
    // Only the format plug-ins are asked here; a missing file or one no format claims is left to
    // the base class.
    if (file && FindFormatPlugInForFile(*file)) return kImageOpenKind;
    return RApplication::OpenCommandFor(file);
}

// ---- Documents ----------------------------------------------------------------------------

bool TKovarApplication::IsImageModuleRequest(std::int32_t kind, RFourCharCode type) {
    switch (kind) {
        case kImageOpenKind:
        case kImageSaveKind:
        case kMovieSaveKind:
        case kImageDocumentKind:
        case kQueueFileTypesKind:
        case kAcquiredImageKind:
        case kNewImageKind: return true;
        default: return type.code == kMovieFileKind || type.code == kImageFileKind;
    }
}

RDocument* TKovarApplication::MakeDocument(std::int32_t kind, RFile* file, RFourCharCode type) {
    // A wildcard or a registered file kind names no particular format, so the file itself has to
    // decide.
    const bool anyType = type.code == kAnyFileTypeCode || IsRegisteredFileKind(type);
    if (type.code != kMovieFileKind) {
        if (!IsImageTypePurpose(kind)) {
            if (kind == kAcquiredImageKind || kind == kNewImageKind)
                return NewImageDocument(kind, file, nullptr, kind == kImageDocumentKind);
            RaiseError(kErrGeneral, 0);
        }
        PlugInRecord* format = nullptr;
        if (anyType) {
            if (file) format = FindFormatPlugInForFile(*file);
        } else {
            format = FindFormatPlugInForType(type);
            // The file is consulted for an unknown type only when no movie claims that type;
            // otherwise a movie could be opened as a still image by its extension.
            if (!format && !FindMovieForType(type) && file) format = FindFormatPlugInForFile(*file);
        }
        if (format) return NewImageDocument(kind, file, format, kind == kImageDocumentKind);
    }
    // The caller asked for an image and no format was found: the answer is null, and the movies
    // are not tried.
    if (type.code == kImageFileKind) return nullptr;
    return MakeMovieDocument(file, type);
}

RDocument* TKovarApplication::MakeMovieDocument(RFile* file, RFourCharCode type) {
    const bool anyType = type.code == kAnyFileTypeCode || IsRegisteredFileKind(type);
    // With a general type and no file there is nothing to search by, so the prototype stays null
    // and the unsupported-format error is raised.
    TMovieKindPrototype* prototype = anyType ? (file ? FindMovieForFile(*file) : nullptr) : FindMovieForType(type);
    if (!prototype) UnsupportedFileType(type);
    // Movie documents come with the movie windows.
    RaiseAbstractCall();
}

RDocument* TKovarApplication::NewImageDocument(std::int32_t, RFile*, PlugInRecord*, bool) {
    // Image documents come with the image windows.
    RaiseAbstractCall();
}

void TKovarApplication::UnsupportedFileType(RFourCharCode) { RaiseError(kErrUnsupportedFormat, 0); }

// ---- Conversions --------------------------------------------------------------------------

// Their arithmetic comes with the anti-aliasing jobs; until then the caller
// gets no image, which it takes as "nothing converted".
TTiledPixelMap* TKovarApplication::ResampleImage(TTiledPixelMap&, const RConversionParams&) { return nullptr; }
TTiledPixelMap* TKovarApplication::ConvertImageDepth(TTiledPixelMap&, const RConversionParams&) { return nullptr; }
