// The test program's own Windows resources: the layer's entries and a version
// entry, as a program's executable exports them.

#include <array>

#include "platform/win32/resources/win32_resources.h"

namespace {

constexpr auto kTestVersion = win32_resources::VersionText("2.5b");
constexpr auto kTestEntries = win32_resources::JoinWin32Resources(std::array{win32_resources::VersionEntry(kTestVersion)});

}  // namespace

WIN_EXPORT const WinResourceTable WinProgramResources = {WIN_RESOURCE_TABLE_VERSION,
                                                         static_cast<DWORD>(kTestEntries.size()), kTestEntries.data()};
