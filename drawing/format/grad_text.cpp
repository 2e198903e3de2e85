// The text form of a gradient definition ("%G"): the one reader and writer
// behind the LOCALDEF section, the inline gradients of object headers and the
// gradient library file.
#include <cstring>
#include <new>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "core/stream.h"
#include "drawing/format/object_header.h"
#include "drawing/model/grad_def.h"

namespace {

// The name between "{" and "}" after blanks; no name when the next non-blank
// is not "{". Names are bounded by kMaxNameLength; a longer one, or one
// holding a NUL byte or a line end, raises -1.
bool ReadGradientName(RStream& stream, std::unique_ptr<char[]>& name) {
    name.reset();
    const char c = stream.SkipBlanks();
    if (stream.AtEnd()) return true;
    if (c != '{') {
        stream.Unread(c);
        return true;
    }
    char buffer[GradDef::kMaxNameLength + 1] = {};
    std::int32_t length = 0;
    for (;;) {
        const char ch = stream.ReadChar();
        if (stream.AtEnd() || stream.HasError()) return false;
        if (ch == '}') break;
        // A NUL would cut the name short at the next save, and a line end
        // would keep the objects from naming the gradient in their headers.
        if (ch == '\0' || ch == '\r' || ch == '\n' || length == GradDef::kMaxNameLength) RaiseError(kErrGeneral, 0);
        buffer[length++] = ch;
    }
    buffer[length] = '\0';
    bool ok = true;
    name = CopyCText(buffer, ok);
    if (!ok) RaiseError(kErrNoMemory, 0);  // a name that cannot be kept is a failed read, not a bad entry
    return true;
}

}  // namespace

void GradDef::Write(RStream& stream) const {
    stream.WriteCString("%G ");
    if (name_) {
        stream.WriteCString("{");
        stream.WriteCString(name_.get());
        stream.WriteCString("} ");
    }
    const bool usable = Stops() >= 2 && colors_ && positions_;
    if (!usable) {
        stream.WriteCString("?");
        return;
    }
    stream.WriteCString(count_ >= 2 ? "L" : "P");
    const std::int32_t n = Stops();
    stream.WriteLong(n);
    stream.WriteCString("\n");
    for (std::int32_t i = 0; i < n; ++i) colors_[i].Write(stream);
    stream.WriteCString("\n");
    for (std::int32_t i = 0; i < n; ++i) {
        stream.WriteFloat(positions_[i].position);
        stream.WriteCString("\n");
        stream.WriteFloat(positions_[i].midpoint);
        stream.WriteCString("\n");
    }
}

bool GradDef::Read(RStream& stream) {
    WordLimitScope limit(stream, kFormatWordLimit);

    Reset();
    char word[kFormatWordLimit + 4] = {};
    stream.ReadWord(word, sizeof word);
    if (std::strcmp(word, "%G") != 0) return false;
    if (!ReadGradientName(stream, name_)) return false;
    const char kind = stream.SkipBlanks();
    if (kind == '?' && !stream.AtEnd()) return true;  // written without usable stops
    if (stream.AtEnd() || (kind != 'L' && kind != 'P')) return false;

    // The count is not trusted: the stops grow as they are read, and a stop
    // that is not there ends the read with no stops.
    std::vector<PaintColor> colors;
    std::vector<GradientStop> positions;
    bool complete = false;
    const std::int32_t error = RTryCatch([&] {
        const std::int32_t count = stream.ReadLong();
        if (count < 2 || stream.HasError()) return;
        for (std::int32_t i = 0; i < count; ++i) {
            const char c = stream.SkipBlanks();
            if (stream.AtEnd()) return;
            stream.Unread(c);
            if (c != '<') return;
            PaintColor color;
            color.Read(stream);
            if (stream.HasError()) return;
            colors.push_back(color);
        }
        for (std::int32_t i = 0; i < count; ++i) {
            if (stream.AtEnd()) return;
            GradientStop stop;
            stop.position = static_cast<float>(stream.ReadDouble());
            if (stream.HasError() || stream.AtEnd()) return;
            stop.midpoint = static_cast<float>(stream.ReadDouble());
            if (stream.HasError()) return;
            positions.push_back(stop);
        }
        complete = true;
    });
    // Bad text or a stream failure leaves no stops; memory running out is no
    // fault of the text and goes on to the caller, which would otherwise take
    // the entry for a damaged one.
    if (error == kErrNoMemory) RaiseError(error, 0);
    if (!complete || stream.HasError()) return false;

    const auto n = static_cast<std::int32_t>(colors.size());
    std::unique_ptr<PaintColor[]> colorArray(new PaintColor[colors.size()]);
    std::unique_ptr<GradientStop[]> positionArray(new GradientStop[positions.size()]);
    for (std::int32_t i = 0; i < n; ++i) {
        colorArray[i] = colors[static_cast<std::size_t>(i)];
        positionArray[i] = positions[static_cast<std::size_t>(i)];
    }
    SetStops(kind == 'P' ? 1 : 0, n, std::move(colorArray), std::move(positionArray));
    return true;
}
