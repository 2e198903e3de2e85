#include "editing/document/doc_info.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/stream.h"
#include "drawing/format/definitions.h"
#include "drawing/format/object_format.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "editing/document/doc_undo.h"
#include "editing/document/document_seams.h"
#include "editing/document/paper.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"

namespace {

// Longest section keyword and settings key compared; longer ones are cut.
constexpr std::int32_t kSectionKeywordLength = 80;
constexpr std::int32_t kSettingsKeyLength = 20;
// The fraction digits of the settings' sizes.
constexpr std::int32_t kSizeFractionDigits = 8;

std::int32_t OptionInt(const char* key) { return static_cast<std::int32_t>(seam::OptionValue(key)); }

bool SameWord(const char* a, const char* b) { return StringCompareNoCase(a, b) == 0; }

// A copy of the text with its terminator and one more byte for the mark;
// nil when the memory cannot be had.
std::unique_ptr<char[]> CopyName(const char* text) {
    const std::size_t n = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
    if (copy) std::memcpy(copy.get(), text, n + 1);
    return copy;
}

// The most fraction digits tried for a size's text.
constexpr std::int32_t kMostSizeDigits = 24;

// The text the stream's decimal writer gives for the value with that many
// fraction digits (raised by a unit of its last digit where truncation alone
// would read back smaller).
std::string SizeText(double value, std::int32_t digits) {
    RMemoryStream text;
    FractionDigitsScope scope(text, digits);
    text.WriteDoubleAccepted(value, [value](double read) { return read == value; });
    return text.Text();
}

bool ReadsBackAs(const std::string& text, double value) {
    RMemoryStream in(text.c_str());
    return in.ReadDouble() == value;
}

// The size as the shortest text of the decimal writer that reads back as
// the same double ("612", "595.44"), so that a document read and saved
// again never drifts; a value no text reads back as (too large, not a
// number) is written with the stream's usual digits.
void WriteSize(RStream& stream, double value) {
    for (std::int32_t digits = 0; digits <= kMostSizeDigits; ++digits) {
        const std::string text = SizeText(value, digits);
        if (ReadsBackAs(text, value)) {
            stream.WriteCString(text.c_str());
            return;
        }
    }
    stream.WriteCString(SizeText(value, kSizeFractionDigits).c_str());
}

// Reads a chain and appends it to the one in head: a file that holds the
// list twice keeps both, and nothing read is lost when a body fails (the
// chain read so far is appended before the failure goes on).
void ReadChainInto(RStream& stream, GraphComp** head, bool select) {
    GraphComp* read = nullptr;
    auto append = [&] {
        if (!read) return;
        GraphComp** slot = head;
        GraphComp* previous = nullptr;
        while (*slot) {
            previous = *slot;
            slot = &(*slot)->next;
        }
        *slot = read;
        read->prev = previous;
        read = nullptr;
    };
    RGuarded([&] { ReadComp(stream, &read, select); },
             [&](RFailureFrame& frame) {
                 append();
                 RaiseError(frame.error, frame.message);
             });
    append();
}

// The current view deselects everything; when it shows the document, its
// handle on the list first takes the chain just read.
void DeselectInCurrentView(DocInfo& document) {
    TEditingView* view = gEditingView;
    if (view->CurrentDocInfo() == &document && view->objects.head) view->objects = CompList(view->objects.head);
    view->SelectAll(false);
}

}  // namespace

DocInfo::DocInfo(const char* newName, bool defaultLayer) {
    InitDefaults();
    if (newName) name_ = CopyName(newName);
    if (defaultLayer) {
        auto* layer = new Layer(nullptr, nullptr, nullptr, false);
        layer->SetName("Layer 1");
        layer->editable = 1;
        layer->visible = 1;
        layer->reserved = 0;
        layer->highlightColor = 255;
        layer->displayMode = Layer::kViewMode;
        objects = layer;
    }
}

DocInfo::DocInfo(std::int32_t untitledNumber) {
    InitDefaults();
    name_ = CopyName("");
    nameMark_ = static_cast<std::uint8_t>(untitledNumber & 0xFF);
}

DocInfo::~DocInfo() { Clear(); }

void DocInfo::InitDefaults() {
    owner = nullptr;
    kind = kDrawing;
    objects = nullptr;
    orientation = OptionInt("PaperOrientation");
    const std::int32_t type = OptionInt("PaperType");
    if (type != kUserPaperSize) {
        SetPaperType(type);
    } else {
        SetPaperSize(kUserPaperSize, seam::OptionValue("PaperW"), seam::OptionValue("PaperH"));
    }
    modified = 0;
    FreeUndoList();
    undoList = NewDocumentUndoList(OptionInt("Undolevel"));
    strokePageParameters.clear();
    strokePageCount = 0;
    currentStrokePage = 0;
}

// ---- Paper ----

void DocInfo::SetOrientation(std::int32_t newOrientation) {
    if (newOrientation != 0 && newOrientation != 1) {
        AlertMsg("Invalid orientation.");
        return;
    }
    orientation = newOrientation;
}

void DocInfo::SetPaperType(std::int32_t type) {
    if (type == kUserPaperSize) return;
    paperType = type;
    paperWidth = PaperWidthInPt(type, orientation);
    paperHeight = PaperHeightInPt(type, orientation);
    modified = 1;
}

void DocInfo::SetPaperSize(std::int32_t type, double width, double height) {
    if (type != kUserPaperSize) {
        AlertMsg("Invalidate PaperType with Size");
        return;
    }
    paperType = type;
    paperWidth = width;
    paperHeight = height;
    modified = 1;
}

// ---- Lifecycle ----

void DocInfo::FreeUndoList() {
    DeleteDocumentUndoList(undoList);
    undoList = nullptr;
}

void DocInfo::Clear() {
    name_.reset();
    if (strokeDefinition && artGroup) {
        // The objects are the art group's children: they go first, then the
        // group without them, the stroke pages and the definition.
        DeleteCompChain(&objects);
        // Its children are gone with the objects: the group lets go of the
        // chain without walking it.
        artGroup->firstChild = nullptr;
        delete artGroup;
        artGroup = nullptr;
        strokePageParameters.clear();
        delete strokeDefinition;
        strokeDefinition = nullptr;
    }
    DeleteCompChain(&objects);
    FreeUndoList();
}

void DocInfo::SwapContents(DocInfo& other) {
    using std::swap;
    swap(paperWidth, other.paperWidth);
    swap(paperHeight, other.paperHeight);
    swap(paperType, other.paperType);
    swap(orientation, other.orientation);
    swap(strokeDefinition, other.strokeDefinition);
    swap(artGroup, other.artGroup);
    swap(objects, other.objects);
    swap(undoList, other.undoList);
    swap(strokePageParameters, other.strokePageParameters);
    swap(strokePageCount, other.strokePageCount);
    swap(currentStrokePage, other.currentStrokePage);
    swap(kind, other.kind);
    swap(owner, other.owner);
    swap(name_, other.name_);
    swap(nameMark_, other.nameMark_);
    swap(modified, other.modified);
    swap(readIncomplete, other.readIncomplete);
    swap(legacySettings, other.legacySettings);
}

std::int32_t DocInfo::UntitledNumber() const {
    if (!name_ || name_[0] != '\0' || nameMark_ > 127) return -1;
    return nameMark_;
}

bool DocInfo::SetName(const char* newName) {
    if (!newName) {
        name_.reset();
        return true;
    }
    std::unique_ptr<char[]> copy = CopyName(newName);
    if (!copy) return false;
    name_ = std::move(copy);
    return true;
}

// ---- Writing ----

RStream& DocInfo::Write(RStream& stream) {
    WriteSectionName(stream, "SETTING");
    WriteSettings(stream);
    WriteSectionName(stream, "LOCALDEF");
    WriteListDefinitions(stream, objects, Id());
    WriteSectionName(stream, "OBJECTLIST");
    WriteCompList(stream, objects);
    WriteSectionName(stream, "DEPENDENCY");
    WriteDependencies(stream, &objects);
    return stream;
}

RStream& DocInfo::WriteSettings(RStream& stream) {
    stream.WriteCString("Orientation: ");
    stream.WriteLong(orientation);
    stream.WriteCString("\n");
    stream.WriteCString("SizeType: ");
    stream.WriteLong(paperType);
    stream.WriteCString("\n");
    stream.WriteCString("FrameSize: ");
    WriteSize(stream, paperWidth);
    stream.WriteCString(" ");
    WriteSize(stream, paperHeight);
    stream.WriteCString("\n");
    return stream;
}

// ---- Reading ----

RStream& DocInfo::Read(RStream& stream) {
    const char first = stream.SkipBlanks();
    const std::int32_t start = stream.Tell() - 1;
    const char second = first != 0 ? stream.ReadChar() : 0;
    if (stream.Flags() != 0) {
        AlertMsg("Bad picture file.");
        return stream;
    }
    // Reading replaces everything but the name: nothing read can be undone.
    std::unique_ptr<char[]> keptName = std::move(name_);
    Clear();
    name_ = std::move(keptName);
    undoList = NewDocumentUndoList(OptionInt("Undolevel"));
    readIncomplete = false;
    legacySettings = LegacyHeaderSettings{};
    // The names the objects carry resolve among this document's definitions
    // while it is read, whichever view is current.
    DocumentBeingRead reading(this);
    // The stream puts back one byte only: back to where the two began.
    stream.Seek(start, 0);
    if (first == '%' && second == '%') return ReadSectioned(stream);
    if (stream.SkipBlanks() == '%' && stream.SkipBlanks() == 'V') return ReadVersioned(stream);
    stream.Seek(start, 0);
    return ReadOldest(stream);
}

RStream& DocInfo::ReadSectioned(RStream& stream) {
    enum Section { kSetting, kLocalDef, kObjectList, kDependency, kSections };
    bool read[kSections] = {};
    // Each section in its own guarded block: a failure marks only it, and
    // reading goes on at the next section line.
    auto guarded = [&](Section section, auto&& body) {
        bool failed = false;
        RGuarded(body, [&](RFailureFrame&) { failed = true; });
        read[section] = !failed;
    };
    char keyword[kSectionKeywordLength + 1];
    for (;;) {
        ReadSectionName(stream, keyword, kSectionKeywordLength);
        if (keyword[0] == '\0') break;
        if (SameWord(keyword, "SETTING")) {
            guarded(kSetting, [&] { ReadSettings(stream); });
        } else if (SameWord(keyword, "LOCALDEF")) {
            guarded(kLocalDef, [&] { ReadDefinitionLibrary(stream, 0, Id()); });
        } else if (SameWord(keyword, "OBJECTLIST")) {
            guarded(kObjectList, [&] { ReadChainInto(stream, &objects, false); });
        } else if (SameWord(keyword, "DEPENDENCY")) {
            // Links need the objects they number.
            if (!read[kObjectList]) break;
            guarded(kDependency, [&] { ReadDependencies(stream, &objects); });
        }
    }
    const bool complete = read[kSetting] && read[kLocalDef] && read[kObjectList] && read[kDependency];
    if (!complete) AlertMsg("Cannot read the file completely.");
    // What was read stays. An incomplete document is not clean: saved over
    // its file as it is, it would lose what could not be read.
    readIncomplete = !complete;
    modified = complete ? 0 : 1;
    seam::UpdateGradientLists();
    seam::UpdatePatternList();
    return stream;
}

RStream& DocInfo::ReadVersioned(RStream& stream) {
    const std::int32_t version = stream.ReadLong();
    if (version < 1) return stream;
    orientation = stream.ReadLong();
    paperType = stream.ReadLong();
    paperWidth = stream.ReadDouble();
    paperHeight = stream.ReadDouble();
    ReadChainInto(stream, &objects, true);
    ReadDependencies(stream, &objects);
    modified = 0;
    if (gEditingView) DeselectInCurrentView(*this);
    return stream;
}

RStream& DocInfo::ReadOldest(RStream& stream) {
    LegacyHeaderSettings settings;
    std::unique_ptr<EdState> localState;
    EdState* state = gEdState;
    if (!state) {
        localState = std::make_unique<EdState>();
        state = localState.get();
    }
    state->ReadLegacyHeader(stream, &settings);
    if (stream.HasError()) AlertMsg("EdState header read failed.");
    legacySettings = std::move(settings);
    ReadChainInto(stream, &objects, true);
    ReadDependencies(stream, &objects);
    modified = 0;
    if (TEditingView* view = gEditingView) {
        // The old header's settings belong to the view that shows the
        // document, never to the options.
        if (view->CurrentDocInfo() == this && legacySettings.hasGridspace)
            view->gridSpacing = legacySettings.gridspace;
        DeselectInCurrentView(*this);
        if (view->Owner() && view->Owner()->IsVisible()) view->InvalidateAll();
    }
    return stream;
}

RStream& DocInfo::ReadSettings(RStream& stream) {
    char key[kSettingsKeyLength + 1];
    for (;;) {
        const char c = stream.SkipBlanks();
        if (stream.AtEnd()) break;
        if (c == '%') {
            stream.Unread(c);
            break;
        }
        key[0] = c;
        key[1] = '\0';
        if (c != ':') stream.ReadUntil(key + 1, kSettingsKeyLength - 1, ':');
        if (SameWord(key, "Orientation")) {
            orientation = stream.ReadLong();
        } else if (SameWord(key, "SizeType")) {
            paperType = stream.ReadLong();
        } else if (SameWord(key, "FrameSize")) {
            paperWidth = stream.ReadDouble();
            paperHeight = stream.ReadDouble();
        } else {
            // A key this reader does not know takes its value with it, so
            // the keys after it still read.
            char rest[256];
            if (!stream.AtEnd()) stream.ReadUntil(rest, sizeof rest - 1, '\n');
        }
    }
    return stream;
}
