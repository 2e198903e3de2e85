// MessageBox without a display: every box is recorded for tests, logged on
// stderr, and answered by the next scripted answer.

#include <cstdio>
#include <deque>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

struct MessageBoxes {
    std::vector<WinTestMessageBoxRecord> shown;
    std::deque<int> script;
};

MessageBoxes& Boxes() {
    static MessageBoxes& boxes = *new MessageBoxes;
    return boxes;
}

int DefaultAnswer(UINT type) {
    switch (type & 0x0F) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        default: return IDOK;
    }
}

}  // namespace

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxes& boxes = Boxes();
    int answer = DefaultAnswer(type);
    if (!boxes.script.empty()) {
        answer = boxes.script.front();
        boxes.script.pop_front();
    }
    WinTestMessageBoxRecord record;
    record.owner = owner;
    record.text = text ? text : "";
    record.caption = caption ? caption : "Error";
    record.type = type;
    record.answer = answer;
    std::fprintf(stderr, "[MessageBox] %s: %s\n", record.caption.c_str(), record.text.c_str());
    boxes.shown.push_back(std::move(record));
    // The box's loop delivers what already waits before the scripted answer
    // comes; WM_QUIT ends it and is posted again for the loop outside.
    while (user_internal::RunModalTurn(MSGF_MESSAGEBOX) == user_internal::ModalTurn::kDispatched) {
    }
    return answer;
}

const std::vector<WinTestMessageBoxRecord>& WinTestMessageBoxes() { return Boxes().shown; }

void WinTestClearMessageBoxes() {
    // A fresh record list, so that a clear gives its memory back too.
    std::vector<WinTestMessageBoxRecord>().swap(Boxes().shown);
    Boxes().script.clear();
}

void WinTestScriptMessageBoxAnswer(int answer) { Boxes().script.push_back(answer); }
