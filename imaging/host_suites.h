// The host's side of the callback suites: its handles (HostHandle), the
// options-handle copy, and the buffer and handle suites made for one run.
//
// A module may hand the host any value as a handle (its own, a stale one, a
// foreign address): the host recognises its own handles without reading memory
// that is not its own (the allocator's block check comes before the words are
// read), and a disposed handle is no longer recognised. None of the routines a
// module calls unwinds into it: exhaustion is answered by a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/format_records.h"

class RThread;

// ---- HostHandle --------------------------------------------------------------------

// A new HostHandle of `size` bytes (contents undefined): one block of the core
// allocator, the 16-byte header and then the data. Null for a negative size or
// when memory runs out; never raises.
FormatHandle NewHostHandle(std::int32_t size);
// True for a live HostHandle of this host: a block of the core allocator in
// use, whose first word is its own address + 16, whose signature is 'VXDH'
// and whose size fits the block. Nothing else is read.
bool IsHostHandle(const void* value);
// Frees a HostHandle (its signature is cleared first, so a later block in the
// same place never looks like one); null and every other value are left alone.
void DisposeHostHandle(FormatHandle handle);
// The data and size of a HostHandle; nil and 0 for any other value.
std::uint8_t* HostHandleData(FormatHandle handle);
std::int32_t HostHandleSize(FormatHandle handle);

// The size a module is told: null 0; a HostHandle its size; a value the system
// recognises as global memory (GlobalHandle, which tells a foreign value
// without reading it) its GlobalSize; anything else 0.
std::int32_t FormatHandleSize(FormatHandle handle);

// The copy of an options handle (a cloned plug-in record, a save that keeps the
// options it asked for):
//   a HostHandle       a new HostHandle of the same size and contents
//   global memory      new fixed, zero-filled global memory (GlobalAlloc 0x40)
//                      of the same size and contents; its address is the copy
//   global, size 0     null
//   any other value    the same value
// Raises -108 when the copy cannot be had.
FormatHandle CopyOptionsHandle(FormatHandle handle);

// ---- The suites of one run ------------------------------------------------------------

// The buffer suite (version 2, 5 routines) and the handle suite (version 1, 4
// routines) of one phase run, made with the core allocator when the run starts
// and deleted when it ends, on every way out. The buffers a module takes are
// counted against the run: whatever is still allocated when the run ends (a
// run that failed never sends finish) is freed then.
//
// The routines have no argument that names their run, so a buffer belongs to
// the innermost run of the cooperative thread that asks for it (several jobs
// may run modules at once, each on its own thread). A buffer asked for outside
// any run is refused (-108).
class RHostSuites {
public:
    // Raises -108 when the suites cannot be made.
    RHostSuites();
    ~RHostSuites();
    RHostSuites(const RHostSuites&) = delete;
    RHostSuites& operator=(const RHostSuites&) = delete;

    BufferProcs* Buffers() const { return buffers_.get(); }
    HandleProcs* Handles() const { return handles_.get(); }
    // Buffers allocated through this run's suite and not yet freed.
    std::size_t LiveBuffers() const { return liveBuffers_.size(); }

    // The buffer routines, as the suite holds them (the handle suite holds
    // NewHostHandle, DisposeHostHandle and FormatHandleSize).
    static std::int16_t AllocateBuffer(std::int32_t size, FormatBufferId* id);
    static void* LockBuffer(FormatBufferId id, std::uint8_t moveHigh);
    static void UnlockBuffer(FormatBufferId id);
    static void FreeBuffer(FormatBufferId id);
    static std::int32_t BufferSpace();
    // The buffer of the current run that holds `address`: its start and the
    // size asked for. False when the address is in none (the module's own
    // memory, global memory, a stack).
    static bool FindLentBuffer(const void* address, const std::uint8_t*& start, std::size_t& size);
    // Resizing is not offered: always -108, the handle unchanged.
    static std::int16_t SetHandleSize(FormatHandle handle, std::int32_t size);

private:
    static RHostSuites* CurrentRun();

    std::unique_ptr<BufferProcs> buffers_;
    std::unique_ptr<HandleProcs> handles_;
    std::vector<void*> liveBuffers_;
    std::vector<std::size_t> liveSizes_;  // the size asked for each live buffer
    RThread* thread_ = nullptr;
    RHostSuites* outer_ = nullptr;  // the chain of runs in progress, innermost first
};

// What spaceProc always answers, whatever memory is free.
constexpr std::int32_t kFormatBufferSpace = 1000000;
