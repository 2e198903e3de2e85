// RGraphicFilter: one filter library bound and one instance of its filter
// open. The importer and the exporter build on it.
//
// Use: construct with the format's type, library path and identifier; Open
// (loads the library, resolves the entry points, creates the instance for
// that identifier); ApplyDefaultPrefs; the importer's or exporter's calls;
// delete. The destructor deletes the instance when one exists and always
// frees the library; it never raises.
//
// Failures: a library that no longer loads -108; a missing FLTGetInfo or
// FLTNew -5; a filter status through CheckFilterStatus.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "formats/filters/gtf_kit.h"
#include "platform/winapi/winapi.h"

// The error a filter library's failure raises.
inline constexpr std::int16_t kErrFilterFailed = -30002;

// 0 returns; 1 and 29770 raise the silent cancel; anything else -30002
// without a message.
void CheckFilterStatus(std::int16_t status);

// The status callback every instance is given (context 0): selectors 8 and
// 10 set the file progress's message, 13 its progress (value of 32767). A
// failure of the progress (the user's cancel included) never unwinds into
// the filter: its code is answered instead, 29770 for the cancel.
std::int16_t FilterStatusCallback(std::uint32_t context, std::int16_t selector, void* data, void* extra);

class RGraphicFilter {
public:
    RGraphicFilter(std::uint32_t type, const RString& libraryPath, const std::uint8_t* identifier);
    RGraphicFilter(const RGraphicFilter&) = delete;
    RGraphicFilter& operator=(const RGraphicFilter&) = delete;
    virtual ~RGraphicFilter();

    // Binds the library and creates the instance of this format.
    virtual void Open();
    // Loads the library (-108 when it does not load) and resolves the entry
    // points; subclasses resolve theirs after these.
    virtual void BindEntryPoints();

    // FLTSetPrefs(instance, 0) when the library has it; its answer is ignored.
    void ApplyDefaultPrefs();

    std::uint32_t Type() const { return type_; }
    std::uint32_t ModeFlags() const { return mode_; }
    const RString& LibraryPath() const { return libraryPath_; }
    const std::uint8_t* Identifier() const { return identifier_; }
    GTFInstance Instance() const { return instance_; }
    HMODULE Module() const { return module_; }
    FLTGetInfoProc GetInfo() const { return getInfo_; }

protected:
    void AddModeFlags(std::uint32_t flags) { mode_ |= flags; }
    // The export of that name of the bound library, or nil.
    FARPROC Resolve(const char* name) const;

private:
    std::uint32_t type_ = 0;
    std::uint32_t mode_ = kGTFModeTokens;
    RString255 libraryPath_;
    std::uint8_t identifier_[kGTFIdentifierSize] = {};
    GTFStatusRecord status_;
    GTFInstance instance_ = nullptr;
    bool hasInstance_ = false;
    HMODULE module_ = nullptr;
    FLTNewProc new_ = nullptr;
    FLTDeleteProc delete_ = nullptr;
    FLTGetInfoProc getInfo_ = nullptr;
    FLTGetPrefsProc getPrefs_ = nullptr;
    FLTSetPrefsProc setPrefs_ = nullptr;
    FLTSetPrefsFromScriptProc setPrefsFromScript_ = nullptr;
    FLTDisplayPrefsDlgProc displayPrefsDlg_ = nullptr;
};

// The entry point of that name cast to its type (nil when missing).
template <class Proc>
Proc GTFEntry(FARPROC address) {
    return reinterpret_cast<Proc>(address);  // void (*)() converts to any function type
}
