// The drivers of the other three kinds of modules: acquire (an image comes
// in), export (an image goes out) and filter (an area of an image changes).
// They bind, call and clean up as the format drivers do, reuse their suites,
// their buffer checks and their palette and resolution rules.
//
// Acquire: prepare only for modules of information version 3 or more, then
// start, continue and finish through the checked call (a failing step other
// than start is finished). After start the image is made as a format read
// makes it (modes 0-3 only; RGB of depth 5 is 16 bits), then every buffer is
// checked and stored. The file name and the changed flag come back.
// Export: the image described by the grey-ramp rule; for every rectangle the
// module asks for, a buffer of the host's is filled from the image (clipped,
// sized in 64 bits: -108 when it cannot be had) and handed over.
// Filter: the abort test once before the first selector (true: -1);
// parameters when asked (the handle goes back to the caller), prepare and
// start only when filtering; a zero result after parameters or prepare with an
// abort requested is -1; the mode must still be RGB after start. Images with a
// colour table are filtered as RGB: the module sees three planes, the source
// buffers come expanded through the palette, and the destination is a 32-bit
// map. A destination is made when none is given (white, the source copied
// in); on a failure one made here is discarded.
// Failures keep a message of their own, else carry the format failure
// message; export failures always carry it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/rect.h"
#include "core/rstring.h"
#include "imaging/drivers/format_drivers.h"

void RunAcquire(PlugInRecord& plugIn, TTiledPixelMap& image, TTileCache* cache, std::int16_t* result,
                RString& fileName, bool& changed, FormatAbortProc abort, FormatProgressProc progress,
                RImageReadyFn ready, void* argument, std::int32_t maxData, FormatEntryProc entry = nullptr);

void RunExport(PlugInRecord& plugIn, TTiledPixelMap& image, const RString& fileName, bool& changed,
               FormatAbortProc abort, FormatProgressProc progress, std::int32_t maxData,
               FormatEntryProc entry = nullptr);

// `destination` nil: one is made (and handed back) when filtering. `mask`
// (the selection's, one 8-bit plane of the source's size, else -1): the
// module is told it has one over the filter rectangle and gets the part of it
// each step asks for (its mask rectangle, clipped to the image).
void RunFilter(PlugInRecord& plugIn, TTiledPixelMap& source, const RRect& area,
               std::unique_ptr<TTiledPixelMap>& destination, TTileCache* cache, std::int16_t* result,
               FormatAbortProc abort, FormatProgressProc progress, FormatHandle* parameters, std::int32_t maxData,
               bool askParameters, bool filter, FormatEntryProc entry = nullptr, TTiledPixelMap* mask = nullptr);
