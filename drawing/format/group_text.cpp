// The text bodies of groups, layers and clipping groups.
#include "core/stream.h"
#include "drawing/model/group_comp.h"
#include "drawing/format/object_format.h"
#include "drawing/format/object_header.h"
#include "drawing/seams.h"

namespace {

// A group body may hold many components: the busy cursor shown while they
// are read or written is ended with the body, unless a tool operation that
// was already running owns it.
class BusyEnded {
public:
    BusyEnded() : toolBusy_(seam::ToolOperationInProgress()) {}
    ~BusyEnded() {
        if (!toolBusy_) seam::EndBusy();
    }
    BusyEnded(const BusyEnded&) = delete;
    BusyEnded& operator=(const BusyEnded&) = delete;

private:
    bool toolBusy_;
};

}  // namespace

RStream& GroupComp::Write(RStream& stream) {
    BusyEnded busy;
    GraphComp::Write(stream);
    if (name_ && name_[0]) {
        // Names are written whole; the reader takes up to 255 characters.
        stream.WriteCString("* {");
        stream.WriteCString(name_.get());
        stream.WriteCString("}\n");
    }
    return WriteCompList(stream, firstChild);
}

RStream& GroupComp::Read(RStream& stream) {
    GraphComp::Read(stream);
    if (stream.HasError()) return stream;
    const char c = stream.SkipBlanks();
    if (c == '*') {
        std::unique_ptr<char[]> name;
        ReadBracedName(stream, name);
        if (name) name_ = std::move(name);
    } else if (c != 0) {
        stream.Unread(c);
    }
    DeleteCompChain(&firstChild);
    {
        BusyEnded busy;
        ReadComp(stream, &firstChild, true);
    }
    for (GraphComp* child = firstChild; child; child = child->next) child->Select(false);
    return stream;
}

namespace {

std::int32_t ModeCode(std::uint16_t mode) {
    switch (mode) {
    case Layer::kViewMode:
        return 0;
    case Layer::kFullPreview:
        return 1;
    case Layer::kWireFrame:
        return 2;
    case Layer::kWireFrameNoStrokes:
        return 3;
    default:
        return mode;
    }
}

}  // namespace

RStream& Layer::Write(RStream& stream) {
    GroupComp::Write(stream);
    stream.WriteLong(editable ? 1 : 0);
    stream.WriteCString(" ");
    stream.WriteLong(visible ? 1 : 0);
    stream.WriteCString("\n");
    stream.WriteULong(highlightColor);
    stream.WriteCString(" ");
    stream.WriteLong(ModeCode(displayMode));
    stream.WriteCString("\n");
    return stream;
}

RStream& Layer::Read(RStream& stream) {
    GroupComp::Read(stream);
    editable = stream.ReadLong() != 0 ? 1 : 0;
    visible = stream.ReadLong() != 0 ? 1 : 0;
    highlightColor = stream.ReadULong();
    const std::int32_t code = stream.ReadLong();
    static constexpr std::uint16_t kModes[] = {kViewMode, kFullPreview, kWireFrame, kWireFrameNoStrokes};
    if (code >= 0 && code <= 3) displayMode = kModes[code];
    return stream;
}
