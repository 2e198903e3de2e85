/*
 * Opens a library file and runs the caller's reader or writer on it, answering a missing input
 * file with an error code and raising other failures; a second function reports failed reads.
 */
#include "core/library_file.h"

#include <cstdio>
#include <memory>

#include "core/error_codes.h"
#include "core/file_stream.h"
#include "core/seams.h"

std::int16_t RunOnLibraryFile(const char* path, std::uint32_t mode, std::int32_t bufferSize,
                              const std::function<void(RStream&)>& body) {
    const bool reading = (mode & RStream::kModeWrite) == 0;
    std::unique_ptr<RFileStream> stream;
    std::int16_t error = 0;
    RGuarded([&] { stream.reset(new RFileStream(path, reading ? mode | RStream::kModeNoCreate : mode, bufferSize)); },
             [&](RFailureFrame& frame) {
                 // When writing, a not-found error is raised like the others, so a writer gets no
                 // answer but 0.
                 if (!reading || frame.error != kErrFileNotFound) RaiseError(frame.error, frame.message);
                 error = kErrFileNotFound;
             });
    if (error) return error;
    body(*stream);
    // Comes before Close, so a failure the body caught is raised first.
    if (stream->Failure() != 0) RaiseError(stream->Failure(), 0);
    if (!reading) stream->Close();
    return 0;
}

void ReportLibraryReadFailure(const char* path, std::int16_t error) {
    std::fprintf(stderr, "kestrin: %s could not be read (error %d); it will not be saved over\n",
                 path ? path : "(nil)", error);
    seam::ReportFailure(error, 0);
}
