// The GTF token import over arbitrary callback calls: the input is decoded as
// a sequence of calls into an importer's callback table (no filter library),
// a byte for the callback, then its code, values, counts and payload bytes
// from the input, ended by the end token, into an import builder over a fresh
// document. Every payload lies in a block of exactly the size its code and
// count give, so a read past it is caught. Every input ends with 0 or a kept
// error (-1, -5, -39, -108, 32000), with no crash and, once the document,
// its definitions and the builder are freed, no block left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/failure_frames.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/named_store.h"
#include "formats/filters/gtf_import.h"
#include "formats/import/import_builder.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr DocumentId kDocument = 1;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::uint32_t U32() { return U16() | std::uint32_t{U16()} << 16; }
    // The codes the stream knows, mostly: 256-361, or 3.
    std::uint16_t Code() {
        const std::uint8_t b = Byte();
        return b == 255 ? 3 : static_cast<std::uint16_t>(256 + b % 106);
    }
    // n bytes into out, zeros once the input is used up.
    void Fill(std::uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out[i] = Byte();
    }
    std::size_t Left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// One call of the table; the payload of a data call in a block of its exact size.
void Call(Input& in, const GTFCallbackTable& t) {
    switch (in.Byte() % 10) {
        case 0: t.putToken(t.context, in.Code()); break;
        case 1: {
            const std::uint16_t code = in.Code();
            t.putWord(t.context, code, in.U16());
            break;
        }
        case 2: {
            const std::uint16_t code = in.Code();
            t.putLong(t.context, code, in.U32());
            break;
        }
        case 3: {
            const std::uint16_t code = in.Code();
            std::uint16_t count = 1;
            std::size_t lead = 0;
            if (GTFIsCountedCode(code)) {
                // A count the input can mostly fill keeps the blocks small.
                count = static_cast<std::uint16_t>(in.U16() % (in.Left() + 2));
                lead = 2;
            }
            const std::size_t size = lead + GTFPayloadSize(code, count);
            auto* payload = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
            fuzz::Check(payload != nullptr, "no memory for a payload");
            if (lead) std::memcpy(payload, &count, 2);
            in.Fill(payload + lead, size - lead);
            t.putData(t.context, code, 0, payload);
            std::free(payload);
            break;
        }
        case 4: {
            std::uint16_t size = 0;
            t.getBufferSize(t.context, 0, &size);
            fuzz::Check(size == 1024, "the buffer size is not 1024");
            break;
        }
        case 5: {
            const std::uint16_t code = in.Code();
            const std::uint32_t size = in.U16();
            void* buffer = nullptr;
            if (t.allocBuffer(t.context, code, size, &buffer) == 0 && buffer) {
                const std::size_t room = size ? size : 1024;
                const std::size_t n = in.Left() < room ? in.Left() : room;
                in.Fill(static_cast<std::uint8_t*>(buffer), n);
            }
            break;
        }
        case 6: t.putBuffer(t.context, in.U16(), 0); break;
        case 7: t.freeBuffer(t.context); break;
        case 8: t.idle(t.context); break;
        default: {
            // An object: its kind, index and flags.
            std::uint8_t begin[10];
            in.Fill(begin, sizeof begin);
            t.putData(t.context, kGTFBeginObject, 0, begin);
            break;
        }
    }
}

bool IsImportResult(std::int16_t error) {
    return error == 0 || error == kErrGeneral || error == kErrNilPointer || error == kErrEndOfData ||
           error == kErrNoMemory || error == kErrFixedOverflow;
}

std::int16_t ImportCalls(const std::uint8_t* data, std::size_t size) {
    GraphComp* head = nullptr;
    CompList list(&head);
    TImportTarget target;
    target.topLevel = &list;
    target.document = kDocument;
    target.paperWidth = 612;
    target.paperHeight = 792;
    std::int16_t error = 0;
    {
        TImportBuilder builder(target);
        RGTFImporter importer(0, RString255(""), nullptr, builder);
        const GTFCallbackTable table = importer.CallbackTable();
        Input in(data, size);
        while (in.More()) Call(in, table);
        table.putToken(table.context, kGTFEndOfStream);
        error = RTryCatch([&] { importer.RaiseKeptError(); });
        fuzz::Check(!importer.HasKeptError() || table.idle(table.context) != 0, "a kept error answered 0");
    }
    DeleteCompChain(&head);
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
    return error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    static GradientStore gradients(nullptr);  // no library file
    gGradientStore = &gradients;
    static PatternStore patterns(nullptr);
    gPatternStore = &patterns;
    // A text, a gradient and a pattern first, outside the block count: the
    // font list and the faces a text opens stay.
    static const bool ready = [] {
        static const std::uint8_t kWarmUp[] = {
            9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,                 // the root
            9, 0, 1, 4, 8, 0, 0, 0, 0, 0, 0,                 // a frame
            9, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0,                 // a text
            3, 91, 2, 0, 'a', 10,                            // 347: "a\n"
            0, 1,                                            // 257
            9, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0,                 // a graphic
            2, 81, 0, 0, 2, 5,                               // 337: a gradient
            3, 87, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // 343: one anchor at (0, 0)
            0, 1, 0, 1};                                     // 257 twice
        const std::int16_t error = ImportCalls(kWarmUp, sizeof kWarmUp);
        fuzz::Check(error == 0, "the warm-up does not import", error);
        return true;
    }();
    (void)ready;
    fuzz::BlockCount blocks;
    const std::int16_t error = ImportCalls(data, size);
    fuzz::Check(IsImportResult(error), "an unexpected result", error);
    blocks.CheckNoneLeft();
    return 0;
}
