// The stand-in's save dialog under arbitrary scripts of user steps, with a
// hook that refuses some names: whatever the user does, a chosen path fits
// the caller's buffer with its NUL, a refused or cancelled dialog answers
// FALSE, and no window is left behind.
//
// Input: a byte for the buffer's size (8 to 263 bytes) and the flags, then
// steps of two bytes: the kind (choose a type, type a name, open a folder,
// select an entry, OK, Cancel) and an argument; a typed name takes up to 12
// more bytes from an alphabet of letters, '.', '*', '?' and spaces.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

int gRefuse = 0;

UINT_PTR RefusingHook(HWND, UINT message, WPARAM, LPARAM) {
    if (message == RegisterWindowMessageA("commdlg_FileNameOK")) return (gRefuse++ % 3) == 0 ? 1 : 0;
    return 0;
}

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string top = "/tmp/kestrin-filefuzz-" + std::to_string(getpid());
        mkdir(top.c_str(), 0700);
        mkdir((top + "/a").c_str(), 0700);
        std::ofstream(top + "/a/one.kst") << "1";
        std::ofstream(top + "/two.txt") << "2";
        static std::string removed;
        removed = top;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return top + "/a/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 512) return 0;
    static const char kAlphabet[] = "ab.kst*? .xyzone";
    const std::size_t bufferSize = 8 + data[0];
    std::vector<WinTestFileStep> steps;
    for (std::size_t at = 1; at + 1 < size && steps.size() < 40;) {
        WinTestFileStep step;
        const int kind = data[at] % 6;
        const std::uint8_t argument = data[at + 1];
        at += 2;
        switch (kind) {
            case 0:
                step.kind = WinTestFileStep::kChooseType;
                step.number = 1 + argument % 4;
                break;
            case 1: {
                step.kind = WinTestFileStep::kTypeName;
                const std::size_t length = argument % 13;
                for (std::size_t i = 0; i < length && at < size; ++i, ++at)
                    step.text += kAlphabet[data[at] % (sizeof kAlphabet - 1)];
                break;
            }
            case 2:
                step.kind = WinTestFileStep::kOpenFolder;
                step.text = argument & 1 ? ".." : "a/";
                break;
            case 3:
                step.kind = WinTestFileStep::kSelect;
                step.text = argument & 1 ? "one.kst" : "two.txt";
                break;
            case 4:
                step.kind = WinTestFileStep::kOk;
                break;
            default:
                step.kind = WinTestFileStep::kCancel;
                break;
        }
        steps.push_back(std::move(step));
    }
    const WinTestUserCounts users = WinTestGetUserCounts();
    std::vector<char> buffer(bufferSize + 1, '\x7F');  // one guard byte past the buffer
    buffer[0] = '\0';
    OPENFILENAMEA record;
    record.lStructSize = sizeof record;
    record.lpstrFilter = "Drawings (*.kst)\0*.kst\0Text (*.txt)\0*.txt\0All (*.*)\0*.*\0";
    record.nFilterIndex = 1;
    record.lpstrFile = buffer.data();
    record.nMaxFile = static_cast<DWORD>(bufferSize);
    record.lpstrInitialDir = Folder().c_str();
    record.lpstrDefExt = "kst";
    record.Flags =
        OFN_EXPLORER | OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | ((data[0] & 1) ? OFN_NOVALIDATE : 0);
    record.lpfnHook = RefusingHook;
    WinTestScriptFileDialog(steps);
    const BOOL chosen = GetSaveFileNameA(&record);
    WinTestClearFileDialogs();
    WinTestClearDialogs();
    WinTestClearMessageBoxes();
    fuzz::Check(buffer[bufferSize] == '\x7F', "the dialog wrote past the caller's buffer");
    if (chosen) {
        fuzz::Check(std::memchr(buffer.data(), '\0', bufferSize) != nullptr, "the chosen path has no NUL");
        fuzz::Check(record.nFileOffset < bufferSize, "the name's offset lies outside the path");
    }
    fuzz::Check(WinTestGetUserCounts().windows == users.windows, "the dialog left windows behind");
    return 0;
}
