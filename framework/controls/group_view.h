// RGroupView (`clus`, command 5): a cluster, a titled and framed group
// whose radio buttons are exclusive. It learns the selection from its radios
// (each sends 12 when it is on at load, made on or clicked): the others go
// off and the sender's identifier is recorded, while the 12 goes on up the
// chain with the radio as source. The arrow keys move the selection.
//
// Arrow walk (up and left go backwards, down and right forwards): the
// subview after the selected radio is taken when it is a radio; otherwise
// (the selected radio is the last, or a text follows it) the walk wraps to
// the first radio of the walk. A cluster without a selection starts at its
// first radio; one without radios ignores the keys.
//
// A frame is drawn when the title is not empty or the view's user number is
// not 0; the title sits in the frame's top line, 16 pixels in.
//
// View resource fields after the control's: the title's STR# id and index
// (u16 each; 65535 no title).
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/controls/control.h"

inline constexpr std::uint32_t kGroupViewTypeCode = FourCharCode("clus");
inline constexpr std::int32_t kGroupViewCommand = 5;
// The title's box: this far from the left, this high.
inline constexpr std::int16_t kGroupTitleInset = 16;
inline constexpr std::int16_t kGroupTitleHeight = 20;
// The frame's top lies this much lower when there is a title.
inline constexpr std::int16_t kGroupTitleDrop = 8;

class RGroupView : public RControl {
public:
    // Command number 5.
    RGroupView();

    // ---- Own operations.
    // The view's Init and the title; the cluster itself takes no clicks (its
    // handler is disabled) while its radios do.
    virtual void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, std::uint16_t titleList, std::uint16_t titleIndex);
    // The title in its box at the top of the rectangle (port coordinates).
    virtual void DrawTitle(const RRect16& rect);
    virtual void GetTitle(RString& title) { title = title_; }
    virtual void TitleWillChange() {}
    virtual void SetTitle(const RString& title, bool redraw);
    virtual void SetTitleFromList(std::uint16_t listId, std::uint16_t index, bool redraw);
    virtual void GetSelected(RFourCharCode& code) { code = selected_; }
    // 31 to the subview of that identifier, 32 to every other one.
    virtual void Select(RFourCharCode code);
    virtual void MoveSelection(bool backwards);

    // 12 from one of its radios: the others off, the sender recorded; every
    // command then goes on as a control's.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    bool ProcessKeyDown(REvent& event) override;
    void DrawContent(const RRect& area) override;
    std::uint32_t TypeCode() override { return kGroupViewTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    RFourCharCode Selected() const { return selected_; }
    std::uint16_t TitleList() const { return titleList_; }
    std::uint16_t TitleIndex() const { return titleIndex_; }

private:
    RFourCharCode selected_{FourCharCode("    ")};
    std::uint16_t titleList_ = 65535;
    std::uint16_t titleIndex_ = 65535;
    RString63 title_;
};
