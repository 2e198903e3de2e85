// The Win32 layer's own Windows resources, which the program's executable
// exports in one table with its own entries (its version entry first among
// them):
//
//     constexpr auto kEntries = JoinWin32Resources(std::array{ProgramVersionEntry()});
//     WIN_EXPORT const WinResourceTable WinProgramResources = {
//         WIN_RESOURCE_TABLE_VERSION, kEntries.size(), kEntries.data()};
//
// Strings 1 and 2 make the missing-data-file message, string 3 is shown on
// too old a Win32s, "AppIcon" is the frame window's icon, "VXPRINT95" the Print
// dialog's rasterise extension; the file dialogs' templates are
// file_dialog_templates.h's.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/win32/resources/file_dialog_templates.h"
#include "platform/winapi/winapi.h"

namespace win32_resources {

inline constexpr char kString1[] = "Could not find the '";
inline constexpr char kString2[] = "' File. \n\nMake sure that your application and your .DTA file have the same name.";
inline constexpr char kString3[] = "Kestrin needs Win32S version 1.3 or later to run. Please reinstall it.";

// A 32 x 32 monochrome icon: a frame with a diagonal stroke.
struct RIconPlanes {
    BYTE andPlane[32 * 4] = {};
    BYTE xorPlane[32 * 4] = {};
};
constexpr RIconPlanes MakeAppIconPlanes() {
    RIconPlanes planes;
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32; ++column) {
            const bool border = row < 2 || row > 29 || column < 2 || column > 29;
            const bool stroke = column == row || column == row + 1;
            if (border || stroke) planes.xorPlane[row * 4 + column / 8] |= static_cast<BYTE>(0x80 >> (column % 8));
        }
    return planes;
}
inline constexpr RIconPlanes kAppIconPlanes = MakeAppIconPlanes();
inline constexpr WinIconResource kAppIcon = {32, 32, kAppIconPlanes.andPlane, kAppIconPlanes.xorPlane};

constexpr WinResourceEntry StringEntry(WORD id, const char* text) {
    return {nullptr, RT_STRING_ID, id, text, static_cast<DWORD>(std::string_view(text).size()), nullptr};
}

// "VXPRINT95": the Print dialog's rasterise extension, a child dialog placed in
// the dialog's bottom band (print_hook.cpp); dialog units.
inline constexpr WinDialogItem kPrint95Items[] = {
    {"BUTTON", "Rasterize Before Printing", 1040, WS_TABSTOP | BS_AUTOCHECKBOX, 8, 5, 108, 10},
    {"COMBOBOX", "", 1041, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 120, 3, 40, 60},
    {"STATIC", "dpi", 1050, SS_LEFT, 164, 5, 20, 10},
};
inline constexpr WinDialogTemplate kPrint95 = {WIN_DIALOG_TEMPLATE_VERSION, WS_CHILD | WS_VISIBLE, 0, 0, 200, 20,
                                               nullptr, 3, kPrint95Items};

inline constexpr std::array<WinResourceEntry, 5> kBaseEntries = {
    StringEntry(1, kString1),
    StringEntry(2, kString2),
    StringEntry(3, kString3),
    WinResourceEntry{nullptr, RT_ICON_ID, 1, &kAppIcon, sizeof(kAppIcon), "AppIcon"},
    WinResourceEntry{nullptr, RT_DIALOG_ID, 1, &kPrint95, sizeof(kPrint95), "VXPRINT95"},
};

// Every entry of the layer: the base ones, then the file dialogs' templates.
inline constexpr auto kLayerEntries = [] {
    std::array<WinResourceEntry, kBaseEntries.size() + kFileDialogEntries.size()> all{};
    for (std::size_t i = 0; i < kBaseEntries.size(); ++i) all[i] = kBaseEntries[i];
    for (std::size_t i = 0; i < kFileDialogEntries.size(); ++i) all[kBaseEntries.size() + i] = kFileDialogEntries[i];
    return all;
}();

// The version entry of a program: its product version, as the shell reads it.
template <std::size_t N>
struct RVersionText {
    char text[N] = {};
};
template <std::size_t N>
constexpr auto VersionText(const char (&productVersion)[N]) {
    constexpr std::string_view key = "\\StringFileInfo\\040904E4\\ProductVersion=";
    RVersionText<key.size() + N> out;
    for (std::size_t i = 0; i < key.size(); ++i) out.text[i] = key[i];
    for (std::size_t i = 0; i < N; ++i) out.text[key.size() + i] = productVersion[i];
    return out;
}
template <std::size_t N>
constexpr WinResourceEntry VersionEntry(const RVersionText<N>& version) {
    return {nullptr, RT_VERSION_ID, 1, version.text, static_cast<DWORD>(N), nullptr};
}

// The layer's entries followed by the program's own.
template <std::size_t N>
constexpr std::array<WinResourceEntry, kLayerEntries.size() + N> JoinWin32Resources(
    const std::array<WinResourceEntry, N>& own) {
    std::array<WinResourceEntry, kLayerEntries.size() + N> all{};
    for (std::size_t i = 0; i < kLayerEntries.size(); ++i) all[i] = kLayerEntries[i];
    for (std::size_t i = 0; i < N; ++i) all[kLayerEntries.size() + i] = own[i];
    return all;
}

#ifdef KESTRIN_PRODUCT_VERSION
// The project's own version, for the programs' version entries.
inline constexpr auto kProjectVersion = VersionText(KESTRIN_PRODUCT_VERSION);
#endif

}  // namespace win32_resources
