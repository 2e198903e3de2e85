/*
 * Keeps named definitions (gradients, patterns, strokes) in lists sorted by name, picks the one a
 * document should use, and loads and saves the gradient and pattern lists as library files. An
 * item belongs to one document or, with owner 0, is shared; Add admits a name once per owner.
 * Lookups walk the list through First and Next, which share one cursor and one filter per store,
 * so a Find or Add during a walk disturbs it. A library is saved only after Load, and text the
 * reader could not parse is written back behind the entries.
 */
#include "drawing/model/named_store.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/library_file.h"
#include "core/rstring.h"
#include "drawing/geom/device_range.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"

namespace {

constexpr std::size_t kCapacityStep = 20;

// The cast is needed: tolower is undefined for negative values other than EOF, and a character
// outside ASCII is negative where char is signed.
int Fold(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// A key carrying only a name, for lookups by name.
class NameKey final : public NamedDef {
public:
    // The name is not copied and must outlive the key. A key serves only as the argument of Find
    // and never enters a store.
    explicit NameKey(const char* name) : name_(name) {}
    std::unique_ptr<NamedDef> Clone() const override { return nullptr; }
    const char* GetName() const override { return name_; }
    bool IsUsedBy(const GraphComp&) const override { return false; }

private:
    const char* name_ = nullptr;
};

constexpr char kDefaultGradientName[] = "White To Black";

// The default gradient of an empty library.
std::unique_ptr<GradDef> MakeWhiteToBlack() {
    std::unique_ptr<PaintColor[]> colors(new PaintColor[2]);
    std::unique_ptr<GradientStop[]> stops(new GradientStop[2]);
    colors[0] = PaintColor::FromRGB(255, 255, 255);
    colors[1] = PaintColor::FromRGB(0, 0, 0);
    stops[0] = GradientStop{0.0f, 0.5f};
    stops[1] = GradientStop{1.0f, 0.5f};
    std::unique_ptr<GradDef> gradient(new GradDef(0, 2, std::move(colors), std::move(stops)));
    // A name that could not be copied would leave the gradient anonymous
    // ("noname"), saved so and read back so at every later start.
    gradient->SetName(kDefaultGradientName);
    if (!gradient->GetName() || std::strcmp(gradient->GetName(), kDefaultGradientName) != 0)
        RaiseError(kErrNoMemory, 0);
    return gradient;
}

StrokeStore gStrokeStoreObject;

}  // namespace

GradientStore* gGradientStore = nullptr;
PatternStore* gPatternStore = nullptr;
// Points at a static object that the start and finish functions below clear but do not replace, so
// they use it without a nil check.
StrokeStore* gStrokeStore = &gStrokeStoreObject;

// ---- NamedDef

void NamedDef::DefaultUpdateUser(ViewTransform* view, GraphComp& component) {
    seam::InvalidateArea(view, component.GetDeviceBounds(view), false);
}

void NamedDef::UpdateUserInvalidating(ViewTransform* view, GraphComp& component) {
    component.InvalidateBounds();
    DefaultUpdateUser(view, component);
}

// Sign convention: positive when the first name sorts earlier, the reverse of strcmp. "Blue"
// against "Red" gives 'r' - 'b' = 16. A name that ends first sorts later, so "Blue 2" stands
// before "Blue" in a store. Nil counts as the empty name. Add and Find both depend on this order.
std::int32_t StringCompareNoCase(const char* first, const char* second) {
    if (!first) first = "";
    if (!second) second = "";
    for (;; ++first, ++second) {
        if (*first == '\0' && *second == '\0') return 0;
        if (*first == '\0') return -1;
        if (*second == '\0') return 1;
        const int a = Fold(*first);
        const int b = Fold(*second);
        if (a != b) return b - a;
    }
}

// ---- NamedStore

NamedStore::NamedStore(const char* fileName) {
    bool ok = true;
    fileName_ = CopyCText(fileName, ok);  // no name when the copy fails
}

NamedStore::~NamedStore() { FreeItems(); }

RStream& NamedStore::Read(RStream& stream, DocumentId) { return stream; }
RStream& NamedStore::Write(RStream& stream, DocumentId) { return stream; }

// The list is emptied before the items are deleted, so code run by an item's destructor finds an
// empty store and no dangling pointers.
void NamedStore::FreeItems() {
    std::vector<NamedDef*> items;
    items.swap(items_);
    cursor_ = 0;
    for (NamedDef* item : items) delete item;
}

// Reserves up to the next multiple of the step once the list is full: 0 items give room for 20, 20
// items give room for 40.
void NamedStore::Grow() {
    if (items_.size() < items_.capacity()) return;
    items_.reserve((items_.size() / kCapacityStep + 1) * kCapacityStep);
}

// Gives memory back only when more than one whole step is spare, so that adding and removing
// around a limit does not reallocate each time. With 19 items the wanted room is 20: a capacity of
// 40 stays, one of 60 is cut to 20.
void NamedStore::Shrink() {
    const std::size_t wanted = (items_.size() / kCapacityStep + 1) * kCapacityStep;
    if (items_.capacity() > wanted + kCapacityStep) {
        std::vector<NamedDef*> smaller;
        smaller.reserve(wanted);
        smaller.assign(items_.begin(), items_.end());
        items_.swap(smaller);
    }
}

// A nil or unknown existing item puts the new one at the end. The caller answers for the sort
// order; nothing is checked here.
void NamedStore::InsertBefore(const NamedDef* existing, NamedDef* item) {
    Grow();
    std::size_t at = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == existing) {
            at = i;
            break;
        }
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
    // The cursor is the index of the next item to visit. Shifting it with the items keeps a walk
    // from visiting one twice.
    if (static_cast<std::int32_t>(at) <= cursor_) ++cursor_;
}

// Only takes the pointer out of the list; the item is not deleted and is the caller's from then
// on. An unknown item changes nothing.
void NamedStore::Remove(const NamedDef* item) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] != item) continue;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        if (static_cast<std::int32_t>(i) < cursor_) --cursor_;
        Shrink();
        return;
    }
}

// On true the store owns the item, on false it still belongs to the caller. The owner must be set
// before the call, because it decides both the lookup and the duplicate test.
bool NamedStore::Add(NamedDef* item) {
    if (!item) return false;
    const NamedDef* found = Find(*item, item->owner);
    // Find may answer with a shared or foreign item of the same name, so the owners are compared:
    // a document may have its own "Sky" beside the shared one.
    if (found && found->owner == item->owner) return false;
    const NamedDef* before = nullptr;
    for (NamedDef* e : items_) {
        // Stops at the first entry that sorts at or after the new name. Equal names thus end up
        // side by side, which Next needs to treat them as one run.
        if (StringCompareNoCase(e->GetName(), item->GetName()) <= 0) {
            before = e;
            break;
        }
    }
    InsertBefore(before, item);
    return true;
}

// Ownership passes only after the insertion succeeded; a refused item is deleted on return, so the
// caller must not keep a raw pointer to it.
NamedDef* NamedStore::Add(std::unique_ptr<NamedDef> item) {
    if (!item || !Add(item.get())) return nullptr;
    return item.release();
}

NamedDef* NamedStore::First(DocumentId document) {
    cursor_ = 0;
    filter_ = document;
    return Next();
}

// Answers one item for each run of equal names: the filter document's own, else the shared one,
// else the first of the run. With "Sky" owned by 7, 0 and 9, a walk for 9 gets its own and a walk
// for 4 the shared one. Without the shared one, 4 would get an item of another document, so
// callers that care must test the owner.
NamedDef* NamedStore::Next() {
    const auto count = static_cast<std::int32_t>(items_.size());
    if (cursor_ < 0 || cursor_ >= count) return nullptr;
    const std::int32_t start = cursor_;
    const char* name = items_[static_cast<std::size_t>(start)]->GetName();
    std::int32_t end = start + 1;
    while (end < count && StringCompareNoCase(items_[static_cast<std::size_t>(end)]->GetName(), name) == 0) ++end;
    NamedDef* own = nullptr;
    NamedDef* shared = nullptr;
    for (std::int32_t i = start; i < end; ++i) {
        NamedDef* item = items_[static_cast<std::size_t>(i)];
        if (!own && item->owner == filter_) own = item;
        if (!shared && item->owner == 0) shared = item;
    }
    // The cursor jumps over the whole run, so the passed-over namesakes do not come up later in
    // the walk.
    cursor_ = end;
    if (own) return own;
    if (shared) return shared;
    return items_[static_cast<std::size_t>(start)];
}

// Restarts the store's walk, so it must not be called between First and Next of another loop. The
// answer can belong to another document when neither an own nor a shared item has the name.
NamedDef* NamedStore::Find(const NamedDef& key, DocumentId document) {
    for (NamedDef* item = First(document); item; item = Next()) {
        const std::int32_t order = StringCompareNoCase(item->GetName(), key.GetName());
        if (order == 0) return item;
        // The list is sorted, so once an entry sorts after the key the name cannot follow.
        if (order < 0) return nullptr;
    }
    return nullptr;
}

NamedDef* NamedStore::FindName(const char* name, DocumentId document) {
    const NameKey key(name);
    return Find(key, document);
}

// Document 0 means the current document here, unlike in FindName, where it asks for the shared
// items. The cast gives nil if the item found is no gradient.
GradDef* NamedStore::FindGradDef(const char* name, DocumentId document) {
    if (!name) return nullptr;
    if (document == 0) document = seam::CurrentDocumentId();
    return dynamic_cast<GradDef*>(FindName(name, document));
}

PatDef* NamedStore::FindPatDef(const char* name, DocumentId document) {
    if (!name) return nullptr;
    if (document == 0) document = seam::CurrentDocumentId();
    return dynamic_cast<PatDef*>(FindName(name, document));
}

// Finds what a document may use in place of an item owned by another document: its own item of
// that name, else a shared one, made by cloning if there is none. Only names are compared, so a
// namesake with different contents is taken as it is. If no clone can be made, the foreign item
// itself comes back.
NamedDef* NamedStore::FindOrCopyShared(NamedDef* item, DocumentId document) {
    if (!item || item->owner == 0 || item->owner == document) return item;
    NamedDef* found = Find(*item, document);
    if (found && found->owner == document) return found;
    std::unique_ptr<NamedDef> copy = item->Clone();
    if (!copy) return item;
    copy->owner = 0;
    NamedDef* added = Add(std::move(copy));
    // A shared item of that name already there: that one is the shared copy.
    return added ? added : (found && found->owner == 0 ? found : item);
}

// The list is rebuilt without the document's items before any of them is deleted, so it never
// holds a deleted pointer. Whatever still refers to these items must be gone by then.
void NamedStore::RemoveDocument(DocumentId document) {
    std::vector<NamedDef*> kept;
    std::vector<NamedDef*> gone;
    for (NamedDef* item : items_) (item->owner == document ? gone : kept).push_back(item);
    items_.swap(kept);
    cursor_ = 0;
    Shrink();
    for (NamedDef* item : gone) delete item;
}

void NamedStore::Purge() {
    std::vector<NamedDef*> kept;
    std::vector<NamedDef*> gone;
    for (NamedDef* item : items_) (item->IsWritten() ? gone : kept).push_back(item);
    items_.swap(kept);
    cursor_ = 0;
    Shrink();
    for (NamedDef* item : gone) delete item;
}

void NamedStore::ClearMarks() {
    for (NamedDef* item : items_) item->ClearWritten();
}

void NamedStore::WriteEntries(RStream&, DocumentId) {}

// The line with the single dot is the end mark at which both readers stop.
RStream& NamedStore::WriteEntriesAndEnd(RStream& stream, DocumentId document) {
    if (stream.HasError()) return stream;
    WriteEntries(stream, document);
    stream.WriteCString(".");
    stream.WriteCString("\n");
    return stream;
}

void NamedStore::WriteLibrary(RStream& stream) {
    if (stream.HasError()) return;
    if (unreadTail_.empty()) {
        WriteEntriesAndEnd(stream, 0);
        return;
    }
    WriteEntries(stream, 0);
    // The unread rest begins with the entry that stopped the reader and carries its own end.
    stream.Write(unreadTail_.data(), static_cast<std::int32_t>(unreadTail_.size()));
}

// The readers set pendingEntry_ to the offset of each entry before parsing it and to -1 once it is
// dealt with. A value of 0 or more after Read thus marks where the unread text starts. If the
// second of three entries, at offset 120, is damaged, the first is stored and everything from 120
// on, the third included, goes to unreadTail_.
void NamedStore::Load() {
    if (!HasLibraryFormat() || !fileName_ || fileName_[0] == '\0') return;
    loaded_ = true;
    unreadTail_.clear();
    pendingEntry_ = -1;
    fileReadFailure_ = ReadLibraryFile(fileName_.get(), [&] {
        RunOnLibraryFile(fileName_.get(), RStream::kModeRead, kFileStreamBufferSize, [&](RStream& stream) {
            // A bad entry stops the reader; running out of memory is a failure of the read.
            RGuarded([&] { Read(stream, 0); },
                     [&](RFailureFrame& frame) {
                         if (frame.error == kErrNoMemory) RaiseError(frame.error, frame.message);
                     });
            if (pendingEntry_ < 0) return;
            // Keep the text from the unreadable entry on, so that a save writes it back.
            stream.Seek(pendingEntry_, 0);
            char buffer[4096];
            for (;;) {
                stream.Read(buffer, sizeof buffer);
                const std::int32_t n = stream.LastCount();
                if (n > 0) unreadTail_.append(buffer, static_cast<std::size_t>(n));
                if (n <= 0 || stream.AtEnd()) break;
            }
        });
    });
    pendingEntry_ = -1;
}

// A store that was never loaded writes nothing, since its list says nothing about what the file
// holds.
void NamedStore::SaveOrRaise() {
    if (!HasLibraryFormat() || !fileName_ || fileName_[0] == '\0' || !loaded_) return;
    SaveLibraryFile(fileName_.get(), fileReadFailure_, [&](const char* newFile) {
        RunOnLibraryFile(newFile, RStream::kModeWrite, kFileStreamBufferSize, [&](RStream& stream) {
            WriteLibrary(stream);
            // Turns an error merely recorded in the stream into a raised one, so that an
            // incomplete file does not pass as a finished save.
            if (stream.HasError()) RaiseError(kErrIO, 0);
        });
    });
}

// Reports a failure instead of passing it on, because the store destructors call this and nothing
// may escape from them.
void NamedStore::Save() {
    RGuarded([&] { SaveOrRaise(); },
             [&](RFailureFrame& frame) {
                 std::fprintf(stderr, "Library %s not saved (error %d); the old file is kept\n",
                              fileName_ ? fileName_.get() : "", frame.error);
             });
}

// ---- The gradient store

GradientStore::~GradientStore() {
    // The save has to happen here and not in the base destructor: by then this class's
    // WriteEntries is no longer reachable. FreeItems comes after it, or an empty library would be
    // written.
    Save();
    FreeItems();
}

RStream& GradientStore::Read(RStream& stream, DocumentId document) { return ReadGradientStore(*this, stream, document); }

RStream& GradientStore::Write(RStream& stream, DocumentId document) {
    return WriteGradientStore(*this, stream, document);
}

void GradientStore::WriteEntries(RStream& stream, DocumentId document) {
    for (NamedDef* item = First(document); item; item = Next()) {
        // Next falls back to items of other documents, which must not be written. A library save
        // passes 0 and so writes shared items only; a document gets its own and the shared ones,
        // its own winning where names match.
        if (item->owner != document && item->owner != 0) continue;
        stream.WriteCString("Gradation");
        stream.WriteCString("\n");
        static_cast<GradDef*>(item)->Write(stream);
    }
}

RStream& WriteGradientStore(GradientStore& store, RStream& stream, DocumentId document) {
    return store.WriteEntriesAndEnd(stream, document);
}

// Errors raised while parsing are not caught here, unlike in ReadPatternStore; during a library
// load the guard in Load takes them.
RStream& ReadGradientStore(GradientStore& store, RStream& stream, DocumentId document) {
    while (!stream.HasError()) {
        std::int32_t entryStart = -1;
        RTryCatch([&] { entryStart = stream.Tell(); });
        store.pendingEntry_ = entryStart;
        char word[24] = {};
        stream.ReadWord(word, sizeof word);
        if (std::strcmp(word, "Gradation") != 0) {
            // The end mark, or the end of the data: nothing is left unread.
            if (std::strcmp(word, ".") == 0 || (word[0] == '\0' && stream.AtEnd())) store.pendingEntry_ = -1;
            break;
        }
        std::unique_ptr<GradDef> gradient(new GradDef());
        // A damaged entry ends the reading like a stream error (and is kept for the save).
        if (!gradient->Read(stream) || stream.HasError()) break;
        // Set before the lookup and Add, which tell duplicates apart by owner.
        gradient->owner = document;
        const NamedDef* found = store.Find(*gradient, document);
        // A document's gradient is dropped when a shared one of that name exists and the document
        // has none of its own yet; the shared one then serves. Among equal names of one owner Add
        // keeps the first read.
        if (!(found && document != 0 && found->owner == 0)) store.Add(std::unique_ptr<NamedDef>(std::move(gradient)));
        // Also reached for a dropped duplicate: it was read in full, so it is not kept as unread
        // text.
        store.pendingEntry_ = -1;
    }
    // Only a library read to its end that held nothing gets the default: one
    // that stopped at an entry keeps that entry's text, and its file never held
    // the default.
    if (store.Count() == 0 && !stream.HasError() && store.pendingEntry_ < 0)
        store.Add(std::unique_ptr<NamedDef>(MakeWhiteToBlack()));
    return stream;
}

// ---- The pattern and stroke stores, the globals

PatternStore::~PatternStore() {
    Save();
    FreeItems();
}

RStream& PatternStore::Read(RStream& stream, DocumentId document) { return ReadPatternStore(*this, stream, document); }

RStream& PatternStore::Write(RStream& stream, DocumentId document) {
    return WritePatternStore(*this, stream, document);
}

void PatternStore::WriteEntries(RStream& stream, DocumentId document) {
    for (NamedDef* item = First(document); item; item = Next()) {
        if (item->owner != document && item->owner != 0) continue;
        if (PatDef* pattern = dynamic_cast<PatDef*>(item)) pattern->Write(stream);
    }
}

RStream& WritePatternStore(PatternStore& store, RStream& stream, DocumentId document) {
    return store.WriteEntriesAndEnd(stream, document);
}

RStream& ReadPatternStore(PatternStore& store, RStream& stream, DocumentId document) {
    RGuarded(
        [&] {
            while (!stream.HasError()) {
                const char c = stream.SkipBlanks();
                // The end mark, or the end of the data: nothing is left unread.
                if (c == '.' || (c == 0 && stream.AtEnd())) {
                    store.pendingEntry_ = -1;
                    break;
                }
                if (c == 0) break;
                // The character was taken only to test for the end; the header reader needs it
                // back as the start of the entry.
                stream.Unread(c);
                // An entry begins at its first character (the blanks before it
                // end the entry before).
                std::int32_t entryStart = -1;
                RTryCatch([&] { entryStart = stream.Tell(); });
                store.pendingEntry_ = entryStart;
                // The header is read apart from the rest because its type code decides whether a
                // pattern follows, and the pattern is then built from it.
                GraphAttr header;
                header.ReadHeader(stream);
                // Anything but a pattern definition stops the reading (and is kept).
                if (header.typeCode != comptype::kPatternDef || stream.HasError()) break;
                auto pattern = std::make_unique<PatDef>(header);
                pattern->Read(stream);
                if (stream.HasError()) break;
                pattern->owner = document;
                const NamedDef* found = store.Find(*pattern, document);
                if (!(found && document != 0 && found->owner == 0))
                    store.Add(std::unique_ptr<NamedDef>(std::move(pattern)));
                store.pendingEntry_ = -1;
            }
        },
        [&](RFailureFrame& frame) {
            // Running out of memory is a failure of the read; a damaged
            // entry only ends it (its text is kept).
            if (frame.error == kErrNoMemory) RaiseError(frame.error, frame.message);
            DebugTrace(frame.error, 1, 0, 0, "FBSTORE2", 444);
        });
    return stream;
}

// Replaces definitions owned by other documents with ones the view's document may use, so that the
// attributes do not point at items that vanish with RemoveDocument of the other document. Only the
// paint kinds in force are looked at.
void AddCopiesFor(ViewTransform* view, GraphAttr& a) {
    const DocumentId document = seam::ViewDocumentId(view);
    if (a.FillKind() == GraphAttr::kFillPattern && a.fill.pattern && gPatternStore)
        a.SetFillPattern(dynamic_cast<PatDef*>(gPatternStore->FindOrCopyShared(a.fill.pattern, document)));
    // Anonymous gradients are left alone, since the stores find items by name.
    if (a.FillKind() == GraphAttr::kFillGradient && a.fill.gradient && gGradientStore && !a.fill.gradient->IsAnonymous())
        a.SetFillGradient(dynamic_cast<GradDef*>(gGradientStore->FindOrCopyShared(a.fill.gradient, document)));
    if (a.StrokeKind() == GraphAttr::kStrokeGradient && a.stroke.gradient && gGradientStore &&
        !a.stroke.gradient->IsAnonymous())
        a.SetStrokeGradient(dynamic_cast<GradDef*>(gGradientStore->FindOrCopyShared(a.stroke.gradient, document)));
    if (const MapDefn* mapping = a.StrokeMapping(); mapping && gStrokeStore)
        a.SetStroke(AsStrokeDefinition(gStrokeStore->FindOrCopyShared(mapping->strokeDef, document)));
}

// Strokes have no save here; the store is simply emptied.
StrokeStore::~StrokeStore() { Clear(); }

ReleaseStorelessGradientsFn gReleaseStorelessGradients = nullptr;

void StartDefinitionStores(const char* gradientFile, const char* patternFile) {
    // The new stores are made before the old ones go, so that a failure leaves
    // the globals as they were; each old store saves itself before its file is
    // read again (a store that never loaded saves nothing).
    std::unique_ptr<GradientStore> gradients(new GradientStore(gradientFile));
    std::unique_ptr<PatternStore> patterns(new PatternStore(patternFile));
    delete gGradientStore;
    gGradientStore = gradients.release();
    gGradientStore->Load();
    delete gPatternStore;
    gPatternStore = patterns.release();
    gPatternStore->Load();
}

// Deleting the gradient and pattern stores saves them first. The globals are set to nil so that
// AddCopiesFor and ClearAllDefinitionMarks skip them afterwards, while the static stroke store is
// only emptied and stays usable.
void FinishDefinitionStores() {
    delete gGradientStore;
    gGradientStore = nullptr;
    delete gPatternStore;
    gPatternStore = nullptr;
    gStrokeStore->Clear();
    if (gReleaseStorelessGradients) gReleaseStorelessGradients();
}

void ClearAllDefinitionMarks() {
    if (gPatternStore) gPatternStore->ClearMarks();
    if (gGradientStore) gGradientStore->ClearMarks();
    gStrokeStore->ClearMarks();
}
