// The common dialogs' own state, by window. A dialog's words (DWL_USER) are
// its hook's, which sees the same window, so the stand-in keeps what a run
// of its dialog needs beside the window instead.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/winapi/winapi.h"

namespace comdlg {

template <typename State>
struct DialogStates {
    // Never destroyed: a dialog may still run while the program's statics go.
    static std::vector<std::pair<HWND, State*>>& All() {
        static std::vector<std::pair<HWND, State*>>& states = *new std::vector<std::pair<HWND, State*>>;
        return states;
    }
    // The state of the dialog's window, nil for another window.
    static State* Of(HWND dialog) {
        for (const auto& [window, state] : All())
            if (window == dialog) return state;
        return nullptr;
    }
    // The run is over (the window gone, or never made): its entries go.
    static void Forget(const State* gone) {
        auto& states = All();
        states.erase(
            std::remove_if(states.begin(), states.end(), [gone](const auto& entry) { return entry.second == gone; }),
            states.end());
    }
};

}  // namespace comdlg
