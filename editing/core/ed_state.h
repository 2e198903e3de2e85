// EdState: the editor-wide state (gEdState): the current attributes that new
// objects get and the palettes edit, the cursor tools ask for, the busy state
// of a long operation with its animated cursor, and the user's break.
//
// A long operation calls ShowBusy repeatedly, tests gUserBreak after each
// call and stops when it is set, and calls EndBusy at the end. Esc held at a
// ShowBusy breaks at once; after BeginAbortable (break polling) ShowBusy also
// takes the pending key messages off the queue, and an Esc among them asks
// the user whether to stop.
#pragma once

#include <cstdint>

#include "drawing/geom/transform_store.h"
#include "drawing/model/graph_attr.h"

class RStream;
class TEditingView;

// The settings an old document's header carries for the view that shows it;
// each is present only when the header held its entry.
struct LegacyHeaderSettings {
    bool hasGridspace = false;
    double gridspace = 0.0;
    bool hasShowPaper = false;
    std::int32_t showPaper = 0;
    bool hasDuplicateTransform = false;
    TransformHandle duplicateTransform;
};

class EdState {
public:
    // The busy animation's frames and the cursor of a reset.
    static constexpr int kBusyFrames = 8;
    static constexpr std::int16_t kFirstBusyCursor = 500;
    static constexpr std::int16_t kResetCursor = 1010;

    EdState();
    virtual ~EdState() = default;
    EdState(const EdState&) = delete;
    EdState& operator=(const EdState&) = delete;

    // Writes nothing.
    virtual RStream& WriteLegacyHeader(RStream& stream);
    // Reads the settings header of the oldest documents: the optional
    // entries "PreviewImage:" (an image, read and dropped), "Palette:"
    // (skipped up to "Gridspace:"), "Gridspace:", "ShowPaper:" and
    // "Duptrans:", only in that order; the first word that is none of the
    // entries still to come is consumed and ends the header. The settings go
    // to the caller (nil: dropped), never into the options. A bad preview
    // alerts "Bad preview image" and ends the header; failures of the stream
    // and of the readers propagate.
    virtual RStream& ReadLegacyHeader(RStream& stream, LegacyHeaderSettings* settings);

    // Normal cursor 1010, not busy, frame 0, fresh attributes, no polling.
    void Reset();
    // Remembers the id; while busy shows and answers the busy frame's
    // cursor, otherwise shows and answers the id.
    std::uint16_t SetCursor(std::uint16_t id);
    void ShowBusy(bool animate);
    // The current view's status line is refreshed, the normal cursor shown,
    // busy cleared; polling and gUserBreak stay.
    void EndBusy();
    // Shows the text in the current view's status line, turns polling on,
    // clears gUserBreak; answers 1.
    int BeginAbortable(const char* text);

    // ---- Fields.
    std::int16_t normalCursor = kResetCursor;
    std::int32_t busy = 0;
    std::int32_t reserved[3] = {};
    // The current editing view (gEditingView).
    TEditingView* currentView = nullptr;
    GraphAttr currentAttributes;
    std::int32_t breakPolling = 0;
    std::int16_t busyCursors[kBusyFrames] = {};
    std::int16_t busyFrame = 0;

private:
    void ShowCursor(std::int16_t id);
    // Takes the pending key messages off the queue, asking at an Esc.
    void DrainKeys();
};

// The editor state; nil until the drawing core builds it.
extern EdState* gEdState;
// 1 when the user asked to stop the running operation.
extern std::int32_t gUserBreak;
