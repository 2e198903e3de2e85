#include "editing/view/editing_view.h"

void TEditingView::NewStrokePage() {}

void TEditingView::RemoveStrokePage() {}
