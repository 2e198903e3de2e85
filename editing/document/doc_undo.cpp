#include "editing/document/doc_undo.h"

#include "core/failure_frames.h"
#include "editing/document/undo_list.h"

UndoList* NewDocumentUndoList(std::int32_t levels) {
    UndoList* list = nullptr;
    // A document without room for its undo list still opens: its changes are
    // simply not kept.
    RTryCatch([&] { list = new UndoList(levels); });
    return list;
}

void DeleteDocumentUndoList(UndoList* list) {
    if (!list) return;
    list->Clear();
    delete list;
}
