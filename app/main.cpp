// The program kestrin: the Win32 layer's entry over the drawing program's
// application. Its own Windows resources (the layer's strings and icon, and
// the version entry) are the table the stand-in reads.
#include <array>

#include "app/shell/kestrin_application.h"
#include "imaging/install.h"
#include "platform/win32/entry.h"
#include "platform/win32/resources/win32_resources.h"
#include "platform/win32/seams.h"

namespace {

constexpr auto kEntries = win32_resources::JoinWin32Resources(std::array{win32_resources::VersionEntry(win32_resources::kProjectVersion)});

}  // namespace

WIN_EXPORT const WinResourceTable WinProgramResources = {WIN_RESOURCE_TABLE_VERSION,
                                                         static_cast<DWORD>(kEntries.size()), kEntries.data()};

int main(int argc, char** argv) {
    seam::CreateApplication = CreateKestrinApplication;
    // The image module reaches the Win32 layer's flags through its own seams.
    InstallImagingSeams();
    const int status = WinMainFromArgs(argc, argv);
    UninstallImagingSeams();
    return status;
}
