// Dialog records from arbitrary DITL bytes, read by the framework's reader
// and built into a Windows dialog template by the Win32 layer: the record is
// read or refused (-1, -5), the template is built or refused as too large
// (-7), and a built template is at most 65,535 bytes, ends on a four-byte
// boundary and is one the stand-in's own reader takes whole.
//
// Input: the DITL bytes, under a DLOG of fixed bounds that names them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/mac_dialog.h"
#include "framework/seams.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/dialog_template.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"
#include "tools/resource_map.h"

namespace {

INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

std::vector<std::uint8_t> DialogResource() {
    // bounds (0, 0, 200, 300), kind, two words, item list 1, title "F".
    return {0, 0, 0, 0, 0, 200, 1, 44, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 'F'};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 32768) return 0;
    seam::NewPlatformDialog = NewWinDialogTemplate;
    std::vector<rescomp::RResourceEntry> entries(2);
    entries[0].type = rescomp::FourCharCode("DLOG");
    entries[0].id = 1;
    entries[0].data = DialogResource();
    entries[1].type = rescomp::FourCharCode("DITL");
    entries[1].id = 1;
    entries[1].data.assign(data, data + size);
    const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(std::move(entries));
    static const std::string path = "/tmp/kestrin-dialog-fuzz-" + std::to_string(getpid()) + ".rsrc";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
    RResourceFile* file = OpenResourceFile(path.c_str());
    fuzz::Check(file != nullptr, "the resource file could not be opened");
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = file;
    const WinTestUserCounts users = WinTestGetUserCounts();
    {
        RMacDialog dialog;
        bool loaded = false;
        RGuarded(
            [&] {
                dialog.LoadDialog(1);
                loaded = true;
            },
            [](RFailureFrame& frame) {
                fuzz::Check(frame.error == -1 || frame.error == -5 || frame.error == -39 || frame.error == 17003,
                            "the dialog record failed with an unexpected error", frame.error);
            });
        std::vector<std::uint8_t> bytes;
        if (loaded)
            RGuarded(
                [&] {
                    std::int16_t x = 0, y = 0;
                    bytes = BuildDialogTemplate(dialog, (size & 1) != 0, x, y);
                },
                [](RFailureFrame& frame) {
                    fuzz::Check(frame.error == -7, "the template failed with an unexpected error", frame.error);
                });
        if (!bytes.empty()) {
            fuzz::Check(bytes.size() <= 65535 && bytes.size() % 4 == 0, "the template is too large or unaligned");
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            auto* memory = static_cast<std::uint8_t*>(GlobalLock(block));
            std::memcpy(memory, bytes.data(), bytes.size());
            HWND made =
                CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(memory), nullptr, QuietProc, 0);
            fuzz::Check(made != nullptr, "the stand-in refused a built template");
            DestroyWindow(made);
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
    gCurrentResourceFile = saved;
    CloseResourceFile(file);
    fuzz::Check(WinTestGetUserCounts().windows == users.windows, "a dialog left windows behind");
    return 0;
}
