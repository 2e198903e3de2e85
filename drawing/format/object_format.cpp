// Component lists, section markers and dependencies of the text format.
#include "drawing/format/object_format.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/clone.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/image/image_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/format/object_header.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/seams.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/text/text_comp.h"

namespace seam {
ShowBusyFn ShowBusySlot = nullptr;
}  // namespace seam

void ShowBusy() {
    if (seam::ShowBusySlot) seam::ShowBusySlot(1);
}

namespace {

// Lines of the section-name search are read up to this length.
constexpr std::int32_t kSectionLineLength = 256;

// A path of fewer than 3 nodes is written but dropped by the reader.
bool LeftOutOnReading(GraphComp* c) {
    const std::uint16_t code = c->TypeCode();
    if (comptype::IsText(code)) {
        auto* text = dynamic_cast<TextComp*>(c);
        return text && text->Count() == 0;
    }
    return comptype::IsPathFamily(code) && !comptype::IsArc(code) && static_cast<PathComp*>(c)->NodeCount() < 3;
}

// Pre-order list of the components with a number, groups entered. Components
// the reader drops get none, so the numbers written are the numbers read.
void Number(GraphComp* first, std::vector<GraphComp*>& out) {
    for (GraphComp* c = first; c; c = c->next) {
        if (LeftOutOnReading(c)) continue;
        out.push_back(c);
        if (comptype::IsGroupFamily(c->TypeCode())) Number(static_cast<GroupComp*>(c)->firstChild, out);
    }
}

std::int32_t IndexOf(const std::vector<GraphComp*>& all, const GraphComp* c) {
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == c) return static_cast<std::int32_t>(i);
    return -1;
}

// A new, empty component for a header's type code; nil for a type this
// reader cannot build.
GraphComp* NewComponentFor(const GraphAttr& header) {
    const std::uint16_t code = comptype::WithoutStrokedBit(header.typeCode);
    switch (code) {
    case comptype::kPath:
        return new PathComp(0, nullptr, 0, nullptr, &header, nullptr);
    case comptype::kArc:
        return new ArcComp(&header);
    case comptype::kRect:
        return new RectComp(0, 0, 0, 0, &header, nullptr);
    case comptype::kStrokeDef:
        return new StrkDefComp(header);
    case comptype::kGroup:
        return new GroupComp(nullptr, &header, nullptr, false);
    case comptype::kLayer:
        return new Layer(nullptr, &header, nullptr, false);
    case comptype::kGroupEffect:
        return new GroupEffect(nullptr, &header, nullptr, false);
    case comptype::kImage: {
        auto* image = new ImageComp();
        image->attr.Assign(header);
        image->attr.typeCode = comptype::kImage;
        return image;
    }
    case comptype::kText:
        return new TextComp(nullptr, TextStyleRun{}, 0, &header, nullptr);
    case comptype::kClone: {
        auto* clone = new Clone(nullptr);
        clone->attr.Assign(header);
        clone->attr.typeCode = comptype::kClone;
        return clone;
    }
    default:
        return nullptr;
    }
}

// After its body: the component that goes into the list (the one read, a
// conversion of it, or nil when it is left out). Takes ownership.
GraphComp* Settle(GraphComp* c) {
    const std::uint16_t code = c->TypeCode();
    if (LeftOutOnReading(c)) {
        delete c;
        return nullptr;
    }
    if (comptype::WithoutStrokedBit(code) == comptype::kRect) {
        std::unique_ptr<PathComp> path = c->CvtPathComp();
        const std::uint16_t id = c->id;
        delete c;
        if (!path) RaiseError(kErrNoMemory, 0);
        path->id = id;
        return path.release();
    }
    return c;
}

}  // namespace

void WriteSectionName(RStream& stream, const char* name) {
    stream.WriteCString("%%");
    stream.WriteCString(name);
    stream.WriteCString("\n");
}

void ReadSectionName(RStream& stream, char* name, std::int32_t capacity) {
    if (capacity >= 0) name[0] = '\0';
    char line[kSectionLineLength + 1] = {};
    for (;;) {
        if (stream.AtEnd() || stream.HasError()) return;
        line[0] = '\0';
        stream.ReadUntil(line, kSectionLineLength, '\n');
        if (stream.HasError()) return;
        if (line[0] == '%' && line[1] == '%') {
            const std::size_t n = std::min<std::size_t>(std::strlen(line + 2), static_cast<std::size_t>(capacity));
            std::memcpy(name, line + 2, n);
            name[n] = '\0';
            return;
        }
        if (stream.AtEnd()) return;
    }
}

RStream& GraphComp::Write(RStream& stream) {
    attr.WriteHeader(stream);
    transform.Write(stream);
    TransformHandle base = GetBaseTransform();
    if (!base.Equals(transform) &&
        (attr.FillKind() == GraphAttr::kFillPattern || comptype::IsText(TypeCode()))) {
        stream.WriteCString("tP: ");
        base.Write(stream);
    }
    return stream;
}

RStream& GraphComp::Read(RStream& stream) {
    transform.Read(stream);
    next = nullptr;
    prev = nullptr;
    const char c = stream.SkipBlanks();
    if (c == 't') {
        char p = 0, colon = 0;
        stream.Read(&p, 1);
        const bool gotP = stream.LastCount() == 1;
        if (gotP && p == 'P') {
            stream.Read(&colon, 1);
            if (stream.LastCount() == 1 && colon == ':') {
                TransformHandle base;
                base.Read(stream);
                SetBaseTransform(base);
                return stream;
            }
            if (stream.LastCount() == 1) stream.Unread(colon);
        }
        if (gotP) stream.Unread(p);
        stream.Unread(c);
    } else if (c != 0) {
        stream.Unread(c);
    }
    SetBaseTransform(transform);
    return stream;
}

RStream& WriteCompList(RStream& stream, GraphComp* first) {
    std::int32_t counter = 0;
    for (GraphComp* c = first; c; c = c->next, ++counter) {
        if (comptype::IsPatternClass(c->TypeCode())) continue;
        if (counter == 10) {
            counter = 0;
            ShowBusy();
        }
        stream.WriteCString("+\n");
        c->Write(stream);
    }
    stream.WriteCString(".\n");
    return stream;
}

RStream& ReadComp(RStream& stream, GraphComp** head, bool select) {
    WordLimitScope limit(stream, kFormatWordLimit);
    gStrokeStore->missingStrokeReported = false;
    GraphComp** slot = head;
    GraphComp* previous = nullptr;
    GraphComp* current = nullptr;
    RGuarded(
        [&] {
            std::int32_t count = 0;
            char c = stream.SkipBlanks();
            while (c == '+') {
                if (++count % 10 == 0) ShowBusy();
                GraphAttr header;
                header.ReadHeader(stream);
                const std::uint16_t headerId = header.objectNumber;
                current = NewComponentFor(header);
                if (!current) {
                    AlertMsg("Unknown type `%s' at file pos:%ld", LastHeaderTypeWord(),
                             static_cast<long>(stream.Tell()));
                    RaiseError(kErrGeneral, 0);
                }
                current->Read(stream);
                if (stream.HasError()) {
                    AlertMsg("Read failed for %s", LastHeaderTypeWord());
                    RaiseError(kErrIO, 0);
                }
                GraphComp* settled = Settle(current);
                current = nullptr;
                if (settled) {
                    if (comptype::IsPathFamily(settled->TypeCode())) {
                        auto* path = static_cast<PathComp*>(settled);
                        if (!path->attr.StrokeMapping() && path->WidthCount() > 1) path->SetWidthProfile(0, nullptr);
                    }
                    if (headerId != 0) settled->id = headerId;
                    settled->Select(select);
                    settled->prev = previous;
                    settled->next = nullptr;
                    *slot = settled;
                    slot = &settled->next;
                    previous = settled;
                }
                c = stream.SkipBlanks();
            }
            if (c != '.') RaiseError(stream.AtEnd() ? kErrEndOfData : kErrGeneral, 0);
            *slot = nullptr;
            gStrokeStore->missingStrokeReported = false;
        },
        [&](RFailureFrame& frame) {
            delete current;
            *slot = nullptr;
            gStrokeStore->missingStrokeReported = false;
            RaiseError(frame.error, frame.message);
        });
    return stream;
}

GraphComp* ComponentByNumber(GraphComp* first, std::int32_t number) {
    std::vector<GraphComp*> all;
    Number(first, all);
    return number >= 0 && static_cast<std::size_t>(number) < all.size() ? all[static_cast<std::size_t>(number)]
                                                                        : nullptr;
}

RStream& WriteDependencies(RStream& stream, GraphComp** head) {
    stream.WriteCString("-\n");
    std::vector<GraphComp*> all;
    Number(*head, all);
    for (std::size_t i = 0; i < all.size(); ++i) {
        GraphComp* master = all[i];
        if (comptype::IsGroupFamily(master->TypeCode()) || !master->firstDependent) continue;
        std::vector<std::int32_t> numbers;
        std::size_t guard = 0;
        for (GraphComp* d = master->firstDependent; d && guard <= all.size(); d = d->NextDependent(), ++guard) {
            const std::int32_t n = IndexOf(all, d);
            if (n >= 0) numbers.push_back(n);
        }
        // Only dependents that are found are written, so "." always ends a line.
        if (numbers.empty()) continue;
        stream.WriteLong(static_cast<std::int32_t>(i));
        stream.WriteCString(">");
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            stream.WriteLong(numbers[k]);
            stream.WriteCString(k + 1 < numbers.size() ? "!" : ".");
        }
        stream.WriteCString("\n");
    }
    stream.WriteCString("-1\n.\n");
    return stream;
}

namespace {

// A dependent may take the master when it has none yet, is not the master
// and is not a master above it.
bool MayLink(GraphComp* master, GraphComp* dependent, std::size_t total) {
    if (master == dependent || dependent->GetMaster()) return false;
    std::size_t steps = 0;
    for (GraphComp* m = master; m && steps <= total; m = m->GetMaster(), ++steps)
        if (m == dependent) return false;
    return true;
}

}  // namespace

RStream& ReadDependencies(RStream& stream, GraphComp** head) {
    if (stream.AtEnd()) return stream;
    const char c = stream.SkipBlanks();
    if (c != '-') {
        if (c != 0) stream.Unread(c);
        return stream;
    }
    std::vector<GraphComp*> all;
    Number(*head, all);
    auto lookUp = [&](std::int32_t n) -> GraphComp* {
        return n >= 0 && static_cast<std::size_t>(n) < all.size() ? all[static_cast<std::size_t>(n)] : nullptr;
    };
    std::int32_t masterNumber = stream.ReadLong();
    stream.SkipBlanks();  // ">"
    if (masterNumber < 0) return stream;
    for (;;) {
        const std::int32_t dependentNumber = stream.ReadLong();
        const char after = stream.SkipBlanks();
        if (stream.HasError()) return stream;
        GraphComp* master = lookUp(masterNumber);
        GraphComp* dependent = lookUp(dependentNumber);
        if (master && dependent && MayLink(master, dependent, all.size()) && dependent->SetMaster(master)) {
            // Appended, so the master's dependents keep the order the line
            // gives them, which is the order they are written in: a document
            // read and saved again writes the same line.
            dependent->SetNextDependent(nullptr);
            if (!master->firstDependent) {
                master->firstDependent = dependent;
            } else {
                GraphComp* last = master->firstDependent;
                while (last->NextDependent()) last = last->NextDependent();
                last->SetNextDependent(dependent);
            }
            // A text read free is laid out along the path it now follows.
            if (comptype::IsText(dependent->TypeCode())) static_cast<TextComp*>(dependent)->FollowPath(nullptr, 0);
        }
        if (after == '.') {
            masterNumber = stream.ReadLong();
            if (masterNumber < 0 || stream.HasError()) return stream;
            stream.SkipBlanks();
        } else if (after != '!') {
            RaiseError(kErrGeneral, 0);
        }
    }
}
