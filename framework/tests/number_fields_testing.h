// What the number, time and unit field tests share: a clock the test sets,
// a bed with a logging parent view in a shown window, and the typing of a
// field's text through its text edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/seams.h"
#include "framework/controls/static_text.h"
#include "framework/tests/window_testing.h"

namespace number_fields_testing {

// CurrentTicks answers `now` for the object's life.
class RManualTicks {
public:
    RManualTicks() : override_(seam::CurrentTicks, Read) { now = 1000; }
    static inline std::uint32_t now = 1000;

private:
    static std::uint32_t Read() { return now; }
    RSeamOverride<seam::CurrentTicksFn> override_;
};

// A shown window holding the logging view `prnt` over its whole area.
class RFieldBed {
public:
    RFieldBed() {
        window_testing::gLog = &log;
        parent = window_testing::MakeLoggingView(bed.window, "prnt", {0, 0, 200, 300});
        bed.window->Show();
    }
    ~RFieldBed() { window_testing::gLog = nullptr; }

    // What the parent was sent, one line each ("command prnt 1500 from num1").
    std::vector<std::string> Commands() const {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.rfind("command", 0) == 0) lines.push_back(line);
        return lines;
    }
    // The field's text edit holds the text, as if the user had typed it.
    void Type(REditText& field, const char* text) { bed.platform.controls.TextEditOf(&field)->text = text; }
    std::string Shown(REditText& field) { return bed.platform.controls.TextEditOf(&field)->text; }
    void RunQueue() {
        while (bed.application.QueuedCount() > 0) bed.application.ProcessNextCommand();
    }
    // The cursors set since the log was last cleared ("cursor 5", ...).
    std::vector<std::string> Cursors() const {
        std::vector<std::string> lines;
        for (const std::string& line : bed.platform.shellLog)
            if (line.rfind("cursor", 0) == 0) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> log;
    window_testing::RWindowBed bed;
    window_testing::RLoggingView* parent = nullptr;
};

template <class T>
T* FindField(RView* root, const char (&id)[5]) {
    return dynamic_cast<T*>(root->FindViewById(RFourCharCode(FourCharCode(id))));
}

}  // namespace number_fields_testing
