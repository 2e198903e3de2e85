// Services that the core runtime needs from subsystems it may not call
// (the Win32 platform layer, the application framework).
//
// Each is a function slot holding a default built over the stand-in. The
// subsystem that owns the service installs the real one at start-up; tests
// install their own for the length of a test with RSeamOverride.
#pragma once

namespace seam {

// True when GetVersionExA reports the Win32s platform.
using IsWin32sFn = bool (*)();
extern IsWin32sFn IsWin32s;
bool DefaultIsWin32s();

}  // namespace seam

// Puts a slot's former function back when it goes out of scope.
template <class Fn>
class RSeamOverride {
public:
    RSeamOverride(Fn& slot, Fn replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
    ~RSeamOverride() { slot_ = saved_; }
    RSeamOverride(const RSeamOverride&) = delete;
    RSeamOverride& operator=(const RSeamOverride&) = delete;

private:
    Fn& slot_;
    Fn saved_;
};

// ---- The framework's drawing port, as rectangle regions draw through it ------

struct RRect16;

// The outline-rectangle and fill-rectangle operations of the framework's
// port. The framework's port provides them; tests record the calls.
class RRectPort {
public:
    virtual void FrameRect(const RRect16& rect) = 0;
    virtual void PaintRect(const RRect16& rect) = 0;

protected:
    ~RRectPort() = default;
};
