// The format drivers: a file read into a tiled pixel map through a format
// module, an image written through one, a whole save, and the options phase
// alone.
//
//     std::unique_ptr<PlugInRecord> plugIn(PlugInRecord::Clone(&fromTheList));
//     TTiledPixelMap image;
//     RunFormatRead(*plugIn, image, cache, nullptr, stream, AbortProcYielding, ProgressProcYielding,
//                   nullptr, nullptr, budget);
//     SaveWithFormatPlugIn(&fromTheList, image, file, progressView);
//
// Read: the module's start describes the image, which the driver checks
// before a pixel is read (more than 16,384 columns or rows: -1 with the
// too-large message; a mode the host cannot hold: -1), makes on the cache
// (the mode table below), gives its palette and resolution, and hands to the
// image-ready callback; every buffer is checked and copied in; a CMYK image is
// turned into RGB in place. Write phases: the image's mode, depth and planes
// for the module (the write table), every requested buffer checked and
// filled. Everything a module answers is checked before memory is touched
// (-1, message 0): sizes of 0 or below, a depth of 0 or above 8 in grey or
// indexed mode, more than 16 channels, a multi-channel read of another depth
// than 8, planes out of order or past the image's, plane-map entries past the
// channels, column or row steps of 0 over more than one column or row, and a
// buffer lent through the suites that the rectangle would pass. Rectangles
// are clipped to the image; an empty one copies nothing.
//
//   read mode                bits per pixel          channels
//   0 bitmap                 1                       1
//   1 grey, 2 indexed        depth (1, 2, 4, 8)      1
//   3 RGB, planes <= 3       16 for depth 5, else 32 1
//   3 RGB, planes > 3        8 × (planes + 1)        planes + 1 (module plane 3 is channel 5)
//   4 CMYK                   32                      1
//   7 multichannel           8 × (planes + 1)        planes + 1
//
// Failures: a read failure keeps a message of its own, else it carries the
// format failure message (-59235); a write failure always carries it. After a
// read the module's options go into the plug-in record; after a write too,
// and after a write failure of code 1.
#pragma once

#include <cstdint>

#include "imaging/format_records.h"

class PlugInRecord;
class RFile;
class RFileStream;
class TProgressView;
class TTileCache;
class TTiledPixelMap;

// The largest image side a read accepts.
inline constexpr std::int32_t kLargestImageSide = 16384;
// The message of an image too large: alert 6306.
inline constexpr std::int32_t kImageTooLargeMessage = static_cast<std::int32_t>(0xFFFF18A2u);
inline constexpr std::int16_t kImageTooLargeAlert = 6306;
// The byte budget without a reserve.
inline constexpr std::int32_t kDefaultByteBudget = 16384;

// The write phases of RunFormatWrite.
enum class RFormatWritePhase : std::int16_t { kOptions = 0, kEstimate = 1, kWrite = 2 };

using RImageReadyFn = void (*)(TTiledPixelMap& image, void* argument);

// Every driver binds the record's library for its run and frees it after.
// A module that lives in the program itself (the fuzz targets' and tests'
// scripted modules) is given as `entry`: then nothing is bound.

// Reads the stream's file into `image` (not yet initialised) on the cache.
// The stream's buffer is flushed before and its size and position refreshed
// after (also after a failure): the module moves the file's handle.
void RunFormatRead(PlugInRecord& plugIn, TTiledPixelMap& image, TTileCache* cache, std::int16_t* result,
                   RFileStream& file, FormatAbortProc abort, FormatProgressProc progress, RImageReadyFn ready,
                   void* argument, std::int32_t maxData, FormatEntryProc entry = nullptr);

// One write phase for the image. The file is required for estimate and write
// (-5 without one) and not used for options.
void RunFormatWrite(PlugInRecord& plugIn, TTiledPixelMap& image, RFormatWritePhase phase, std::int16_t* result,
                    RFileStream* file, FormatAbortProc abort, FormatProgressProc progress, std::int32_t maxData,
                    FormatEntryProc entry = nullptr);

// Saves the image into the file through the module (nil: -5): on a clone of
// the record, options asked first when the clone has none and the module is
// not one of the makers' own (a copy then kept in `plugIn` for the next save),
// estimate, the progress view reset, write, the file's type the module's. The
// new file is written beside the old one and renamed over it only when the
// write succeeded: a failure leaves the old file as it was and no new one.
void SaveWithFormatPlugIn(PlugInRecord* plugIn, TTiledPixelMap& image, RFile& file, TProgressView* view,
                          FormatEntryProc entry = nullptr);

// The options phase alone; true when the record holds options afterwards.
bool AskFormatPlugInOptions(PlugInRecord& plugIn, TTiledPixelMap& image, FormatEntryProc entry = nullptr);

// The byte budget for the image's module buffers: the choice of its cache's
// reserve, else of the application's (the newest live reserve), the default
// without one.
std::int32_t ImageByteBudget(const TTiledPixelMap& image);

// ---- The parts the other drivers share ------------------------------------------------

// A module's resolution as the host keeps it: below 1.0 or at or above
// 10,000.0 pixels per inch is 72.0.
std::int32_t CheckedResolution(std::int32_t resolution);
// The grey-ramp test over palette entries 0-255 (a shorter palette fails).
bool IsGreyRampPalette(const TTiledPixelMap& image);
// The palette of a new grey or indexed image (2^depth entries).
void SetReadPalette(TTiledPixelMap& image, std::int16_t mode, std::int16_t depth, const std::uint8_t* red,
                    const std::uint8_t* green, const std::uint8_t* blue);
// The colour tables from palette entries 0-255; entries past the palette 0.
void FillColorTables(const TTiledPixelMap& image, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);
