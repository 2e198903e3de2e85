/*
 * Turns the calls a filter library makes during FLTImportTokens into a tree of handlers that is
 * drawn once the stream ends. The free callbacks recover the importer from the context word, bring
 * their different argument forms to one shape of code, count, bytes and size, and pass it to
 * ReceiveToken inside Deliver. Bulk records take a two-step path: a buffer is allocated for a
 * code, filled by the filter, then delivered by count and freed. The first failure is shared
 * state: it silences later tokens and is raised again after the filter has returned.
 */
#include "formats/filters/gtf_import.h"

#include <cstring>
#include <new>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "formats/seams.h"

namespace {

// Shared by the importers, so its context stays null; each importer puts its own address into a
// copy.
GTFCallbackTable gCallbackTable;

// The context must be the pointer that CallbackTable stored; it is cast back without a check.
RGTFImporter& ImporterOf(void* context) { return *static_cast<RGTFImporter*>(context); }

}  // namespace

void InitCallbackTable() {
    gCallbackTable.context = nullptr;
    gCallbackTable.putToken = GTFPutToken;
    gCallbackTable.putWord = GTFPutWord;
    gCallbackTable.putLong = GTFPutLong;
    gCallbackTable.putData = GTFPutData;
    gCallbackTable.getBufferSize = GTFGetBufferSize;
    gCallbackTable.allocBuffer = GTFAllocBuffer;
    gCallbackTable.putBuffer = GTFPutBuffer;
    gCallbackTable.freeBuffer = GTFFreeBuffer;
    gCallbackTable.idle = GTFIdle;
}

RGTFImporter::RGTFImporter(std::uint32_t type, const RString& libraryPath, const std::uint8_t* identifier,
                           TDrawingSink& sink)
    : RGraphicFilter(type, libraryPath, identifier), sink_(sink) {
    AddModeFlags(kGTFModeImport);
}

RGTFImporter::~RGTFImporter() {
    // The open handlers go innermost first; the root and what it adopted
    // with it.
    while (!stack_.empty()) stack_.pop_back();
    root_.reset();
}

void RGTFImporter::BindEntryPoints() {
    // A null entry point is not reported here but by RaiseIfNull at the moment it is needed.
    RGraphicFilter::BindEntryPoints();
    importTokens_ = GTFEntry<FLTImportTokensProc>(Resolve("FLTImportTokens"));
    isExpectedFormat_ = GTFEntry<FLTIsExpectedFormatProc>(Resolve("FLTIsExpectedFormat"));
}

bool RGTFImporter::IsExpectedFormat(GTFImportRecord& record) {
    RaiseIfNull(reinterpret_cast<const void*>(isExpectedFormat_));
    // Any non-zero status counts as a wrong format, a cancel included.
    if (isExpectedFormat_(Instance(), &record) == 0) return true;
    seam::AddImportMessage(13);
    return false;
}

GTFCallbackTable RGTFImporter::CallbackTable() {
    // putToken doubles as the mark that the table has been filled, so an importer works even if
    // nothing called InitCallbackTable before.
    if (!gCallbackTable.putToken) InitCallbackTable();
    GTFCallbackTable table = gCallbackTable;
    table.context = this;
    return table;
}

void RGTFImporter::ImportTokens() {
    RaiseIfNull(reinterpret_cast<const void*>(importTokens_));
    // The table lives on this stack frame, so the filter may use its address only until
    // FLTImportTokens returns.
    GTFCallbackTable table = CallbackTable();
    const std::int16_t status = importTokens_(Instance(), &table);
    // The kept error goes first because the filter may merely echo its status, or answer 0 in
    // spite of it; raising it here also preserves the message that a status cannot carry.
    RaiseKeptError();
    CheckFilterStatus(status);
}

std::int16_t RGTFImporter::KeptStatus() const {
    if (!failed_) return 0;
    if (error_ != 0) return error_;
    // A failure can be kept with error 0, which the filter would read as success, so it is
    // answered as 29770 instead.
    return kGTFStatusUserCancel;
}

void RGTFImporter::RaiseKeptError() const {
    if (failed_) RaiseError(error_, message_);
}

bool RGTFImporter::AllocateBuffer(std::uint16_t code, std::uint32_t size) {
    // The old buffer goes before the size is checked, so after a false answer no buffer is held
    // and its size is 0.
    FreeBuffer();
    if (size == 0) size = 1024;
    if (size > kGTFMaxBufferSize) return false;
    // GTFAllocBuffer calls this outside Deliver, so a throwing allocation would unwind into the
    // filter; nothrow turns it into a false answer.
    std::unique_ptr<std::uint8_t[]> made(new (std::nothrow) std::uint8_t[size]);
    if (!made) return false;
    // Bytes that the filter leaves unfilled are read as zero.
    std::memset(made.get(), 0, size);
    buffer_ = std::move(made);
    bufferSize_ = size;
    bufferCode_ = code;
    return true;
}

void RGTFImporter::FreeBuffer(bool forgetCode) {
    buffer_.reset();
    bufferSize_ = 0;
    if (forgetCode) bufferCode_ = 4;
}

void RGTFImporter::ReceiveToken(std::uint16_t code, std::uint32_t count, const std::uint8_t* data, std::size_t size) {
    if (ended_) return;  // the stream ended: nothing is built twice
    switch (code) {
        case kGTFBeginObject: {
            // The payload is a u32 kind, a u32 index and a u16 flags, ten bytes in all. A begin
            // token sent through GTFPutWord or GTFPutLong brings only four and raises.
            if (!data || size < 10) RaiseError(kErrEndOfData, 0);
            const std::uint32_t kind = GTFReadU32(data);
            const std::uint32_t index = GTFReadU32(data + 4);
            const std::uint16_t flags = GTFReadU16(data + 8);
            // Checked before anything is pushed: with 255 open one more fits, with 256 it raises.
            // The stream header takes a place too.
            if (stack_.size() >= kGTFMaxOpenObjects) RaiseError(kErrGeneral, 0);
            if ((kind >> 24) == 0) {
                if (kind > kGTFStreamVersion) RaiseError(kErrGeneral, 0);
                // The empty entry gives the header's end token something to pop; current_ is left
                // as it was.
                stack_.push_back(nullptr);
                stackIsRoot_.push_back(false);
                return;
            }
            std::unique_ptr<RGTFHandler> made = NewHandler(kind, index, flags, context_);
            current_ = made.get();
            // The first document is owned by root_ rather than the stack, so its end token does
            // not delete it and Finish can still use it at the end of the stream.
            if (kind == kGTFKindDocument && !root_) {
                context_.root = static_cast<RGTFDocumentHandler*>(made.get());
                root_ = std::move(made);
                stack_.push_back(nullptr);
                stackIsRoot_.push_back(true);
            } else {
                stack_.push_back(std::move(made));
                stackIsRoot_.push_back(false);
            }
            return;
        }
        case kGTFEndObject: {
            if (stack_.empty()) RaiseError(kErrGeneral, 0);
            std::unique_ptr<RGTFHandler> finished = std::move(stack_.back());
            stack_.pop_back();
            stackIsRoot_.pop_back();
            current_ = nullptr;
            // A null entry is either the header or the root, and the flag tells them apart. With
            // header, root and child open, closing the child finds true on top and makes root_
            // current; closing the root then finds the header's null, so no handler is current.
            if (!stack_.empty()) current_ = stackIsRoot_.back() ? root_.get() : stack_.back().get();
            if (finished && current_ && current_->AdoptChild(finished)) return;
            return;  // a refused handler is deleted with `finished`
        }
        case kGTFSetting1:
        case kGTFSetting2:
        case kGTFSetting3:
        case kGTFSetting4:
            if (!data || size < 2) RaiseError(kErrEndOfData, 0);
            // The index relies on the four setting codes being consecutive: kGTFSetting1 goes to
            // slot 0, kGTFSetting4 to slot 3.
            settings_[code - kGTFSetting1] = GTFReadU16(data);
            return;
        case kGTFStreamText:
            if (size < count || (count && !data)) RaiseError(kErrEndOfData, 0);
            text_.AssignCString("");
            // Copying stops at count bytes or at the first NUL, whichever comes first.
            for (std::uint32_t i = 0; i < count && data[i]; ++i) text_.AppendChar(data[i]);
            return;
        case kGTFEndOfStream:
            // Set before Finish, so that a replay that raises halfway cannot be started again by a
            // second end token.
            ended_ = true;
            if (root_) root_->Finish(sink_, context_);
            return;
        default: {
            if (!current_) return;  // no object open: dropped
            GTFToken token;
            token.code = code;
            token.count = count;
            token.data = data;
            token.size = size;
            current_->HandleToken(context_, token);
            return;
        }
    }
}

// ---- The callbacks ----

std::int16_t GTFPutToken(void* context, std::uint16_t code) {
    RGTFImporter& importer = ImporterOf(context);
    // No payload goes with the code, so codes that need bytes, such as a begin or a setting, raise
    // kErrEndOfData.
    return importer.Deliver([&] { importer.ReceiveToken(code, 0, nullptr, 0); });
}

std::int16_t GTFPutWord(void* context, std::uint16_t code, std::uint16_t value) {
    RGTFImporter& importer = ImporterOf(context);
    // Widened to a long's bytes, so a code that reads four finds them.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), 0, 0};
    // The low byte comes first: 0x1234 arrives as 34 12 00 00, with count 1 and size 4.
    return importer.Deliver([&] { importer.ReceiveToken(code, 1, bytes, sizeof bytes); });
}

std::int16_t GTFPutLong(void* context, std::uint16_t code, std::uint32_t value) {
    RGTFImporter& importer = ImporterOf(context);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return importer.Deliver([&] { importer.ReceiveToken(code, 1, bytes, sizeof bytes); });
}

std::int16_t GTFPutData(void* context, std::uint16_t code, std::int32_t, const void* payload) {
    RGTFImporter& importer = ImporterOf(context);
    return importer.Deliver([&] {
        if (!payload) RaiseError(kErrNilPointer, 0);
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        // The filter's payload is what its code says it is: its size is
        // known only from the code (and the count of a counted code).
        if (GTFIsCountedCode(code)) {
            const std::uint16_t count = GTFReadU16(bytes);
            // The data starts after the two bytes of the count, which is passed on as an argument
            // instead.
            importer.ReceiveToken(code, count, bytes + 2, GTFPayloadSize(code, count));
        } else {
            importer.ReceiveToken(code, 1, bytes, GTFPayloadSize(code, 1));
        }
    });
}

std::int16_t GTFGetBufferSize(void*, std::int32_t, std::uint16_t* size) {
    // The same size that AllocateBuffer uses when it is asked for 0 bytes.
    if (size) *size = 1024;
    return 0;
}

std::int16_t GTFAllocBuffer(void* context, std::uint16_t code, std::uint32_t size, void** buffer) {
    RGTFImporter& importer = ImporterOf(context);
    // On this path *buffer is not written, so the filter must look at the status before using the
    // pointer.
    if (importer.HasKeptError()) return importer.KeptStatus();
    const bool made = importer.AllocateBuffer(code, size);
    if (buffer) *buffer = made ? importer.Buffer() : nullptr;
    // A failed allocation is told to the filter but not kept as an error, so later tokens are
    // still accepted.
    return made ? 0 : -1;
}

std::int16_t GTFPutBuffer(void* context, std::uint16_t count, std::int32_t) {
    RGTFImporter& importer = ImporterOf(context);
    const std::int16_t status = importer.Deliver([&] {
        // Each delivery uses up its buffer, so a second call without a new allocation raises here.
        if (!importer.Buffer()) RaiseError(kErrNilPointer, 0);
        // The filter chose the count: its records must lie in the bytes
        // it was given.
        const std::uint16_t code = importer.BufferCode();
        const std::size_t needed = GTFPayloadSize(code, count);
        // If the records of this count need 1200 bytes and the buffer has 1024, nothing is
        // delivered and the error is kept.
        if (needed > importer.BufferSize()) RaiseError(kErrEndOfData, 0);
        importer.ReceiveToken(code, count, importer.Buffer(), importer.BufferSize());
    });
    // Reached after a failure too, since Deliver catches it. The token's data points into this
    // buffer, so it is valid only while ReceiveToken runs.
    importer.FreeBuffer();
    return status;
}

std::int16_t GTFFreeBuffer(void* context) {
    RGTFImporter& importer = ImporterOf(context);
    // Unlike token delivery, the release is still done after a kept error.
    importer.FreeBuffer(true);
    return importer.KeptStatus();
}

// Does no work of its own, but lets a filter that calls it learn of an earlier failure and stop.
std::int16_t GTFIdle(void* context) { return ImporterOf(context).KeptStatus(); }
