// Documents built from the object model for the document-file tests and the
// benchmark-like tests of the view: a layer with a path, definitions of every
// kind, clones.
#pragma once

#include <memory>

#include "drawing/model/clone.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/document/doc_info.h"

// A closed polygon through the points.
inline PathComp* DocumentPolygon(std::initializer_list<FloatPoint> points, std::uint32_t fill) {
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.begin(), nullptr,
                      nullptr, true);
    p->attr.SetFillRGB(fill);
    return p;
}

// Appends the component to the chain in the slot.
inline void DocumentAppend(GraphComp** head, GraphComp* component) {
    GraphComp* previous = nullptr;
    while (*head) {
        previous = *head;
        head = &(*head)->next;
    }
    *head = component;
    component->prev = previous;
}

// The document's first layer (the default "Layer 1"): its child chain.
inline GraphComp** DocumentLayerChain(DocInfo& document) {
    return ChildSlot(document.objects);
}

// A triangle with a fraction in one coordinate in the default layer.
inline PathComp* AddTriangle(DocInfo& document) {
    PathComp* p = DocumentPolygon({{0, 0}, {100, 0}, {50, 80.5f}}, 0xFF);
    DocumentAppend(DocumentLayerChain(document), p);
    return p;
}

inline std::unique_ptr<GradDef> DocumentGradient(const char* name) {
    std::unique_ptr<PaintColor[]> colors(new PaintColor[2]);
    std::unique_ptr<GradientStop[]> stops(new GradientStop[2]);
    colors[0] = PaintColor::FromRGB(200, 0, 0);
    colors[1] = PaintColor::FromRGB(0, 0, 255);
    stops[1].position = 1.0f;
    auto g = std::make_unique<GradDef>(0, 2, std::move(colors), std::move(stops));
    g->SetName(name);
    return g;
}

// In the default layer: a path filled with the document's gradient "Gold",
// one stroked with its stroke definition "Ribbon" (whose art uses the
// gradient) and one filled with its pattern "Bricks".
inline void AddDefinitionUsers(DocInfo& document) {
    auto gradient = DocumentGradient("Gold");
    gradient->owner = document.Id();
    auto* gold = static_cast<GradDef*>(gGradientStore->Add(std::move(gradient)));

    GraphAttr header;
    auto made = std::make_unique<StrkDefComp>(0.0f, 0.0f, 100.0f, 20.0f,
                                              DocumentPolygon({{0, 0}, {100, 0}, {50, 20}}, 0), &header, nullptr);
    made->SetName("Ribbon");
    made->owner = document.Id();
    made->Art()->firstChild->attr.SetFillGradient(gold);
    auto* ribbon = static_cast<StrkDefComp*>(AsStrokeDefinition(gStrokeStore->Add(std::move(made))));

    auto pattern = std::make_unique<PatDef>(0.0f, 0.0f, 12.0f, 8.0f,
                                            DocumentPolygon({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, 0xFF), nullptr,
                                            nullptr, "Bricks");
    pattern->owner = document.Id();
    auto* bricks = static_cast<PatDef*>(gPatternStore->Add(std::move(pattern)));

    PathComp* filled = DocumentPolygon({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, 0);
    filled->attr.SetFillGradient(gold);
    DocumentAppend(DocumentLayerChain(document), filled);
    PathComp* stroked = DocumentPolygon({{50, 0}, {150, 0}, {100, 60}}, 0);
    stroked->attr.SetStroke(ribbon);
    stroked->SetTypeCode(comptype::kPath);
    DocumentAppend(DocumentLayerChain(document), stroked);
    PathComp* patterned = DocumentPolygon({{0, 100}, {60, 100}, {60, 140}, {0, 140}}, 0);
    patterned->attr.SetFillPattern(bricks);
    DocumentAppend(DocumentLayerChain(document), patterned);
}

// In the default layer: a master path with two clones, and a group holding
// a path and a clone of that path.
inline void AddClones(DocInfo& document) {
    GraphComp** chain = DocumentLayerChain(document);
    PathComp* master = DocumentPolygon({{0, 0}, {30, 0}, {15, 25}}, 0xFF00);
    DocumentAppend(chain, master);
    DocumentAppend(chain, new Clone(master));
    DocumentAppend(chain, new Clone(master));
    PathComp* inner = DocumentPolygon({{100, 100}, {130, 100}, {130, 120}}, 0xFF0000);
    auto* innerClone = new Clone(inner);
    inner->next = innerClone;
    innerClone->prev = inner;
    DocumentAppend(chain, new GroupComp(inner, nullptr, nullptr, true));
}
