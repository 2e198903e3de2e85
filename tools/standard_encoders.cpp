// The compiler's own typed encoders, for fields that a template cannot
// describe readably.
//
// char_map: a 256-byte map of characters, stored column by column (the
// entry of character c at (c & 15) * 16 + (c >> 4)), as the character
// translation table keeps its maps. Written as `identity` or as a list of
// changes to the identity, [(from, to), ...], where each side is a number
// (0-255) or one character in ' ', and `to` may also be `remove` (0) or
// `expand` (27).
#include "tools/resource_compiler.h"

namespace rescomp {

namespace {

constexpr int kRemove = 0;
constexpr int kExpand = 27;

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

void RResourceCompiler::AddStandardEncoders() {
    AddEncoder("char_map", EncodeCharMap);
}

}  // namespace rescomp
