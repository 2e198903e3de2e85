// The compiler's own typed encoders, for fields that a template cannot
// describe readably.
//
// char_map: a 256-byte map of characters, stored column by column (the
// entry of character c at (c & 15) * 16 + (c >> 4)), as the character
// translation table keeps its maps. Written as `identity` or as a list of
// changes to the identity, [(from, to), ...], where each side is a number
// (0-255) or one character in ' ', and `to` may also be `remove` (0) or
// `expand` (27).
//
// The icon and picture encoders are in image_encoders.cpp.
//
// item_colors: the entries of an ictb, one per dialog item: `none` (a zero
// entry) or a style record { flags = ...  text_color = (r, g, b)
// back_color = (r, g, b)  mode = ...  font = ...  style = ...  size = ... }
// (all but flags optional). An entry is a u16 flag word and the u16 offset,
// from the resource's start, of its 20-byte style record; the records follow
// the entries in their order.
#include "tools/encoder_support.h"
#include "tools/resource_compiler.h"

namespace rescomp {

namespace {

constexpr int kRemove = 0;
constexpr int kExpand = 27;

}  // namespace

int Character(REncodeContext& context, const RValue& value, const std::string& what) {
    if (value.kind == RValue::Kind::Expression && value.terms.size() == 1 &&
        value.terms[0].kind == RTerm::Kind::Chars && value.terms[0].text.size() != 1)
        context.Fail(value, "expected one character in ' ' for " + what);
    if (value.kind != RValue::Kind::Expression)
        context.Fail(value, "expected a character ('a' or 0-255) for " + what + ", found " + value.Describe());
    const std::int64_t c = context.Integer(value);
    if (c < 0 || c > 255) context.Fail(value, "the character " + std::to_string(c) + " of " + what + " is not 0-255");
    return int(c);
}

namespace {

void EncodeCharMap(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out) {
    std::uint8_t map[256];
    for (int c = 0; c < 256; ++c)
        map[c] = std::uint8_t(c);
    const std::string* symbol = value.LoneSymbol();
    if (value.kind == RValue::Kind::List) {
        bool changed[256] = {};
        for (const RValue& change : value.items) {
            if (change.kind != RValue::Kind::Tuple || change.items.size() != 2)
                context.Fail(change, "expected a change (character, value) of the character map, found " +
                                         change.Describe());
            const int from = Character(context, change.items[0], "a change of the character map");
            const RValue& to = change.items[1];
            const std::string* word = to.LoneSymbol();
            const int mapped = word && *word == "remove"   ? kRemove
                              : word && *word == "expand" ? kExpand
                                                          : Character(context, to, "the value of a change");
            if (changed[from])
                context.Fail(change.items[0], "a second change of the character " + std::to_string(from));
            changed[from] = true;
            map[from] = std::uint8_t(mapped);
        }
    } else if (!symbol || *symbol != "identity") {
        context.Fail(value, "expected identity or a list of changes [(character, value), ...] for a character "
                            "map, found " + value.Describe());
    }
    for (int stored = 0; stored < 256; ++stored)
        out.push_back(map[(stored & 15) << 4 | stored >> 4]);
}

}  // namespace

void PutU16(std::vector<std::uint8_t>& out, std::int64_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

std::int64_t U16(REncodeContext& context, const RValue& value, const std::string& what) {
    const std::int64_t n = context.Integer(value);
    if (n < -32768 || n > 65535) context.Fail(value, "the " + what + " " + std::to_string(n) + " is not 16-bit");
    return n;
}

// (red, green, blue) or { red = .. green = .. blue = .. }.
void PutColor(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out) {
    if (value.kind == RValue::Kind::Tuple && value.items.size() == 3) {
        for (const RValue& component : value.items)
            PutU16(out, U16(context, component, "colour component"));
        return;
    }
    if (value.kind != RValue::Kind::Record)
        context.Fail(value, "expected a colour (red, green, blue), found " + value.Describe());
    std::int64_t rgb[3] = {0, 0, 0};
    for (const RNamedValue& field : value.fields) {
        const int i = field.name == "red" ? 0 : field.name == "green" ? 1 : field.name == "blue" ? 2 : -1;
        if (i < 0) context.Fail(field.value, "a colour has no field '" + field.name + "' (red, green, blue)");
        rgb[i] = U16(context, field.value, "colour component");
    }
    for (std::int64_t component : rgb)
        PutU16(out, component);
}

namespace {

void EncodeItemColors(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out) {
    if (value.kind != RValue::Kind::List)
        context.Fail(value, "expected the item colours [none, { flags = ... }, ...], found " + value.Describe());
    constexpr std::size_t kStyleSize = 20;
    const std::size_t start = out.size();
    std::vector<std::uint8_t> styles;
    for (const RValue& entry : value.items) {
        const std::string* word = entry.LoneSymbol();
        if (word && *word == "none") {
            PutU16(out, 0);
            PutU16(out, 0);
            continue;
        }
        if (entry.kind != RValue::Kind::Record)
            context.Fail(entry, "expected none or a style { flags = ... }, found " + entry.Describe());
        const RValue* flags = nullptr;
        const RValue* fields[6] = {};  // font, style, size, text_color, back_color, mode
        const char* const names[6] = {"font", "style", "size", "text_color", "back_color", "mode"};
        for (const RNamedValue& field : entry.fields) {
            if (field.name == "flags") {
                flags = &field.value;
                continue;
            }
            int i = 0;
            while (i < 6 && field.name != names[i])
                ++i;
            if (i == 6) context.Fail(field.value, "an item style has no field '" + field.name + "'");
            fields[i] = &field.value;
        }
        if (!flags) context.Fail(entry, "an item style needs its flags");
        PutU16(out, U16(context, *flags, "flag word"));
        // The entries come first, so the records start behind all of them.
        const std::size_t offset = start + 4 * value.items.size() + styles.size();
        if (offset + kStyleSize > 0xFFFF) context.Fail(entry, "the item styles do not fit 16-bit offsets");
        PutU16(out, std::int64_t(offset));
        for (int i = 0; i < 3; ++i)
            PutU16(styles, fields[i] ? U16(context, *fields[i], names[i]) : 0);
        if (fields[3]) PutColor(context, *fields[3], styles); else styles.insert(styles.end(), 6, 0);
        if (fields[4]) PutColor(context, *fields[4], styles); else styles.insert(styles.end(), 6, 0xFF);
        PutU16(styles, fields[5] ? U16(context, *fields[5], "mode") : 0);
    }
    out.insert(out.end(), styles.begin(), styles.end());
}

}  // namespace

void RResourceCompiler::AddStandardEncoders() {
    AddEncoder("char_map", EncodeCharMap);
    AddEncoder("item_colors", EncodeItemColors);
    AddImageEncoders(*this);
    AddObjectEncoder(*this);
}

}  // namespace rescomp
