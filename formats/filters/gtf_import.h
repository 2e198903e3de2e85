// The GTF token import: the importer hands an import filter a table of
// callbacks, receives the drawing one token at a time, keeps a stack of the
// open objects' handlers (gtf_handlers.h) and, at the end token, replays the
// tree into the drawing sink. Nothing reaches the sink before the end token;
// tokens after it are dropped.
//
// The receiver (ReceiveToken): 256 opens an object (the stream header, kind
// 0x00xxxxxx, opens none and raises -1 for a version above 0x00010001),
// pushing its handler (nil for the header) and making it current; 257 closes
// the innermost, offering it to the new current handler, which adopts or
// refuses it (a refused one is deleted); 258-262 are kept; 3 ends the
// stream; any other token goes to the current handler, or is dropped when
// none is open. 257 with nothing open, a kind without a handler class and a
// 257th open object raise -1.
//
// Failures never unwind through the filter's code: every callback catches
// what the receiver raises, keeps the first error and from then on answers
// that error (non-zero) and ignores every token; ImportTokens raises the kept
// error once FLTImportTokens returns, whatever the filter answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "formats/filters/graphic_filter.h"
#include "formats/filters/gtf_handlers.h"
#include "render/drawing_sink.h"

// The most objects open at once.
inline constexpr std::size_t kGTFMaxOpenObjects = 256;
// The largest buffer GTFAllocBuffer gives: 65,535 of the largest records.
inline constexpr std::uint32_t kGTFMaxBufferSize = 65535u * kGTFSegmentSize;

class RGTFImporter : public RGraphicFilter {
public:
    // The library is bound by Open; without Open the importer still receives
    // tokens through its table (fuzz targets and tests drive it so).
    RGTFImporter(std::uint32_t type, const RString& libraryPath, const std::uint8_t* identifier, TDrawingSink& sink);
    // Deletes the handlers still open, the definitions and the buffer.
    ~RGTFImporter() override;

    void BindEntryPoints() override;
    // FLTIsExpectedFormat answered 0; otherwise import message 13 is added.
    bool IsExpectedFormat(GTFImportRecord& record);
    // FLTImportTokens with the table (-5 without it); the kept error raised
    // first, then the filter's status through CheckFilterStatus.
    void ImportTokens();

    // The table as handed to the filter: the static one with this importer
    // in word 0.
    GTFCallbackTable CallbackTable();
    void ReceiveToken(std::uint16_t code, std::uint32_t count, const std::uint8_t* data, std::size_t size);

    // Runs one callback's work: nothing after a kept error; a failure is
    // kept. Answers 0 or the kept error's status.
    template <class Work>
    std::int16_t Deliver(Work&& work);
    std::int16_t KeptStatus() const;
    bool HasKeptError() const { return failed_; }
    std::int16_t KeptError() const { return error_; }
    // Raises the kept error, if any.
    void RaiseKeptError() const;

    // The buffer the filter fills (GTFAllocBuffer .. GTFPutBuffer).
    std::uint8_t* Buffer() const { return buffer_.get(); }
    std::uint32_t BufferSize() const { return bufferSize_; }
    std::uint16_t BufferCode() const { return bufferCode_; }
    // Frees the buffer held and allocates one of `size` bytes (1024 for 0);
    // false when it cannot be had.
    bool AllocateBuffer(std::uint16_t code, std::uint32_t size);
    // Frees the buffer; with forgetCode its code becomes 4 (none) too.
    void FreeBuffer(bool forgetCode = false);

    RGTFDocumentHandler* Root() const { return context_.root; }
    std::size_t OpenCount() const { return stack_.size(); }
    bool Ended() const { return ended_; }
    std::uint16_t Setting(int i) const { return settings_[i]; }

private:
    TDrawingSink& sink_;
    FLTImportTokensProc importTokens_ = nullptr;
    FLTIsExpectedFormatProc isExpectedFormat_ = nullptr;
    RGTFContext context_;
    std::unique_ptr<RGTFHandler> root_;
    RGTFHandler* current_ = nullptr;
    // The open objects, innermost last; nil for the stream header and for
    // the root (owned by root_).
    std::vector<std::unique_ptr<RGTFHandler>> stack_;
    std::vector<bool> stackIsRoot_;
    std::uint16_t settings_[4] = {};
    RString255 text_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t bufferSize_ = 0;
    std::uint16_t bufferCode_ = 4;
    bool ended_ = false;
    bool failed_ = false;
    std::int16_t error_ = 0;
    std::int32_t message_ = 0;
};

template <class Work>
std::int16_t RGTFImporter::Deliver(Work&& work) {
    if (failed_) return KeptStatus();
    RGuarded(std::forward<Work>(work), [&](RFailureFrame& frame) {
        failed_ = true;
        error_ = frame.error;
        message_ = frame.message;
    });
    return failed_ ? KeptStatus() : 0;
}

// Fills the static callback table (the registry does it when it is made).
void InitCallbackTable();

// The callbacks of the table.
std::int16_t GTFPutToken(void* context, std::uint16_t code);
std::int16_t GTFPutWord(void* context, std::uint16_t code, std::uint16_t value);
std::int16_t GTFPutLong(void* context, std::uint16_t code, std::uint32_t value);
std::int16_t GTFPutData(void* context, std::uint16_t code, std::int32_t unused, const void* payload);
std::int16_t GTFGetBufferSize(void* context, std::int32_t unused, std::uint16_t* size);
std::int16_t GTFAllocBuffer(void* context, std::uint16_t code, std::uint32_t size, void** buffer);
std::int16_t GTFPutBuffer(void* context, std::uint16_t count, std::int32_t unused);
std::int16_t GTFFreeBuffer(void* context);
std::int16_t GTFIdle(void* context);
