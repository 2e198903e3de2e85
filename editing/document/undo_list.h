// UndoList: a document's ring of the last actions, each a chain of records
// that say how to put objects back, and the redo list that undoing fills.
//
// The editing view names the next action (SetAction), then every change is
// recorded before (or, for insertions, after) it happens (Record); the first
// record after the naming opens a new entry and the following ones join it.
// Undo takes the newest entry out of the ring, records each record's inverse
// in the other list (the redo list, made by the first undo) and carries the
// records out from the newest to the oldest. Redo is the redo list's Undo, so
// one operation serves both directions.
//
// Ownership: a record owns what only it holds: the object it took out of the
// document (kinds 2 and 8, the group of 8 without its children), the copy of
// kinds 9 and 11 and its saved values. An undo step that puts an object back
// into a list, or hands a copy to the inverse record, gives up its claim, so
// freeing a record never frees what the document or another record holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/transform_store.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"

class ViewTransform;

// The record kinds (drawing's undokind:: names those the list operations
// record; the others come from the editing commands and tools).
namespace undorec {
constexpr std::uint16_t kAdded = 1;           // object was added: removed again
constexpr std::uint16_t kRemoved = 2;         // object was removed: put back after its predecessor
constexpr std::uint16_t kAttributes = 3;      // attributes will change: a copy
constexpr std::uint16_t kTransform = 4;       // transform will change: copies of it and the base
constexpr std::uint16_t kPlace = 5;           // will move inside its list: its predecessor
constexpr std::uint16_t kTakenOut = 6;        // will be taken out of its list: put back, not removed
constexpr std::uint16_t kAppended = 7;        // was appended: collected into the holding list
constexpr std::uint16_t kDissolved = 8;       // group will be removed: takes the holding list back
constexpr std::uint16_t kSnapshot = 9;        // will change in any way: a full copy
constexpr std::uint16_t kAmend = 10;          // the newest entry's oldest snapshot becomes a removal
constexpr std::uint16_t kGivenSnapshot = 11;  // as 9, the copy given by the caller
constexpr std::uint16_t kAttributes2 = 12;    // as 3
constexpr std::uint16_t kFirstDependent = 13;
constexpr std::uint16_t kNextDependent = 14;
constexpr std::uint16_t kMaster = 15;         // 15, 16 and 17: the master
constexpr std::uint16_t kCloneMaster = 16;
constexpr std::uint16_t kMaster3 = 17;
constexpr std::uint16_t kGrouped = 18;        // group was made: removed, children released
constexpr std::uint16_t kNodes = 20;          // path's nodes will change: a copy
constexpr std::uint16_t kGradientVector = 21;
constexpr std::uint16_t kTextLayout = 22;
constexpr std::uint16_t kGradient = 23;       // a gradient definition will change: a copy
constexpr std::uint16_t kWidthProfile = 27;
constexpr std::uint16_t kMarker = 28;         // nothing; the undo reports no list
}  // namespace undorec

// The action names of the Edit menu: 0 is the empty text, 1 "Cut" ... 72
// "Drag Text".
constexpr std::uint16_t kUndoActionCount = 73;
// The name of an action; the empty text for 0 and kUndoActionCount or more.
const char* UndoActionText(std::uint16_t action);

// The layout fields of a text that kind 22 saves.
struct TextLayoutFields {
    std::int32_t position[4] = {-1, -1, -1, -1};
    double pathOffset = -1.0;
    std::uint32_t reserved[2] = {0, 0};
    std::uint16_t layoutFlags = 0;
};

// One record: the record of a ring slot (always the newest of its entry) or
// a heap record chained to it through `older`.
struct UndoEntry {
    static constexpr std::uint16_t kMore = 0x8000;  // an older record follows
    static constexpr std::uint16_t kKindMask = 0x7FFF;

    UndoEntry() = default;
    // A move hands every claim over: the source is left zeroed.
    UndoEntry(UndoEntry&& other) noexcept { TakeFrom(other); }
    UndoEntry& operator=(UndoEntry&& other) noexcept;
    UndoEntry(const UndoEntry&) = delete;
    UndoEntry& operator=(const UndoEntry&) = delete;
    ~UndoEntry() { FreeContents(); }

    std::uint16_t Kind() const { return kind & kKindMask; }
    bool HasOlder() const { return (kind & kMore) != 0; }
    // The list copy of the entry this slot record heads, and its replacement
    // (the old one freed).
    const CompList* ListCopy() const;
    void SetListCopy(std::unique_ptr<CompList> list);
    // Frees what the record owns and zeroes it.
    void FreeContents();
    // Frees and deletes every chained record, then frees this one's contents.
    void FreeChain();

    std::uint16_t kind = 0;
    UndoEntry* older = nullptr;           // with kMore: the next older record
    std::unique_ptr<CompList> listCopy;   // the slot record's: the entry's list
    GraphComp* object = nullptr;
    GraphComp** headSlot = nullptr;       // the chain that held the object
    GradDef* definition = nullptr;        // kind 23's object
    // Kinds 2, 5-8: the predecessor; 13 the first dependent; 14 the next
    // dependent; 15-17 the master; 9 and 11 the copy.
    GraphComp* link = nullptr;
    // Kinds 2 and 8: the record owns `object`; 9 and 11: it owns `link`.
    bool owns = false;
    std::unique_ptr<GraphAttr> attributes;  // 3, 12
    TransformHandle transform;              // 4
    TransformHandle baseTransform;          // 4, when hasBase
    bool hasBase = false;
    bool hasNodes = false;                  // 20: nodes and counts below
    std::vector<PathPoint> nodes;
    std::vector<std::int32_t> segmentCounts;
    bool hasGradientVector = false;         // 21
    float gradientVector[6] = {};
    TextLayoutFields layout;                // 22
    std::unique_ptr<GradDef> definitionCopy;  // 23
    std::vector<WidthPair> widths;          // 27 (empty: no profile)

private:
    void TakeFrom(UndoEntry& other) noexcept;
};

class UndoList {
public:
    // levels + 1 slots; a list whose arrays cannot be had has no slots and
    // records nothing.
    explicit UndoList(std::int32_t levels);
    ~UndoList();
    UndoList(const UndoList&) = delete;
    UndoList& operator=(const UndoList&) = delete;

    // On a document's list the redo list is cleared and freed first; then
    // every entry from the tail to the head and both arrays. The list has no
    // slots afterwards.
    void Clear();
    void SetAction(std::uint16_t action) { pending_ = action; }
    // Records one change of the object, which lies in `list` at any depth of
    // groups and texts. keepRedo is 0 for the user's edits (they end the
    // redo list) and 1 for the inverses an undo records. value is kind 11's
    // copy, which the list then owns. Answers whether it recorded (an
    // amendment by kind 10 counts); a refusal alerts and changes no entry.
    bool Record(std::uint16_t kind, GraphComp* object, const CompList& list, int keepRedo,
                GraphComp* value = nullptr);
    // Kind 23: a gradient definition will change.
    bool RecordDefinition(GradDef* definition, const CompList& list, int keepRedo);
    // Undoes the newest entry (see the header). rect receives the union of the
    // changed device areas, changed 1 when the picture changed, -1 when there
    // was nothing to undo. With noRedo nothing is recorded in the other list.
    // Answers the current list (its last brought up to date), or an empty
    // handle after a kind-28 record or when there was nothing to undo.
    CompList Undo(ViewTransform* view, CompList* current, DeviceRect& rect, int& changed, bool noRedo);
    // The redo list's Undo; "Nothing to Redo" without one; nothing on a redo
    // list.
    CompList Redo(ViewTransform* view, CompList* current, DeviceRect& rect, int& changed);

    const char* UndoActionName() const;
    const char* RedoActionName() const;

    bool IsRedoList() const { return redo_ != 0; }
    std::int32_t SlotCount() const { return slots_; }
    bool Empty() const { return tail_ == head_; }
    // Entries held (at most the levels).
    std::int32_t EntryCount() const;
    UndoList* OtherList() const { return other_; }
    // The two position words a tool keeps (Tool::RememberUndoState): the head
    // slot and the count of entries ever committed, so a caller can tell
    // that the newest entry is the one it just recorded.
    std::int32_t HeadSlot() const { return head_; }
    std::int32_t CommitCount() const { return static_cast<std::int32_t>(commits_ & 0x7FFFFFFFu); }
    // The newest entry's slot record (nil when empty), for inspection.
    const UndoEntry* Newest() const;
    std::uint16_t NewestAction() const;

private:
    bool RecordImpl(std::uint16_t kind, GraphComp* object, GradDef* definition, const CompList& list, int keepRedo,
                    GraphComp* value);
    // Fills the saved values of a kind; false (alerted) when it cannot.
    bool SaveValues(UndoEntry& record, GraphComp* predecessor, GraphComp* value);
    void DropRedoList();
    // Whether a kind-2 record of the newest entry took the object (or the
    // group holding it) out of the document.
    bool RemovedByNewestEntry(GraphComp* object) const;
    GraphComp** HoldingChain(const CompList& list, GraphComp* object);
    std::int32_t Prev(std::int32_t slot) const { return slot == 0 ? slots_ - 1 : slot - 1; }
    std::int32_t Next(std::int32_t slot) const { return slot + 1 == slots_ ? 0 : slot + 1; }

    std::int32_t redo_ = 0;
    std::int32_t slots_ = 0;
    std::int32_t tail_ = 0;
    std::int32_t head_ = 0;
    std::unique_ptr<UndoEntry[]> entries_;
    std::unique_ptr<std::uint16_t[]> actions_;
    // A document's list: its redo list (owned); a redo list: the document's.
    UndoList* other_ = nullptr;
    std::uint16_t pending_ = 0;
    std::uint32_t commits_ = 0;
    // The chains of the levels HoldingChain searches (kept for their room).
    std::vector<GraphComp**> levelScratch_;
    std::vector<GraphComp**> belowScratch_;
};
