// xidgeom: the numerical toolbox under paths, node editing, hit testing,
// boolean operations and stroke outlines.
//
// Points are pairs of floats; a cubic Bezier segment is four points P0..P3
// in a row; parameters are doubles in [0, 1]. Computations run in doubles and
// results stored as points are rounded to float. Degenerate input never
// fails: directions fall back to (1, 0), roots and crossings to none.
// Arrays handed to the caller come from the runtime heap (GeomArray) and are
// empty (or nullopt) when it runs out.
#pragma once

#include <cstdint>
#include <optional>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"

// ---- Primitives ----

// The unit vector halving the angle between a and b; for opposite vectors a
// turned a quarter turn clockwise. A vector shorter than 1e-6 is reported on
// the error stream and leaves the other's direction ((1, 0) when both are).
FloatPoint anglebisector(FloatPoint a, FloatPoint b);
// The unit tangent at t; where the derivative vanishes t moves towards the
// middle by 0.1, up to five tries, then the alert
// "xidgeom: beziertangvec() failed!" and (1, 0).
FloatPoint beziertangvec(const FloatPoint* p, double t);
FloatPoint bezierpoint(const FloatPoint* p, double t);
// The Catmull-Rom value between y1 and y2.
double cubicinterp(double y0, double y1, double y2, double y3, double t);
// 0 no crossing, 1 crossing (stored in out; touching ends count),
// 2 collinear and overlapping (out untouched).
int segintersect(FloatPoint p0, FloatPoint p1, FloatPoint q0, FloatPoint q1, FloatPoint* out);
// Distance from P to the segment A-B; t is the parameter of the nearest point.
double pointsegdist(FloatPoint p, FloatPoint a, FloatPoint b, double* t);

// The control box of a segment (bezierctrlbox) as segmeetsrect reads it.
struct BezierBox {
    std::int32_t valid = 0;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

// a*x + b*y + c = 0, (a, b) a unit normal.
struct LineCoefficients {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// Whether the segment p-q meets the box (its border counts as inside). The
// line through p and q is computed unless given.
bool segmeetsrect(const BezierBox& box, FloatPoint p, FloatPoint q, const LineCoefficients* line = nullptr);
// segmeetsrect of the box from min to max (min <= max on both axes).
bool SegmentMeetsBox(FloatPoint min, FloatPoint max, FloatPoint p, FloatPoint q);
void bezierctrlbox(BezierBox* box, const FloatPoint* p);
// Flags: bit 0, segment a is a straight line (its box from its ends only);
// bit 1, likewise b. Touching boxes meet.
bool bezierboxesmeet(const FloatPoint* a, const FloatPoint* b, std::uint8_t flags);

// Two rational slopes bracketing the direction (x0, y0) -> (x1, y1) within
// half a pixel: out = numerator 1, denominator 1, numerator 2, denominator 2,
// ordered so that denominator 1 * numerator 2 > denominator 2 * numerator 1.
// flag set: (2dy - 1, 2dx), (2dy + 1, 2dx); clear: (2dy, 2dx - 1), (2dy, 2dx + 1).
// In 64 bits, so no device coordinates overflow.
void sloperange(std::int64_t out[4], bool flag, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// Real roots of x^2 + b*x + c: writes 0-2 roots, answers the count.
int quadroots(double b, double c, double* roots);
// Real roots of t^3 + a*t^2 + b*t + c: writes 1-3 roots, answers the count.
int cubicroots(double a, double b, double c, double* roots);
// Real roots of a*t^3 + b*t^2 + c*t + d: 0-3.
int polyroots(double a, double b, double c, double d, double* roots);

// ---- Bezier intersection, splitting and loops ----

// One crossing on one segment: its parameter and the 1-based number of the
// crossing (kCrossingsEnd ends the list).
struct BezierCrossing {
    double t = 0.0;
    std::uint8_t pair = 255;
};

constexpr int kMaxCrossings = 9;
constexpr std::uint8_t kCrossingsEnd = 255;
// The subdivision depth of the intersection search never exceeds this
// (2^16 pieces of a segment).
constexpr int kMaxIntersectDepth = 16;

// Two arrays of kMaxCrossings entries, one per segment, each sorted by t;
// entries of equal pair number are one crossing.
struct BezierCrossings {
    GeomArray<BezierCrossing> first;
    GeomArray<BezierCrossing> second;

    // Recorded crossings (entries before the first kCrossingsEnd).
    int Count() const;
};

// The pieces of both segments cut at their crossings (room for 10 segments
// of 4 points each); count pieces in each, one more than the crossings.
struct BezierPieces {
    GeomArray<FloatPoint> first;
    GeomArray<FloatPoint> second;
    int count = 0;
};

// Left half then right half (8 points).
GeomArray<FloatPoint> beziermidsplit(const FloatPoint* s);
// Cuts s at t: first receives the part on [0, t], s becomes the rest. With
// line set only the ends matter: first is the straight piece from P0 to the
// cut point and s's start moves there, its control points unchanged.
void beziersplitat(FloatPoint* s, double t, FloatPoint* first, bool line);
// Where a and b cross. Flags: bit 0, a is a straight line; bit 1, b is.
// Not symmetric: a is split before b, and a crossing at t = 1 of either is
// left to the segment that starts there. Curves overlapping along a stretch
// give their end points on each other.
std::optional<BezierCrossings> bezierintersect(const FloatPoint* a, const FloatPoint* b, std::uint8_t flags);
// Both segments cut at their crossings, with the crossings in out; the
// pieces of b are moved so that they meet a's pieces exactly.
std::optional<BezierPieces> beziersplitcross(const FloatPoint* a, const FloatPoint* b,
                                             std::optional<BezierCrossings>& out, std::uint8_t flags);
// beziersplitcross of a and the straight line from p to q.
std::optional<BezierPieces> linesplitcross(const FloatPoint* a, FloatPoint p, FloatPoint q,
                                           std::optional<BezierCrossings>& out);
// Where v points relative to the wedge at p0 spanned by p2 - p0 and p3 - p0:
// 1 inside its smaller angle, -1 inside the opposite one, +-2 / +-3 along the
// first / second side (sign: same direction or opposite), 9 a flat wedge,
// 0 otherwise or when a side vanishes.
int wedgeclassify(FloatPoint p0, FloatPoint v, FloatPoint p2, FloatPoint p3);
// 0 none; 1 a cusp (out[0] its parameter); 2 a loop (out[0] < out[1] the
// parameters of the two passes through the double point).
int bezierloop(const FloatPoint* s, double out[2]);
// Parameters where the segment p0-p1 crosses s (0 <= t < 1), at most 3
// written to out; with out nil the first one ends the search with 1. With
// reuse set, the line of the previous call is used (module state).
int segbezierintersect(FloatPoint p0, FloatPoint p1, const FloatPoint* s, bool reuse, double* out);
// The parameter of a point lying on s, or -1.
double bezierparamof(FloatPoint p, const FloatPoint* s);

// ---- Nearest point and circular arcs ----

// The distance from p to the nearest point of v; t receives its parameter.
double nearestpointoncurve(FloatPoint p, const FloatPoint* v, double* t);
// Control points of one cubic for the arc from a to b around the centre o
// with radius |r|.
void arccontrols(FloatPoint a, FloatPoint b, FloatPoint o, FloatPoint* c1, FloatPoint* c2, float r);
// Writes x and y of 2^n + 1 nodes (nodes must hold that many; n is limited
// to 0..20) from (x0, y0) to (x1, y1) by midpoint displacement with bulge h.
void arcpolyline(float x0, float y0, float x1, float y1, float h, std::int32_t n, PathPoint* nodes);
// The circular arc leaving p0 towards p1 and ending at p2, as Bezier nodes
// (types 2, 3, 4; the last node flags 0) or polyline nodes (flags 0); count
// receives the node count (0 when the heap fails). A straight line is the
// two nodes p0, p2. limit bounds the radius of arcs above about 181 degrees.
GeomArray<PathPoint> tangentarc(FloatPoint p0, FloatPoint p1, FloatPoint p2, std::int32_t* count, bool polyline,
                                double limit);
