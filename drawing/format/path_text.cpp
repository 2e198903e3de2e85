// The path section of the object text format: segments, nodes and the
// optional parts, in the current "polys" form and the older "segments" form.
#include <cassert>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "core/validate.h"
#include "drawing/format/definitions.h"
#include "drawing/format/object_header.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_check.h"
#include "drawing/model/paint.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/model/strk_def_comp.h"

namespace {

// The raw byte after an override's part number: set for a fill paint.
constexpr char kOverrideFillByte = static_cast<char>(0x80);

// The example art the colour overrides are keyed by: the top-level chain of
// the applied stroke definition's art, or nil.
GraphComp* OverriddenArt(const GraphAttr& attr) {
    const MapDefn* mapping = attr.StrokeMapping();
    const GroupComp* art = mapping ? mapping->strokeDef->Art() : nullptr;
    return art ? art->firstChild : nullptr;
}

// "cmod: ", per overridden art part its number, the fill bit as a raw byte,
// the paint kind and the paint, then -1. Paints that have no text form
// (procedural ones) are left out.
void WriteColourOverrides(RStream& stream, const PaintList& overrides, GraphComp* art) {
    stream.WriteCString("cmod: ");
    std::int32_t number = 0;
    for (GraphComp* part = art; part; part = part->next, ++number) {
        const Paint* paint = overrides.Find(part);
        if (!paint || paint->Kind() > Paint::kPattern) continue;
        if (paint->Kind() == Paint::kGradient && !paint->value.gradient) continue;
        if (paint->Kind() == Paint::kPattern && !paint->value.pattern) continue;
        stream.WriteLong(number);
        const char flag = paint->IsFill() ? kOverrideFillByte : '\0';
        stream.Write(&flag, 1);
        stream.WriteLong(paint->Kind());
        if (paint->Kind() == Paint::kColor)
            paint->value.color.Write(stream);
        else if (paint->Kind() == Paint::kGradient)
            paint->value.gradient->Write(stream);
        else
            paint->value.pattern->Write(stream);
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
            GraphAttr header;
            header.ReadHeader(stream);
            if (header.typeCode != comptype::kPatternDef) FailureOccurred();
            auto pattern = std::make_unique<PatDef>(header);
            pattern->Read(stream);
            if (stream.HasError()) FailureOccurred();
            paint.SetPattern(ResolveReadPattern(std::move(pattern)));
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

// The buffer of a path section's words (cut at kFormatWordLimit).
constexpr std::size_t kSectionWordSize = 32;
// Node counts grow with the data actually read, never from a claimed count.
constexpr std::int32_t kMaxNodes = 1 << 30;
// A node's flags are its low byte.
constexpr std::int32_t kNodeFlagsMask = 0xFF;
// The segment kinds of the old form (others are polylines).
constexpr std::int32_t kOldBezierSegment = 3;
constexpr std::int32_t kOldSplineSegment = 4;
// The letters of the anchor marks after "Anchor:"; "-" says none, anything
// else starts the lists.
constexpr char kAnchorLetterA = 'A';
constexpr char kAnchorLetterZ = 'Z';
// The repeat flags that make the writer add " A" and the flags word.
constexpr std::uint16_t kRepeatFlagsWritten = 9;
constexpr std::uint16_t kRepeatFlagsRead = 0xF;
// The width profile is written ten pairs to a line.
constexpr std::int32_t kWidthPairsPerLine = 10;

// The type of point i of n in an old-form segment of the given kind.
std::uint8_t OldPointType(std::int32_t kind, bool closed, std::int32_t i, std::int32_t n) {
    if (kind == kOldBezierSegment) {
        if (i == n - 1 && i % 3 == 0 && !closed) return pointtype::kOpenEnd;
        return static_cast<std::uint8_t>(pointtype::kBezier + i % 3);
    }
    if (kind == kOldSplineSegment) {
        if (closed) return pointtype::kSplineInner;
        if (i == n - 1) return pointtype::kOpenEnd;
        if (i == 0) return pointtype::kSplineFirst;
        if (i == n - 2) return pointtype::kSplineLast;
        return pointtype::kSplineInner;
    }
    return i == n - 1 && !closed ? pointtype::kOpenEnd : pointtype::kLine;
}

// What the node lines give, before it becomes the path's arrays. The counts
// are kept as they come; nothing is sized from a claimed count.
struct NodeText {
    std::vector<std::int32_t> counts;
    std::vector<PathPoint> points;
};

// "polys": the segment counts in brackets (two or more segments), "NPts:",
// the node count and the nodes. False when the bracket is missing: the path
// stays empty.
bool ReadPolys(RStream& stream, std::int32_t segments, NodeText& text) {
    if (segments >= 2) {
        if (stream.SkipBlanks() != '[') return false;
        for (std::int32_t s = 0; s < segments; ++s) {
            if (stream.HasError() || stream.AtEnd()) RaiseError(kErrGeneral, 0);
            text.counts.push_back(stream.ReadLong());
            stream.SkipBlanks();
        }
    }
    char word[kSectionWordSize] = {};
    stream.ReadWord(word, sizeof(word));
    const std::int32_t n = stream.ReadLong();
    if (n < 0 || n > kMaxNodes) RaiseError(kErrGeneral, 0);
    for (std::int32_t i = 0; i < n; ++i) {
        if (stream.AtEnd() || stream.HasError()) RaiseError(kErrGeneral, 0);
        PathPoint p;
        p.x = static_cast<float>(stream.ReadDouble());
        p.y = static_cast<float>(stream.ReadDouble());
        p.flags = static_cast<std::uint8_t>(stream.ReadLong() & kNodeFlagsMask);
        text.points.push_back(p);
    }
    return true;
}

// "segments": per segment a word, its kind, whether it is closed and its
// points, which take their types from the kind; a closing node is added to
// each segment.
void ReadOldSegments(RStream& stream, std::int32_t segments, NodeText& text) {
    char word[kSectionWordSize] = {};
    for (std::int32_t s = 0; s < segments; ++s) {
        if (stream.AtEnd() || stream.HasError()) RaiseError(kErrGeneral, 0);
        stream.ReadWord(word, sizeof(word));
        const std::int32_t kind = stream.ReadLong();
        stream.SkipBlanks();
        const bool closed = stream.ReadLong() != 0;
        stream.SkipBlanks();
        const std::int32_t n = stream.ReadLong();
        if (n < 0 || n >= kMaxNodes - static_cast<std::int32_t>(text.points.size())) RaiseError(kErrGeneral, 0);
        const std::size_t start = text.points.size();
        for (std::int32_t i = 0; i < n; ++i) {
            if (stream.AtEnd() || stream.HasError()) RaiseError(kErrGeneral, 0);
            PathPoint p;
            stream.SkipBlanks();
            p.x = static_cast<float>(stream.ReadDouble());
            stream.SkipBlanks();
            p.y = static_cast<float>(stream.ReadDouble());
            stream.SkipBlanks();
            p.flags = OldPointType(kind, closed, i, n);
            text.points.push_back(p);
        }
        PathPoint closing;
        if (n > 0) closing = text.points[start];
        closing.flags = pointtype::kClosing;
        text.points.push_back(closing);
        text.counts.push_back(n + 1);
    }
    if (segments == 1) text.counts.clear();
}

// ---- The optional lines after the nodes, one reader per keyword

// What the line readers work on.
struct PathLines {
    PathComp& path;
    bool oldForm = false;
    std::int32_t nodeCount = 0;
};

struct PathLine {
    const char* key;
    void (*read)(RStream&, PathLines&);
    // The line is taken whatever word starts with the key's letter.
    bool anyWord = false;
};

void ReadGradientPoints(RStream& stream, PathLines& lines) {
    float six[6];
    for (float& v : six) v = static_cast<float>(stream.ReadDouble());
    lines.path.SetGradientPoints(six);
}

// A mark letter, "-", or one anchor list per node (the old form's closing node
// takes a copy of the first node's list).
void ReadAnchorLists(RStream& stream, PathLines& lines) {
    const char c = stream.SkipBlanks();
    if (c == kAnchorLetterA) {
        lines.path.SetAnchorMark(PathComp::kAnchorMarkA);
    } else if (c == kAnchorLetterZ) {
        lines.path.SetAnchorMark(PathComp::kAnchorMarkZ);
    } else if (c != '-') {
        const std::int32_t n = lines.nodeCount;
        const std::int32_t k = lines.oldForm ? n - 1 : n;
        std::vector<AnchorList> lists(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < k; ++i) {
            lists[static_cast<std::size_t>(i)].Read(stream);
            if (stream.HasError()) {
                AlertMsg("failed on read Anchor[%d]/%d", i, n);
                RaiseError(kErrSilent, 0);
            }
        }
        if (lines.oldForm && n > 0) lists[static_cast<std::size_t>(n - 1)] = lists[0].Copy();
        lines.path.SetAnchorLists(std::move(lists));
    }
}

// The stroke lines of older files go to the applied mapping when there is one
// (and are read past without one).
void ReadStrokePoint(RStream& stream, PathLines& lines) {
    const double a = stream.ReadDouble();
    stream.SkipBlanks();
    const double b = stream.ReadDouble();
    if (MapDefn* mapping = lines.path.attr.RawMapping())
        mapping->swPoint = {static_cast<float>(a), static_cast<float>(b)};
}

void ReadStrokeAnchors(RStream& stream, PathLines& lines) {
    auto list = std::make_unique<AnchorList>();
    list->Read(stream);
    if (MapDefn* mapping = lines.path.attr.RawMapping()) mapping->anchors = std::move(list);
}

void ReadTwist(RStream& stream, PathLines& lines) {
    const double t = stream.ReadDouble();
    if (MapDefn* mapping = lines.path.attr.RawMapping()) mapping->twist = static_cast<float>(t);
}

void ReadOverrides(RStream& stream, PathLines& lines) {
    lines.path.SetColourOverrides(ReadColourOverrides(stream, lines.path.attr));
}

void ReadRepeat(RStream& stream, PathLines& lines) {
    const double a = stream.ReadDouble(), b = stream.ReadDouble(), c = stream.ReadDouble();
    std::uint16_t repFlags = 0;
    const char ch = stream.SkipBlanks();
    if (ch == 'A')
        repFlags = static_cast<std::uint16_t>(stream.ReadLong());
    else if (ch != 0)
        stream.Unread(ch);
    if (stream.HasError() || stream.AtEnd()) FailureOccurred();
    // The record as it was written: the three options and the end option
    // (bit 3), which the repeat tool sets and the writer keeps.
    const PathRepeat record{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                            static_cast<std::uint16_t>(repFlags & kRepeatFlagsRead)};
    lines.path.SetRepeatRecord(&record);
}

void ReadWidthProfile(RStream& stream, PathLines& lines) {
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
    lines.path.SetWidthProfileAsRead(count, pairs.data());  // kept in the file's order
}

// The rest of an old mapping section, up to the next list mark ("+" or ".").
void SkipMapping(RStream& stream, PathLines&) {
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

// Read as words whatever comes after the nodes: a word that is not the next
// line's key is dropped.
constexpr PathLine kNodeLines[] = {
    {"gdpts:", ReadGradientPoints},
    {"Anchor:", ReadAnchorLists},
};

// Told by their first letter: a line is read only when the next character is
// its key's letter, then a word that is not the key is dropped. A line may
// come in the place of an earlier one of the same letter ("swanchor:"
// without "sw:").
constexpr PathLine kStrokeLines[] = {
    {"sw:", ReadStrokePoint},
    {"swanchor:", ReadStrokeAnchors},
    {"twist:", ReadTwist},
    {"cmod:", ReadOverrides},
    {"rep:", ReadRepeat},
    {"vwid:", ReadWidthProfile},
    {"mapdefn:", SkipMapping, true},
};

void ReadNodeLines(RStream& stream, PathLines& lines) {
    char word[kSectionWordSize] = {};
    stream.ReadWord(word, sizeof(word));
    for (std::size_t i = 0; i < std::size(kNodeLines); ++i) {
        if (std::strcmp(word, kNodeLines[i].key) != 0) continue;
        kNodeLines[i].read(stream, lines);
        if (i + 1 < std::size(kNodeLines)) stream.ReadWord(word, sizeof(word));
    }
    // The old form has one word more before its stroke lines.
    if (lines.oldForm) stream.ReadWord(word, sizeof(word));
}

void ReadStrokeLines(RStream& stream, PathLines& lines) {
    char word[kSectionWordSize] = {};
    const std::size_t n = std::size(kStrokeLines);
    for (std::size_t i = 0; i < n; ++i) {
        const char letter = kStrokeLines[i].key[0];
        if (Peek(stream) != letter) continue;
        stream.ReadWord(word, sizeof(word));
        for (std::size_t j = i; j < n && kStrokeLines[j].key[0] == letter; ++j) {
            if (kStrokeLines[j].anyWord || std::strcmp(word, kStrokeLines[j].key) == 0) {
                kStrokeLines[j].read(stream, lines);
                break;
            }
        }
    }
}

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
    // A node's line goes in one Write: a long path is mostly these lines.
    // At 6 fraction digits every number fits its room.
    char line[2 * RStream::kFloatTextRoom + RStream::kLongTextRoom + 3];
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        const PathPoint& p = nodes_[static_cast<std::size_t>(i)];
        const std::int32_t x = stream.FloatText(p.x, line);
        const std::int32_t y = stream.FloatText(p.y, line + x + 1);
        assert(x >= 0 && y >= 0);
        std::int32_t n = x;
        line[n++] = ' ';
        n += y;
        line[n++] = ' ';
        n += RStream::LongText(p.flags, line + n);
        line[n++] = '\n';
        stream.Write(line, n);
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
        const char mark = anchorMark_ == kAnchorMarkA   ? kAnchorLetterA
                          : anchorMark_ == kAnchorMarkZ ? kAnchorLetterZ
                                                        : '-';
        stream.Write(&mark, 1);
        stream.WriteCString("\n");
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
        if (repeat_->flags & kRepeatFlagsWritten) {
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
            stream.WriteCString(i % kWidthPairsPerLine == kWidthPairsPerLine - 1 ? "\n" : " ");
        }
        if (widthCount_ % kWidthPairsPerLine != 0) stream.WriteCString("\n");
    }
    return stream;
}

RStream& PathComp::Read(RStream& stream) {
    MakeEmpty();
    anchorLists_.clear();
    anchorMark_ = kNoAnchorMark;
    gradient_.Clear();
    GraphComp::Read(stream);
    if (stream.HasError()) return stream;
    WordLimitScope limit(stream, kFormatWordLimit);
    const std::int32_t segments = stream.ReadLong();
    char word[kSectionWordSize] = {};
    stream.ReadWord(word, sizeof(word));
    if (segments < 1) return stream;
    NodeText text;
    const bool oldForm = std::strcmp(word, "segments") == 0;
    if (std::strcmp(word, "polys") == 0) {
        if (!ReadPolys(stream, segments, text)) return stream;
    } else if (oldForm) {
        ReadOldSegments(stream, segments, text);
    } else {
        FailureOccurred();
    }
    const std::int32_t n = static_cast<std::int32_t>(text.points.size());
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(static_cast<std::size_t>(CapacityFor(n)));
    if (!nodes) RaiseError(kErrNoMemory, 0);
    if (n > 0) std::memcpy(static_cast<void*>(nodes.Data()), text.points.data(), sizeof(PathPoint) * static_cast<std::size_t>(n));
    GeomArray<std::int32_t> countArray;
    if (segments >= 2) {
        countArray = GeomArray<std::int32_t>::Make(text.counts.size());
        if (!countArray) RaiseError(kErrNoMemory, 0);
        std::memcpy(countArray.Data(), text.counts.data(), sizeof(std::int32_t) * text.counts.size());
    }
    // The nodes are repaired here; counts that do not add up and nodes the
    // repair cannot mend fail (-1).
    SetNodeData(segments, std::move(countArray), n, std::move(nodes));

    PathLines lines{*this, oldForm, n};
    ReadNodeLines(stream, lines);
    ReadStrokeLines(stream, lines);
    KESTRIN_VALIDATE(CheckPathInvariants(*this));
    return stream;
}
