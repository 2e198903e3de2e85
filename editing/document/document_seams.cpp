/*
 * Answers the drawing code's questions about a document by casting the view to TFolderView and
 * asking it for its current DocInfo. InstallDocumentSeams points the global seam slots at these
 * functions, and UninstallDocumentSeams puts the defaults back. Without such a view or document
 * the answer is false or 0, or nothing is done. The state kept here is gDocumentBeingRead, which
 * DocumentBeingRead sets for the length of a read and CurrentDocumentId consults before the
 * editing view.
 */
#include "editing/document/document_seams.h"

#include "drawing/format/stroke_file.h"
#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/view/editing_view.h"
#include "render/seams.h"

#include <vector>

namespace {

// Not owned; nil outside a read, so the document must outlive the scope that names it.
const DocInfo* gDocumentBeingRead = nullptr;

// A nil view and a view of another kind both come out as nil, so callers need one test.
TFolderView* AsFolderView(ViewTransform* view) { return dynamic_cast<TFolderView*>(view); }

DocInfo* ViewDocument(ViewTransform* view) {
    TFolderView* editing = AsFolderView(view);
    return editing ? editing->CurrentDocInfo() : nullptr;
}

bool ViewHasDocument(ViewTransform* view) { return ViewDocument(view) != nullptr; }

void WriteDocInfo(RStream& stream, ViewTransform* view) {
    if (DocInfo* document = ViewDocument(view)) document->Write(stream);
}

// 0 can stand for no document because an identifier is the object's own address.
std::uintptr_t ViewDocumentId(ViewTransform* view) {
    DocInfo* document = ViewDocument(view);
    return document ? document->Id() : 0;
}

std::uintptr_t CurrentDocumentId() {
    if (gDocumentBeingRead) return gDocumentBeingRead->Id();
    return ViewDocumentId(gEditingView);
}

void MarkViewDocumentModified(ViewTransform* view) {
    if (DocInfo* document = ViewDocument(view)) document->modified = 1;
}

// Either pointer may be nil; on false neither is written.
bool EditingViewPaperSize(ViewTransform* view, double* width, double* height) {
    DocInfo* document = ViewDocument(view);
    if (!document) return false;
    if (width) *width = document->paperWidth;
    if (height) *height = document->paperHeight;
    return true;
}

// The views of the pages chained with the view's current page (each view
// once, the view itself left out), each with its handle on the document's
// list refreshed first.
void ForEachOtherPageView(ViewTransform* view, seam::OtherPageViewFn callback, void* data) {
    TFolderView* editing = AsFolderView(view);
    Folder* page = editing ? editing->CurrentPage() : nullptr;
    if (!page) return;
    std::vector<TEditingView*> seen;
    // Starts at the chain's head, since the current page may lie in the middle. The link is
    // followed after the callback, which must therefore not release this folder.
    for (Folder* other = page->FirstFolder(); other; other = other->next) {
        TEditingView* otherView = other->view;
        if (!otherView || otherView == view) continue;
        // Folders can share a view: from view A, a chain showing A, B, A, C, B calls back for B
        // and C once each.
        bool again = false;
        for (TEditingView* v : seen) again = again || v == otherView;
        if (again) continue;
        seen.push_back(otherView);
        otherView->objects = CompList(otherView->objects.head);
        callback(otherView, data);
    }
}

}  // namespace

DocumentBeingRead::DocumentBeingRead(const DocInfo* document) : previous_(gDocumentBeingRead) {
    gDocumentBeingRead = document;
}

// Restores the enclosing document, not nil: when reading B inside A ends, A answers again. Scopes
// must end in reverse order.
DocumentBeingRead::~DocumentBeingRead() { gDocumentBeingRead = previous_; }

void InstallDocumentSeams() {
    seam::ViewHasDocument = ViewHasDocument;
    seam::WriteDocInfo = WriteDocInfo;
    seam::ViewDocumentId = ViewDocumentId;
    seam::CurrentDocumentId = CurrentDocumentId;
    seam::MarkViewDocumentModified = MarkViewDocumentModified;
    seam::EditingViewPaperSize = EditingViewPaperSize;
    seam::ForEachOtherPageView = ForEachOtherPageView;
}

void UninstallDocumentSeams() {
    seam::ViewHasDocument = seam::DefaultViewHasDocument;
    seam::WriteDocInfo = seam::DefaultWriteDocInfo;
    seam::ViewDocumentId = seam::DefaultViewDocumentId;
    seam::CurrentDocumentId = seam::DefaultCurrentDocumentId;
    seam::MarkViewDocumentModified = seam::DefaultMarkViewDocumentModified;
    seam::EditingViewPaperSize = seam::DefaultEditingViewPaperSize;
    seam::ForEachOtherPageView = seam::DefaultForEachOtherPageView;
}
