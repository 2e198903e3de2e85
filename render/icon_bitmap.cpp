#include "render/icon_bitmap.h"

#include "core/failure_frames.h"
#include "core/seams.h"
#include "render/port.h"
#include "render/seams.h"

HBITMAP MakeIconBitmap(std::int16_t resourceId) {
    HBITMAP bitmap = nullptr;
    seam::ReadIconImage(resourceId, [&](RPixelImage& image) { bitmap = MakeIconBitmapFromImage(image); });
    return bitmap;
}

HBITMAP MakeIconBitmapFromImage(RPixelImage& image) {
    HBITMAP bitmap = NewScreenBitmap(kIconSize, kIconSize);
    if (bitmap == nullptr) return nullptr;
    const int depth = gPortStack.depth;
    HDC dc = PushBitmapDC(bitmap);
    if (gPortStack.depth == depth) {  // the port stack is full
        DeleteObject(bitmap);
        return nullptr;
    }
    const RImagePixels pixels = image.LockPixels();
    RGuarded(
        [&] {
            if (dc == nullptr || pixels.address == nullptr || pixels.rowBytes < kIconSize) return;
            for (std::int32_t y = 0; y < kIconSize; ++y) {
                const std::uint8_t* row = pixels.address + static_cast<std::ptrdiff_t>(y) * pixels.rowBytes;
                for (std::int32_t x = 0; x < kIconSize; ++x) {
                    const RPixelImage::IndexedColor c = image.IndexColor(row[x]);
                    SetPixel(dc, x, y,
                             RGB(static_cast<BYTE>(c.red >> 8), static_cast<BYTE>(c.green >> 8),
                                 static_cast<BYTE>(c.blue >> 8)));
                }
            }
        },
        [&](RFailureFrame& frame) {
            image.UnlockPixels();
            destroyport();
            DeleteObject(bitmap);
            RaiseError(frame.error, frame.message);
        });
    image.UnlockPixels();
    destroyport();
    return bitmap;
}
