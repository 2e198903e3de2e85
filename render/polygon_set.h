// Sets of simple polygons on the ring operation (gdi_clipper.h): the
// normalisation of raw polygons (repeated points, self-crossings, a point
// visited twice), the boolean operations on sets, and the two operations the
// GDI sink calls, IntersectPolygons and EvenOddPolygons.
//
// Polygons made here are closed (the first point repeated at the end) and
// have at least 4 points; shorter results are dropped. The polygons of a
// normalised set do not overlap, so appending two such sets is their union.
#pragma once

#include <cstdint>

#include "render/gdi_clipper.h"

class PolygonSet {
public:
    // Empty: every defect flag set.
    PolygonSet();
    // One raw polygon (a copy): no defect known to be absent.
    explicit PolygonSet(const GdiPolygon& polygon);
    PolygonSet(const PolygonSet&) = default;
    PolygonSet& operator=(const PolygonSet&) = default;

    const GdiPolygonList& Polygons() const { return polygons_; }
    bool DuplicatesRemoved() const { return duplicatesRemoved_; }
    bool SelfCrossingsResolved() const { return selfCrossingsResolved_; }
    bool PinchPointsResolved() const { return pinchPointsResolved_; }

    // Appends copies of the polygons to the list.
    void Output(GdiPolygonList& list) const;
    // Appends copies of the other's polygons; a flag clear there clears here.
    void Append(const PolygonSet& other);
    // Replaces every polygon by the simple polygons it stands for.
    void Normalise();

    PolygonSet Intersect(const PolygonSet& other) const;
    PolygonSet Subtract(const PolygonSet& other) const;
    PolygonSet SymmetricDifference(const PolygonSet& other) const;

private:
    // A result of the set operations: every flag set.
    static PolygonSet Result(GdiPolygonList polygons);

    GdiPolygonList polygons_;
    bool duplicatesRemoved_ = true;
    bool selfCrossingsResolved_ = true;
    bool pinchPointsResolved_ = true;
};

// Appends to out the simple polygons of p ∩ c; nothing when either has fewer
// than 3 points. A failure inside (allocation, a crossing matrix too large)
// reaches the caller.
void IntersectPolygons(GdiPolygonList& out, const GdiPolygon& p, const GdiPolygon& c);
// The simple polygons of the even-odd combination of all the polygons; holes
// come out as keyhole cuts, never as separate contours.
GdiPolygonList EvenOddPolygons(const GdiPolygonList& polygons);
