#include "render/document_walker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"

namespace {

// The flag that tells whether the value was cut is dropped, so a coordinate out of range is pinned
// without the caller learning of it.
RFixed Clip(double v) {
    bool clipped = false;
    return DoubleToFixedClipped(v, &clipped);
}
RFixedPoint ClipPoint(double x, double y) { return RFixedPoint(Clip(x), Clip(y)); }

// Sets a record's name; a longer name is cut to what the record holds.
void SetName(RString31& name, const char* text) {
    // A null text counts as length zero, so strlen is not run on it.
    const std::size_t length = text ? std::strlen(text) : 0;
    name.AssignBytes(text, static_cast<std::int32_t>(std::min<std::size_t>(length, 31)));
}

// The affine part of a component's transform: x' = r11 x + r12 y + tx,
// y' = r21 x + r22 y + ty, taken from the images of (0, 0), (1, 0), (0, 1).
struct Affine {
    double r11 = 1, r12 = 0, r21 = 0, r22 = 1, tx = 0, ty = 0;

    // Maps one point through the full matrix, perspective divisor included. A divisor of exactly
    // zero becomes 1e-6, so the result is a very large number rather than a division by zero.
    static void Image(const TransformMatrix& m, double x, double y, double& ox, double& oy) {
        double w = x * m.p1 + y * m.p2 + m.w;
        if (w == 0.0) w = 1e-6;
        ox = (x * m.m11 + y * m.m21 + m.tx) / w;
        oy = (x * m.m12 + y * m.m22 + m.ty) / w;
    }
    // An identity keeps the member defaults. Otherwise each column is the image of a unit point
    // minus the image of the origin: with a scale of 2 and a shift of 10 in x, the images 10 and
    // 12 give tx = 10 and r11 = 2. Under perspective the affine form agrees with the matrix at
    // those three points but not in general.
    explicit Affine(const TransformHandle& t) {
        if (t.IsIdentity()) return;
        const TransformMatrix m = t.Numbers();
        double ox, oy, xx, xy, yx, yy;
        Image(m, 0, 0, ox, oy);
        Image(m, 1, 0, xx, xy);
        Image(m, 0, 1, yx, yy);
        tx = ox, ty = oy;
        r11 = xx - ox, r12 = yx - ox, r21 = xy - oy, r22 = yy - oy;
    }
    // Through the inverse; a singular transform inverts to the identity.
    void Invert(double x, double y, double& ox, double& oy) const {
        // The determinant is tested before the division; an infinite or NaN one is treated like
        // zero, and the point comes back unchanged.
        const double det = r11 * r22 - r12 * r21;
        if (det == 0.0 || !std::isfinite(det)) {
            ox = x, oy = y;
            return;
        }
        // x and y are passed by value, so a caller may name the same variables as input and
        // output, as GradientPlacement does. Both differences are taken before either output is
        // written.
        const double dx = x - tx, dy = y - ty;
        ox = (r22 * dx - r12 * dy) / det;
        oy = (r11 * dy - r21 * dx) / det;
    }
};

TTransform TransformOf(const GraphComp& c) {
    const Affine a(c.transform);
    TTransform t;
    t.SetMatrix(Clip(a.r11), Clip(a.r12), Clip(a.r21), Clip(a.r22), ClipPoint(a.tx, a.ty));
    return t;
}

// A gradient the walk can define: two stops or more.
const GradDef* UsableGradient(const GradDef* g) { return g && g->Stops() >= 2 ? g : nullptr; }

// Answers what a sink answers to Supports and nothing else: the sink of the
// counting pass.
class SupportsOnlySink final : public TDrawingSink {
public:
    // Feature questions go through to the real sink because EmitNodes decides from the answer
    // whether a path takes one pass or two. A different answer here would make the counted total
    // disagree with the walk.
    explicit SupportsOnlySink(TDrawingSink& sink) : sink_(sink) {}
    std::int32_t Supports(std::int32_t feature) override { return sink_.Supports(feature); }

private:
    TDrawingSink& sink_;
};

// While the stroke art of a path is walked, strokes map at the final
// quality; the flag and the path's bounds come back on every way out.
class FinalQualityScope {
public:
    // The state of the flag is read before it is changed. A scope opened while another is active
    // finds it set and does nothing, so stroke art that holds stroked paths of its own does not
    // clear the flag halfway through the outer walk.
    explicit FinalQualityScope(PathComp& path) : path_(path), wasSet_(gExactMapping != 0) {
        if (wasSet_) return;
        // Bounds measured with the flag off must not be taken for valid once it is on.
        path_.InvalidateBounds();
        gExactMapping = 1;
    }
    // Maps the stroke again at the final quality (once the scope exists, so
    // that a raise there puts the flag back too).
    void Rebuild() {
        if (wasSet_) return;
        // A result cached at a view's level is mapped again at the final one.
        if (MapDefn* mapping = path_.attr.StrokeMapping()) mapping->dirty = 1;
        // Computing the bounds is what maps the stroke, so this call leaves the result that
        // EmitStrokeArt then reads from the mapping.
        path_.ComputeBounds();
    }
    ~FinalQualityScope() {
        // The scope that set the flag is the one to clear it. The bounds are marked invalid again,
        // so those measured at the final quality do not outlast the scope.
        if (wasSet_) return;
        path_.InvalidateBounds();
        gExactMapping = 0;
    }
    FinalQualityScope(const FinalQualityScope&) = delete;
    FinalQualityScope& operator=(const FinalQualityScope&) = delete;

private:
    PathComp& path_;
    bool wasSet_;
};

// A result component emitted with its path's extra colours; its own come
// back however the emission ends.
class LentColours {
public:
    // Lends under the same condition by which PaintStyleOf uses extra colours: one of the two
    // paint flags is set and the colours exist. Otherwise the component is left untouched and
    // nothing is restored later.
    LentColours(GraphComp& c, const GraphAttr& from) : c_(c) {
        if ((from.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) && from.ExtraColors()) {
            c_.attr.InheritColours(from, save_);
            lent_ = true;
        }
    }
    ~LentColours() {
        if (lent_) c_.attr.RestoreColours(save_);
    }
    LentColours(const LentColours&) = delete;
    LentColours& operator=(const LentColours&) = delete;

private:
    GraphComp& c_;
    GraphAttr::ColourSave save_;
    bool lent_ = false;
};

// Good for one Walk: the tables and counters are filled as it goes and are not reset. The gradient
// and pattern pointers are borrowed from the components, which must stay alive and unchanged in
// their paint during the walk.
class TDocumentWalker {
public:
    TDocumentWalker(TDrawingSink& sink, WalkProgressCallback callback, void* data)
        : sink_(sink), out_(&sink), callback_(callback), data_(data) {}

    std::int32_t Walk(GraphComp* first);

private:
    // Keyed by the address of the gradient, not by its name, so two gradients with equal names
    // remain two definitions.
    struct EmittedGradient {
        const GradDef* gradient;
        std::string name;
    };
    struct EmittedPattern {
        const PatDef* pattern;
        std::string name;
        // Turns true after EndPattern. Until then the pattern cannot serve as a fill in the real
        // walk, its own art included.
        bool defined = false;
    };

    // Does not return, and the callers count on that: EmitItem dereferences the result of a cast
    // right after this check.
    [[noreturn]] void Untranslatable() {
        ++errorCount_;
        RaiseError(kErrGeneral, 0);
    }
    void Report();
    void EmitDefinitions(GraphComp* first);
    void NameGradients(GraphComp* first);
    void EmitGradientDefinition(const EmittedGradient& g);
    void NamePatterns(GraphComp* first);
    void EmitPatternDefinition(EmittedPattern& p);
    const EmittedPattern* DefinedPattern(const PatDef* p) const;
    const std::string& NameOf(const GradDef* g) const;
    void EmitItem(GraphComp& c);
    void EmitChildren(GraphComp* first) {
        for (GraphComp* c = first; c; c = c->next) EmitItem(*c);
    }
    void EmitGroup(GroupComp& g);
    void EmitLayer(Layer& layer);
    void EmitClipGroup(GroupComp& g);
    void EmitText(GraphComp& text);
    void EmitPath(PathComp& path);
    void EmitSinglePath(PathComp& path);
    void EmitCompoundPath(PathComp& path);
    void EmitStrokeArt(PathComp& path);
    TPaintStyle PaintStyleOf(const GraphComp& c);
    void GradientPlacement(const GraphComp& c, const GradDef& g, TGradient& out) const;
    void EmitNodes(const PathPoint* nodes, std::int32_t n, const TPaintStyle& style);
    void EmitNodePass(const PathPoint* nodes, std::int32_t n, const TPaintStyle& style);
    void EmitBSplineRun(const std::vector<RFixedPoint>& points);

    TDrawingSink& sink_;
    // Items are sent through this pointer, while the document bracket and the definition records
    // go straight to sink_, because the counting pass has no part in them.
    TDrawingSink* out_;  // the sink, or the counting pass's stand-in
    std::int32_t errorCount_ = 0;
    std::vector<EmittedGradient> gradients_;
    std::vector<EmittedPattern> patterns_;
    // Set while a definition's art is emitted: it is no item of the progress.
    bool inDefinition_ = false;
    WalkProgressCallback callback_;
    void* data_;
    bool counting_ = false;
    std::uint32_t total_ = 0;
    std::uint32_t done_ = 0;
    std::int32_t answer_ = 0;
};

// Every component of the tree from `first`: a component, then its children
// (groups of any kind, texts), then its next sibling.
template <class F>
void ForEachInTree(GraphComp* first, F&& f) {
    // Siblings are taken in a loop and children by recursion, so the stack grows with the depth of
    // nesting, not with the length of a list. The visitor sees a parent before its children.
    for (GraphComp* c = first; c; c = c->next) {
        f(*c);
        if (GraphComp** children = ChildSlot(c)) ForEachInTree(*children, f);
    }
}

// Serves both passes, so any Report call counts and reports alike. For a document of one unmoved
// path with a single subpath, counting finds 1 and Walk adds 1 for the end; the callback then sees
// (0, 2) and (1, 2).
void TDocumentWalker::Report() {
    if (inDefinition_) return;
    if (counting_) {
        ++total_;
        return;
    }
    if (!callback_) return;
    // The answer is kept for the return value and is not tested here, so a callback cannot stop
    // the walk through it.
    answer_ = callback_(done_, total_, data_);
    ++done_;
}

std::int32_t TDocumentWalker::Walk(GraphComp* first) {
    // The box starts inside out so that the first component replaces all four sides. An empty list
    // leaves it that way, with minimum 32767 and maximum -32767.
    double minX = 32767, minY = 32767, maxX = -32767, maxY = -32767;
    for (GraphComp* c = first; c; c = c->next) {
        if (!c->BoundsValid()) c->ComputeBounds();
        const FloatBounds& b = c->bounds;
        minX = std::min<double>(minX, b.minX), minY = std::min<double>(minY, b.minY);
        maxX = std::max<double>(maxX, b.maxX), maxY = std::max<double>(maxY, b.maxY);
    }
    TBoundsAttr bounds;
    bounds.minH = Clip(minX), bounds.minV = Clip(minY), bounds.maxH = Clip(maxX), bounds.maxV = Clip(maxY);

    // Patterns come first because NameGradients also searches the art of the patterns collected
    // here.
    NamePatterns(first);
    NameGradients(first);
    // Counting runs before BeginDocument, so with a callback an untranslatable item raises before
    // the sink has received any drawing call. Without one, the same item raises in the middle of
    // the drawing.
    if (callback_) {
        SupportsOnlySink stand(sink_);
        out_ = &stand;
        counting_ = true;
        EmitChildren(first);
        counting_ = false;
        out_ = &sink_;
        // One more for the report that follows EndDocument.
        ++total_;
    }
    sink_.BeginDocument(bounds);
    // Gradients precede patterns because a pattern's art may refer to a gradient by name. The
    // pattern table is already in an order that puts inner patterns first.
    for (const EmittedGradient& g : gradients_) EmitGradientDefinition(g);
    for (EmittedPattern& p : patterns_) EmitPatternDefinition(p);
    EmitChildren(first);
    sink_.EndDocument();
    Report();
    return answer_;
}

void TDocumentWalker::NameGradients(GraphComp* first) {
    // The definitions in tree order, each once; the document's own names
    // first, so that a name made for an anonymous one never takes theirs.
    std::vector<const GradDef*> order;
    // Looks at the fill and the stroke of each component and keeps the first sighting of a
    // gradient with two stops or more. The order found here is the order of definition.
    auto collect = [&](GraphComp& c) {
        for (const GradDef* g : {c.attr.FillKind() == GraphAttr::kFillGradient ? c.attr.fill.gradient : nullptr,
                                 c.attr.StrokeKind() == GraphAttr::kStrokeGradient ? c.attr.stroke.gradient : nullptr})
            if (UsableGradient(g) && std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
    };
    // The patterns' art is walked too: its gradients are defined first.
    for (const EmittedPattern& p : patterns_)
        if (p.pattern->Art()) ForEachInTree(p.pattern->Art()->firstChild, collect);
    ForEachInTree(first, collect);
    // A name over 31 bytes counts as no name. SetName would cut it, and two long names with the
    // same beginning would then become one.
    auto ownName = [](const GradDef* g) {
        return !g->IsAnonymous() && std::strlen(g->GetName()) <= 31 ? std::string(g->GetName()) : std::string();
    };
    std::set<std::string> taken, used;
    for (const GradDef* g : order) taken.insert(ownName(g));
    int serial = 0;
    // A gradient keeps its own name if no earlier one has used it. With an anonymous gradient
    // followed by one called "noname 1", the anonymous one skips 1 and becomes "noname 2". Of two
    // gradients both called "Sky", the second becomes "noname 1".
    for (const GradDef* g : order) {
        std::string name = ownName(g);
        if (name.empty() || used.count(name)) {
            do name = "noname " + std::to_string(++serial);
            while (taken.count(name) || used.count(name));
        }
        used.insert(name);
        gradients_.push_back(EmittedGradient{g, name});
    }
}

// A gradient missing from the table yields an empty name, which EmitNodes reads as no gradient.
// The string is static because a reference is returned.
const std::string& TDocumentWalker::NameOf(const GradDef* g) const {
    for (const EmittedGradient& e : gradients_)
        if (e.gradient == g) return e.name;
    static const std::string none;
    return none;
}

void TDocumentWalker::EmitGradientDefinition(const EmittedGradient& e) {
    const GradDef& g = *e.gradient;
    TGradient record;
    SetName(record.name, e.name.c_str());
    record.length = gFixedZero;
    // The same StopCount test selects the centred placement in GradientPlacement, so the two must
    // change together. The number of stops written below comes from Stops, a separate count.
    record.type = g.StopCount() < 2 ? 2 : 1;
    sink_.BeginGradient(record);
    const std::int32_t n = g.Stops();
    for (std::int32_t i = 0; i < n; ++i) {
        TGradientStop stop;
        // No adjustment is applied here: the definition is shared by the objects that use it,
        // while extra colours belong to a single object.
        stop.color = ColorToTColor(g.Colors()[i], nullptr);
        // Positions and midpoints go from fractions to percent, so 0.25 becomes 25.0. The last
        // stop has no following stop to lie midway to and gets a fixed 50.0, written directly in
        // 16.16.
        stop.rampPosition = Clip(g.Positions()[i].position * 100.0);
        stop.midpoint = i == n - 1 ? RFixed(50 << 16) : Clip(g.Positions()[i].midpoint * 100.0);
        sink_.AddGradientStop(stop);
    }
    sink_.EndGradient();
}

void TDocumentWalker::NamePatterns(GraphComp* first) {
    // Each pattern once, a pattern's art before the pattern, so that a
    // pattern filling paths of another's art is defined before it; a pattern
    // reached again through its own art is not entered twice.
    std::vector<const PatDef*> order, entered;
    // Marks a pattern as entered on the way in and adds it to the order on the way out. If A's art
    // is filled with B, A is entered, then B, and the order becomes B, A. If B's art uses A in
    // turn, A is already entered and the recursion ends there.
    std::function<void(GraphComp*)> visit = [&](GraphComp* chain) {
        ForEachInTree(chain, [&](GraphComp& c) {
            if (c.attr.FillKind() != GraphAttr::kFillPattern || !c.attr.fill.pattern) return;
            const PatDef* p = c.attr.fill.pattern;
            if (std::find(entered.begin(), entered.end(), p) != entered.end()) return;
            entered.push_back(p);
            if (p->Art()) visit(p->Art()->firstChild);
            order.push_back(p);
        });
    };
    visit(first);
    auto ownName = [](const PatDef* p) {
        const char* name = p->GetName();
        return name && *name && std::strlen(name) <= 31 ? std::string(name) : std::string();
    };
    std::set<std::string> taken, used;
    for (const PatDef* p : order) taken.insert(ownName(p));
    int serial = 0;
    // Follows the gradients' scheme with a serial of its own: of two patterns called "Dots", the
    // first keeps the name and the second becomes "pattern 1".
    for (const PatDef* p : order) {
        std::string name = ownName(p);
        if (name.empty() || used.count(name)) {
            do name = "pattern " + std::to_string(++serial);
            while (taken.count(name) || used.count(name));
        }
        used.insert(name);
        patterns_.push_back(EmittedPattern{p, name});
    }
}

// Answers null while a pattern is not yet defined. If A and B fill each other's art and B is
// defined first, A is no fill inside B, but B is a fill inside A. The counting pass skips this
// test because a pattern name can send a stroked path through two passes, and so changes the
// count.
const TDocumentWalker::EmittedPattern* TDocumentWalker::DefinedPattern(const PatDef* p) const {
    for (const EmittedPattern& e : patterns_)
        // The counting pass walks no definitions but counts as the walk does.
        if (e.pattern == p) return e.defined || counting_ ? &e : nullptr;
    return nullptr;
}

void TDocumentWalker::EmitPatternDefinition(EmittedPattern& e) {
    const PatDef& p = *e.pattern;
    TPatternRef record;
    SetName(record.name, e.name.c_str());
    // The two corners may be stored in either order; x0 = 20 and x1 = 0 give a tile from 0 to 20.
    // PaintStyleOf orders them the same way, so definition and use carry equal boxes.
    record.tileMin = ClipPoint(std::min(p.x0, p.x1), std::min(p.y0, p.y1));
    record.tileMax = ClipPoint(std::max(p.x0, p.x1), std::max(p.y0, p.y1));
    sink_.BeginPattern(record);
    // Keeps Report silent while the art is emitted, as the counting pass did not count it. The
    // guard below clears the flag on a raise as well.
    inDefinition_ = true;
    struct Restore {
        bool& flag;
        ~Restore() { flag = false; }
    } restore{inDefinition_};
    if (p.Art()) EmitChildren(p.Art()->firstChild);
    sink_.EndPattern();
    e.defined = true;
}

// The type code picks the branch and the cast then confirms the class, so a component whose code
// and class disagree raises instead of being misread. Layers and group effects are told apart
// inside the group branch, before the plain group takes the rest.
void TDocumentWalker::EmitItem(GraphComp& c) {
    const std::uint16_t code = c.TypeCode();
    if (comptype::IsPathFamily(code)) {
        auto* path = dynamic_cast<PathComp*>(&c);
        if (!path) Untranslatable();
        EmitPath(*path);
    } else if (comptype::IsGroupFamily(code)) {
        auto* group = dynamic_cast<GroupComp*>(&c);
        if (!group) Untranslatable();
        if (comptype::IsLayer(code)) {
            auto* layer = dynamic_cast<Layer*>(&c);
            if (!layer) Untranslatable();
            EmitLayer(*layer);
        } else if (comptype::IsGroupEffect(code)) {
            EmitClipGroup(*group);
        } else {
            EmitGroup(*group);
        }
    } else if (comptype::IsText(code)) {
        EmitText(c);
    } else {
        // Rectangles, images, clones, definitions and text runs: the owner
        // converts them to paths before walking.
        Untranslatable();
    }
}

void TDocumentWalker::EmitGroup(GroupComp& g) {
    out_->BeginObject(TObjectAttr());
    EmitChildren(g.firstChild);
    out_->EndObject();
    // The children have reported by now, so a group's own report comes after those of its
    // contents.
    Report();
}

void TDocumentWalker::EmitLayer(Layer& layer) {
    TLayerAttr record;
    SetName(record.name, layer.GetName());
    record.visible = layer.visible ? 1 : 0;
    // The record stores the opposite of the layer's flag: an editable layer is written as locked
    // 0.
    record.locked = layer.editable ? 0 : 1;
    // Red is in the lowest byte, then green, then blue. Multiplying by 257 repeats the byte in
    // both halves of 16 bits, so 0xFF gives 65535 and 0x80 gives 0x8080.
    const std::uint32_t c = layer.highlightColor;
    record.color.SetRGB16(static_cast<std::uint16_t>((c & 0xFF) * 257), static_cast<std::uint16_t>(((c >> 8) & 0xFF) * 257),
                          static_cast<std::uint16_t>(((c >> 16) & 0xFF) * 257));
    out_->BeginLayer(record);
    EmitChildren(layer.firstChild);
    out_->EndLayer();
    Report();
}

void TDocumentWalker::EmitClipGroup(GroupComp& g) {
    // An empty group gives neither bracket nor report. The counting pass takes the same way out,
    // so the totals still agree.
    if (!g.firstChild) return;
    GraphComp* last = g.firstChild;
    while (last->next) last = last->next;
    TObjectAttr attributes;
    attributes.mode = kObjectClipGroup;
    out_->BeginObject(attributes);
    // Children A, B, C go out as C, A, B. The loop below stops at the last child, so the clip is
    // not emitted a second time.
    EmitItem(*last);
    for (GraphComp* c = g.firstChild; c != last; c = c->next) EmitItem(*c);
    out_->EndObject();
    Report();
}

void TDocumentWalker::EmitText(GraphComp& text) {
    TObjectAttr attributes;
    attributes.transform = TransformOf(text);
    out_->BeginObject(attributes);
    // The glyphs are emitted inside the bracket, which carries the text's transform.
    if (GraphComp** glyphs = ChildSlot(&text)) EmitChildren(*glyphs);
    out_->EndObject();
    Report();
}

void TDocumentWalker::EmitPath(PathComp& path) {
    // A path without segments draws nothing itself, but its stroke art below is still emitted.
    if (path.SegmentCount() == 1)
        EmitSinglePath(path);
    else if (path.SegmentCount() >= 2)
        EmitCompoundPath(path);
    if (path.attr.StrokeMapping()) EmitStrokeArt(path);
}

void TDocumentWalker::EmitSinglePath(PathComp& path) {
    TObjectAttr attributes;
    attributes.transform = TransformOf(path);
    attributes.mode = kObjectTransformed;
    const bool moved = attributes.transform.hasTransform != 0;
    const TPaintStyle style = PaintStyleOf(path);
    // An unmoved path goes out without a bracket and reports only for its subpaths. A moved one
    // adds a report for the bracket, so with one subpath it gives two.
    if (moved) out_->BeginObject(attributes);
    EmitNodes(path.Nodes(), path.NodeCount(), style);
    if (moved) {
        out_->EndObject();
        Report();
    }
}

void TDocumentWalker::EmitCompoundPath(PathComp& path) {
    TObjectAttr attributes;
    attributes.transform = TransformOf(path);
    attributes.mode = kObjectCompoundPath;
    attributes.paintStyle = PaintStyleOf(path);
    out_->BeginObject(attributes);
    // The bracket carries the paint, so the subpaths get a default style.
    const TPaintStyle plain;
    // Counts in 64 bits so that adding a segment's length cannot wrap before the test against the
    // node count. Segments of 4 and 5 in a path of 8 nodes raise at the second, as 9 exceeds 8,
    // before a node past the end is read.
    std::int64_t start = 0;
    for (std::int32_t s = 0; s < path.SegmentCount(); ++s) {
        const std::int32_t n = path.SegmentNodeCount(s);
        if (start + n > path.NodeCount()) Untranslatable();
        EmitNodes(path.Nodes() + start, n, plain);
        start += n;
    }
    out_->EndObject();
    Report();
}

void TDocumentWalker::EmitStrokeArt(PathComp& path) {
    FinalQualityScope quality(path);
    quality.Rebuild();
    // Fetched after Rebuild, which refreshes the cached result. With no result the method leaves
    // before BeginObject, so no empty bracket is written.
    MapDefn* mapping = path.attr.StrokeMapping();
    if (!mapping || !mapping->cachedResult) return;
    TObjectAttr attributes;
    attributes.transform = TransformOf(path);
    out_->BeginObject(attributes);
    for (GraphComp* c = mapping->cachedResult; c; c = c->next) {
        {
            // The inner block gives the colours back before Report runs, so the callback sees the
            // component with its own paint.
            const LentColours colours(*c, path.attr);
            EmitItem(*c);
        }
        // Adds one report per component of the art, on top of those from EmitItem. The bracket
        // itself has none.
        Report();
    }
    out_->EndObject();
}

TColor ColorToTColorImpl(const PaintColor& color, const ColorAdjustment* adjustment) {
    const PaintColor c = adjustment ? color.Remapped(adjustment) : color;
    TColor out;
    auto wide = [](std::uint8_t v) { return static_cast<std::uint16_t>(v * 257); };
    if (c.IsRGB())
        out.SetRGB16(wide(c.Red()), wide(c.Green()), wide(c.Blue()));
    else
        out.SetCMYK16(wide(c.Cyan()), wide(c.Magenta()), wide(c.Yellow()), wide(c.Black()));
    return out;
}

// Builds the paint from the component's attributes. A plain colour sets hasFill, while a gradient
// or pattern fill is known by its non-empty name, which is what EmitNodes tests.
TPaintStyle TDocumentWalker::PaintStyleOf(const GraphComp& c) {
    const GraphAttr& a = c.attr;
    const ColorAdjustment* adjustment =
        (a.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) ? a.ExtraColors() : nullptr;
    TPaintStyle style;
    // 0 stands for even-odd filling, 1 for the other rule.
    style.fillKind = (a.flags & GraphAttr::kEvenOdd) ? 0 : 1;
    switch (a.FillKind()) {
        case GraphAttr::kFillNone:
            break;
        case GraphAttr::kFillPattern:
            // The definition emitted before the items; a pattern inside its
            // own art has none yet there and is no fill.
            if (const EmittedPattern* e = DefinedPattern(a.fill.pattern)) {
                SetName(style.pattern.name, e->name.c_str());
                const PatDef& p = *e->pattern;
                style.pattern.tileMin = ClipPoint(std::min(p.x0, p.x1), std::min(p.y0, p.y1));
                style.pattern.tileMax = ClipPoint(std::max(p.x0, p.x1), std::max(p.y0, p.y1));
            }
            break;
        case GraphAttr::kFillColor:
            style.hasFill = 1;
            style.fillColor = ColorToTColorImpl(a.fill.color, adjustment);
            break;
        case GraphAttr::kFillGradient:
            // Fewer than two stops: no fill, as path drawing draws none.
            if (const GradDef* g = UsableGradient(a.fill.gradient)) GradientPlacement(c, *g, style.gradient);
            break;
        default:
            Untranslatable();
    }
    // With a stroke mapping the plain stroke is left out, since EmitStrokeArt draws the mapped
    // result after the path. Drawing both would stroke the path twice.
    const bool flexbone = a.StrokeMapping() != nullptr;
    switch (a.StrokeKind()) {
        case GraphAttr::kStrokeNone:
        case GraphAttr::kStrokeGradient:
            break;
        case GraphAttr::kStrokeOther:
        case GraphAttr::kStrokeColor:
            if (flexbone) break;  // the art replaces the stroke
            style.hasStroke = 1;
            style.strokeColor = ColorToTColorImpl(a.stroke.color, adjustment);
            style.strokeWidth = Clip(a.strokeWidth);
            break;
        default:
            Untranslatable();
    }
    // The codes do not keep their order: 0 stays 0, 8 becomes 2 and 16 becomes 1.
    switch (a.flags & GraphAttr::kJoinMask) {
        case 0: {
            style.lineJoin = 0;
            // The clamp keeps the inner square root from a negative argument and the limit between
            // 1 and about 1.414. A parameter of 0 gives 1.414 / sqrt(2) = 1, 0.6 gives 1.414 /
            // sqrt(1.8), about 1.054, and 1 gives 1.414.
            const double p = std::clamp(static_cast<double>(a.penParameter), 0.0, 1.0);
            style.miterLimit = Clip(1.414213562 / std::sqrt(1.0 + std::sqrt(1.0 - p * p)));
            break;
        }
        case 8:
            style.lineJoin = 2;
            break;
        case 16:
            style.lineJoin = 1;
            break;
        default:
            Untranslatable();
    }
    switch (a.flags & GraphAttr::kCapMask) {
        case 0:
            style.lineCap = 0;
            break;
        case 32:
            style.lineCap = 1;
            break;
        case 64:
            style.lineCap = 2;
            break;
        default:
            Untranslatable();
    }
    return style;
}

// Gives the gradient's origin, angle and length in the object's own space. A vector stored on the
// path is used as it is; without one, the placement is derived from the bounds.
void TDocumentWalker::GradientPlacement(const GraphComp& c, const GradDef& g, TGradient& out) const {
    double ox, oy, dx, dy;
    if (const auto* path = dynamic_cast<const PathComp*>(&c); path && path->GradientVector()) {
        const FloatPoint* v = path->GradientVector();
        ox = v[0].x, oy = v[0].y;
        dx = double{v[1].x} - v[0].x, dy = double{v[1].y} - v[0].y;
    } else {
        const double l = c.bounds.minX, t = c.bounds.minY, r = c.bounds.maxX, b = c.bounds.maxY;
        double ex, ey;
        // For bounds from (0, 0) to (100, 50), fewer than two by StopCount puts the origin at the
        // centre (50, 25) and the end at the corner (100, 50), a length of about 55.9. Otherwise
        // the line runs from (0, 25) to (100, 25), with angle 0 and length 100.
        if (g.StopCount() < 2) {
            ox = (l + r) / 2, oy = (t + b) / 2;
            ex = ox + (r - l) / 2, ey = oy + (b - t) / 2;
        } else {
            ox = l, oy = (t + b) / 2;
            ex = r, ey = oy;
        }
        // The bounds are in the document; the gradient is placed in the
        // object's own space, through the whole inverse of its transform
        // (rotation and shear included), the direction's end as well.
        const Affine a(c.transform);
        a.Invert(ox, oy, ox, oy);
        a.Invert(ex, ey, ex, ey);
        dx = ex - ox, dy = ey - oy;
    }
    out.originX = Clip(ox);
    out.originY = Clip(oy);
    // The angle is in radians and is moved into the range from 0 to 2π, so straight down from -π/2
    // becomes about 4.71. A NaN passes the first test untouched and is set to 0 by the second.
    double angle = std::atan2(dy, dx);
    if (angle < 0) angle += 2 * std::numbers::pi;
    if (!std::isfinite(angle)) angle = 0;
    out.angle = Clip(angle);
    out.length = Clip(std::hypot(dx, dy));
    out.type = 0;
    // The name ties this placement to the definition sent earlier, which holds the stops and a
    // type of 1 or 2.
    SetName(out.name, NameOf(&g).c_str());
}

void TDocumentWalker::EmitNodes(const PathPoint* nodes, std::int32_t n, const TPaintStyle& style) {
    if (n < 1 || !nodes) Untranslatable();
    // Asks the current output, so the counting pass and the real walk split the same paths.
    const bool unsupported = (!style.gradient.name.IsEmpty() && !out_->Supports(kSinkGradientFill)) ||
                             (!style.pattern.name.IsEmpty() && !out_->Supports(kSinkPatternFill));
    if (style.hasStroke && unsupported) {
        // The fill under its own clip first, then the stroke over it.
        TPaintStyle fill = style;
        fill.hasStroke = 0;
        EmitNodePass(nodes, n, fill);
        // hasFill needs no clearing: PaintStyleOf sets it for a plain colour, not together with a
        // gradient or pattern. Each pass reports its subpaths, so a split path reports them twice.
        TPaintStyle stroke = style;
        stroke.gradient = TGradient();
        stroke.pattern = TPatternRef();
        EmitNodePass(nodes, n, stroke);
    } else {
        EmitNodePass(nodes, n, style);
    }
}

// A node's type says how the outline goes on from it. The first switch therefore stores the node
// by its own type, and the second draws to it by the type of the one before. Nodes of type line,
// line, open end give MoveTo, LineTo, LineTo.
void TDocumentWalker::EmitNodePass(const PathPoint* nodes, std::int32_t n, const TPaintStyle& style) {
    RFixedPoint control1, control2;
    std::vector<RFixedPoint> run;
    bool runOpen = false;
    bool begun = false;
    // Starting as if after an open end makes the first node begin a subpath.
    std::uint8_t previous = pointtype::kOpenEnd;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint8_t kind = nodes[i].Type();
        const RFixedPoint p = ClipPoint(nodes[i].x, nodes[i].y);
        switch (kind) {
            case pointtype::kControl1:
                control1 = p;
                break;
            case pointtype::kControl2:
                control2 = p;
                break;
            case pointtype::kSplineFirst:
                // A run must be finished before another starts; reusing the buffer here would lose
                // the points already gathered.
                if (runOpen) Untranslatable();
                run.assign(1, p);
                runOpen = true;
                break;
            case pointtype::kSplineInner:
            case pointtype::kSplineLast:
                if (!runOpen) Untranslatable();
                run.push_back(p);
                break;
            case pointtype::kLine:
            case pointtype::kOpenEnd:
            case pointtype::kBezier:
            case pointtype::kLine2:
            case pointtype::kClosing:
                break;
            default:
                Untranslatable();
        }
        switch (previous) {
            case pointtype::kOpenEnd:
                // A closing node right after an open end starts no subpath, so it produces neither
                // a move nor a report.
                if (kind == pointtype::kClosing) break;
                if (begun) {
                    out_->EndPath();
                    Report();
                }
                out_->MoveTo(p, style);
                begun = true;
                break;
            case pointtype::kLine:
            case pointtype::kLine2:
                out_->LineTo(p);
                break;
            case pointtype::kControl2:
                // Both control points were stored on the two preceding turns, which drew nothing.
                out_->CurveTo(control1, control2, p);
                break;
            case pointtype::kSplineLast:
                // The node after the last spline node is the run's final point, so the run can be
                // emitted only now. If the nodes end before it, the run is still open after the
                // loop and raises there.
                run.push_back(p);
                EmitBSplineRun(run);
                runOpen = false;
                break;
            default:
                break;
        }
        previous = kind;
    }
    if (runOpen) Untranslatable();
    // Earlier subpaths were ended when the next one began; this ends the last. Without a MoveTo
    // there is nothing to end or report.
    if (begun) {
        out_->EndPath();
        Report();
    }
}

// Turns m points into m - 1 Bézier curves. The first starts at the sink's current position, which
// EmitNodePass has already brought to the first point.
void TDocumentWalker::EmitBSplineRun(const std::vector<RFixedPoint>& points) {
    // A single point would leave w[1] null for the closing segment, which dereferences it.
    if (points.size() < 2) Untranslatable();
    // (a · ka + b · kb + c · kc) / 3 in 16.16 with 1/3 as 21845 / 65536,
    // in 64 bits so that no sum wraps.
    auto third = [](std::int64_t sum) { return (sum * gFixedOneThird.value) >> 16; };
    // Holds results within ±32767.0, so the narrowing to 32 bits cannot wrap.
    auto fixed = [](std::int64_t v) {
        return RFixed(static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -0x7FFF0000, 0x7FFF0000)));
    };
    auto segment = [&](const RFixedPoint* w1, const RFixedPoint* w2, const RFixedPoint* w3) {
        auto at = [&](auto pick) {
            const std::int64_t a = pick(*w1), b = pick(*w2);
            // The controls lie at one and two thirds of the way from a to b, and the curve ends at
            // (a + 4b + c) / 6, the last halving done by the shift. For 0, 6, 0 the first curve
            // has controls near 2 and 4 and ends near 4; the second has controls near 4 and 2 and
            // ends exactly at 0, since without a third point the end is b.
            const RFixed c1 = fixed(third(2 * a + b)), c2 = fixed(third(a + 2 * b));
            const RFixed end = w3 ? fixed(third(a + 4 * b + pick(*w3)) >> 1) : fixed(b);
            return std::array<RFixed, 3>{c1, c2, end};
        };
        const auto xs = at([](const RFixedPoint& p) { return std::int64_t{p.x.value}; });
        const auto ys = at([](const RFixedPoint& p) { return std::int64_t{p.y.value}; });
        out_->CurveTo(RFixedPoint(xs[0], ys[0]), RFixedPoint(xs[1], ys[1]), RFixedPoint(xs[2], ys[2]));
    };
    const RFixedPoint* w[4] = {nullptr, nullptr, nullptr, &points[0]};
    const std::size_t m = points.size();
    // The window slides by one point per turn, and the first two turns only fill it. With 3 points
    // the loop emits one curve at k = 3 and the call after it emits the closing one; with 2 points
    // only the closing call draws.
    for (std::size_t k = 1; k <= m; ++k) {
        if (w[1]) segment(w[1], w[2], w[3]);
        w[0] = w[1], w[1] = w[2], w[2] = w[3];
        w[3] = k < m ? &points[k] : nullptr;
    }
    w[3] = nullptr;
    segment(w[1], w[2], w[3]);
}

}  // namespace

TColor ColorToTColor(const PaintColor& color, const ColorAdjustment* adjustment) {
    return ColorToTColorImpl(color, adjustment);
}

std::int32_t WalkDocument(GraphComp* first, TDrawingSink& sink, WalkProgressCallback callback, void* data) {
    TDocumentWalker walker(sink, callback, data);
    return walker.Walk(first);
}
