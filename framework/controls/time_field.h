// REditTime: a time shown as three two-digit sub-fields, minutes, seconds
// and frames, separated by colons, for a frame rate. Times count units of
// 1/1800 second: (minutes x 60 + seconds) x 1800 + (1800 / rate) x frames.
//
// The user selects a sub-field (a click, or the frames when the field
// becomes the target), then types two digits, steps it with the arrow keys,
// "+" and "-" or the arrows at the right edge, or sets it to its end with
// Home, End, Page Up and Page Down. Every change that would take the time
// out of the allowed window (minimum time..maximum time) is put back; one
// inside it is announced with the command number and then 1500.
//
// Keys, while a sub-field is selected (otherwise every key goes to the view):
//   Home, Page Up / End, Page Down   the sub-field's maximum / minimum
//   Enter, Return                    the selection ends; the command number
//                                    goes out with the key event as data
//   left, right arrow                the previous / next sub-field (wrapping)
//   up arrow, "+" / down arrow, "-"  one step up / down (wrapping in its range)
//   a digit                          the last typed digit and this one form the
//                                    value; out of range, the digit alone; out
//                                    of range again, a beep
//
// A field without a frame rate has no frames: their term of the time is 0,
// their sub-field takes no value, and SetTime raises -5. A rate so high that
// a frame would last less than 1/1800 second counts as none.
//
// View resource fields: the static text's. The field then gets its frame
// drawer (drawn with the content, under its clip), its arrows (placed on
// first drawing) and may be the target.
#pragma once

#include <cstdint>

#include "framework/controls/static_text.h"

class RNumberArrows;

inline constexpr std::int16_t kNoSubField = -1;
inline constexpr std::int16_t kSubFieldMinutes = 0;
inline constexpr std::int16_t kSubFieldSeconds = 1;
inline constexpr std::int16_t kSubFieldFrames = 2;
// Time units per second.
inline constexpr std::int32_t kTimeUnitsPerSecond = 1800;

class REditTime : public RStaticText {
public:
    // Wants the keyboard focus.
    REditTime();

    // ---- Own operations.
    virtual std::int32_t GetTime();
    // -5 without frames (nothing changes); each changed sub-field is stored
    // and, with redraw and a visible area, drawn.
    virtual void SetTime(std::int32_t time, bool redraw);
    // Frames follow a change of a rate that was set (25 -> 30: frame 20 is 24).
    virtual void SetFrameRate(std::int16_t rate, bool redraw);
    virtual std::int16_t GetFrameRate() { return frameRate_; }
    virtual void Step(bool up);
    // Nothing without a selection; else the value is stored, the sub-field
    // drawn and the command number sent to the field itself.
    void SetSubFieldValue(std::int16_t value, bool selected);
    // 0..59, 0..59, 0..rate - 1; 0..0 for anything else.
    void SubFieldRange(std::int16_t index, std::int16_t& minimum, std::int16_t& maximum);

    // ---- What the time field changes.
    // 42 and 43 only from its own arrows.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    void BecameTarget() override;
    void ResignedTarget() override;
    // The sub-field under the point becomes the selection (none when none).
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    bool ProcessKeyDown(REvent& event) override;
    // The layout on first drawing; the colons and the sub-fields.
    void DrawContent(const RRect& area) override;
    void ReadViewFields(RResourceDataStream& stream) override;

    // ---- Fields.
    std::int16_t Selected() const { return selected_; }
    std::int16_t SubFieldValue(std::int16_t index) const;
    const RRect& SubFieldRect(std::int16_t index) const { return rects_[index]; }
    std::int32_t MinimumTime() const { return minimumTime_; }
    std::int32_t MaximumTime() const { return maximumTime_; }
    void SetTimeWindow(std::int32_t minimum, std::int32_t maximum) {
        minimumTime_ = minimum;
        maximumTime_ = maximum;
    }
    RNumberArrows* Arrows() const { return arrows_; }
    // Makes the arrows, unplaced, as a subview (the reader does this).
    void MakeArrows();

private:
    // The length of a frame in time units; 0 without frames.
    std::int32_t FrameUnits() const;
    bool InWindow() { return GetTime() >= minimumTime_ && GetTime() <= maximumTime_; }
    // A new value of the selected sub-field, kept only when the time stays
    // inside the window (then 1500 goes out); true when kept.
    bool TryValue(std::int16_t value);
    void Layout();
    // At once, when the field has a visible area.
    void DrawSubField(std::int16_t index, bool selected);
    // Into the focused port.
    void PaintSubField(std::int16_t index, bool selected);
    void Select(std::int16_t index);

    std::int16_t selected_ = kNoSubField;
    std::int16_t values_[3] = {0, 0, 0};
    RRect rects_[4];
    RNumberArrows* arrows_ = nullptr;
    std::int16_t frameRate_ = 0;
    std::int32_t minimumTime_ = 0;
    std::int32_t maximumTime_ = 2147483647;
    // -1 before the first digit typed in this field.
    std::int16_t lastDigit_ = -1;
    bool laidOut_ = false;
};
