/*
 * Builds finished view trees from View resources and lends image and port pairs for offscreen
 * drawing. Loading runs in layers: OpenWindow calls NewView, which calls ReadViewTree, which opens
 * the stream and passes it to ReadViewTreeFromStream. A layer that holds a root when its own step
 * fails deletes it and raises the same failure again. ReadViewTree alone leaves contexts and
 * frames undone; NewView finishes them. The nesting count and the shared drawing pair are
 * process-wide state, so every Begin needs its End.
 */
#include "framework/views/view_loader.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/platform/image.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/view.h"

KESTRIN_REGISTER_CLASS(RGDState, "RGDState");
KESTRIN_REGISTER_CLASS(RGDState, "TDrawingEnvironment");

namespace {

// How deep NewView calls are nested (included trees read inside a tree's AfterTreeRead).
std::int32_t gViewNesting = 0;

struct RNestingGuard {
    RNestingGuard() {
        // The test comes before the increment because a constructor that fails gets no destructor
        // call, so a refused level must not be counted. With a limit of 16, the sixteenth nested
        // call sees 15 and passes; the seventeenth sees 16 and raises.
        if (gViewNesting >= kMaxViewNesting) RaiseError(kErrViewNestingTooDeep, 0);
        ++gViewNesting;
    }
    ~RNestingGuard() { --gViewNesting; }
    RNestingGuard(const RNestingGuard&) = delete;
    RNestingGuard& operator=(const RNestingGuard&) = delete;
};

// No object table while a view stream is read; the previous one comes back.
struct RNoObjectTable {
    // Each guard keeps its own saved pointer, so nested reads restore the table level by level.
    RNoObjectTable() : saved(gCurrentObjectTable) { gCurrentObjectTable = nullptr; }
    ~RNoObjectTable() { gCurrentObjectTable = saved; }
    RNoObjectTable(const RNoObjectTable&) = delete;
    RNoObjectTable& operator=(const RNoObjectTable&) = delete;
    RObjectTable* saved;
};

}  // namespace

std::unique_ptr<RResourceStream> RViewLoader::LoadViewResource(std::int16_t id) {
    // The loader's own file wins; the program's current file is only the fallback.
    RResourceFile* file = file_ ? file_ : gCurrentResourceFile;
    RaiseIfNull(file);
    std::unique_ptr<RResourceHandle> handle = file->FetchResource(kViewResourceType, id);
    // A missing resource is an ordinary answer here; NewView decides whether it is an error.
    if (!handle) return nullptr;
    std::unique_ptr<RResourceStream> stream = NewResourceStream(std::move(handle));
    if (!stream) RaiseError(kErrNoMemory, 0);
    return stream;
}

RView* RViewLoader::ReadViewTree(RView* superview, std::int16_t id, RPoint offset) {
    std::unique_ptr<RResourceStream> stream = LoadViewResource(id);
    if (!stream) return nullptr;
    std::uint16_t word = 0;
    stream->ReadBigEndianShort(word);
    return ReadViewTreeFromStream(*stream, superview, offset);
}

RView* RViewLoader::ReadViewTreeFromStream(RResourceDataStream& stream, RView* superview, RPoint offset) {
    RView* root = nullptr;
    {
        // The inner scope ends before the root is attached, so AddSubview and MoveToPoint run with
        // the previous table back in place.
        RNoObjectTable noTable;
        root = ReadOwnedStreamObjectOf<RView>(stream);
    }
    if (!root) return nullptr;
    RGuarded(
        [&] {
            if (superview) superview->AddSubview(root);
            // The offset is added to the location read from the stream: a root at (10, 20) with
            // offset (5, 0) lands at (15, 20). A zero offset skips the move.
            if (!(offset == RPoint{})) root->MoveToPoint(root->Location() + offset, false);
        },
        [&](RFailureFrame& frame) {
            delete root;
            RaiseError(frame.error, frame.message);
        });
    return root;
}

RView* RViewLoader::NewView(RDocument* context, RView* superview, std::int16_t id, RPoint offset, bool required) {
    // Held until return, so it also covers AttachTree, where a view such as RStdDialog calls
    // NewView again for a further tree.
    RNestingGuard nesting;
    RView* root = ReadViewTree(superview, id, offset);
    if (!root) {
        if (required) RaiseError(kErrNilPointer, 0);
        return nullptr;
    }
    RGuarded(
        [&] {
            // Attaching comes first because AfterTreeRead may add subviews or change sizes; the
            // frames are then worked out from the tree in its final shape.
            root->AttachTree(context);
            root->RecalcFrameTree();
        },
        [&](RFailureFrame& frame) {
            delete root;
            RaiseError(frame.error, frame.message);
        });
    return root;
}

RView* RViewLoader::OpenWindow(std::int16_t id, RDocument* context) {
    RView* window = NewView(context, nullptr, id, {}, true);
    // The window takes its identifier from the id and finds its target; a
    // failure there deletes the window it would have handed over.
    RGuarded([&] { window->OpenedAsWindow(id); },
             [&](RFailureFrame& frame) {
                 delete window;
                 RaiseError(frame.error, frame.message);
             });
    return window;
}

RView* RViewLoader::OpenWindowFromFile(RResourceFile* file, std::int16_t id, RDocument* context) {
    // Both pointers must change. This loader prefers file_, but a tree that loads another one
    // through GetViewLoader, as RStdDialog does, may reach a loader without a file, which falls
    // back to gCurrentResourceFile.
    RResourceFile* savedFile = file_;
    RResourceFile* savedCurrent = gCurrentResourceFile;
    file_ = file;
    gCurrentResourceFile = file;
    RView* window = nullptr;
    RGuarded([&] { window = OpenWindow(id, context); },
             [&](RFailureFrame& frame) {
                 file_ = savedFile;
                 gCurrentResourceFile = savedCurrent;
                 RaiseError(frame.error, frame.message);
             });
    file_ = savedFile;
    gCurrentResourceFile = savedCurrent;
    return window;
}

RViewLoader& GetViewLoader() {
    static RViewLoader loader;
    return loader;
}

std::unique_ptr<RViewLoader> MakeViewLoader() { return std::make_unique<RViewLoader>(); }

// ---- RGDState -----------------------------------------------------------------

void RGDState::Read(RStream& stream) {
    RObject::Read(stream);
    // SkipBytes needs a resource data stream, so any other kind of stream is refused before the
    // position is touched.
    auto* data = dynamic_cast<RResourceDataStream*>(&stream);
    if (!data) RaiseError(kErrGeneral, 0);
    data->SkipBytes(kDrawingEnvironmentBytes);
}

// ---- ROffscreenDrawing -----------------------------------------------------------

namespace {

RImage* gSharedImage = nullptr;
RPort* gSharedPort = nullptr;
RPoint16 gSharedSize;  // h the largest width, v the largest height
bool gSharedInUse = false;

// An inverted or empty rectangle counts as 0: left 30 and right 10 give 0, not -20.
std::int16_t Width(const RRect16& r) { return static_cast<std::int16_t>(r.right > r.left ? r.right - r.left : 0); }
std::int16_t Height(const RRect16& r) { return static_cast<std::int16_t>(r.bottom > r.top ? r.bottom - r.top : 0); }

}  // namespace

void ROffscreenDrawing::Begin(const RRect16& rect) {
    // A second Begin on the same object first gives back what the earlier one held.
    End();
    // Cleared before the guarded part, since End returns at once while ended_ is true and would
    // then release nothing after a failure.
    ended_ = false;
    rect_ = rect;
    shared_ = !gSharedInUse;
    RGuarded(
        [&] {
            if (shared_) {
                gSharedInUse = true;
                if (!gSharedImage) gSharedImage = seam::NewPlatformImage();
                RaiseIfNull(gSharedImage);
                if (!gSharedPort) gSharedPort = seam::NewPlatformPort();
                RaiseIfNull(gSharedPort);
                image_ = gSharedImage;
                port_ = gSharedPort;
                // Either side alone can force growth, and neither shrinks: a 100 by 50 image asked
                // for 80 by 70 becomes 100 by 70.
                if (Width(rect) > gSharedSize.h || Height(rect) > gSharedSize.v) {
                    const RPoint16 grown{std::max(Width(rect), gSharedSize.h), std::max(Height(rect), gSharedSize.v)};
                    image_->Allocate(0, grown.h, grown.v, true);
                    // Recorded only after Allocate returns, so a failed growth is tried again by
                    // the next request of that size.
                    gSharedSize = grown;
                }
            } else {
                // Stored in the member at once, so that End frees the image if making the port
                // fails; port_ is still nil then, and deleting nil does nothing.
                image_ = seam::NewPlatformImage();
                RaiseIfNull(image_);
                port_ = seam::NewPlatformPort();
                RaiseIfNull(port_);
                image_->Allocate(0, Width(rect), Height(rect), true);
            }
            port_->AttachImage(image_, rect.left, rect.top);
            // The shared image may still carry pixels of an earlier drawing.
            port_->FillRectColor(rect, 0xFFFF, 0xFFFF, 0xFFFF);
        },
        [&](RFailureFrame& frame) {
            End();
            RaiseError(frame.error, frame.message);
        });
}

void ROffscreenDrawing::End() {
    if (ended_) return;
    if (shared_) {
        gSharedInUse = false;
    } else {
        // The port goes first because it is attached to the image.
        delete port_;
        delete image_;
    }
    image_ = nullptr;
    port_ = nullptr;
    ended_ = true;
}

void ROffscreenDrawing::CopyTo(RPort& port, std::int16_t) {
    if (ended_ || !port_) return;
    port.CopyFromPort(*port_, rect_);
}

RImage* ROffscreenDrawing::SharedImage() { return gSharedImage; }
RPoint16 ROffscreenDrawing::SharedSize() { return gSharedSize; }
bool ROffscreenDrawing::SharedInUse() { return gSharedInUse; }
