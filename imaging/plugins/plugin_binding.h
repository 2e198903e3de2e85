// Binding a module's library for one phase run, and the one way the host
// calls a module's entry.
//
//     HMODULE library = nullptr;
//     FormatEntryProc entry = nullptr;
//     BindPlugInEntry(record, library, entry);        // -108, or -1 (-59235)
//     ... params.call = CallPlugInSelector; RunFormatPhase(...) ...
//     UnbindPlugIn(library, entry);                   // also after a failure
//
// While a module runs, the program counts as modal and a click into a
// document or floating window activates the frame window instead: the call
// wrapper sets both platform flags before the call and puts them back to
// their resting values (not modal, activation allowed) after it, also when a
// failure unwinds out of the module, which is raised again as it came. The
// flags are not nested: the first call to end resets them.
#pragma once

#include <cstdint>

#include "imaging/format_records.h"
#include "platform/winapi/winapi.h"

class PlugInRecord;

// The entry's exported name for a module number: "ENTRYPOINT" and the number
// in decimal (ENTRYPOINT1, ..., ENTRYPOINT12).
void PlugInEntryName(std::uint16_t entryNumber, char (&name)[16]);

// Loads the record's library into `library` (stored even when loading fails:
// nil) and finds its entry. A library that does not load raises -108 (message
// 0); one without the entry is freed again (`library` nil) and raises -1 with
// the format failure message, before any selector.
void BindPlugInEntry(const PlugInRecord& record, HMODULE& library, FormatEntryProc& entry);
// Frees the library (nothing for nil) and clears both.
void UnbindPlugIn(HMODULE& library, FormatEntryProc& entry);

// Calls entry(selector, parameters, data, result) between the platform flags
// (see the top). `parameters` is the phase's record of any kind.
void CallPlugInSelector(FormatEntryProc entry, std::int16_t selector, void* parameters, std::intptr_t* data,
                        std::int16_t* result);
// The form that fills RFormatRunParams::call.
inline void CallPlugInSelector(FormatEntryProc entry, std::int16_t selector, FormatRecord* record,
                               std::intptr_t* data, std::int16_t* result) {
    CallPlugInSelector(entry, selector, static_cast<void*>(record), data, result);
}
// As CallPlugInSelector; then, when the result is not 0 and the selector was
// not 1, selector 3 (the module's finish) with a result word of its own,
// whose value is ignored; then the first result is raised (message 0).
void CallPlugInSelectorChecked(FormatEntryProc entry, std::int16_t selector, void* parameters, std::intptr_t* data,
                               std::int16_t* result);
