// Other programs' clipboard data read the way a paste reads it: the first
// byte picks the format (0: text, 1: a metafile file's bytes, 2: the
// program's registered "Kestrin" format), the rest is what the other program
// put. RWinClipboard::BeginGet must hand out a block it can read whole (or
// none), EndGet must leave the clipboard closed and every block given back,
// and a picture it hands out goes through the metafile importer, which reads
// or fails with one of its errors.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_stream.h"
#include "core/rstring.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/named_store.h"
#include "formats/import/import_builder.h"
#include "formats/metafile/metafile_import.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/clipboard.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

bool IsPictureImportError(std::int16_t error) {
    return error == kErrEndOfData || error == kErrNilPointer || error == kErrGeneral || error == kErrFixedOverflow;
}

// The picture's data form into a fresh document, as a paste imports it.
void ImportPicture(const void* data, std::int32_t size) {
    GraphComp* head = nullptr;
    CompList list(&head);
    TImportTarget target;
    target.topLevel = &list;
    target.document = 1;
    target.paperWidth = 612;
    target.paperHeight = 792;
    {
        TImportBuilder builder(target);
        RGuarded(
            [&] {
                RMemoryStream in(const_cast<char*>(static_cast<const char*>(data)), size, RStream::kModeRead);
                ImportMetafile(in, builder, true);
            },
            [&](RFailureFrame& frame) {
                fuzz::Check(IsPictureImportError(frame.error), "an error the importer does not raise", frame.error);
            });
    }
    DeleteCompChain(&head);
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static GradientStore gradients(nullptr);
    gGradientStore = &gradients;
    static PatternStore patterns(nullptr);
    gPatternStore = &patterns;
    // The stand-in's metafile and DC tables are made on first use: one import
    // of a small picture first, outside the block count.
    static const bool ready = [] {
        static const std::uint8_t kWarmUp[] = {0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                                               9,    0, 0, 3, 17, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 5, 0,
                                               0,    0, 0x14, 2, 1, 0, 1, 0, 3, 0, 0, 0, 0, 0};
        ImportPicture(kWarmUp, sizeof kWarmUp);
        return true;
    }();
    (void)ready;
    static RWinClipboard& clipboard = [] () -> RWinClipboard& {
        auto* made = new RWinClipboard;
        made->RegisterFormat(RString15("Kestrin"), RFourCharCode(FourCharCode("KtFi")));
        return *made;
    }();
    const RFourCharCode kinds[3] = {RFourCharCode(FourCharCode("TEXT")), RFourCharCode(FourCharCode("WMF ")),
                                    RFourCharCode(FourCharCode("KtFi"))};
    const RFourCharCode kind = kinds[data[0] % 3];
    const UINT format = clipboard.FormatOf(kind);
    WinTestClearClipboard();
    const SIZE_T globalBlocks = WinTestLiveGlobalBlocks();
    const bool put = WinTestPutForeignClipboardData(format, data + 1, size - 1) != FALSE;
    fuzz::Check(put || format == CF_METAFILEPICT, "another program's data was refused");

    const void* block = nullptr;
    std::int32_t length = -1;
    clipboard.BeginGet(kind, block, length);
    fuzz::Check(block ? length >= 0 : length == 0, "a size without a block");
    if (block) {
        // Every byte of what was handed out can be read.
        std::uint32_t sum = 0;
        for (std::int32_t i = 0; i < length; ++i) sum += static_cast<const std::uint8_t*>(block)[i];
        (void)sum;
        if (format != CF_METAFILEPICT) {
            fuzz::Check(static_cast<std::size_t>(length) == size - 1 &&
                            (size == 1 || std::memcmp(block, data + 1, size - 1) == 0),
                        "the data came back changed");
        } else {
            fuzz::Check(length >= 16 + 18, "a picture without a metafile");
            std::int32_t handle = -1;
            std::memcpy(&handle, static_cast<const std::uint8_t*>(block) + 12, sizeof handle);
            fuzz::Check(handle == 0, "a handle in the picture's data");
            ImportPicture(block, length);
        }
    } else {
        fuzz::Check(!put || format == CF_METAFILEPICT, "data that was put is not there");
    }
    clipboard.EndGet();
    fuzz::Check(OpenClipboard(nullptr) != FALSE, "the clipboard was left open");
    CloseClipboard();
    WinTestClearClipboard();
    fuzz::Check(WinTestLiveGlobalBlocks() == globalBlocks, "a global block was left behind");
    return 0;
}
