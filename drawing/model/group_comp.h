// The components that hold other components: GroupComp (a plain group),
// Layer (one layer of a document page) and GroupEffect (a clipping group whose
// last child clips the others). A group owns its children, a chain linked
// through next and prev whose first component's prev is nil; deleting the
// group deletes them. A group's selection is always derived from its leaves.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/model/graph_comp.h"

class GroupComp : public GraphComp {
public:
    // A group of the chain (may be nil), a copy of the attributes without a
    // Flexbone stroke (nil: the mixed attributes), a copy of the transform
    // (nil: identity). Every component inside is selected; with deselect
    // every leaf is then deselected.
    GroupComp(GraphComp* children, const GraphAttr* attributes, const TransformHandle* transform, bool deselect);
    ~GroupComp() override;

    // A copy of the name (nil clears it); when the copy cannot be made the
    // old name stays.
    void SetName(const char* name);
    const char* GetName() const { return name_.get(); }

    // Selects every child, answers the first (and the last through last)
    // and leaves the group empty.
    GraphComp* TakeChildren(GraphComp** last);
    // Every leaf inside is selected (true for an empty group).
    bool AllSelected() const;
    // The first component that is not a group, following first children.
    GraphComp* FirstLeaf() const;
    // The leaf after the given one in depth-first order; the leaf itself
    // when it is the last, nil when it is not inside the group.
    GraphComp* NextLeaf(GraphComp* leaf) const;

    void Translate(ViewTransform* view, float dx, float dy) override;
    int IsSelected() const override;
    void Select(bool on) override;
    std::size_t Size() const override;
    void SwapContents(GraphComp& other) override;
    bool RefreshColor(ViewTransform* view, const PaintColor& color) override;
    bool InsideRect(GraphComp& other) override;
    bool CrossesPolyline(const FloatPoint* points, std::int32_t count) override;
    void TagAllNodes(int option) override;
    void UntagAllNodes(int option) override;
    void CountTagNodes() override;
    void InvalidateBounds() override;
    void ComputeBounds() override;
    void GetBounds(FloatPoint& min, FloatPoint& max, int option) override;
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    // Groups are drawn by the view's walk over their children: culled as
    // paths are; with flag 0x4 the selected children are drawn (the flags
    // less 0x1), otherwise it alerts and draws nothing (group_draw.cpp).
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                          std::int32_t resume) override;
    // "gs\n", the children's path text, "gr\n"; an abort raised by a child
    // skips the rest, one left by an earlier drawing does not.
    std::int32_t WritePSPath(RStream& stream, int option) override;
    // A group of the same kind (plain for layers) whose children are the
    // children's clone groups and clones of the leaves, with this group's
    // attributes, transform and id.
    virtual std::unique_ptr<GroupComp> MakeCloneGroup() const;
    // Gives the group's attributes to its members; plain and clipping groups
    // do nothing.
    virtual void PushAttributesToChildren();
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // Groups do not convert (nil, no message).
    std::unique_ptr<PathComp> CvtPathComp() const override;
    // The text body (group_text.cpp): the base part, "* {name}" when named,
    // the children as a component list.
    RStream& Write(RStream& stream) override;
    RStream& Read(RStream& stream) override;
    // The group's own, then its children's.
    RStream& WriteDefinitions(RStream& stream, DocumentId document) override;
    void MarkDefinitions(DocumentId document) override;

    GraphComp* firstChild = nullptr;

protected:
    // The children's clone groups and clones, chained; nil for none.
    GraphComp* CloneChildren() const;
    // The children duplicated with offset 0, chained; nil for none.
    GraphComp* DuplicateChildren() const;
    // Takes the duplicated parts of a copy: attributes, transform moved by
    // (offset, offset), id; the children deselected.
    void FinishDuplicate(const GroupComp& source, double offset);

private:
    std::unique_ptr<char[]> name_;
};

class Layer : public GroupComp {
public:
    // Display modes.
    static constexpr std::uint16_t kViewMode = 0x1000;
    static constexpr std::uint16_t kFullPreview = 0;
    static constexpr std::uint16_t kWireFrame = 0x2000;
    static constexpr std::uint16_t kWireFrameNoStrokes = 0x4000;

    Layer(GraphComp* children, const GraphAttr* attributes, const TransformHandle* transform, bool deselect);

    // 2 when the group answer is not 0, else 0.
    int IsSelected() const override;
    // A hidden layer draws nothing, writes no path text (0).
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                          std::int32_t resume) override;
    std::int32_t WritePSPath(RStream& stream, int option) override;
    // To each child: the width unless the layer's is negative, the stroke
    // angle unless it is half a turn, the fill and stroke colours when they
    // are plain colours.
    void PushAttributesToChildren() override;
    std::size_t Size() const override;
    void SwapContents(GraphComp& other) override;
    // A fresh layer of the same name and id: identity, default attributes,
    // visible, editable, red, the view's mode; the children copied.
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // The group body, then "editable visible" and "colour mode-code".
    RStream& Write(RStream& stream) override;
    RStream& Read(RStream& stream) override;

    std::uint32_t editable = 1;
    std::uint32_t visible = 1;
    std::uint32_t reserved = 0;
    std::uint32_t highlightColor = 255;
    std::uint16_t displayMode = kViewMode;
};

class GroupEffect : public GroupComp {
public:
    GroupEffect(GraphComp* children, const GraphAttr* attributes, const TransformHandle* transform, bool deselect);

    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    std::unique_ptr<GroupComp> MakeCloneGroup() const override;
    // The last child clips the others (when it is of the path family): it
    // is drawn as a clip (fill kind 24, no stroke), the content is drawn
    // inside it, clipping groups among it whole (so inside both clips), the
    // clip found on entry comes back and the clip path's own stroke is
    // drawn on top. A clip outside the drawing skips the content. With flag
    // 0x4 only the selected children, the clip path included, are drawn.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                          std::int32_t resume) override;
};

// The children slot of a component that holds a chain (groups, layers,
// group effects, texts), else nil.
GraphComp** ChildSlot(GraphComp* component);
