// TImportBuilder: the drawing sink every importer writes into. The
// Illustrator reader, the metafile import and the filter import describe a
// foreign drawing as TDrawingSink calls; the builder turns them into
// components of the receiving drawing: paths, groups, clipping groups,
// layers, texts, and named gradient and pattern definitions in the stores.
// At EndDocument it centres what it imported on the paper.
//
// The drawing it writes into is a TImportTarget: the document's top-level
// list (its layers), the document's identity for the named stores and the
// paper size. The builder appends to the lists itself and records no undo.
// One builder serves one import: BeginDocument .. EndDocument, then it is
// deleted, also after a failure; what was appended stays in the drawing, and
// the destructor deletes whatever was still open (groups, layers, a text, a
// pattern's art), since none of it is in any list yet.
//
// Nesting errors raise: MoveTo with a subpath open -1; LineTo, CurveTo or
// EndPath without MoveTo -5; BeginText with a text open, AddCharacter or
// EndText without one -1; EndObject, EndLayer or EndPattern with nothing of
// theirs open -1; BeginLayer inside an object, a layer or a pattern -1; more
// than kMaxOpenObjects open objects -1; BeginPattern inside a pattern -1;
// BeginDocument without a top-level list -5.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/transform_store.h"
#include "drawing/model/comp_list.h"
#include "drawing/color/paint_color.h"
#include "drawing/model/named_store.h"
#include "drawing/text/text_style.h"
#include "render/drawing_sink.h"

class TEditingView;
class GraphAttr;
class GroupComp;
class Layer;
class TextComp;

// The drawing an import goes into.
struct TImportTarget {
    // The document's top-level list (its layers). The builder edits the
    // caller's handle, so it stays right for the caller.
    CompList* topLevel = nullptr;
    // The document as the named stores know it.
    DocumentId document = 0;
    // Paper in points; 0 for none (the drawing is centred on a 1 x 1 page).
    double paperWidth = 0.0;
    double paperHeight = 0.0;
};

// The target of an import into the document an editing view shows: its
// top-level list, the paper of its current page's document (none without
// one) and the document identity the view answers for the named stores.
// No undo is recorded: the import appends to the lists itself.
TImportTarget ImportTargetOf(TEditingView& view);

// A transform record as a transform handle: a matrix whose off-diagonal
// entries and diagonal entries less 1 all count as zero at the 3e9 level is
// a translation, a record with a translation only a translation, no
// transform the identity.
TransformHandle MakeTransformHandle(const TTransform& transform);
// RGB: kind RGB, 0x00BBGGRR of the 16-bit components / 257. Any other
// model: kind CMYK with cyan, magenta, yellow, black in bytes 0-3 likewise.
PaintColor ColorToPaintColor(const TColor& color);

class TImportBuilder : public TDrawingSink {
public:
    // Open objects (BeginObject brackets) a drawing may nest: drawing,
    // saving and deleting the tree recurse.
    static constexpr std::size_t kMaxOpenObjects = 256;

    explicit TImportBuilder(const TImportTarget& target);
    // Into the document the editing view shows (ImportTargetOf).
    explicit TImportBuilder(TEditingView& view);
    ~TImportBuilder() override;

    void BeginDocument(const TBoundsAttr& bounds) override;
    void BeginObject(const TObjectAttr& attributes) override;
    void BeginText(const TObjectAttr& attributes, const TTextBlockAttr& block) override;
    void MoveTo(const RFixedPoint& point, const TPaintStyle& style) override;
    void LineTo(const RFixedPoint& point) override;
    void CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) override;
    void EndPath() override;
    void BeginTextRun(const TFontSpec& font, const TPaintStyle& style) override;
    void AddCharacter(const TTextCharAttr& character) override;
    void EndText() override;
    void EndObject() override;
    void EndDocument() override;
    void BeginGradient(const TGradient& gradient) override;
    void AddGradientStop(const TGradientStop& stop) override;
    void EndGradient() override;
    void BeginPattern(const TPatternRef& pattern) override;
    void EndPattern() override;
    void BeginLayer(const TLayerAttr& layer) override;
    void EndLayer() override;

    // The attributes a paint style gives a component: width, stroke colour,
    // cap and join (a miter join's limit as the pen parameter), fill colour
    // and rule, then a gradient or pattern fill by name from the stores for
    // the target's document (a name without a definition keeps the colour
    // fill). Names this import defined under another name map to it.
    void PaintStyleToAttr(const TPaintStyle& style, GraphAttr& attributes) const;

    // The name a gradient or pattern name of the file is stored under in
    // this import (the name itself unless it was renamed).
    const char* StoredGradientName(const char* name) const { return MappedName(gradientNames_, name); }
    const char* StoredPatternName(const char* name) const { return MappedName(patternNames_, name); }

private:
    // An open group, clipping group or layer with its child list; owned
    // unless it is a layer that was already in the document.
    struct OpenContainer {
        GroupComp* group = nullptr;
        CompList children;
        bool owned = true;
    };
    // A name of the file and the name its definition got in the store.
    using NameMap = std::vector<std::pair<std::string, std::string>>;

    // Where finished objects go: the pattern while one is defined, else the
    // innermost open container, else the top level.
    CompList& CurrentList();
    // Appends to the current list, noting what the centring moves.
    void AppendToCurrent(GraphComp* component);
    void PushContainer(GroupComp* group, bool owned);
    void AppendNode(RFixedPoint point, std::uint8_t type);
    void RequireNodes() const;
    bool InCompound() const;
    // Builds the PathComp of the node array.
    void BuildPath();
    // The name under which a definition of the file's name is stored: the
    // name, or with " 2", " 3", ... when the document held it before this
    // import; empty when this import defined the name already (the first
    // definition stays).
    std::string StoreName(NamedStore& store, const NameMap& names, const char* name) const;
    static const char* MappedName(const NameMap& names, const char* name);
    void Centre();

    TImportTarget target_;
    std::vector<PathPoint> nodes_;
    bool haveNodes_ = false;
    TPaintStyle style_;
    std::vector<OpenContainer> containers_;
    // The document's first layer while it receives objects; nil otherwise.
    GroupComp* firstLayer_ = nullptr;
    // The layer this builder opened, while it is open.
    Layer* openLayer_ = nullptr;
    std::unique_ptr<TextComp> text_;
    TextStyleRun run_;
    std::int32_t nextChar_ = 0;
    std::vector<TTransform> transforms_;
    std::vector<TObjectAttr> objects_;
    GraphComp* patternChain_ = nullptr;
    CompList patternList_;
    bool patternOpen_ = false;
    TGradient gradient_;
    TPatternRef pattern_;
    std::vector<TGradientStop> stops_;
    bool gradientOpen_ = false;
    std::optional<FloatPoint> subpathStart_;
    std::uint16_t layerCount_ = 0;
    NameMap gradientNames_;
    NameMap patternNames_;
    // What this import appended to the document's first layer and to the
    // top level: what EndDocument centres.
    std::vector<GraphComp*> imported_;
};
