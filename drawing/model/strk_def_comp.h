// StrkDefComp: the box that defines a Flexbone stroke. A rectangle that owns
// the example art (a group) the stroke engine bends along every path the
// stroke is applied to, the frame transform from the definition's unit space
// onto the box, the stroke's parameters, its name and the stroke file it came
// from. It is also a named definition, kept in the stroke store.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/error_codes.h"
#include "core/failure_frames.h"

#include "drawing/model/named_store.h"
#include "drawing/model/rect_comp.h"

class GroupComp;
class PathComp;
struct StrokeCaptureDocument;

namespace seam {
// Reloads the art of a definition from its stroke file (answers whether it
// did). Until the stroke files can be read nothing is installed, and a
// definition never gives up art that nothing could bring back.
using ReloadStrokeArtFn = bool (*)(class StrkDefComp& definition);
extern ReloadStrokeArtFn ReloadStrokeArtSlot;
}  // namespace seam

class StrkDefComp : public RectComp, public NamedDef {
public:
    static constexpr float kDefaultWidth = 10.0f;
    static constexpr float kDefaultParameter = 2.0f;

    // The box, attributes and transform as a rectangle; the art a new group
    // of the chain (nil: no art); owner 0, unmarked, identity frame; no name,
    // no file; width 10, parameter 2.
    StrkDefComp(float x0, float y0, float x1, float y1, GraphComp* artChain, const GraphAttr* attributes,
                const TransformHandle* transform);
    // A definition built on a header's attributes, to read its body into
    // (no art).
    explicit StrkDefComp(const GraphAttr& header);
    // Everything but the engine's tables and the links; the art duplicated;
    // owner and written mark kept. A name or file name that cannot be copied
    // is left nil.
    StrkDefComp(const StrkDefComp& other);
    ~StrkDefComp() override;

    // ---- NamedDef ----
    std::unique_ptr<NamedDef> Clone() const override;
    const char* GetName() const override { return name_.get(); }
    // The component's attributes apply this stroke.
    bool IsUsedBy(const GraphComp& component) const override;
    void UpdateUser(ViewTransform* view, GraphComp& component) override;

    // ---- GraphComp ----
    std::size_t Size() const override { return sizeof(StrkDefComp); }
    void SwapContents(GraphComp& other) override;
    // The rectangle's body, then the name line, the frame transform, the
    // width line, the hash marker and the art.
    RStream& Write(RStream& stream) override;
    RStream& Read(RStream& stream) override;
    // The rectangle's bounds; a named definition then gives up its art when
    // it can be reloaded (seam::ReloadStrokeArtSlot).
    void ComputeBounds() override;
    // Mode bit 0: the box's edges, its middle line and its quarter line.
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    void DebugPrint() override;
    // The box's own definitions, then those its art uses (a box in a
    // document's list needs them to read back).
    RStream& WriteDefinitions(RStream& stream, DocumentId document) override;
    void MarkDefinitions(DocumentId document) override;

    // SameStrokeDefinition (pat_def.h) of the two.
    bool SameDefinition(const StrkDefComp& other) const;
    // Exchanges the stroke-definition parts of the two (box, bounds,
    // transform, attributes, owner and mark, frame transform, parameters and
    // tables, name, file name, art), so that each part keeps one owner; list
    // links and ids stay.
    void SwapFields(StrkDefComp& other);
    void DeleteArt();
    // Copies (nil clears); the old text stays when the copy cannot be made.
    void SetName(const char* name);
    void SetFileName(const char* fileName);
    const char* FileName() const { return fileName_.get(); }
    GroupComp* Art() const { return art_; }

    // The Flexbone engine's driver (strokes/stroke_engine.cpp): the art
    // bent along the path, a new chain of result paths (owned by the caller)
    // or nil. depth: the nesting depth of the path's stroke; level: the
    // quality level (2, 8, 64 by zoom, 128 final); index and part: index
    // mode (FindArtPart), nil otherwise.
    GraphComp* MapOntoPath(PathComp& path, std::uint16_t depth, std::int32_t level, std::int32_t* index,
                           GraphComp** part);
    // The art component whose mapping makes result path n of the path
    // (counted from 0 in chain order, from 1 on a dashed path), or nil.
    GraphComp* FindArtPart(PathComp& path, std::int32_t n);
    // Takes the group (the old art deleted).
    void SetArt(GroupComp* art);

    // The art captured from a document (strokes/stroke_capture.h): the
    // objects selected or lying in the box, through the inverse of the box
    // transform; the box becomes the unit square, the frame the box
    // transform. Nothing on a stroke page or without a transform; "Bad
    // Stroke Name" without a name.
    void CaptureArt(StrokeCaptureDocument& document, const TransformHandle* boxTransform, float aspect);
    // The paths of a stroke page become the art (expanded strokes with
    // `expand`), the box and aspect follow the page's paper, and the
    // definition is saved to its stroke file when it has art.
    void CommitStrokePage(StrokeCaptureDocument& page, bool expand);
    // The art tiled over the paths (strokes/hatch.h) by the layout, gain the
    // darkness gain of the widths: a new chain of open paths, each in the
    // space of the path it was cut from, or nil.
    GraphComp* HatchPaths(ViewTransform* view, std::int32_t count, PathComp** paths, std::int32_t layout,
                          double gain);

    TransformHandle frameTransform;
    // The engine's tables: never copied or written; cleared when read.
    std::unique_ptr<std::uint8_t[]> parameterTable;
    std::int32_t parameterCount = 0;
    void* parameterAux = nullptr;
    std::int32_t mode = 0;
    std::uint32_t reservedWord = 0;
    float aspect = 0.0f;
    float aspectAsRead = 0.0f;
    float parameter = kDefaultParameter;
    float width = kDefaultWidth;
    std::uint32_t unusedWord = 0;
    // 0: written as "#".
    std::uint32_t hashFlag = 0;

protected:
    // The base part's fields that SwapFields leaves: the flags but the bounds
    // bit, the first dependent and the id.
    void SwapBasePartsLeftBySwapFields(StrkDefComp& other);

private:
    std::unique_ptr<char[]> fileName_;
    std::unique_ptr<char[]> name_;
    GroupComp* art_ = nullptr;
};

// A copy of a definition made shared (owner 0, unmarked); nil when memory
// runs out (other failures are raised).
template <class Definition>
std::unique_ptr<NamedDef> CloneShared(const Definition& definition) {
    std::unique_ptr<Definition> copy;
    RGuarded([&] { copy = std::make_unique<Definition>(definition); },
             [&](RFailureFrame& frame) {
                 if (frame.error != kErrNoMemory) RaiseError(frame.error, frame.message);
             });
    if (!copy) return nullptr;
    copy->owner = 0;
    copy->markFlags = 0;
    return copy;
}

// A component's transform lent out for one drawing: the component draws
// under another transform meanwhile and gets its own back (bounds dropped)
// on every way out.
class TransformLoan {
public:
    explicit TransformLoan(GraphComp& component) : component_(component), own_(std::move(component.transform)) {}
    ~TransformLoan() {
        component_.transform = std::move(own_);
        component_.InvalidateBounds();
    }
    TransformLoan(const TransformLoan&) = delete;
    TransformLoan& operator=(const TransformLoan&) = delete;
    const TransformHandle& Own() const { return own_; }

private:
    GraphComp& component_;
    TransformHandle own_;
};

// The stroke definition a named definition is, or nil.
inline StrkDefComp* AsStrokeDefinition(NamedDef* item) { return dynamic_cast<StrkDefComp*>(item); }
