// The chooser of a plug-in module: a standard dialog whose list `PLUG` shows
// the kind names of a list of plug-in records. A double click in the list
// (command 1) presses `ok  `; the up and down arrows (30, 31) move the
// selection a row and scroll it into view, and do nothing on the first and
// the last row.
#pragma once

#include <cstdint>

#include "framework/controls/list_view.h"
#include "framework/windows/dialogs.h"

class RPtrList;

inline constexpr std::uint32_t kPlugInListIdentifier = FourCharCode("PLUG");
inline constexpr std::uint32_t kPlugInOkIdentifier = FourCharCode("ok  ");
inline constexpr std::int32_t kPlugInChosenCommand = 1;
inline constexpr std::uint16_t kPlugInUpKey = 30;
inline constexpr std::uint16_t kPlugInDownKey = 31;

class TPlugDialog : public RStdDialog {
public:
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    bool ProcessKeyDown(REvent& event) override;
};

class TPlugListView : public RTextListView {
public:
    // The list shown (PlugInRecord*, not owned); nil shows nothing.
    void SetPlugInList(RPtrList* list) { list_ = list; }
    RPtrList* PlugInList() const { return list_; }
    // The kind name of the record at the 1-based row; empty past the list.
    void GetRowText(std::int16_t row, RString& text) override;
    // A double click sends command 1 along the handler chain.
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;

private:
    RPtrList* list_ = nullptr;
};
