// GraphComp: the base of every drawing object of a document.
//
// A component holds its type code (inside its attributes), selection and
// bounds state, bounds, transform, attributes, its list links, the head of
// the chain of its dependents, a scratch link and an id. It owns its
// transform and attributes; it does not own its neighbours, its dependents or
// its work link. Components are made with new, linked into exactly one chain
// and deleted through the virtual destructor by whoever owns the chain.
//
// Only the slots with their base behaviour live here; the subclasses replace
// them. The text format comes with its subsystem; the drawing slots draw
// through the port layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drawing/geom/float_point.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/named_store.h"  // DocumentId
#include "drawing/geom/transform_store.h"

class PathComp;
class RStream;
class ViewTransform;
struct PathHit;

// Bounds in document points: minimum and maximum corner.
struct FloatBounds {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

// Program-wide counter of object ids (wraps at 16 bits).
extern std::uint16_t gNextCompId;

class GraphComp {
public:
    static constexpr std::uint16_t kSelected = 1;
    static constexpr std::uint16_t kBoundsValid = 16;

    virtual ~GraphComp();
    GraphComp& operator=(const GraphComp&) = delete;

    std::uint16_t TypeCode() const { return attr.typeCode; }
    // Sets the code; for the path family the stroked bit follows the
    // attributes' stroke mapping.
    void SetTypeCode(std::uint16_t code);
    bool BoundsValid() const { return (flags & kBoundsValid) != 0; }

    // ---- Virtual operations with their base behaviour ----
    virtual bool SameAttributes(const GraphComp& other) const;
    virtual void SetBaseTransform(const TransformHandle& transform);
    virtual void ConcatBaseTransform(const TransformHandle& transform);
    // A new handle copying the base transform (the transform for the base).
    virtual TransformHandle GetBaseTransform() const;
    // Records a move for undo (kind 4), then composes the translation.
    virtual void Translate(ViewTransform* view, float dx, float dy);
    virtual GraphComp* GetMaster() const;
    virtual GraphComp* NextDependent() const;
    virtual bool SetMaster(GraphComp* master);
    virtual bool SetNextDependent(GraphComp* dependent);
    // Composes the given transform onto the transform (the view and the
    // word are for the subclasses).
    virtual void Transform(const TransformHandle& transform, ViewTransform* view, std::int32_t word);
    // 0, 1 (selected) or 2 (partly, for groups).
    virtual int IsSelected() const;
    virtual bool IsStandalone() const;
    virtual void Select(bool on);
    // How much of the component undo exchanges.
    virtual std::size_t Size() const;
    // Exchanges every field but the list links (next, prev) and the scratch
    // link with other, a component of the same class: undo's exchange of a
    // component and its saved copy. Each class swaps its own fields after its
    // base's, so every owned part keeps exactly one owner. Definitions
    // exchange their attributes by deep copies (SwapFields): -108 may be
    // raised there.
    virtual void SwapContents(GraphComp& other);
    virtual bool RefreshColor(ViewTransform* view, const PaintColor& color);
    // Computes the bounds when they are not valid, then maps them to the
    // view's device pixels (DocBoxToDevice).
    virtual DeviceRect GetDeviceBounds(ViewTransform* view, DevicePoint* corners = nullptr);
    virtual void GetAttributes(GraphAttr& out) const;
    // The bounds lie inside other's, edges included.
    virtual bool InsideRect(GraphComp& other);
    // The segment meets the bounding box.
    virtual bool CrossesSegment(FloatPoint p, FloatPoint q);
    virtual bool CrossesPolyline(const FloatPoint* points, std::int32_t count);
    // Whether the device point is on the first node (1) or the open end (-1)
    // of an open path, which out then receives in document coordinates; the
    // base answers 0.
    virtual std::int16_t HitOpenEnd(ViewTransform* view, std::int16_t x, std::int16_t y, FloatPoint& out);
    // Tags the nodes inside the device rectangle from a (left-bottom) to b
    // (right-top), edges included; with toggle, flips them instead. Whether
    // any node is tagged afterwards; the base answers false.
    virtual bool NodesInRect(DevicePoint a, DevicePoint b, bool toggle, ViewTransform* view);
    // Tags the nodes lying inside another path (a lasso); with toggle, flips
    // them. Whether any node is tagged afterwards; the base answers false.
    virtual bool TagNodesInPath(GraphComp* other, bool toggle);
    virtual void TagAllNodes(int option);
    virtual void UntagAllNodes(int option);
    virtual void TagNode(std::int32_t node, int option);
    virtual void UntagNode(std::int32_t node, int option);
    virtual void ToggleTagNode(std::int32_t node, int option);
    // The base sets the count to 0.
    virtual void CountTagNodes();
    virtual void SetTagNodeCount(std::int32_t count);
    virtual void InvertTagNodes(ViewTransform* view);
    virtual bool IsNodeTagged(std::int32_t node) const;
    virtual bool GetTagNodeBounds(FloatPoint& min, FloatPoint& max) const;
    // Fills the record with the first tagged node; the base leaves it.
    virtual void GetFirstTagNode(PathHit& out) const;
    virtual FloatPoint GetNodePoint(std::int32_t node) const;
    virtual std::uint32_t NodeEditCaps() const;
    virtual bool IsCurveNode(std::int32_t node) const;
    virtual std::int32_t CountTaggableNodes() const;
    // Alerts the type word, id, width and bounds.
    virtual void DebugPrint();
    virtual void SetGradientVector(FloatPoint start, FloatPoint end);
    virtual void ResetGradientVector(int linear);
    // ---- Drawing slots (drawn through the port layer) ----
    // Draws the component into the current port: the view, the device
    // rectangle being drawn, the drawing flags, a second rectangle or nil and
    // the resume position (-1 for none). The base draws nothing and answers
    // -1; each drawable class draws itself.
    virtual std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                                  std::int32_t resume);
    // The XOR outline of the parts that move while nodes are dragged (moving
    // node or -1); the base draws nothing.
    virtual void DrawOutline(ViewTransform* view, std::int32_t movingNode, int option);
    // "%", the type code and a line feed.
    virtual std::int32_t WritePSPath(RStream& stream, int option);
    virtual void InvalidateBounds();
    virtual void InvalidateDependents();
    virtual void ComputeBounds();
    // Computes the bounds when they are not valid, then the two corners.
    virtual void GetBounds(FloatPoint& min, FloatPoint& max, int option);
    // The four corners of the box of the nodes, mapped through the
    // transform (paths and glyph paths); the base leaves them as they are.
    virtual void GetControlBounds(FloatPoint& p1, FloatPoint& p2, FloatPoint& p3, FloatPoint& p4) const;
    // The hit-test result bits (hitmode::, path_hit.h) for the device point;
    // the record, when given, is filled by the classes with nodes. The base
    // answers 1.
    virtual std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                                  PathHit* out);
    // The hit test the selection tools ask first: the base answers the hit
    // test of the spans (HitTest with hitmode::kFirstSpan); arcs grab their
    // end nodes before.
    virtual std::uint32_t HitTestDefault(ViewTransform* view, std::int32_t x, std::int32_t y, PathHit* out);
    virtual bool HandleCommand(ViewTransform* view, int command);
    // A copy moved by (offset, offset); nil for the base.
    virtual std::unique_ptr<GraphComp> Duplicate(double offset) const;
    // Alerts and answers nil for the base.
    virtual std::unique_ptr<PathComp> CvtPathComp() const;
    // The node operations of the tools (codes: nodeop::, path_comp.h): 1 when
    // the component changed, 0 when it refused and nothing changed. The
    // pointer (x, y) is in document coordinates. The base answers 0.
    virtual std::int32_t NodeOp(std::int32_t op, PathHit* hit, float x, float y, void* data, bool noInvalidation);
    // Cutting and joining: out receives a new component (codes 16, 18) or
    // holds the other one (17). The base clears *out and answers 0.
    virtual std::int32_t NodeOpWithPoints(std::int32_t op, PathHit* hit, GraphComp** out, bool noInvalidation);
    // The text format (object_format.cpp): the header, the transform and the
    // "tP: " base transform when it is kept; subclasses add their bodies.
    virtual RStream& Write(RStream& stream);
    // Reads the base part after the header (the list reader read it).
    virtual RStream& Read(RStream& stream);
    // The definitions the component uses that are not yet marked written, as
    // "+Grad" and "+StrkDef" entries (definitions.cpp): named gradients of
    // the fill and the stroke, and the Flexbone stroke with what its art uses.
    virtual RStream& WriteDefinitions(RStream& stream, DocumentId document);
    // Marks the same definitions written without writing them.
    virtual void MarkDefinitions(DocumentId document);

    // ---- Non-virtual operations ----
    // Lets every dependent follow a change of this component.
    void UpdateDependents(ViewTransform* view, int change);
    // Takes from's appearance (attributes as a shallow copy, flags, id,
    // bounds, tag count), parking its own in save when given.
    void BorrowAppearance(const GraphComp& from, GraphComp* save);
    // Takes the parked appearance back.
    void RestoreAppearance(const GraphComp& from);
    // Outlines the device bounds (GetDeviceBounds) with the frame pen
    // through the current port's rectangle primitive.
    void DrawBoundsBox(ViewTransform* view);

    std::uint16_t tagCount = 0;
    std::uint16_t flags = kSelected;
    FloatBounds bounds;
    TransformHandle transform;
    GraphAttr attr;
    GraphComp* next = nullptr;
    GraphComp* prev = nullptr;
    GraphComp* firstDependent = nullptr;
    GraphComp* workLink = nullptr;
    std::uint16_t id = 0;

protected:
    // Selected, bounds invalid, links and id cleared; the attributes a deep
    // copy when given.
    GraphComp(std::uint16_t typeCode, const GraphAttr* attributes);
    // Bounds, a copy of the transform, tag count, attributes (type code
    // included), flags without the bounds bit, id; links cleared.
    GraphComp(const GraphComp& other);
    // A dependent's answer to a change of its master: clones and texts
    // follow and answer true; the base answers false.
    virtual bool FollowMaster(ViewTransform* view, int change);
};

// Takes a dependent out of its master's chain of dependents (nothing when it
// is not in it): the one unlink for every dependent that leaves its master.
void UnlinkDependent(GraphComp* master, GraphComp* dependent);
// Deletes every component of a chain (next links).
void DeleteCompChain(GraphComp* first);
// Deletes the chain held in a head slot and leaves the slot nil.
void DeleteCompChain(GraphComp** head);

// Widens the box to include the point.
void ExtendBounds(FloatPoint& min, FloatPoint& max, FloatPoint p);
// The union of a chain's bounds (each computed when invalid); answers the
// number of components. Starts from minima 99999.99 and maxima -99999.99.
std::int32_t UnionBoundsOfChain(GraphComp* first, double& minX, double& minY, double& maxX, double& maxY);
// A document box in the view's device pixels, grown by 5 on every side;
// corners (when given, four) in the order of the box's corners.
DeviceRect DocBoxToDevice(const ViewTransform& view, FloatPoint min, FloatPoint max, DevicePoint* corners);
