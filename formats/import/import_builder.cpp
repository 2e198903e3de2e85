/*
 * Builds components of the receiving drawing from a sequence of drawing calls. Path calls gather
 * nodes that become one component when the path, or the compound path around it, ends; groups,
 * layers and texts are built aside and enter the enclosing list only when they close. Open objects
 * and their accumulated transforms sit on two stacks that grow and shrink together, and a third
 * holds the containers that receive finished components. Gradients and patterns go to the named
 * stores, so a definition has to end before a style naming it is converted. EndDocument finally
 * shifts what was appended to the middle of the paper.
 */
#include "formats/import/import_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/color/paint_color.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"

namespace {

constexpr std::size_t kMaxNameBytes = 31;  // the records' RString31

bool CountsAsZero(double value) { return IsFuzzyZero(value, gFuzzy3e9); }

float ToFloat(RFixed value) { return static_cast<float>(FixedToDouble(value)); }

// 257 is 65535 / 255, so 65535 gives 255 and 32896 gives 128. The division cuts: 256 still gives
// 0.
std::uint8_t Component8(std::uint16_t value) { return static_cast<std::uint8_t>(value / 257); }

// The defaults of a new document's layer.
void SetNewLayerFields(Layer& layer) {
    layer.editable = 1;
    layer.visible = 1;
    layer.reserved = 0;
    layer.highlightColor = 255;
    layer.displayMode = Layer::kViewMode;
}

// The text style of a font as the text's run holds it.
std::unique_ptr<TextStyle> StyleOf(const TFontSpec* font) {
    // No font gives a style without a font record; otherwise the style owns its own copy, so the
    // caller's record need not outlive it.
    if (!font) return std::make_unique<TextStyle>();
    return std::make_unique<TextStyle>(std::make_unique<TFontSpec>(*font));
}

bool SameName(const std::string& a, const char* b) { return StringCompareNoCase(a.c_str(), b) == 0; }

}  // namespace

// ---- Free conversions -------------------------------------------------------------------

TransformHandle MakeTransformHandle(const TTransform& t) {
    if (!t.hasTransform) return TransformHandle();
    const float tx = ToFloat(t.translation.x);
    const float ty = ToFloat(t.translation.y);
    if (!t.hasMatrix) return TransformHandle::Translation(tx, ty);
    const float r11 = ToFloat(t.r11), r12 = ToFloat(t.r12), r21 = ToFloat(t.r21), r22 = ToFloat(t.r22);
    if (CountsAsZero(r12) && CountsAsZero(r21) && CountsAsZero(static_cast<double>(r11) - 1.0) &&
        CountsAsZero(static_cast<double>(r22) - 1.0))
        return TransformHandle::Translation(tx, ty);
    // The record maps column vectors (x' = R11 x + R12 y + Tx); the store maps
    // row vectors (X = x m11 + y m21 + tx), so R12 goes to m21 and R21 to m12.
    TransformMatrix m;
    // For example, R12 = 0.5 in an otherwise plain record takes (0, 2) to x' = 1; standing in m21
    // it gives the same X = 2 * 0.5 = 1.
    m.Set(tx, ty, r11, r21, r12, r22, 0.0f, 0.0f, 1.0f);
    return TransformHandle::Matrix(m);
}

PaintColor ColorToPaintColor(const TColor& color) {
    if (color.IsRGB()) {
        std::uint16_t r = 0, g = 0, b = 0;
        color.GetRGB16(&r, &g, &b);
        return PaintColor::FromRGB(Component8(r), Component8(g), Component8(b));
    }
    std::uint16_t c = 0, m = 0, y = 0, k = 0;
    color.GetCMYK16(&c, &m, &y, &k);
    return PaintColor::FromCMYK(Component8(c), Component8(m), Component8(y), Component8(k));
}

// ---- Construction -------------------------------------------------------------------------

TImportBuilder::TImportBuilder(const TImportTarget& target) : target_(target), patternList_(&patternChain_) {}

// An open group or layer is not yet linked into its parent, so deleting each one separately frees
// nothing twice. The document's own first layer is on the stack unowned and is left alone.
TImportBuilder::~TImportBuilder() {
    // Nothing open is in any list yet: a failure or a hostile order of calls
    // leaves it here.
    for (OpenContainer& open : containers_)
        if (open.owned) delete open.group;
    // EndPattern clears patternOpen_ when it takes the chain over, so the art is deleted here only
    // if its definition never ended.
    if (patternOpen_) DeleteCompChain(&patternChain_);
}

// ---- Lists ----------------------------------------------------------------------------------

CompList& TImportBuilder::CurrentList() {
    if (patternOpen_) return patternList_;
    if (!containers_.empty()) return containers_.back().children;
    // With no container open, as between two layers, components go to the top level itself. The
    // caller's list is returned by reference, and AppendToCurrent recognises it by its address.
    RaiseIfNull(target_.topLevel);
    return *target_.topLevel;
}

void TImportBuilder::AppendToCurrent(GraphComp* component) {
    CompList& list = CurrentList();
    list.Append(component);
    // Only direct children of the first layer and of the top level are noted. A path inside an
    // open group is left out because the group itself is noted when it closes, and Centre would
    // otherwise move the path twice. Pattern art is no part of the drawing and is left out too.
    const bool intoFirstLayer =
        !patternOpen_ && containers_.size() == 1 && containers_[0].group == firstLayer_ && firstLayer_ != nullptr;
    if (intoFirstLayer || &list == target_.topLevel) imported_.push_back(component);
}

void TImportBuilder::PushContainer(GroupComp* group, bool owned) {
    OpenContainer open;
    open.group = group;
    // The list works on the group's own firstChild, so appended children belong to the group at
    // once and EndObject can test firstChild to see whether it stayed empty.
    open.children = CompList(&group->firstChild);
    open.owned = owned;
    containers_.push_back(open);
}

// ---- Document -------------------------------------------------------------------------------

void TImportBuilder::BeginDocument(const TBoundsAttr&) {
    RaiseIfNull(target_.topLevel);
    RaiseIfNull(target_.topLevel->head);
    GraphComp* first = target_.topLevel->First();
    if (!first || !comptype::IsLayer(first->TypeCode())) {
        // A drawing without a first layer gets one to receive the objects.
        auto layer = std::make_unique<Layer>(nullptr, nullptr, nullptr, true);
        SetNewLayerFields(*layer);
        layer->SetName("Layer 1");
        first = layer.release();
        target_.topLevel->Append(first);
    }
    firstLayer_ = static_cast<GroupComp*>(first);
    // Pushed as not owned, since the layer is already in the document: the destructor must not
    // delete it, and EndObject refuses to close it as a group.
    PushContainer(firstLayer_, false);
    layerCount_ = 0;
}

void TImportBuilder::EndDocument() {
    seam::UpdateGradientLists();
    seam::UpdatePatternList();
    Centre();
}

void TImportBuilder::Centre() {
    // Only what this import appended moves: the drawing already there stays.
    bool any = false;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    for (GraphComp* c : imported_) {
        c->ComputeBounds();
        if (!c->BoundsValid()) continue;  // an empty layer has no bounds
        // The first valid bounds start the box. Starting from the zeros above would pull the
        // origin into it and shift the result off centre.
        if (!any) {
            x0 = c->bounds.minX, y0 = c->bounds.minY, x1 = c->bounds.maxX, y1 = c->bounds.maxY;
            any = true;
            continue;
        }
        x0 = std::min<double>(x0, c->bounds.minX);
        y0 = std::min<double>(y0, c->bounds.minY);
        x1 = std::max<double>(x1, c->bounds.maxX);
        y1 = std::max<double>(y1, c->bounds.maxY);
    }
    if (!any) return;
    const double width = target_.paperWidth > 0.0 ? target_.paperWidth : 1.0;
    const double height = target_.paperHeight > 0.0 ? target_.paperHeight : 1.0;
    // Half of what is left over on both sides: on paper 600 wide, a drawing from 100 to 300 moves
    // by (600 - 300 - 100) / 2 = 100 and lies from 200 to 400.
    TransformHandle shift = TransformHandle::Translation(static_cast<float>((width - x1 - x0) / 2.0),
                                                         static_cast<float>((height - y1 - y0) / 2.0));
    // The valid flag is cleared so that bounds computed before the shift are not taken for the new
    // position.
    auto move = [&](GraphComp* leaf) {
        leaf->Transform(shift, nullptr, 0);
        leaf->flags = static_cast<std::uint16_t>(leaf->flags & ~GraphComp::kBoundsValid);
    };
    for (GraphComp* c : imported_) {
        if (!IsEnterable(c, walk::kEnterGroups)) {
            move(c);
            continue;
        }
        // Groups keep their transforms; their leaves (texts whole) move.
        CompIter it;
        for (GraphComp* leaf = it.First(*ChildSlot(c), walk::kEnterGroups); leaf; leaf = it.Next()) move(leaf);
        // Their bounds were computed above and no longer hold.
        c->InvalidateBounds();
    }
}

// ---- Paths ----------------------------------------------------------------------------------

void TImportBuilder::AppendNode(RFixedPoint point, std::uint8_t type) {
    // The limit applies to the whole array, so the subpaths of a compound path share it.
    if (nodes_.size() >= static_cast<std::size_t>(PathComp::kMaxNodes)) RaiseError(kErrGeneral, 0);
    PathPoint node;
    FloatPoint p;
    FixedPointToFloatPoint(point, &p);
    node.x = p.x;
    node.y = p.y;
    node.flags = type;
    nodes_.push_back(node);
}

void TImportBuilder::RequireNodes() const {
    if (!haveNodes_) RaiseError(kErrNilPointer, 0);
}

// Only the innermost bracket counts, which is why EndObject pops its own object before asking.
bool TImportBuilder::InCompound() const { return !objects_.empty() && objects_.back().mode == kObjectCompoundPath; }

void TImportBuilder::MoveTo(const RFixedPoint& point, const TPaintStyle& style) {
    if (subpathStart_) RaiseError(kErrGeneral, 0);
    FloatPoint start;
    FixedPointToFloatPoint(point, &start);
    // Inside a compound path the nodes of the earlier subpaths are still here and the new subpath
    // is added behind them; only the first MoveTo starts with an empty array.
    if (!haveNodes_) {
        nodes_.clear();
        haveNodes_ = true;
    }
    // Each MoveTo replaces the style, so a compound path is painted in the style of its last
    // subpath.
    style_ = style;
    AppendNode(point, pointtype::kOpenEnd);
    // Set last, so that a raise in AppendNode does not leave a subpath marked as open.
    subpathStart_ = start;
}

void TImportBuilder::LineTo(const RFixedPoint& point) {
    RequireNodes();
    // A node's type says how the path goes on from it, which is known only when the next call
    // comes. The former end becomes the start of a line, and the new point is the open end until
    // something follows.
    nodes_.back().flags = pointtype::kLine;
    AppendNode(point, pointtype::kOpenEnd);
}

void TImportBuilder::CurveTo(const RFixedPoint& control1, const RFixedPoint& control2, const RFixedPoint& end) {
    RequireNodes();
    // As in LineTo, the former end is retyped. A curve from A to D with controls B and C leaves
    // the types bezier, control 1, control 2, open end.
    nodes_.back().flags = pointtype::kBezier;
    AppendNode(control1, pointtype::kControl1);
    AppendNode(control2, pointtype::kControl2);
    AppendNode(end, pointtype::kOpenEnd);
}

void TImportBuilder::EndPath() {
    RequireNodes();
    if (subpathStart_) {
        PathPoint& last = nodes_.back();
        // Each subpath has to finish with one closing node, because BuildPath counts subpaths by
        // them. A triangle drawn back to its start has 4 nodes and the last is retyped; an open
        // line through 3 points keeps its open end and gets a fourth node at the start. The exact
        // comparison works because both points went through the same conversion to float.
        if (last.x == subpathStart_->x && last.y == subpathStart_->y) {
            last.flags = pointtype::kClosing;
        } else {
            last.flags = pointtype::kOpenEnd;
            PathPoint closing;
            closing.x = subpathStart_->x;
            closing.y = subpathStart_->y;
            closing.flags = pointtype::kClosing;
            nodes_.push_back(closing);
        }
        subpathStart_.reset();
    }
    // Subpaths of a compound path only collect here. EndObject calls EndPath once more after
    // popping the bracket, with no subpath open as a rule, and that call builds the component.
    if (InCompound()) return;
    BuildPath();
}

void TImportBuilder::BuildPath() {
    GraphAttr attributes;
    PaintStyleToAttr(style_, attributes);
    attributes.typeCode = 0;
    // The node coordinates stay as they arrived; the transform is handed to the component beside
    // them.
    TransformHandle transform = MakeTransformHandle(transforms_.empty() ? TTransform() : transforms_.back());

    std::vector<std::int32_t> counts;
    std::int32_t run = 0;
    // Splits the array at the closing nodes: a triangle of 4 nodes followed by a square of 5 gives
    // the counts 4 and 5. The counts are passed on only when there is more than one subpath.
    for (const PathPoint& node : nodes_) {
        ++run;
        if (node.Type() == pointtype::kClosing) {
            counts.push_back(run);
            run = 0;
        }
    }
    const auto segments = static_cast<std::int32_t>(counts.size());
    auto path =
        std::make_unique<PathComp>(segments, segments > 1 ? counts.data() : nullptr,
                                   static_cast<std::int32_t>(nodes_.size()), nodes_.data(), &attributes, &transform);
    path->Select(false);
    nodes_.clear();
    nodes_.shrink_to_fit();
    // Lets the next MoveTo begin a new array, and makes LineTo, CurveTo and EndPath raise until
    // then.
    haveNodes_ = false;

    if (!style_.gradient.name.IsEmpty()) {
        const TGradient& g = style_.gradient;
        double length = FixedToDouble(g.length);
        // A length of 0 stands for none given, and the diagonal of the path's bounds is used: 30
        // by 40 gives 50. The bounds must be computed before they are read.
        if (g.length == RFixed(0)) {
            path->ComputeBounds();
            const double w = static_cast<double>(path->bounds.maxX) - path->bounds.minX;
            const double h = static_cast<double>(path->bounds.maxY) - path->bounds.minY;
            bool clipped = false;
            length = FixedToDouble(DoubleToFixedClipped(std::sqrt(w * w + h * h), &clipped));
        }
        const double angle = FixedToDouble(g.angle);
        const FloatPoint start{ToFloat(g.originX), ToFloat(g.originY)};
        // The angle goes to cos and sin as it is, so it is in radians. Origin (10, 20), length 50
        // and angle 0 end at (60, 20).
        const FloatPoint end{static_cast<float>(start.x + length * std::cos(angle)),
                             static_cast<float>(start.y + length * std::sin(angle))};
        path->SetGradientVector(start, end);
    }
    AppendToCurrent(path.release());
}

// ---- Paint ----------------------------------------------------------------------------------

void TImportBuilder::PaintStyleToAttr(const TPaintStyle& style, GraphAttr& out) const {
    out = GraphAttr();
    out.strokeWidth = ToFloat(style.strokeWidth);
    if (style.hasStroke) {
        out.SetStrokeColor(ColorToPaintColor(style.strokeColor));
        out.SetStrokeKind(GraphAttr::kStrokeColor);
        // The cap code sits from bit 5 upwards, so 2 is stored as 64. A code outside 0 to 2 would
        // spill into other bits and leaves the default cap instead.
        if (style.lineCap >= 0 && style.lineCap <= 2)
            out.flags = static_cast<std::uint16_t>((out.flags & ~GraphAttr::kCapMask) | (style.lineCap << 5));
        switch (style.lineJoin) {
            case 0: {
                out.flags = static_cast<std::uint16_t>(out.flags & ~GraphAttr::kJoinMask);
                // A limit below 1 (0 from some files) would give no real
                // sine: the miter is then cut at once.
                const double limit = std::max(FixedToDouble(style.miterLimit), 1.0);
                // A miter limit is 1 / sin(a / 2) for the smallest corner angle a still mitered,
                // so f is the sine of the half angle and 2 f sqrt(1 - f * f) is sin(a). Limit 2
                // gives f = 0.5 and about 0.866, the sine of 60 degrees; limit 1 gives 0.
                const double f = 1.0 / limit;
                out.penParameter = static_cast<float>(2.0 * f * std::sqrt(1.0 - f * f));
                break;
            }
            // Codes 1 and 2 change places in the attribute's join bits: 1 is stored as 2, and 2 as
            // 1. An unknown code keeps the default join.
            case 1:
                out.flags = static_cast<std::uint16_t>((out.flags & ~GraphAttr::kJoinMask) | (2 << 3));
                break;
            case 2:
                out.flags = static_cast<std::uint16_t>((out.flags & ~GraphAttr::kJoinMask) | (1 << 3));
                break;
            default:
                break;
        }
    } else {
        out.SetStrokeKind(GraphAttr::kStrokeNone);
    }
    if (style.hasFill) {
        out.SetFillColor(ColorToPaintColor(style.fillColor));
        out.SetFillKind(GraphAttr::kFillColor);
        // Rule 0 sets even-odd and 1 clears it; another value keeps the default of the fresh
        // attributes.
        if (style.fillKind == 0)
            out.flags = static_cast<std::uint16_t>(out.flags | GraphAttr::kEvenOdd);
        else if (style.fillKind == 1)
            out.flags = static_cast<std::uint16_t>(out.flags & ~GraphAttr::kEvenOdd);
    } else {
        out.SetFillKind(GraphAttr::kFillNone);
    }
    // The lookup uses the stored name, because a definition of this import may have been renamed
    // to avoid one the document already had. A gradient name takes precedence: when it has no
    // definition, a pattern name in the same style is still not tried.
    if (!style.gradient.name.IsEmpty()) {
        GradDef* found = gGradientStore ? gGradientStore->FindGradDef(StoredGradientName(style.gradient.name.CStr()),
                                                                      target_.document)
                                        : nullptr;
        if (found) out.SetFillGradient(found);
    } else if (!style.pattern.name.IsEmpty()) {
        PatDef* found = gPatternStore
                            ? gPatternStore->FindPatDef(StoredPatternName(style.pattern.name.CStr()), target_.document)
                            : nullptr;
        if (found) out.SetFillPattern(found);
    }
}

// ---- Objects --------------------------------------------------------------------------------

void TImportBuilder::BeginObject(const TObjectAttr& attributes) {
    if (objects_.size() >= kMaxOpenObjects) RaiseError(kErrGeneral, 0);
    // Concat takes the outer transform first. Each entry already includes the ones below it, so
    // the top of the stack is enough for a path or text.
    const TTransform accumulated =
        TTransform::Concat(transforms_.empty() ? TTransform() : transforms_.back(), attributes.transform);
    objects_.push_back(attributes);
    transforms_.push_back(accumulated);
    // Objects of other modes, compound paths among them, still push their bracket and transform
    // but open no container, so their components go to the list around them.
    if (attributes.mode != kObjectGroup && attributes.mode != kObjectClipGroup) return;
    // A group keeps its own transform; its paths carry the accumulated one.
    TransformHandle own = MakeTransformHandle(attributes.transform);
    std::unique_ptr<GroupComp> group;
    if (attributes.mode == kObjectClipGroup)
        group = std::make_unique<GroupEffect>(nullptr, nullptr, &own, true);
    else
        group = std::make_unique<GroupComp>(nullptr, nullptr, &own, true);
    // Room is made before the group leaves its unique_ptr: the push can then not fail for want of
    // memory and lose the group.
    containers_.reserve(containers_.size() + 1);
    PushContainer(group.release(), true);
}

void TImportBuilder::EndObject() {
    if (objects_.empty()) RaiseError(kErrGeneral, 0);
    // The mode is read before the pop and the pop comes before InCompound is asked. For a compound
    // path nested in another, InCompound then sees the outer one, and the nodes stay collected
    // until that one ends.
    const std::uint32_t mode = objects_.back().mode;
    objects_.pop_back();
    transforms_.pop_back();
    if (mode == kObjectCompoundPath) {
        // An empty compound path has no subpaths to build.
        if (!InCompound() && haveNodes_) EndPath();
        return;
    }
    if (mode != kObjectGroup && mode != kObjectClipGroup) return;
    // Brackets out of order: the innermost container is not this group.
    if (containers_.empty() || !containers_.back().owned || containers_.back().group == openLayer_)
        RaiseError(kErrGeneral, 0);
    OpenContainer open = containers_.back();
    // Children C, A, B with the clip C in front become A, B, C. A group with a single child needs
    // no reordering.
    if (mode == kObjectClipGroup && open.children.First() && open.children.First()->next) {
        // The clip comes first from the importers; a clipping group clips by
        // its last child.
        GraphComp* clip = open.children.RmObj(open.children.First());
        if (clip) open.children.Append(clip);
    }
    // The container must be off the stack before AppendToCurrent runs, or the group would be
    // appended to its own child list. The unique_ptr takes over the deletion that the stack entry
    // stood for.
    containers_.pop_back();
    std::unique_ptr<GroupComp> group(open.group);
    // A group that received nothing is deleted here and never reaches the drawing.
    if (!group->firstChild) return;
    AppendToCurrent(group.release());
}

// ---- Text -----------------------------------------------------------------------------------

void TImportBuilder::BeginText(const TObjectAttr& attributes, const TTextBlockAttr& block) {
    if (text_) RaiseError(kErrGeneral, 0);
    TTransform blockTransform;
    // The scale fills the diagonal, numbers[2] is the x offset and numbers[0] the y offset. With
    // scale 2 and offsets 100 and 50, the point (10, 0) lands on (120, 50) before the surrounding
    // transforms apply.
    blockTransform.SetMatrix(block.scale, RFixed(0), RFixed(0), block.scale,
                             RFixedPoint(block.numbers[2], block.numbers[0]));
    // The text follows the objects around it, as their paths do.
    const TTransform around =
        TTransform::Concat(transforms_.empty() ? TTransform() : transforms_.back(), attributes.transform);
    TransformHandle transform = MakeTransformHandle(TTransform::Concat(around, blockTransform));

    style_ = attributes.paintStyle;
    GraphAttr graph;
    PaintStyleToAttr(style_, graph);
    graph.typeCode = 0;

    // Arial holds only until BeginTextRun names a font; characters added before that use it,
    // together with the object's own paint style.
    run_ = TextStyleRun();
    run_.style = StyleOf(GetFontList().FindByCName("Arial"));

    // The block's kind (its first field) gives the alignment.
    std::uint16_t layout = 1;
    switch (block.unused) {
        case 1:
            layout = 2;
            break;
        case 3:
            layout = 3;
            break;
        default:
            layout = 1;
            break;
    }
    text_ = std::make_unique<TextComp>(nullptr, run_, layout, &graph, &transform);
    nextChar_ = 0;
}

// Sets only what the next characters are inserted with; earlier ones keep their attributes. It has
// to follow BeginText, which resets both fields, and a MoveTo in between would replace the paint
// because paths use the same style_.
void TImportBuilder::BeginTextRun(const TFontSpec& font, const TPaintStyle& style) {
    style_ = style;
    run_.style = StyleOf(&font);
}

void TImportBuilder::AddCharacter(const TTextCharAttr& character) {
    if (!text_) RaiseError(kErrGeneral, 0);
    // Style runs start at 16-bit positions.
    if (text_->Count() >= TextComp::kMaxCharacters) RaiseError(kErrGeneral, 0);
    GraphAttr graph;
    PaintStyleToAttr(style_, graph);
    graph.typeCode = 0;
    const std::int32_t code = character.code;
    // Each character is inserted alone at the end of the text, with its own attributes and the
    // current run.
    text_->InsertChars(nextChar_, 1, &code, &graph, &run_);
    ++nextChar_;
}

void TImportBuilder::EndText() {
    if (!text_) RaiseError(kErrGeneral, 0);
    // Moving the text out first empties text_, so another BeginText is accepted even if the steps
    // below raise.
    std::unique_ptr<TextComp> text = std::move(text_);
    // A text without characters is no object (the list reader drops them too).
    if (text->Count() == 0) return;
    TextComp* placed = text.get();
    AppendToCurrent(text.release());
    // The range is inclusive, so a text of 5 characters uses 0 to 4. The early return for an empty
    // text keeps last from becoming -1.
    std::int32_t first = 0;
    std::int32_t last = placed->Count() - 1;
    placed->RebuildGlyphs(first, last);
    placed->Layout(first, last);
}

// ---- Definitions ----------------------------------------------------------------------------

const char* TImportBuilder::MappedName(const NameMap& names, const char* name) {
    // Names match without regard to case. The result points either into the map or at the
    // argument, so it must be used before the map grows or the argument goes away.
    for (const auto& [from, to] : names)
        if (SameName(from, name)) return to.c_str();
    return name;
}

std::string TImportBuilder::StoreName(NamedStore& store, const NameMap& names, const char* name) const {
    for (const auto& entry : names)
        if (SameName(entry.first, name)) return std::string();
    auto held = [&](const std::string& candidate) {
        NamedDef* found = store.FindName(candidate.c_str(), target_.document);
        // A hit counts only when it belongs to this document and bears the very name; a definition
        // of another owner forces no rename.
        if (found && found->owner == target_.document && SameName(candidate, found->GetName())) return true;
        // Names already given out by this import are taken as well, so two names of the file
        // cannot end up as one stored name.
        for (const auto& entry : names)
            if (SameName(entry.second, candidate.c_str())) return true;
        return false;
    };
    std::string base(name);
    if (!held(base)) return base;
    for (int n = 2;; ++n) {
        std::string suffix(1, ' ');
        suffix += std::to_string(n);
        // The base is shortened to make room for the number: a 31-byte name keeps 29 bytes before
        // " 2" and 28 before " 10", so a candidate never exceeds 31 bytes.
        std::string candidate = base.substr(0, kMaxNameBytes - std::min(kMaxNameBytes, suffix.size())) + suffix;
        if (!held(candidate)) return candidate;
    }
}

void TImportBuilder::BeginGradient(const TGradient& gradient) {
    // A second BeginGradient before EndGradient raises nothing; it discards the stops so far and
    // starts over.
    gradient_ = gradient;
    stops_.clear();
    gradientOpen_ = true;
}

void TImportBuilder::AddGradientStop(const TGradientStop& stop) {
    if (gradientOpen_) stops_.push_back(stop);
}

void TImportBuilder::EndGradient() {
    if (!gradientOpen_) return;
    // The gradient is closed and its stops are taken before anything can raise, so a failure below
    // leaves no half-open definition behind.
    gradientOpen_ = false;
    std::vector<TGradientStop> stops = std::move(stops_);
    stops_.clear();
    RaiseIfNull(gGradientStore);
    const std::string name = StoreName(*gGradientStore, gradientNames_, gradient_.name.CStr());
    if (name.empty()) return;  // defined earlier in this import: the first stays

    const auto n = static_cast<std::int32_t>(stops.size());
    // The first two stops decide the direction. Positions 100, 50, 0 are read from the back and
    // stored as 0, 50, 100, each stop keeping its colour and midpoint; equal first positions count
    // as ascending.
    const bool reversed = n >= 2 && stops[1].rampPosition < stops[0].rampPosition;
    auto colors = std::make_unique<PaintColor[]>(static_cast<std::size_t>(n));
    auto positions = std::make_unique<GradientStop[]>(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const TGradientStop& stop = stops[static_cast<std::size_t>(reversed ? n - 1 - i : i)];
        colors[static_cast<std::size_t>(i)] = ColorToPaintColor(stop.color);
        // Percentages become fractions: 50 is stored as 0.5.
        positions[static_cast<std::size_t>(i)].position = static_cast<float>(FixedToDouble(stop.rampPosition) * 0.01);
        positions[static_cast<std::size_t>(i)].midpoint = static_cast<float>(FixedToDouble(stop.midpoint) * 0.01);
    }
    auto definition =
        std::make_unique<GradDef>(gradient_.type == 1 ? 0 : 1, n, std::move(colors), std::move(positions));
    definition->owner = target_.document;
    definition->SetName(name.c_str());
    // Noted even when the name did not change: StoreName recognises a repeated definition by this
    // entry, and styles find a renamed one through it.
    gradientNames_.emplace_back(gradient_.name.CStr(), name);
    gGradientStore->Add(std::unique_ptr<NamedDef>(definition.release()));
}

void TImportBuilder::BeginPattern(const TPatternRef& pattern) {
    if (patternOpen_) RaiseError(kErrGeneral, 0);
    pattern_ = pattern;
    patternChain_ = nullptr;
    // The list is made anew over the empty chain. While patternOpen_ is set, CurrentList returns
    // it, whatever containers are open.
    patternList_ = CompList(&patternChain_);
    patternOpen_ = true;
}

void TImportBuilder::EndPattern() {
    if (!patternOpen_) RaiseError(kErrGeneral, 0);
    RaiseIfNull(gPatternStore);
    // The art stays the builder's (deleted with it) until the definition
    // takes it.
    const std::string name = StoreName(*gPatternStore, patternNames_, pattern_.name.CStr());
    // From here the local pointer alone stands for the art. The members are reset so that the
    // destructor cannot delete it a second time.
    GraphComp* art = patternChain_;
    patternChain_ = nullptr;
    patternOpen_ = false;
    patternList_ = CompList(&patternChain_);
    if (name.empty()) {
        // Defined earlier in this import: the first definition stays.
        DeleteCompChain(art);
        return;
    }
    TransformHandle identity;
    auto definition =
        std::make_unique<PatDef>(ToFloat(pattern_.tileMin.x), ToFloat(pattern_.tileMin.y), ToFloat(pattern_.tileMax.x),
                                 ToFloat(pattern_.tileMax.y), art, nullptr, &identity, name.c_str());
    definition->owner = target_.document;
    // As for gradients, this entry leads later styles to the stored name and marks the pattern as
    // defined.
    patternNames_.emplace_back(pattern_.name.CStr(), name);
    gPatternStore->Add(std::unique_ptr<NamedDef>(definition.release()));
}

// ---- Layers ---------------------------------------------------------------------------------

void TImportBuilder::BeginLayer(const TLayerAttr& record) {
    // Layers are begun at the top level: inside anything else a layer would
    // be appended into it.
    if (!objects_.empty() || openLayer_ || patternOpen_) RaiseError(kErrGeneral, 0);
    // Only the first layer of the import finds the document's layer still on the stack; from then
    // on components no longer go into it.
    if (layerCount_ == 0 && !containers_.empty()) {
        // The document's first layer received the objects before the first
        // layer; it goes only when it holds nothing (a new document's empty
        // layer), since it may be the user's.
        GroupComp* first = containers_.back().group;
        containers_.pop_back();
        firstLayer_ = nullptr;
        // The layer is deleted only after RmObj has really taken it out of the top-level list,
        // since otherwise the list would keep a pointer to freed memory.
        if (!first->firstChild && target_.topLevel && target_.topLevel->RmObj(first)) delete first;
    }
    if (!containers_.empty()) RaiseError(kErrGeneral, 0);
    ++layerCount_;
    auto layer = std::make_unique<Layer>(nullptr, nullptr, nullptr, true);
    SetNewLayerFields(*layer);
    layer->SetName(record.name.CStr());
    layer->visible = record.visible ? 1 : 0;
    layer->editable = record.locked ? 0 : 1;
    layer->highlightColor = ColorToPaintColor(record.color).ToColorRef(nullptr);
    // Reserved first for the same reason as in BeginObject: the layer is released into the push.
    containers_.reserve(containers_.size() + 1);
    // Marks the container as a layer, so that EndObject will not close it and EndLayer can check
    // that it is the innermost one.
    openLayer_ = layer.get();
    PushContainer(layer.release(), true);
}

void TImportBuilder::EndLayer() {
    if (!openLayer_ || !objects_.empty() || containers_.empty() || containers_.back().group != openLayer_)
        RaiseError(kErrGeneral, 0);
    std::unique_ptr<GroupComp> layer(containers_.back().group);
    // With the stack empty again, AppendToCurrent puts the layer at the top level and notes it for
    // centring. Unlike an empty group, an empty layer is kept.
    containers_.pop_back();
    openLayer_ = nullptr;
    AppendToCurrent(layer.release());
}
