// The Text tool's tests: the gesture world with the Text tool current, real
// glyphs (DejaVu Sans through the stand-in's fonts) at 20 points, and helpers
// that type, press keys and read the texts back.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_type.h"
#include "drawing/text/font_record.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_style.h"
#include "editing/document/undo_list.h"
#include "editing/tests/support/gestures.h"
#include "editing/tools/text_tool.h"
#include "editing/tools/tool_box.h"
#include "platform/winapi/winapi_testing.h"

class TextToolTest : public GestureTest {
protected:
    static constexpr std::int32_t kTextCommand = 1114;
    static constexpr std::int32_t kKey = TEditingView::kSpecialKey;

    void SetUp() override {
        GestureTest::SetUp();
        WinTestPinFontFamilies({"DejaVu Sans"});
        ResetFontList();
        TextStyleRun run;
        run.style = std::make_unique<TextStyle>();
        run.style->Set(RString255("DejaVu Sans"), 20.0f, 0, 400, 0, -1.0f, false, false, false, 0);
        run.ComputeMetrics();
        gCurrentTextRun.Assign(run);
        savedFlags_ = gCurrentLayoutFlags;
        gCurrentLayoutFlags = 17;
        ASSERT_TRUE(W().SelectTool(kTextCommand));
    }
    void TearDown() override {
        gCurrentLayoutFlags = savedFlags_;
        ReleaseTextStyle(gCurrentTextRun.style);
        GestureTest::TearDown();
        ResetFontList();
        WinTestUnpinFontFamilies();
    }

    // The view's undo list.
    UndoList& Undo() { return *W().view.undoList; }
    // A fresh undo list for the view (the world's keeps what came before).
    void FreshUndo() {
        fresh_ = std::make_unique<UndoList>(20);
        W().view.undoList = fresh_.get();
    }

    TextTool& Tool() { return *static_cast<TextTool*>(W().box->RowTool(kText)); }

    // The characters typed one by one, as the keyboard sends them.
    void Type(const std::string& chars) {
        for (unsigned char c : chars) W().view.KeyDown(c);
    }
    int Key(std::int32_t virtualKey) { return W().view.KeyDown(kKey + virtualKey); }

    // A press and release at a device point.
    void Click(std::int32_t x, std::int32_t y) {
        W().view.MouseDown(0, x, y, 0);
        W().view.MouseUp(0, x, y, 0);
    }

    // The n-th text of the top-level list (nil when there are fewer).
    TextComp* TextAt(int n = 0) {
        for (GraphComp* c = W().head; c; c = c->next)
            if (c->TypeCode() == comptype::kText && n-- == 0) return static_cast<TextComp*>(c);
        return nullptr;
    }
    int TextCount() {
        int n = 0;
        for (GraphComp* c = W().head; c; c = c->next) n += c->TypeCode() == comptype::kText;
        return n;
    }
    static std::string Codes(const TextComp& t) {
        std::string s;
        for (std::int32_t i = 0; i < t.Count(); ++i) s += static_cast<char>(t.Record(i).code);
        return s;
    }
    // The device point at the fraction `along` of character i's advance,
    // 6 points above its baseline. A glyph's frame has its origin at the
    // glyph's centre; the advance runs from the pen before it to its own.
    DevicePoint CharPoint(TextComp& t, std::int32_t i, float along = 0.5f) {
        const TextCharRecord& rec = t.Record(i);
        const float before = i > 0 ? t.Record(i - 1).pen : 0.0f;
        GraphComp* g = t.firstChild;
        for (std::int32_t k = 0; k < i && g; ++k) g = g->next;
        TransformHandle frame;
        frame.CopyFrom(g->transform);
        frame.Concat(t.transform);
        const float x = before - rec.centre + along * (rec.pen - before);
        return ObjectToDevice(W().view, frame, FloatPoint{x, 6.0f});
    }

private:
    std::uint16_t savedFlags_ = 17;
    std::unique_ptr<UndoList> fresh_;
};
