// The undo list a document owns, made and freed here so that the document
// needs only the list's name.
#pragma once

#include <cstdint>

class UndoList;

// A new undo list of that many levels, or nil.
UndoList* NewDocumentUndoList(std::int32_t levels);
// Empties the list (UndoList::Clear) and frees it; nothing for nil.
void DeleteDocumentUndoList(UndoList* list);
