// The import builder over an editing view: the one place the formats reach
// into the editing layer.
#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/view/editing_view.h"
#include "formats/import/import_builder.h"

TImportTarget ImportTargetOf(TEditingView& view) {
    TImportTarget target;
    target.topLevel = &view.objects;
    target.document = static_cast<DocumentId>(seam::ViewDocumentId(&view));
    if (const DocInfo* document = view.CurrentDocInfo()) {
        target.paperWidth = document->paperWidth;
        target.paperHeight = document->paperHeight;
    }
    return target;
}

TImportBuilder::TImportBuilder(TEditingView& view) : TImportBuilder(ImportTargetOf(view)) {}
