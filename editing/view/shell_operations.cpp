#include "editing/view/editing_view.h"

