/*
 * Keeps the shown cursor, the busy animation and the break flag in step, and reads the settings
 * header of old documents. A busy step shows a frame and samples Esc; with polling on it also
 * drains the key queue, where a confirmed question sets the same gUserBreak. The first busy step
 * after an idle time clears that flag. The header reader uses none of this state: it fills the
 * caller's settings from the stream.
 */
#include "editing/core/ed_state.h"

#include <cstring>

#include "core/stream.h"
#include "drawing/image/image_comp.h"
#include "drawing/seams.h"
#include "editing/core/translation_table.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"
#include "render/input_tests.h"

EdState* gEdState = nullptr;
std::int32_t gUserBreak = 0;

namespace {

constexpr std::int32_t kEscapeKey = 0x7fff0000 + VK_ESCAPE;
// The break question's dialog: OK and Cancel; 1 is OK.
constexpr int kQuestionDialog = 2;
constexpr int kAnswerOk = 1;

// The words of the old header are at most 19 characters.
constexpr std::int32_t kLegacyWordLimit = 19;

// The entries of the old header, in the order they must come.
enum LegacyEntry { kPreviewImage, kPalette, kGridspace, kShowPaper, kDuptrans, kEntryCount };
// Indexed by LegacyEntry, so both lists must keep the same order.
constexpr const char* kLegacyKeywords[kEntryCount] = {"PreviewImage:", "Palette:", "Gridspace:", "ShowPaper:",
                                                       "Duptrans:"};

// The array comes by reference so that sizeof gives its 20 bytes, 19 characters and the
// terminator.
void ReadWord19(RStream& stream, char (&word)[kLegacyWordLimit + 1]) { stream.ReadWord(word, sizeof(word)); }

}  // namespace

EdState::EdState() {
    // The ids run from 500 to 507; Reset does not fill this table.
    for (int i = 0; i < kBusyFrames; ++i) busyCursors[i] = static_cast<std::int16_t>(kFirstBusyCursor + i);
    Reset();
}

void EdState::Reset() {
    normalCursor = kResetCursor;
    busy = 0;
    busyFrame = 0;
    currentAttributes = GraphAttr();
    breakPolling = 0;
}

void EdState::ShowCursor(std::int16_t id) { seam::SetEditorCursor(id); }

std::uint16_t EdState::SetCursor(std::uint16_t id) {
    // Stored even while busy, so that EndBusy and the break question can bring it back.
    normalCursor = static_cast<std::int16_t>(id);
    if (busy) {
        const std::int16_t shown = busyCursors[busyFrame];
        ShowCursor(shown);
        return static_cast<std::uint16_t>(shown);
    }
    ShowCursor(static_cast<std::int16_t>(id));
    return id;
}

void EdState::ShowBusy(bool animate) {
    if (animate) {
        ShowCursor(busyCursors[busyFrame]);
        // Moves on after showing: frame 7 is followed by frame 0. A still step leaves the position
        // alone.
        busyFrame = static_cast<std::int16_t>((busyFrame + 1) % kBusyFrames);
    } else {
        ShowCursor(busyCursors[0]);
    }
    // Must come before busy is set: a break found in a later step has to survive until the caller
    // tests it.
    if (!busy) gUserBreak = 0;
    busy = 1;
    // Sets the flag without a question; DrainKeys then discards queued Esc presses instead of
    // asking.
    if (TestKeyChord(kEscapeKey, 0, 0)) gUserBreak = 1;
    if (breakPolling) DrainKeys();
}

void EdState::DrainKeys() {
    MSG message;
    // The condition is tested again after each message, so an OK, which clears breakPolling,
    // leaves the remaining keys in the queue.
    while (breakPolling && PeekMessageA(&message, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
        if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || gUserBreak) continue;
        // Not busy while the question is open, so a SetCursor call then shows the cursor it asks
        // for.
        busy = 0;
        ShowCursor(normalCursor);
        const int answer = seam::ShowMessageDialog(gTranslationTable.Lookup("User Break"),
                                                   gTranslationTable.Lookup("Abort the process?"), kQuestionDialog);
        if (answer == kAnswerOk) {
            gUserBreak = 1;
            breakPolling = 0;
        } else {
            ShowCursor(busyCursors[busyFrame]);
        }
        busy = 1;
    }
}

void EdState::EndBusy() {
    if (currentView) currentView->UpdateStatusLine(nullptr);
    ShowCursor(normalCursor);
    busy = 0;
}

int EdState::BeginAbortable(const char* text) {
    if (currentView) currentView->ShowStatusText(text);
    breakPolling = 1;
    gUserBreak = 0;
    return 1;
}

RStream& EdState::WriteLegacyHeader(RStream& stream) { return stream; }

RStream& EdState::ReadLegacyHeader(RStream& stream, LegacyHeaderSettings* settings) {
    LegacyHeaderSettings dropped;
    LegacyHeaderSettings& out = settings ? *settings : dropped;
    WordLimitScope limit(stream, kLegacyWordLimit);
    char word[kLegacyWordLimit + 1];
    int next = kPreviewImage;
    while (next < kEntryCount) {
        ReadWord19(stream, word);
        // The search starts at the first entry still allowed: after "Gridspace:" next is 3, so a
        // second "Gridspace:" matches nothing and ends the header.
        int entry = next;
        while (entry < kEntryCount && std::strcmp(word, kLegacyKeywords[entry]) != 0) ++entry;
        if (entry == kEntryCount) break;  // out of order, or no entry at all: consumed
        if (entry == kPreviewImage) {
            const char first = stream.SkipBlanks();
            // The character that ended the blanks goes back, so that Tell gives the start of the
            // class word.
            if (!stream.AtEnd()) stream.Unread(first);
            const std::int32_t at = stream.Tell();
            ReadWord19(stream, word);
            if (std::strcmp(word, "ImageComp") != 0) {
                AlertMsg("Bad preview image");
                break;
            }
            // The class word is the image's own header: read it again with it.
            stream.Seek(at, 0);
            GraphAttr header;
            header.ReadHeader(stream);
            ImageComp image(&header);
            image.Read(stream);
        } else if (entry == kPalette) {
            do {
                ReadWord19(stream, word);
            } while (word[0] && std::strcmp(word, kLegacyKeywords[kGridspace]) != 0);
            if (!word[0]) break;
            // The loop has already consumed the word "Gridspace:", so its value is read in this
            // same pass.
            entry = kGridspace;
        }
        if (entry == kGridspace) {
            // The flag follows the read: a read that throws leaves the entry marked absent.
            out.gridspace = stream.ReadDouble();
            out.hasGridspace = true;
        } else if (entry == kShowPaper) {
            out.showPaper = stream.ReadLong();
            out.hasShowPaper = true;
        } else if (entry == kDuptrans) {
            out.duplicateTransform.Read(stream);
            out.hasDuplicateTransform = true;
        }
        next = entry + 1;
    }
    return stream;
}
