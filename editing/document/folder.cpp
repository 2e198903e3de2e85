#include "editing/document/folder.h"

#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/document/paper.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"

namespace seam {
Folder** DefaultDocumentFirstFolder(TKestrinDocument*) { return nullptr; }
constinit DocumentFirstFolderFn DocumentFirstFolder = DefaultDocumentFirstFolder;
}  // namespace seam

namespace {

// Points per ruler unit by the option RulerUnit.
double RulerUnitPoints() {
    switch (static_cast<std::int32_t>(seam::OptionValue("RulerUnit"))) {
        case 1:
            return 28.34645669291;  // centimetres
        case 2:
            return 12.0;  // picas
        case 3:
            return 1.0;  // points
        default:
            return 72.0;  // inches
    }
}

Folder* LastOf(Folder* first) {
    while (first && first->next) first = first->next;
    return first;
}

}  // namespace

void Folder::NewFolder(std::int32_t type, const FloatPoint* centreAt, double newScale, std::uint16_t newAngle) {
    if (type == kUserPaperSize) AlertMsg("Error!! no size for Folder::NewFolder of the type UserSZ");
    const std::int32_t orient = document ? document->orientation : 0;
    InitView(PaperWidthInPt(type, orient), PaperHeightInPt(type, orient), centreAt, newScale, newAngle);
}

void Folder::NewFolder(std::int32_t type, double width, double height, const FloatPoint* centreAt, double newScale,
                       std::uint16_t newAngle) {
    if (type != kUserPaperSize) AlertMsg("Error!! Folder::NewFolder given a size and the type is not UserSZ");
    InitView(width, height, centreAt, newScale, newAngle);
}

void Folder::InitView(double width, double height, const FloatPoint* centreAt, double newScale,
                      std::uint16_t newAngle) {
    centre = centreAt ? *centreAt
                      : FloatPoint{static_cast<float>(width * 0.5), static_cast<float>(height * 0.5)};
    scale = newScale;
    angle = newAngle;
    displayFlags = 0;
    displayWord = 0;
    mode = kModeUnset;
    unit = RulerUnitPoints();
}

void Folder::NewFolderForPaper(const DocInfo& paper, const FloatPoint* centreAt) {
    if (paper.paperType == kUserPaperSize) {
        NewFolder(kUserPaperSize, paper.paperWidth, paper.paperHeight, centreAt, 1.0, 0);
    } else {
        NewFolder(paper.paperType, centreAt, 1.0, 0);
    }
}

void Folder::Link(DocInfo* newDocument) {
    if (newDocument == document) return;
    if (document) Unlink();
    document = newDocument;
    if (document) ++document->folderLinks;
}

// Lets the document go: a document no drawing document owns is freed with
// the last folder that shows it (another page may still show it).
void Folder::Unlink() {
    DocInfo* gone = document;
    document = nullptr;
    currentList = nullptr;
    if (!gone) return;
    if (gone->folderLinks > 0) --gone->folderLinks;
    if (!gone->owner && gone->folderLinks == 0) {
        gone->Clear();
        delete gone;
    }
}

void Folder::AttachDocInfo(DocInfo* newDocument) {
    Link(newDocument);
    if (!document) return;
    currentList = &document->objects;
    angle = 0;
    NewFolderForPaper(*document, nullptr);
    mode = document->kind == DocInfo::kStrokeDefinition ? kModeStrokePage : kModeDrawing;
}

void Folder::NewUntitledFolder(std::int32_t untitledNumber) {
    angle = 0;
    Link(new DocInfo(untitledNumber));
    currentList = &document->objects;
    NewFolderForPaper(*document, nullptr);
    mode = kModeDrawing;
}

void Folder::CopyFolder(Folder* other) {
    // The other's document first, so that its paper is sized in its own
    // orientation even when this folder showed no document before.
    Link(other->document);
    currentList = other->currentList;
    if (document) {
        NewFolderForPaper(*document, &other->centre);
    } else {
        InitView(1.0, 1.0, &other->centre, 1.0, 0);
    }
    mode = other->mode;
    parent = other->parent;
    previous = other;
    next = other->next;
    if (other->next) other->next->previous = this;
    other->next = this;
    firstChild = nullptr;
}

Folder* Folder::FirstFolder() {
    Folder* first = this;
    while (first->previous) first = first->previous;
    return first;
}

void Folder::Release() {
    const bool owned = document && document->owner;
    if (owned && !parent && !previous && next) {
        // The first page of a chain hands its children, and the drawing
        // document's first-folder role, to the next page.
        Folder* heir = next;
        heir->previous = nullptr;
        for (Folder* child = firstChild; child; child = child->next) child->parent = heir;
        if (firstChild) {
            if (Folder* last = LastOf(heir->firstChild)) {
                last->next = firstChild;
                firstChild->previous = last;
            } else {
                heir->firstChild = firstChild;
            }
        }
        Folder** first = seam::DocumentFirstFolder(document->owner);
        if (first && *first == this) *first = heir;
    } else if (owned && !parent && !previous) {
        // Alone in its chain: its child pages go with it.
        for (Folder* child = firstChild; child;) {
            Folder* following = child->next;
            child->Release();
            child = following;
        }
    } else {
        // A page with a parent or a previous page, and every page of a
        // document no drawing document owns, leaves its chain, so no page
        // keeps a link to a released one.
        if (previous) previous->next = next;
        if (next) next->previous = previous;
        if (parent && parent->firstChild == this) parent->firstChild = next;
    }
    Unlink();
    view = nullptr;
    previous = nullptr;
    next = nullptr;
    parent = nullptr;
    firstChild = nullptr;
}

void Folder::SaveView(TEditingView* from) {
    from->GetState(&scale, &angle, &centre);
    unit = from->rulerUnit;
    mode = from->pageMode;
    displayFlags = from->displayFlags;
    displayWord = from->displayWord;
}

void Folder::RestoreView(TEditingView* to, int) {
    to->SetState(scale, angle, centre);
    to->displayFlags = displayFlags;
    to->displayWord = displayWord;
    to->rulerUnit = unit;
    to->pageMode = static_cast<std::int16_t>(mode);
    if (!document) currentList = nullptr;
    to->objects = currentList ? CompList(currentList) : CompList();
    to->undoList = document ? document->undoList : nullptr;
}
