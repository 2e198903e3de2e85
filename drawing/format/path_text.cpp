// The path section of the object text format: segments, nodes and the
// optional parts, in the current "polys" form and the older "segments" form.
#include <cstring>
#include <vector>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/format/definitions.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/paint.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/model/strk_def_comp.h"

namespace {

// The example art the colour overrides are keyed by: the top-level chain of
// the applied stroke definition's art, or nil.
GraphComp* OverriddenArt(const GraphAttr& attr) {
    const MapDefn* mapping = attr.StrokeMapping();
    const GroupComp* art = mapping ? mapping->strokeDef->Art() : nullptr;
    return art ? art->firstChild : nullptr;
}

// "cmod: ", per overridden art part its number, the fill bit as a raw byte,
// the paint kind and the paint, then -1. Paints that have no text form
// (procedural ones; patterns until their definitions exist) are left out.
void WriteColourOverrides(RStream& stream, const PaintList& overrides, GraphComp* art) {
    stream.WriteCString("cmod: ");
    std::int32_t number = 0;
    for (GraphComp* part = art; part; part = part->next, ++number) {
        const Paint* paint = overrides.Find(part);
        if (!paint || paint->Kind() > Paint::kGradient) continue;
        if (paint->Kind() == Paint::kGradient && !paint->value.gradient) continue;
        stream.WriteLong(number);
        const char flag = paint->IsFill() ? static_cast<char>(0x80) : '\0';
        stream.Write(&flag, 1);
        stream.WriteLong(paint->Kind());
        if (paint->Kind() == Paint::kColor)
            paint->value.color.Write(stream);
        else
            paint->value.gradient->Write(stream);
    }
    stream.WriteLong(-1);
    stream.WriteCString("\n");
}

// The overrides name parts of the applied stroke's art by number: without a
// stroke, or with a number past its last part, they cannot be followed and
// the read fails.
std::unique_ptr<PaintList> ReadColourOverrides(RStream& stream, const GraphAttr& attr) {
    auto overrides = std::make_unique<PaintList>();
    const MapDefn* mapping = attr.StrokeMapping();
    if (!mapping) FailureOccurred();
    overrides->owner = mapping->strokeDef;
    GraphComp* part = OverriddenArt(attr);
    std::int32_t number = 0;
    Paint paint;
    for (std::int32_t k = stream.ReadLong(); k >= 0; k = stream.ReadLong()) {
        while (part && number < k) {
            part = part->next;
            ++number;
        }
        if (!part) FailureOccurred();
        const char flag = stream.SkipBlanks();
        const std::int32_t kind = stream.ReadLong();
        if (kind == Paint::kColor) {
            PaintColor color;
            color.Read(stream);
            paint.SetColor(color);
        } else if (kind == Paint::kGradient) {
            auto gradient = std::make_unique<GradDef>();
            if (!gradient->Read(stream)) FailureOccurred();
            paint.SetGradient(KeepAnonymousGradient(std::move(gradient)));
        } else if (kind == Paint::kPattern) {
            FailureOccurred();  // pattern definitions cannot be read here yet
        }
        if (stream.HasError()) FailureOccurred();
        overrides->Add(part, flag != 0, paint);
    }
    return overrides;
}

char Peek(RStream& stream) {
    const char c = stream.SkipBlanks();
    if (c != 0) stream.Unread(c);
    return c;
}

// The type of point i of n in an old-form segment of the given kind.
std::uint8_t OldPointType(std::int32_t kind, bool closed, std::int32_t i, std::int32_t n) {
    if (kind == 3) {
        if (i == n - 1 && i % 3 == 0 && !closed) return pointtype::kOpenEnd;
        return static_cast<std::uint8_t>(2 + i % 3);
    }
    if (kind == 4) {
        if (closed) return pointtype::kSplineInner;
        if (i == n - 1) return pointtype::kOpenEnd;
        if (i == 0) return pointtype::kSplineFirst;
        if (i == n - 2) return pointtype::kSplineLast;
        return pointtype::kSplineInner;
    }
    return i == n - 1 && !closed ? pointtype::kOpenEnd : pointtype::kLine;
}

// Node counts grow with the data actually read, never from a claimed count.
constexpr std::int32_t kMaxNodes = 1 << 30;

}  // namespace

RStream& PathComp::Write(RStream& stream) {
    FractionDigitsScope digits(stream, 6);
    if (segmentCount_ <= 0) {
        // An empty path still writes its header and a segment count of 0, so
        // that the list marker written before it is followed by a component.
        GraphComp::Write(stream);
        stream.WriteCString("0 polys\n");
        return stream;
    }
    GraphComp::Write(stream);
    stream.WriteLong(segmentCount_);
    stream.WriteCString(" polys\n");
    if (segmentCount_ >= 2) {
        for (std::int32_t s = 0; s < segmentCount_; ++s) {
            stream.WriteCString(s == 0 ? "[" : ",");
            stream.WriteLong(segmentCounts_[static_cast<std::size_t>(s)]);
        }
        stream.WriteCString("]");
    }
    stream.WriteCString("\nNPts: ");
    stream.WriteLong(nodeCount_);
    stream.WriteCString("\n");
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        const PathPoint& p = nodes_[static_cast<std::size_t>(i)];
        stream.WriteFloat(p.x);
        stream.WriteCString(" ");
        stream.WriteFloat(p.y);
        stream.WriteCString(" ");
        stream.WriteLong(p.flags);
        stream.WriteCString("\n");
    }
    if (!gradient_.Empty()) {
        stream.WriteCString("gdpts: ");
        const float* six = reinterpret_cast<const float*>(gradient_.Data());
        for (int i = 0; i < 6; ++i) {
            if (i) stream.WriteCString(" ");
            stream.WriteFloat(six[i]);
        }
        stream.WriteCString("\n");
    }
    stream.WriteCString("Anchor: ");
    if (!anchorLists_.empty()) {
        stream.WriteCString("+\n");
        for (const AnchorList& list : anchorLists_) list.Write(stream);
    } else {
        stream.WriteCString(anchorMark_ == 1 ? "A\n" : anchorMark_ == 2 ? "Z\n" : "-\n");
    }
    if (overrides_ && overrides_->Count() > 0) {
        if (GraphComp* art = OverriddenArt(attr)) WriteColourOverrides(stream, *overrides_, art);
    }
    if (repeat_) {
        stream.WriteCString("rep: ");
        stream.WriteFloat(repeat_->first);
        stream.WriteCString(" ");
        stream.WriteFloat(repeat_->second);
        stream.WriteCString(" ");
        stream.WriteFloat(repeat_->third);
        if (repeat_->flags & 9) {
            stream.WriteCString(" A ");
            stream.WriteULong(repeat_->flags);
        }
        stream.WriteCString("\n");
    }
    if (widthCount_ >= 2 && !width_.Empty()) {
        stream.WriteCString("vwid: ");
        stream.WriteLong(widthCount_);
        stream.WriteCString("\n");
        for (std::int32_t i = 0; i < widthCount_; ++i) {
            const WidthPair& w = width_[static_cast<std::size_t>(i)];
            stream.WriteFloat(w.t);
            stream.WriteCString(" ");
            stream.WriteFloat(w.factor);
            stream.WriteCString(i % 10 == 9 ? "\n" : " ");
        }
        if (widthCount_ % 10 != 0) stream.WriteCString("\n");
    }
    return stream;
}

RStream& PathComp::Read(RStream& stream) {
    MakeEmpty();
    anchorLists_.clear();
    anchorMark_ = 0;
    gradient_.Clear();
    GraphComp::Read(stream);
    if (stream.HasError()) return stream;
    WordLimitScope limit(stream, 20);
    const std::int32_t segments = stream.ReadLong();
    char word[32] = {};
    stream.ReadWord(word, sizeof(word));
    if (segments < 1) return stream;
    // The counts are read as they come; nothing is sized from a claimed count.
    std::vector<std::int32_t> counts;
    std::vector<PathPoint> points;
    const bool oldForm = std::strcmp(word, "segments") == 0;
    if (std::strcmp(word, "polys") == 0) {
        if (segments >= 2) {
            if (stream.SkipBlanks() != '[') return stream;
            for (std::int32_t s = 0; s < segments; ++s) {
                if (stream.HasError() || stream.AtEnd()) RaiseError(-1, 0);
                counts.push_back(stream.ReadLong());
                stream.SkipBlanks();
            }
        }
        stream.ReadWord(word, sizeof(word));
        const std::int32_t n = stream.ReadLong();
        if (n < 0 || n > kMaxNodes) RaiseError(-1, 0);
        for (std::int32_t i = 0; i < n; ++i) {
            if (stream.AtEnd() || stream.HasError()) RaiseError(-1, 0);
            PathPoint p;
            p.x = static_cast<float>(stream.ReadDouble());
            p.y = static_cast<float>(stream.ReadDouble());
            p.flags = static_cast<std::uint8_t>(stream.ReadLong() & 0xFF);
            points.push_back(p);
        }
    } else if (oldForm) {
        for (std::int32_t s = 0; s < segments; ++s) {
            if (stream.AtEnd() || stream.HasError()) RaiseError(-1, 0);
            stream.ReadWord(word, sizeof(word));
            const std::int32_t kind = stream.ReadLong();
            stream.SkipBlanks();
            const bool closed = stream.ReadLong() != 0;
            stream.SkipBlanks();
            const std::int32_t n = stream.ReadLong();
            if (n < 0 || n >= kMaxNodes - static_cast<std::int32_t>(points.size())) RaiseError(-1, 0);
            const std::size_t start = points.size();
            for (std::int32_t i = 0; i < n; ++i) {
                if (stream.AtEnd() || stream.HasError()) RaiseError(-1, 0);
                PathPoint p;
                stream.SkipBlanks();
                p.x = static_cast<float>(stream.ReadDouble());
                stream.SkipBlanks();
                p.y = static_cast<float>(stream.ReadDouble());
                stream.SkipBlanks();
                p.flags = OldPointType(kind, closed, i, n);
                points.push_back(p);
            }
            PathPoint closing;
            if (n > 0) closing = points[start];
            closing.flags = pointtype::kClosing;
            points.push_back(closing);
            counts.push_back(n + 1);
        }
        if (segments == 1) counts.clear();
    } else {
        FailureOccurred();
    }
    const std::int32_t n = static_cast<std::int32_t>(points.size());
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(static_cast<std::size_t>(CapacityFor(n)));
    if (!nodes) RaiseError(-108, 0);
    if (n > 0) std::memcpy(static_cast<void*>(nodes.Data()), points.data(), sizeof(PathPoint) * points.size());
    GeomArray<std::int32_t> countArray;
    if (segments >= 2) {
        countArray = GeomArray<std::int32_t>::Make(counts.size());
        if (!countArray) RaiseError(-108, 0);
        std::memcpy(countArray.Data(), counts.data(), sizeof(std::int32_t) * counts.size());
    }
    // Counts that do not add up to the nodes fail here (-1).
    SetNodeData(segments, std::move(countArray), n, std::move(nodes));

    stream.ReadWord(word, sizeof(word));
    if (std::strcmp(word, "gdpts:") == 0) {
        float six[6];
        for (float& v : six) v = static_cast<float>(stream.ReadDouble());
        SetGradientPoints(six);
        stream.ReadWord(word, sizeof(word));
    }
    if (std::strcmp(word, "Anchor:") == 0) {
        const char c = stream.SkipBlanks();
        if (c == 'A') {
            anchorMark_ = 1;
        } else if (c == 'Z') {
            anchorMark_ = 2;
        } else if (c != '-') {
            const std::int32_t k = oldForm ? n - 1 : n;
            std::vector<AnchorList> lists(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < k; ++i) {
                lists[static_cast<std::size_t>(i)].Read(stream);
                if (stream.HasError()) {
                    AlertMsg("failed on read Anchor[%d]/%d", i, n);
                    RaiseError(0, 0);
                }
            }
            if (oldForm && n > 0) lists[static_cast<std::size_t>(n - 1)] = lists[0].Copy();
            anchorLists_ = std::move(lists);
        }
    }
    if (oldForm) stream.ReadWord(word, sizeof(word));

    MapDefn* mapping = attr.RawMapping();
    if (Peek(stream) == 's') {
        stream.ReadWord(word, sizeof(word));
        for (int round = 0; round < 2; ++round) {
            if (round == 0 && std::strcmp(word, "sw:") == 0) {
                const double a = stream.ReadDouble();
                stream.SkipBlanks();
                const double b = stream.ReadDouble();
                if (mapping) mapping->swPoint = {static_cast<float>(a), static_cast<float>(b)};
            } else if (std::strcmp(word, "swanchor:") == 0) {
                auto list = std::make_unique<AnchorList>();
                list->Read(stream);
                if (mapping) mapping->anchors = std::move(list);
            }
            if (round == 0) {
                if (Peek(stream) != 's') break;
                stream.ReadWord(word, sizeof(word));
            }
        }
    }
    if (Peek(stream) == 't') {
        stream.ReadWord(word, sizeof(word));
        if (std::strcmp(word, "twist:") == 0) {
            const double t = stream.ReadDouble();
            if (mapping) mapping->twist = static_cast<float>(t);
        }
    }
    if (Peek(stream) == 'c') {
        stream.ReadWord(word, sizeof(word));
        if (std::strcmp(word, "cmod:") == 0) overrides_ = ReadColourOverrides(stream, attr);
    }
    if (Peek(stream) == 'r') {
        stream.ReadWord(word, sizeof(word));
        if (std::strcmp(word, "rep:") == 0) {
            const double a = stream.ReadDouble(), b = stream.ReadDouble(), c = stream.ReadDouble();
            std::uint16_t repFlags = 0;
            const char ch = stream.SkipBlanks();
            if (ch == 'A')
                repFlags = static_cast<std::uint16_t>(stream.ReadLong());
            else if (ch != 0)
                stream.Unread(ch);
            if (stream.HasError() || stream.AtEnd()) FailureOccurred();
            SetRepeat(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), repFlags);
        }
    }
    if (Peek(stream) == 'v') {
        stream.ReadWord(word, sizeof(word));
        if (std::strcmp(word, "vwid:") == 0) {
            const std::int32_t count = stream.ReadLong();
            if (stream.HasError() || stream.AtEnd() || count < 2) FailureOccurred();
            std::vector<WidthPair> pairs;
            for (std::int32_t i = 0; i < count; ++i) {
                if (stream.HasError() || stream.AtEnd()) FailureOccurred();
                WidthPair w;
                w.t = static_cast<float>(stream.ReadDouble());
                w.factor = static_cast<float>(stream.ReadDouble());
                pairs.push_back(w);
            }
            SetWidthProfile(count, pairs.data());
        }
    }
    if (Peek(stream) == 'm') {
        stream.ReadWord(word, sizeof(word));
        for (;;) {
            char ch = 0;
            stream.Read(&ch, 1);
            if (stream.HasError() || stream.AtEnd() || stream.LastCount() < 1) break;
            if (ch == '+' || ch == '.') {
                stream.Unread(ch);
                break;
            }
        }
    }
    return stream;
}
