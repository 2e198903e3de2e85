// A module's resource table, built at compile time from readable fields.
//
//     constexpr auto kPimi = MakePimi("BMP (VX)", 0x0D, {1, 0, 1, 3, 16, ...}, "BINA", {"BMP ", "DIB ", "RLE "});
//     constexpr auto kKind = MakeKind("BMP (VX)");
//     constexpr WinResourceEntry kOwn[] = {
//         PimiEntry(kPimi), KindEntry(kKind), MarkerEntry(),
//         StringEntry(1, "About ..."), DialogEntry(16001, kOptionsDialog), ...};
//     constexpr auto kResources = WithFrameResources(kOwn);   // adds strings 16997-16999
//     KESTRIN_PLUGIN_EXPORTS(kModule, kResources)
//
// The entries hold plain data, so the table is a constant of the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/winapi/winapi.h"

// The plug-in information resource: version 3, the menu name, the fixed
// fields, the modes, the channels accepted per mode, 32767 × 32767, the file
// type, the creator "MIB8" and the extensions (four characters each; the
// four-character groups keep the order written).
template <std::size_t NameSize, std::size_t ExtensionCount>
constexpr std::array<std::uint8_t, 2 + NameSize + 70 + 4 * ExtensionCount> MakePimi(
    const char (&name)[NameSize], std::uint16_t modes, const std::int16_t (&channels)[16], const char (&fileType)[5],
    const char (&extensions)[ExtensionCount][5]) {
    std::array<std::uint8_t, 2 + NameSize + 70 + 4 * ExtensionCount> bytes{};
    std::size_t at = 0;
    auto put16 = [&](std::int32_t value) {
        bytes[at++] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at++] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    };
    auto put4 = [&](const char* characters) {
        for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<std::uint8_t>(characters[i]);
    };
    put16(3);
    for (std::size_t i = 0; i < NameSize; ++i) bytes[at++] = static_cast<std::uint8_t>(name[i]);
    put16(1);
    put16(0);
    put16(0);
    put16(16);
    put16(66);
    put16(modes);
    put4("    ");
    put16(0);
    put16(static_cast<std::int32_t>(ExtensionCount));
    bytes[at++] = 1;  // reads files
    bytes[at++] = 0;
    bytes[at++] = 1;  // writes files
    bytes[at++] = 1;
    put16(0);
    for (std::int16_t count : channels) put16(count);
    put16(32767);
    put16(32767);
    put4(fileType);
    put4("MIB8");
    for (const auto& extension : extensions) put4(extension);
    return bytes;
}

// The kind resource of a format module: version 3 and the menu name.
template <std::size_t NameSize>
constexpr std::array<std::uint8_t, 2 + NameSize> MakeKind(const char (&name)[NameSize]) {
    std::array<std::uint8_t, 2 + NameSize> bytes{};
    bytes[0] = 3;
    for (std::size_t i = 0; i < NameSize; ++i) bytes[2 + i] = static_cast<std::uint8_t>(name[i]);
    return bytes;
}

// The marker of the makers' own modules: the int16 3.
inline constexpr std::uint8_t kPluginMarker[2] = {3, 0};

template <std::size_t N>
constexpr WinResourceEntry PimiEntry(const std::array<std::uint8_t, N>& bytes) {
    return {"PIMI", 0, 1, bytes.data(), static_cast<DWORD>(N)};
}
template <std::size_t N>
constexpr WinResourceEntry KindEntry(const std::array<std::uint8_t, N>& bytes) {
    return {"_8BIF", 0, 1, bytes.data(), static_cast<DWORD>(N)};
}
constexpr WinResourceEntry MarkerEntry() { return {"_ORVELLPLUGIN", 0, 1, kPluginMarker, sizeof kPluginMarker}; }
constexpr WinResourceEntry StringEntry(WORD id, const char* text) {
    return {nullptr, RT_STRING_ID, id, text, static_cast<DWORD>(std::string_view(text).size())};
}
constexpr WinResourceEntry DialogEntry(WORD id, const WinDialogTemplate& dialog) {
    return {nullptr, RT_DIALOG_ID, id, &dialog, sizeof(WinDialogTemplate)};
}
template <std::size_t N>
constexpr WinDialogTemplate MakeDialog(LPCSTR caption, SHORT cx, SHORT cy, const WinDialogItem (&items)[N]) {
    WinDialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.cx = cx;
    dialog.cy = cy;
    dialog.caption = caption;
    dialog.count = N;
    dialog.items = items;
    return dialog;
}

// The strings every module carries.
inline constexpr WinResourceEntry kFrameStrings[] = {
    StringEntry(16997, "This plug-in requires Adobe Photoshop 2.5 or later functionality"),
    StringEntry(16998, "This plug-in is incompatible with this version of the host program"),
    StringEntry(16999, "This plug-in requires Adobe Photoshop 2.5.2 or later functionality"),
};

// The module's own entries followed by the frame's strings.
template <std::size_t N>
constexpr std::array<WinResourceEntry, N + 3> WithFrameResources(const WinResourceEntry (&own)[N]) {
    std::array<WinResourceEntry, N + 3> all{};
    for (std::size_t i = 0; i < N; ++i) all[i] = own[i];
    for (std::size_t i = 0; i < 3; ++i) all[N + i] = kFrameStrings[i];
    return all;
}
