// The application's Tab behavior, which the application attaches first when
// it initialises: Tab and Shift+Tab search the window of the current target;
// with no target in a window, the front window alone when it is modal, else
// it and every window behind it that does not float.
#pragma once

#include "framework/views/view_behaviors.h"

class RApplicationTabBehavior final : public RTabBehavior {
public:
    void SearchRoots(bool backward) override;
};
