// The text body of text objects: the layout flags, the path position, the
// style runs with their character codes, and each glyph's header and
// transform. The earlier form is read and discarded (the text stays empty).

#include <cstdint>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/format/object_format.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"

namespace {

// The word length the text body is read with.
constexpr std::int32_t kTextWordLimit = 20;
// What the earlier form may hold.
constexpr int kEarlierLineRest = 79;
// Counts steps of the loop in SkipEarlierForm, and a backslash with its next character is one
// step, so up to 12,000 characters can be consumed.
constexpr int kEarlierTextLimit = 6000;

// Does not return, so the checks in Read need no return after it.
[[noreturn]] void Malformed() { RaiseError(kErrGeneral, 0); }

// Consumes the rest of a line, four numbers with their punctuation and an optional text in
// parentheses, and keeps none of it.
void SkipEarlierForm(RStream& stream) {
    for (int n = 0; n < kEarlierLineRest; ++n) {
        const char c = stream.ReadChar();
        if (c == '\n' || c == 0 || stream.HasError()) break;
    }
    for (int i = 0; i < 4; ++i) {
        // SkipBlanks returns the next non-blank character and consumes it, so each call steps over
        // one mark. The third number needs two calls, for the ")" of the first pair and the "(" of
        // the second.
        stream.SkipBlanks();  // "(", ",", ")" and "(", ","
        if (i == 2) stream.SkipBlanks();
        stream.ReadDouble();
        if (stream.HasError()) return;
    }
    char c = stream.SkipBlanks();
    if (c == ')') c = stream.SkipBlanks();
    if (c != '(') {
        // The character read ahead belongs to what follows the text object, so it goes back; 0
        // stands for no character and is not put back.
        if (c != 0) stream.Unread(c);
        return;
    }
    for (int n = 0; n < kEarlierTextLimit; ++n) {
        char t = stream.ReadChar();
        if (stream.HasError() || t == 0 || t == ')') return;
        // The character after a backslash is dropped untested, so an escaped ")" does not end the
        // text.
        if (t == '\\') stream.ReadChar();
    }
}

}  // namespace

RStream& TextComp::Write(RStream& stream) {
    // Must run before the glyph loop below, which writes each child's own attributes.
    PushAttributesToChildren();
    GraphComp::Write(stream);
    stream.WriteCString("%(");
    stream.WriteULong(layoutFlags);
    stream.WriteCString(")\n(");
    for (int i = 0; i < 4; ++i) {
        stream.WriteLong(position[i]);
        stream.WriteCString(",");
    }
    stream.WriteDouble(pathOffset);
    stream.WriteCString(")\n");
    stream.WriteULong(static_cast<std::uint32_t>(runs_.Count()));
    stream.WriteCString("\n");
    for (std::int32_t r = 0; r < runs_.Count(); ++r) {
        const TextStyleRun& run = *runs_.EntryAt(r);
        // A run stores only its start, so it ends where the next begins, or at count_ for the
        // last: starts 0 and 5 with count_ 8 are written as lengths 5 and 3.
        const std::int32_t end = r + 1 < runs_.Count() ? runs_.EntryAt(r + 1)->start : count_;
        stream.WriteULong(static_cast<std::uint32_t>(end - run.start));
        stream.WriteCString(" ");
        run.Write(stream);
        for (std::int32_t i = run.start; i < end; ++i) {
            stream.WriteULong(static_cast<std::uint32_t>(Record(i).code));
            stream.WriteCString(" ");
        }
        stream.WriteCString("\n");
    }
    // No count is written for the glyphs. Read expects exactly count_ of them, so the chain must
    // hold one child for each character record.
    for (GraphComp* g = firstChild; g; g = g->next) {
        g->attr.WriteHeader(stream);
        g->transform.Write(stream);
    }
    return stream;
}

RStream& TextComp::Read(RStream& stream) {
    WordLimitScope limit(stream, kTextWordLimit);
    // The old glyphs and runs go first, so that an early return on a stream error does not leave
    // them mixed with new data.
    DeleteCompChain(&firstChild);
    runs_.Clear();
    count_ = 0;
    GraphComp::Read(stream);
    if (stream.HasError()) return stream;
    const char c = stream.SkipBlanks();
    // The "%" marks the current form. Without it the text stays empty, and the inserted entry
    // supplies the one run that a text must have.
    if (c != '%') {
        if (c != 0) SkipEarlierForm(stream);
        runs_.InsertEntries(0, 1);
        return stream;
    }
    stream.SkipBlanks();  // "("
    layoutFlags = static_cast<std::uint16_t>(stream.ReadULong());
    stream.SkipBlanks();  // ")"
    stream.SkipBlanks();  // "("
    for (int i = 0; i < 4; ++i) {
        if (i > 0) stream.SkipBlanks();  // ","
        position[i] = stream.ReadLong();
    }
    stream.SkipBlanks();  // ","
    pathOffset = stream.ReadDouble();
    stream.SkipBlanks();  // ")"
    const std::uint32_t runCount = stream.ReadULong();
    if (stream.HasError()) return stream;
    // A text has one run at least; each further run starts after the one
    // before it, and no run of a text starts past 65,535.
    if (runCount == 0 || runCount > static_cast<std::uint32_t>(kMaxCharacters) + 1) Malformed();
    for (std::uint32_t r = 0; r < runCount; ++r) {
        const std::uint32_t k = stream.ReadULong();
        if (stream.HasError()) return stream;
        // Compared with the room that is left, because the sum count_ + k could wrap for a very
        // large k.
        if (k > static_cast<std::uint32_t>(kMaxCharacters - count_)) Malformed();
        // Rejects an empty run that is followed by another: with lengths 0 and 3 the second would
        // also start at 0. An empty last run passes.
        if (r > 0 && runs_.EntryAt(static_cast<std::int32_t>(r) - 1)->start >= count_) Malformed();
        TextStyleRun* run = runs_.InsertEntries(static_cast<std::int32_t>(r), 1);
        run->Read(stream);
        run->start = static_cast<std::uint16_t>(count_);
        // Room for the whole run is made at once, but count_ advances with each code, so after an
        // early return it covers only records that were filled.
        ResizeRecords(count_ + static_cast<std::int32_t>(k));
        for (std::uint32_t i = 0; i < k; ++i) {
            const std::uint32_t code = stream.ReadULong();
            if (stream.HasError()) return stream;
            TextCharRecord& rec = records_[static_cast<std::size_t>(count_)];
            rec = TextCharRecord{};
            rec.code = static_cast<std::int32_t>(code);
            ++count_;
        }
    }
    for (std::int32_t i = 0; i < count_; ++i) {
        // One header and transform belongs to each character, so data that ends here is an error
        // and not a shorter text.
        if (stream.AtEnd()) Malformed();  // glyph headers missing
        GraphAttr header;
        header.ReadHeader(stream);
        TransformHandle glyphTransform;
        glyphTransform.Read(stream);
        if (stream.HasError()) Malformed();
        header.typeCode = header.StrokeMapping() ? comptype::kStrokedPath : comptype::kPath;
        AppendReadGlyph(header, glyphTransform);
    }
    // Both calls take a first and a last index; for an empty text the last would be -1, so they
    // are skipped.
    if (count_ > 0) {
        RebuildGlyphs(0, count_ - 1);
        std::int32_t first = 0, last = count_ - 1;
        Layout(first, last);
    }
    return stream;
}
