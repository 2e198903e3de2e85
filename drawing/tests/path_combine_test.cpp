// Joining and combining paths, matching their anchor lists and merging their
// width profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drawing/geom/runtime_heap.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

// Exercises Combine, whose action depends on its arguments: the path itself as other closes a
// segment, a hit on an end node joins, and another path without a hit is appended as further
// segments. The later tests take the two steps a join involves, matching anchor lists and merging
// width profiles, on their own. Results are compared as text from Joined, while EXPECT_VALID
// checks the path's inner consistency and prints the reason when it fails.
#define EXPECT_VALID(path) EXPECT_EQ(CheckPathInvariants(path), "")

// The nodes as text, flags included, to compare whole paths.
std::string Joined(const PathComp& p) {
    // The text also covers the segments' node counts, anchor lists and width pairs, but not the
    // transform or the stroke attributes, so a change there goes unnoticed. std::to_string writes
    // six decimals, and smaller differences vanish.
    std::string s;
    for (std::int32_t i = 0; i < p.NodeCount(); ++i)
        s += "(" + std::to_string(p.Nodes()[i].x) + "," + std::to_string(p.Nodes()[i].y) + " " +
             std::to_string(p.Nodes()[i].flags) + ")";
    for (std::int32_t k = 0; k < p.SegmentCount(); ++k) s += " " + std::to_string(p.SegmentNodeCount(k));
    // A node without a list and one with an empty list add the same nothing, so the two states
    // compare equal.
    for (std::int32_t i = 0; i < p.NodeCount(); ++i)
        if (const AnchorList* list = p.AnchorListOf(i))
            for (std::int32_t a = 0; a < list->AnchorCount(); ++a)
                s += " a" + std::to_string(list->keys[a]) + ":" + std::to_string(list->points[a].x) + "," +
                     std::to_string(list->points[a].y) + "/" + std::to_string(list->points[a].flags);
    for (std::int32_t i = 0; i < p.WidthCount(); ++i)
        s += " w" + std::to_string(p.WidthProfile()[i].t) + ":" + std::to_string(p.WidthProfile()[i].factor);
    return s;
}

// Sets the node and leaves the other members at their defaults, so Combine has to find the segment
// from the node index alone.
PathHit HitOnNode(std::int32_t node) {
    PathHit hit;
    hit.node = node;
    return hit;
}

// Refusing, closing and appending all return this hit, so it does not tell success from failure;
// the tests compare the nodes as well.
bool IsEmptyHit(const PathHit& h) { return h.segment == -1 && h.node == -1 && h.startNode == -1 && h.t == -1.0; }

// An open polyline along the points.
std::unique_ptr<PathComp> OpenLine(const std::vector<FloatPoint>& points) {
    auto p = std::make_unique<PathComp>();
    // Two points give three nodes: a line point, the open end and a closing node. The node indices
    // and segment counts expected below include that closing node.
    p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr, nullptr,
                      false);
    return p;
}

TEST(Combine, ClosingAPathMakesItsLastRealNodeTheClosingNode) {
    // Five nodes become four: the open end at (0, 0) takes the closing type and the old closing
    // node goes.
    auto path = PathOf({N(0, 0, 0), N(10, 0, 0), N(10, 10, 0), N(0, 0, 1), N(0, 0, 9)});
    EXPECT_TRUE(IsEmptyHit(path->Combine(path.get(), nullptr)));
    EXPECT_EQ(Joined(*path), Joined(*PathOf({N(0, 0, 0), N(10, 0, 0), N(10, 10, 0), N(0, 0, 9)})));
    EXPECT_VALID(*path);
    // Closed already: nothing changes.
    const std::string closed = Joined(*path);
    path->Combine(path.get(), nullptr);
    EXPECT_EQ(Joined(*path), closed);
}

TEST(Combine, ClosingOneSegmentOfSeveralNeedsAnOpenSegment) {
    // The second segment covers nodes 4 to 8. Its open end (20, 1) lies a little off its start
    // (20, 0), so the result shows which position survives closing.
    auto path = PathOf({N(0, 0, 0), N(5, 0, 0), N(5, 5, 0), N(0, 0, 9), N(20, 0, 0), N(30, 0, 0), N(30, 9, 0),
                        N(20, 1, 1), N(20, 0, 9)},
                       {4, 5});
    const std::string before = Joined(*path);
    // The first segment is closed: closing it again would drop (5, 5).
    const PathHit onClosed = HitOnNode(1);
    EXPECT_TRUE(IsEmptyHit(path->Combine(path.get(), &onClosed)));
    EXPECT_EQ(Joined(*path), before);
    // Without a hit a path of several segments does not close.
    path->Combine(path.get(), nullptr);
    EXPECT_EQ(Joined(*path), before);
    const PathHit onOpen = HitOnNode(5);
    path->Combine(path.get(), &onOpen);
    // The segment shrinks from 5 nodes to 4, and (20, 1) gives way to the start position instead
    // of gaining an edge back to it. The first segment keeps its nodes and its count.
    EXPECT_EQ(Joined(*path), Joined(*PathOf({N(0, 0, 0), N(5, 0, 0), N(5, 5, 0), N(0, 0, 9), N(20, 0, 0),
                                             N(30, 0, 0), N(30, 9, 0), N(20, 0, 9)},
                                            {4, 4})));
    EXPECT_VALID(*path);
}

TEST(Combine, JoiningAtTheFirstNodeReversesAnOtherStartingThere) {
    auto path = OpenLine({{0, 0}, {10, 0}});
    // Other starts on this path's first node, so it is turned round to end
    // there.
    auto other = OpenLine({{0, 0}, {0, 10}, {-5, 10}});
    const PathHit atFirst = HitOnNode(0);
    const PathHit joined = path->Combine(other.get(), &atFirst);
    EXPECT_EQ(joined.segment, 0);
    // The returned node is the free end that other brought, now node 0 at (-5, 10).
    EXPECT_EQ(joined.node, 0);
    EXPECT_EQ(joined.startNode, 0);
    EXPECT_EQ(joined.endNode, 0);
    EXPECT_EQ(joined.t, 0.0);
    // The shared point (0, 0) appears once: 3 + 2 points join into 4.
    EXPECT_EQ(Joined(*path), Joined(*OpenLine({{-5, 10}, {0, 10}, {0, 0}, {10, 0}})));
    EXPECT_VALID(*path);
    EXPECT_VALID(*other);  // reversed, not freed
    EXPECT_EQ(other->Nodes()[0].x, -5);
}

TEST(Combine, JoiningAtTheLastNodeMapsOtherIntoThisPathsCoordinates) {
    auto path = OpenLine({{0, 0}, {10, 0}});
    // The last node (10, 0) now stands at document (20, 0). Other's ends, translated to 45 and 25,
    // are 25 and 5 away, so its second point is the one to join.
    path->transform.Scale(2, 2);
    auto other = OpenLine({{40, 0}, {20, 0}});  // its far end nearer: reversed
    other->transform.Translate(5, 0);
    const PathHit atLast = HitOnNode(1);
    const PathHit joined = path->Combine(other.get(), &atLast);
    // Again the free end taken from other, this time the last real node of the joined path.
    EXPECT_EQ(joined.node, 2);
    // Document (25, 0) and (45, 0) are (12.5, 0) and (22.5, 0) here; the last
    // node stands for other's first.
    EXPECT_EQ(Joined(*path), Joined(*OpenLine({{0, 0}, {10, 0}, {22.5f, 0}})));
    EXPECT_VALID(*path);
}

TEST(Combine, RefusedJoinsLeaveBothPathsAlone) {
    auto path = OpenLine({{0, 0}, {10, 0}, {10, 10}});
    auto closedOther = PathOf({N(20, 0, 0), N(30, 0, 0), N(30, 5, 0), N(20, 0, 9)});
    auto twoSegments = PathOf({N(20, 0, 0), N(30, 0, 1), N(20, 0, 9), N(40, 0, 0), N(50, 0, 1), N(40, 0, 9)}, {3, 3});
    // Joinable in itself, so a refusal with this path must come from the hit or from the path
    // being extended.
    auto fine = OpenLine({{20, 0}, {30, 0}});
    const std::string before = Joined(*path);
    // The path has nodes 0 to 3, the last one closing: node 1 is inside the line, node 2 is its
    // open end and 99 is out of range.
    const PathHit middle = HitOnNode(1), last = HitOnNode(2), outside = HitOnNode(99);
    EXPECT_TRUE(IsEmptyHit(path->Combine(fine.get(), &middle)));
    EXPECT_TRUE(IsEmptyHit(path->Combine(fine.get(), &outside)));
    EXPECT_TRUE(IsEmptyHit(path->Combine(closedOther.get(), &last)));
    EXPECT_TRUE(IsEmptyHit(path->Combine(twoSegments.get(), &last)));
    EXPECT_TRUE(IsEmptyHit(path->Combine(nullptr, &last)));
    EXPECT_EQ(Joined(*path), before);
    auto closedSelf = PathOf({N(0, 0, 0), N(10, 0, 0), N(10, 10, 0), N(0, 0, 9)});
    const std::string closedBefore = Joined(*closedSelf);
    const PathHit first = HitOnNode(0);
    EXPECT_TRUE(IsEmptyHit(closedSelf->Combine(fine.get(), &first)));
    EXPECT_EQ(Joined(*closedSelf), closedBefore);
}

TEST(Combine, AppendingMakesACompoundPath) {
    auto path = OpenLine({{0, 0}, {10, 0}});
    auto other = PathOf({N(20, 0, 0), N(30, 0, 1), N(20, 0, 9), N(40, 0, 0), N(50, 0, 0), N(50, 5, 0), N(40, 0, 9),
                         N(60, 0, 0), N(70, 0, 1), N(60, 0, 9)},
                        {3, 4, 3});
    // With no hit the paths are not connected, even though each has open ends. Other's segments
    // follow with their own closing nodes: 3 + (3 + 4 + 3) = 13 nodes.
    EXPECT_TRUE(IsEmptyHit(path->Combine(other.get(), nullptr)));
    ASSERT_EQ(path->SegmentCount(), 4);
    ASSERT_NE(path->SegmentCounts(), nullptr);
    EXPECT_EQ((std::vector<std::int32_t>(path->SegmentCounts(), path->SegmentCounts() + 4)),
              (std::vector<std::int32_t>{3, 3, 4, 3}));
    EXPECT_EQ(path->NodeCount(), 13);
    EXPECT_VALID(*path);
}

// Anchor lists: the nodes taken from other get other's shapes, mapped, with
// other's keys; the counts match.
TEST(Combine, NodesFromOtherBringTheirAnchors) {
    auto path = OpenLine({{0, 0}, {10, 0}});
    path->ResizeAnchorLists(2);
    auto other = OpenLine({{10, 0}, {20, 0}});
    other->transform.Translate(1, 0);
    other->ResizeAnchorLists(2);
    AnchorList* far = other->AnchorListOf(1);
    // Only the second shape of the far node is moved and only its keys are changed, so the checks
    // can tell other's data from lists made afresh for the new node.
    far->points[1].y = 7;
    far->keys[0] = 1;
    far->keys[1] = 3;
    const PathHit atLast = HitOnNode(1);
    path->Combine(other.get(), &atLast);
    EXPECT_VALID(*path);
    // Nodes 0 and 1 are this path's, node 2 is other's far end and node 3 closes. Other's first
    // node is dropped in favour of node 1.
    ASSERT_EQ(path->NodeCount(), 4);
    const AnchorList* list = path->AnchorListOf(2);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2);
    // The shape's 20 plus the translation of 1: shapes go through the same mapping as the nodes.
    EXPECT_EQ(list->points[1].x, 21);
    EXPECT_EQ(list->points[1].y, 7);
    EXPECT_EQ(list->keys[1], 3);
    for (std::int32_t i = 0; i < path->NodeCount(); ++i) EXPECT_EQ(path->AnchorListOf(i)->count, 2) << i;
}

// Running out of memory at any step leaves both paths as they were, or the
// combine is done whole.
TEST(Combine, AFailureAnywhereLeavesBothPathsUnchanged) {
    auto make = [] {
        // Anchor lists and a width profile are included so that a combine has more to rebuild, and
        // so more places to fail, than with bare nodes.
        auto path = OpenLine({{0, 0}, {10, 0}, {10, 10}});
        path->ResizeAnchorLists(2);
        const WidthPair pairs[2] = {{0, 1}, {1, 2}};
        path->SetWidthProfile(2, pairs);
        path->attr.strokeWidth = 2;
        return path;
    };
    for (const bool join : {true, false}) {
        auto referencePath = make();
        auto referenceOther = make();
        // Both paths run through the same points, so other's last node lies on the join and other
        // is turned round. A failed join therefore has to leave that reversal undone too.
        const PathHit last = HitOnNode(2);
        referencePath->Combine(referenceOther.get(), join ? &last : nullptr);
        // The results without forced failures; a run that changes the path must match them
        // exactly.
        const std::string done = Joined(*referencePath), otherDone = Joined(*referenceOther);
        int failures = 0;
        // Moves the failing allocation one further each time, until the combine has all the memory
        // it needs and completes.
        for (int successes = 0; successes < 80; ++successes) {
            auto path = make();
            auto other = make();
            const std::string before = Joined(*path), otherBefore = Joined(*other);
            RuntimeHeapTestFailAfter(successes);
            path->Combine(other.get(), join ? &last : nullptr);
            RuntimeHeapTestReset();
            EXPECT_VALID(*path);
            EXPECT_VALID(*other);
            // An unchanged path marks a failed run, in which other must be unchanged as well.
            if (Joined(*path) == before) {
                ++failures;
                EXPECT_EQ(Joined(*other), otherBefore) << successes;
            } else {
                EXPECT_EQ(Joined(*path), done) << successes;
                EXPECT_EQ(Joined(*other), otherDone) << successes;
            }
        }
        // Shows that the forced failures really reached Combine; without it the loop could pass
        // with every run succeeding.
        EXPECT_GT(failures, 3);
    }
}

// Random paths joined, appended and closed in random order keep every
// invariant.
TEST(Combine, RandomJoinsAndAppendsKeepTheInvariants) {
    // A fixed seed repeats the same sequence of paths and steps, so the round and step in a
    // failure message lead back to the case.
    std::mt19937 random(1217);
    std::uniform_real_distribution<float> coord(-100, 100);
    std::uniform_int_distribution<int> pick(0, 99);
    auto randomPath = [&]() {
        const int kinds[] = {PathComp::kPolyline, PathComp::kBezierList, PathComp::kSplineVertices,
                             PathComp::kSmoothCurve};
        const int kind = kinds[pick(random) % 4];
        // A Bezier list is an anchor and three points per span.
        const int count = kind == PathComp::kBezierList ? 1 + 3 * (1 + pick(random) % 2) : 2 + pick(random) % 6;
        std::vector<FloatPoint> points(static_cast<std::size_t>(count));
        for (FloatPoint& p : points) p = FloatPoint{coord(random), coord(random)};
        auto path = std::make_unique<PathComp>();
        path->InitFromPoints(kind, static_cast<std::int32_t>(points.size()), points.data(),
                             nullptr, nullptr, pick(random) < 30);
        if (pick(random) < 30) path->transform.Translate(coord(random), coord(random));
        // About a quarter of the paths carry two or three shapes, so the steps mix paths with
        // lists, without lists and with different counts.
        if (pick(random) < 25) path->ResizeAnchorLists(2 + pick(random) % 2);
        return path;
    };
    for (int round = 0; round < 60; ++round) {
        auto path = randomPath();
        for (int step = 0; step < 8; ++step) {
            auto other = randomPath();
            const int what = pick(random);
            // About 35 in 100 steps append, 50 join and 15 close. The same path is used for all
            // eight steps and so gathers segments as it goes.
            if (what < 35) {
                path->Combine(other.get(), nullptr);
            } else if (what < 85) {
                std::int32_t first = 0, end = 0;
                const std::int32_t s = pick(random) % path->SegmentCount();
                // Adding up the counts of the segments before s gives its first node index, since
                // segments lie one after another in the node array.
                for (std::int32_t k = 0; k < s; ++k) first += path->SegmentNodeCount(k);
                end = first + path->SegmentNodeCount(s);
                // Node end - 1 is the closing node, so end - 2 is the last real one. If the
                // segment is closed already the join is refused, which must keep the invariants
                // too.
                const PathHit hit = HitOnNode(pick(random) < 50 ? first : end - 2);
                path->Combine(other.get(), &hit);
            } else {
                const PathHit hit = HitOnNode(pick(random) % path->NodeCount());
                path->Combine(path.get(), &hit);
            }
            ASSERT_EQ(CheckPathInvariants(*path), "") << "round " << round << " step " << step;
            // Other is checked as well because a join may reverse it in place.
            ASSERT_EQ(CheckPathInvariants(*other), "") << "round " << round << " step " << step;
            if (path->HasAnchorLists()) {
                for (std::int32_t i = 0; i < path->NodeCount(); ++i)
                    ASSERT_EQ(path->AnchorListOf(i)->count, path->AnchorListOf(0)->count);
            }
        }
    }
}

TEST(MatchAnchorLists, ListsAreBroughtToOneCount) {
    auto path = OpenLine({{0, 0}, {10, 0}, {20, 0}});
    path->ResizeAnchorLists(3);
    // Leaves node 1 one shape short of its neighbours' three.
    path->AnchorListOf(1)->Allocate(2);  // fewer
    // Marks a shape the node itself does not have, to show that matching extends the list and does
    // not rebuild it from the node.
    path->AnchorListOf(1)->points[0] = N(1, 1, 0);
    // With no other path the lists are matched among themselves.
    path->MatchAnchorLists(nullptr);
    const AnchorList* grown = path->AnchorListOf(1);
    ASSERT_EQ(grown->count, 3);
    EXPECT_EQ(grown->points[0].x, 1);  // kept
    EXPECT_EQ(grown->points[2].x, 10);  // the node's own position
    // The new entry takes its key from the other nodes' lists, so that one index means the same
    // key at every node.
    EXPECT_EQ(grown->keys[2], path->AnchorListOf(0)->keys[2]);

    // An other without lists clears this path's.
    auto plain = OpenLine({{0, 0}, {5, 0}});
    path->MatchAnchorLists(plain.get());
    EXPECT_FALSE(path->HasAnchorLists());
    // An other with lists gives this path as many.
    auto shaped = OpenLine({{0, 0}, {5, 0}});
    shaped->ResizeAnchorLists(4);
    // The path has just lost its lists, so this creates them from nothing with shaped's count of
    // 4.
    path->MatchAnchorLists(shaped.get());
    ASSERT_TRUE(path->HasAnchorLists());
    for (std::int32_t i = 0; i < path->NodeCount(); ++i) EXPECT_EQ(path->AnchorListOf(i)->count, 4);
    EXPECT_VALID(*path);
}

double WidthOf(const PathComp& p, float t) { return p.WidthAt(t); }

TEST(MergeWidthProfiles, AProfiledPathAfterAPlainOneStartsAtItsShareOfTheLength) {
    auto plain = OpenLine({{0, 0}, {10, 0}});
    auto profiled = OpenLine({{10, 0}, {40, 0}});
    // Equal stroke widths keep rescaling out of the expected factors.
    plain->attr.strokeWidth = profiled->attr.strokeWidth = 1;
    const WidthPair pairs[2] = {{0, 2}, {1, 3}};
    profiled->SetWidthProfile(2, pairs);
    plain->MergeWidthProfiles(profiled.get(), true);
    // The plain path counts as factor 1 from end to end. Its end and the start of the profile
    // share one pair, which leaves three.
    ASSERT_EQ(plain->WidthCount(), 3);
    const WidthPair* merged = plain->WidthProfile();
    EXPECT_FLOAT_EQ(merged[0].t, 0);
    // The lengths are 10 and 30, so the meeting point is at 10 / 40.
    EXPECT_FLOAT_EQ(merged[1].t, 0.25f);  // the profiled path's t = 0
    // Midway between the plain path's 1 and the profile's 2.
    EXPECT_FLOAT_EQ(merged[1].factor, 1.5f);
    EXPECT_FLOAT_EQ(merged[2].t, 1);
    EXPECT_FLOAT_EQ(merged[2].factor, 3);
    // Two plain paths join into no profile.
    auto a = OpenLine({{0, 0}, {10, 0}}), b = OpenLine({{10, 0}, {20, 0}});
    const PathHit last = HitOnNode(1);
    // Goes through the whole Combine, to show that joining does not invent a constant profile.
    a->Combine(b.get(), &last);
    EXPECT_EQ(a->WidthProfile(), nullptr);
}

// Each path's own pairs (all but the one where they meet) keep their widths
// in the merged profile, for both orders and either side without a profile.
TEST(MergeWidthProfiles, EachPathKeepsItsWidthsAlongItsPart) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> factor(0.2f, 4.0f), length(1, 80), width(0.5f, 12);
    for (int trial = 0; trial < 40; ++trial) {
        const bool after = trial % 2 == 0;
        // Six trials in a row pair each of the three cases with both orders.
        const int shape = trial / 2 % 3;  // both, only this, only other profiled
        auto own = OpenLine({{0, 0}, {length(random), 0}});
        auto other = OpenLine({{0, 5}, {0, 5 + length(random)}});
        own->attr.strokeWidth = width(random);
        other->attr.strokeWidth = width(random);
        const WidthPair a[3] = {{0, factor(random)}, {0.4f, factor(random)}, {1, factor(random)}};
        const WidthPair b[4] = {{0, factor(random)}, {0.3f, factor(random)}, {0.6f, factor(random)}, {1, factor(random)}};
        if (shape != 2) own->SetWidthProfile(3, a);
        if (shape != 1) other->SetWidthProfile(4, b);
        // Used here as the path's length, from which the test works out each part's share.
        const double l1 = own->TextStartDistance(nullptr, nullptr, false, 0.001f);
        const double l2 = other->TextStartDistance(nullptr, nullptr, false, 0.001f);
        const double l = l1 + l2;
        // Merges into a copy, so that own still has its original profile to compare with.
        auto merged = std::make_unique<PathComp>(*own);
        merged->MergeWidthProfiles(other.get(), after);
        ASSERT_NE(merged->WidthProfile(), nullptr);
        // Without a profile the width is constant, and checking the two ends is enough.
        const std::vector<float> ownTs = shape != 2 ? std::vector<float>{0, 0.4f, 1} : std::vector<float>{0, 1};
        const std::vector<float> otherTs = shape != 1 ? std::vector<float>{0, 0.3f, 0.6f, 1} : std::vector<float>{0, 1};
        for (float t : ownTs) {
            if (after ? t == 1 : t == 0) continue;  // where they meet
            // With lengths 10 and 30, own's t = 0.4 moves to 4 / 40 = 0.1 when other follows, and
            // to (4 + 30) / 40 = 0.85 when other comes first.
            const float at = static_cast<float>(after ? t * l1 / l : (t * l1 + l2) / l);
            EXPECT_NEAR(WidthOf(*merged, at), WidthOf(*own, t), 1e-4 * WidthOf(*own, t)) << trial << " own " << t;
        }
        for (float t : otherTs) {
            if (after ? t == 0 : t == 1) continue;
            const float at = static_cast<float>(after ? (t * l2 + l1) / l : t * l2 / l);
            // Widths are compared, not factors, because the stroke widths differ: a factor of 2 on
            // a stroke of 6 has to become 4 on a stroke of 3.
            EXPECT_NEAR(WidthOf(*merged, at), WidthOf(*other, t), 1e-4 * WidthOf(*other, t)) << trial << " other " << t;
        }
    }
}

TEST(MergeWidthProfiles, ZeroWidthsAndLengthsStoreNothingThatIsNotFinite) {
    const WidthPair pairs[2] = {{0, 2}, {1, 3}};
    // This path without width: other's factors unscaled.
    auto own = OpenLine({{0, 0}, {10, 0}});
    auto other = OpenLine({{10, 0}, {20, 0}});
    other->attr.strokeWidth = 5;
    other->SetWidthProfile(2, pairs);
    own->MergeWidthProfiles(other.get(), true);
    ASSERT_EQ(own->WidthCount(), 3);
    // Rescaling by 5 / 0 would not be finite, so the factor 3 is stored as it was.
    EXPECT_FLOAT_EQ(own->WidthProfile()[2].factor, 3);
    // Two paths of no length: this path's profile stays.
    auto dot = OpenLine({{3, 3}, {3, 3}});
    auto dot2 = OpenLine({{3, 3}, {3, 3}});
    dot->attr.strokeWidth = 1;
    dot2->SetWidthProfile(2, pairs);
    // The total length is 0, so no share of it can be worked out. dot had no profile and must not
    // take over dot2's.
    dot->MergeWidthProfiles(dot2.get(), false);
    EXPECT_EQ(dot->WidthProfile(), nullptr);
    for (std::int32_t i = 0; i < own->WidthCount(); ++i) {
        EXPECT_TRUE(std::isfinite(own->WidthProfile()[i].t));
        EXPECT_TRUE(std::isfinite(own->WidthProfile()[i].factor));
    }
}

}  // namespace
