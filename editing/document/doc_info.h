// DocInfo: the content of one drawing (its paper, its chain of layers and
// objects, its undo list, name and modified flag) and the top level of the
// document file, four keyword sections around the object text format.
//
// A document is owned by the shell's drawing document (owner) or, with no
// owner, by the folders of an editing view that show it (untitled scratch
// pages); several folders may show one document. There is no virtual
// destructor: an owner empties a document with Clear, then frees it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/core/ed_state.h"

class GraphComp;
class GroupComp;
class RStream;
class StrkDefComp;
class TKestrinDocument;
class UndoList;

// The document type code of drawing documents.
inline constexpr char kDocumentTypeCode[] = "KtFi";

class DocInfo final {
public:
    // Kinds.
    static constexpr std::int32_t kDrawing = 0;
    static constexpr std::int32_t kStrokeDefinition = 33;
    // The byte after the name's terminator of a document that is no
    // untitled page; untitled numbers are 0-127.
    static constexpr std::uint8_t kNoUntitledNumber = 0xFF;

    // The shared defaults, then with defaultLayer one layer "Layer 1" as the
    // only object. The name is copied (nil stays nil; when the copy cannot be
    // had the name is nil and the document is made all the same).
    DocInfo(const char* name, bool defaultLayer);
    // An untitled page's document: the shared defaults, no objects, an empty
    // name carrying the number (its low byte).
    explicit DocInfo(std::int32_t untitledNumber);
    // A stroke definition's document (stroke_document.cpp), which owns the
    // definition from here on: kind 33, a page of 100 points on its long
    // side by the definition's aspect ratio, the objects read from the
    // definition's saved stroke document (its "DOCINFO" part) or copied from
    // its art onto the page, the pages from the first art path's anchors.
    // Nil alerts "DocInfo::null strkdef!" (an empty drawing); a definition
    // without art alerts "Bad Stroke Definition" and one that cannot be
    // copied "Not Enough Memory." (both named "_BadStrk_", nothing to edit).
    explicit DocInfo(StrkDefComp* definition);
    DocInfo(const DocInfo&) = delete;
    DocInfo& operator=(const DocInfo&) = delete;
    // Frees what Clear frees, for an owner that did not clear first.
    ~DocInfo();

    // Owner nil, kind 0, no objects; the orientation, then the paper, from
    // the options (PaperOrientation; PaperType, or PaperW and PaperH for type
    // 0); modified 0; a new undo list of Undolevel levels; no stroke pages.
    void InitDefaults();

    // ---- Paper. Both setters mark the document modified.
    // 0 or 1 is stored (the sizes stay); anything else alerts "Invalid
    // orientation." and changes nothing.
    void SetOrientation(std::int32_t newOrientation);
    // A fixed type and its sizes in the present orientation; 0 is ignored.
    void SetPaperType(std::int32_t type);
    // Type 0 with its sizes; another type alerts "Invalidate PaperType with
    // Size" and changes nothing.
    void SetPaperSize(std::int32_t type, double width, double height);

    // Frees the name, every object, the undo list and a stroke-definition
    // document's art group, stroke definition and stroke pages.
    void Clear();
    // Exchanges every field of content with the other document (the folders
    // showing each object stay with it).
    void SwapContents(DocInfo& other);

    // ---- Stroke pages (stroke_document.cpp). Each does nothing on a
    // document that is not a stroke definition's (kind 33 with its
    // definition) or has no objects. Parameters are kept in 0.01..100; two
    // pages may not share one (fuzzy zero at 5e12).
    // A page of parameter p: every path stores the current page's shape,
    // gains an anchor at p (interpolated; a path of fewer than two shapes
    // gets them at 1 and 2) and shows it; the new page is current. Below
    // 0.01 alerts "Bad Shape Parameter", a taken parameter "Shape
    // Parameters Too Close"; above 100 it is 100.
    void InsertStrokePage(double p);
    // New Stroke Page: 10 with fewer than two pages, else the mean of the
    // last two (of the first two when that mean meets one of them).
    void AddStrokePageBetween();
    // Copy Stroke Page: the page index is not used.
    void AddStrokePageAt(std::int32_t pageIndex, double p);
    // The current page's parameter (two pages or more), with the checks of
    // InsertStrokePage.
    void SetStrokePageParameter(double p);
    // Two pages: no pages left; more: the current one goes, the one after it
    // (the new last when it was the last) current.
    void RemoveStrokePage();
    // Another page (two pages or more, in range, not the current one) shown.
    void SelectStrokePage(std::int32_t index);
    // The page list from the first object's anchors (after an undo or redo).
    void SyncStrokePages();
    // Whether this is a stroke definition's document with its definition.
    bool IsStrokeDocument() const { return kind == kStrokeDefinition && strokeDefinition != nullptr; }

    // ---- The file. Each takes and answers the stream.
    // SETTING, LOCALDEF, OBJECTLIST and DEPENDENCY, lines ended by LF. A
    // failure of the stream unwinds to the caller.
    virtual RStream& Write(RStream& stream);
    // The sectioned form, the "%V" form or the oldest form; see doc_info.cpp.
    virtual RStream& Read(RStream& stream);
    // "Orientation: ", "SizeType: " and "FrameSize: " lines.
    virtual RStream& WriteSettings(RStream& stream);
    // Key lines up to the next "%"; values stored as read.
    virtual RStream& ReadSettings(RStream& stream);

    // The untitled number of an untitled page's document (an empty name
    // whose following byte is 0-127), else -1.
    std::int32_t UntitledNumber() const;
    const char* Name() const { return name_.get(); }
    // A copy of the name (nil clears it); false, name unchanged, when the
    // copy cannot be had.
    bool SetName(const char* newName);
    // The identifier the named stores know this document by.
    std::uintptr_t Id() const { return reinterpret_cast<std::uintptr_t>(this); }

    // ---- Fields.
    double paperWidth = 0.0;
    double paperHeight = 0.0;
    std::int32_t paperType = 0;
    std::int32_t orientation = 0;
    // Stroke-definition documents only: the definition edited and the group
    // of its art, both owned.
    StrkDefComp* strokeDefinition = nullptr;
    GroupComp* artGroup = nullptr;
    // The head of the chain of layers, in stacking order; owned.
    GraphComp* objects = nullptr;
    // Owned; nil when none could be made.
    UndoList* undoList = nullptr;
    std::vector<double> strokePageParameters;
    std::int32_t strokePageCount = 0;
    std::int32_t currentStrokePage = 0;
    std::int32_t kind = kDrawing;
    // The shell's drawing document, not owned; nil for scratch pages and
    // the clipboard file's document.
    TKestrinDocument* owner = nullptr;
    // 1 after a change, 0 after a complete read.
    std::int32_t modified = 0;
    // Set when the last read could not read every section: the document is
    // then also modified, and its file must not be overwritten by a plain
    // Save (the shell asks for a new name).
    bool readIncomplete = false;
    // What the oldest form's header carried for the view that shows the
    // document (grid spacing, "show paper", duplicate transform).
    LegacyHeaderSettings legacySettings;
    // How many folders show this object (not part of its content: not
    // exchanged); a document no drawing document owns is freed by the last.
    std::int32_t folderLinks = 0;

private:
    RStream& ReadSectioned(RStream& stream);
    RStream& ReadVersioned(RStream& stream);
    RStream& ReadOldest(RStream& stream);
    void FreeUndoList();

    // The name with its terminator; nil allowed.
    std::unique_ptr<char[]> name_;
    // The byte after the terminator: an untitled number or kNoUntitledNumber.
    std::uint8_t nameMark_ = kNoUntitledNumber;
};
