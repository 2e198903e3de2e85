/*
 * Binds a filter library, opens an instance of its filter and turns its status codes into raised
 * errors. Open runs in a fixed order: load the library, resolve the entry points, ask for the
 * format list, then create the instance with the status callback attached. Calls that work on the
 * instance come after Open, and the destructor takes instance and library down in reverse order.
 */
#include "formats/filters/graphic_filter.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "formats/seams.h"

void CheckFilterStatus(std::int16_t status) {
    if (status == 0) return;
    if (status == kGTFStatusCancel || status == kGTFStatusUserCancel) RaiseCancel();
    RaiseError(kErrFilterFailed, 0);
}

std::int16_t FilterStatusCallback(std::uint32_t, std::int16_t selector, void* data, void*) {
    if (!gFileProgressTask || !data) return 0;
    if (selector != kGTFStatusMessage && selector != kGTFStatusMessage2 && selector != kGTFStatusProgress) return 0;
    // The filter is foreign code: nothing may unwind through it.
    std::int16_t answer = 0;
    RGuarded(
        [&] {
            if (selector == kGTFStatusProgress) {
                std::int16_t value = 0;
                // The data pointer comes from the filter and need not be aligned for a 16-bit
                // read, so the value is copied out.
                std::memcpy(&value, data, sizeof value);
                gFileProgressTask->SetProgress(value, kGTFProgressTotal);
            } else {
                RString255 text;
                text.Append(static_cast<const char*>(data));  // a longer text is cut
                gFileProgressTask->SetMessage(text);
            }
        },
        [&](RFailureFrame& frame) { answer = frame.error != 0 ? frame.error : kGTFStatusUserCancel; });
    return answer;
}

RGraphicFilter::RGraphicFilter(std::uint32_t type, const RString& libraryPath, const std::uint8_t* identifier)
    : type_(type) {
    libraryPath_.Append(libraryPath);
    if (identifier) std::memcpy(identifier_, identifier, sizeof identifier_);
}

RGraphicFilter::~RGraphicFilter() {
    // The instance goes before the library, since delete_ points into the library's code.
    if (hasInstance_ && delete_) delete_(instance_);
    hasInstance_ = false;
    status_.callback = nullptr;
    if (module_) FreeLibrary(module_);
}

FARPROC RGraphicFilter::Resolve(const char* name) const { return module_ ? GetProcAddress(module_, name) : nullptr; }

void RGraphicFilter::BindEntryPoints() {
    // A second call keeps the library already loaded. Entry points the library lacks become null
    // and are tested before they are called.
    if (!module_) module_ = LoadLibraryA(libraryPath_.CStr());
    if (!module_) RaiseError(kErrNoMemory, 0);
    new_ = GTFEntry<FLTNewProc>(Resolve("FLTNew"));
    delete_ = GTFEntry<FLTDeleteProc>(Resolve("FLTDelete"));
    displayPrefsDlg_ = GTFEntry<FLTDisplayPrefsDlgProc>(Resolve("FLTDisplayPrefsDlg"));
    getInfo_ = GTFEntry<FLTGetInfoProc>(Resolve("FLTGetInfo"));
    getPrefs_ = GTFEntry<FLTGetPrefsProc>(Resolve("FLTGetPrefs"));
    setPrefs_ = GTFEntry<FLTSetPrefsProc>(Resolve("FLTSetPrefs"));
    setPrefsFromScript_ = GTFEntry<FLTSetPrefsFromScriptProc>(Resolve("FLTSetPrefsFromScript"));
}

void RGraphicFilter::Open() {
    // The call is virtual, so a subclass's entry points are resolved before the instance exists.
    BindEntryPoints();
    RaiseIfNull(reinterpret_cast<const void*>(getInfo_));
    // The library learns of its list before an instance is made, as it
    // does at the scan; the identifier is this format's own.
    void* list = nullptr;
    (void)getInfo_(nullptr, kGTFInfoFormatList, nullptr, &list);
    RaiseIfNull(reinterpret_cast<const void*>(new_));
    status_.context = 0;
    status_.callback = FilterStatusCallback;
    GTFInstance instance = nullptr;
    const std::int16_t status = new_(&instance, identifier_, &status_, mode_);
    // The instance is recorded before the status is checked, because the check raises; on a
    // failure hasInstance_ stays false and the destructor has nothing to delete.
    if (status == 0) {
        instance_ = instance;
        hasInstance_ = true;
    }
    CheckFilterStatus(status);
}

void RGraphicFilter::ApplyDefaultPrefs() {
    if (setPrefs_ && hasInstance_) (void)setPrefs_(instance_, nullptr);
}
