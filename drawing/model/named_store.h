// Named definitions (gradients, patterns, Flexbone stroke definitions) and
// the program-wide stores that share them by name.
//
// A NamedDef belongs to one open document (owner = its identifier) or to all
// of them (owner 0, shared). A store owns its items and keeps them in the
// order StringCompareNoCase gives; lookups answer, per name, the document's
// own item, else a shared one, else any.
//
// The writer of component lists uses the written mark: it clears the marks
// of all three stores (ClearAllDefinitionMarks) before a document's
// definitions are written, and marks each definition as it writes it, so
// each one is written once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GraphComp;
class GradDef;
class GraphAttr;
class PatDef;
class RStream;
class ViewTransform;

using DocumentId = std::uintptr_t;  // 0: shared by all documents

class NamedDef {
public:
    static constexpr std::uint32_t kWrittenMark = 1;

    NamedDef() = default;
    NamedDef(const NamedDef&) = delete;
    NamedDef& operator=(const NamedDef&) = delete;
    virtual ~NamedDef() = default;

    // A new copy (owner 0, unmarked); nil when it cannot be made.
    virtual std::unique_ptr<NamedDef> Clone() const = 0;
    // Its name, or nil.
    virtual const char* GetName() const = 0;
    // The component's attributes use this definition.
    virtual bool IsUsedBy(const GraphComp& component) const = 0;
    // Brings a component that uses the definition up to date after a change.
    virtual void UpdateUser(ViewTransform* view, GraphComp& component) { DefaultUpdateUser(view, component); }

    // Invalidates the component's device bounds in the view.
    static void DefaultUpdateUser(ViewTransform* view, GraphComp& component);
    // Drops the component's cached bounds first, then as the default.
    static void UpdateUserInvalidating(ViewTransform* view, GraphComp& component);

    bool IsWritten() const { return (markFlags & kWrittenMark) != 0; }
    void MarkWritten() { markFlags |= kWrittenMark; }
    void ClearWritten() { markFlags &= ~kWrittenMark; }

    DocumentId owner = 0;
    std::uint32_t markFlags = 0;
};

// Compares without regard to (ASCII) letter case: at the first differing
// character the second text's character minus the first's; when one text ends
// first, -1 if the first ended, 1 if the second did. Nil counts as "".
std::int32_t StringCompareNoCase(const char* first, const char* second);

class NamedStore {
public:
    explicit NamedStore(const char* fileName);
    NamedStore(const NamedStore&) = delete;
    NamedStore& operator=(const NamedStore&) = delete;
    // Deletes every item.
    virtual ~NamedStore();

    // The store's text form; the base reads and writes nothing.
    virtual RStream& Read(RStream& stream, DocumentId document);
    virtual RStream& Write(RStream& stream, DocumentId document);
    // Deletes every item the document owns.
    virtual void RemoveDocument(DocumentId document);
    // Deletes every marked item.
    virtual void Purge();

    // Takes the item in name order and answers true; false (the caller keeps
    // the item) when an item of that name and owner is there already.
    bool Add(NamedDef* item);
    // Adds with ownership: answers the item now held by the store, or nil
    // (the item deleted) when the name and owner clash.
    NamedDef* Add(std::unique_ptr<NamedDef> item);
    void InsertBefore(const NamedDef* existing, NamedDef* item);
    // Takes the item out without deleting it (the caller owns it then).
    void Remove(const NamedDef* item);

    // One item per name, in store order: the document's own, else a shared
    // one, else the first of the run.
    NamedDef* First(DocumentId document);
    NamedDef* Next();

    // The item of the name as First/Next yield it for the document, or nil.
    // Check the owner of the result when the document's own item is needed.
    NamedDef* Find(const NamedDef& key, DocumentId document);
    NamedDef* FindName(const char* name, DocumentId document);
    // As FindName; nil name gives nil; document 0 is the current editing
    // view's document (seam::CurrentDocumentId).
    GradDef* FindGradDef(const char* name, DocumentId document);
    PatDef* FindPatDef(const char* name, DocumentId document);

    // The item itself when it is shared or the document's; else the
    // document's item of that name; else a shared copy, added.
    NamedDef* FindOrCopyShared(NamedDef* item, DocumentId document);

    void ClearMarks();
    // Deletes every item.
    void FreeItems();

    // Reads the library file (Read(stream, 0)) by the rule of library files
    // (core/library_file.h): a bad entry stops the reading and the text from it
    // on is kept; any other failure (a file call, memory) is reported and kept
    // (FileReadFailure), the store keeping what was read. No file: nothing.
    void Load();
    // Writes the library file through SaveFileSafely; raises on failure (the
    // old file stays), and raises the read failure instead of writing when
    // the file could not be read. Stores without a library format, and stores
    // that never loaded their file, write nothing.
    void SaveOrRaise();
    // As SaveOrRaise, a failure logged and swallowed.
    void Save();
    // The entries of the document and ".", nothing when the stream already
    // failed (the text of Write for stores with a library form).
    RStream& WriteEntriesAndEnd(RStream& stream, DocumentId document);

    const char* FileName() const { return fileName_.get(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    NamedDef* At(std::int32_t index) const { return items_[static_cast<std::size_t>(index)]; }
    // The text of the library file from its first entry that could not be
    // read on (empty when it was read to its end); written back on save.
    const std::string& UnreadTail() const { return unreadTail_; }
    // The failure that kept Load from reading the file (0: read, or not there).
    std::int16_t FileReadFailure() const { return fileReadFailure_; }

protected:
    // Whether the store has a library text form (Load and Save do nothing without).
    virtual bool HasLibraryFormat() const { return false; }
    // The library file's contents: the shared entries, then the unread rest
    // of the file (which carries its own end) or ".".
    virtual void WriteLibrary(RStream& stream);
    // The entries of the document (its own and the shared ones) in store
    // order; the base has no text form.
    virtual void WriteEntries(RStream& stream, DocumentId document);

    void Grow();
    void Shrink();

    // Set by a reader at the start of each entry and cleared once the entry
    // is in (or the end mark read): where an unreadable entry begins.
    std::int32_t pendingEntry_ = -1;
    std::string unreadTail_;

private:
    std::unique_ptr<char[]> fileName_;
    bool loaded_ = false;
    std::int16_t fileReadFailure_ = 0;
    DocumentId filter_ = 0;
    std::vector<NamedDef*> items_;
    std::int32_t cursor_ = 0;
};

inline constexpr const char* kGradientLibraryFileName = "grad.txt";
inline constexpr const char* kPatternLibraryFileName = "pattern.txt";

// The gradient library: "Gradation" entries of GradDef text, ended by ".".
class GradientStore final : public NamedStore {
public:
    explicit GradientStore(const char* fileName) : NamedStore(fileName) {}
    // Saves to the library file, then frees the items.
    ~GradientStore() override;
    RStream& Read(RStream& stream, DocumentId document) override;
    RStream& Write(RStream& stream, DocumentId document) override;

protected:
    bool HasLibraryFormat() const override { return true; }
    void WriteEntries(RStream& stream, DocumentId document) override;

private:
    friend RStream& ReadGradientStore(GradientStore& store, RStream& stream, DocumentId document);
};

RStream& ReadGradientStore(GradientStore& store, RStream& stream, DocumentId document);
RStream& WriteGradientStore(GradientStore& store, RStream& stream, DocumentId document);

// The pattern library: pattern definitions written as components (header
// and body), ended by ".".
class PatternStore final : public NamedStore {
public:
    explicit PatternStore(const char* fileName) : NamedStore(fileName) {}
    // Saves to the library file, then frees the items.
    ~PatternStore() override;
    RStream& Read(RStream& stream, DocumentId document) override;
    RStream& Write(RStream& stream, DocumentId document) override;

protected:
    bool HasLibraryFormat() const override { return true; }
    void WriteEntries(RStream& stream, DocumentId document) override;

private:
    friend RStream& ReadPatternStore(PatternStore& store, RStream& stream, DocumentId document);
};

RStream& ReadPatternStore(PatternStore& store, RStream& stream, DocumentId document);
RStream& WritePatternStore(PatternStore& store, RStream& stream, DocumentId document);

// Stroke definitions, which come from stroke files: no library file.
class StrokeStore final : public NamedStore {
public:
    StrokeStore() : NamedStore(nullptr) {}
    ~StrokeStore() override;
    // Deletes every item; the two words of the clients go with them (the
    // last saved definition would point at a deleted item).
    void Clear() {
        FreeItems();
        missingStrokeReported = false;
        lastSavedDefinition = nullptr;
    }

    // A missing stroke was already reported (reset by the component reader).
    bool missingStrokeReported = false;
    // The definition the last save of a stroke file found.
    NamedDef* lastSavedDefinition = nullptr;
};

extern GradientStore* gGradientStore;
extern PatternStore* gPatternStore;
extern StrokeStore* gStrokeStore;

// Creates the gradient store with its library file and loads it, then the
// pattern store likewise (the stroke store is there from program start).
void StartDefinitionStores(const char* gradientFile, const char* patternFile);
// Destroys the gradient and pattern stores (each saves itself first),
// clears the stroke store and frees the gradients of no store.
void FinishDefinitionStores();

// Frees the gradients that belong to no store (an object's own, kept by the
// text format). The text format sets it when it keeps the first one, so the
// stores need not know the format; nil until then.
using ReleaseStorelessGradientsFn = void (*)();
extern ReleaseStorelessGradientsFn gReleaseStorelessGradients;
// Clears the written marks of the three stores (those that exist).
void ClearAllDefinitionMarks();

// When an editing view becomes active: the pattern of a pattern fill, the
// gradients of a gradient fill and stroke and the stroke definition of a
// Flexbone stroke in the editor's attributes are each made the view
// document's own or a shared one (FindOrCopyShared) and set again.
void AddCopiesFor(ViewTransform* view, GraphAttr& editorAttributes);
