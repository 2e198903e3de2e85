// The object header: the current "%T" form (written and read) and the older
// class-word and "%A" records (read only).
#include "drawing/format/object_header.h"

#include <cmath>
#include <cstring>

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

char gLastTypeWord[24] = {};

struct TypeWord {
    const char* word;
    std::uint16_t code;
};

using namespace comptype;

constexpr TypeWord kTypeWords[] = {
    {"Path", kPath},      {"Rect", kRect},         {"StrkDef", kStrokeDef},         {"Arc", kArc},
    {"PathText", kText},  {"Group", kGroup},       {"Image", kImage},               {"PatDef", kPatternDef},
    {"Clone", kClone},    {"GroupEffect", kGroupEffect}, {"Layer", kLayer},
};

constexpr TypeWord kClassWords[] = {
    {"PathComp", kPath},     {"StrkAppComp", kPath}, {"RectComp", kRect},   {"StrkDefComp", kStrokeDef},
    {"ArcComp", kArc},       {"TextComp", kText},    {"GroupComp", kGroup}, {"ImageComp", kImage},
    {"FillPattern", kPatternDef}, {"Clone", kClone}, {"Layer", kLayer},
};

constexpr std::uint32_t kNoFillColour = 0xFEFFFE;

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
    if (!gDefinitionResolver) RaiseError(-1, 0);  // an inline gradient cannot be skipped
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
    if (code == 1 || code == 2) {
        const std::uint32_t c = code == 1 ? c1 : c2;
        if (c == kNoFillColour) return none();
        attr.SetFillRGB(c);
    } else if (code >= 3 && code <= 40) {
        const std::int32_t k = code - 2;
        const bool no1 = c1 == kNoFillColour, no2 = c2 == kNoFillColour;
        if (no1 && no2) return none();
        if (no1) {
            attr.SetFillRGB(c2);
            setOpacity(k * 0.05);
        } else if (no2) {
            attr.SetFillRGB(c1);
            setOpacity((20 - k) * 0.05);
        } else {
            attr.SetFillRGB(BlendRGBCoverage(c2, c1, static_cast<std::int32_t>(k * 51.2)));
        }
    } else if (code == 41 || code == 42) {
        attr.SetFillGradient(TwoColourGradient(code == 42, c1, c2));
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
    stream.SetWordLimit(80);
    char name[96] = {};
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
        attr.flags = 0xFFFF & ~GraphAttr::kSnapshot;  // the snapshot bit is never taken from a file
    } else {
        std::uint16_t f = angleMode == 1 ? 0 : GraphAttr::kAbsoluteAngle;
        if (joinCode == 1) f |= 16;
        if (joinCode >= 2) f |= 8;
        attr.flags = f;
        attr.SetStrokeKind(strokeCode == 5 ? GraphAttr::kStrokeNone : GraphAttr::kStrokeColor);
        attr.SetStrokeRGB(c1);
    }
    char word[96] = {};
    stream.ReadWord(word, sizeof(word));
    if (std::strcmp(word, "SpdLine:") == 0) {
        stream.SetWordLimit(80);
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
    char word[96] = {};
    stream.ReadWord(word, sizeof(word));
    attr.strokeAngle = DegreesToAngle(degrees);
    attr.strokeWidth = static_cast<float>(width);
    if (strokeCode == 0) {
        attr.SetStrokeKind(GraphAttr::kStrokeColor);
        attr.SetStrokeRGB(c1);
    } else if (strokeCode == -1) {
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
        char skip[96] = {};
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
        if (ch == '\0' || n >= kMaxBracedName) RaiseError(-1, 0);
        buffer[n++] = ch;
    }
    auto name = std::make_unique<char[]>(static_cast<std::size_t>(n) + 1);
    std::memcpy(name.get(), buffer, static_cast<std::size_t>(n));
    name[static_cast<std::size_t>(n)] = '\0';
    out = std::move(name);
}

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
    stream.WriteULong(static_cast<std::uint16_t>(flags & ~kSnapshot));
    stream.WriteCString("\n");
    WriteStrokeAngle(stream, strokeAngle);
    stream.WriteCString(" ");
    stream.WriteFloat(strokeWidth);
    stream.WriteCString(" ");
    // The pen number is derived from a float: rounded to the digits written
    // (the writer truncates), it reads back to the same text.
    const std::int32_t digits = stream.SetFractionDigits(0);
    stream.SetFractionDigits(digits);
    stream.WriteDouble(PenNumber(penParameter) + 0.5 * std::pow(10.0, -digits));
    stream.WriteCString("\nF: ");
    switch (FillKind()) {
    case kFillNone:
        stream.WriteCString("-\n");
        break;
    case kFillColor:
        WriteColourLine(stream, "s", fill.color);
        break;
    case kFillPattern: {
        const char* name = fill.pattern && gDefinitionResolver ? gDefinitionResolver->PatternName(*fill.pattern)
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
    case kFillGradient:
        WriteGradientPaint(stream, fill.gradient);
        break;
    default:
        stream.WriteCString("u\n");
        break;
    }
    stream.WriteCString("S: ");
    switch (StrokeKind()) {
    case kStrokeOther:
        stream.WriteCString("u\n");
        break;
    case kStrokeColor:
        WriteColourLine(stream, "s", stroke.color);
        break;
    case kStrokeGradient:
        WriteGradientPaint(stream, stroke.gradient);
        break;
    default:
        stream.WriteCString("-\n");
        break;
    }
    if ((paintFlags & kBackgroundPresent) && extraColors) WriteColourLine(stream, "bg: ", extraColors->background);
    if ((paintFlags & kPrimsPresent) && extraColors) {
        stream.WriteCString("prims: ");
        extraColors->prim1.Write(stream);
        extraColors->prim2.Write(stream);
        extraColors->prim3.Write(stream);
        stream.WriteCString("\n");
    }
    if (flags & kOpacitySet) {
        stream.WriteCString("alp: ");
        stream.WriteFloat(opacity);
        stream.WriteCString("\n");
    }
    if (dash && (*dash)[0] >= 0.0f) {
        stream.WriteCString("dash: ");
        for (std::size_t i = 0; i < dash->size() && (*dash)[i] >= 0.0f; ++i) {
            stream.WriteCString(i == 0 ? "[" : ",");
            stream.WriteFloat((*dash)[i]);
        }
        stream.WriteCString("]\n");
    }
    stream.WriteCString("FbStroke: ");
    const MapDefn* m = StrokeMapping();
    const char* strokeName = m && gDefinitionResolver ? gDefinitionResolver->StrokeName(*m->strokeDef) : nullptr;
    if (strokeName && *strokeName && (comptype::IsPathFamily(typeCode) || comptype::IsClone(typeCode))) {
        WriteBracedName(stream, strokeName);
        stream.WriteCString("\n");
        m->Write(stream);
        stream.WriteCString("\n");
    } else {
        stream.WriteCString("-\n");
    }
    return stream;
}

void GraphAttr::ReadAttrLines(RStream& stream) {
    // The snapshot bit says the record borrows its parts; taken from a file it
    // would leave them unowned.
    flags = static_cast<std::uint16_t>(stream.ReadULong() & ~kSnapshot);
    // Without an "alp:" line the opacity is 1, so its bit is clear: else the
    // writer would add an "alp: 1" line that reads back as another flags word.
    opacity = 1.0f;
    flags &= ~kOpacitySet;
    strokeAngle = DegreesToAngle(stream.ReadDouble());
    strokeWidth = static_cast<float>(stream.ReadDouble());
    penParameter = static_cast<float>(PenParameter(stream.ReadDouble()));
    static const char* const kKeys[] = {"F:", "S:", "bg:", "prims:", "alp:", "dash:", "Stroke:"};
    constexpr int kStrokeStage = 6;
    int place = 0;
    char word[32] = {};
    stream.ReadWord(word, sizeof(word));
    for (;;) {
        if (stream.HasError()) {
            if (place <= 4) opacity = 1.0f;
            return;
        }
        int stage = -1;
        for (int i = place; i <= kStrokeStage && stage < 0; ++i) {
            if (std::strcmp(word, kKeys[i]) == 0 || (i == kStrokeStage && std::strcmp(word, "FbStroke:") == 0))
                stage = i;
        }
        if (stage < 0) return;
        place = stage + 1;
        switch (stage) {
        case 0: {
            const char c = stream.SkipBlanks();
            if (c == '-') {
                SetFillKind(kFillNone);
            } else if (c == 's') {
                PaintColor color;
                color.Read(stream);
                SetFillColor(color);
            } else if (c == 'p') {
                std::unique_ptr<char[]> name;
                ReadBracedName(stream, name);
                PatDef* p = name && gDefinitionResolver ? gDefinitionResolver->FindPattern(name.get()) : nullptr;
                if (p)
                    SetFillPattern(p);
                else
                    SetFillKind(kFillNone);
            } else if (c == 'g') {
                GradDef* g = ReadGradientPaint(stream);
                if (g)
                    SetFillGradient(g);
                else
                    SetFillKind(kFillNone);
            } else {
                SetFillKind(kFillOther);
            }
            break;
        }
        case 1: {
            const char c = stream.SkipBlanks();
            if (c == '-') {
                SetStrokeKind(kStrokeNone);
            } else if (c == 'g') {
                GradDef* g = ReadGradientPaint(stream);
                if (g)
                    SetStrokeGradient(g);
                else
                    SetStrokeKind(kStrokeNone);
            } else if (c == 's') {
                PaintColor color;
                color.Read(stream);
                SetStrokeColor(color);
            } else {
                SetStrokeKind(kStrokeOther);
            }
            break;
        }
        case 2: {
            PaintColor color;
            color.Read(stream);
            SetBackground(color);
            break;
        }
        case 3: {
            PaintColor a, b, c;
            a.Read(stream);
            b.Read(stream);
            c.Read(stream);
            SetPrims(a, b, c);
            break;
        }
        case 4:
            opacity = static_cast<float>(stream.ReadDouble());
            if (opacity == 1.0f)
                flags &= ~kOpacitySet;
            else
                flags |= kOpacitySet;
            break;
        case 5: {
            stream.SkipBlanks();  // "["
            float entries[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
            for (int i = 0;; ++i) {
                if (i >= 8) RaiseError(-1, 0);  // more entries than a dash holds
                entries[i] = static_cast<float>(stream.ReadDouble());
                const char sep = stream.SkipBlanks();
                if (sep != ',') break;
            }
            SetDash(entries);
            break;
        }
        default: {
            const char c = stream.SkipBlanks();
            if (c == '{') {
                stream.Unread(c);
                std::unique_ptr<char[]> name;
                ReadBracedName(stream, name);
                ReadStrokeMapping(stream, *this, name.get(), "Stroke `%s' not available");
            } else if (c == '=') {
                const std::int32_t old = stream.SetWordLimit(80);
                char name[96] = {};
                stream.ReadWord(name, sizeof(name));
                stream.SetWordLimit(old);
                ReadStrokeMapping(stream, *this, name, "Stroke '%s' not available");
            } else {
                SetStroke(nullptr);
            }
            return;
        }
        }
        stream.ReadWord(word, sizeof(word));
    }
}

RStream& GraphAttr::ReadHeader(RStream& stream) {
    *this = GraphAttr();
    objectNumber = 0;
    gLastTypeWord[0] = '\0';
    WordLimitScope limit(stream, 20);
    const char c1 = stream.SkipBlanks();
    const char c2 = stream.SkipBlanks();
    stream.Unread(c2);
    if (stream.AtEnd() && c1 == 0) RaiseError(-39, 0);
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
                if (*d < '0' || *d > '9') RaiseError(17001, 0);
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
