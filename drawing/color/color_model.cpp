/*
 * Converts between RGB and CMY(K) through a cube of eight calibrated ink corners, and draws a
 * cross-section of that cube. Calibration linearizes the corners, turns the white-to-black axis
 * into the third coordinate and cuts the cube into slices of equal lightness, each a polygon
 * around the axis. CMYK to RGB interpolates inside the cube; RGB to CMYK picks a slice by
 * lightness and compares the colour with the polygon's boundary. That lookup also records its
 * slice, point and grey in the model, and the drawing reads them back, so a lookup must come right
 * before it.
 */
#include "drawing/color/color_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"

ColorModel* gColorModel = nullptr;

ColorModel& CurrentColorModel() {
    if (gColorModel) return *gColorModel;
    // Built at the first call that finds no gColorModel. Callers without a model of their own
    // share it, including the record of its last lookup.
    static ColorModel defaultModel;
    return defaultModel;
}

namespace {

constexpr double kByteScale = 0.00392156862745098;  // 1 / 255
constexpr double kSliceScale = 0.007874016;         // 1 / 127

std::uint32_t Channel(std::uint32_t color, int channel) { return (color >> (8 * channel)) & 255; }

// Nothing is masked here: a part above 255 would spill into the next channel.
std::uint32_t Pack(std::uint32_t c0, std::uint32_t c1, std::uint32_t c2) { return c0 | c1 << 8 | c2 << 16; }

// Byte blend of the three low bytes of two words.
std::uint32_t Blend3(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    return Pack(BlendByte(Channel(a, 0), Channel(b, 0), t), BlendByte(Channel(a, 1), Channel(b, 1), t),
                BlendByte(Channel(a, 2), Channel(b, 2), t));
}

// The ink of a CMY corner code (4 cyan + 2 magenta + yellow).
std::uint32_t CodeInk(int code) {
    // Code 6, cyan and magenta, gives full ink in channels 0 and 1 and none in channel 2.
    return Pack(code & 4 ? 255 : 0, code & 2 ? 255 : 0, code & 1 ? 255 : 0);
}

// The cube's twelve edges as pairs of corner codes, in the order slices cut them.
constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {4, 6}, {2, 6}, {2, 3},
                               {1, 3}, {1, 5}, {4, 5}, {3, 7}, {5, 7}, {6, 7}};

double Cross(double ux, double uy, double wx, double wy) { return ux * wy - uy * wx; }

// Rounds to the nearest byte; the negated test also sends a NaN to 0 before the cast.
std::uint8_t TableEntry(double x, double exponent) {
    const double v = 255.0 * std::pow(x, exponent) + 0.5;
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

// Turns a fraction from 0 to 1 into a blend weight, rounded: 0.5 gives 128.
std::uint32_t WeightOf(double t) {
    const double w = t * 255 + 0.5;
    if (!(w > 0)) return 0;
    return w >= 255 ? 255 : static_cast<std::uint32_t>(w);
}

// Clamps like WeightOf but drops the fraction: 191.25 gives 191.
std::uint32_t Truncated(double v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<std::uint32_t>(v);
}

}  // namespace

ColorModel::ColorModel() { SetCalibration(ColorCalibration()); }

void ColorModel::SetCalibration(const ColorCalibration& calibration) {
    Calibrate(calibration.corners, calibration.blackInk, calibration.gamma);
}

// The negated projection on the white-to-black axis, so lighter colours have smaller depths. With
// white at 255, 255, 255 and black at 0, black has depth 0 and white -195075.
double ColorModel::Depth(double r, double g, double b) const {
    return -(axis_[0] * r + axis_[1] * g + axis_[2] * b);
}

// 0 at the deepest corner and 1 at the shallowest. A colour beyond the cube's depth range gives a
// value outside 0 to 1, which RGBToCMYK handles apart.
double ColorModel::Lightness(std::uint32_t r, std::uint32_t g, std::uint32_t b) const {
    return (Depth(r, g, b) - largestDepth_) / (static_cast<double>(smallestDepth_) - largestDepth_);
}

// Measures from black and drops the coordinate along the axis, so a colour on the axis lands at
// the origin and the distance from it tells how far the colour is from grey.
void ColorModel::SlicePoint(double r, double g, double b, double& x, double& y) const {
    const double v[3] = {r - black_[0], g - black_[1], b - black_[2]};
    x = rotation_[0][0] * v[0] + rotation_[0][1] * v[1] + rotation_[0][2] * v[2];
    y = rotation_[1][0] * v[0] + rotation_[1][1] * v[1] + rotation_[1][2] * v[2];
}

std::uint32_t ColorModel::GammaCorrected(std::uint32_t color) const {
    return Pack(gammaTable_[Channel(color, 0)], gammaTable_[Channel(color, 1)], gammaTable_[Channel(color, 2)]);
}

void ColorModel::Calibrate(const std::uint32_t corners[8], std::uint32_t blackInk, double gamma) {
    // Written as a negated comparison so that a NaN is refused too. Both checks that raise come
    // before the first member is written, which leaves the old calibration whole on failure.
    if (!(gamma > 0) || !std::isfinite(gamma)) RaiseError(kErrGeneral, 0);
    std::uint8_t gammaTable[256];
    std::uint8_t linearTable[256];
    for (int i = 0; i < 256; ++i) {
        const double x = i * kByteScale;
        // The two tables use inverse exponents: linearTable takes given colours into the space the
        // model computes in, gammaTable takes results back out.
        gammaTable[i] = TableEntry(x, 1.0 / gamma);
        linearTable[i] = TableEntry(x, gamma);
    }
    // Black and white are fixed points whatever the gamma (the scale of 1 /
    // 255 above is a hair short of it, which an extreme gamma would show).
    gammaTable[0] = linearTable[0] = 0;
    gammaTable[255] = linearTable[255] = 255;
    auto linear = [&](std::uint32_t color) {
        return Pack(linearTable[Channel(color, 0)], linearTable[Channel(color, 1)], linearTable[Channel(color, 2)]);
    };
    std::uint32_t linearCorners[8];
    for (int i = 0; i < 8; ++i) linearCorners[i] = linear(corners[i]);
    // Without a white-to-black axis there is no lightness (its range would be
    // 0 / 0): keep the old calibration.
    if (linearCorners[0] == linearCorners[7]) RaiseError(kErrGeneral, 0);

    std::copy(gammaTable, gammaTable + 256, gammaTable_);
    std::copy(linearTable, linearTable + 256, linearTable_);
    std::copy(linearCorners, linearCorners + 8, corners_);
    blackInk_ = linear(blackInk);
    for (int c = 0; c < 3; ++c) {
        inkRGB_[c] = static_cast<std::uint16_t>(Channel(blackInk_, c));
        white_[c] = static_cast<float>(Channel(corners_[0], c));
        black_[c] = static_cast<float>(Channel(corners_[7], c));
        axis_[c] = white_[c] - black_[c];
    }

    // Two plane rotations: about the third axis until the axis lies in the
    // first-third plane, then about the second until it is the third axis.
    const double ax = axis_[0], ay = axis_[1], az = axis_[2];
    // For an axis of 255, 255, 255, phi is 45 degrees and theta about 54.7. atan2 and hypot also
    // cope with an axis that has no first or second part.
    const double phi = std::atan2(ay, ax);
    const double theta = std::atan2(std::hypot(ax, ay), az);
    const double cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(theta), st = std::sin(theta);
    const double rz[3][3] = {{cp, sp, 0}, {-sp, cp, 0}, {0, 0, 1}};
    const double ry[3][3] = {{ct, 0, -st}, {0, 1, 0}, {st, 0, ct}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            // The product ry * rz applies rz first, the order in which the two angles were
            // derived.
            for (int k = 0; k < 3; ++k) sum += ry[i][k] * rz[k][j];
            rotation_[i][j] = sum;
        }

    double depths[8];
    double largest = 0, smallest = 0;
    for (int i = 0; i < 8; ++i) {
        depths[i] = Depth(Channel(corners_[i], 0), Channel(corners_[i], 1), Channel(corners_[i], 2));
        if (i == 0 || depths[i] > largest) largest = depths[i];
        if (i == 0 || depths[i] < smallest) smallest = depths[i];
    }
    largestDepth_ = static_cast<float>(largest);
    smallestDepth_ = static_cast<float>(smallest);

    for (int s = 0; s < kSliceCount; ++s) {
        Slice& slice = slices_[s];
        slice = Slice();
        // Slice 0 lies at the largest depth, the dark end, and slice 127 at the smallest; the
        // others are evenly spaced between.
        const double plane =
            (s * static_cast<double>(smallestDepth_) + (127 - s) * static_cast<double>(largestDepth_)) * kSliceScale;
        double angles[kSliceVertices] = {};
        for (const auto& edge : kEdges) {
            if (slice.count == kSliceVertices) break;
            const double d0 = depths[edge[0]], d1 = depths[edge[1]];
            // An edge of nearly constant depth runs parallel to the plane, and the division below
            // would blow up.
            if (!(std::fabs(d1 - d0) > 0.0001)) continue;
            const double t = (plane - d0) / (d1 - d0);
            // The end t = 1 is left out, so a corner on the plane counts for edges that start
            // there, not for those that end there. Corner 7 starts no edge, so a plane touching
            // just that corner gets no vertex. Example: depths -100 and 0 with the plane at -25
            // give t = 0.75 and weight 191.
            if (!(t >= 0 && t < 1)) continue;
            const std::uint32_t w = WeightOf(t);
            const int n = slice.count++;
            slice.colors[n] = Blend3(corners_[edge[0]], corners_[edge[1]], w);
            slice.inks[n] = Blend3(CodeInk(edge[0]), CodeInk(edge[1]), w);
            // Taken from the rounded colour rather than from t, so that position and stored colour
            // agree.
            SlicePoint(Channel(slice.colors[n], 0), Channel(slice.colors[n], 1), Channel(slice.colors[n], 2),
                       slice.x[n], slice.y[n]);
            angles[n] = std::atan2(slice.y[n], slice.x[n]);
        }
        // Insertion sort by angle, stable for equal angles.
        for (int i = 1; i < slice.count; ++i) {
            // FindBoundary treats neighbours in the arrays as polygon edges, so the vertices must
            // run around the axis by angle. The parallel arrays have to be swapped together.
            for (int j = i; j > 0 && angles[j] < angles[j - 1]; --j) {
                std::swap(angles[j], angles[j - 1]);
                std::swap(slice.colors[j], slice.colors[j - 1]);
                std::swap(slice.inks[j], slice.inks[j - 1]);
                std::swap(slice.x[j], slice.x[j - 1]);
                std::swap(slice.y[j], slice.y[j - 1]);
            }
        }
        if (slice.count < kSliceVertices) slice.colors[slice.count] = kSliceEnd;
    }
    // The record of the last lookup referred to the old slices, so it restarts at black.
    lastSlice_ = 0;
    lastX_ = lastY_ = 0;
    lastGrey_ = corners_[7];
}

PaintColor ColorModel::CMYKToRGB(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k) const {
    c &= 255, m &= 255, y &= 255, k &= 255;
    // Along magenta, then cyan, then yellow.
    const std::uint32_t whiteMagenta = Blend3(corners_[0], corners_[2], m);
    // Four blends along magenta leave four colours, two along cyan leave two and one along yellow
    // leaves the result. The corner pairs here differ by the bit of value 2, the magenta bit.
    const std::uint32_t cyanBlue = Blend3(corners_[4], corners_[6], m);
    const std::uint32_t yellowRed = Blend3(corners_[1], corners_[3], m);
    const std::uint32_t greenBlack = Blend3(corners_[5], corners_[7], m);
    const std::uint32_t noYellow = Blend3(whiteMagenta, cyanBlue, c);
    const std::uint32_t fullYellow = Blend3(yellowRed, greenBlack, c);
    std::uint32_t rgb = Blend3(noYellow, fullYellow, y);
    if (k > 0) {
        // Skipping 128 lets k = 255 reach the full weight 256, so the shift by 8 yields the ink
        // exactly. With k = 128, w is 129: a channel of 200 over ink 0 becomes 200 * 127 / 256,
        // cut to 99.
        const std::uint32_t w = k < 128 ? k : k + 1;
        std::uint32_t out = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const std::uint32_t v = Channel(rgb, ch);
            // The ink is capped at the channel's own value, so adding black never lightens a
            // channel.
            const std::uint32_t ink = inkRGB_[ch] < v ? inkRGB_[ch] : v;
            out |= ((v * (256 - w) + ink * w) >> 8) << (8 * ch);
        }
        rgb = out;
    }
    PaintColor result;
    result.kind = PaintColor::kRGB;
    result.value = rgb;
    return result;
}

// Follows the ray from the axis through p to the polygon edge it crosses. rho is the distance of p
// divided by that of the crossing: below 1 is inside the polygon. Example: a = (100, 0), b = (0,
// 100), p = (30, 30) give t = 0.5, the crossing (50, 50) and rho = 0.6.
ColorModel::Boundary ColorModel::FindBoundary(const Slice& slice, double px, double py) const {
    Boundary result;
    const int n = slice.count;
    for (int k = 1; k <= n; ++k) {
        // Edges (k - 1, k), then the closing edge (last, first).
        const int ia = k < n ? k - 1 : n - 1;
        const int ib = k < n ? k : 0;
        const double ax = slice.x[ia], ay = slice.y[ia], bx = slice.x[ib], by = slice.y[ib];
        const double ba = Cross(bx, by, ax, ay);
        const double ap = Cross(ax, ay, px, py);
        const double bp = Cross(bx, by, px, py);
        // Accepts p when its direction lies past a and up to b inclusive, so a ray through a
        // shared vertex belongs to the edge that ends there. An edge in line with the axis has ba
        // = 0 and is skipped, as is any p at the origin. Passing the test also gives both terms of
        // the divisor below the same sign, so they cannot cancel.
        if (!(ba * ap < 0 && bp * ba >= 0)) continue;
        double t;
        if (IsFuzzyZero(ap, gFuzzy3e9))
            t = 0;
        else if (IsFuzzyZero(bp, gFuzzy3e9))
            t = 1;
        else
            t = ap / (ap + Cross(px, py, bx, by));
        const double qx = ax + t * (bx - ax), qy = ay + t * (by - ay);
        const double length = std::hypot(qx, qy);
        result.found = true;
        // An edge through the axis has no length to divide by; callers must test onAxis before
        // they trust rho.
        result.onAxis = IsFuzzyZero(length, gFuzzy3e9);
        result.rho = result.onAxis ? 0 : std::hypot(px, py) / length;
        for (int c = 0; c < 3; ++c) {
            const double inkA = Channel(slice.inks[ia], c), inkB = Channel(slice.inks[ib], c);
            result.ink[c] = inkA + t * (inkB - inkA);
        }
        result.color = Blend3(slice.colors[ia], slice.colors[ib], WeightOf(t));
        return result;
    }
    return result;
}

// Lightness picks the slice and the direction from the axis picks the boundary point. Colours
// outside the polygon take the boundary's inks, and the black ink of the answer is always 0.
PaintColor ColorModel::RGBToCMYK(std::uint32_t r, std::uint32_t g, std::uint32_t b, bool* inGamut,
                                 std::uint32_t* deviceColor) {
    r &= 255, g &= 255, b &= 255;
    const double f = Lightness(r, g, b);
    double px, py;
    SlicePoint(r, g, b, px, py);
    lastX_ = px;
    lastY_ = py;
    bool inside = false;
    std::uint32_t ink[3];
    std::uint32_t device;
    if (!(f > 0)) {
        lastSlice_ = 0;
        lastGrey_ = corners_[7];
        ink[0] = ink[1] = ink[2] = 255;
        device = corners_[7];
    } else if (f >= 1) {
        lastSlice_ = kSliceCount - 1;
        lastGrey_ = corners_[0];
        ink[0] = ink[1] = ink[2] = 0;
        device = corners_[0];
    } else {
        // The nearest slice: f = 0.5 gives 64. As f is below 1 here, s cannot exceed 127.
        const int s = static_cast<int>(f * 127 + 0.5);
        lastSlice_ = s;
        lastGrey_ = Blend3(corners_[7], corners_[0], WeightOf(f));
        const Slice& slice = slices_[s];
        // The equal amount of the three inks that stands for this lightness: f = 0.25 gives
        // 191.25.
        const double grey = (1 - f) * 255;
        // A point on the axis is the grey of its lightness, whatever the slice.
        const bool pointOnAxis = IsFuzzyZero(std::hypot(px, py), gFuzzy3e9);
        if (slice.count == 0 || pointOnAxis) {
            // A slice without vertices has shrunk to the axis.
            inside = pointOnAxis;
            ink[0] = ink[1] = ink[2] = Truncated(grey);
            device = inside ? Pack(r, g, b) : lastGrey_;
        } else if (slice.count <= 2) {
            // One or two vertices enclose no area, so their mean serves; with one, last is 0 and
            // the mean is that vertex.
            const int last = slice.count - 1;
            for (int c = 0; c < 3; ++c) ink[c] = (Channel(slice.inks[0], c) + Channel(slice.inks[last], c)) / 2;
            device = Pack((Channel(slice.colors[0], 0) + Channel(slice.colors[last], 0)) / 2,
                          (Channel(slice.colors[0], 1) + Channel(slice.colors[last], 1)) / 2,
                          (Channel(slice.colors[0], 2) + Channel(slice.colors[last], 2)) / 2);
        } else {
            const Boundary boundary = FindBoundary(slice, px, py);
            if (!boundary.found) {
                // Without a crossing, the vertex of the smallest angle stands in.
                for (int c = 0; c < 3; ++c) ink[c] = Channel(slice.inks[0], c);
                device = slice.colors[0];
            } else if (boundary.onAxis) {
                // p is off the axis here (checked above), so it lies outside.
                for (int c = 0; c < 3; ++c) ink[c] = Truncated(boundary.ink[c]);
                device = boundary.color;
            } else if (boundary.rho < 1) {
                inside = true;
                // Mixes from the grey on the axis to the inks on the boundary by rho: grey 127.5,
                // boundary ink 255 and rho 0.5 give 191.25, cut to 191.
                for (int c = 0; c < 3; ++c)
                    ink[c] = Truncated(grey * (1 - boundary.rho) + boundary.ink[c] * boundary.rho);
                device = Pack(r, g, b);
            } else {
                for (int c = 0; c < 3; ++c) ink[c] = Truncated(boundary.ink[c]);
                device = boundary.color;
            }
        }
    }
    if (inGamut) *inGamut = inside;
    if (deviceColor) *deviceColor = GammaCorrected(device);
    return PaintColor::FromCMYK(static_cast<std::uint8_t>(ink[0]), static_cast<std::uint8_t>(ink[1]),
                                static_cast<std::uint8_t>(ink[2]), 0);
}

void ColorModel::DrawGamutSlice(const PixelView24& view, const PaintColor& color) {
    if (!view.top || view.width <= 0 || view.height <= 0) return;
    std::uint32_t r = 0, g = 0, b = 0;
    // A colour that is neither RGB nor made of inks is drawn as black.
    if (color.IsRGB()) {
        r = Channel(color.value, 0), g = Channel(color.value, 1), b = Channel(color.value, 2);
    } else if (color.HasInks()) {
        const PaintColor rgb = CMYKToRGB(Channel(color.value, 0), Channel(color.value, 1), Channel(color.value, 2),
                                         Channel(color.value, 3));
        r = Channel(rgb.value, 0), g = Channel(rgb.value, 1), b = Channel(rgb.value, 2);
    }
    std::uint32_t device = 0;
    // Called for the record it leaves as much as for device: the slice, point and grey read below
    // come from it.
    RGBToCMYK(r, g, b, nullptr, &device);
    const Slice& slice = slices_[lastSlice_];
    const std::int32_t w = view.width, h = view.height;
    const std::int32_t cx = w / 2, cy = h / 2;

    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* pixel = view.top + static_cast<std::ptrdiff_t>(y) * view.rowStep;
        // The view spans 600 colour units each way whatever its size, with the axis at the centre
        // and the second coordinate upwards. In a view 200 wide, column 0 lies at -300.
        const double pb = static_cast<double>(cy - y) / h * 600;
        for (std::int32_t x = 0; x < w; ++x, pixel += 3) {
            const double pa = static_cast<double>(x - cx) / w * 600;
            std::uint32_t out = 0;  // black
            bool marked = false;
            for (int i = 0; i < slice.count && !marked; ++i) {
                const double dx = pa - slice.x[i], dy = pb - slice.y[i];
                // Squared distances spare a root: 40 is a radius of about 6.3 units, and the 80
                // and 160 below are about 8.9 and 12.6.
                marked = dx * dx + dy * dy < 40;
            }
            const double dx = pa - lastX_, dy = pb - lastY_;
            const double toPoint = dx * dx + dy * dy;
            // The order decides what lies on top: vertex marks, then the axis cross, then the
            // sampled colour with its white ring, then the polygon's fill.
            if (marked) {
                out = Pack(255, 255, 0);
            } else if (x == cx || y == cy) {
                out = Pack(204, 204, 204);
            } else if (toPoint < 80) {
                out = device;
            } else if (toPoint < 160) {
                out = Pack(255, 255, 255);
            } else if (slice.count >= 3) {
                // Fades from the grey at the centre to the boundary colour; the 0.5 makes
                // Truncated round. Pixels outside the polygon keep the black set above.
                const Boundary boundary = FindBoundary(slice, pa, pb);
                if (boundary.found && !boundary.onAxis && boundary.rho < 1) {
                    const double rho = boundary.rho;
                    out = 0;
                    for (int c = 0; c < 3; ++c)
                        out |= Truncated(Channel(lastGrey_, c) * (1 - rho) + Channel(boundary.color, c) * rho + 0.5)
                               << (8 * c);
                }
            }
            // Channels are stored in reverse, the third one first.
            pixel[0] = static_cast<std::uint8_t>(Channel(out, 2));
            pixel[1] = static_cast<std::uint8_t>(Channel(out, 1));
            pixel[2] = static_cast<std::uint8_t>(Channel(out, 0));
        }
    }
}
