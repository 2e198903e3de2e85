/*
 * Runs the Bezier curve fitter on small, sampled, closed, degenerate and memory-starved inputs,
 * and checks its Newton step on its own. Most tests go through Fit, which turns the fitter's
 * result into a plain vector of chained cubic control points, neighbouring segments sharing an end
 * point. Accuracy is judged against the separate evaluator in curve_reference, so an error in the
 * fitter's own evaluation cannot hide itself. The out-of-memory test calls the fitter directly,
 * because it needs the raw count and buffer, and it must reset the runtime heap after each forced
 * failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/geom/curve_fit.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/seams.h"
#include "drawing/tests/curve_reference.h"

namespace {

// Copies just the first fit.count points, so size() in the tests is the fitter's count and not the
// length of its buffer.
std::vector<FloatPoint> Fit(const std::vector<FloatPoint>& points, double tolerance) {
    FittedCurve fit = FitBezierCurve(points.data(), static_cast<std::int32_t>(points.size()), tolerance);
    return std::vector<FloatPoint>(fit.points.begin(), fit.points.begin() + fit.count);
}

// The distance from p to the chain of segments, by dense sampling.
double ChainDistance(FloatPoint p, const std::vector<FloatPoint>& chain) {
    double best = 1e300;
    // Segments share end points, hence the step of 3: a chain of 7 points has segments starting at
    // 0 and 3. A chain of fewer than 4 points has none and yields 1e300, which fails a tolerance
    // check.
    for (std::size_t s = 0; s + 3 < chain.size(); s += 3) {
        for (int i = 0; i <= 400; ++i) {
            const curve_reference::P q = curve_reference::Bezier(chain.data() + s, i / 400.0);
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        }
    }
    return best;
}

TEST(FitBezierCurve, SmallInputs) {
    std::vector<FloatPoint> fit = Fit({{0, 0}, {3, 6}}, 1);
    // Two points give one segment with its handles at the thirds of the chord: (3, 6) / 3 = (1,
    // 2), then (2, 4).
    ASSERT_EQ(fit.size(), 4u);
    EXPECT_EQ(fit[1], (FloatPoint{1, 2}));
    EXPECT_EQ(fit[2], (FloatPoint{2, 4}));
    EXPECT_EQ(fit[3], (FloatPoint{3, 6}));

    // The middle point stays a joint even at a tolerance of 100, far larger than the figure
    // itself: two segments make 2 * 3 + 1 = 7 points.
    for (double tolerance : {1e-6, 100.0}) {
        fit = Fit({{0, 0}, {5, 8}, {10, 0}}, tolerance);
        ASSERT_EQ(fit.size(), 7u) << tolerance;
        EXPECT_EQ(fit[0], (FloatPoint{0, 0}));
        EXPECT_EQ(fit[3], (FloatPoint{5, 8}));
        EXPECT_EQ(fit[6], (FloatPoint{10, 0}));
    }

    fit = Fit({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 0.5);
    ASSERT_EQ(fit.size(), 4u) << "evenly spaced collinear points: one straight segment";
    for (const FloatPoint& p : fit) EXPECT_NEAR(p.x, p.y, 1e-5);
    EXPECT_EQ(fit[3], (FloatPoint{5, 5}));
}

TEST(FitBezierCurve, ErrorWithinToleranceOnSampledCurves) {
    std::vector<std::vector<FloatPoint>> curves(3);
    for (int i = 0; i <= 60; ++i) {
        const double a = i * 0.075;  // three quarters of a turn
        curves[0].push_back({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a))});
    }
    for (int i = 0; i <= 120; ++i) curves[1].push_back({i * 2.0f, static_cast<float>(30 * std::sin(i * 0.1))});
    // The handles cross over, so x runs backwards in the middle and the curve crosses itself;
    // nearness in the plane does not mean nearness along the curve.
    const FloatPoint cubic[4] = {{0, 0}, {200, 300}, {-100, 300}, {150, 0}};
    for (int i = 0; i <= 80; ++i) {
        const curve_reference::P p = curve_reference::Bezier(cubic, i / 80.0);
        curves[2].push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    }
    for (double tolerance : {0.25, 1.0, 2.0}) {
        for (std::size_t c = 0; c < curves.size(); ++c) {
            const std::vector<FloatPoint>& points = curves[c];
            const std::vector<FloatPoint> fit = Fit(points, tolerance);
            ASSERT_GE(fit.size(), 4u);
            // One segment has 4 points and each further one adds 3, so the remainder is 1.
            ASSERT_EQ(fit.size() % 3, 1u);
            EXPECT_EQ(fit.front(), points.front());
            EXPECT_EQ(fit.back(), points.back());
            EXPECT_LT(fit.size(), points.size()) << "fewer points than the input";
            for (std::size_t i = 0; i < points.size(); ++i) {
                // Sampling can only overstate the true distance; the extra 1e-3 absorbs that and
                // float rounding.
                EXPECT_LE(ChainDistance(points[i], fit), tolerance + 1e-3) << "curve " << c << " point " << i;
            }
        }
    }
}

TEST(FitBezierCurve, ClosedLoopHasNoCorner) {
    std::vector<FloatPoint> points;
    for (int i = 0; i < 40; ++i) {
        const double a = i * 2 * M_PI / 40;
        points.push_back({static_cast<float>(50 * std::cos(a)), static_cast<float>(30 * std::sin(a))});
    }
    // The first point is copied, not computed at a full turn, where rounding would leave the loop
    // slightly open.
    points.push_back(points.front());
    const std::vector<FloatPoint> fit = Fit(points, 0.5);
    ASSERT_GE(fit.size(), 7u);
    const double ox = double{fit[1].x} - fit[0].x, oy = double{fit[1].y} - fit[0].y;
    const std::size_t n = fit.size();
    const double ix = double{fit[n - 1].x} - fit[n - 2].x, iy = double{fit[n - 1].y} - fit[n - 2].y;
    // The cross product over both lengths is the sine of the angle between the leaving and
    // arriving directions. It is also 0 for a reversal, which the positive dot product below rules
    // out.
    EXPECT_NEAR((ox * iy - oy * ix) / (std::hypot(ox, oy) * std::hypot(ix, iy)), 0.0, 1e-5);
    EXPECT_GT(ox * ix + oy * iy, 0) << "it goes on the way it came";
}

TEST(FitBezierCurve, CoincidentPointsGiveAStraightSegment) {
    const std::vector<std::vector<FloatPoint>> inputs = {
        {{3, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 4}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 0}},
        {{0, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {0, 0}},
        {{1, 1}, {1, 1}},
    };
    for (const std::vector<FloatPoint>& points : inputs) {
        const std::vector<FloatPoint> fit = Fit(points, 1.0);
        ASSERT_GE(fit.size(), 4u);
        for (const FloatPoint& p : fit) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        EXPECT_EQ(fit.front(), points.front());
        EXPECT_EQ(fit.back(), points.back());
    }
    const std::vector<FloatPoint> same = Fit(inputs[0], 1.0);
    ASSERT_EQ(same.size(), 4u);
    for (const FloatPoint& p : same) EXPECT_EQ(p, (FloatPoint{3, 4}));
}

TEST(FitBezierCurve, OutOfMemory) {
    std::vector<FloatPoint> points;
    for (int i = 0; i <= 50; ++i) points.push_back({i * 2.0f, static_cast<float>(30 * std::sin(i * 0.2))});
    seam::ClearRecordedAlerts();
    RuntimeHeapTestFailAfter(0);
    FittedCurve fit = FitBezierCurve(points.data(), 51, 0.5);
    // Reset comes before the checks, so an ASSERT that returns early cannot leave the heap failing
    // for later tests.
    RuntimeHeapTestReset();
    EXPECT_EQ(fit.count, 0);
    EXPECT_TRUE(fit.points.Empty());
    EXPECT_TRUE(seam::RecordedAlerts().empty()) << "no alert when the output cannot be had";
    for (int successes : {1, 3, 8}) {
        RuntimeHeapTestFailAfter(successes);
        fit = FitBezierCurve(points.data(), 51, 0.5);
        RuntimeHeapTestReset();
        EXPECT_EQ(fit.count, 0) << successes;
        EXPECT_TRUE(fit.points.Empty());
        ASSERT_FALSE(seam::RecordedAlerts().empty());
        EXPECT_EQ(seam::RecordedAlerts().back(), "Failure occur!!!");
    }
    seam::ClearRecordedAlerts();
    // The next fit starts clean.
    EXPECT_GT(FitBezierCurve(points.data(), 51, 0.5).count, 4);
}

TEST(FitBezierCurve, NewtonStep) {
    const FloatPoint q[4] = {{0, 0}, {30, 60}, {70, 60}, {100, 0}};
    const FloatPoint on = curve_fit::EvalBezierDegree(3, q, 0.3);
    const curve_reference::P exact = curve_reference::Bezier(q, 0.3);
    EXPECT_NEAR(on.x, exact.x, 1e-4);
    EXPECT_NEAR(on.y, exact.y, 1e-4);
    // One step from 0.25 towards the point at 0.3 must land within 0.01.
    const double u = curve_fit::NewtonFitParameter(q, on, 0.25);
    EXPECT_LT(std::fabs(u - 0.3), 0.01);
    // A point that makes the denominator vanish gives 0.
    const FloatPoint flat[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ(curve_fit::NewtonFitParameter(flat, FloatPoint{5, 5}, 0.5), 0.0);
}

}  // namespace
