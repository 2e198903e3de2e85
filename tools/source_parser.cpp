// The lexer and parser of resource sources.
#include <cstdio>
#include <limits>

#include "tools/resource_map.h"
#include "tools/resource_syntax.h"

namespace rescomp {

// The base class gets the message with its place in front, as in "a.txt:3: problem", while the
// place and the bare message are kept apart for callers that present them separately.
RSourceError::RSourceError(const RSourcePlace& place, const std::string& message)
    : std::runtime_error(place.file + ":" + std::to_string(place.line) + ": " + message),
      place_(place),
      problem_(message) {}

// A negated symbol does not count, nor does one joined to other terms. The pointer leads into
// terms, so it is valid only as long as this value lives and its terms are not changed.
const std::string* RValue::LoneSymbol() const {
    if (kind == Kind::Expression && terms.size() == 1 && terms[0].kind == RTerm::Kind::Symbol &&
        !terms[0].negate)
        return &terms[0].text;
    return nullptr;
}

std::string RValue::Describe() const {
    switch (kind) {
        case Kind::Expression:
            if (LoneSymbol()) return "the name '" + *LoneSymbol() + "'";
            return terms.size() == 1 && terms[0].kind == RTerm::Kind::Chars ? "characters in ' '"
                                                                            : "a number";
        case Kind::String:
            return "a string";
        case Kind::Hex:
            return "hex data";
        case Kind::Record:
            return "a record { }";
        case Kind::Tuple:
            return "values in ( )";
        case Kind::List:
            return "a list [ ]";
        case Kind::Case:
            return "the case '" + bytes + "'";
    }
    return "a value";
}

std::string RField::Describe() const {
    switch (kind) {
        case Kind::Integer:
            // Integer widths are in bytes, so width 2 with a sign gives "i16"; the width of Bits
            // below is already in bits and is printed as it is.
            return (isSigned ? "i" : "u") + std::to_string(width * 8);
        case Kind::Bits:
            return "bits " + std::to_string(width);
        case Kind::Fixed:
            return "fixed";
        case Kind::Code:
            return "code";
        case Kind::PString:
            return "pstring";
        case Kind::CString:
            return "cstring";
        case Kind::Hex:
            return "hex";
        case Kind::File:
            return "file";
        case Kind::Record:
            return "record";
        case Kind::List:
            return "list";
        case Kind::Switch:
            return "switch";
        case Kind::Align:
            return "align";
        case Kind::Encoded:
            return "encoded " + encoder;
    }
    return "field";
}

namespace {

// One struct serves all kinds, and kind tells which of the other members mean something. A token
// that nothing has filled in is an End token, which is how the lexer reports the end of the text.
struct RToken {
    enum class Kind { End, Identifier, Integer, Decimal, String, Chars, Hex, Punct };
    Kind kind = Kind::End;
    int line = 0;
    std::string text;  // Identifier: the name; String, Chars: Windows-1252 bytes; Hex: the bytes; Punct: the
                       // character
    std::string utf8;  // String: as written (escapes resolved)
    std::int64_t integer = 0;
    double decimal = 0;

    std::string Describe() const {
        switch (kind) {
            case Kind::End:
                return "the end of the file";
            case Kind::Identifier:
                return "'" + text + "'";
            case Kind::Integer:
            case Kind::Decimal:
                return "a number";
            case Kind::String:
                return "a string";
            case Kind::Chars:
                return "characters in ' '";
            case Kind::Hex:
                return "hex data";
            case Kind::Punct:
                return "'" + text + "'";
        }
        return "something else";
    }
};

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Gives -1 for anything that is not a hex digit. That includes the '\0' that Peek returns past the
// end, so loops over digits stop there without a test of their own.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class RLexer {
  public:
    RLexer(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    // The list ends with exactly one End token. The parser counts on it: it stops there, and it
    // may look one token past an identifier because an identifier is never the last token.
    std::vector<RToken> Tokens() {
        std::vector<RToken> tokens;
        for (;;) {
            RToken token = Next();
            tokens.push_back(token);
            if (token.kind == RToken::Kind::End) return tokens;
        }
    }

  private:
    // Reports the line the lexer has reached, which for hex data over several lines can be later
    // than the line where the token began.
    [[noreturn]] void Fail(const std::string& message) const { throw RSourceError({file_, line_}, message); }
    // Past the end this gives '\0', the same as a real zero byte in the text, so code that must
    // tell the two apart asks AtEnd.
    char Peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    bool AtEnd() const { return at_ >= text_.size(); }

    RToken Next() {
        SkipSpace();
        RToken token;
        // Taken after the space is skipped and before the token is read, so hex data that runs
        // over several lines carries the line of its start.
        token.line = line_;
        if (AtEnd()) return token;
        char c = Peek();
        if (IsIdentStart(c)) {
            token.kind = RToken::Kind::Identifier;
            while (IsIdentStart(Peek()) || IsDigit(Peek()))
                token.text.push_back(text_[at_++]);
        } else if (IsDigit(c)) {
            Number(token);
        } else if (c == '"') {
            ++at_;
            token.kind = RToken::Kind::String;
            Quoted('"', token.text, token.utf8);
        } else if (c == '\'') {
            ++at_;
            token.kind = RToken::Kind::Chars;
            Quoted('\'', token.text, token.utf8);
            // The limit counts Windows-1252 bytes after conversion and escapes, not source bytes:
            // a letter that takes two bytes in UTF-8 counts as one, and so does \x41.
            if (token.text.empty() || token.text.size() > 4) Fail("expected 1 to 4 characters between ' '");
        } else if (c == '$' && Peek(1) == '"') {
            // A '$' without a quote right after it does not get here; it falls through to the
            // error at the end of the chain.
            at_ += 2;
            token.kind = RToken::Kind::Hex;
            HexData(token.text);
        } else if (std::string_view("{}()[]=;,|+-:").find(c) != std::string_view::npos) {
            // Signs are punctuation of their own, so a number token is never negative and the
            // parser applies each minus itself. Each punctuation token holds exactly one
            // character, which IsPunct relies on.
            token.kind = RToken::Kind::Punct;
            token.text = std::string(1, c);
            ++at_;
        } else {
            auto byte = static_cast<unsigned char>(c);
            char shown[16];
            // Control bytes and bytes from 0x7F up are shown as hex, because printing them raw
            // could garble the message or cut a UTF-8 character in two.
            std::snprintf(shown, sizeof shown, byte < 0x20 || byte >= 0x7F ? "byte 0x%02X" : "'%c'", byte);
            Fail(std::string("unexpected ") + shown + ": expected a name, a number, a string or punctuation");
        }
        return token;
    }

    void SkipSpace() {
        while (!AtEnd()) {
            char c = Peek();
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++at_;
            } else if (c == '#') {
                // Stops in front of the newline instead of taking it, so that the branch above
                // counts the line.
                while (!AtEnd() && Peek() != '\n')
                    ++at_;
            } else {
                return;
            }
        }
    }

    void Number(RToken& token) {
        token.kind = RToken::Kind::Integer;
        std::uint64_t value = 0;
        auto add = [&](int digit, int base) {
            // Tests before multiplying, since value * base + digit fits exactly when value <= (max
            // - digit) / base. In base 10, 922337203685477580 may be followed by a 7, giving the
            // largest int64, but not by an 8.
            if (value > (std::uint64_t(std::numeric_limits<std::int64_t>::max()) - std::uint64_t(digit)) /
                            std::uint64_t(base))
                Fail("the number is too large");
            value = value * std::uint64_t(base) + std::uint64_t(digit);
        };
        if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            at_ += 2;
            if (HexDigit(Peek()) < 0) Fail("expected hex digits after 0x");
            while (HexDigit(Peek()) >= 0)
                add(HexDigit(text_[at_++]), 16);
        } else {
            std::size_t start = at_;
            while (IsDigit(Peek()))
                add(text_[at_++] - '0', 10);
            // A dot belongs to the number only when a digit follows it. The digits before it have
            // already gone through add, so the whole part must fit an int64 even in a decimal.
            if (Peek() == '.' && IsDigit(Peek(1))) {
                ++at_;
                while (IsDigit(Peek()))
                    ++at_;
                token.kind = RToken::Kind::Decimal;
                // Converts the whole text from its first digit, so 2.75 gives decimal 2.75, while
                // integer still receives the 2 collected before the dot.
                token.decimal = std::stod(std::string(text_.substr(start, at_ - start)));
            }
        }
        // Rejects text such as 12ab or 0x1G, which would otherwise split into a number and a name
        // with nothing between them.
        if (IsIdentStart(Peek()) || IsDigit(Peek())) Fail("expected a space or punctuation after the number");
        token.integer = std::int64_t(value);
    }

    // Reads up to the closing quote; the text between is UTF-8, turned into
    // Windows-1252 bytes, with the escapes \n \r \t \0 \\ \" \' and \xHH (a byte).
    void Quoted(char quote, std::string& bytes, std::string& utf8) {
        // Plain text is gathered as a run and converted in one piece when an escape or the closing
        // quote ends it. Both of those are ASCII, which cannot occur inside a multi-byte UTF-8
        // character, so no character is split between runs.
        std::size_t runStart = at_;
        auto flushRun = [&] {
            std::string_view run = text_.substr(runStart, at_ - runStart);
            long bad = 0;
            // Called once per run with the same bytes string, so it depends on the conversion
            // adding to what earlier runs and escapes have put there.
            if (!Utf8ToWindows1252(run, bytes, bad)) {
                if (bad < 0) Fail("the text is not valid UTF-8");
                char code[24];  // "U+" and up to 16 hex digits: any long fits
                std::snprintf(code, sizeof code, "U+%04lX", bad);
                Fail(std::string("the character ") + code + " has no Windows-1252 form");
            }
            utf8.append(run);
        };
        for (;;) {
            // A newline ends the text as an error, so a forgotten quote is reported on its own
            // line and does not swallow the lines below.
            if (AtEnd() || Peek() == '\n')
                Fail(std::string("expected ") + quote + " to close the text on its line");
            char c = Peek();
            if (c == quote) {
                flushRun();
                ++at_;
                return;
            }
            if (c != '\\') {
                ++at_;
                continue;
            }
            // The run must be flushed while at_ is still on the backslash; otherwise the backslash
            // would become part of the text.
            flushRun();
            char e = Peek(1);
            // When the backslash is the last character of the source this moves past the end, but
            // e is then '\0', which no case matches, so the default raises the error.
            at_ += 2;
            char value = 0;
            switch (e) {
                case 'n':
                    value = '\n';
                    break;
                case 'r':
                    value = '\r';
                    break;
                case 't':
                    value = '\t';
                    break;
                case '0':
                    value = '\0';
                    break;
                case '\\':
                    value = '\\';
                    break;
                case '"':
                    value = '"';
                    break;
                case '\'':
                    value = '\'';
                    break;
                case 'x': {
                    // at_ is already behind the x, so these are the two digits themselves. \x41
                    // gives 4 * 16 + 1 = 65, the letter A.
                    int high = HexDigit(Peek()), low = HexDigit(Peek(1));
                    if (high < 0 || low < 0) Fail("expected two hex digits after \\x");
                    at_ += 2;
                    value = char(high * 16 + low);
                    break;
                }
                default:
                    Fail("unknown escape: expected \\n, \\r, \\t, \\0, \\\\, \\\", \\' or \\xHH");
            }
            // The escaped byte goes into both strings without conversion, so \xHH can name a
            // Windows-1252 byte directly.
            bytes.push_back(value);
            utf8.push_back(value);
            // The next run starts after the escape. Without this the next flush would add the
            // escape's source characters as text.
            runStart = at_;
        }
    }

    void HexData(std::string& bytes) {
        // Holds the first digit of a pair until the second arrives, or -1 when none is waiting.
        // Space and newlines leave it alone, so "4 1" still makes the byte 0x41.
        int high = -1;
        for (;;) {
            if (AtEnd()) Fail("expected \" to close the hex data");
            char c = text_[at_++];
            if (c == '"') break;
            if (c == '\n') {
                // Hex data may span lines, and SkipSpace does not see the newlines inside it, so
                // they are counted here to keep later places right.
                ++line_;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') continue;
            int digit = HexDigit(c);
            if (digit < 0) Fail("expected hex digits (0-9, A-F) in $\"...\"");
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(char(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0) Fail("the hex data has an odd number of digits");
    }

    // A view, not a copy: the source text must stay alive until Tokens returns. The tokens own
    // their strings and do not need it afterwards.
    std::string_view text_;
    std::string file_;
    std::size_t at_ = 0;
    int line_ = 1;
};

// A recursive descent parser over the finished token list. Each method starts at the current token
// and leaves at_ behind what it has read. Choices need at most one token of lookahead, so it never
// goes back, and the first error leaves by exception.
class RParser {
  public:
    RParser(std::vector<RToken> tokens, const std::string& file) : tokens_(std::move(tokens)), file_(file) {}

    RParsedSource Parse() {
        RParsedSource source;
        // Each pass either takes a whole declaration or raises, so the loop cannot stand still on
        // an unknown token.
        while (!At(RToken::Kind::End)) {
            if (IsWord("type")) {
                source.templates.push_back(Template());
            } else if (IsWord("resource")) {
                source.resources.push_back(Resource());
            } else if (IsWord("class")) {
                source.classes.push_back(Class());
            } else {
                Fail("expected 'type', 'class' or 'resource'");
            }
        }
        return source;
    }

  private:
    const RToken& Current() const { return tokens_[at_]; }
    RSourcePlace Place() const { return {file_, Current().line}; }
    bool At(RToken::Kind kind) const { return Current().kind == kind; }
    bool IsPunct(char c) const { return At(RToken::Kind::Punct) && Current().text[0] == c; }
    bool IsWord(const char* word) const { return At(RToken::Kind::Identifier) && Current().text == word; }
    // Does not step past End, so Current stays in range however often this is called. The
    // reference remains good after further calls, because tokens_ does not change once the parser
    // is built.
    const RToken& Take() {
        const RToken& token = tokens_[at_];
        if (token.kind != RToken::Kind::End) ++at_;
        return token;
    }
    // Names the current token as the one found, so it has to be called before the wrong token is
    // taken.
    [[noreturn]] void Fail(const std::string& expected) const {
        throw RSourceError(Place(), expected + ", found " + Current().Describe());
    }
    void Expect(char c, const std::string& where) {
        if (!IsPunct(c)) Fail(std::string("expected '") + c + "' " + where);
        Take();
    }
    bool Skip(char c) {
        if (!IsPunct(c)) return false;
        Take();
        return true;
    }
    // Takes at most one separator, and none is required: fields may simply follow one another, but
    // in "a;;b" the second semicolon is an error.
    void SkipSeparator() {
        if (!Skip(';')) Skip(',');
    }
    std::string Name(const std::string& what) {
        if (!At(RToken::Kind::Identifier)) Fail("expected " + what);
        return Take().text;
    }
    std::uint32_t Code(const std::string& what) {
        if (!At(RToken::Kind::Chars) || Current().text.size() != 4)
            Fail("expected " + what + " of four characters in ' '");
        const std::string& text = Take().text;
        std::uint32_t code = 0;
        // The first character ends up in the highest byte. The cast to an unsigned byte matters
        // for characters from 0x80 up, which could otherwise sign-extend and overwrite the higher
        // bytes.
        for (char c : text)
            code = (code << 8) | std::uint8_t(c);
        return code;
    }
    std::int64_t SmallNumber(const std::string& what, std::int64_t least, std::int64_t most) {
        if (!At(RToken::Kind::Integer)) Fail("expected " + what);
        std::int64_t value = Current().integer;
        // Checked before the token is taken, so that the error carries the number's own line. A
        // negative number fails earlier, since its minus is a token of its own.
        if (value < least || value > most)
            Fail("expected " + what + " from " + std::to_string(least) + " to " + std::to_string(most));
        Take();
        return value;
    }

    // ---- templates ----

    RTemplate Template() {
        RTemplate result;
        result.place = Place();
        Take();  // type
        result.type = Code("a resource type");
        Expect('{', "to open the template's fields");
        result.fields = Fields("the template");
        return result;
    }

    // class Name [: Base] [signature 'abcd'] { fields, and `derived` where a
    // derived class's own fields go in }
    RClassTemplate Class() {
        RClassTemplate result;
        result.place = Place();
        Take();  // class
        result.name = Name("the class's name");
        // These words are refused at the declaration, with the place of the class, so that no
        // class can carry a name that means something else in object entries.
        if (result.name == "nil" || result.name == "ref" || result.name == "signature")
            throw RSourceError(result.place, "'" + result.name + "' is a word of object entries, not a class name");
        if (Skip(':')) result.base = Name("the base class's name");
        if (IsWord("signature")) {
            Take();
            result.signature = Code("the class's signature");
        }
        Expect('{', "to open the class's fields");
        const std::string owner = "the class '" + result.name + "'";
        // Repeats the loop of Fields with the 'derived' mark added, so a rule changed in one of
        // them probably belongs in the other as well.
        while (!Skip('}')) {
            if (At(RToken::Kind::End)) Fail("expected '}' to close " + owner);
            if (IsWord("derived")) {
                if (result.derivedAt >= 0) Fail("a second 'derived' in " + owner);
                Take();
                // The mark is stored as the number of fields before it: after two fields it is 2,
                // and a mark in front of the first is 0. The mark itself adds no field.
                result.derivedAt = int(result.fields.size());
                SkipSeparator();
                continue;
            }
            RField field = Field();
            for (const RField& other : result.fields)
                if (!field.name.empty() && other.name == field.name)
                    throw RSourceError(field.place, "a second field named '" + field.name + "' in " + owner);
            result.fields.push_back(std::move(field));
            SkipSeparator();
        }
        return result;
    }

    // Declarations up to the closing brace (which it takes).
    std::vector<RField> Fields(const std::string& owner) {
        std::vector<RField> fields;
        while (!Skip('}')) {
            if (At(RToken::Kind::End)) Fail("expected '}' to close " + owner);
            RField field = Field();
            // Only named fields have to be unique; constants and alignment have empty names and
            // may repeat. Nested records, lists and cases call Fields themselves, so each checks
            // its names separately.
            for (const RField& other : fields)
                if (!field.name.empty() && other.name == field.name)
                    throw RSourceError(field.place, "a second field named '" + field.name + "' in " + owner);
            fields.push_back(std::move(field));
            SkipSeparator();
        }
        return fields;
    }

    RField Field() {
        // Counts this level for as long as the call runs. Records, lists and switches come back
        // here through Fields, so without it nested braces could recurse without limit.
        RDepth depth(*this);
        RField field;
        field.place = Place();
        if (!At(RToken::Kind::Identifier)) Fail("expected a field kind (u8, i16, pstring, list, ...) or '}'");
        std::string kind = Take().text;
        // Tried first because it fills in width and sign as it matches; for any other word it
        // leaves both untouched and the chain goes on.
        if (IntegerKind(kind, field.width, field.isSigned)) {
            field.kind = RField::Kind::Integer;
            ScalarRest(field);
        } else if (kind == "bits") {
            field.kind = RField::Kind::Bits;
            field.width = int(SmallNumber("the number of bits", 1, 32));
            ScalarRest(field);
        } else if (kind == "fixed" || kind == "code") {
            field.kind = kind == "fixed" ? RField::Kind::Fixed : RField::Kind::Code;
            ScalarRest(field);
        } else if (kind == "pstring" || kind == "cstring") {
            field.kind = kind == "pstring" ? RField::Kind::PString : RField::Kind::CString;
            // This limit stands when no 'max' follows. A pstring stops at 255, the most that a
            // length byte can express.
            field.maxLength = kind == "pstring" ? 255 : 0xFFFFFF;
            OptionalName(field);
            // The options may come in either order, and a repeated 'max' replaces the one before
            // it. 'even' is taken for pstring only.
            for (;;) {
                if (IsWord("max")) {
                    Take();
                    field.maxLength =
                        int(SmallNumber("the most bytes of text", 0, kind == "pstring" ? 255 : 0xFFFFFF));
                } else if (IsWord("even") && kind == "pstring") {
                    Take();
                    field.even = true;
                } else {
                    break;
                }
            }
            Default(field);
        } else if (kind == "rect") {
            // A rectangle is a record of four i16 in the order top, left, bottom, right.
            field.kind = RField::Kind::Record;
            OptionalName(field);
            // The order of this list is the order of the fields, so rearranging it would change
            // the layout of every rectangle.
            for (const char* side : {"top", "left", "bottom", "right"}) {
                RField part;
                part.kind = RField::Kind::Integer;
                part.width = 2;
                part.isSigned = true;
                part.name = side;
                part.place = field.place;
                field.fields.push_back(part);
            }
            Default(field);
        } else if (kind == "hex" || kind == "file") {
            field.kind = kind == "hex" ? RField::Kind::Hex : RField::Kind::File;
            OptionalName(field);
            Default(field);
        } else if (kind == "record") {
            field.kind = RField::Kind::Record;
            field.name = Name("the record's name");
            Expect('{', "to open the record's fields");
            field.fields = Fields("the record '" + field.name + "'");
            Default(field);
        } else if (kind == "list") {
            List(field);
        } else if (kind == "switch") {
            Switch(field);
        } else if (kind == "align") {
            field.kind = RField::Kind::Align;
            field.width = int(SmallNumber("the alignment in bytes", 1, 4096));
        } else if (kind == "encoded") {
            field.kind = RField::Kind::Encoded;
            field.encoder = Name("the encoder's name");
            field.name = Name("the field's name");
            Default(field);
        } else {
            throw RSourceError(field.place,
                               "unknown field kind '" + kind +
                                   "': expected u8, u16, u32, i8, i16, i32, bits, fixed, code, pstring, "
                                   "cstring, rect, hex, file, record, list, switch, align or encoded");
        }
        // A resource sets fields by name, so an unnamed field can get its value only from its
        // default. Alignment is exempt because it holds no value.
        if (field.name.empty() && !field.byDefault && field.kind != RField::Kind::Align)
            throw RSourceError(field.place,
                               "a " + field.Describe() + " field without a name needs a value (= ...)");
        return field;
    }

    static bool IntegerKind(const std::string& kind, int& width, bool& isSigned) {
        if (kind.size() < 2 || (kind[0] != 'u' && kind[0] != 'i')) return false;
        std::string bits = kind.substr(1);
        if (bits != "8" && bits != "16" && bits != "32") return false;
        isSigned = kind[0] == 'i';
        // The text is known to be 8, 16 or 32 here, so the conversion cannot fail; "u16" gives a
        // width of 2 bytes.
        width = std::stoi(bits) / 8;
        return true;
    }

    // A field kind is never taken as a name: "u8 i16 x" is an unnamed u8 without a value.
    void OptionalName(RField& field) {
        // 'max' and 'even' are held back for every kind of field that comes here, not just the
        // texts that take them as options, so such a field cannot be named by either word.
        if (!At(RToken::Kind::Identifier) || IsWord("max") || IsWord("even")) return;
        static const char* const kKinds[] = {"u8",     "u16",  "u32",     "i8",      "i16",    "i32", "bits",
                                             "fixed",  "code", "pstring", "cstring", "rect",   "hex", "file",
                                             "record", "list", "switch",  "align",   "encoded"};
        for (const char* kind : kKinds)
            if (IsWord(kind)) return;
        field.name = Take().text;
    }

    void Default(RField& field) {
        if (Skip('=')) field.byDefault = Value();
    }

    // [name] [{ symbol = value, ... }] [= default]
    void ScalarRest(RField& field) {
        OptionalName(field);
        if (Skip('{')) {
            while (!Skip('}')) {
                // Kept before the name is taken, so that a duplicate is reported where the symbol
                // stands and not at the token after its value.
                RSourcePlace place = Place();
                std::string symbol = Name("a symbol name or '}'");
                Expect('=', "after the symbol '" + symbol + "'");
                bool negate = Skip('-');
                if (!At(RToken::Kind::Integer) && !At(RToken::Kind::Chars))
                    Fail("expected the symbol's number");
                const RToken& token = Take();
                std::int64_t value =
                    token.kind == RToken::Kind::Chars ? CharsValue(token.text) : token.integer;
                if (field.symbols.count(symbol))
                    throw RSourceError(place, "a second symbol named '" + symbol + "'");
                // The sign applies to characters as well as numbers: -'A' is stored as -65.
                field.symbols[symbol] = negate ? -value : value;
                SkipSeparator();
            }
        }
        Default(field);
    }

    // Packs the characters with the first one highest, so 'AB' is 0x4142, or 16706. The lexer
    // allows at most four, so the result lies between 0 and 0xFFFFFFFF.
    static std::int64_t CharsValue(const std::string& text) {
        std::int64_t value = 0;
        for (char c : text)
            value = (value << 8) | std::uint8_t(c);
        return value;
    }

    void IntegerKindOf(const std::string& what, int& width, bool& isSigned) {
        // Name moves on to the next token, so the place is saved first for the error about an
        // unknown kind.
        RSourcePlace place = Place();
        std::string kind = Name(what);
        if (!IntegerKind(kind, width, isSigned))
            throw RSourceError(place,
                               "expected " + what + " (u8, u16, u32, i8, i16 or i32), found '" + kind + "'");
    }

    // list name [count <int> [- n | + n] | bytes <int> [- n | + n] | until <int> <value>] { fields }
    void List(RField& field) {
        field.kind = RField::Kind::List;
        field.name = Name("the list's name");
        if (IsWord("count") || IsWord("bytes")) {
            const bool count = Take().text == "count";
            field.listForm = count ? RField::ListForm::Counted : RField::ListForm::Sized;
            IntegerKindOf(count ? "the kind of the count" : "the kind of the byte count", field.countWidth,
                          field.countSigned);
            if (IsPunct('-') || IsPunct('+')) {
                bool minus = Take().text[0] == '-';
                std::int64_t bias = SmallNumber(count ? "the count's offset" : "the byte count's offset", 0, 0xFFFF);
                // The sign is turned round because the bias is subtracted from the count. "count
                // u16 - 1" gives a bias of 1, so 3 elements are stored as 2; "count u16 + 1" gives
                // -1 and they are stored as 4.
                field.countBias = minus ? bias : -bias;
            }
        } else if (IsWord("until")) {
            Take();
            field.listForm = RField::ListForm::Terminated;
            // The width and sign of the end mark share the fields used for a count, so listForm
            // must be known before countWidth is read.
            IntegerKindOf("the kind of the end mark", field.countWidth, field.countSigned);
            bool negate = Skip('-');
            if (!At(RToken::Kind::Integer)) Fail("expected the end mark's value");
            field.terminator = negate ? -Take().integer : Take().integer;
        }
        Expect('{', "to open the fields of the list's elements");
        field.fields = Fields("the list '" + field.name + "'");
        Default(field);
    }

    void Switch(RField& field) {
        field.kind = RField::Kind::Switch;
        field.name = Name("the switch's name");
        Expect('{', "to open the switch's cases");
        // Cases stand one after another without separators, since SkipSeparator is not called
        // here; each case's own closing brace ends it.
        while (!Skip('}')) {
            if (!IsWord("case")) Fail("expected 'case' or '}'");
            Take();
            RCase entry;
            entry.place = Place();
            entry.name = Name("the case's name");
            for (const RCase& other : field.cases)
                if (other.name == entry.name)
                    throw RSourceError(entry.place, "a second case named '" + entry.name + "'");
            Expect('{', "to open the case's fields");
            entry.fields = Fields("the case '" + entry.name + "'");
            field.cases.push_back(std::move(entry));
        }
        if (field.cases.empty())
            throw RSourceError(field.place, "the switch '" + field.name + "' needs a case");
    }

    // ---- resources and values ----

    RResourceSource Resource() {
        RResourceSource result;
        result.place = Place();
        Take();  // resource
        result.type = Code("a resource type");
        // The id goes through the general value parser, so it can be a sum such as 128 + 2. The
        // expression ends by itself at the name or the opening bracket, as neither is an operator.
        RValue id = Value();
        result.id = ResourceId(id);
        if (At(RToken::Kind::String)) {
            result.hasName = true;
            result.name = Take().text;
            if (result.name.size() > 255)
                throw RSourceError(result.place, "the resource name is longer than 255 bytes");
        }
        // Tested ahead of Value so that a resource's value can come out only as a Record or a
        // Tuple.
        if (!IsPunct('{') && !IsPunct('(')) Fail("expected '{' to open the resource's fields");
        result.value = Value();
        return result;
    }

    std::int16_t ResourceId(const RValue& id) const {
        std::int64_t value = 0;
        for (const RTerm& term : id.terms) {
            if (term.kind != RTerm::Kind::Integer)
                throw RSourceError(id.place, "expected the resource id as a number");
            std::int64_t v = term.negate ? -term.integer : term.integer;
            // Works strictly from left to right, without precedence: 128 + 4 | 1 is 132 | 1 = 133.
            // A term's own minus is applied first, so 5 - -3 gives 8.
            value = term.join == '-' ? value - v : term.join == '|' ? (value | v) : value + v;
        }
        // Values of other kinds have no terms, so they pass the loop untouched and are caught here
        // by their kind.
        if (id.kind != RValue::Kind::Expression || value < -32768 || value > 32767)
            throw RSourceError(id.place, "expected the resource id, a number from -32768 to 32767");
        return std::int16_t(value);
    }

    // Bounds the recursion of nested values and fields, so no source can exhaust the stack.
    class RDepth {
      public:
        explicit RDepth(RParser& parser) : parser_(parser) {
            // The count goes up before the test, so level 100 passes and level 101 raises. An
            // exception from this constructor skips the destructor and leaves depth_ raised, which
            // has no effect because the error ends the parse.
            if (++parser_.depth_ > kMostDepth) parser_.Fail("values and fields nest at most 100 deep");
        }
        ~RDepth() { --parser_.depth_; }
        // A copy would lower depth_ a second time when destroyed, so copying is ruled out.
        RDepth(const RDepth&) = delete;
        RDepth& operator=(const RDepth&) = delete;

      private:
        RParser& parser_;
    };
    static constexpr int kMostDepth = 100;

    // The first token picks the kind of value. Brackets and cases come back here for their
    // contents, and fields call it for defaults, so one depth count covers values and fields
    // together.
    RValue Value() {
        RDepth depth(*this);
        RValue value;
        value.place = Place();
        if (At(RToken::Kind::String)) {
            value.kind = RValue::Kind::String;
            for (;;) {
                const RToken& token = Take();
                value.bytes += token.text;
                value.utf8 += token.utf8;
                // Strings joined by + become one value, which lets a long text run over several
                // lines: "ab" + "cd" equals "abcd". Mixing a string with a number is an error.
                if (!IsPunct('+')) break;
                Take();
                if (!At(RToken::Kind::String)) Fail("expected a string after '+'");
            }
        } else if (At(RToken::Kind::Hex)) {
            value.kind = RValue::Kind::Hex;
            value.bytes = Take().text;
        } else if (IsPunct('{')) {
            Take();
            RecordBody(value);
        } else if (IsPunct('(')) {
            Take();
            value.kind = RValue::Kind::Tuple;
            Items(value, ')', "values in ( )");
        } else if (IsPunct('[')) {
            Take();
            value.kind = RValue::Kind::List;
            Items(value, ']', "a list");
        } else if (At(RToken::Kind::Identifier) && tokens_[at_ + 1].kind == RToken::Kind::Punct &&
                   (tokens_[at_ + 1].text == "{" || tokens_[at_ + 1].text == "(")) {
            // A name counts as a case only when a bracket follows it; alone it goes to Expression
            // and becomes a symbol, which LoneSymbol can recognise later.
            value.kind = RValue::Kind::Case;
            value.bytes = Take().text;
            // The bracket was seen but not taken, so this call reads the whole body, and items
            // holds exactly one Record or Tuple.
            value.items.push_back(Value());
        } else {
            Expression(value);
        }
        return value;
    }

    // After '{': named fields, or one value for a record of one field.
    void RecordBody(RValue& value) {
        // Empty braces count as named and give a Record without fields. Otherwise a name followed
        // by '=' decides: { x = 1 } is a Record, while { x } is one value that happens to be a
        // symbol.
        bool named =
            IsPunct('}') || (At(RToken::Kind::Identifier) && tokens_[at_ + 1].kind == RToken::Kind::Punct &&
                             tokens_[at_ + 1].text == "=");
        if (!named) {
            // The short form is stored as a Tuple of one item, so { 5 } and ( 5 ) give the same
            // result.
            value.kind = RValue::Kind::Tuple;
            value.items.push_back(Value());
            SkipSeparator();
            Expect('}',
                   "to close the record (a record of one field holds one value; others hold name = value)");
            return;
        }
        value.kind = RValue::Kind::Record;
        while (!Skip('}')) {
            RSourcePlace place = Place();
            if (!At(RToken::Kind::Identifier)) Fail("expected a field name or '}'");
            RNamedValue field;
            field.name = Take().text;
            Expect('=', "after the field name '" + field.name + "'");
            field.value = Value();
            // Compared after the value has been read, but the error uses the place saved at the
            // name.
            for (const RNamedValue& other : value.fields)
                if (other.name == field.name)
                    throw RSourceError(place, "the field '" + field.name + "' is given twice");
            value.fields.push_back(std::move(field));
            SkipSeparator();
        }
    }

    void Items(RValue& value, char close, const std::string& what) {
        while (!Skip(close)) {
            if (At(RToken::Kind::End)) Fail(std::string("expected '") + close + "' to close " + what);
            value.items.push_back(Value());
            // The closing bracket is only looked at here and taken by the loop's Skip, so a
            // trailing comma is allowed: [1, 2] and [1, 2,] give the same items.
            if (!Skip(',') && !IsPunct(close))
                Fail(std::string("expected ',' or '") + close + "' after an element of " + what);
        }
    }

    // Does no arithmetic: the terms are kept in source order with their signs and joins, because a
    // symbol's number is not known here.
    void Expression(RValue& value) {
        value.kind = RValue::Kind::Expression;
        char join = '+';
        for (;;) {
            RTerm term;
            term.join = join;
            // This minus belongs to the term and is separate from the join before it: in 5 - -3
            // the second term has join '-' and negate set.
            term.negate = Skip('-');
            const RToken& token = Current();
            switch (token.kind) {
                case RToken::Kind::Integer:
                    term.kind = RTerm::Kind::Integer;
                    term.integer = token.integer;
                    break;
                case RToken::Kind::Decimal:
                    term.kind = RTerm::Kind::Decimal;
                    term.decimal = token.decimal;
                    break;
                case RToken::Kind::Chars:
                    term.kind = RTerm::Kind::Chars;
                    term.text = token.text;
                    break;
                case RToken::Kind::Identifier:
                    term.kind = RTerm::Kind::Symbol;
                    term.text = token.text;
                    break;
                default:
                    Fail("expected a value (a number, a name, a string, { }, ( ) or [ ])");
            }
            Take();
            value.terms.push_back(term);
            if (!IsPunct('+') && !IsPunct('-') && !IsPunct('|')) return;
            // The loop then demands another term, so an operator with nothing after it fails in
            // the default case above.
            join = Take().text[0];
        }
    }

    // Not changed after construction, which the references returned by Current and Take depend on.
    std::vector<RToken> tokens_;
    std::string file_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

}  // namespace

RParsedSource ParseSource(std::string_view text, const std::string& fileName) {
    // Removed before the lexer starts, since its first byte would otherwise be refused as an
    // unexpected character.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    RLexer lexer(text, fileName);
    // The whole text is split into tokens before any parsing, so a bad character near the end is
    // reported ahead of a grammar mistake further up.
    RParser parser(lexer.Tokens(), fileName);
    return parser.Parse();
}

}  // namespace rescomp
