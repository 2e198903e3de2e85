// Clone: a component that shows its master under its own transform and
// attributes. Clones of a master form its dependent chain; a clone of a
// clone is a clone of the same master.
//
// A clone stores no geometry: each geometric operation dresses the master
// as the clone (its transform, attributes, flags, id, bounds and tag count),
// runs the master's operation and gives the master its own state back, on
// every way out, a raise included. Transform handles are exchanged for the
// call, never copied, so no record ever has two owners.
#pragma once

#include <memory>

#include "drawing/model/graph_comp.h"

class Clone : public GraphComp {
public:
    // With nil: no master and nothing else set. Otherwise copies of the
    // component's transform and attributes; the master is the component (or
    // its master when it is a clone), and the clone heads its chain.
    explicit Clone(GraphComp* component);

    std::size_t Size() const override { return sizeof(Clone); }
    void SwapContents(GraphComp& other) override;
    GraphComp* GetMaster() const override { return master_; }
    GraphComp* NextDependent() const override { return nextDependent_; }
    bool SetMaster(GraphComp* master) override;
    bool SetNextDependent(GraphComp* dependent) override;

    // The master's answers under the clone's state; false without master.
    bool CrossesSegment(FloatPoint p, FloatPoint q) override;
    std::uint32_t HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                          PathHit* out) override;
    // Whether the clone's device box lies inside the device rectangle from a
    // (left-bottom) to b (right-top); the toggle plays no part. False without
    // view or master.
    bool NodesInRect(DevicePoint a, DevicePoint b, bool toggle, ViewTransform* view) override;
    // The master drawn with the clone's transform, attributes and bounds
    // (its flags, id and tag count its own). -1 always.
    std::int32_t DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                          std::int32_t resume) override;
    // The bounds the master computes under the clone's state; (0, 0, 0, 0)
    // without master. Valid afterwards.
    void ComputeBounds() override;
    // The master's corners (mode 0) under the clone's state, kept as the
    // clone's bounds; (0, 0) and (0, 0) without master.
    void GetBounds(FloatPoint& min, FloatPoint& max, int option) override;
    // Clears the valid bit, empties the cached stroke results and marks the
    // mapping dirty.
    void InvalidateBounds() override;
    // A new clone of the same master, its transform this one's moved by
    // (offset, offset).
    std::unique_ptr<GraphComp> Duplicate(double offset) const override;
    // The master converted under the clone's transform and bounds, with the
    // clone's attributes (a path's stroked bit following them) and no
    // dependents; nil without master.
    std::unique_ptr<PathComp> CvtPathComp() const override;

protected:
    // Change 2 (the master's geometry): the old and the new device bounds
    // are invalidated in the view around a recomputation. Always true.
    bool FollowMaster(ViewTransform* view, int change) override;

private:
    GraphComp* nextDependent_ = nullptr;
    GraphComp* master_ = nullptr;
};
