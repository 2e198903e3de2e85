// Library and defaults files: the files the program reads at start-up and
// saves at exit (the named colours, the gradient and pattern libraries, and
// later the stroke files and preferences). Every such store follows one rule:
//
// - Only a file that is not there (-43) starts the store empty.
// - Any other failure to read a file that is there (opening it, its size, a
//   read, memory while its stream is made or its entries are kept) is
//   reported, and the store keeps the failure: its save at exit refuses to
//   write over the file, which stays as it was. Such a store adds no defaults.
// - An entry whose text is bad is no failure of the read: the store keeps the
//   file's text from that entry on and writes it back after its entries.
//
//     // start-up
//     readFailure_ = ReadLibraryFile(path, [&] {
//         RunOnLibraryFile(path, RStream::kModeRead, kFileStreamBufferSize, [&](RStream& s) { ReadAll(s); });
//     });
//     // exit
//     SaveLibraryFile(path, readFailure_, [&](const char* newFile) {
//         if (RunOnLibraryFile(newFile, RStream::kModeWrite, size, [&](RStream& s) { WriteAll(s); }) != 0)
//             RaiseError(-36, 0);
//     });
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/safe_save.h"

class RStream;

// Opens path as a buffered file stream of bufferSize bytes in mode
// (RStream::kModeRead or kModeWrite) and runs body on it; a written stream is
// closed explicitly, so that a failed last write raises. Answers -43, without
// running body, when a file to read is not there, else 0. Every other failure
// raises: one of opening the file, one body raises, and one of the stream's
// own calls that body caught (a reader that took a failed read for a bad
// entry would otherwise keep half a file).
std::int16_t RunOnLibraryFile(const char* path, std::uint32_t mode, std::int32_t bufferSize,
                              const std::function<void(RStream&)>& body);

// Reports a failure to read a library file: seam::ReportFailure and a line on stderr.
void ReportLibraryReadFailure(const char* path, std::int16_t error);

// Start-up: runs read() and answers 0 when the file was read or is not there,
// else the failure, reported. The store keeps the answer for SaveLibraryFile.
// Nothing is allocated outside the guard, so every failure is answered.
// A silent failure (error 0) is answered as kErrGeneral: whatever stopped the
// read, the file was not read.
template <class Read>
std::int16_t ReadLibraryFile(const char* path, Read&& read) {
    std::int16_t error = 0;
    RGuarded(std::forward<Read>(read),
             [&](RFailureFrame& frame) { error = frame.error != 0 ? frame.error : kErrGeneral; });
    if (error != 0) ReportLibraryReadFailure(path, error);
    return error;
}

// Exit: raises readFailure when it is not 0 (saving would replace the file by
// what was never read of it); otherwise SaveFileSafely(path, write).
template <class Write>
void SaveLibraryFile(const char* path, std::int16_t readFailure, Write&& write) {
    if (readFailure != 0) RaiseError(readFailure, 0);
    SaveFileSafely(path, std::forward<Write>(write));
}
