// Reading and writing stroke files, their file names and the stroke folder's
// lookup.
#include "drawing/format/stroke_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/safe_save.h"
#include "core/stream.h"
#include "drawing/format/definitions.h"
#include "drawing/format/object_header.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"

namespace seam {
// Moves stroke definitions between files and the stroke store. Loading finds a path, parses the
// file under a failure guard and hands the new definition to the store, or keeps an equal one
// already there. Saving goes the other way: the store takes the content first, then the file is
// written from the store's item. Two function-local statics link the calls: a stack of paths being
// read, which stops recursion, and a set of loaded paths, which decides whether a save may reuse a
// stored path. The function pointers here are replaceable hooks, preset to the defaults in this
// namespace and below.
StrokeFolderPathFn StrokeFolderPath = DefaultStrokeFolderPath;
FindStrokeFileFn FindStrokeFile = DefaultFindStrokeFile;
ViewHasDocumentFn ViewHasDocument = DefaultViewHasDocument;
WriteDocInfoFn WriteDocInfo = DefaultWriteDocInfo;
UpdateDefinitionUsersFn UpdateDefinitionUsers = DefaultUpdateDefinitionUsers;

const char* DefaultStrokeFolderPath() { return nullptr; }
bool DefaultViewHasDocument(ViewTransform*) { return false; }
void DefaultWriteDocInfo(RStream&, ViewTransform*) {}
void DefaultUpdateDefinitionUsers(NamedDef&) {}
}  // namespace seam

namespace {

// A stroke file's art may apply strokes of other files, each loaded as it is
// read; a file that (through others) names itself is refused while it is
// being read, and the chain of files open at once is bounded.
constexpr std::size_t kMaxNestedStrokeFiles = 16;

// Used as a stack by ReadStrokeFileAt; nested loads reach the same vector.
std::vector<std::string>& FilesBeingRead() {
    static std::vector<std::string> open;
    return open;
}

// The paths of the stroke files read: the only stored paths a save writes to
// (any other stored path could name a file that is not a stroke file).
std::set<std::string>& StrokeFilesRead() {
    // Only LoadStrokeFromFile adds to this set; reloading art or saving does not.
    static std::set<std::string> read;
    return read;
}

// Only the text is folded to upper case, so `ending` must be given in upper case. With n of 0 the
// length test returns before `text` is touched, which lets StrokeFileName pass a null name.
bool EndsWithNoCase(const char* text, std::size_t n, const char* ending) {
    const std::size_t e = std::strlen(ending);
    if (n < e) return false;
    for (std::size_t i = 0; i < e; ++i)
        if (std::toupper(static_cast<unsigned char>(text[n - e + i])) != ending[i]) return false;
    return true;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Skips the preview block that follows the name line: c1 and c2 are its
// first two characters, `afterName` where it starts.
void SkipPreview(RStream& stream, char c1, char c2, std::int32_t afterName) {
    if (c1 == 'B' && c2 == 'M') {
        // The block is counted from the end of the name line, not from the "BM" already consumed:
        // with afterName at 11 the definition starts at 46145.
        stream.Seek(afterName + kStrokeFileBmpPreviewSize, 0);
    } else if (c1 == 'E' && c2 == 'M') {
        // Read to the "%sum" line; a block without one ends at the end of
        // the data (and the definition then fails to read).
        char line[kStrokeFileLineSize + 1];
        while (!stream.AtEnd() && !stream.HasError()) {
            line[0] = '\0';
            stream.ReadUntil(line, kStrokeFileLineSize, '\n');
            if (std::strncmp(line, "%sum", 4) == 0) break;
        }
    } else {
        // Put back in reverse order, so the next read gives c1 and then c2. A zero character
        // stands for nothing read and is not put back.
        if (c2 != 0) stream.Unread(c2);
        if (c1 != 0) stream.Unread(c1);
    }
}

std::unique_ptr<StrkDefComp> ReadStrokeFileRaising(RStream& stream) {
    WordLimitScope limit(stream, kFormatWordLimit);
    std::string lineName;
    std::int32_t afterName = 0;
    char c1 = stream.SkipBlanks();
    char c2 = stream.ReadChar();
    // The second character tells a name line from a component header, which begins with "%T".
    // Without a name line, both characters go on to SkipPreview as they are.
    if (c1 == '%' && c2 == 'F') {
        char line[kStrokeFileLineSize + 1] = {};
        stream.ReadUntil(line, kStrokeFileLineSize, '\n');
        // The line read so far holds "BS:" and the name.
        if (std::strncmp(line, "BS:", 3) == 0) lineName = line + 3;
        while (!lineName.empty() && (lineName.back() == '\r' || lineName.back() == '\n')) lineName.pop_back();
        // Taken before the blanks are skipped, since the size of a BMP block is counted from here.
        afterName = stream.Tell();
        c1 = stream.SkipBlanks();
        c2 = stream.ReadChar();
    }
    SkipPreview(stream, c1, c2, afterName);
    GraphAttr header;
    header.ReadHeader(stream);
    if (comptype::WithoutStrokedBit(header.typeCode) != comptype::kStrokeDef) return nullptr;
    auto definition = std::make_unique<StrkDefComp>(header);
    definition->Read(stream);
    if (stream.HasError()) return nullptr;
    // The body's own name wins; the name line fills in only when the body's is null or empty.
    if (!lineName.empty() && (!definition->GetName() || !*definition->GetName())) definition->SetName(lineName.c_str());
    return definition;
}

// The definition of the stroke file at the path, or nil.
std::unique_ptr<StrkDefComp> ReadStrokeFileAt(const std::string& path) {
    auto& open = FilesBeingRead();
    // A refused path returns before the push, so the pop below matches only paths that were
    // pushed.
    if (open.size() >= kMaxNestedStrokeFiles || std::find(open.begin(), open.end(), path) != open.end())
        return nullptr;
    open.push_back(path);
    std::unique_ptr<StrkDefComp> definition;
    // A failure raised while opening, parsing or closing ends in the handler, which drops a
    // half-read definition; control then still reaches the pop.
    RGuarded(
        [&] {
            RFileStream stream(path.c_str(), RStream::kModeRead | RStream::kModeNoCreate, kStrokeFileReadBuffer);
            definition = ReadStrokeFileRaising(stream);
            stream.Close();
        },
        [&](RFailureFrame&) { definition.reset(); });
    open.pop_back();
    return definition;
}

// Leaves out of a name what a plain file name may not hold.
bool KeptInFileName(unsigned char c) {
    // This test also keeps a NUL from strchr, which would find it at the end of the list and so
    // count it as a match.
    if (c < 0x20 || c == 0x7f) return false;
    return !std::strchr("/\\:*?\"<>|", c);
}

}  // namespace

StrkDefComp* StrokeLibrary::LoadStroke(StrokeStore& store, const char* name, const char* path) {
    return LoadStrokeFile(store, name, path);
}

std::unique_ptr<StrkDefComp> ReadStrokeFile(RStream& stream) {
    std::unique_ptr<StrkDefComp> definition;
    RGuarded([&] { definition = ReadStrokeFileRaising(stream); }, [&](RFailureFrame&) { definition.reset(); });
    return definition;
}

StrkDefComp* LoadStrokeFromFile(StrokeStore& store, const char* name, const char* path, StrkDefComp* clashing) {
    // Only a null path leads to a search by name; an empty one ends at the next test.
    const std::string file = path ? std::string(path) : seam::FindStrokeFile(name);
    if (file.empty()) return nullptr;
    std::unique_ptr<StrkDefComp> definition = ReadStrokeFileAt(file);
    if (!definition) return nullptr;
    // Recorded before the clash is settled, so that whichever definition is answered can later be
    // saved to this file.
    StrokeFilesRead().insert(file);
    // With equal content the definition just read is dropped, and pointers to the stored one stay
    // valid.
    if (clashing && clashing->SameDefinition(*definition)) {
        clashing->SetFileName(file.c_str());
        return clashing;
    }
    definition->SetFileName(file.c_str());
    definition->owner = seam::CurrentDocumentId();
    // Renamed before it enters the store, so the new item does not go in under the clashing name.
    if (clashing) RenameClashingStroke(store, *definition);
    return AsStrokeDefinition(store.Add(std::unique_ptr<NamedDef>(definition.release())));
}

bool ReloadStrokeArt(StrkDefComp& definition) {
    if (!definition.FileName()) return false;
    std::unique_ptr<StrkDefComp> read = ReadStrokeFileAt(definition.FileName());
    if (!read || !read->Art()) return false;
    // `read` and its art are destroyed on return, so the definition needs a copy of its own. Until
    // SetArt, each failure leaves the definition as it was.
    std::unique_ptr<GraphComp> art = read->Art()->Duplicate(0.0);
    if (!art) return false;
    definition.SetArt(static_cast<GroupComp*>(art.release()));
    return true;
}

std::int32_t RenameClashingStroke(StrokeStore& store, StrkDefComp& definition) {
    const std::string old = definition.GetName() ? definition.GetName() : "";
    const DocumentId document = seam::CurrentDocumentId();
    std::string renamed = old;
    // At least one "_" is added, even if the old name is free: "Brush" becomes "_Brush", or
    // "__Brush" when that is taken. SaveStrokeFile writes no file for such a name.
    do {
        renamed.insert(renamed.begin(), '_');
    } while (store.FindName(renamed.c_str(), document));
    definition.SetName(renamed.c_str());
    AlertMsg("%s is already defined, This stroke will be renamed as %s", old.c_str(), renamed.c_str());
    return 1;
}

void StrokeFileName(char* out, const char* name) {
    struct Slot {
        std::int32_t priority = 0;
        std::size_t position = 0;
        char c = 0;
    };
    Slot slots[8];
    std::size_t n = name ? std::strlen(name) : 0;
    if (EndsWithNoCase(name, n, ".FBS")) n -= 4;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        // A slot gives way only to a strictly higher priority, so 255 is never displaced; once
        // eight slots hold 255, further characters are dropped.
        std::int32_t p = 0;
        if (c >= '0' && c <= '9') p = 255;
        else if (c >= 'A' && c <= 'Z') p = i == 0 ? 255 : (std::strchr("AEIOU", c) ? 1 : 254);
        else continue;
        // The lowest-priority slot below p; of equals, the latest character
        // (empty slots come first, in order).
        Slot* chosen = nullptr;
        // For "Watercolor" the first eight letters fill the slots. The second "o" finds no slot
        // below 1 and is dropped; the last "r" (254) replaces the first "o", the latest of the
        // vowels, giving "WATERCLR.FBS".
        for (Slot& s : slots) {
            if (s.priority >= p) continue;
            if (!chosen || s.priority < chosen->priority) chosen = &s;
            else if (s.priority == chosen->priority && s.priority != 0 && s.position > chosen->position)
                chosen = &s;
        }
        if (chosen) *chosen = Slot{p, i, c};
    }
    // A replacement lands in whichever slot it won, so name order has to be restored here; empty
    // slots go last and become the "_" padding.
    std::stable_sort(std::begin(slots), std::end(slots), [](const Slot& a, const Slot& b) {
        if ((a.priority == 0) != (b.priority == 0)) return b.priority == 0;
        return a.priority != 0 && a.position < b.position;
    });
    std::int32_t k = 0;
    for (const Slot& s : slots) out[k++] = s.priority ? s.c : '_';
    // Eight characters and these five bytes, NUL included, fill kStrokeFileNameSize exactly.
    std::memcpy(out + k, ".FBS", 5);
}

std::string StrokeFileStem(const char* name) {
    std::string stem;
    for (const char* p = name ? name : ""; *p; ++p)
        if (KeptInFileName(static_cast<unsigned char>(*p))) stem += *p;
    const std::size_t lead = stem.find_first_not_of(". ");
    stem.erase(0, lead == std::string::npos ? stem.size() : lead);
    // Cut before the trailing trim, because the cut itself can leave a blank or dot at the end.
    if (stem.size() > kMaxStrokeFileStem) stem.resize(kMaxStrokeFileStem);
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
    if (stem.empty()) {
        char file[kStrokeFileNameSize];
        StrokeFileName(file, name);
        stem.assign(file, 8);
    }
    return stem;
}

std::string seam::DefaultFindStrokeFile(const char* name) {
    const char* folder = seam::StrokeFolderPath();
    if (!name || !folder || !*folder) return {};
    char shortName[kStrokeFileNameSize];
    StrokeFileName(shortName, name);
    const std::string wanted[2] = {StrokeFileStem(name) + ".fbs", shortName};
    std::error_code error;
    // The whole folder is searched for the long name before the short one is tried, so a long
    // match wins whatever the directory order.
    for (const std::string& want : wanted) {
        std::filesystem::directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            if (SameNoCase(it->path().filename().string(), want)) return it->path().string();
        }
    }
    return {};
}

std::int32_t SaveStrokeFile(StrokeStore& store, StrkDefComp& d, ViewTransform* view) {
    StrkDefComp* found = AsStrokeDefinition(store.FindName(d.GetName(), d.owner));
    store.lastSavedDefinition = found;
    // Copied before the store's item is touched, since `d` may be that very item.
    auto copy = std::make_unique<StrkDefComp>(d);
    StrkDefComp* target = found;
    if (!found) {
        target = AsStrokeDefinition(store.Add(std::unique_ptr<NamedDef>(copy.release())));
        if (!target) return -1;
    } else {
        // The found definition takes the content in place, so every object
        // that points to it keeps pointing to it; the old content goes with
        // the copy.
        found->SwapFields(*copy);
        copy.reset();
        seam::UpdateDefinitionUsers(*found);
    }
    const char* name = target->GetName();
    // The store already holds the new content at this point; a -1 from here means only that no
    // file was written.
    if (!name || !*name || name[0] == '_') return -1;

    std::string path;
    if (target->FileName() && StrokeFilesRead().count(target->FileName())) {
        path = target->FileName();
    } else {
        const char* folder = seam::StrokeFolderPath();
        // The folder is joined as it stands, so it must end with a separator.
        path = std::string(folder ? folder : "") + StrokeFileStem(name) + ".fbs";
    }
    bool opened = false;
    const std::int16_t error = RTryCatch([&] {
        SaveFileSafely(path.c_str(), [&](const char* newFile) {
            RFileStream stream(newFile, RStream::kModeWrite, kFileStreamBufferSize);
            opened = true;
            // Name line, preview, definition: ReadStrokeFileRaising expects this order.
            stream.WriteCString("%FBS:");
            stream.WriteCString(name);
            stream.WriteCString("\n");
            DrawStrokePreview(stream, *target);
            target->Write(stream);
            if (view && seam::ViewHasDocument(view)) {
                const PathComp* first = target->Art() ? dynamic_cast<PathComp*>(target->Art()->firstChild) : nullptr;
                if (!(first && first->IsMultiAnchor())) {
                    stream.WriteCString("%%DOCINFO\n");
                    seam::WriteDocInfo(stream, view);
                }
            }
            // Turns an error merely noted by the stream into a raised one, so that the save fails
            // instead of being taken as complete.
            if (stream.HasError()) RaiseError(kErrIO, 0);
            stream.Close();
        });
    });
    if (error == 0) return 0;
    if (!opened)
        AlertMsg("Failed to open %s. Stroke %s not saved.", path.c_str(), name);
    else
        AlertMsg("Failed to save stroke %s...", name);
    return -1;
}
