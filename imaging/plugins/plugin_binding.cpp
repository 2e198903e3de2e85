/*
 * Loads a module's library, finds its numbered entry and calls it with the platform flags set for
 * the length of the call. BindPlugInEntry and UnbindPlugIn bracket the use of an entry, which must
 * not be called once its library is freed. CallPlugInSelectorChecked builds on the plain call and
 * turns a result other than 0 into a raised error.
 */
#include "imaging/plugins/plugin_binding.h"

#include <cstdio>

#include "core/failure_frames.h"
#include "imaging/format_phase.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/seams.h"

// The name fits exactly at its longest: 10 letters, 5 digits for 65535 and the closing zero make
// 16.
void PlugInEntryName(std::uint16_t entryNumber, char (&name)[16]) {
    std::snprintf(name, sizeof name, "ENTRYPOINT%u", static_cast<unsigned>(entryNumber));
}

void BindPlugInEntry(const PlugInRecord& record, HMODULE& library, FormatEntryProc& entry) {
    entry = nullptr;
    library = LoadLibraryA(record.Path().CStr());
    // Values up to 32, null among them, count as failed loads. The handle is cleared so that a
    // later UnbindPlugIn does not try to free it.
    if (reinterpret_cast<std::uintptr_t>(library) <= 32) {
        library = nullptr;
        RaiseError(kErrNoMemory, 0);
    }
    char name[16];
    PlugInEntryName(record.EntryNumber(), name);
    entry = reinterpret_cast<FormatEntryProc>(GetProcAddress(library, name));
    if (!entry) {
        // A module without its entry would be called through nil.
        FreeLibrary(library);
        library = nullptr;
        RaiseError(-1, kFormatFailureMessage);
    }
}

// Clearing both makes a second call do nothing.
void UnbindPlugIn(HMODULE& library, FormatEntryProc& entry) {
    if (library) FreeLibrary(library);
    library = nullptr;
    entry = nullptr;
}

namespace {

// Sets the flags for a module's call and puts them to their resting values
// however the call ends: a failure unwinding out of the module passes through
// unchanged.
class RModuleCallFlags {
public:
    RModuleCallFlags() {
        seam::SetModalFlag(true);
        seam::SetActivationFlag(false);
    }
    ~RModuleCallFlags() {
        seam::SetModalFlag(false);
        seam::SetActivationFlag(true);
    }
    RModuleCallFlags(const RModuleCallFlags&) = delete;
    RModuleCallFlags& operator=(const RModuleCallFlags&) = delete;
};

}  // namespace

void CallPlugInSelector(FormatEntryProc entry, std::int16_t selector, void* parameters, std::intptr_t* data,
                        std::int16_t* result) {
    // Tested before the flags change, so a null entry leaves them alone.
    RaiseIfNull(reinterpret_cast<const void*>(entry));
    const RModuleCallFlags flags;
    entry(selector, parameters, data, result);
}

void CallPlugInSelectorChecked(FormatEntryProc entry, std::int16_t selector, void* parameters, std::intptr_t* data,
                               std::int16_t* result) {
    CallPlugInSelector(entry, selector, parameters, data, result);
    if (*result != 0) {
        const std::int16_t first = *result;
        if (selector != 1) {
            std::int16_t finishResult = 0;
            // Goes through the same wrapper, so the flags are set afresh for the finish call.
            CallPlugInSelector(entry, 3, parameters, data, &finishResult);
        }
        RaiseError(first, 0);
    }
}
