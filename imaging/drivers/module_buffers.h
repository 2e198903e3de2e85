// The drivers' check of a module's buffer against the image, and the copy
// of a checked buffer (see format_drivers.h for what is refused).
#pragma once

#include <cstdint>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rect.h"
#include "imaging/format_records.h"
#include "imaging/pixels/pixel_copy.h"

// The bitmap mode of the module records.
constexpr std::int16_t kModeBitmap = 0;

// A module's answer the drivers cannot use: the call fails.
[[noreturn]] inline void Refuse() { RaiseError(kErrGeneral, 0); }

class TTiledPixelMap;

// The buffer fields every record has.
struct RModuleBufferFields {
    void* data = nullptr;
    FormatRect theRect;
    std::int16_t loPlane = 0;
    std::int16_t hiPlane = 0;
    std::int16_t colBytes = 0;
    std::int32_t rowBytes = 0;
    std::int32_t planeBytes = 0;
    std::int16_t planeMap[16] = {};
    std::int16_t depth = 0;

    template <class Record>
    static RModuleBufferFields Of(const Record& record) {
        RModuleBufferFields fields;
        fields.data = record.data;
        fields.theRect = record.theRect;
        fields.loPlane = record.loPlane;
        fields.hiPlane = record.hiPlane;
        fields.colBytes = record.colBytes;
        fields.rowBytes = record.rowBytes;
        fields.planeBytes = record.planeBytes;
        for (int i = 0; i < 16; ++i) fields.planeMap[i] = record.planeMap[i];
        fields.depth = record.depth;
        return fields;
    }
};

struct RCheckedBuffer {
    RRect rect;
    PixelBufferRecord buffer;
    std::int16_t firstPlane = 0;
    std::int16_t count = 0;
    std::int16_t hostPlanes[16] = {};
};

// False when there is nothing to copy (the rectangle empty once clipped);
// -1 for a buffer the host cannot serve. `cmyk` keeps the plane map as it is;
// otherwise the module's fourth plane and above move past the padding byte.
bool CheckModuleBuffer(const RModuleBufferFields& fields, const TTiledPixelMap& image, std::int16_t depth,
                       std::int16_t modulePlanes, bool cmyk, RCheckedBuffer& out);
bool CheckModuleBuffer(const FormatRecord& record, const TTiledPixelMap& image, std::int16_t depth,
                       std::int16_t modulePlanes, bool cmyk, RCheckedBuffer& out);
// StoreRect (store) or FetchRect of the checked buffer.
void MoveBuffer(TTiledPixelMap& image, const RCheckedBuffer& checked, bool store);
