// The drawing core's start-up and shutdown: the application calls
// DrawingCoreStartup once after its preferences (and with them
// gDefaultsPaths) have been read, and DrawingCoreShutdown once when it
// terminates, after it deleted the tool box.
//
// The globals that need a start of their own (the renderer's span buffers,
// the default editing view, the drawing resources) are made here first, in
// the order their users need them, since the construction of statics in
// several source files has no order; the shutdown releases them in reverse.
// The plain statics (the translation table, the transform store, the stroke
// store, gDefaultsPaths) need no start and live for the whole process.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/winapi/winapi.h"

class TBx;

// The palette the renderer draws with: the platform layer's on a palette
// display (not owned), else the program's own: 20 entries left zero for the
// system colours, then the 216-colour cube of the levels 0, 51 ... 255, red
// slowest, each entry flagged 1.
struct RenderingPalette {
    static constexpr std::uint32_t kOwnEntryCount = 236;
    static constexpr std::uint32_t kSystemEntries = 20;

    const PALETTEENTRY* entries = nullptr;
    std::uint32_t entryCount = 0;
    bool owned = false;
    std::unique_ptr<PALETTEENTRY[]> ownEntries;

    void Build();
    void Free();
};
extern RenderingPalette gRenderingPalette;

// How the start-up makes gToolBox; tests put one with their own tools (or one
// that fails as an allocation does). Default: a box of the table's tools.
using MakeToolBoxFn = TBx* (*)();
extern MakeToolBoxFn gMakeToolBox;
TBx* DefaultMakeToolBox();

// No failure stops the start-up: a global that cannot be made stays nil.
void DrawingCoreStartup();
// The gradient and pattern stores (each saved first), the stroke library, a
// tool box the application left, then the rest in reverse; the seams get
// their defaults back, so the start-up may run again.
void DrawingCoreShutdown();
