// A document opened from its file: the input (after one byte) is the file a
// text document reads, through RPrintableDocument::ReadFromFile and the file
// handler's OpenAndRead. The first byte picks the type asked for (even: the
// document's own "TEXT"; odd: any type, taken from the file) and the file's
// extension (".TXT", ".DRW" or an unknown one). Every input reads (the
// document takes the file's name, has no changes and a line of at most 255
// bytes) or fails with -1 (a damaged page-setup block), -39 (the file ends
// early) or -30001 (an unknown type); either way the file is closed again and
// no block is left behind.
#include <cstdint>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/seams.h"
#include "fuzz/document_world.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using fuzz::Check;

constexpr const char* kNames[] = {"PLAN.TXT", "PLAN.DRW", "PLAN.***"};

void Open(fuzz::DocumentWorld& world, std::uint8_t choice, const std::uint8_t* data, std::size_t size) {
    world.Clear();
    const std::string name = kNames[(choice >> 1) % 3];
    world.Write(name, data, size);
    const SIZE_T handles = WinTestOpenFileHandles();
    RFile* file = seam::NewPlatformFileSpec();
    Check(file != nullptr, "no file specification");
    file->SetPath(RString255(world.Path(name).c_str()), false);
    auto* document = new RTextDocument(file);
    const RFourCharCode type((choice & 1) ? FourCharCode("****") : FourCharCode("TEXT"));
    const std::int16_t error = RTryCatch([&] { document->ReadFromFile(type, 0); });
    Check(error == 0 || error == kErrGeneral || error == kErrEndOfData || error == kErrUnknownFileType,
          "an unexpected error", error);
    Check(WinTestOpenFileHandles() == handles, "the document's file was left open");
    if (error == 0) {
        Check(document->GetChangeCount() == 0, "a document just read has changes");
        Check(document->text.size() <= 255, "the document's line is longer than its buffer");
        RString255 title;
        document->GetName(title);
        Check(name == title.CStr(), "the document did not take its file's name");
    }
    document->SetChangeCount(0);
    delete document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 16384) return 0;
    static fuzz::DocumentWorld* world = new fuzz::DocumentWorld;
    // The first document sets up what every later one shares (the
    // platform's files and shell, the untitled counter's strings).
    static const bool settled = [] {
        static const char text[] = "IsLandscape= F\r\nPaperSize= 34865152 47841280\r\n"
                                   "PrintableArea= 655360 655360 47185920 34209792\r\ncontents";
        RTryCatch([] { Open(*world, 0, reinterpret_cast<const std::uint8_t*>(text), sizeof text - 1); });
        return true;
    }();
    (void)settled;
    const fuzz::BlockCount blocks;
    RGuarded([&] { Open(*world, data[0], data + 1, size - 1); },
             [](RFailureFrame& frame) { Check(false, "an unexpected failure", frame.error); });
    blocks.CheckNoneLeft();
    return 0;
}
