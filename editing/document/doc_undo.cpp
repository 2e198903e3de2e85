#include "editing/document/doc_undo.h"

// The undo list (editing/document/undo_list.h) is not part of this build
// yet: a document has none, and every undoable change is simply not kept.
UndoList* NewDocumentUndoList(std::int32_t) { return nullptr; }

void DeleteDocumentUndoList(UndoList*) {}
