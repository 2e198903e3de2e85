// The undo tests' document: a small seeded tree (two layers, a group, a
// clone, an arc, a rectangle, a text set along a path) in an editing view
// whose undo list is the fixture's, and its text form (the object list and
// its dependencies, as the document file holds them).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/fixed.h"
#include "core/seams.h"
#include "core/stream.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "drawing/format/object_format.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/clone.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_style.h"
#include "editing/document/undo_list.h"
#include "editing/tests/support/editing_test.h"
#include "editing/view/editing_view.h"

// A glyph outline of a box as wide as the advance (10 points), so texts lay
// out without fonts.
inline void UndoBoxOutline(const TTextCharAttr&, const TFontSpec&, const seam::OutlineCallbacks& callbacks,
                           RFixedPoint* advance, void* context) {
    auto at = [](float x, float y) { return RFixedPoint(DoubleToFixed(x), DoubleToFixed(y)); };
    callbacks.moveTo(at(0, 0), 0, context);
    callbacks.lineTo(at(10, 0), context);
    callbacks.lineTo(at(10, 7), context);
    callbacks.lineTo(at(0, 0), context);
    callbacks.close(context);
    *advance = at(10, 0);
}

// An open polyline of n nodes from (x0, y0), 10 points apart, bounds computed.
inline PathComp* UndoPath(float x0, float y0, std::int32_t n = 3) {
    std::vector<FloatPoint> pts;
    for (std::int32_t i = 0; i < n; ++i)
        pts.push_back({x0 + 10.0f * static_cast<float>(i), y0 + static_cast<float>(i % 2) * 10.0f});
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, n, pts.data(), nullptr, nullptr, false);
    p->ComputeBounds();
    return p;
}

inline GraphComp* UndoChain(std::vector<GraphComp*> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->prev = i ? items[i - 1] : nullptr;
        items[i]->next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
    return items.empty() ? nullptr : items[0];
}

// The first line where two texts differ, with its number; empty when equal.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    std::size_t line = 1, start = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n') {
            ++line;
            start = i + 1;
        }
    auto lineAt = [&](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
    return "line " + std::to_string(line) + ": \"" + lineAt(a) + "\" against \"" + lineAt(b) + "\"";
}
#define EXPECT_SAME_TEXT(a, b) EXPECT_EQ(FirstDifference(a, b), "")

class UndoDocTest : public EditingTest {
public:
    void SetUp() override {
        EditingTest::SetUp();
        list_ = std::make_unique<UndoList>(10);
        view_.angle = 0;  // unturned (a new view's angle is the unset one)
        view_.objects = CompList(&head_);
        view_.undoList = list_.get();
    }
    void TearDown() override {
        list_.reset();
        DeleteCompChain(&head_);
        gradient_.reset();
        EditingTest::TearDown();
    }

    // Layer 1: P1, group G {P2, P3}, clone C of P1, arc A. Layer 2: P4, the
    // text T along P4, rectangle R. Ids are set so the text form names them.
    void Seed() {
        p1 = UndoPath(0, 0);
        p2 = UndoPath(0, 40);
        auto colors = std::make_unique<PaintColor[]>(2);
        auto stops = std::make_unique<GradientStop[]>(2);
        colors[1] = PaintColor::FromRGB(255, 0, 0);
        stops[1].position = 1.0f;
        gradient_ = std::make_unique<GradDef>(0, 2, std::move(colors), std::move(stops));
        p2->attr.SetFillGradient(gradient_.get());
        p3 = UndoPath(40, 40, 4);
        g = new GroupComp(UndoChain({p2, p3}), nullptr, nullptr, true);
        clone = new Clone(p1);
        clone->transform.Translate(100, 0);
        FloatPoint start{60, 0}, end{40, 20};
        arc = new ArcComp(FloatPoint{40, 0}, 20, nullptr, start, end, 0, nullptr, nullptr);
        l1 = new Layer(UndoChain({p1, g, clone, arc}), nullptr, nullptr, true);
        p4 = UndoPath(0, 100, 5);
        TextStyleRun run;
        run.style = std::make_unique<TextStyle>();
        text = new TextComp("ab", run, 1, nullptr, nullptr);
        rect = new RectComp(200, 200, 260, 240, nullptr, nullptr);
        l2 = new Layer(UndoChain({p4, text, rect}), nullptr, nullptr, true);
        text->AttachToPath(nullptr, p4);
        // Laid along the path as every later change lays it.
        text->FollowPath(nullptr, 2);
        head_ = UndoChain({l1, l2});
        view_.objects = CompList(&head_);
        std::uint16_t id = 1;
        for (GraphComp* c : {static_cast<GraphComp*>(l1), static_cast<GraphComp*>(p1), static_cast<GraphComp*>(g),
                             static_cast<GraphComp*>(p2), static_cast<GraphComp*>(p3),
                             static_cast<GraphComp*>(clone), static_cast<GraphComp*>(arc),
                             static_cast<GraphComp*>(l2), static_cast<GraphComp*>(p4),
                             static_cast<GraphComp*>(text), static_cast<GraphComp*>(rect)})
            c->id = id++;
        SelectChainDeep(head_, false);
    }

    std::string Text() {
        RMemoryStream s;
        WriteCompList(s, head_);
        WriteDependencies(s, &head_);
        return s.Text();
    }

    void Select(std::initializer_list<GraphComp*> items) {
        SelectChainDeep(head_, false);
        for (GraphComp* c : items) c->Select(true);
    }

    RSeamOverride<seam::GetCharOutlineFn> outline_{seam::GetCharOutline, UndoBoxOutline};
    std::unique_ptr<GradDef> gradient_;
    GraphComp* head_ = nullptr;
    std::unique_ptr<UndoList> list_;
    TEditingView view_;
    PathComp *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr;
    GroupComp* g = nullptr;
    Clone* clone = nullptr;
    ArcComp* arc = nullptr;
    Layer *l1 = nullptr, *l2 = nullptr;
    TextComp* text = nullptr;
    RectComp* rect = nullptr;
};
