// The text body of a stroke definition box, after the rectangle's: name,
// mode and aspect, the frame transform, the engine's width and parameter,
// the hash flag and the example art.
#include <cstring>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "core/stream.h"
#include "drawing/format/object_header.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"

namespace {

constexpr float kMinParameter = 0.01f;
constexpr float kMaxParameter = 100.0f;
constexpr float kMaxWidth = 100.0f;
// What a body without the at-sign line stands for (clamped to kMinParameter).
constexpr float kParameterWithoutLine = 0.0001f;
constexpr std::int32_t kBodyFractionDigits = 8;

// A name read in the older single-word form may hold a "}", which would end
// the braced form early and leave the rest of the body unreadable. Such a
// name is written as the word it was read from.
bool NeedsWordForm(const char* name) {
    if (!name || !std::strchr(name, '}') || name[0] == '{') return false;
    const std::size_t n = std::strlen(name);
    if (n > static_cast<std::size_t>(kStrokeNameWordLimit)) return false;
    for (const char* p = name; *p; ++p)
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') return false;
    return true;
}

}  // namespace

RStream& StrkDefComp::Write(RStream& stream) {
    RectComp::Write(stream);
    FractionDigitsScope digits(stream, kBodyFractionDigits);
    if (NeedsWordForm(name_.get())) {
        stream.WriteCString(name_.get());
        stream.WriteCString(" ");
    } else {
        // The braced form ends at the first "}": a name holding one that the
        // word form cannot carry either is written up to it, so the body reads.
        stream.WriteCString("{");
        if (name_) {
            const char* end = std::strchr(name_.get(), '}');
            const std::string kept(name_.get(), end ? static_cast<std::size_t>(end - name_.get()) : std::strlen(name_.get()));
            stream.WriteCString(kept.c_str());
        }
        stream.WriteCString("} ");
    }
    stream.WriteLong(mode);
    stream.WriteCString(" ");
    stream.WriteFloat(aspect);
    stream.WriteCString("\n");
    frameTransform.Write(stream);
    // Left out only when reading would give the same values without it: a
    // width outside 0..100 (read as 10) and a parameter of at most 0.01. The
    // ends 0 and 100 are kept by the reader, so their line is written.
    const bool defaultLine = (width < 0.0f || width > kMaxWidth) && parameter <= kMinParameter;
    if (!defaultLine) {
        stream.WriteCString("@");
        stream.WriteFloat(width);
        stream.WriteCString(" ");
        stream.WriteFloat(parameter);
        stream.WriteCString("\n");
    }
    if (hashFlag == 0) stream.WriteCString("#");
    if (art_) {
        stream.WriteCString("+\n");
        art_->Write(stream);
    } else {
        stream.WriteCString(".\n");
    }
    return stream;
}

RStream& StrkDefComp::Read(RStream& stream) {
    RectComp::Read(stream);
    RectComp::ComputeBounds();
    GraphAttr defaults = GraphAttr::NoFill();
    defaults.typeCode = comptype::kStrokeDef;
    attr.Assign(defaults);
    attr.typeCode = comptype::kStrokeDef;
    parameterTable.reset();
    parameterCount = 0;
    parameterAux = nullptr;
    DeleteArt();
    WordLimitScope limit(stream, kStrokeNameWordLimit);

    name_.reset();
    char c = stream.SkipBlanks();
    if (c != 0) stream.Unread(c);
    if (c == '{') {
        ReadBracedName(stream, name_);
    } else {
        char word[kStrokeNameWordLimit + 1] = {};
        stream.ReadWord(word, sizeof(word));
        if (std::strcmp(word, "%V2") != 0 && std::strcmp(word, "$") != 0) {
            bool ok = true;
            name_ = CopyCText(word, ok);
            // A name that cannot be kept fails the read: written back, the box would lose it.
            if (!ok) RaiseError(kErrNoMemory, 0);
        }
    }

    mode = stream.ReadLong();
    aspect = static_cast<float>(stream.ReadDouble());
    aspectAsRead = aspect;
    frameTransform.Read(stream);

    c = stream.SkipBlanks();
    if (c == '@') {
        width = static_cast<float>(stream.ReadDouble());
        parameter = static_cast<float>(stream.ReadDouble());
        c = stream.SkipBlanks();
    } else {
        width = kDefaultWidth;
        parameter = kParameterWithoutLine;
    }
    // Written as a range test so that NaN is out of range too.
    if (!(width >= 0.0f && width <= kMaxWidth)) width = kDefaultWidth;
    if (!(parameter >= kMinParameter && parameter <= kMaxParameter)) parameter = kMinParameter;

    if (c == '#') {
        hashFlag = 0;
        c = stream.SkipBlanks();
    } else {
        hashFlag = 1;
    }

    if (c == '+') {
        GraphAttr header;
        header.ReadHeader(stream);
        if (comptype::WithoutStrokedBit(header.typeCode) != comptype::kGroup) AlertMsg("StrkDefComp read failed");
        header.typeCode = comptype::kGroup;
        art_ = new GroupComp(nullptr, &header, nullptr, false);
        art_->Read(stream);
    }
    return stream;
}
