// The object header: the current "%T" form (written and read) and the older
// class-word and "%A" records (read only).
#include "drawing/format/object_header.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/stream.h"
#include "drawing/color/color_model.h"
#include "drawing/format/definitions.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/map_defn.h"
#include "drawing/color/paint_color.h"
#include "drawing/seams.h"

namespace {

// The type word's buffer holds a word of kFormatWordLimit.
constexpr std::size_t kTypeWordSize = 24;
// The keywords of the attribute lines and the old records.
constexpr std::size_t kAttrWordSize = 32;
// The buffer of a word cut at kStrokeNameWordLimit.
constexpr std::size_t kStrokeWordSize = 96;

char gLastTypeWord[kTypeWordSize] = {};

struct TypeWord {
    const char* word;
    std::uint16_t code;
};

using namespace comptype;

// The type words of the "%T" header.
constexpr TypeWord kTypeWords[] = {
    {"Path", kPath},   {"Rect", kRect},   {"StrkDef", kStrokeDef}, {"Arc", kArc},
    {"PathText", kText}, {"Group", kGroup}, {"Image", kImage},     {"PatDef", kPatternDef},
    {"Clone", kClone}, {"GroupEffect", kGroupEffect}, {"Layer", kLayer},
};

// The class words of the older headers.
constexpr TypeWord kClassWords[] = {
    {"PathComp", kPath},  {"StrkAppComp", kPath}, {"RectComp", kRect},    {"StrkDefComp", kStrokeDef},
    {"ArcComp", kArc},    {"TextComp", kText},    {"GroupComp", kGroup},  {"ImageComp", kImage},
    {"FillPattern", kPatternDef}, {"Clone", kClone}, {"Layer", kLayer},
};

// The colour of the old records that stands for no fill.
constexpr std::uint32_t kNoFillColour = 0xFEFFFE;

// The fill codes of the old records: colour 1 or 2; code - 2 twentieths of a
// blend of the two (3 to 40; with one colour missing, the other at that
// opacity); a linear or radial gradient from colour 1 to colour 2; any other
// code is no fill.
constexpr std::int32_t kOldFillColour1 = 1;
constexpr std::int32_t kOldFillColour2 = 2;
constexpr std::int32_t kOldFillFirstBlend = 3;
constexpr std::int32_t kOldFillLastBlend = 40;
constexpr std::int32_t kOldFillLinear = 41;
constexpr std::int32_t kOldFillRadial = 42;
constexpr std::int32_t kOldBlendSteps = 20;
// The join codes of the numeric record (0 mitre) and their bits in the flags.
constexpr std::int32_t kOldRoundJoinCode = 1;
constexpr std::int32_t kOldBevelJoinCode = 2;
constexpr std::uint16_t kRoundJoinBits = 0x10;
constexpr std::uint16_t kBevelJoinBits = 0x08;
// The stroke code of the numeric record that strokes nothing.
constexpr std::int32_t kOldNoStrokeCode = 5;
// The stroke codes of the "%A" record (any other strokes nothing).
constexpr std::int32_t kPercentAColourStroke = 0;
constexpr std::int32_t kPercentAOtherStroke = -1;
// The angle mode of the numeric record that keeps the angle relative.
constexpr std::int32_t kOldRelativeAngle = 1;
// Every bit of the flags word, which a record with a negative code stands for.
constexpr std::uint16_t kEveryFlag = 0xFFFF;

// A 0x00BBGGRR colour of the old records, each byte through the linear table.
PaintColor OldColour(std::uint32_t rgb) {
    const ColorModel& model = CurrentColorModel();
    return PaintColor::FromRGB(model.Linear(rgb & 0xFF), model.Linear((rgb >> 8) & 0xFF),
                               model.Linear((rgb >> 16) & 0xFF));
}
constexpr std::uint32_t kNoPrimColour = 0x2000000;

void WriteBracedName(RStream& stream, const char* name) {
    stream.WriteCString("{");
    stream.WriteCString(name ? name : "");
    stream.WriteCString("}");
}

bool IsAnonymous(const char* name) { return !name || std::strcmp(name, "noname") == 0; }

// "g" and then the gradient by name or inline; "-" when it cannot be written.
void WriteGradientPaint(RStream& stream, const GradDef* gradient) {
    if (!gradient || !gDefinitionResolver) {
        stream.WriteCString("-\n");
        return;
    }
    const char* name = gDefinitionResolver->GradientName(*gradient);
    stream.WriteCString("g");
    if (IsAnonymous(name)) {
        // Every object keeps its own stops: anonymous gradients travel inline.
        gDefinitionResolver->WriteGradient(stream, *gradient);
    } else {
        stream.WriteCString(" ");
        WriteBracedName(stream, name);
    }
    stream.WriteCString("\n");
}

// After "g": a braced name looked up in the store, or an inline gradient.
GradDef* ReadGradientPaint(RStream& stream) {
    const char c = stream.SkipBlanks();
    stream.Unread(c);
    if (c == '{') {
        std::unique_ptr<char[]> name;
        ReadBracedName(stream, name);
        return name && gDefinitionResolver ? gDefinitionResolver->FindGradient(name.get()) : nullptr;
    }
    if (!gDefinitionResolver) RaiseError(kErrGeneral, 0);  // an inline gradient cannot be skipped
    return gDefinitionResolver->ReadGradient(stream);
}

std::uint16_t DegreesToAngle(double degrees) {
    const double a = std::trunc(degrees / 360.0 * 65536.0);
    if (!std::isfinite(a)) return 0;
    const double wrapped = std::fmod(a, 65536.0);
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(wrapped) & 0xFFFF);
}

// The degrees text of a stroke angle. The reader truncates the degrees to an
// angle code, and so does the writer's decimal form: written as it is, a code
// could come back one lower, and a document would lose a unit of angle at every
// save. So the text is checked by reading it back and raised by one unit of its
// last digit until it gives the same code.
void WriteStrokeAngle(RStream& stream, std::uint16_t angle) {
    stream.WriteDoubleAccepted(angle * 360.0 / 65536.0, [angle](double read) { return DegreesToAngle(read) == angle; });
}

double PenNumber(double p) {
    const double q = 1.0 - p * p;
    return 1.414213562 / std::sqrt(1.0 + std::sqrt(q > 0.0 ? q : 0.0));
}

double PenParameter(double w) {
    if (!(w > 0.0) || !std::isfinite(w)) return GraphAttr::kDefaultPenParameter;
    const double q = 1.0 - 1.0 / (w * w);
    return (2.0 / w) * std::sqrt(q > 0.0 ? q : 0.0);
}

// Fetches the stroke named, applies it and reads its mapping section (into a
// throw-away mapping when the stroke is missing, so the stream stays in step).
void ReadStrokeMapping(RStream& stream, GraphAttr& attr, const char* name, const char* missingFormat) {
    StrkDefComp* def = gDefinitionResolver && name ? gDefinitionResolver->LoadStroke(name) : nullptr;
    if (def) attr.SetStroke(def);
    if (!attr.StrokeMapping()) AlertMsg(missingFormat, name ? name : "");
    if (MapDefn* m = attr.StrokeMapping()) {
        m->Read(stream);
    } else {
        MapDefn scratch;
        scratch.Read(stream);
    }
}

// The anonymous gradient of an old two-colour fill: colour 1 at 0, colour 2 at 1.
GradDef* TwoColourGradient(bool radial, std::uint32_t c1, std::uint32_t c2) {
    std::unique_ptr<PaintColor[]> colors(new PaintColor[2]);
    std::unique_ptr<GradientStop[]> stops(new GradientStop[2]);
    colors[0] = OldColour(c1);
    colors[1] = OldColour(c2);
    stops[0].position = 0.0f;
    stops[1].position = 1.0f;
    return KeepAnonymousGradient(std::make_unique<GradDef>(radial ? 1 : 0, 2, std::move(colors), std::move(stops)));
}

// The fill of the numeric records.
void ApplyFillCode(GraphAttr& attr, std::int32_t code, std::uint32_t c1, std::uint32_t c2) {
    auto none = [&] {
        attr.SetFillKind(GraphAttr::kFillNone);
        attr.fill = PaintValue::Color(OldColour(0));
    };
    auto setOpacity = [&](double o) {
        attr.opacity = static_cast<float>(o);
        if (attr.opacity == 1.0f)
            attr.flags &= ~GraphAttr::kOpacitySet;
        else
            attr.flags |= GraphAttr::kOpacitySet;
    };
    if (code == kOldFillColour1 || code == kOldFillColour2) {
        const std::uint32_t c = code == kOldFillColour1 ? c1 : c2;
        if (c == kNoFillColour) return none();
        attr.SetFillRGB(c);
    } else if (code >= kOldFillFirstBlend && code <= kOldFillLastBlend) {
        const std::int32_t k = code - 2;
        const bool no1 = c1 == kNoFillColour, no2 = c2 == kNoFillColour;
        if (no1 && no2) return none();
        if (no1) {
            attr.SetFillRGB(c2);
            setOpacity(k * 0.05);
        } else if (no2) {
            attr.SetFillRGB(c1);
            setOpacity((kOldBlendSteps - k) * 0.05);
        } else {
            attr.SetFillRGB(BlendRGBCoverage(c2, c1, static_cast<std::int32_t>(k * 51.2)));
        }
    } else if (code == kOldFillLinear || code == kOldFillRadial) {
        attr.SetFillGradient(TwoColourGradient(code == kOldFillRadial, c1, c2));
    } else {
        none();
    }
}

void ApplyOldColours(GraphAttr& attr, bool strokedPath, std::uint32_t c1, std::uint32_t c2) {
    if (!strokedPath) return;
    if (c1 != kNoPrimColour) attr.SetSinglePrim(OldColour(c1));
    if (c2 != kNoPrimColour) attr.SetBackground(OldColour(c2));
}

// Skips one character whatever it is.
void Separator(RStream& stream) { stream.SkipBlanks(); }

void ReadOldStroke(RStream& stream, GraphAttr& attr) {
    const char c = stream.SkipBlanks();
    if (c != '=') {
        attr.SetStroke(nullptr);
        return;
    }
    stream.SetWordLimit(kStrokeNameWordLimit);
    char name[kStrokeWordSize] = {};
    stream.ReadWord(name, sizeof(name));
    if (!comptype::IsPathFamily(attr.typeCode) && !comptype::IsClone(attr.typeCode)) return;
    StrkDefComp* def = gDefinitionResolver ? gDefinitionResolver->LoadStroke(name) : nullptr;
    if (def) attr.SetStroke(def);
    if (!attr.StrokeMapping()) AlertMsg("Stroke `%s' not available", name);
}

void ReadNumericRecord(RStream& stream, GraphAttr& attr, bool strokedPath) {
    const std::int32_t fillCode = stream.ReadLong();
    Separator(stream);
    const std::int32_t strokeCode = stream.ReadLong();
    Separator(stream);
    const std::int32_t joinCode = stream.ReadLong();
    Separator(stream);
    const std::int32_t angleMode = stream.ReadLong();
    const std::uint32_t c1 = stream.ReadULong();
    Separator(stream);
    const std::uint32_t c2 = stream.ReadULong();
    const double degrees = stream.ReadDouble();
    Separator(stream);
    const double halfWidth = stream.ReadDouble();
    Separator(stream);
    (void)stream.ReadDouble();
    Separator(stream);
    const double width = stream.ReadDouble();
    attr.strokeAngle = DegreesToAngle(degrees);
    attr.strokeWidth = static_cast<float>(strokedPath ? 2.0 * halfWidth : width);
    if (fillCode < 0 || strokeCode < 0 || joinCode < 0 || angleMode < 0) {
        attr.flags = kEveryFlag & ~GraphAttr::kSnapshot;  // the snapshot bit is never taken from a file
    } else {
        std::uint16_t f = angleMode == kOldRelativeAngle ? 0 : GraphAttr::kAbsoluteAngle;
        if (joinCode == kOldRoundJoinCode) f |= kRoundJoinBits;
        if (joinCode >= kOldBevelJoinCode) f |= kBevelJoinBits;
        attr.flags = f;
        attr.SetStrokeKind(strokeCode == kOldNoStrokeCode ? GraphAttr::kStrokeNone : GraphAttr::kStrokeColor);
        attr.SetStrokeRGB(c1);
    }
    char word[kStrokeWordSize] = {};
    stream.ReadWord(word, sizeof(word));
    if (std::strcmp(word, "SpdLine:") == 0) {
        stream.SetWordLimit(kStrokeNameWordLimit);
        stream.ReadWord(word, sizeof(word));
        stream.ReadWord(word, sizeof(word));
    }
    if (std::strcmp(word, "gctr") == 0) {
        Separator(stream);
        (void)stream.ReadDouble();
        Separator(stream);
        (void)stream.ReadDouble();
        Separator(stream);
        stream.ReadWord(word, sizeof(word));
    }
    if (std::strcmp(word, "Stroke:") != 0) {
        AlertMsg("missing 'Stroke:' field");
        return;
    }
    ReadOldStroke(stream, attr);
    ApplyOldColours(attr, strokedPath, c1, c2);
    ApplyFillCode(attr, fillCode, c1, c2);
}

void ReadPercentARecord(RStream& stream, GraphAttr& attr, bool strokedPath) {
    const std::int32_t fillCode = stream.ReadLong();
    Separator(stream);
    const std::int32_t strokeCode = stream.ReadLong();
    Separator(stream);
    attr.flags = static_cast<std::uint16_t>(stream.ReadLong() & ~GraphAttr::kSnapshot);
    const std::uint32_t c1 = stream.ReadULong();
    Separator(stream);
    const std::uint32_t c2 = stream.ReadULong();
    const double degrees = stream.ReadDouble();
    const double width = stream.ReadDouble();
    (void)stream.ReadDouble();
    char word[kStrokeWordSize] = {};
    stream.ReadWord(word, sizeof(word));
    attr.strokeAngle = DegreesToAngle(degrees);
    attr.strokeWidth = static_cast<float>(width);
    if (strokeCode == kPercentAColourStroke) {
        attr.SetStrokeKind(GraphAttr::kStrokeColor);
        attr.SetStrokeRGB(c1);
    } else if (strokeCode == kPercentAOtherStroke) {
        attr.SetStrokeKind(GraphAttr::kStrokeOther);
    } else {
        attr.SetStrokeKind(GraphAttr::kStrokeNone);
    }
    ApplyOldColours(attr, strokedPath, c1, c2);
    ApplyFillCode(attr, fillCode, c1, c2);
    if (std::strcmp(word, "gctr") == 0) {
        Separator(stream);
        (void)stream.ReadDouble();
        Separator(stream);
        (void)stream.ReadDouble();
        Separator(stream);
        stream.ReadWord(word, sizeof(word));
    } else if (std::strcmp(word, "gvec") == 0) {
        Separator(stream);
        (void)stream.ReadDouble();
        (void)stream.ReadDouble();
        char skip[kStrokeWordSize] = {};
        stream.ReadWord(skip, sizeof(skip));
        (void)stream.ReadDouble();
        (void)stream.ReadDouble();
        Separator(stream);
        stream.ReadWord(word, sizeof(word));
    }
    if (!stream.HasError() && (std::strcmp(word, "Stroke:") == 0 || std::strcmp(word, "FbStroke:") == 0))
        ReadOldStroke(stream, attr);
}

std::uint16_t LookUp(const TypeWord* table, std::size_t n, const char* word) {
    for (std::size_t i = 0; i < n; ++i)
        if (std::strcmp(table[i].word, word) == 0) return table[i].code;
    FailureOccurred();
}

void WriteColourLine(RStream& stream, const char* key, const PaintColor& c) {
    stream.WriteCString(key);
    c.Write(stream);
    stream.WriteCString("\n");
}

}  // namespace

const char* LastHeaderTypeWord() { return gLastTypeWord; }

const char* HeaderTypeWord(std::uint16_t typeCode) {
    const std::uint16_t code = comptype::WithoutStrokedBit(typeCode);
    for (const TypeWord& t : kTypeWords)
        if (t.code == code) return t.word;
    return nullptr;
}

void ReadBracedName(RStream& stream, std::unique_ptr<char[]>& out) {
    const char c = stream.SkipBlanks();
    if (c != '{') {
        stream.Unread(c);
        out.reset();
        return;
    }
    char buffer[kMaxBracedName + 1] = {};
    std::int32_t n = 0;
    for (;;) {
        char ch = 0;
        stream.Read(&ch, 1);
        if (stream.HasError() || stream.LastCount() < 1 || ch == '\r' || ch == '\n') return;
        if (ch == '}') break;
        // A NUL would end the name in memory and the rest would be lost on
        // the next save; longer names than the limit cannot be kept either.
        if (ch == '\0' || n >= kMaxBracedName) RaiseError(kErrGeneral, 0);
        buffer[n++] = ch;
    }
    auto name = std::make_unique<char[]>(static_cast<std::size_t>(n) + 1);
    std::memcpy(name.get(), buffer, static_cast<std::size_t>(n));
    name[static_cast<std::size_t>(n)] = '\0';
    out = std::move(name);
}

namespace {

// ---- The attribute lines of the "%T" header

// What a paint line says: fill and stroke kinds have numbers of their own
// but the same text.
enum class PaintText { kNone, kColor, kPattern, kGradient, kOther };

PaintText FillText(std::uint16_t kind) {
    switch (kind) {
    case GraphAttr::kFillNone:
        return PaintText::kNone;
    case GraphAttr::kFillColor:
        return PaintText::kColor;
    case GraphAttr::kFillPattern:
        return PaintText::kPattern;
    case GraphAttr::kFillGradient:
        return PaintText::kGradient;
    default:
        return PaintText::kOther;
    }
}

PaintText StrokeText(std::uint16_t kind) {
    switch (kind) {
    case GraphAttr::kStrokeOther:
        return PaintText::kOther;
    case GraphAttr::kStrokeColor:
        return PaintText::kColor;
    case GraphAttr::kStrokeGradient:
        return PaintText::kGradient;
    default:
        return PaintText::kNone;
    }
}

// The body of the fill and the stroke line: "-", "s" and a colour, "p" and a
// pattern's name, "g" and a gradient, or "u". A pattern or gradient that
// cannot be named is written as "-".
void WritePaintLine(RStream& stream, PaintText text, const PaintValue& paint) {
    switch (text) {
    case PaintText::kNone:
        stream.WriteCString("-\n");
        break;
    case PaintText::kColor:
        WriteColourLine(stream, "s", paint.color);
        break;
    case PaintText::kPattern: {
        const char* name = paint.pattern && gDefinitionResolver ? gDefinitionResolver->PatternName(*paint.pattern)
                                                                : nullptr;
        if (!name) {
            stream.WriteCString("-\n");
        } else {
            stream.WriteCString("p ");
            WriteBracedName(stream, name);
            stream.WriteCString("\n");
        }
        break;
    }
    case PaintText::kGradient:
        WriteGradientPaint(stream, paint.gradient);
        break;
    case PaintText::kOther:
        stream.WriteCString("u\n");
        break;
    }
}

void WriteFillLine(RStream& stream, const GraphAttr& attr) {
    WritePaintLine(stream, FillText(attr.FillKind()), attr.fill);
}

void ReadFillLine(RStream& stream, GraphAttr& attr) {
    const char c = stream.SkipBlanks();
    if (c == '-') {
        attr.SetFillKind(GraphAttr::kFillNone);
    } else if (c == 's') {
        PaintColor color;
        color.Read(stream);
        attr.SetFillColor(color);
    } else if (c == 'p') {
        std::unique_ptr<char[]> name;
        ReadBracedName(stream, name);
        PatDef* p = name && gDefinitionResolver ? gDefinitionResolver->FindPattern(name.get()) : nullptr;
        if (p)
            attr.SetFillPattern(p);
        else
            attr.SetFillKind(GraphAttr::kFillNone);
    } else if (c == 'g') {
        GradDef* g = ReadGradientPaint(stream);
        if (g)
            attr.SetFillGradient(g);
        else
            attr.SetFillKind(GraphAttr::kFillNone);
    } else {
        attr.SetFillKind(GraphAttr::kFillOther);
    }
}

void WriteStrokeLine(RStream& stream, const GraphAttr& attr) {
    WritePaintLine(stream, StrokeText(attr.StrokeKind()), attr.stroke);
}

void ReadStrokeLine(RStream& stream, GraphAttr& attr) {
    const char c = stream.SkipBlanks();
    if (c == '-') {
        attr.SetStrokeKind(GraphAttr::kStrokeNone);
    } else if (c == 'g') {
        GradDef* g = ReadGradientPaint(stream);
        if (g)
            attr.SetStrokeGradient(g);
        else
            attr.SetStrokeKind(GraphAttr::kStrokeNone);
    } else if (c == 's') {
        PaintColor color;
        color.Read(stream);
        attr.SetStrokeColor(color);
    } else {
        attr.SetStrokeKind(GraphAttr::kStrokeOther);
    }
}

bool HasBackground(const GraphAttr& attr) {
    return (attr.paintFlags & GraphAttr::kBackgroundPresent) && attr.ExtraColors();
}

void WriteBackgroundLine(RStream& stream, const GraphAttr& attr) {
    attr.ExtraColors()->background.Write(stream);
    stream.WriteCString("\n");
}

void ReadBackgroundLine(RStream& stream, GraphAttr& attr) {
    PaintColor color;
    color.Read(stream);
    attr.SetBackground(color);
}

bool HasPrims(const GraphAttr& attr) { return (attr.paintFlags & GraphAttr::kPrimsPresent) && attr.ExtraColors(); }

void WritePrimsLine(RStream& stream, const GraphAttr& attr) {
    const ColorAdjustment& colours = *attr.ExtraColors();
    colours.prim1.Write(stream);
    colours.prim2.Write(stream);
    colours.prim3.Write(stream);
    stream.WriteCString("\n");
}

void ReadPrimsLine(RStream& stream, GraphAttr& attr) {
    PaintColor a, b, c;
    a.Read(stream);
    b.Read(stream);
    c.Read(stream);
    attr.SetPrims(a, b, c);
}

bool HasOpacity(const GraphAttr& attr) { return (attr.flags & GraphAttr::kOpacitySet) != 0; }

void WriteOpacityLine(RStream& stream, const GraphAttr& attr) {
    stream.WriteFloat(attr.opacity);
    stream.WriteCString("\n");
}

void ReadOpacityLine(RStream& stream, GraphAttr& attr) {
    attr.opacity = static_cast<float>(stream.ReadDouble());
    if (attr.opacity == 1.0f)
        attr.flags &= ~GraphAttr::kOpacitySet;
    else
        attr.flags |= GraphAttr::kOpacitySet;
}

// A dash whose first entry is negative is no dash.
bool HasDash(const GraphAttr& attr) { return attr.Dash() && (*attr.Dash())[0] >= 0.0f; }

void WriteDashLine(RStream& stream, const GraphAttr& attr) {
    const DashArray& dash = *attr.Dash();
    for (std::size_t i = 0; i < dash.size() && dash[i] >= 0.0f; ++i) {
        stream.WriteCString(i == 0 ? "[" : ",");
        stream.WriteFloat(dash[i]);
    }
    stream.WriteCString("]\n");
}

void ReadDashLine(RStream& stream, GraphAttr& attr) {
    stream.SkipBlanks();  // "["
    DashArray entries;
    entries.fill(-1.0f);
    for (std::size_t i = 0;; ++i) {
        if (i >= entries.size()) RaiseError(kErrGeneral, 0);  // more entries than a dash holds
        entries[i] = static_cast<float>(stream.ReadDouble());
        const char sep = stream.SkipBlanks();
        if (sep != ',') break;
    }
    attr.SetDash(entries.data());
}

// The applied Flexbone stroke: its braced name and mapping, or "-". Only the
// path family and clones carry one.
void WriteStrokeMappingLine(RStream& stream, const GraphAttr& attr) {
    const MapDefn* m = attr.StrokeMapping();
    const char* name = m && gDefinitionResolver ? gDefinitionResolver->StrokeName(*m->strokeDef) : nullptr;
    if (name && *name && (comptype::IsPathFamily(attr.typeCode) || comptype::IsClone(attr.typeCode))) {
        WriteBracedName(stream, name);
        stream.WriteCString("\n");
        m->Write(stream);
        stream.WriteCString("\n");
    } else {
        stream.WriteCString("-\n");
    }
}

// A braced name, or "=" and an older single word.
void ReadStrokeMappingLine(RStream& stream, GraphAttr& attr) {
    const char c = stream.SkipBlanks();
    if (c == '{') {
        stream.Unread(c);
        std::unique_ptr<char[]> name;
        ReadBracedName(stream, name);
        ReadStrokeMapping(stream, attr, name.get(), "Stroke `%s' not available");
    } else if (c == '=') {
        char name[kStrokeWordSize] = {};
        {
            WordLimitScope limit(stream, kStrokeNameWordLimit);
            stream.ReadWord(name, sizeof(name));
        }
        ReadStrokeMapping(stream, attr, name, "Stroke '%s' not available");
    } else {
        attr.SetStroke(nullptr);
    }
}

// One attribute line: its keyword, written with a blank after it.
struct AttrLine {
    const char* key;
    // An older spelling the reader takes too, or nil.
    const char* oldKey;
    // Written only when this answers true; nil: always.
    bool (*present)(const GraphAttr&);
    void (*write)(RStream&, const GraphAttr&);
    void (*read)(RStream&, GraphAttr&);
};

// In file order. Each line is optional to the reader, which takes them in
// this order only (a line out of order ends the header); the stroke line is
// the last and ends the header.
constexpr AttrLine kAttrLines[] = {
    {"F:", nullptr, nullptr, WriteFillLine, ReadFillLine},
    {"S:", nullptr, nullptr, WriteStrokeLine, ReadStrokeLine},
    {"bg:", nullptr, HasBackground, WriteBackgroundLine, ReadBackgroundLine},
    {"prims:", nullptr, HasPrims, WritePrimsLine, ReadPrimsLine},
    {"alp:", nullptr, HasOpacity, WriteOpacityLine, ReadOpacityLine},
    {"dash:", nullptr, HasDash, WriteDashLine, ReadDashLine},
    {"FbStroke:", "Stroke:", nullptr, WriteStrokeMappingLine, ReadStrokeMappingLine},
};

// The line of the word at or after line `from`, or nil.
const AttrLine* FindAttrLine(const char* word, std::size_t from) {
    for (std::size_t i = from; i < std::size(kAttrLines); ++i) {
        const AttrLine& line = kAttrLines[i];
        if (std::strcmp(word, line.key) == 0 || (line.oldKey && std::strcmp(word, line.oldKey) == 0)) return &line;
    }
    return nullptr;
}

// The numbers after the type word: flags, stroke angle (degrees), width and pen number.
void WriteNumbersLine(RStream& stream, const GraphAttr& attr) {
    stream.WriteULong(static_cast<std::uint16_t>(attr.flags & ~GraphAttr::kSnapshot));
    stream.WriteCString("\n");
    WriteStrokeAngle(stream, attr.strokeAngle);
    stream.WriteCString(" ");
    stream.WriteFloat(attr.strokeWidth);
    stream.WriteCString(" ");
    // The pen number is derived from a float: rounded to the digits written
    // (the writer truncates), it reads back to the same text.
    const std::int32_t digits = stream.SetFractionDigits(0);
    stream.SetFractionDigits(digits);
    stream.WriteDouble(PenNumber(attr.penParameter) + 0.5 * std::pow(10.0, -digits));
    stream.WriteCString("\n");
}

void ReadNumbersLine(RStream& stream, GraphAttr& attr) {
    // The snapshot bit says the record borrows its parts; taken from a file it
    // would leave them unowned.
    attr.flags = static_cast<std::uint16_t>(stream.ReadULong() & ~GraphAttr::kSnapshot);
    // Without an "alp:" line the opacity is 1, so its bit is clear: else the
    // writer would add an "alp: 1" line that reads back as another flags word.
    attr.opacity = 1.0f;
    attr.flags &= ~GraphAttr::kOpacitySet;
    attr.strokeAngle = DegreesToAngle(stream.ReadDouble());
    attr.strokeWidth = static_cast<float>(stream.ReadDouble());
    attr.penParameter = static_cast<float>(PenParameter(stream.ReadDouble()));
}

}  // namespace

RStream& GraphAttr::WriteHeader(RStream& stream) const {
    const char* word = HeaderTypeWord(typeCode);
    if (!word) FailureOccurred();
    stream.WriteCString("%T ");
    stream.WriteCString(word);
    const std::uint16_t code = comptype::WithoutStrokedBit(typeCode);
    if (comptype::IsGroupFamily(code) || code == comptype::kStrokeDef) {
        stream.WriteCString(" -\n\n");
        return stream;
    }
    stream.WriteCString("\n");
    WriteNumbersLine(stream, *this);
    for (const AttrLine& line : kAttrLines) {
        if (line.present && !line.present(*this)) continue;
        stream.WriteCString(line.key);
        stream.WriteCString(" ");
        line.write(stream, *this);
    }
    return stream;
}

void GraphAttr::ReadAttrLines(RStream& stream) {
    ReadNumbersLine(stream, *this);
    char word[kAttrWordSize] = {};
    stream.ReadWord(word, sizeof(word));
    std::size_t next = 0;
    while (!stream.HasError()) {
        const AttrLine* line = FindAttrLine(word, next);
        if (!line) return;
        line->read(stream, *this);
        next = static_cast<std::size_t>(line - kAttrLines) + 1;
        if (next == std::size(kAttrLines)) return;
        stream.ReadWord(word, sizeof(word));
    }
}

RStream& GraphAttr::ReadHeader(RStream& stream) {
    *this = GraphAttr();
    objectNumber = 0;
    gLastTypeWord[0] = '\0';
    WordLimitScope limit(stream, kFormatWordLimit);
    const char c1 = stream.SkipBlanks();
    const char c2 = stream.SkipBlanks();
    stream.Unread(c2);
    if (stream.AtEnd() && c1 == 0) RaiseError(kErrEndOfData, 0);
    if (c1 == '%' && c2 == 'T') {
        stream.SkipBlanks();
        stream.ReadWord(gLastTypeWord, sizeof(gLastTypeWord));
        typeCode = LookUp(kTypeWords, std::size(kTypeWords), gLastTypeWord);
        const char c = stream.SkipBlanks();
        if (stream.AtEnd() || c == '-') return stream;
        stream.Unread(c);
        ReadAttrLines(stream);
        return stream;
    }
    if (c1 == '%' && c2 == 'A') {
        stream.SkipBlanks();
        ReadPercentARecord(stream, *this, false);
        return stream;
    }
    if (c1 == '%') FailureOccurred();
    stream.Unread(c1);
    if (c2 == 'A') {
        ReadNumericRecord(stream, *this, false);
        return stream;
    }
    stream.ReadWord(gLastTypeWord, sizeof(gLastTypeWord));
    // The word reader stops only at blanks, so "GroupComp:17" arrives as one
    // word: the class word ends at the ':' and the digits after it are the
    // object number.
    bool numbered = false;
    if (char* colon = std::strchr(gLastTypeWord, ':')) {
        *colon = '\0';
        const char* digits = colon + 1;
        if (*digits) {
            std::uint32_t number = 0;
            for (const char* d = digits; *d; ++d) {
                if (*d < '0' || *d > '9') RaiseError(kErrNoDigit, 0);
                number = number * 10u + static_cast<std::uint32_t>(*d - '0');
            }
            objectNumber = static_cast<std::uint16_t>(number);
        } else {
            objectNumber = static_cast<std::uint16_t>(stream.ReadULong());
        }
        numbered = true;
    }
    const bool strokedPath = std::strcmp(gLastTypeWord, "StrkAppComp") == 0;
    typeCode = LookUp(kClassWords, std::size(kClassWords), gLastTypeWord);
    char c = stream.SkipBlanks();
    if (c == ':' && !numbered) {
        objectNumber = static_cast<std::uint16_t>(stream.ReadULong());
        c = stream.SkipBlanks();
    }
    if (stream.HasError()) return stream;
    if (c == '%') {
        const char d = stream.SkipBlanks();
        if (d == 'A') {
            ReadPercentARecord(stream, *this, strokedPath);
        } else if (d == '@') {
            ReadAttrLines(stream);
        } else {
            stream.Unread(d);
            stream.Unread(c);
        }
        return stream;
    }
    stream.Unread(c);
    ReadNumericRecord(stream, *this, strokedPath);
    return stream;
}
