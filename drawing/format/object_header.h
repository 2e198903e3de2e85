// The object header of the document text format: the "%T" line with its
// attribute lines (written and read), and the older class-word and "%A"
// headers (read only). The gradient, pattern and stroke definitions that a
// header names are reached through DefinitionResolver, which the named
// stores install; without one, definitions are neither written nor found.
#pragma once

#include <cstdint>
#include <memory>

class GradDef;
class GraphAttr;
class PatDef;
class RStream;
class StrkDefComp;

// What the header needs of the definition stores.
class DefinitionResolver {
public:
    virtual ~DefinitionResolver() = default;
    // The name a definition is stored under; nil or "noname" for an anonymous
    // gradient (written inline).
    virtual const char* GradientName(const GradDef& gradient) const = 0;
    virtual const char* PatternName(const PatDef& pattern) const = 0;
    virtual const char* StrokeName(const StrkDefComp& stroke) const = 0;
    // The gradient's own text form, and a new anonymous gradient read from
    // it (the resolver keeps what it hands out).
    virtual void WriteGradient(RStream& stream, const GradDef& gradient) = 0;
    virtual GradDef* ReadGradient(RStream& stream) = 0;
    virtual GradDef* FindGradient(const char* name) = 0;
    virtual PatDef* FindPattern(const char* name) = 0;
    // From the stroke store (then, later, the stroke files); nil when missing.
    virtual StrkDefComp* LoadStroke(const char* name) = 0;
};

// The installed resolver (nil: none).
extern DefinitionResolver* gDefinitionResolver;

// Longest definition or group name that reads back.
constexpr std::int32_t kMaxBracedName = 255;
// The word limit of every reader of the format: keywords, type words and
// numbers are shorter; a longer word is cut.
constexpr std::int32_t kFormatWordLimit = 20;
// The limit of a stroke definition's name written as one word (the older
// form of names) and of the words of the old header records.
constexpr std::int32_t kStrokeNameWordLimit = 80;

// Reads "{name}": the next non-blank character not "{" is put back and out
// becomes nil. A name ended by CR, LF or the end of the data leaves out
// unchanged; one longer than kMaxBracedName or holding a NUL byte raises -1.
void ReadBracedName(RStream& stream, std::unique_ptr<char[]>& out);

// The type word of the header read last (for the list reader's messages).
const char* LastHeaderTypeWord();

// The type word written for a type code ("Path", "Group", ...), nil for one
// that cannot be written.
const char* HeaderTypeWord(std::uint16_t typeCode);
