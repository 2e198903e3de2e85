// What the resource sources say, as the parser hands it to the encoder:
// templates (a field list per resource type) and resources (a value per
// resource). resources/README.md describes the syntax.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rescomp {

struct RSourcePlace {
    std::string file;
    int line = 0;
};

// A mistake in a source: "file:line: what was expected".
class RSourceError : public std::runtime_error {
  public:
    RSourceError(const RSourcePlace& place, const std::string& message);
    const std::string& File() const { return place_.file; }
    int Line() const { return place_.line; }
    // The message without the place.
    const std::string& Problem() const { return problem_; }

  private:
    RSourcePlace place_;
    std::string problem_;
};

// One term of an integer expression: a number, characters ('abcd') or a
// symbol, joined to the terms before it by + - or |.
struct RTerm {
    enum class Kind { Integer, Decimal, Chars, Symbol };
    Kind kind = Kind::Integer;
    char join = '+';  // '+', '-' or '|'; the first term's is '+'
    bool negate = false;
    std::int64_t integer = 0;
    double decimal = 0;
    std::string text;  // Chars: the Windows-1252 bytes; Symbol: the name
};

struct RNamedValue;

// A value as written in a source.
struct RValue {
    enum class Kind {
        Expression,  // terms
        String,      // bytes (Windows-1252) and utf8 (as written, for file paths)
        Hex,         // bytes
        Record,      // { name = value ... }: fields
        Tuple,       // ( value, ... ): items, in field order
        List,        // [ value, ... ]: items
        Case,        // name { ... } or name ( ... ): bytes holds the name, items the body (0 or 1)
    };
    Kind kind = Kind::Expression;
    RSourcePlace place;
    std::vector<RTerm> terms;
    std::string bytes;
    std::string utf8;
    std::vector<RNamedValue> fields;
    std::vector<RValue> items;

    // The symbol name when the value is a lone symbol (a case without a body).
    const std::string* LoneSymbol() const;
    // A word for messages: "a string", "a list", ...
    std::string Describe() const;
};

struct RNamedValue {
    std::string name;
    RValue value;
};

struct RCase;

// One field of a template.
struct RField {
    enum class Kind {
        Integer,
        Bits,
        Fixed,
        Code,
        PString,
        CString,
        Hex,
        File,
        Record,
        List,
        Switch,
        Align,
        Encoded
    };
    // Counted: a count of the elements first; Sized: the number of bytes of the
    // elements first; Terminated: an end mark after them.
    enum class ListForm { Plain, Counted, Sized, Terminated };

    Kind kind = Kind::Integer;
    std::string name;  // empty for constants and alignment
    RSourcePlace place;
    int width = 0;                    // Integer: bytes (1, 2, 4); Bits: bits (1-32); Align: the alignment
    bool isSigned = false;            // Integer
    std::optional<RValue> byDefault;  // the value when a resource gives none
    std::map<std::string, std::int64_t> symbols;  // Integer, Bits, Code: named values
    int maxLength = 255;  // PString, CString: the most bytes of text (a C string's is unlimited unless given)
    bool even = false;    // PString, CString: a zero pad byte follows a text of odd length
    ListForm listForm = ListForm::Plain;
    int countWidth = 2;  // Counted, Sized: bytes of the prefix; Terminated: bytes of the end mark
    bool countSigned = false;
    std::int64_t countBias = 0;   // Counted: stored = elements - bias; Sized: stored = bytes - bias
    std::int64_t terminator = 0;  // Terminated: the end mark
    std::vector<RField> fields;   // Record and List element
    std::vector<RCase> cases;     // Switch
    std::string encoder;          // Encoded

    bool IsSettable() const { return !name.empty(); }
    // The kind as a word for messages: "i16", "pstring", "list"...
    std::string Describe() const;
};

struct RCase {
    std::string name;
    RSourcePlace place;
    std::vector<RField> fields;
};

struct RTemplate {
    std::uint32_t type = 0;
    RSourcePlace place;
    std::vector<RField> fields;
};

// The body of one class of object streams: its base class's fields first,
// then its own, which go in at the base's `derived` mark when it has one
// (fields that every class ends with, such as a view's subviews, stay last).
struct RClassTemplate {
    std::string name;
    std::string base;             // empty: none
    std::uint32_t signature = 0;  // 0: none
    RSourcePlace place;
    std::vector<RField> fields;
    int derivedAt = -1;           // where derived fields go in; -1: after the fields
};

struct RResourceSource {
    std::uint32_t type = 0;
    std::int16_t id = 0;
    bool hasName = false;
    std::string name;  // Windows-1252
    RSourcePlace place;
    RValue value;  // a Record or Tuple
};

struct RParsedSource {
    std::vector<RTemplate> templates;
    std::vector<RClassTemplate> classes;
    std::vector<RResourceSource> resources;
};

// Parses one source; raises RSourceError at the first mistake.
RParsedSource ParseSource(std::string_view text, const std::string& fileName);

// UTF-8 to Windows-1252; answers false (and the offending code point, or -1
// for a broken UTF-8 sequence) when a character has no Windows-1252 form.
bool Utf8ToWindows1252(std::string_view utf8, std::string& out, long& badCodePoint);

}  // namespace rescomp
