// A small library for the module tests: a DllMain that reports to the test
// program, one exported function, one hidden function, and a resource table
// with named and integer types.

#include "platform/winapi/winapi.h"

// Defined by the test program, which exports it: records the call and answers
// what DllMain should return.
extern "C" BOOL WinapiTestNoteDllMain(HINSTANCE instance, DWORD reason);

WIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) { return WinapiTestNoteDllMain(instance, reason); }

WIN_EXPORT int ModuleAnswer() { return 42; }

// Not exported: GetProcAddress must not find it.
extern "C" int HiddenAnswer() { return 7; }

namespace {

constexpr unsigned char kInfo1[] = {3, 0, 'O', 'n', 'e', 0};
constexpr unsigned char kInfo2[] = {3, 0, 'T', 'w', 'o', 0, 9};
constexpr unsigned char kKind1[] = {3, 0, 'O', 'n', 'e', 0};
constexpr unsigned char kMarker1[] = {3, 0};
constexpr unsigned char kData7[] = {0xDE, 0xAD, 0xBE, 0xEF};
constexpr char kAbout[] = "About the test module";
constexpr char kCaption[] = "Test";
constexpr char kEmbeddedNul[] = {'a', 'b', '\0', 'c'};

constexpr WinResourceEntry kEntries[] = {
    {"PIMI", 0, 1, kInfo1, sizeof(kInfo1)},
    {"PIMI", 0, 2, kInfo2, sizeof(kInfo2)},
    {"_8BIF", 0, 1, kKind1, sizeof(kKind1)},
    {"_ORVELLPLUGIN", 0, 1, kMarker1, sizeof(kMarker1)},
    {nullptr, RT_RCDATA_ID, 7, kData7, sizeof(kData7)},
    {nullptr, RT_STRING_ID, 1, kAbout, sizeof(kAbout) - 1},
    {nullptr, RT_STRING_ID, 2, kCaption, sizeof(kCaption) - 1},
    {nullptr, RT_STRING_ID, 3, kEmbeddedNul, sizeof(kEmbeddedNul)},
    {nullptr, RT_STRING_ID, 4, "", 0},
};

}  // namespace

WIN_EXPORT const WinResourceTable WinModuleResources = {WIN_RESOURCE_TABLE_VERSION,
                                                        sizeof(kEntries) / sizeof(kEntries[0]), kEntries};
