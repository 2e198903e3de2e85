// The test host: binds a format plug-in as the image module does and drives
// it through the image module's own phase runs, over a flat image.
//
//     RTestPlugin plugin(PluginPath("VXBMP.8BI"));      // LoadLibraryA, ENTRYPOINT1
//     RHostScript script;                               // suites, faults, progress
//     RHostReport read = ReadImageFile(plugin, "in.bmp", script);
//     RHostReport saved = SaveImageFile(plugin, read.image, "out.bmp", script);
//
// Buffers the module asks for are blocks of exactly the size asked (so that
// AddressSanitizer sees a step past them), and every buffer and handle the
// module still holds is freed when its run (buffers) or the plug-in (handles,
// its data word) ends. The library is freed when the RTestPlugin goes; one
// RTestPlugin may serve a whole fuzzing run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/format_phase.h"
#include "imaging/format_records.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

// The path of a built plug-in (in the plug-in folder).
std::string PluginPath(const std::string& fileName);

// A flat image: one byte a sample (depth 1 holds 0 or 1, depth 4 0-15), the
// planes one after another, each rows × columns from the top row.
struct RTestImage {
    std::int16_t mode = kFormatModeRGB;
    std::int16_t rows = 0;
    std::int16_t columns = 0;
    std::int16_t depth = 8;
    std::int16_t planes = 3;
    std::int32_t hRes = kFormatResolution72;
    std::int32_t vRes = kFormatResolution72;
    std::uint8_t red[256] = {};
    std::uint8_t green[256] = {};
    std::uint8_t blue[256] = {};
    std::vector<std::uint8_t> samples;

    // Sizes the samples (all `fill`).
    void Allocate(std::uint8_t fill = 0);
    std::uint8_t& At(int plane, int row, int column);
    std::uint8_t At(int plane, int row, int column) const;
    // The samples of one row of a plane, from column 0.
    std::uint8_t* Row(int plane, int row) { return &At(plane, row, 0); }
    const std::uint8_t* Row(int plane, int row) const {
        return samples.data() + (static_cast<std::size_t>(plane) * rows + row) * columns;
    }
    bool SamePixels(const RTestImage& other) const;
};

// What the host offers and how it behaves.
struct RHostScript {
    // The buffer suite: absent, or of this version and routine count, with the
    // routine of that index (0 allocate ... 4 space) missing.
    bool bufferSuite = true;
    std::int16_t bufferVersion = 2;
    std::int16_t bufferRoutines = 5;
    int missingBufferRoutine = -1;
    // The handle suite likewise (0 new, 1 dispose, 2 get size, 3 set size).
    bool handleSuite = true;
    std::int16_t handleVersion = 1;
    std::int16_t handleRoutines = 4;
    int missingHandleRoutine = -1;
    // The next this many handle allocations answer nil.
    int failHandleAllocations = 0;
    // The abort test answers true from its n-th call on (0: never).
    int abortAtCall = 0;
    // Called with every progress report (after it is counted); may yield to
    // another cooperative thread or raise.
    std::function<void(std::int32_t done, std::int32_t total)> onProgress;
};

struct RHostReport {
    std::int16_t error = 0;       // the failure the run raised (0: none)
    std::int32_t message = 0;
    std::int16_t result = 0;      // the last result word
    RTestImage image;             // read: the image as described and filled
    bool described = false;
    std::vector<std::uint8_t> imageResources;  // read: the module's block
    std::vector<std::int16_t> selectors;       // in the order called
    std::vector<WinTestMessageBoxRecord> messageBoxes;
    int progressCalls = 0;
    int abortCalls = 0;
    std::size_t buffersLeft = 0;  // buffers the module did not free (the run freed them)
    FormatHandle revertInfo = nullptr;
    // The file the write phases made.
    std::vector<std::uint8_t> file;
};

class RTestPlugin {
public:
    explicit RTestPlugin(const std::string& path);
    ~RTestPlugin();
    RTestPlugin(const RTestPlugin&) = delete;
    RTestPlugin& operator=(const RTestPlugin&) = delete;

    bool Loaded() const { return entry_ != nullptr; }
    HMODULE Module() const { return module_; }
    FormatEntryProc Entry() const { return entry_; }
    std::intptr_t& DataWord() { return dataWord_; }
    // The options handle the plug-in record keeps: the write phases take it as
    // `revertInfo` and keep what comes back.
    FormatHandle& Options() { return options_; }
    // Handles made through the host's suite and not yet disposed.
    std::size_t LiveHandles() const { return handles_.size(); }

    // Selector 0 with an about record whose window word holds `owner`.
    std::int16_t About(HWND owner);
    // One call of the entry with the record, through the scripted suites.
    std::int16_t Call(std::int16_t selector, FormatRecord& record, const RHostScript& script);

    // Forgets a handle (disposed elsewhere); used by the host's own routines.
    void NoteHandle(FormatHandle handle, bool live);

private:
    HMODULE module_ = nullptr;
    FormatEntryProc entry_ = nullptr;
    std::intptr_t dataWord_ = 0;
    FormatHandle options_ = nullptr;
    std::vector<FormatHandle> handles_;
};

// The read phase over the file; the image as the module described and filled it.
RHostReport ReadImageFile(RTestPlugin& plugin, const std::string& path, const RHostScript& script = {});
// The same read into `report`, which starts afresh but keeps its image's
// storage: a caller reading many images of one size (a benchmark) pays for
// the image's pages once, as a reader into one buffer does. The pixels come
// out as a fresh report's would (rows never delivered clear).
void ReadImageFileInto(RHostReport& report, RTestPlugin& plugin, const std::string& path,
                       const RHostScript& script = {});
// One write phase (options, estimate or write) of the image; the file is made
// (created anew) for estimate and write.
RHostReport WriteImagePhase(RTestPlugin& plugin, RFormatPhase phase, const RTestImage& image,
                            const std::string& path, const RHostScript& script = {});
// The same into `report`, which starts afresh but keeps the storage of its
// file's bytes.
void WriteImagePhaseInto(RHostReport& report, RTestPlugin& plugin, RFormatPhase phase, const RTestImage& image,
                         const std::string& path, const RHostScript& script = {});
// Options, estimate and write on the one data word, as a save runs them; the
// report is the write phase's (its selectors are all three phases').
RHostReport SaveImageFile(RTestPlugin& plugin, const RTestImage& image, const std::string& path,
                          const RHostScript& script = {});

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// The same into `bytes` (emptied first), keeping its storage.
void ReadWholeFileInto(std::vector<std::uint8_t>& bytes, const std::string& path);
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
