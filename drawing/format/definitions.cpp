// The LOCALDEF section, the definitions each component writes ahead of
// itself, the store resolver behind object headers and the stroke lookup.
#include "drawing/format/definitions.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/pat_def.h"
#include "drawing/format/object_format.h"
#include "drawing/format/object_header.h"
#include "drawing/format/stroke_file.h"
#include "drawing/seams.h"
#include "drawing/model/strk_def_comp.h"

namespace seam {
// The stroke files are read from program start.
LoadStrokeFromFileFn LoadStrokeFromFileSlot = &LoadStrokeFromFile;
}  // namespace seam

namespace {

std::vector<std::unique_ptr<GradDef>>& AnonymousGradients() {
    static std::vector<std::unique_ptr<GradDef>> kept;
    return kept;
}

std::vector<std::unique_ptr<PatDef>>& StorelessPatterns() {
    static std::vector<std::unique_ptr<PatDef>> kept;
    return kept;
}

// A gradient that travels as a "+Grad" definition: named ones only (the
// anonymous ones are written inline with their objects).
void WriteGradientDefinition(RStream& stream, GradDef* gradient) {
    if (!gradient || gradient->IsAnonymous() || gradient->IsWritten()) return;
    gradient->MarkWritten();
    stream.WriteCString("+Grad\n");
    gradient->Write(stream);
}

void WritePatternDefinition(RStream& stream, PatDef* pattern, DocumentId document) {
    if (!pattern || pattern->IsWritten()) return;
    // The art's own definitions first; marked before its art is visited, so
    // art filled with its own pattern cannot recurse without end.
    pattern->MarkWritten();
    if (GroupComp* art = pattern->Art()) art->WriteDefinitions(stream, document);
    stream.WriteCString("+Pat\n");
    pattern->Write(stream);
}

void WriteStrokeDefinition(RStream& stream, StrkDefComp* definition, DocumentId document) {
    if (!definition || definition->IsWritten()) return;
    // Marked before its art is visited, so art that uses its own stroke
    // cannot recurse without end.
    definition->MarkWritten();
    if (GroupComp* art = definition->Art()) art->WriteDefinitions(stream, document);
    stream.WriteCString("+StrkDef\n");
    definition->Write(stream);
}

class StoreDefinitionResolver final : public DefinitionResolver {
  public:
    const char* GradientName(const GradDef& gradient) const override { return gradient.GetName(); }
    const char* PatternName(const PatDef& pattern) const override { return pattern.GetName(); }
    const char* StrokeName(const StrkDefComp& stroke) const override { return stroke.GetName(); }
    void WriteGradient(RStream& stream, const GradDef& gradient) override { gradient.Write(stream); }
    GradDef* ReadGradient(RStream& stream) override {
        auto gradient = std::make_unique<GradDef>();
        // A damaged inline gradient leaves the stream out of step with the object.
        if (!gradient->Read(stream)) RaiseError(kErrGeneral, 0);
        return KeepAnonymousGradient(std::move(gradient));
    }
    GradDef* FindGradient(const char* name) override {
        return gGradientStore ? gGradientStore->FindGradDef(name, 0) : nullptr;
    }
    PatDef* FindPattern(const char* name) override {
        return gPatternStore ? gPatternStore->FindPatDef(name, 0) : nullptr;
    }
    StrkDefComp* LoadStroke(const char* name) override {
        return LoadStrokeFile(*gStrokeStore, name, nullptr);
    }
};

StoreDefinitionResolver gStoreResolver;

// The entry's keyword: the rest of the line after "+", cut to fit the buffer.
constexpr std::int32_t kEntryKeywordSize = 82;

void ReadKeyword(RStream& stream, char* keyword, std::int32_t size) {
    keyword[0] = '\0';
    stream.ReadUntil(keyword, size - 1, '\n');
    // A CR before the line feed belongs to the line end, not to the keyword.
    std::size_t n = std::strlen(keyword);
    while (n > 0 && (keyword[n - 1] == '\r' || keyword[n - 1] == ' ' || keyword[n - 1] == '\t'))
        keyword[--n] = '\0';
}

void ReadGradientEntry(RStream& stream, DocumentId document) {
    auto gradient = std::make_unique<GradDef>();
    if (!gradient->Read(stream) || stream.HasError()) {
        AlertMsg("error");
        RaiseError(kErrGeneral, 0);
    }
    gradient->owner = document;
    // A second definition of the name for the document is dropped; the
    // objects find the first by name.
    if (gGradientStore) gGradientStore->Add(std::move(gradient));
}

void ReadPatternEntry(RStream& stream, DocumentId document) {
    GraphAttr header;
    header.ReadHeader(stream);
    if (header.typeCode != comptype::kPatternDef) {
        AlertMsg("error");
        RaiseError(kErrGeneral, 0);
    }
    auto pattern = std::make_unique<PatDef>(header);
    pattern->Read(stream);
    if (stream.HasError()) RaiseError(kErrIO, 0);
    // Another entry or the section's "." follows every entry: anything else
    // (the end of the data too) means the body was not what it claimed.
    const char next = stream.SkipBlanks();
    if (next != 0) stream.Unread(next);
    if (next != '+' && next != '.') {
        AlertMsg("error");
        RaiseError(kErrGeneral, 0);
    }
    pattern->owner = document;
    // A second definition of the name for the document is dropped; the
    // objects find the first by name.
    if (gPatternStore) gPatternStore->Add(std::unique_ptr<NamedDef>(pattern.release()));
}

void ReadStrokeEntry(RStream& stream, DocumentId document) {
    GraphAttr header;
    header.ReadHeader(stream);
    if (comptype::WithoutStrokedBit(header.typeCode) != comptype::kStrokeDef) {
        AlertMsg("error");
        RaiseError(kErrGeneral, 0);
    }
    auto definition = std::make_unique<StrkDefComp>(header);
    definition->Read(stream);
    if (stream.HasError()) RaiseError(kErrIO, 0);
    NamedDef* stored = gStrokeStore->FindName(definition->GetName(), document);
    StrkDefComp* same = AsStrokeDefinition(stored);
    if (same && same->owner == document && same->SameDefinition(*definition)) return;
    definition->owner = document;
    gStrokeStore->Add(std::unique_ptr<NamedDef>(definition.release()));
}

}  // namespace

DefinitionResolver* gDefinitionResolver = &gStoreResolver;

GradDef* KeepAnonymousGradient(std::unique_ptr<GradDef> gradient) {
    if (!gradient) return nullptr;
    gReleaseStorelessGradients = &FreeAnonymousGradients;
    AnonymousGradients().push_back(std::move(gradient));
    return AnonymousGradients().back().get();
}

void FreeAnonymousGradients() {
    std::vector<std::unique_ptr<GradDef>> kept;
    kept.swap(AnonymousGradients());  // the list's own storage goes too
    std::vector<std::unique_ptr<PatDef>> patterns;
    patterns.swap(StorelessPatterns());
}

PatDef* KeepStorelessPattern(std::unique_ptr<PatDef> pattern) {
    if (!pattern) return nullptr;
    gReleaseStorelessGradients = &FreeAnonymousGradients;
    StorelessPatterns().push_back(std::move(pattern));
    return StorelessPatterns().back().get();
}

PatDef* ResolveReadPattern(std::unique_ptr<PatDef> pattern) {
    if (!pattern) return nullptr;
    if (gPatternStore && pattern->GetName())
        if (PatDef* stored = gPatternStore->FindPatDef(pattern->GetName(), 0)) return stored;
    return KeepStorelessPattern(std::move(pattern));
}

RStream& GraphComp::WriteDefinitions(RStream& stream, DocumentId document) {
    if (attr.FillKind() == GraphAttr::kFillGradient) WriteGradientDefinition(stream, attr.fill.gradient);
    if (attr.StrokeKind() == GraphAttr::kStrokeGradient)
        WriteGradientDefinition(stream, attr.stroke.gradient);
    if (attr.FillKind() == GraphAttr::kFillPattern) WritePatternDefinition(stream, attr.fill.pattern, document);
    if (const MapDefn* mapping = attr.StrokeMapping())
        WriteStrokeDefinition(stream, mapping->strokeDef, document);
    return stream;
}

void GraphComp::MarkDefinitions(DocumentId) {
    auto mark = [](GradDef* g) {
        if (g && !g->IsAnonymous()) g->MarkWritten();
    };
    if (attr.FillKind() == GraphAttr::kFillGradient) mark(attr.fill.gradient);
    if (attr.StrokeKind() == GraphAttr::kStrokeGradient) mark(attr.stroke.gradient);
    if (attr.FillKind() == GraphAttr::kFillPattern && attr.fill.pattern) attr.fill.pattern->MarkWritten();
    if (const MapDefn* mapping = attr.StrokeMapping()) mapping->strokeDef->MarkWritten();
}

RStream& GroupComp::WriteDefinitions(RStream& stream, DocumentId document) {
    GraphComp::WriteDefinitions(stream, document);
    std::int32_t counter = 0;
    for (GraphComp* c = firstChild; c; c = c->next) {
        if (++counter % 10 == 0) ShowBusy();
        c->WriteDefinitions(stream, document);
    }
    return stream;
}

void GroupComp::MarkDefinitions(DocumentId document) {
    GraphComp::MarkDefinitions(document);
    for (GraphComp* c = firstChild; c; c = c->next)
        c->MarkDefinitions(document);
}

RStream& StrkDefComp::WriteDefinitions(RStream& stream, DocumentId document) {
    GraphComp::WriteDefinitions(stream, document);
    if (art_) art_->WriteDefinitions(stream, document);
    return stream;
}

void StrkDefComp::MarkDefinitions(DocumentId document) {
    GraphComp::MarkDefinitions(document);
    if (art_) art_->MarkDefinitions(document);
}

RStream& WriteListDefinitions(RStream& stream, GraphComp* first, DocumentId document) {
    ClearAllDefinitionMarks();
    std::int32_t counter = 0;
    for (GraphComp* c = first; c; c = c->next) {
        if (++counter % 10 == 0) ShowBusy();
        c->WriteDefinitions(stream, document);
    }
    stream.WriteCString(".\n");
    return stream;
}

RStream& ReadDefinitionLibrary(RStream& stream, std::int32_t, DocumentId document) {
    WordLimitScope limit(stream, kFormatWordLimit);
    char c = stream.SkipBlanks();
    std::int32_t count = 0;
    while (c == '+') {
        if (++count % 10 == 0) ShowBusy();
        char keyword[kEntryKeywordSize];
        ReadKeyword(stream, keyword, sizeof keyword);
        if (StringCompareNoCase(keyword, "Grad") == 0) {
            ReadGradientEntry(stream, document);
        } else if (StringCompareNoCase(keyword, "Pat") == 0) {
            ReadPatternEntry(stream, document);
        } else if (StringCompareNoCase(keyword, "StrkDef") == 0) {
            ReadStrokeEntry(stream, document);
        } else {
            // The body cannot be skipped, so the read fails rather than misread.
            AlertMsg("error");
            RaiseError(kErrGeneral, 0);
        }
        c = stream.SkipBlanks();
    }
    if (c != 0) stream.Unread(c);
    return stream;
}

StrkDefComp* LoadStrokeFile(StrokeStore& store, const char* name, const char* path) {
    if (!name) return nullptr;
    const DocumentId document = seam::CurrentDocumentId();
    std::string key = name;
    StrkDefComp* clashing = nullptr;
    while (StrkDefComp* found = AsStrokeDefinition(store.FindName(key.c_str(), document))) {
        if (!path) return found;
        if (found->FileName() && std::strcmp(found->FileName(), path) == 0) return found;
        clashing = found;
        key.insert(key.begin(), '_');
    }
    return seam::LoadStrokeFromFileSlot ? seam::LoadStrokeFromFileSlot(store, name, path, clashing) : nullptr;
}
