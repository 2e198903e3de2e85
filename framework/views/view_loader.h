// The view loader: reads the object tree of a View resource, hangs it into a
// superview (or leaves it free, as windows are), and finishes it: contexts
// top-down, AfterTreeRead bottom-up, the frames from the size determiners.
//
// A View resource is a 16-bit word (ignored) and one object entry, the root.
// While a tree is read no object table is current, so back-references
// outside drawer lists read as nil: an object in a view stream has exactly
// one owner. Reads are bounded by the resource (-1 past its end); include
// chains deeper than kMaxViewNesting raise -30014.
//
// Ownership: a root read into a superview belongs to the superview; a free
// root belongs to the caller. On any failure the partly built tree is deleted
// (core deletes a half-read object, whose destructor deletes the subviews it
// holds; the loader deletes a root it was given when finishing it fails) and
// the failure goes on.
#pragma once

#include <cstdint>
#include <memory>

#include "core/object.h"
#include "core/rect.h"

class RDocument;
class RImage;
class RPort;
class RResourceDataStream;
class RResourceFile;
class RResourceStream;
class RView;

inline constexpr std::uint32_t kViewResourceType = FourCharCode("View");
inline constexpr std::int32_t kMaxViewNesting = 16;

class RViewLoader {
public:
    // Nil: the current resource file.
    explicit RViewLoader(RResourceFile* file = nullptr) : file_(file) {}
    virtual ~RViewLoader() = default;
    RViewLoader(const RViewLoader&) = delete;
    RViewLoader& operator=(const RViewLoader&) = delete;

    RResourceFile* File() const { return file_; }
    void SetFile(RResourceFile* file) { file_ = file; }

    // A stream over View `id` (the caller's), nil when there is none; -5
    // when neither the loader nor the program has a resource file.
    std::unique_ptr<RResourceStream> LoadViewResource(std::int16_t id);
    // The root of View `id`, added to the superview and moved by the offset;
    // nil when the resource is missing or its root is nil.
    RView* ReadViewTree(RView* superview, std::int16_t id, RPoint offset);
    // One object entry from the stream: -1 when it is not a view.
    RView* ReadViewTreeFromStream(RResourceDataStream& stream, RView* superview, RPoint offset);
    // The finished root; nil when the resource is missing and not required
    // (-5 when it is).
    RView* NewView(RDocument* context, RView* superview, std::int16_t id, RPoint offset, bool required);
    // The tree of View `id` as a free root, required, then the root's
    // OpenedAsWindow (a window takes the id as its identifier and finds its
    // target).
    virtual RView* OpenWindow(std::int16_t id, RDocument* context);
    // OpenWindow from the given file: it is the loader's and the current
    // resource file meanwhile, and both are restored on every way out.
    RView* OpenWindowFromFile(RResourceFile* file, std::int16_t id, RDocument* context);

private:
    RResourceFile* file_ = nullptr;
};

// The program's loader (no file of its own).
RViewLoader& GetViewLoader();
// A new loader with no resource file of its own: the application's MakeViewLoader.
std::unique_ptr<RViewLoader> MakeViewLoader();

// The drawing environment of old View resources: it reads its object part
// and skips 26 bytes; the view reader drops it at once.
class RGDState : public RObject {
public:
    void Read(RStream& stream) override;
};
inline constexpr std::int32_t kDrawingEnvironmentBytes = 26;

// Flicker-free drawing into an image, then copied to a port:
//
//     ROffscreenDrawing offscreen;
//     offscreen.Begin(portRect);          // the port is white over portRect
//     ... draw into *offscreen.Port() ...
//     offscreen.CopyTo(windowPort, 0);
//     offscreen.End();                    // also done by the destructor
//
// The first drawing in progress uses one shared image and port, which grow to
// the largest size asked for and are never shrunk or freed; a drawing begun
// while the shared pair is in use (nested, or from a cooperative thread) gets
// a private pair, freed at End. -5 when a factory gives no image or port.
class ROffscreenDrawing {
public:
    ROffscreenDrawing() = default;
    ~ROffscreenDrawing() { End(); }
    ROffscreenDrawing(const ROffscreenDrawing&) = delete;
    ROffscreenDrawing& operator=(const ROffscreenDrawing&) = delete;

    void Begin(const RRect16& rect);
    void End();
    // The port's copy takes the rectangle; the mode is SRCCOPY's, the only
    // one the port's copy has.
    void CopyTo(RPort& port, std::int16_t mode);

    RPort* Port() const { return port_; }
    RImage* Image() const { return image_; }
    bool UsesSharedPair() const { return shared_; }
    bool Ended() const { return ended_; }

    // The shared pair: its image (nil before the first Begin), the largest
    // size asked for, and whether a drawing holds it.
    static RImage* SharedImage();
    static RPoint16 SharedSize();
    static bool SharedInUse();

private:
    RImage* image_ = nullptr;
    RPort* port_ = nullptr;
    RRect16 rect_;
    bool ended_ = true;
    bool shared_ = false;
};
