/*
 * Finds plug-in modules on disk and turns each sound one into a list entry. ScanPlugInFolder
 * starts a recursive walk whose shared state carries the target list, the wanted kind and the
 * folders already entered. Regular files met on the way are loaded, handed to ScanPlugInLibrary
 * and unloaded again. That function probes resource ids upward from 1 and gives the raw bytes to
 * ParsePlugInModule, whose record has to own copies because the bytes go away with the library.
 */
#include "imaging/plugins/plugin_scan.h"

#include <sys/stat.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/platform/file.h"
#include "framework/seams.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/seams.h"

namespace {

constexpr char kInformationType[] = "PIMI";
constexpr char kMarkerType[] = "_ORVELLPLUGIN";

// A resource's bytes, nil when the library has none of that type and id.
const std::uint8_t* FindModuleResource(HMODULE library, const char* type, std::uint16_t id, std::size_t& size) {
    // Set first, so that a nil answer comes with a size of 0.
    size = 0;
    HRSRC found = FindResourceA(library, MAKEINTRESOURCEA(id), type);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(library, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return nullptr;
    size = SizeofResource(library, found);
    return static_cast<const std::uint8_t*>(bytes);
}

// What a path names, without following a link to a folder.
enum class REntryKind { kOther, kFile, kFolder, kFolderLink };

// Inode numbers repeat across devices, so only the pair tells two folders apart, whatever path led
// to them.
struct RFolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

REntryKind ClassifyEntry(const RString& path, RFolderIdentity* identity) {
    char linuxPath[4096];
    if (!WinPathToLinux(path.CStr(), linuxPath, sizeof linuxPath)) return REntryKind::kOther;
    struct stat own {};
    // lstat describes the link itself and stat its target; a dangling link fails the second call
    // and counts as kOther.
    if (lstat(linuxPath, &own) != 0) return REntryKind::kOther;
    struct stat target = own;
    const bool link = S_ISLNK(own.st_mode);
    if (link && stat(linuxPath, &target) != 0) return REntryKind::kOther;
    if (S_ISDIR(target.st_mode)) {
        if (identity) *identity = {target.st_dev, target.st_ino};
        return link ? REntryKind::kFolderLink : REntryKind::kFolder;
    }
    return S_ISREG(target.st_mode) ? REntryKind::kFile : REntryKind::kOther;
}

struct RScanState {
    RPtrList& list;
    RFourCharCode kind;
    std::vector<RFolderIdentity> visited;
};

// Frees a loaded library however the reading of its modules ends.
class RLoadedLibrary {
public:
    explicit RLoadedLibrary(HMODULE library) : library_(library) {}
    ~RLoadedLibrary() {
        if (library_) FreeLibrary(library_);
    }
    RLoadedLibrary(const RLoadedLibrary&) = delete;
    RLoadedLibrary& operator=(const RLoadedLibrary&) = delete;

private:
    HMODULE library_;
};

void ScanLibraryFile(RScanState& state, const RString& path) {
    HMODULE library = LoadLibraryA(path.CStr());
    // Values up to 32 are error codes by the old Windows convention, nil among them, and must not
    // reach FreeLibrary.
    if (reinterpret_cast<std::uintptr_t>(library) <= 32) return;
    const RLoadedLibrary loaded(library);
    ScanPlugInLibrary(state.list, path, library, state.kind);
}

void ScanFolder(RScanState& state, const RString& folderPath, int depth) {
    RFolderIdentity identity;
    const REntryKind folderKind = ClassifyEntry(folderPath, &identity);
    // Only the starting folder may be a link; its identity is then the target's, so meeting the
    // real folder again is noticed.
    if (folderKind != REntryKind::kFolder && !(depth == 0 && folderKind == REntryKind::kFolderLink)) return;
    for (const RFolderIdentity& seen : state.visited)
        if (seen.device == identity.device && seen.inode == identity.inode) return;
    // Recorded before descending, so a path leading back here from below stops at the check above.
    state.visited.push_back(identity);

    std::unique_ptr<RFile> folder(seam::NewPlatformFileSpec());
    RaiseIfNull(folder.get());
    folder->SetPath(folderPath, true);
    std::unique_ptr<RDirIterator> iterator(seam::NewPlatformDirIterator(*folder, state.kind));
    RaiseIfNull(iterator.get());
    std::unique_ptr<RFile> entry(seam::NewPlatformFileSpec());
    RaiseIfNull(entry.get());
    RString255 path;
    for (iterator->First(*entry); !iterator->IsDone(); iterator->Next(*entry)) {
        entry->GetFullPath(path);
        switch (ClassifyEntry(path, nullptr)) {
            case REntryKind::kFolder:
                // The starting folder is depth 0, so with a limit of 32 the last level walked is
                // depth 31.
                if (depth + 1 < kPlugInFolderDepth) ScanFolder(state, path, depth + 1);
                break;
            case REntryKind::kFile:
                ScanLibraryFile(state, path);
                break;
            case REntryKind::kFolderLink:
            case REntryKind::kOther:
                break;
        }
    }
}

}  // namespace

void ScanPlugInLibrary(RPtrList& list, const RString& path, HMODULE library, RFourCharCode kind) {
    // The unset elements are zero and end the string: 0x38424946 gives "_8BIF" and its NUL.
    char kindType[6] = {'_'};
    for (int i = 0; i < 4; ++i) kindType[1 + i] = static_cast<char>(kind.code >> (24 - 8 * i));
    RString255 prefix;
    FetchListString(prefix, kStartupMessageList, kPlugInStartupLine);
    // The counter is wider than an id: a 16-bit one would wrap from 0xFFFF to 0 and never end the
    // loop.
    for (std::uint32_t n = 1; n <= 0xFFFF; ++n) {
        const auto id = static_cast<std::uint16_t>(n);
        RPlugInResources found;
        found.information = FindModuleResource(library, kInformationType, id, found.informationSize);
        // The first gap ends the library: with ids 1, 2 and 4 present, 4 is not read.
        if (!found.information) break;
        std::size_t markerSize = 0;
        // The marker is only noted; a module without it is still parsed.
        found.marker = FindModuleResource(library, kMarkerType, id, markerSize) != nullptr;
        found.kind = FindModuleResource(library, kindType, id, found.kindSize);
        if (!found.kind) continue;
        std::unique_ptr<PlugInRecord> record = ParsePlugInModule(path, kind, id, found);
        if (!record) continue;
        RString255 line(prefix);
        line.Append(record->KindName());
        seam::ShowStartupMessage(kPlugInStartupLine, line);
        // The local pointer lets go only after Append has returned, so a record that could not be
        // added still has an owner to delete it.
        list.Append(record.get());
        record.release();
    }
}

void ScanPlugInFolder(RPtrList& list, const RString& folderPath, RFourCharCode kind) {
    RScanState state{list, kind, {}};
    ScanFolder(state, folderPath, 0);
}
