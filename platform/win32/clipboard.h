// RWinClipboard: the framework's clipboard (RClipboard) on the Windows
// clipboard. Four-letter codes name the data: 'WMF ' travels as a metafile
// picture, a code registered by name as its private format (the first
// registration of a code wins), every other code as CF_TEXT. Each call opens
// the clipboard with the frame window as owner and closes it again, except
// that BeginGet keeps it open until EndGet.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/platform/devices.h"
#include "platform/winapi/winapi.h"

class RWinClipboard final : public RClipboard {
public:
    RWinClipboard() = default;
    ~RWinClipboard() override;

    void Clear() override;
    bool IsAvailable() override { return true; }
    bool HasData(RFourCharCode kind) override;
    void PictureType(RFourCharCode& kind) override;
    // Nil data announces the format without a block. The picture's data is a
    // 16-byte record (mapping mode, x and y extents, a 32-bit field) followed
    // by the metafile's bits; on the clipboard it becomes a METAFILEPICT
    // naming a metafile made from the bits. Raises -1 when the clipboard
    // cannot be opened or the bits are not a metafile, -5 when the picture
    // block and -108 when a data block cannot be had.
    void Put(RFourCharCode kind, const void* data, std::int32_t size) override;
    // The data's address and its block's real size; nil and 0 when the format
    // is not there. The picture comes back in its data form (the handle
    // field 0), in a block made for the read.
    void BeginGet(RFourCharCode kind, const void*& data, std::int32_t& size) override;
    void EndGet() override;
    void RegisterFormat(const RString& name, RFourCharCode kind) override;

    // The Windows format of a code.
    UINT FormatOf(RFourCharCode kind) const;

private:
    struct RFormat {
        std::uint32_t code = 0;
        UINT format = 0;
    };
    std::vector<RFormat> formats_;
    HANDLE reading_ = nullptr;
    // The picture read is a block made for the read, freed by EndGet.
    bool ownsReading_ = false;
    bool open_ = false;
};

// What the layer installs as seam::NewPlatformClipboard.
RClipboard* NewWin32Clipboard();
