// The text form of an applied Flexbone stroke's mapping, the section after the
// stroke's name in an object header ("sw:" … "mapdefn:").
#include <cstring>

#include "core/stream.h"
#include "drawing/format/object_header.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/map_defn.h"

// Writes and reads a stroke mapping as a run of keyword sections in fixed order: the point, the
// anchors, twist, shape and a closing word. The writer leaves out absent anchors and near-zero
// numbers, and the reader gives each section it does not meet a default, so the order here must
// match the tests in the reader.
void MapDefn::Write(RStream& stream) const {
    stream.WriteCString("sw:");
    stream.WriteNewLine();
    stream.WriteFloat(swPoint.x);
    stream.WriteCString(",");
    stream.WriteFloat(swPoint.y);
    stream.WriteNewLine();
    if (anchors) {
        stream.WriteCString("swanchor:");
        stream.WriteNewLine();
        anchors->Write(stream);
    }
    if (!IsFuzzyZero(twist, gFuzzy5e10)) {
        stream.WriteCString("twist: ");
        stream.WriteFloat(twist);
    }
    if (!IsFuzzyZero(shape, gFuzzy5e10)) {
        stream.WriteCString("shape: ");
        stream.WriteFloat(shape);
    }
    stream.WriteCString("mapdefn:");
    stream.WriteNewLine();
}

// One word is always read ahead: a section that matches consumes its values and fetches the next
// word, while one that does not leaves the word for the next test.
void MapDefn::Read(RStream& stream) {
    WordLimitScope limit(stream, kFormatWordLimit);
    nestingDepth = 0;
    char word[kFormatWordLimit + 4] = {};
    stream.ReadWord(word, sizeof(word));
    if (std::strcmp(word, "sw:") == 0) {
        swPoint.x = static_cast<float>(stream.ReadDouble());
        // Takes the comma between the coordinates.
        stream.ReadChar();
        swPoint.y = static_cast<float>(stream.ReadDouble());
        stream.ReadWord(word, sizeof(word));
    } else {
        // The word already read stays in the buffer, since it may be "swanchor:" or a later
        // keyword.
        swPoint = gNoPoint;
    }
    anchors.reset();
    if (std::strcmp(word, "swanchor:") == 0) {
        auto list = std::make_unique<AnchorList>();
        list->Read(stream);
        anchors = std::move(list);
        stream.ReadWord(word, sizeof(word));
    }
    twist = 0.0f;
    if (std::strcmp(word, "twist:") == 0) {
        twist = static_cast<float>(stream.ReadDouble());
        stream.ReadWord(word, sizeof(word));
    }
    shape = 0.0f;
    if (std::strcmp(word, "shape:") == 0) {
        shape = static_cast<float>(stream.ReadDouble());
        stream.ReadWord(word, sizeof(word));
    }
    // The last word ends the section ("mapdefn:") and is not compared.
    while ((stream.Flags() & (RStream::kEndOfData | RStream::kError)) == 0) {
        // Skips blanks, digits and minus signs after the closing word; from " -12 x" only "x" is
        // put back for the next reader.
        const char c = stream.ReadChar();
        if (stream.AtEnd()) break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-' || (c >= '0' && c <= '9')) continue;
        stream.Unread(c);
        break;
    }
}
