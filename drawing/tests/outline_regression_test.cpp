// Recorded outputs of the stroke outline and the flattening, taken before
// their speed work: checksums of the pixels of seeded long self-overlapping
// strokes (mitre, round and bevel joins) and of the benchmark's polylines,
// and of the nodes of flattened random curves. Any change to these paths
// must keep them byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_scene.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/stroke_outline.h"
#include "render/tests/render_fixture.h"

namespace {

class OutlineRegressionTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        PushCanvas(bench::kCanvasSize, bench::kCanvasSize);
    }
    void TearDown() override {
        PopPen();
        PopBrush();
        destroyport();
        RenderTest::TearDown();
    }
    static std::uint64_t Checksum() {
        const xBmp& bmp = Bmp();
        return bench::PixelChecksum(bmp.topRow, bmp.rowStep, bmp.width * 3, bmp.height);
    }
    static void Clear() { FillBitmapRectWithRop(RECT{0, 0, Bmp().width, Bmp().height}, WHITENESS); }
};

// The outline polygons and polylines of the running stroke, passed on to the
// port's own operations.
std::vector<std::vector<POINT>> gPolygons;
std::uint64_t gOutlineHash = 0;
PolyFn gPortPolygon = nullptr;
PolyFn gPortPolyline = nullptr;

void MixPoints(const POINT* points, int count, std::uint64_t kind) {
    gOutlineHash = (gOutlineHash ^ kind) * 1099511628211ull;
    for (int i = 0; i < count; ++i)
        for (const LONG v : {points[i].x, points[i].y})
            gOutlineHash = (gOutlineHash ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
}

BOOL RecordPolygon(HDC dc, const POINT* points, int count) {
    MixPoints(points, count, 1);
    gPolygons.emplace_back(points, points + count);
    return gPortPolygon(dc, points, count);
}

BOOL RecordPolyline(HDC dc, const POINT* points, int count) {
    MixPoints(points, count, 2);
    return gPortPolyline(dc, points, count);
}

TEST_F(OutlineRegressionTest, LongRandomWalksWithEveryJoin) {
    // The walks overlap themselves everywhere (the longest covers the canvas
    // many times): besides the outline and its pixels, its polygons filled
    // again with the even-odd rule show every overlap.
    struct Case {
        int points;
        std::int32_t join;
        std::uint64_t outline, pixels, evenOdd;
    };
    const Case cases[] = {
        {10, kJoinMiter, 18413635856901810554u, 11104439320276029482u, 13977971110613208642u},
        {10, kJoinRound, 9422004829562920066u, 15148957752468604259u, 2062142818213992178u},
        {1000, kJoinMiter, 16779014847520552413u, 18016684268834635161u, 12744611308710526820u},
        {1000, kJoinRound, 2067354138539308639u, 2220825612768092996u, 14105406365046341402u},
        {1000, kJoinBevel, 17990446761930244076u, 2217566937656165856u, 2406589675745161082u},
        {100000, kJoinMiter, 15142406158401063338u, 10019854114240129573u, 7313728617098491016u},
        {100000, kJoinRound, 4977568899923881033u, 10019854114240129573u, 16005509481518104585u},
    };
    gPortPolygon = xPolygon;
    gPortPolyline = xPolyline;
    xPolygon = RecordPolygon;
    xPolyline = RecordPolyline;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, join " << c.join);
        Clear();
        gPolygons.clear();
        gOutlineHash = 14695981039346656037ull;
        bench::StrokePolyline(bench::MakeRandomWalk(c.points, c.join), *brush_, *pen_);
        EXPECT_EQ(gOutlineHash, c.outline) << std::hex << gOutlineHash;
        EXPECT_EQ(Checksum(), c.pixels) << std::hex << Checksum();
        Clear();
        gFillRule = 0;
        for (const std::vector<POINT>& polygon : gPolygons)
            gPortPolygon(gCurrentPort.deviceContext, polygon.data(), static_cast<int>(polygon.size()));
        gFillRule = 1;
        EXPECT_EQ(Checksum(), c.evenOdd) << std::hex << Checksum();
    }
    xPolygon = gPortPolygon;
    xPolyline = gPortPolyline;
}

TEST_F(OutlineRegressionTest, BenchmarkPolylinesWithEveryCapAndJoin) {
    for (const bench::Polyline& line : bench::MakePolylineScene()) bench::StrokePolyline(line, *brush_, *pen_);
    EXPECT_EQ(Checksum(), 12675596489785574928u) << std::hex << Checksum();
}

TEST(FlattenRegression, RandomCurvesFlattenToTheRecordedNodes) {
    // Paths of 50 random Bezier pieces with corner and smooth joints, open and
    // closed, at three tolerances; one checksum of every output node.
    std::mt19937 random(9000001);
    auto coordinate = [&] { return static_cast<float>(random() % 20000) / 10.0f - 1000.0f; };
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&](const void* bytes, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        for (std::size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    for (int path = 0; path < 20; ++path) {
        std::vector<PathPoint> nodes;
        nodes.push_back(PathPoint{coordinate(), coordinate(), static_cast<std::uint8_t>(path % 2 ? 0x12 : 0x02)});
        for (int piece = 0; piece < 50; ++piece) {
            nodes.push_back(PathPoint{coordinate(), coordinate(), pointtype::kControl1});
            nodes.push_back(PathPoint{coordinate(), coordinate(), pointtype::kControl2});
            const std::uint8_t joint = random() % 2 ? 0x10 : 0x00;
            nodes.push_back(PathPoint{coordinate(), coordinate(), static_cast<std::uint8_t>(joint | 2)});
        }
        nodes.back().flags = path % 3 == 0 ? 1 : 2;
        nodes.push_back(PathPoint{nodes[0].x, nodes[0].y, 9});
        for (const double tolerance : {1.0, 0.1, 0.01}) {
            const FlatPath flat =
                FlattenPath(1, nullptr, static_cast<std::int32_t>(nodes.size()), nodes.data(), tolerance);
            ASSERT_GT(flat.count, 0);
            mix(&flat.count, sizeof flat.count);
            for (std::int32_t i = 0; i < flat.count; ++i) {
                mix(&flat.nodes[static_cast<std::size_t>(i)].x, 4);
                mix(&flat.nodes[static_cast<std::size_t>(i)].y, 4);
                mix(&flat.nodes[static_cast<std::size_t>(i)].flags, 1);
            }
        }
    }
    EXPECT_EQ(hash, 14230637427040939324u) << std::hex << hash;
}

}  // namespace
