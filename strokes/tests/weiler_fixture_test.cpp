// The boolean operations' results pinned down: seeded pairs of polygons and
// cubic outlines (small, nested, self-crossing, many-spiked), every operation,
// each group of results folded into a digest of its exact nodes, compared
// with the digests recorded in data/boolean_results.txt. A change to the
// clipper that is meant to keep every result (speed work) must keep them all.
// The pairs are made from the generator's raw numbers, so they are the same
// with every standard library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "strokes/tests/weiler_test_support.h"
#include "strokes/weiler_clipper.h"

using namespace weiler_test;

namespace {

// A coordinate in [0, size) in steps of 1/64.
float FixtureCoord(std::mt19937& rng, int size) { return static_cast<float>(rng() % (64u * size)) / 64.0f; }

Contour FixturePolygon(std::mt19937& rng, int n, int size, float x0, float y0) {
    Contour c;
    for (int k = 0; k < n; ++k) c.push_back(FloatPoint{x0 + FixtureCoord(rng, size), y0 + FixtureCoord(rng, size)});
    return c;
}

// A star of n spikes around (cx, cy), radii from a tenth of r to r.
Contour FixtureStar(std::mt19937& rng, int n, float cx, float cy, float r) {
    Contour c;
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * M_PI * k / n;
        const double rk = r * (0.1 + 0.9 * static_cast<double>(rng() % 10000u) / 10000.0);
        c.push_back(FloatPoint{static_cast<float>(cx + rk * std::cos(angle)), static_cast<float>(cy + rk * std::sin(angle))});
    }
    return c;
}

// A closed outline of n cubics through random points.
std::vector<PathPoint> FixtureCubics(std::mt19937& rng, int n, int size, float x0, float y0) {
    std::vector<PathPoint> nodes;
    const PathPoint first{x0 + FixtureCoord(rng, size), y0 + FixtureCoord(rng, size), pointtype::kBezier};
    nodes.push_back(first);
    for (int k = 0; k < n; ++k) {
        nodes.push_back(PathPoint{x0 + FixtureCoord(rng, size), y0 + FixtureCoord(rng, size), pointtype::kControl1});
        nodes.push_back(PathPoint{x0 + FixtureCoord(rng, size), y0 + FixtureCoord(rng, size), pointtype::kControl2});
        if (k + 1 < n)
            nodes.push_back(PathPoint{x0 + FixtureCoord(rng, size), y0 + FixtureCoord(rng, size), pointtype::kBezier});
    }
    nodes.push_back(PathPoint{first.x, first.y, pointtype::kClosing});
    return nodes;
}

struct FixturePair {
    std::unique_ptr<PathComp> a, b;
};

FixturePair MakeFixturePair(std::mt19937& rng, int k) {
    const int n = 5 + static_cast<int>(rng() % 8u);
    const bool evenOdd = rng() % 2u == 0;
    switch (k % 5) {
        case 0:
            return {PolygonPath({FixturePolygon(rng, n, 100, 0, 0)}, evenOdd), PolygonPath({FixturePolygon(rng, n, 100, 30, 30)})};
        case 1:
            return {PolygonPath({FixtureStar(rng, n, 50, 50, 50)}), PolygonPath({FixtureStar(rng, n, 50, 50, 10)}, evenOdd)};
        case 2:
            return {PolygonPath({FixtureStar(rng, n, 50, 50, 50), FixtureStar(rng, n, 50, 50, 20)}, evenOdd),
                    PolygonPath({FixturePolygon(rng, n, 80, 20, 20)})};
        case 3:
            return {NodePath({FixtureCubics(rng, 2 + n % 3, 100, 0, 0)}, evenOdd), PolygonPath({FixturePolygon(rng, n, 100, 20, 10)})};
        default:
            return {NodePath({FixtureCubics(rng, 2 + n % 3, 100, 0, 0)}), NodePath({FixtureCubics(rng, 2 + n % 4, 100, 25, 15)}, evenOdd)};
    }
}

// FNV-1a over the result's counts and nodes ("none" for no result).
struct FixtureDigest {
    std::uint64_t value = 1469598103934665603ull;
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    void Add(const PathComp* result) {
        const std::int32_t none = -1;
        if (!result) return Add(&none, sizeof none);
        const std::int32_t segments = result->SegmentCount(), nodes = result->NodeCount();
        Add(&segments, sizeof segments);
        Add(&nodes, sizeof nodes);
        for (std::int32_t s = 0; s < segments; ++s) {
            const std::int32_t c = result->SegmentNodeCount(s);
            Add(&c, sizeof c);
        }
        for (std::int32_t i = 0; i < nodes; ++i) {
            const PathPoint& p = result->Nodes()[i];
            Add(&p.x, sizeof p.x);
            Add(&p.y, sizeof p.y);
            Add(&p.flags, sizeof p.flags);
        }
    }
};

std::map<std::string, std::string> RecordedDigests() {
    std::map<std::string, std::string> out;
    std::ifstream in(std::string(KESTRIN_TEST_DATA_DIR) + "/boolean_results.txt");
    std::string name, digest;
    while (in >> name >> digest) out[name] = digest;
    return out;
}

std::string Hex(std::uint64_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// Folds the results of one named group under every operation and compares
// each with its recorded digest; a missing or other digest fails and prints
// the line to record.
void ExpectRecordedResults(const std::map<std::string, std::string>& recorded, const std::string& name,
                           const std::vector<FixturePair>& pairs) {
    const GraphAttr attributes;
    for (int operation = clipop::kUnite; operation <= clipop::kIntersect; ++operation) {
        FixtureDigest digest;
        for (const FixturePair& pair : pairs) {
            std::unique_ptr<PathComp> result = gWeilerClipper.Combine(pair.a.get(), pair.b.get(), &attributes, operation);
            digest.Add(result.get());
        }
        const std::string key = name + "/" + std::to_string(operation);
        const auto found = recorded.find(key);
        EXPECT_TRUE(found != recorded.end() && found->second == Hex(digest.value)) << "record: " << key << " " << Hex(digest.value);
    }
}

}  // namespace

// Groups of 50 seeded pairs, each group from its own seed.
void ExpectRecordedSmallGroups(int first, int last) {
    const std::map<std::string, std::string> recorded = RecordedDigests();
    for (int group = first; group < last; ++group) {
        std::mt19937 rng(9501u + static_cast<unsigned>(group));
        std::vector<FixturePair> pairs;
        for (int k = 0; k < 50; ++k) pairs.push_back(MakeFixturePair(rng, k));
        ExpectRecordedResults(recorded, "small" + std::to_string(group), pairs);
    }
}

TEST(WeilerFixture, SmallPairsGiveTheRecordedResults) { ExpectRecordedSmallGroups(0, 4); }
TEST(WeilerFixture, MoreSmallPairsGiveTheRecordedResults) { ExpectRecordedSmallGroups(4, 8); }
TEST(WeilerFixture, YetMoreSmallPairsGiveTheRecordedResults) { ExpectRecordedSmallGroups(8, 12); }

TEST(WeilerFixture, SpikyAndLargePairsGiveTheRecordedResults) {
    const std::map<std::string, std::string> recorded = RecordedDigests();
    std::mt19937 rng(9601);
    for (int spikes : {50, 300}) {
        std::vector<FixturePair> pairs;
        pairs.push_back({PolygonPath({FixtureStar(rng, spikes, 500, 500, 450)}),
                         PolygonPath({FixtureStar(rng, spikes, 560, 540, 450)})});
        ExpectRecordedResults(recorded, "spiky" + std::to_string(spikes), pairs);
    }
    std::vector<FixturePair> large;
    Contour a, b;
    for (int k = 0; k < 1000; ++k) {
        const double angle = 2 * M_PI * k / 1000;
        const double ra = 450 * (0.97 + 0.06 * (rng() % 1000u) / 1000.0), rb = 450 * (0.97 + 0.06 * (rng() % 1000u) / 1000.0);
        a.push_back(FloatPoint{static_cast<float>(500 + ra * std::cos(angle)), static_cast<float>(500 + ra * std::sin(angle))});
        b.push_back(FloatPoint{static_cast<float>(760 + rb * std::cos(angle)), static_cast<float>(640 + rb * std::sin(angle))});
    }
    large.push_back({PolygonPath({a}), PolygonPath({b})});
    ExpectRecordedResults(recorded, "large1000", large);
}
