// The import builder's fixture: fresh gradient and pattern stores, the
// stand-in's DejaVu faces with box outlines (every glyph a triangle as wide
// as its advance, 10 points), a document of one empty layer, and helpers that
// speak the sink calls in points.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/fixed.h"
#include "core/memory_manager.h"
#include "core/seams.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "drawing/text/text_comp.h"
#include "formats/import/import_builder.h"
#include "platform/winapi/winapi_testing.h"

namespace importtest {

// Lets import builder tests speak in points and gives each test its own drawing environment. A
// test takes a target from TestDocument, hands it to a builder, feeds that builder sink calls,
// often through Polyline and Square, and then reads the component chain back with TopLevel or
// Children. ImportBuilderTest swaps the global gradient and pattern stores and the glyph outline
// seam around the test, so named fills and text do not depend on what ran before.
inline RFixed Fx(double v) { return DoubleToFixed(v); }
inline RFixedPoint Pt(double x, double y) { return RFixedPoint(Fx(x), Fx(y)); }

inline bool DejaVuInstalled() {
    std::FILE* file = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

// Ignores the font spec, so the advance is 10 at any font size. A space advances too but draws no
// contour.
inline void BoxOutline(const TTextCharAttr& character, const TFontSpec&, const seam::OutlineCallbacks& callbacks,
                       RFixedPoint* advance, void* context) {
    if (character.code != ' ') {
        callbacks.moveTo(Pt(0, 0), 0, context);
        callbacks.lineTo(Pt(10, 0), context);
        callbacks.lineTo(Pt(10, 7), context);
        callbacks.lineTo(Pt(0, 0), context);
        callbacks.close(context);
    }
    *advance = Pt(10, 0);
}

// Live blocks of the core allocator.
inline std::uint64_t LiveBlocks() {
    const RMemStatistics s = MemGetStatistics();
    return s.smallBlocksInUse + s.largeBlocksInUse;
}

// Channels run over 16 bits; the defaults give pure red, which tests read back as 0x000000FF.
inline TPaintStyle FillStyle(std::uint16_t r = 65535, std::uint16_t g = 0, std::uint16_t b = 0) {
    TPaintStyle style;
    style.hasFill = 1;
    style.fillColor.SetRGB16(r, g, b);
    return style;
}

inline TObjectAttr Bracket(std::uint32_t mode) {
    TObjectAttr a;
    a.mode = mode;
    return a;
}

// A document: a top-level chain with one layer (empty unless told).
struct TestDocument {
    GraphComp* head = nullptr;
    // Works through the address of head, so head has to stay where it is for as long as the list
    // is used.
    CompList list{&head};

    explicit TestDocument(bool withLayer = true) {
        if (!withLayer) return;
        auto* layer = new Layer(nullptr, nullptr, nullptr, true);
        layer->SetName("User");
        list.Append(layer);
    }
    ~TestDocument() { DeleteCompChain(&head); }
    // A copied list would still point at the first object's head, and both destructors would
    // delete the same chain.
    TestDocument(const TestDocument&) = delete;
    TestDocument& operator=(const TestDocument&) = delete;

    // The target points at this object's list, so the document must outlive any builder made from
    // it. The default id 7 is the one tests pass when they look up named fills in the stores.
    TImportTarget Target(double width = 0, double height = 0, DocumentId id = 7) {
        TImportTarget t;
        t.topLevel = &list;
        t.document = id;
        t.paperWidth = width;
        t.paperHeight = height;
        return t;
    }
    std::vector<GraphComp*> TopLevel() const {
        std::vector<GraphComp*> out;
        for (GraphComp* c = head; c; c = c->next) out.push_back(c);
        return out;
    }
    static std::vector<GraphComp*> Children(GraphComp* group) {
        std::vector<GraphComp*> out;
        // The slot is dereferenced without a check, so pass only a component that can hold
        // children.
        for (GraphComp* c = *ChildSlot(group); c; c = c->next) out.push_back(c);
        return out;
    }
};

// Polyline path through the points (closed when the last repeats the first).
inline void Polyline(TDrawingSink& sink, const std::vector<RFixedPoint>& points,
                     const TPaintStyle& style = FillStyle()) {
    // Needs at least one point, as front() on an empty vector is undefined.
    sink.MoveTo(points.front(), style);
    for (std::size_t i = 1; i < points.size(); ++i) sink.LineTo(points[i]);
    sink.EndPath();
}
inline void Square(TDrawingSink& sink, double x, double y, double size, const TPaintStyle& style = FillStyle()) {
    Polyline(sink, {Pt(x, y), Pt(x + size, y), Pt(x + size, y + size), Pt(x, y + size), Pt(x, y)}, style);
}

class ImportBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old pointers are kept before new stores replace them, so TearDown can put them back.
        savedGradients_ = gGradientStore;
        savedPatterns_ = gPatternStore;
        gGradientStore = new GradientStore(nullptr);
        gPatternStore = new PatternStore(nullptr);
        WinTestPinFontFamilies({"DejaVu Sans", "DejaVu Serif"});
        ResetFontList();
    }
    void TearDown() override {
        ResetFontList();
        WinTestUnpinFontFamilies();
        // The test's stores are deleted while the globals still point at them; restoring first
        // would delete the saved stores and leak these.
        delete gGradientStore;
        delete gPatternStore;
        gGradientStore = savedGradients_;
        gPatternStore = savedPatterns_;
    }

    // As a member the override spans the fixture's whole life, SetUp and TearDown included.
    RSeamOverride<seam::GetCharOutlineFn> outline_{seam::GetCharOutline, BoxOutline};

private:
    GradientStore* savedGradients_ = nullptr;
    PatternStore* savedPatterns_ = nullptr;
};

}  // namespace importtest
