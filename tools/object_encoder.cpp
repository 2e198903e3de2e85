// The object encoder: one entry of an object stream, as the core runtime's
// object-stream reader reads it (View resources are such streams).
//
//   nil                          tag 0
//   ref(n)                       tag 1, u32 n: a back-reference to entry n of the reader's object table
//   ClassName { fields }         tag 2: u32 signature (the class's, else 0), u32 length, the class name as a
//   ClassName ( values )         pstring, then the body laid out by the class template of that name
//   ClassName                    (the same, every field at its default)
//   signature('abcd', { ... })   tag 3: u32 signature, u32 length, an empty name, then the body laid out by
//   signature('abcd')            the class template that declares that signature
//
// The length counts from the length field's first byte to the end of the body,
// as the reader checks it.
#include "tools/encoder_support.h"
#include "tools/resource_compiler.h"

namespace rescomp {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

void PutEntry(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint32_t signature, const std::string& name,
              const std::vector<std::uint8_t>& body) {
    PutU16(out, tag);
    PutU32(out, signature);
    PutU32(out, 4 + 1 + name.size() + body.size());
    out.push_back(std::uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), body.begin(), body.end());
}

// The record of a case's body, or an empty record when there is none.
RValue BodyOf(const RValue* body, const RSourcePlace& place) {
    if (body) return *body;
    RValue empty;
    empty.kind = RValue::Kind::Record;
    empty.place = place;
    return empty;
}

void EncodeObject(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out) {
    const std::string* word = value.LoneSymbol();
    if (word && *word == "nil") {
        PutU16(out, 0);
        return;
    }
    std::string name;
    const RValue* body = nullptr;
    if (word) {
        name = *word;
    } else if (value.kind == RValue::Kind::Case) {
        name = value.bytes;
        if (!value.items.empty()) body = &value.items[0];
    } else {
        context.Fail(value, "expected an object entry (nil, ref(n), ClassName { ... } or signature('abcd', { ... })), "
                            "found " + value.Describe());
    }
    if (name == "ref") {
        if (!body || body->kind != RValue::Kind::Tuple || body->items.size() != 1)
            context.Fail(value, "expected ref(index) for a back-reference");
        const std::int64_t index = context.Integer(body->items[0]);
        if (index < 0 || index > 0xFFFFFFFF) context.Fail(body->items[0], "the back-reference " + std::to_string(index) +
                                                                               " is not a 32-bit index");
        PutU16(out, 1);
        PutU32(out, std::uint64_t(index));
        return;
    }
    if (name == "signature") {
        if (!body || body->kind != RValue::Kind::Tuple || body->items.empty() || body->items.size() > 2)
            context.Fail(value, "expected signature('abcd') or signature('abcd', { fields })");
        const std::int64_t signature = context.Integer(body->items[0]);
        if (signature < 0 || signature > 0xFFFFFFFF) context.Fail(body->items[0], "a signature is four characters");
        const RClassLayout* layout = context.FindClassBySignature(std::uint32_t(signature));
        if (!layout) context.Fail(body->items[0], "no class template declares this signature");
        const RValue fields = BodyOf(body->items.size() == 2 ? &body->items[1] : nullptr, value.place);
        std::vector<std::uint8_t> bytes;
        context.EncodeFields(layout->fields, fields, "the class '" + layout->source->name + "'", bytes);
        PutEntry(out, 3, std::uint32_t(signature), std::string(), bytes);
        return;
    }
    const RClassLayout* layout = context.FindClass(name);
    if (!layout) context.Fail(value, "no class template named '" + name + "'");
    if (name.size() > 255) context.Fail(value, "the class name is longer than 255 bytes");
    std::vector<std::uint8_t> bytes;
    context.EncodeFields(layout->fields, BodyOf(body, value.place), "the class '" + name + "'", bytes);
    PutEntry(out, 2, layout->signature, name, bytes);
}

}  // namespace

void AddObjectEncoder(RResourceCompiler& compiler) { compiler.AddEncoder("object", EncodeObject); }

}  // namespace rescomp
