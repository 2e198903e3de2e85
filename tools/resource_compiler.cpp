/*
 * Turns parsed templates, class templates and resources into the bytes of each resource, then into
 * a resource map. AddSource only collects declarations; Compile indexes the templates, merges the
 * class fields with RClassMerger, and gives both to one REncoder, which walks each resource's
 * value along its template's fields. The encoder appends to one shared output buffer and holds
 * unfinished bit fields beside it; nested bodies swap that state out and back. Registered encoders
 * re-enter the same REncoder through REncodeContext. Mistakes end the run by throwing
 * RSourceError, so sources, templates and encoders must all be added before Compile.
 */
#include "tools/resource_compiler.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rescomp {

extern const char* const kStandardTemplates;  // generated from resources/templates.rdef

// Everything parsed so far, in the order it was added. Compile takes pointers to these elements,
// so the vectors must not grow while it runs.
struct RResourceCompiler::Sources {
    std::vector<RTemplate> templates;
    std::vector<RClassTemplate> classes;
    std::vector<RResourceSource> resources;
};

namespace {

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : ", ") + words[i];
    return text;
}

// Keeps the slash, so a file name can be appended directly: "res/a.rdef" gives "res/", and
// "a.rdef" gives an empty string, which leaves the name relative to the working directory.
std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The value of an expression: an integer, or a decimal when a term has a fraction.
struct RNumber {
    // Tells which of the two members below holds the value. Evaluate sets it once a decimal term
    // takes part and never clears it for that expression.
    bool isDecimal = false;
    std::int64_t integer = 0;
    double decimal = 0;
};

}  // namespace

// Encodes the resources of one Compile, field by field.
class REncoder {
  public:
    // The maps and the list are kept by reference, so they must outlive the encoder; in Compile
    // they are declared before it or belong to the compiler.
    REncoder(const RResourceCompiler& compiler, const std::map<std::uint32_t, const RTemplate*>& templates,
             const std::map<std::string, RClassLayout>& classes, std::vector<std::string>& included)
        : compiler_(compiler), templates_(templates), classes_(classes), included_(included) {}

    std::vector<std::uint8_t> Encode(const RTemplate& type, const RValue& value, const std::string& what) {
        // Encode can run inside itself through REncodeContext::EncodeWithTemplate, so the label
        // that Fail puts before its messages is put back afterwards.
        std::string savedWhat = what_;
        what_ = what;
        std::vector<std::uint8_t> out = EncodeBody(type.fields, value, "the resource", "the end of the resource");
        what_ = savedWhat;
        return out;
    }

    // The bytes of a record encoded on its own (its bit fields closed at its end).
    std::vector<std::uint8_t> EncodeBody(const std::vector<RField>& fields, const RValue& value,
                                         const std::string& owner, const std::string& end) {
        std::vector<std::uint8_t> out;
        // Parks the enclosing body's bytes in the local and starts with an empty out_. The second
        // swap below reverses this, so the caller's output is untouched and only the new bytes are
        // returned.
        std::swap(out_, out);
        std::uint64_t savedBits = bits_;
        int savedCount = bitCount_;
        // The new body starts on a byte boundary of its own. Without this, bits pending in the
        // enclosing body would be shifted into its first bit field.
        bits_ = 0;
        bitCount_ = 0;
        EncodeRecord(fields, value, owner);
        // Checks for leftover bits before the saved state returns; afterwards bits_ and bitCount_
        // describe the enclosing body again and this body's unfinished byte would be lost
        // unnoticed.
        FlushCheck(value.place, end);
        bits_ = savedBits;
        bitCount_ = savedCount;
        std::swap(out_, out);
        return out;
    }

    const RClassLayout* FindClass(const std::string& name) const {
        auto found = classes_.find(name);
        return found == classes_.end() ? nullptr : &found->second;
    }

    const RClassLayout* FindClassBySignature(std::uint32_t signature) const {
        // A signature of 0 stands for a class that has none, so 0 finds nothing. If several
        // classes share a signature, the first by name order is returned, because the map is
        // sorted by name.
        for (const auto& [name, layout] : classes_)
            if (layout.signature == signature && signature != 0) return &layout;
        return nullptr;
    }

    [[noreturn]] void Fail(const RSourcePlace& place, const std::string& message) const {
        throw RSourceError(place, what_ + ": " + message);
    }

    std::int64_t PlainInteger(const RValue& value) {
        // An empty field has no symbols, so only numbers, character codes, true and false evaluate
        // here; other names are reported as unknown.
        static const RField kNoSymbols;
        RNumber number = Evaluate(kNoSymbols, value);
        if (number.isDecimal) Fail(value.place, "expected a whole number");
        return number.integer;
    }

    const RTemplate& TemplateFor(std::uint32_t type, const RSourcePlace& place) const {
        // Throws directly instead of calling Fail, because Compile looks the template up before
        // Encode has set what_, and the message would begin with an empty label.
        auto found = templates_.find(type);
        if (found == templates_.end())
            throw RSourceError(place, "no template for the type " + FourCharText(type));
        return *found->second;
    }

  private:
    // Gives each settable field its value (named, positional or the single
    // value of a one-field record), then encodes the fields in order.
    void EncodeRecord(const std::vector<RField>& fields, const RValue& value, const std::string& owner) {
        // Runs parallel to fields: given[i] is the source's value for fields[i], or null if it
        // named none. The settable list maps the k-th positional value to its field index,
        // skipping fields that a source may not set.
        std::vector<const RValue*> given(fields.size(), nullptr);
        std::vector<std::size_t> settable;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].IsSettable()) settable.push_back(i);
        auto names = [&] {
            std::vector<std::string> list;
            for (std::size_t i : settable)
                list.push_back(fields[i].name);
            return list.empty() ? std::string("none") : Join(list);
        };
        // Named values may come in any order, since they are only matched to fields here; the
        // bytes follow the template's order in the last loop.
        if (value.kind == RValue::Kind::Record) {
            for (const RNamedValue& named : value.fields) {
                std::size_t i = 0;
                while (i < fields.size() && !(fields[i].IsSettable() && fields[i].name == named.name))
                    ++i;
                if (i == fields.size())
                    Fail(named.value.place,
                         owner + " has no field '" + named.name + "'; its fields are " + names());
                given[i] = &named.value;
            }
        } else if (value.kind == RValue::Kind::Tuple) {
            // Fewer values than settable fields are accepted: with three settable fields, ( 1, 2 )
            // fills the first two and the third must have a default. Only a surplus is refused
            // here.
            if (value.items.size() > settable.size())
                Fail(value.place, owner + " takes at most " + std::to_string(settable.size()) + " values (" +
                                      names() + "), found " + std::to_string(value.items.size()));
            for (std::size_t k = 0; k < value.items.size(); ++k)
                given[settable[k]] = &value.items[k];
        } else if (settable.size() == 1) {
            // Lets a one-field record be written without braces, such as a list of plain strings.
            // A braced or parenthesised value never gets here; it is taken as the record itself,
            // not as the field's value.
            given[settable[0]] = &value;
        } else {
            Fail(value.place,
                 "expected { name = value ... } or ( values ) for " + owner + ", found " + value.Describe());
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const RField& field = fields[i];
            // The source's value wins over the default. Fields that are not settable have no given
            // entry, so their value comes from byDefault.
            const RValue* v = given[i] ? given[i] : field.byDefault ? &*field.byDefault : nullptr;
            // Align is the one kind that encodes without a value, so it alone may pass a null
            // pointer on to EncodeField; the other cases there dereference it unchecked.
            if (!v && field.kind != RField::Kind::Align) {
                Fail(value.place, "expected a value for the field '" + field.name + "' (" + field.Describe() +
                                      ") of " + owner);
            }
            EncodeField(field, v, value.place);
        }
    }

    void EncodeField(const RField& field, const RValue* value, const RSourcePlace& recordPlace) {
        // Bit fields may follow one another across record and list element borders, since
        // EncodeRecord does not check at its end. Two list elements of 4 bits each therefore share
        // one byte; the next field of another kind demands that the byte is full.
        if (field.kind != RField::Kind::Bits)
            FlushCheck(value ? value->place : recordPlace, "the field " + Label(field));
        switch (field.kind) {
            case RField::Kind::Integer: {
                std::int64_t v = IntegerFor(field, *value);
                PutInteger(v, field.width);
                return;
            }
            case RField::Kind::Bits: {
                // IntegerFor has already limited the value to the field's width, so the OR cannot
                // disturb bits placed earlier.
                std::int64_t v = IntegerFor(field, *value);
                // Bits fill each byte from the top: a 3-bit 5 followed by a 5-bit 2 gives 101
                // 00010, the byte 0xA2. A 12-bit 0xABC writes 0xAB and leaves 0xC pending in bits_
                // with bitCount_ at 4.
                bits_ = (bits_ << field.width) | std::uint64_t(v);
                bitCount_ += field.width;
                while (bitCount_ >= 8) {
                    bitCount_ -= 8;
                    out_.push_back(std::uint8_t(bits_ >> bitCount_));
                }
                // Drops the bits already written, so bits_ holds just the pending ones and the
                // next shift starts from a small value.
                bits_ &= (std::uint64_t(1) << bitCount_) - 1;
                return;
            }
            case RField::Kind::Fixed: {
                RNumber number = Evaluate(field, *value);
                double v = number.isDecimal ? number.decimal : double(number.integer);
                // Stored as a signed 32-bit count of 1/65536 parts: 1.5 becomes 98304, written 00
                // 01 80 00, and -0.5 becomes -32768, written FF FF 80 00.
                double scaled = std::round(v * 65536.0);
                // Written as a negated range test so that a NaN, which fails every comparison, is
                // refused too. The check must precede the cast, since converting an out-of-range
                // double to an integer is undefined.
                if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0))
                    Fail(value->place,
                         "the fixed value of " + Label(field) + " must lie from -32768 to 32767.99998");
                PutInteger(std::int64_t(scaled), 4);
                return;
            }
            case RField::Kind::Code: {
                if (value->kind != RValue::Kind::Expression)
                    Mismatch(field, *value, "a four-letter code in ' '");
                // Only a lone quoted literal must have exactly four characters; 'AB' would
                // otherwise become 0x00004142 unnoticed. A number, symbol or longer expression
                // skips this test and is checked for range alone.
                if (value->terms.size() == 1 && value->terms[0].kind == RTerm::Kind::Chars &&
                    value->terms[0].text.size() != 4)
                    Fail(value->place, "expected four characters in ' ' for " + Label(field));
                PutInteger(IntegerFor(field, *value), 4);
                return;
            }
            case RField::Kind::PString:
            case RField::Kind::CString: {
                if (value->kind != RValue::Kind::String) Mismatch(field, *value, "a string");
                const std::string& text = value->bytes;
                if (text.size() > std::size_t(field.maxLength))
                    Fail(value->place, "the text of " + Label(field) + " has " + std::to_string(text.size()) +
                                           " bytes; at most " + std::to_string(field.maxLength) + " fit");
                bool pascal = field.kind == RField::Kind::PString;
                // A reader would stop at an inner zero byte and lose the rest. A PString may hold
                // one, because its length byte counts it.
                if (!pascal && text.find('\0') != std::string::npos)
                    Fail(value->place,
                         "the text of " + Label(field) + " may not hold \\0 (it ends the text)");
                if (pascal) out_.push_back(std::uint8_t(text.size()));
                out_.insert(out_.end(), text.begin(), text.end());
                if (!pascal) out_.push_back(0);
                if (field.even && text.size() % 2 != 0) out_.push_back(0);
                return;
            }
            case RField::Kind::Hex:
                if (value->kind != RValue::Kind::Hex) Mismatch(field, *value, "hex data $\"...\"");
                out_.insert(out_.end(), value->bytes.begin(), value->bytes.end());
                return;
            case RField::Kind::File: {
                if (value->kind != RValue::Kind::String) Mismatch(field, *value, "a file name in \" \"");
                std::string path = value->utf8;
                // A relative name starts from the directory of the file where the value was
                // written, not from the working directory: "icon.bin" in "res/a.rdef" is read from
                // "res/icon.bin".
                if (path.empty() || path[0] != '/') path = DirectoryOf(value->place.file) + path;
                std::error_code ignored;
                std::ifstream in;
                // Tests for a regular file first because opening a directory as a stream can
                // succeed on some systems. The error_code form keeps a missing path from throwing,
                // so the message below reports it.
                if (std::filesystem::is_regular_file(path, ignored)) in.open(path, std::ios::binary);
                if (!in.is_open())
                    Fail(value->place, "cannot read the file '" + path + "' for " + Label(field));
                out_.insert(out_.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                // Recorded only after the file was read, and once per use, so a file included by
                // two fields is listed twice.
                included_.push_back(path);
                return;
            }
            case RField::Kind::Record:
                EncodeRecord(field.fields, *value, Label(field));
                return;
            case RField::Kind::List:
                EncodeList(field, *value);
                return;
            case RField::Kind::Switch:
                EncodeSwitch(field, *value);
                return;
            case RField::Kind::Align:
                // Counts from the start of the current body, not of the whole resource, because
                // EncodeBody gives each nested body an empty out_. With 5 bytes written and a
                // width of 4, three zeros follow.
                while (out_.size() % std::size_t(field.width) != 0)
                    out_.push_back(0);
                return;
            case RField::Kind::Encoded: {
                // Looked up only while encoding, so an encoder may be registered after the sources
                // that name it are added. The error points at the field's declaration in the
                // template, not at the resource.
                auto found = compiler_.encoders_.find(field.encoder);
                if (found == compiler_.encoders_.end())
                    throw RSourceError(field.place, "no encoder named '" + field.encoder + "' is registered");
                REncodeContext context(*this);
                // The encoder appends straight to out_. It may call back into this object through
                // the context, because those calls restore out_ before they return.
                found->second(context, *value, out_);
                return;
            }
        }
    }

    void EncodeList(const RField& field, const RValue& value) {
        if (value.kind != RValue::Kind::List) Mismatch(field, value, "a list [ ... ]");
        std::string owner = "an element of " + Label(field);
        if (field.listForm == RField::ListForm::Counted) {
            // With a bias of 1, three elements store 2 and an empty list stores -1. A signed count
            // field accepts that -1; an unsigned one fails with the hint that one element is
            // needed.
            std::int64_t stored = std::int64_t(value.items.size()) - field.countBias;
            if (!Fits(stored, field.countWidth, field.countSigned))
                Fail(value.place,
                     Label(field) + " cannot store the count of " + std::to_string(value.items.size()) +
                         " elements" +
                         (stored < 0 ? ": it needs at least " + std::to_string(field.countBias) : ""));
            PutInteger(stored, field.countWidth);
        }
        // The byte count is known once the elements are written: keep its place.
        const std::size_t sizeAt = out_.size();
        // Writes a zero placeholder of the final width, so the elements land at their final
        // offsets and the count can be filled in without moving them.
        if (field.listForm == RField::ListForm::Sized) PutInteger(0, field.countWidth);
        for (const RValue& item : value.items)
            EncodeRecord(field.fields, item, owner);
        if (field.listForm == RField::ListForm::Sized) {
            // Pending bits are not in out_ yet, so the byte count taken next would miss them.
            FlushCheck(value.place, "the end of " + Label(field));
            // Leaves out the count field itself, which lies between sizeAt and the first element.
            // Ten bytes of elements with a bias of 1 store 9.
            const std::size_t bytes = out_.size() - sizeAt - std::size_t(field.countWidth);
            const std::int64_t stored = std::int64_t(bytes) - field.countBias;
            if (!Fits(stored, field.countWidth, field.countSigned))
                Fail(value.place, "the elements of " + Label(field) + " take " + std::to_string(bytes) +
                                      " bytes; its byte count" + Range(field.countWidth, field.countSigned) +
                                      " cannot store that");
            auto u = std::uint64_t(stored);
            // Overwrites the placeholder with the highest byte first, the order PutInteger uses:
            // 300 in two bytes becomes 01 2C.
            for (int i = 0; i < field.countWidth; ++i)
                out_[sizeAt + std::size_t(i)] = std::uint8_t(u >> (8 * (field.countWidth - 1 - i)));
        }
        if (field.listForm == RField::ListForm::Terminated) {
            FlushCheck(value.place, "the end of " + Label(field));
            PutInteger(field.terminator, field.countWidth);
        }
    }

    void EncodeSwitch(const RField& field, const RValue& value) {
        // A case with a body carries its name in bytes, while a case without one is just a bare
        // word. Any other value leaves the pointer null and is refused below.
        const std::string* name = value.kind == RValue::Kind::Case ? &value.bytes : value.LoneSymbol();
        std::vector<std::string> names;
        for (const RCase& entry : field.cases)
            names.push_back(entry.name);
        if (!name) Mismatch(field, value, "one of its cases (" + Join(names) + ")");
        for (const RCase& entry : field.cases) {
            if (entry.name != *name) continue;
            // A bare case name acts as an empty record, so each of its fields must have a default.
            // The choice itself writes no bytes; what tells the cases apart in the output must be
            // among the case's own fields.
            RValue empty;
            empty.kind = RValue::Kind::Record;
            empty.place = value.place;
            EncodeRecord(entry.fields, value.kind == RValue::Kind::Case ? value.items[0] : empty,
                         "the case '" + *name + "'");
            return;
        }
        Fail(value.place,
             "'" + *name + "' is not a case of " + Label(field) + "; expected one of " + Join(names));
    }

    std::int64_t IntegerFor(const RField& field, const RValue& value) {
        if (value.kind != RValue::Kind::Expression) Mismatch(field, value, "a number");
        RNumber number = Evaluate(field, value);
        if (number.isDecimal) Fail(value.place, "expected a whole number for " + Label(field));
        std::int64_t v = number.integer;
        // Bits are unsigned, so a 3-bit field takes 0 to 7. A code accepts both the signed and the
        // unsigned 32-bit range, as PutInteger writes the same four bytes for -1 and 0xFFFFFFFF.
        bool fits = field.kind == RField::Kind::Bits   ? v >= 0 && v < (std::int64_t(1) << field.width)
                    : field.kind == RField::Kind::Code ? Fits(v, 4, false) || Fits(v, 4, true)
                                                       : Fits(v, field.width, field.isSigned);
        if (!fits)
            Fail(value.place,
                 "the value " + std::to_string(v) + " does not fit " + Label(field) + Range(field));
        return v;
    }

    RNumber Evaluate(const RField& field, const RValue& value) {
        if (value.kind != RValue::Kind::Expression)
            Fail(value.place, "expected a number, found " + value.Describe());
        // Terms are folded strictly from left to right starting at 0, without operator precedence:
        // 1 | 1 + 1 is (1 | 1) + 1 = 2, where C++ would give 3.
        RNumber result;
        for (const RTerm& term : value.terms) {
            RNumber t;
            switch (term.kind) {
                case RTerm::Kind::Integer:
                    t.integer = term.integer;
                    break;
                case RTerm::Kind::Decimal:
                    t.isDecimal = true;
                    t.decimal = term.decimal;
                    break;
                case RTerm::Kind::Chars:
                    // Packs the characters with the first one highest: 'AB' is 0x4142, or 16706.
                    // The cast to an unsigned byte matters, since a negative char would be
                    // sign-extended and set all the bits above it.
                    for (char c : term.text)
                        t.integer = (t.integer << 8) | std::uint8_t(c);
                    break;
                case RTerm::Kind::Symbol: {
                    // The field's own symbols come first, so a template may give true or false
                    // another value.
                    auto found = field.symbols.find(term.text);
                    if (found != field.symbols.end()) {
                        t.integer = found->second;
                    } else if (term.text == "true" || term.text == "false") {
                        t.integer = term.text == "true" ? 1 : 0;
                    } else {
                        std::vector<std::string> known;
                        for (const auto& [symbol, number] : field.symbols)
                            known.push_back(symbol);
                        Fail(value.place, "unknown name '" + term.text + "' for " + Label(field) +
                                              ": expected a number" +
                                              (known.empty() ? std::string() : " or one of " + Join(known)));
                    }
                    break;
                }
            }
            // The sign belongs to the term and is applied before the join, so 5 - -3 subtracts -3
            // and yields 8.
            if (term.negate) {
                t.integer = -t.integer;
                t.decimal = -t.decimal;
            }
            if (term.join == '|') {
                if (t.isDecimal || result.isDecimal) Fail(value.place, "'|' joins whole numbers only");
                result.integer |= t.integer;
            } else if (t.isDecimal || result.isDecimal) {
                double a = result.isDecimal ? result.decimal : double(result.integer);
                double b = t.isDecimal ? t.decimal : double(t.integer);
                // One decimal term makes the whole result decimal, even if the sum is whole: 0.5 +
                // 0.5 is still refused where an integer is expected.
                result.isDecimal = true;
                result.decimal = term.join == '-' ? a - b : a + b;
            } else {
                // Terms are below 2^63 and few; keep the sum from wrapping.
                if (std::abs(result.integer) > (std::int64_t(1) << 62) ||
                    std::abs(t.integer) > (std::int64_t(1) << 62))
                    Fail(value.place, "the number is too large");
                result.integer = term.join == '-' ? result.integer - t.integer : result.integer + t.integer;
            }
        }
        return result;
    }

    // The width is in bytes and must stay below 8, or the shift leaves the 64-bit range. For 2
    // bytes the span is 65536: signed -32768 to 32767, unsigned 0 to 65535.
    static bool Fits(std::int64_t v, int width, bool isSigned) {
        std::int64_t span = std::int64_t(1) << (8 * width);
        return isSigned ? v >= -span / 2 && v < span / 2 : v >= 0 && v < span;
    }

    static std::string Range(const RField& field) {
        // Only integer fields count their width in bytes as the overload below expects; a bit
        // field's width is in bits and would give a false range.
        if (field.kind != RField::Kind::Integer) return "";
        return Range(field.width, field.isSigned);
    }

    static std::string Range(int width, bool isSigned) {
        std::int64_t span = std::int64_t(1) << (8 * width);
        std::int64_t least = isSigned ? -span / 2 : 0;
        return " (" + std::to_string(least) + " to " + std::to_string(least + span - 1) + ")";
    }

    // Writes the low bytes in big-endian order, so -2 in two bytes is FF FE. Higher bytes are
    // dropped silently, so callers must check the range of source values first.
    void PutInteger(std::int64_t v, int width) {
        auto u = std::uint64_t(v);
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            out_.push_back(std::uint8_t(u >> shift));
    }

    // A byte field may only start where the bit fields before it end on a byte.
    void FlushCheck(const RSourcePlace& place, const std::string& where) {
        // Never pads: bit fields of 3 and 4 bits leave 7 pending, and that is an error for the
        // template to resolve with an explicit filler field.
        if (bitCount_ != 0)
            Fail(place, "the bit fields before " + where + " leave " + std::to_string(bitCount_) +
                            " bits over; bit fields must fill whole bytes");
    }

    [[noreturn]] void Mismatch(const RField& field, const RValue& value, const std::string& expected) {
        Fail(value.place, "expected " + expected + " for " + Label(field) + ", found " + value.Describe());
    }

    static std::string Label(const RField& field) {
        return field.name.empty() ? "a constant " + field.Describe()
                                  : "the field '" + field.name + "' (" + field.Describe() + ")";
    }

    friend class REncodeContext;
    // Gives access to the registered encoders, which are looked up by name for encoded fields.
    const RResourceCompiler& compiler_;
    const std::map<std::uint32_t, const RTemplate*>& templates_;
    const std::map<std::string, RClassLayout>& classes_;
    std::vector<std::string>& included_;
    // The bytes of the innermost body being encoded; outer bodies wait in EncodeBody's locals.
    std::vector<std::uint8_t> out_;
    // The pending bits sit in the low bitCount_ positions, with fewer than 8 of them between
    // fields.
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    std::string what_;
};

void REncodeContext::Fail(const RValue& value, const std::string& message) const {
    encoder_.Fail(value.place, message);
}

std::int64_t REncodeContext::Integer(const RValue& value) const {
    return encoder_.PlainInteger(value);
}

void REncodeContext::EncodeWithTemplate(std::uint32_t type, const RValue& value,
                                        std::vector<std::uint8_t>& out) {
    const RTemplate& found = encoder_.TemplateFor(type, value.place);
    // Passes the current label on, so mistakes in the embedded value still name the outer
    // resource.
    std::vector<std::uint8_t> bytes = encoder_.Encode(found, value, encoder_.what_);
    // Appended only after Encode has returned and put out_ back, which is why out may be the
    // encoder's own buffer.
    out.insert(out.end(), bytes.begin(), bytes.end());
}

const RClassLayout* REncodeContext::FindClass(const std::string& name) const { return encoder_.FindClass(name); }

const RClassLayout* REncodeContext::FindClassBySignature(std::uint32_t signature) const {
    return encoder_.FindClassBySignature(signature);
}

void REncodeContext::EncodeFields(const std::vector<RField>& fields, const RValue& value, const std::string& owner,
                                  std::vector<std::uint8_t>& out) {
    // Collected apart first, so the body's bit fields and alignment start afresh and out, possibly
    // the encoder's own buffer, is extended only once it is back in place.
    std::vector<std::uint8_t> bytes = encoder_.EncodeBody(fields, value, owner, "the end of " + owner);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

namespace {

// Merges each class's base fields in, base first, the class's own fields at
// the base's `derived` mark.
class RClassMerger {
  public:
    explicit RClassMerger(const std::vector<RClassTemplate>& classes) {
        // All names are indexed before any layout is built, so a class may come before its base in
        // the sources. The index and the layouts point into the given vector, which must outlive
        // them.
        for (const RClassTemplate& c : classes) {
            auto [at, added] = sources_.emplace(c.name, &c);
            if (!added)
                throw RSourceError(c.place, "a second class '" + c.name + "' (the first is at " +
                                                at->second->place.file + ":" + std::to_string(at->second->place.line) +
                                                ")");
        }
        for (const RClassTemplate& c : classes)
            Layout(c, 0);
    }
    // Moves the result out, so it can be taken only once.
    std::map<std::string, RClassLayout> Take() { return std::move(layouts_); }

  private:
    const RClassLayout& Layout(const RClassTemplate& c, int depth) {
        // Each class is laid out once; later requests, from the constructor's loop or from derived
        // classes, reuse it. References into a std::map stay valid while others are inserted.
        if (auto done = layouts_.find(c.name); done != layouts_.end()) return done->second;
        // A class is stored only after its base is, so a cycle never meets a finished layout and
        // would recurse without end; the depth limit stops it.
        if (depth > 64) throw RSourceError(c.place, "the class '" + c.name + "' is its own base");
        RClassLayout layout;
        layout.source = &c;
        layout.signature = c.signature;
        std::size_t insertAt = 0;
        if (!c.base.empty()) {
            auto base = sources_.find(c.base);
            if (base == sources_.end())
                throw RSourceError(c.place, "the class '" + c.name + "' names no known base class '" + c.base + "'");
            const RClassLayout& baseLayout = Layout(*base->second, depth + 1);
            layout.fields = baseLayout.fields;
            insertAt = baseLayout.derivedAt;
        }
        // Runs before the merge, while layout.fields holds just the inherited fields. Unnamed
        // constants may repeat, as no source can address them.
        for (const RField& own : c.fields)
            for (const RField& inherited : layout.fields)
                if (!own.name.empty() && own.name == inherited.name)
                    throw RSourceError(own.place, "the class '" + c.name + "' repeats the field '" + own.name +
                                                      "' of its base");
        // If the base is a, b with its mark at 1 and the class adds x, y without a mark, the
        // result is a, x, y, b.
        layout.fields.insert(layout.fields.begin() + std::ptrdiff_t(insertAt), c.fields.begin(), c.fields.end());
        // A class without a mark of its own puts the next level's fields after its own but before
        // the rest of the base: in that example 1 + 2 = 3, between y and b.
        layout.derivedAt = insertAt + std::size_t(c.derivedAt >= 0 ? c.derivedAt : int(c.fields.size()));
        return layouts_.emplace(c.name, std::move(layout)).first->second;
    }

    std::map<std::string, const RClassTemplate*> sources_;
    std::map<std::string, RClassLayout> layouts_;
};

}  // namespace

RResourceCompiler::RResourceCompiler() : sources_(std::make_unique<Sources>()) { AddStandardEncoders(); }
// Defined here because the header only declares Sources, and unique_ptr needs the complete type to
// delete it.
RResourceCompiler::~RResourceCompiler() = default;

void RResourceCompiler::AddSource(std::string_view text, const std::string& fileName) {
    // Parsing finishes before anything is stored, so a source with a syntax error adds none of its
    // declarations.
    RParsedSource parsed = ParseSource(text, fileName);
    for (RTemplate& t : parsed.templates)
        sources_->templates.push_back(std::move(t));
    for (RClassTemplate& c : parsed.classes)
        sources_->classes.push_back(std::move(c));
    for (RResourceSource& r : parsed.resources)
        sources_->resources.push_back(std::move(r));
}

void RResourceCompiler::AddSourceFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RSourceError({path, 0}, "cannot read the source file");
    std::ostringstream text;
    text << in.rdbuf();
    // The path becomes the source's file name, which errors report and relative `file` fields are
    // resolved against.
    AddSource(text.str(), path);
}

void RResourceCompiler::AddStandardTemplates() {
    AddSource(kStandardTemplates, "resources/templates.rdef");
}

void RResourceCompiler::AddEncoder(const std::string& name, REncoderFn encoder) {
    // Replaces an encoder registered earlier under the same name, including the ones the
    // constructor added.
    encoders_[name] = std::move(encoder);
}

std::vector<RResourceEntry> RResourceCompiler::Compile() const {
    // Rebuilt on each call from pointers into sources_, so Compile can run again after more
    // sources are added.
    std::map<std::uint32_t, const RTemplate*> templates;
    for (const RTemplate& t : sources_->templates) {
        auto [at, added] = templates.emplace(t.type, &t);
        if (!added)
            throw RSourceError(t.place, "a second template for " + FourCharText(t.type) +
                                            " (the first is at " + at->second->place.file + ":" +
                                            std::to_string(at->second->place.line) + ")");
    }
    std::map<std::pair<std::uint32_t, std::int16_t>, const RResourceSource*> seen;
    // Keeps IncludedFiles to this run; if the run throws, the list holds what was read up to then.
    included_.clear();
    const std::map<std::string, RClassLayout> classes = RClassMerger(sources_->classes).Take();
    REncoder encoder(*this, templates, classes, included_);
    std::vector<RResourceEntry> entries;
    for (const RResourceSource& r : sources_->resources) {
        std::string what = FourCharText(r.type) + " " + std::to_string(r.id);
        // Type and id together must be unique; the same id under two types is fine. The stored
        // pointer lets the message name the first place.
        auto [at, added] = seen.emplace(std::make_pair(r.type, r.id), &r);
        if (!added)
            throw RSourceError(r.place, "a second resource " + what + " (the first is at " +
                                            at->second->place.file + ":" +
                                            std::to_string(at->second->place.line) + ")");
        RResourceEntry entry;
        entry.type = r.type;
        entry.id = r.id;
        entry.hasName = r.hasName;
        entry.name = r.name;
        entry.data = encoder.Encode(encoder.TemplateFor(r.type, r.place), r.value, what);
        // Entries keep the order in which the resources were added.
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::uint8_t> RResourceCompiler::CompileMap() const {
    return WriteResourceMap(Compile());
}

std::vector<std::uint8_t> CompileResourceText(std::string_view text, const std::string& fileName) {
    RResourceCompiler compiler;
    // Added before the caller's text, so a template there for a type the standard ones already
    // cover is reported as the second one.
    compiler.AddStandardTemplates();
    compiler.AddSource(text, fileName);
    return compiler.CompileMap();
}

}  // namespace rescomp
