// The segments' geometry: node operations, midpoints and tangents, splitting
// and interpolation, the adaptive and uniform subdivisions, the crossing
// searches and offsetting. One implementation over the nodes in path order
// serves the three classes (a line has 2 nodes, a quadratic 3, a cubic 4).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "formats/import/path_segments.h"
#include "render/drawing_sink.h"

namespace {

// The error of a crossing search on a segment that is not a cubic.
constexpr std::int16_t kErrNotCubic = 1013;
// Nodes closer than this in every coordinate count as one (4/65536).
constexpr std::int32_t kNearUnits = 4;
// The adaptive subdivision splits while the control box's larger side exceeds
// this many raw units; the depth bound only guards against a flatness test
// that never holds (the box halves at every level, so 32 levels reach it).
constexpr std::int32_t kSubdivisionUnits = 4;
constexpr int kSubdivisionDepth = 40;
// The flatness test accepts a piece whose controls lie in the cone of its
// chord but beyond its ends (the curve runs past an end and back), whose
// chord is then far shorter than the curve. A piece is final only when its
// control polygon is also at most this much longer than its chord: the curve's
// length lies between the two, so each chord is within that ratio of it.
constexpr double kControlExcess = 1.0 / 4096;

// Takes raw units, so 65536.0 stands for 1.0. NaN becomes zero, and the clamp precedes llround
// because rounding a value outside its integer type is undefined.
RFixed SaturatedDouble(double v) {
    if (!(v == v)) return gFixedZero;
    return SaturatedFixedBits(std::llround(std::clamp(v, -4.0e9, 4.0e9)));
}

// a + (b - a) x t in 64 bits; the difference halved by a shift at t = 0.5.
RFixed Lerp(RFixed a, RFixed b, RFixed t) {
    const std::int64_t diff = static_cast<std::int64_t>(b.value) - a.value;
    // Both forms round down, so at t = 0.5 the ends can be swapped: 10 to 7 steps by -2 and 7 to
    // 10 by 1, and both give 8.
    const std::int64_t step = t.value == 0x8000 ? (diff >> 1) : ((diff * t.value) >> 16);
    return SaturatedFixedBits(a.value + step);
}

// A vector of 64-bit differences halved together until every part fits in
// 32 bits, so its direction survives.
RFixedVector3 FittedVector(std::int64_t x, std::int64_t y, std::int64_t z) {
    // Keeps the direction but not the length: (4294967294, 2, 0) becomes (2147483647, 1, 0).
    while (std::llabs(x) > INT32_MAX || std::llabs(y) > INT32_MAX || std::llabs(z) > INT32_MAX) {
        x /= 2;
        y /= 2;
        z /= 2;
    }
    return {RFixed(static_cast<std::int32_t>(x)), RFixed(static_cast<std::int32_t>(y)),
            RFixed(static_cast<std::int32_t>(z))};
}

RFixedVector3 Difference(const TImportNode& from, const TImportNode& to) {
    return FittedVector(static_cast<std::int64_t>(to.x.value) - from.x.value,
                        static_cast<std::int64_t>(to.y.value) - from.y.value,
                        static_cast<std::int64_t>(to.z.value) - from.z.value);
}

double Distance(RFixedPoint a, RFixedPoint b) {
    const double dx = static_cast<double>(b.x.value) - a.x.value;
    const double dy = static_cast<double>(b.y.value) - a.y.value;
    return std::sqrt(dx * dx + dy * dy);  // raw units
}

// ---- The adaptive subdivision ----

bool ControlExcessSmall(const RFixedSegment& piece) {
    // A line passes, its polygon being its chord. A chord of 4096 units admits a polygon of 4097;
    // a chord of zero admits none longer than zero, so a loop back to its own start is split
    // further.
    const int count = piece.PointCount();
    double control = 0;
    for (int i = 1; i < count; ++i) control += Distance(piece.points[i - 1], piece.points[i]);
    return control <= Distance(piece.points[0], piece.End()) * (1 + kControlExcess);
}

// Halves a piece until it is final and hands the final pieces to visit with their raw parameter
// intervals. The first half is finished before the second begins, so the pieces come in path
// order, which ParameterAtLength needs for its running total.
template <class Visit>
void SubdivideAdaptively(const RFixedSegment& piece, std::int64_t t0, std::int64_t t1, int depth, Visit& visit) {
    RFixed minX, maxX, minY, maxY;
    SegmentBounds(piece, &minX, &maxX, &minY, &maxY);
    const std::int64_t side = std::max(static_cast<std::int64_t>(maxX.value) - minX.value,
                                       static_cast<std::int64_t>(maxY.value) - minY.value);
    if (side <= kSubdivisionUnits || depth >= kSubdivisionDepth ||
        (IsSegmentFlat(piece) && ControlExcessSmall(piece))) {
        visit(piece, t0, t1);
        return;
    }
    RFixedSegment first, second;
    SplitSegment(piece, &first, &second);
    // The interval is 65536 wide at first and 1 wide after sixteen halvings. Below that the first
    // half gets an empty one, (0 + 1) >> 1 = 0, though its chord still counts.
    const std::int64_t middle = (t0 + t1) >> 1;
    SubdivideAdaptively(first, t0, middle, depth + 1, visit);
    SubdivideAdaptively(second, middle, t1, depth + 1, visit);
}

// Makes 2^levels pieces and adds their ends to the box. The start of the whole curve is not added,
// so the caller has to do that, as TightBounds does.
void SubdivideUniformly(const RFixedSegment& piece, int levels, TImportBounds& box) {
    if (levels == 0) {
        box.Add(piece.End());
        return;
    }
    RFixedSegment first, second;
    SplitSegment(piece, &first, &second);
    SubdivideUniformly(first, levels - 1, box);
    SubdivideUniformly(second, levels - 1, box);
}

// Owns new nodes until a segment made over them is handed out.
struct NewNodes {
    TImportNode* nodes[4] = {};
    int owned[4] = {};
    ~NewNodes() {
        for (int i = 0; i < 4; ++i)
            if (owned[i]) delete nodes[i];
    }
    void Make(int i, const TImportNode& value) {
        nodes[i] = new TImportNode(value);
        owned[i] = 1;
    }
    // To be called once a segment over the nodes exists; from then on they belong to whoever takes
    // the segment, and the destructor frees nothing.
    void Release() {
        for (int& o : owned) o = 0;
    }
};

}  // namespace

// ---- Node operations ----------------------------------------------------------------------

TImportNode NodeInterpolate(const TImportNode& a, RFixed t, const TImportNode& b) {
    // Begins as a copy of a, so what is not a coordinate, such as the selection and the mapper,
    // comes from a. The mapped coordinates are interpolated too, not mapped afresh.
    TImportNode node = a;
    node.x = Lerp(a.x, b.x, t);
    node.y = Lerp(a.y, b.y, t);
    node.z = Lerp(a.z, b.z, t);
    node.mappedX = Lerp(a.mappedX, b.mappedX, t);
    node.mappedY = Lerp(a.mappedY, b.mappedY, t);
    return node;
}

// Compares coordinate by coordinate, not by distance: 3 raw units apart in x, y and z is still
// near, 4 in one of them is not.
bool NodesNear(const TImportNode& a, const TImportNode& b) {
    auto near = [](RFixed p, RFixed q) { return std::llabs(static_cast<std::int64_t>(p.value) - q.value) < kNearUnits; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

// Turns the unit tangent by a quarter, (x, y) to (-y, x), so (1, 0) gives (0, 1). A tangent
// without length gives the zero vector, and OffsetSegment then leaves the node in place.
RFixedVector3 NodeNormal(const RFixedVector3& tangent) {
    if (tangent == RFixedVector3()) return {};
    RFixed length;
    RFixedVector3 unit;
    tangent.UnitVector(&length, &unit);
    if (length.value == 0) return {};
    return {-unit.y, unit.x, unit.z};
}

// Scales by powers of two, not to length one, until the largest part is between 16384 and 65536 in
// size: (3, 1, 0) becomes (24576, 8192, 0). BendsAgainstPath can then use the same raw thresholds
// for long and short tangents.
RFixedVector3 NormalizeVector3(RFixedVector3 v) {
    auto within = [&](std::int32_t limit) {
        return std::abs(static_cast<std::int64_t>(v.x.value)) <= limit &&
               std::abs(static_cast<std::int64_t>(v.y.value)) <= limit &&
               std::abs(static_cast<std::int64_t>(v.z.value)) <= limit;
    };
    while (!within(gFixedOne.value)) v = {RFixed(v.x.value / 2), RFixed(v.y.value / 2), RFixed(v.z.value / 2)};
    // Zero has to leave here, since doubling it would never end the loop below.
    if (v == RFixedVector3()) return v;
    while (within(16383)) v = {RFixed(v.x.value * 2), RFixed(v.y.value * 2), RFixed(v.z.value * 2)};
    return v;
}

RFixedPoint HandlePosition(const TImportNode& node, TNodeMapper* mapper, std::intptr_t data) {
    if (!mapper) return node.Point();
    RFixedPoint mapped;
    mapper->Map(node, mapped, data);
    return mapped;
}

// ---- Crossings --------------------------------------------------------------------------------

std::int32_t ChordCrossing(RFixedPoint a0, RFixedPoint a1, RFixedPoint b0, RFixedPoint b1) {
    // (nx, ny) is normal to b0-b1. Scaling it down to at most 1.0 per part keeps the products in
    // 64 bits, and the scale cancels out when t is formed as a ratio of distances.
    std::int64_t nx = static_cast<std::int64_t>(b0.y.value) - b1.y.value;
    std::int64_t ny = static_cast<std::int64_t>(b1.x.value) - b0.x.value;
    while (std::llabs(nx) > gFixedOne.value || std::llabs(ny) > gFixedOne.value) {
        nx /= 2;
        ny /= 2;
    }
    // The products of FixedMultiply, kept in 64 bits: the differences from
    // b0 reach 65,534.0 between the ends of the coordinate range.
    auto distance = [&](RFixedPoint p) {
        return ((nx * (static_cast<std::int64_t>(p.x.value) - b0.x.value)) >> 16) +
               ((ny * (static_cast<std::int64_t>(p.y.value) - b0.y.value)) >> 16);
    };
    std::int64_t e0 = distance(a0);
    std::int64_t e1 = distance(a1);
    if (!((e0 > 0 && e1 < 0) || (e0 < 0 && e1 > 0))) return -1;
    // The signs differ, so |e0| + |e1| is the size of e0 - e1; once the sum fits in 32 bits, both
    // arguments of the division do.
    while (std::llabs(e0) + std::llabs(e1) > INT32_MAX) {
        e0 /= 2;
        e1 /= 2;
    }
    if (e0 == 0 || e0 == e1) return -1;
    // The distance changes evenly along a, so e0 = 3 and e1 = -1 cross at 3 / 4, raw 49152.
    const RFixed t = FixedDivide(RFixed(static_cast<std::int32_t>(e0)), RFixed(static_cast<std::int32_t>(e0 - e1)));
    if (t.value < 1 || t.value > 65535) return -1;
    const std::int64_t px = a0.x.value + (((static_cast<std::int64_t>(a1.x.value) - a0.x.value) * t.value) >> 16);
    const std::int64_t py = a0.y.value + (((static_cast<std::int64_t>(a1.y.value) - a0.y.value) * t.value) >> 16);
    auto within = [](std::int64_t v, RFixed p, RFixed q) {
        return v >= std::min(p.value, q.value) && v <= std::max(p.value, q.value);
    };
    if (within(px, b0.x, b1.x) || within(py, b0.y, b1.y)) return t.value;
    return -1;
}

// Finds a zero of the cubic with Bernstein coefficients d0 to d3 by halving, and returns its raw
// parameter or -1. The curve stays within the range of its coefficients, so four of one strict
// sign rule a zero out. The left half goes first, so the lowest zero found is returned. Running
// out of depth counts as none.
std::int32_t BernsteinRoot(std::int64_t d0, std::int64_t d1, std::int64_t d2, std::int64_t d3, int depth) {
    if (depth < 1) return -1;
    if (d0 < 0 && d1 < 0 && d2 < 0 && d3 < 0) return -1;
    if (d0 > 0 && d1 > 0 && d2 > 0 && d3 > 0) return -1;
    auto small = [](std::int64_t d) { return d >= -2 && d <= 2; };
    if (small(d0) && small(d1) && small(d2) && small(d3)) return gFixedHalf.value;
    const std::int64_t q0 = (d0 + d1) >> 1;
    const std::int64_t r = (d0 + 2 * d1 + d2) >> 2;
    const std::int64_t s = (d1 + 2 * d2 + d3) >> 2;
    const std::int64_t m = (r + s) >> 1;
    const std::int64_t q3 = (d2 + d3) >> 1;
    const std::int32_t left = BernsteinRoot(d0, q0, r, m, depth - 1);
    // Maps the half's parameter back to the whole, t / 2 from the left and (t + 1) / 2 from the
    // right. A zero at 32768 in the left half of a right half becomes 16384, then (16384 + 65536)
    // >> 1 = 40960, or 0.625.
    if (left != -1) return left >> 1;
    const std::int32_t right = BernsteinRoot(m, s, q3, d3, depth - 1);
    if (right == -1) return -1;
    return (right + gFixedOne.value) >> 1;
}

// Expands the Bernstein form into powers of t and evaluates a + t (k1 + t (k2 + t k3)) from the
// inside out. At t = 0 this gives p0, and at 65536 exactly p1, since the three factors then add up
// to d - a.
RFixed CubicCoordinateAt(RFixed p0, RFixed c1, RFixed c2, RFixed p1, RFixed t) {
    const std::int64_t a = p0.value, b = c1.value, c = c2.value, d = p1.value;
    const std::int64_t k1 = 3 * (b - a);
    const std::int64_t k2 = 3 * a - 6 * b + 3 * c;
    const std::int64_t k3 = -a + 3 * b - 3 * c + d;
    const std::int64_t inner = k2 + ((t.value * k3) >> 16);
    const std::int64_t middle = k1 + ((t.value * inner) >> 16);
    return SaturatedFixedBits(a + ((t.value * middle) >> 16));
}

// Finds where the cubic meets the line through a and b. Setting beyondB turns down a crossing past
// b, and beyondA one before a; with both set it has to lie between the two points. t and point are
// written on success alone, and a segment that is not a cubic raises an error.
bool CurveLineCrossing(RFixedPoint a, RFixedPoint b, const TPathSegment& segment, bool beyondB, bool beyondA,
                       RFixed& t, RFixedPoint& point) {
    RFixedSegment record;
    segment.ToRecord(record, false);
    if (record.type != RFixedSegment::kCubic) RaiseError(kErrNotCubic, 0);
    std::int64_t nx = static_cast<std::int64_t>(b.y.value) - a.y.value;
    std::int64_t ny = static_cast<std::int64_t>(a.x.value) - b.x.value;
    while (std::llabs(nx) > gFixedOne.value || std::llabs(ny) > gFixedOne.value) {
        nx >>= 1;
        ny >>= 1;
    }
    // The signed distances of the four control points from the line are, up to a common scale, the
    // Bernstein coefficients of the curve's own distance, so a zero of that polynomial is the
    // crossing's parameter.
    std::int64_t d[4];
    for (int i = 0; i < 4; ++i) {
        const RFixedPoint p = record.points[i];
        d[i] = ((nx * (static_cast<std::int64_t>(p.x.value) - b.x.value)) >> 16) +
               ((ny * (static_cast<std::int64_t>(p.y.value) - b.y.value)) >> 16);
    }
    const std::int32_t root = BernsteinRoot(d[0], d[1], d[2], d[3], 35);
    if (root == -1) return false;
    const RFixedPoint* p = record.points;
    const RFixed at(root);
    const RFixedPoint found(CubicCoordinateAt(p[0].x, p[1].x, p[2].x, p[3].x, at),
                            CubicCoordinateAt(p[0].y, p[1].y, p[2].y, p[3].y, at));
    auto between = [](RFixed v, RFixed e0, RFixed e1) {
        return (e0 < v && v < e1) || (e1 < v && v < e0);
    };
    if (beyondB && (between(b.x, a.x, found.x) || between(b.y, a.y, found.y))) return false;
    if (beyondA && (between(a.x, b.x, found.x) || between(a.y, b.y, found.y))) return false;
    t = at;
    point = found;
    return true;
}

// ---- Segments ----------------------------------------------------------------------------------

int TPathSegment::Nodes(TImportNode* nodes[4]) const {
    // Fills the array in path order and returns 2, 3 or 4. Entries past the count are not written,
    // so callers must not read them.
    TImportNode* a = nullptr;
    TImportNode* b = nullptr;
    Kind(&a, &b);
    int n = 0;
    nodes[n++] = start_;
    if (a) nodes[n++] = a;
    if (b) nodes[n++] = b;
    nodes[n++] = end_;
    return n;
}

std::unique_ptr<TPathSegment> TPathSegment::MakeLike(TImportNode* const nodes[4]) const {
    switch (Kind(nullptr, nullptr)) {
    case kLine:
        return std::make_unique<TLineSegment>(nodes[0], nodes[1]);
    case kQuadratic:
        return std::make_unique<TQuadSegment>(nodes[0], nodes[1], nodes[2]);
    default:
        return std::make_unique<TCubicSegment>(nodes[0], nodes[1], nodes[2], nodes[3]);
    }
}

// The Bernstein weights at t = 0.5 are 1 1 over 2, 1 2 1 over 4 and 1 3 3 1 over 8. A cubic with x
// at 0, 0, 8, 8 gives (0 + 0 + 24 + 8) >> 3 = 4.
void TPathSegment::Midpoint(RFixedVector3& out) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    static constexpr int kWeights[3][4] = {{1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    static constexpr int kShifts[3] = {1, 2, 3};
    const int row = count - 2;
    std::int64_t x = 0, y = 0, z = 0;
    for (int i = 0; i < count; ++i) {
        x += static_cast<std::int64_t>(kWeights[row][i]) * n[i]->x.value;
        y += static_cast<std::int64_t>(kWeights[row][i]) * n[i]->y.value;
        z += static_cast<std::int64_t>(kWeights[row][i]) * n[i]->z.value;
    }
    out = FittedVector(x >> kShifts[row], y >> kShifts[row], z >> kShifts[row]);
}

// The pieces keep this segment's own end nodes and share one new node between them; their controls
// are new. The old controls are in neither piece, so a caller that replaces this segment has to
// free them, as SplitSegmentAt does.
void TPathSegment::SplitAt(RFixed t, std::unique_ptr<TPathSegment>& first,
                           std::unique_ptr<TPathSegment>& second) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    // The de Casteljau triangle: level k holds count - k nodes.
    TImportNode levels[4][4];
    for (int i = 0; i < count; ++i) levels[0][i] = *n[i];
    for (int k = 1; k < count; ++k)
        for (int i = 0; i < count - k; ++i) levels[k][i] = NodeInterpolate(levels[k - 1][i], t, levels[k - 1][i + 1]);
    // The first piece runs down the triangle's left side, the second along
    // its right side; they meet at its apex.
    std::vector<std::unique_ptr<TImportNode>> made;
    auto make = [&](const TImportNode& value) {
        made.push_back(std::make_unique<TImportNode>(value));
        return made.back().get();
    };
    TImportNode* a[4];
    TImportNode* b[4];
    TImportNode* middle = make(levels[count - 1][0]);
    a[0] = n[0];
    a[count - 1] = middle;
    b[0] = middle;
    b[count - 1] = n[count - 1];
    // For a cubic the first piece takes levels[1][0] and levels[2][0], the second levels[2][1] and
    // levels[1][2]. A line has no controls, and the loop does not run.
    for (int k = 1; k < count - 1; ++k) {
        a[k] = make(levels[k][0]);
        b[k] = make(levels[count - 1 - k][k]);
    }
    std::unique_ptr<TPathSegment> one = MakeLike(a);
    std::unique_ptr<TPathSegment> two = MakeLike(b);
    for (auto& node : made) node.release();
    first = std::move(one);
    second = std::move(two);
}

// Points from the start to the next node that is not almost on it, since a control lying on the
// start gives no direction. The length is the leg's, not one.
void TPathSegment::StartTangent(RFixedVector3& out) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    if (count == 2) {
        out = Difference(*n[0], *n[1]);
    } else if (count == 3) {
        out = NodesNear(*n[1], *n[0]) ? Difference(*n[0], *n[2]) : Difference(*n[0], *n[1]);
    } else if (!NodesNear(*n[1], *n[0])) {
        out = Difference(*n[0], *n[1]);
    } else if (!NodesNear(*n[2], *n[0])) {
        out = Difference(*n[0], *n[2]);
    } else {
        out = Difference(*n[0], *n[3]);
    }
}

void TPathSegment::MiddleTangent(RFixedVector3& out) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    if (count != 4) {
        StartTangent(out);
        return;
    }
    out = NodesNear(*n[1], *n[2]) ? Difference(*n[0], *n[3]) : Difference(*n[1], *n[2]);
}

// Points along the travel, towards the end, so it can be set against the next segment's start
// tangent. Controls lying on the end are passed over.
void TPathSegment::EndTangent(RFixedVector3& out) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    if (count == 2) {
        out = Difference(*n[0], *n[1]);
    } else if (count == 3) {
        out = NodesNear(*n[1], *n[2]) ? Difference(*n[0], *n[2]) : Difference(*n[1], *n[2]);
    } else if (!n[2]->SamePosition(*n[3])) {
        out = Difference(*n[2], *n[3]);
    } else if (!n[1]->SamePosition(*n[3])) {
        out = Difference(*n[1], *n[3]);
    } else {
        out = Difference(*n[0], *n[3]);
    }
}

// Sends the controls and the end but not the start: the sink has to stand there already, from a
// MoveTo or the segment before.
void TPathSegment::EmitMapped(TDrawingSink& sink) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    if (count == 2) sink.LineTo(n[1]->MappedPoint());
    else if (count == 3) sink.QuadTo(n[1]->MappedPoint(), n[2]->MappedPoint());
    else sink.CurveTo(n[1]->MappedPoint(), n[2]->MappedPoint(), n[3]->MappedPoint());
}

void TPathSegment::EmitMappedReversed(TDrawingSink& sink) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    if (count == 2) sink.LineTo(n[0]->MappedPoint());
    else if (count == 3) sink.QuadTo(n[1]->MappedPoint(), n[0]->MappedPoint());
    else sink.CurveTo(n[2]->MappedPoint(), n[1]->MappedPoint(), n[0]->MappedPoint());
}

// Draws the start node and the controls but not the end node, which the next segment draws as its
// start; TImportPath::DrawHandles adds the last end of an open path.
void TPathSegment::DrawHandles(TDrawingSink& sink, TNodeMapper* mapper, std::intptr_t data) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    const RFixedPoint start = HandlePosition(*n[0], mapper, data);
    const RFixedPoint end = HandlePosition(*n[count - 1], mapper, data);
    sink.DrawHandle(n[0]->selected ? kHandleSelectedNode : kHandleNode, reinterpret_cast<std::intptr_t>(&start));
    for (int i = 1; i < count - 1; ++i) {
        // A control belongs to the nearer end of the segment: c1 (or q) to
        // the start, c2 to the end.
        const RFixedPoint control = HandlePosition(*n[i], mapper, data);
        const RFixedPoint& from = (count == 4 && i == 2) ? end : start;
        sink.DrawHandleLine(reinterpret_cast<std::intptr_t>(&from), reinterpret_cast<std::intptr_t>(&control));
        sink.DrawHandle(kHandleControl, reinterpret_cast<std::intptr_t>(&control));
    }
}

// Transforms first and maps second, on copies, so the nodes stay as they are. The starting point
// is left to the caller. Reversed, a cubic reads nodes 2, 1, 0 in place of 1, 2, 3.
void TPathSegment::EmitTransformed(TDrawingSink& sink, const TTransform& transform, TNodeMapper* mapper,
                                   std::intptr_t data, bool reversed) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    RFixedPoint p[3];
    for (int k = 1; k < count; ++k) {
        const TImportNode& node = reversed ? *n[count - 1 - k] : *n[k];
        TImportNode moved = node;
        const RFixedPoint q = transform.Map(node.Point());
        moved.x = q.x;
        moved.y = q.y;
        if (mapper) mapper->Map(moved, p[k - 1], data);
        else p[k - 1] = q;
    }
    if (count == 2) sink.LineTo(p[0]);
    else if (count == 3) sink.QuadTo(p[0], p[1]);
    else sink.CurveTo(p[0], p[1], p[2]);
}

// Returns null when the kinds differ. Otherwise t = 0 gives this segment's positions and t = 1 the
// other's, on new nodes that go with the result.
std::unique_ptr<TPathSegment> TPathSegment::Interpolate(const TPathSegment& other, RFixed t) const {
    if (other.Kind(nullptr, nullptr) != Kind(nullptr, nullptr)) return nullptr;
    TImportNode* mine[4];
    TImportNode* theirs[4];
    const int count = Nodes(mine);
    other.Nodes(theirs);
    NewNodes made;
    for (int i = 0; i < count; ++i) made.Make(i, NodeInterpolate(*mine[i], t, *theirs[i]));
    std::unique_ptr<TPathSegment> segment = MakeLike(made.nodes);
    made.Release();
    return segment;
}

void TPathSegment::MappedBounds(TImportBounds& box) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    for (int i = 0; i < count; ++i) box.Add(n[i]->MappedPoint());
}

void TPathSegment::ToMappedRecord(RFixedSegment& record) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    record = RFixedSegment();
    record.type = static_cast<std::uint32_t>(count - 1);
    for (int i = 0; i < count; ++i) record.points[i] = n[i]->MappedPoint();
}

// Adds up the chords of the final pieces. A chord is no longer than its arc, so apart from
// rounding the sum errs on the short side.
RFixed TPathSegment::Length() const {
    RFixedSegment record;
    ToRecord(record, false);
    double total = 0;
    auto visit = [&](const RFixedSegment& piece, std::int64_t, std::int64_t) {
        total += Distance(piece.points[0], piece.End());
    };
    SubdivideAdaptively(record, 0, gFixedOne.value, 0, visit);
    return SaturatedDouble(total);
}

RFixed TPathSegment::ControlLength() const {
    TImportNode* n[4];
    const int count = Nodes(n);
    double total = 0;
    for (int i = 1; i < count; ++i) total += Distance(n[i - 1]->Point(), n[i]->Point());
    return SaturatedDouble(total);
}

// Walks the chords until their total reaches the length, then interpolates within that piece. Zero
// or less gives 0, and a length beyond the end gives 1.0.
RFixed TPathSegment::ParameterAtLength(RFixed length) const {
    if (length.value <= 0) return gFixedZero;
    RFixedSegment record;
    ToRecord(record, false);
    if (record.type == RFixedSegment::kLine) {
        // A line of coincident ends has no length to divide by.
        const double chord = Distance(record.points[0], record.points[1]);
        if (chord == 0) return gFixedZero;
        // A line needs no walk: length 65536 on a chord of 262144 gives 65536 x 65536 / 262144 =
        // 16384, or 0.25. The minimum stops a longer length at 1.0.
        return SaturatedFixedBits(std::min<std::int64_t>(std::llround(length.value * 65536.0 / chord), gFixedOne.value));
    }
    double before = 0;
    std::int64_t found = -1;
    auto visit = [&](const RFixedSegment& piece, std::int64_t t0, std::int64_t t1) {
        if (found >= 0) return;
        const double here = Distance(piece.points[0], piece.End());
        if (before + here >= length.value && here > 0) {
            // With a piece from 16384 to 32768, 100 units before it and 50 in it, a length of 125
            // gives 16384 + 16384 x 25 / 50 = 24576.
            found = t0 + std::llround(static_cast<double>(t1 - t0) * (length.value - before) / here);
            return;
        }
        before += here;
    };
    SubdivideAdaptively(record, 0, gFixedOne.value, 0, visit);
    return found < 0 ? gFixedOne : SaturatedFixedBits(found);
}

// An estimate that takes the parameter as proportional to the length along the control polygon. It
// is not limited here, so a length beyond the polygon's gives more than 1.0.
RFixed TPathSegment::ParameterAtControlLength(RFixed length) const {
    const RFixed control = ControlLength();
    if (control.value == 0) return gFixedZero;
    return FixedDivide(length, control);
}

// Samples a curve at its start and at the ends of sixteen equal parameter steps, so far-off
// controls do not widen the box. Between two samples the curve may bulge slightly past it.
void TPathSegment::TightBounds(TImportBounds& box) const {
    RFixedSegment record;
    ToRecord(record, false);
    box.Add(record.points[0]);
    if (record.type == RFixedSegment::kLine) box.Add(record.End());
    else SubdivideUniformly(record, 4, box);
}

// Takes a cubic as S-shaped when the line through its controls crosses its chord. Nodes (0, 0),
// (1, 1), (2, -1), (3, 0) put the ends at -1.5 and 1.5 from that line, crossing at t = 0.5.
// Controls lying on both ends make a straight line, which is ruled out first.
bool TPathSegment::HasInflection() const {
    TImportNode* n[4];
    if (Nodes(n) != 4) return false;
    if (n[1]->Point() == n[0]->Point() && n[2]->Point() == n[3]->Point()) return false;
    return ChordCrossing(n[0]->Point(), n[3]->Point(), n[1]->Point(), n[2]->Point()) != -1;
}

// Moves a cubic's controls along the normal of the end they belong to, so the end tangents keep
// their directions and the legs their lengths. A positive distance follows NodeNormal: towards (0,
// 1) for travel along (1, 0). The nodes are new throughout and go with the result.
std::unique_ptr<TPathSegment> TPathSegment::OffsetSegment(RFixed distance) const {
    TImportNode* n[4];
    const int count = Nodes(n);
    RFixedVector3 startTangent, endTangent;
    StartTangent(startTangent);
    EndTangent(endTangent);
    const RFixedVector3 startNormal = NodeNormal(startTangent);
    const RFixedVector3 endNormal = NodeNormal(endTangent);
    const double d = FixedToDouble(distance);
    auto moved = [&](const TImportNode& node, const RFixedVector3& normal) {
        TImportNode m = node;
        m.x = SaturatedDouble(node.x.value + d * normal.x.value);
        m.y = SaturatedDouble(node.y.value + d * normal.y.value);
        m.Refresh();
        return m;
    };
    NewNodes made;
    made.Make(0, moved(*n[0], startNormal));
    made.Make(count - 1, moved(*n[count - 1], endNormal));
    if (count == 3) {
        // The control follows the mean of the two normals.
        const RFixedVector3 mean(RFixed((startNormal.x.value + endNormal.x.value) / 2),
                                 RFixed((startNormal.y.value + endNormal.y.value) / 2), gFixedZero);
        made.Make(1, moved(*n[1], mean));
    } else if (count == 4) {
        made.Make(1, moved(*n[1], startNormal));
        made.Make(2, moved(*n[2], endNormal));
    }
    std::unique_ptr<TPathSegment> segment = MakeLike(made.nodes);
    made.Release();
    return segment;
}
