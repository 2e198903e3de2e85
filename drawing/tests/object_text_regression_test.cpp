// The recorded text of a large object list, taken before the speed work on
// the number writer, the tokenizer and growing streams: its checksum, and the
// same text written again after it was read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/format/object_format.h"
#include "drawing/model/path_comp.h"
#include "drawing/tests/model_test_support.h"

namespace {

std::uint64_t Fnv(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    return hash;
}

}  // namespace

TEST(ObjectTextRegression, LargeListWritesTheRecordedTextAndReadsBack) {
    // 20 paths of 5,000 random points: coordinates of a few digits, random
    // fractions, and random bit patterns of drawing sizes.
    std::mt19937 random(1919);
    std::uniform_real_distribution<float> any(-3000.0f, 3000.0f);
    ChainOwner list;
    GraphComp** tail = &list.head;
    for (int path = 0; path < 20; ++path) {
        std::vector<FloatPoint> points;
        for (int i = 0; i < 5000; ++i) {
            switch ((i + path) % 3) {
                case 0: points.push_back({static_cast<float>(static_cast<int>(random() % 200000) - 100000) / 100.0f,
                                          static_cast<float>(random() % 1000)}); break;
                case 1: points.push_back({any(random), any(random)}); break;
                default: points.push_back({any(random) / 1000.0f, any(random) * 1000.0f}); break;
            }
        }
        auto* p = new PathComp();
        p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr,
                          nullptr, path % 2 == 0);
        p->attr.strokeWidth = 0.25f * static_cast<float>(path + 1);
        *tail = p;
        tail = &p->next;
    }
    RMemoryStream out;
    WriteCompList(out, list.head);
    const std::string text = out.Text();
    EXPECT_EQ(text.size(), 2191851u);
    EXPECT_EQ(Fnv(text), 7077947587414599986u) << std::hex << Fnv(text);

    ChainOwner back;
    RMemoryStream in(text.c_str());
    ASSERT_EQ(RTryCatch([&] { ReadComp(in, &back.head, false); }), 0);
    RMemoryStream again;
    WriteCompList(again, back.head);
    EXPECT_TRUE(again.Text() == text);
}

TEST(ObjectTextRegression, NodeLinesAreTheNumbersWrittenOneByOne) {
    // A path's node lines go to the stream in one piece each: they are the
    // texts of WriteFloat and WriteLong one after the other (at the path's 6
    // fraction digits), integers, clamped magnitudes and tiny values too.
    const std::vector<FloatPoint> points = {{0.0f, -0.0f},     {12.5f, -3.25f},     {-1e-7f, 4294967296.0f},
                                            {0.991f, -0.058f}, {-2999.123f, 1e30f}, {1.0f / 3.0f, -7.0f}};
    ChainOwner list;
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr, nullptr,
                      false);
    list.head = p;
    RMemoryStream out;
    WriteCompList(out, list.head);
    RMemoryStream lines;
    lines.SetFractionDigits(6);
    for (std::int32_t i = 0; i < p->NodeCount(); ++i) {
        const PathPoint& node = p->Nodes()[static_cast<std::size_t>(i)];
        lines.WriteFloat(node.x);
        lines.WriteCString(" ");
        lines.WriteFloat(node.y);
        lines.WriteCString(" ");
        lines.WriteLong(node.flags);
        lines.WriteCString("\n");
    }
    EXPECT_NE(out.Text().find("\nNPts: " + std::to_string(p->NodeCount()) + "\n" + lines.Text()), std::string::npos)
        << out.Text();
}
