// TKestrinDocument: the framework document of every drawing. It owns the
// drawing core's DocInfo (layers, objects, paper, undo list; the program's
// own text format) and joins its windows to it through folders, one folder a
// window, chained from the first. A document whose DocInfo has kind 33 is a
// stroke page: it edits one Flexbone stroke definition.
//
// The change state is the DocInfo's modified flag. The program's own types
// (TKestrinApplication::IsOwnFileType) are read and written by the DocInfo;
// every other type goes through the format dispatcher, which fails with
// -30001 until the formats' dispatcher is wired in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "drawing/model/comp_list.h"
#include "formats/import/import_builder.h"
#include "framework/documents/printable_document.h"

class DocInfo;
class Folder;
class RStream;
class RWindow;
class TDrawingSink;
class TEditingView;
class TProgressTask;
class StrkDefComp;

inline constexpr std::int16_t kDrawingWindowView = 1001;
inline constexpr std::int16_t kStrokePageWindowView = 1000;
inline constexpr std::int16_t kStrokeWidthDialogView = 1030;
inline constexpr std::int32_t kCommandNewView = 1163;
inline constexpr std::int32_t kCommandExportImage = 1020;
inline constexpr std::int32_t kCommandExportAnimation = 1021;
// The untitled stroke page's name (STR# 1060 item 1) and the export's
// progress title (STR# 1200 item 3).
inline constexpr std::int16_t kStrokeNameList = 1060;
inline constexpr std::int16_t kExportTextsList = 1200;
// A foreign file type while the format dispatcher is not there.
inline constexpr std::int16_t kErrNoFormatDispatcher = -30001;

class TKestrinDocument : public RPrintableDocument {
public:
    // A drawing for the file (taken over; nil: untitled) and type; its
    // DocInfo named after the file, with "Layer 1" unless the kind has bit
    // 0x2000 or 0x4000.
    TKestrinDocument(RFile* file, RFourCharCode type, std::int32_t kind);
    // A stroke page: the DocInfo from the file's name (no layer), else the
    // stroke-page DocInfo of the definition, else none.
    TKestrinDocument(RFile* file, StrkDefComp* definition);
    ~TKestrinDocument() override;

    DocInfo* GetDocInfo() const { return docInfo_; }
    Folder*& FirstFolder() { return firstFolder_; }
    bool IsStrokePage() const;

    // ---- RDocument.
    void ProcessSetupMenus() override;
    bool ProcessMenuCommand(std::int32_t number) override;
    void ShowWindows(bool keepHidden) override;
    void MakeUntitledName(RString& name) override;
    std::int32_t GetChangeCount() override;
    void SetChangeCount(std::int32_t count) override;
    void Save(std::int32_t command) override;
    void Close() override;
    void Revert() override;
    // One window: the document's name; several: each window's title.
    void AddToWindowMenu(std::int16_t menuId) override;

    // ---- RPrintableDocument.
    bool IsExportType(std::int32_t, RFourCharCode type) override { return NeedsConversion(type); }
    bool IsImportType(RFourCharCode type) override { return NeedsConversion(type); }
    bool HandlesFileDirectly(bool, RFourCharCode type) override { return NeedsConversion(type); }
    void DocumentSaved(const RString& fileName) override;
    void GetFileTypes(std::int32_t purpose, RFileTypeList* list) override;
    // A stroke page asks its default width (View 1030, 'WIDT') in phase 1 and
    // answers 0; a drawing answers the framework's 3.
    std::int16_t SaveDialogOptions(std::int16_t phase, std::intptr_t, std::intptr_t, std::intptr_t) override;
    // WriteDocument and ReadDocument: the whole stream.
    void WritePageSetup(RStream& stream, RFourCharCode type, bool isCopy) override;
    void ReadPageSetup(RStream& stream, RFourCharCode type, std::int32_t flag) override;
    // ExportDocument and ImportDocument: a foreign type's file.
    void WriteFile(RFile& file, RFourCharCode type) override;
    void ReadFile(RFile& file, RFourCharCode type) override;

    // True when the type is not one of the program's own.
    bool NeedsConversion(RFourCharCode type);
    // Window k of n (1-based, in folder order) is titled "name [k]"; one
    // window takes the name.
    void RetitleWindows();
    // Walks the objects into the sink under a progress task titled so; the
    // task ends (and goes) on every way out.
    void ExportWithProgress(const RString& title, TDrawingSink& sink);
    // The same around any walk into a sink (the export of a file runs
    // through ExportDocument).
    void ExportWithProgress(const RString& title, const std::function<void()>& walk);
    // Where an import puts what it reads: the document's view, or the document.
    TImportTarget ImportTargetOfDocument();
    // The document's windows in folder order (the window list's order).
    std::int32_t DrawingWindowCount();
    RWindow* DrawingWindowAt(std::int32_t index);

    // A stroke file's name without its first ".fbs" (in any letter case)
    // and what follows: "Twist.fbs.bak" and "Twist.FBS" name "Twist".
    static std::string StrokeNameOfFile(const char* fileName);
    // The untitled stroke counter (1 at start).
    static std::int16_t& UntitledStrokeCounter();
    // The id of the DocInfo the last destructor deleted (0: none), for the
    // drawing core's clean-up at the next activation.
    static std::uintptr_t& LastDeletedDocumentId();

private:
    // The busy state and cursor around a body that reads or writes; the
    // current view saved into the first folder before and restored after.
    template <class Body>
    void Busy(bool saveView, Body body);
    // The stroke page's DocInfo is the definition's; nil for a drawing.
    StrkDefComp* StrokeDefinition() const;

    DocInfo* docInfo_ = nullptr;
    Folder* firstFolder_ = nullptr;
    // The document's top-level list for an import without a view.
    CompList importList_;
};

// The progress task of the running export (nil when none).
extern TProgressTask* gExportProgress;
