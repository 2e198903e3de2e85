// The stand-in's controls: adding 10,000 names to a sorted list box and
// painting its visible rows, against sorting a std::vector<std::string> of the
// same names (the file dialogs list folders this way); typing one character
// at the end of a 30,000-character multi-line edit (and taking it back with
// Back, so the text keeps its size) with the repaint, against
// std::string::insert and erase and one TextOutA of the line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace bench {
namespace {

constexpr int kNames = 10000;
constexpr int kEditLines = 500;  // 58 characters each, CR LF between: 29,998 characters

std::vector<std::string> Names() {
    std::vector<std::string> names;
    char name[32];
    for (int i = 0; i < kNames; ++i) {
        // Every number once, in a scrambled order, as a folder lists them.
        std::snprintf(name, sizeof name, "Folder %05d", (i * 7919) % kNames);
        names.emplace_back(name);
    }
    return names;
}

HWND Parent() {
    static HWND parent = [] {
        WinTestPinFontFamilies({"DejaVu Sans"});
        return CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                               nullptr);
    }();
    return parent;
}

void KestrinListBoxAdd(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    for (auto _ : state) {
        HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT, 10, 10, 200, 400,
                                    Parent(), nullptr, nullptr, nullptr);
        for (const std::string& name : names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        UpdateWindow(list);
        benchmark::DoNotOptimize(SendMessageA(list, LB_GETCOUNT, 0, 0));
        DestroyWindow(list);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}

void LibraryNamesSort(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    for (auto _ : state) {
        std::vector<std::string> sorted;
        for (const std::string& name : names) sorted.push_back(name);
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}

std::string EditText() {
    std::string text;
    for (int i = 0; i < kEditLines; ++i) {
        if (i) text += "\r\n";
        text.append(58, static_cast<char>('a' + i % 26));
    }
    return text;
}

void KestrinEditType(benchmark::State& state) {
    const std::string text = EditText();
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                10, 10, 400, 300, Parent(), nullptr, nullptr, nullptr);
    SetWindowTextA(edit, text.c_str());
    SendMessageA(edit, EM_SETSEL, text.size(), text.size());
    UpdateWindow(edit);
    for (auto _ : state) {
        SendMessageA(edit, WM_CHAR, 'x', 1);
        UpdateWindow(edit);
        SendMessageA(edit, WM_CHAR, '\b', 1);
        UpdateWindow(edit);
    }
    benchmark::DoNotOptimize(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    DestroyWindow(edit);
    state.SetItemsProcessed(state.iterations() * 2);
}

void LibraryEditType(benchmark::State& state) {
    std::string text = EditText();
    HDC dc = GetDC(Parent());
    constexpr int kLine = 58;
    for (auto _ : state) {
        // The last line as it is after each key, drawn once each time.
        text.insert(text.size(), 1, 'x');
        TextOutA(dc, 0, 0, text.data() + text.size() - kLine - 1, kLine + 1);
        text.erase(text.size() - 1);
        TextOutA(dc, 0, 0, text.data() + text.size() - kLine, kLine);
        benchmark::DoNotOptimize(text.data());
    }
    ReleaseDC(Parent(), dc);
    state.SetItemsProcessed(state.iterations() * 2);
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("standin_listbox_add/kestrin", KestrinListBoxAdd)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("standin_listbox_add/library", LibraryNamesSort)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("standin_edit_type/kestrin", KestrinEditType)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("standin_edit_type/library", LibraryEditType)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
}  // namespace bench
