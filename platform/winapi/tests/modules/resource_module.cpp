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

// A dialog: two radio groups, check boxes (one disabled), a static, OK and Cancel.
constexpr WinDialogItem kDialogItems[] = {
    {"BUTTON", "First", 10, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 4, 4, 80, 50},
    {"BUTTON", "A", 11, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 8, 12, 60, 10},
    {"BUTTON", "B", 12, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 8, 24, 60, 10},
    {"BUTTON", "C", 13, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 8, 36, 60, 10},
    {"BUTTON", "D", 21, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 90, 12, 60, 10},
    {"BUTTON", "E", 22, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 90, 24, 60, 10},
    {"BUTTON", "Check", 31, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 8, 60, 60, 10},
    {"BUTTON", "Off", 41, WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, 8, 72, 60, 10},
    {"STATIC", "Text", 51, WS_CHILD | WS_VISIBLE | SS_LEFT, 90, 60, 60, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 160, 4, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 160, 22, 40, 14},
};
constexpr WinDialogTemplate kDialog = {WIN_DIALOG_TEMPLATE_VERSION, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 20,
                                       210, 90, "Test Dialog", sizeof(kDialogItems) / sizeof(kDialogItems[0]),
                                       kDialogItems};

// A dialog of every control: a label with a mnemonic before an edit, a list
// box, a combo box, a scroll bar, a check box, a radio group and push buttons
// (OK the default), in tab order.
constexpr WinDialogItem kEveryControlItems[] = {
    {"STATIC", "&Name:", 200, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, 30, 8},
    {"EDIT", "", 201, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 36, 4, 60, 10},
    {"LISTBOX", "", 202, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 4, 18, 60, 30},
    {"COMBOBOX", "", 203, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 70, 18, 60, 60},
    {"SCROLLBAR", "", 204, WS_CHILD | WS_VISIBLE | SBS_VERT, 136, 18, 8, 30},
    {"BUTTON", "&Check", 205, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 4, 52, 50, 10},
    {"BUTTON", "One", 206, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 60, 52, 30, 10},
    {"BUTTON", "Two", 207, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 92, 52, 30, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 150, 4, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 150, 22, 40, 14},
};
constexpr WinDialogTemplate kEveryControl = {WIN_DIALOG_TEMPLATE_VERSION, WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                             10, 20, 200, 70, "Every Control",
                                             sizeof(kEveryControlItems) / sizeof(kEveryControlItems[0]),
                                             kEveryControlItems};

constexpr WinResourceEntry kEntries[] = {
    {nullptr, RT_DIALOG_ID, 100, &kDialog, sizeof(kDialog)},
    {nullptr, RT_DIALOG_ID, 101, kData7, sizeof(kData7)},
    {nullptr, RT_DIALOG_ID, 102, &kEveryControl, sizeof(kEveryControl)},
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
