// What the test filter library tells its tests (its export GTFTestState).
#pragma once

#include <cstdint>

#include "formats/filters/gtf_kit.h"

struct GTFTestFilterState {
    std::uint8_t lastOpened[kGTFIdentifierSize] = {};  // the identifier FLTNew was last given
    int opened = 0;                                     // FLTNew calls
    int live = 0;                                       // instances not yet deleted
    int setPrefs = 0;                                   // FLTSetPrefs calls
    std::int16_t newStatus = 0;                         // what FLTNew answers (0: it makes the instance)
    int listKind = 0;                                   // gtf_bad_list.flt: which broken list
    int nonZeroAnswers = 0;                             // callbacks of an import that answered non-zero
    int importRuns = 0;                                 // FLTImportTokens calls
};
