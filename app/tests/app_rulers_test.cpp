// The rulers: tick spacing and labels by zoom and unit, the origins with and
// without a document and on a stroke page, the blank ruler of an unusable
// scale, the marker in the inverting pen and the units box's cycle.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/app_support.h"
#include "app/views/rulers.h"
#include "editing/view/editing_view.h"
#include "framework/tests/support/test_platform.h"

namespace rulers_test {

// A horizontal ruler that keeps its ticks: "p" or "p:label" for major ones.
class TickRecordingRuler final : public THRulerView {
public:
    void DrawBackground(const RRect&) override {}
    void DrawTick(double p, bool major, const std::string& label) override {
        char text[64];
        std::snprintf(text, sizeof text, "%g", std::round(p * 1000.0) / 1000.0);
        ticks.push_back(major ? std::string(text) + ":" + label : std::string(text));
    }
    void MoveMarker(std::int32_t, bool) override {}
    std::vector<std::string> ticks;
};

struct RulerBed {
    TEditingView editing;
    TickRecordingRuler ruler;
    RulerBed(double scale, double unit) {
        editing.xScale = scale;
        editing.yScale = scale;
        editing.rulerUnit = unit;
        editing.angle = 0;
        editing.pageMode = 0;
        ruler.Bind(&editing, nullptr);
        ruler.SetSize(RPoint{16, 2000}, false);
    }
    // The ticks of a ruler area from h = from to h = to.
    std::vector<std::string> Ticks(std::int32_t from, std::int32_t to) {
        ruler.ticks.clear();
        ruler.DrawContent(RRect{0, from, 16, to});
        return ruler.ticks;
    }
};

// The ticks at or after document position `after` (points), `count` of them.
std::vector<std::string> From(const std::vector<std::string>& ticks, double after, std::size_t count) {
    std::vector<std::string> out;
    for (const std::string& t : ticks)
        if (std::stod(t) >= after - 1e-9 && out.size() < count) out.push_back(t);
    return out;
}

TEST(RulerTicks, SpacingAndLabelsFollowTheZoomAndTheUnit) {
    struct Row {
        double scale, unit;
        double from;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        // 100 % in inches: minor ticks every 0.1 inch, numbers every inch.
        {1.0, 72.0, 72.0, {"72:1", "79.2", "86.4", "93.6", "100.8", "108", "115.2"}},
        // In points: every 5 points, numbers every 50.
        {1.0, 1.0, 50.0, {"50:50", "55", "60", "65", "70", "75", "80", "85", "90", "95", "100:100"}},
        // 800 %: still 0.1 inch; the half-inch majors carry no number, so
        // they draw as plain ticks.
        {8.0, 72.0, 72.0, {"72:1", "79.2", "86.4", "93.6", "100.8", "108", "115.2"}},
        // 12.5 %: every half inch, majors and numbers every five inches.
        {0.125, 72.0, 0.0, {"0:0", "36", "72", "108", "144", "180", "216", "252", "288", "324", "360:5"}},
    };
    for (const Row& row : rows) {
        RulerBed bed(row.scale, row.unit);
        const std::vector<std::string> ticks = bed.Ticks(0, 2000);
        EXPECT_EQ(From(ticks, row.from, row.expected.size()), row.expected) << row.scale << " " << row.unit;
    }
}

TEST(RulerTicks, ARotatedViewOrAStrokePageShowsNoNumbers) {
    for (int which = 0; which < 2; ++which) {
        RulerBed bed(1.0, 72.0);
        if (which == 0) bed.editing.angle = 8192;
        else bed.editing.pageMode = 1;
        for (const std::string& t : bed.Ticks(0, 2000)) EXPECT_EQ(t.find(':'), std::string::npos) << t;
    }
    // A unit below 1 counts as the inch.
    RulerBed bed(1.0, 0.5);
    EXPECT_EQ(From(bed.Ticks(0, 2000), 72.0, 1), (std::vector<std::string>{"72:1"}));
    EXPECT_EQ(bed.editing.rulerUnit, 72.0);
}

TEST(RulerTicks, AnUnusableScaleDrawsNoTicksAndTheLoopIsBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double scale : {0.0, -1.0, nan, inf}) {
        RulerBed bed(scale, 72.0);
        EXPECT_TRUE(bed.Ticks(0, 2000).empty()) << scale;
    }
    // A tiny scale gives a range of millions of points: no more ticks than
    // the ruler has pixels.
    RulerBed bed(1e-9, 1.0);
    EXPECT_LE(bed.Ticks(0, 2000).size(), 2001u);
}

TEST(RulerGeometry, LengthsAndOrigins) {
    TEditingView editing;
    editing.xScale = 2.0;
    editing.yScale = 2.0;
    THRulerView h;
    TVRulerView v;
    h.SetSize(RPoint{16, 1000}, false);
    v.SetSize(RPoint{800, 16}, false);
    h.AfterTreeRead(nullptr);
    v.AfterTreeRead(nullptr);
    EXPECT_EQ(h.BaseLine(), 14);
    EXPECT_EQ(h.MajorLength(), 10);
    EXPECT_EQ(h.MinorLength(), 4);
    h.Bind(&editing, nullptr);
    v.Bind(&editing, nullptr);
    // Without a document the paper is 1 x 1 point.
    h.RecalcOrigin();
    v.RecalcOrigin();
    EXPECT_EQ(h.Origin(), (1000 - 2) >> 1);
    EXPECT_EQ(v.Origin(), (2 - 800) >> 1);
    // On a stroke page the vertical ruler counts the paper twice.
    editing.pageMode = 1;
    v.RecalcOrigin();
    EXPECT_EQ(v.Origin(), (4 - 800) >> 1);
    // Pixels of document positions: x grows to the right, y upwards.
    EXPECT_EQ(h.PixelOf(10.0), 20 + h.Origin());
    EXPECT_EQ(v.PixelOf(10.0), 800 - 20 + v.Origin());
}

TEST(RulerGeometry, TheMarkerIsDrawnInTheInvertingPenAndMovesOnlyWhenShown) {
    RTestPlatform platform;
    TEditingView editing;
    RTestPort port;
    struct PortRuler final : THRulerView {
        RTestPort* port = nullptr;
        RPort* DrawingPort() override { return port; }
        bool Focus(bool) override { return true; }
    } ruler;
    ruler.port = &port;
    ruler.SetSize(RPoint{16, 500}, false);
    ruler.Bind(&editing, nullptr);
    ruler.MoveMarker(120, true);
    ruler.MoveMarker(120, false);
    std::vector<std::string> lines;
    for (const std::string& line : port.log)
        if (line.rfind("SetPen", 0) == 0 || line.rfind("DrawLine", 0) == 0) lines.push_back(line);
    // Each call: the inverting pen, the line at the old place; the first
    // also draws the new one. The line at 120 is drawn twice: gone again.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("SetPen 3 0 1 0000 0000 0000", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find(" 0 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("120"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("SetPen 3", 0), 0u);
    EXPECT_NE(lines[4].find("120"), std::string::npos) << lines[4];
    EXPECT_EQ(ruler.Marker(), 120);
}

TEST(RulerUnits, TheBoxCyclesInchCentimetrePicaPointAndBack) {
    TEditingView editing;
    THRulerView h;
    TVRulerView v;
    TRulerUnitsView box;
    box.Bind(&editing, &h, &v);
    editing.rulerUnit = 72.0;
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        texts.push_back(TRulerUnitsView::UnitText(editing.rulerUnit));
        box.ClickHook(RPoint{}, nullptr, {});
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"in.", "cm.", "pc.", "pt."}));
    EXPECT_EQ(editing.rulerUnit, 72.0);
    EXPECT_DOUBLE_EQ(TRulerUnitsView::NextUnit(72.0), 72.0 / 2.54);
    // The thresholds: a unit of 11 is a pica's click but a point's label.
    EXPECT_STREQ(TRulerUnitsView::UnitText(11.0), "pt.");
    EXPECT_EQ(TRulerUnitsView::NextUnit(11.0), 1.0);
    // Below 1 counts as the inch.
    editing.rulerUnit = 0.25;
    box.ClickHook(RPoint{}, nullptr, {});
    EXPECT_DOUBLE_EQ(editing.rulerUnit, 72.0 / 2.54);
}

}  // namespace rulers_test
