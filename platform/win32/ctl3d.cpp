/*
 * Finds the optional CTL3D32.DLL at run time and keeps its entry points in one shared binding,
 * which other code reads through Ctl3dBinding. BindCtl3d fills a local copy and publishes it only
 * once registration has succeeded, so IsCtl3dLoaded can go by the library handle alone.
 * UnbindCtl3d empties the binding again, after which BindCtl3d may load afresh.
 */
#include "platform/win32/ctl3d.h"

#include "core/failure_frames.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"

namespace {

RCtl3dBinding gCtl3d;

template <class Entry>
Entry Bind(HMODULE library, LPCSTR name) {
    return reinterpret_cast<Entry>(GetProcAddress(library, name));
}

}  // namespace

const RCtl3dBinding& Ctl3dBinding() { return gCtl3d; }

bool IsCtl3dLoaded() { return gCtl3d.library != nullptr; }

void BindCtl3d() {
    if (gCtl3d.library) return;
    HMODULE library = LoadLibraryA("CTL3D32.DLL");
    if (!library) return;
    RCtl3dBinding binding;
    binding.library = library;
    binding.buttonProc = Bind<WNDPROC>(library, "BtnWndProc3d");
    binding.comboProc = Bind<WNDPROC>(library, "ComboWndProc3d");
    binding.subclassDialog = Bind<decltype(binding.subclassDialog)>(library, "Ctl3dSubclassDlg");
    binding.colorEx = Bind<decltype(binding.colorEx)>(library, "Ctl3dCtlColorEx");
    // These entries are looked up by ordinal: MAKEINTRESOURCEA packs the number where
    // GetProcAddress expects a name pointer. An export that is not found gives nil.
    binding.registerInstance = Bind<decltype(binding.registerInstance)>(library, MAKEINTRESOURCEA(12));
    binding.unregisterInstance = Bind<decltype(binding.unregisterInstance)>(library, MAKEINTRESOURCEA(13));
    binding.autoSubclass = Bind<decltype(binding.autoSubclass)>(library, MAKEINTRESOURCEA(16));
    binding.subclassControl = Bind<decltype(binding.subclassControl)>(library, MAKEINTRESOURCEA(3));
    const int unusedOrdinals[5] = {24, 6, 21, 22, 25};
    for (int i = 0; i < 5; ++i)
        binding.unused[i] = GetProcAddress(library, MAKEINTRESOURCEA(unusedOrdinals[i]));
    HINSTANCE instance = Win32ShellState().instance;
    if (binding.registerInstance && binding.registerInstance(instance)) {
        if (binding.autoSubclass) binding.autoSubclass(instance);
        gCtl3d = binding;
        return;
    }
    // Nothing was published, so the library can go and its pointers die with the local copy.
    FreeLibrary(library);
}

void UnbindCtl3d() {
    if (gCtl3d.library) FreeLibrary(gCtl3d.library);
    gCtl3d = RCtl3dBinding{};
}

std::int32_t AbstractOperation() { RaiseAbstractCall(); }
