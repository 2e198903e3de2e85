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
    // Nil data announces the format without a block. The picture block is a
    // 16-byte header (mapping mode, x and y extents, a field the metafile's
    // handle replaces) followed by the metafile's bits.
    void Put(RFourCharCode kind, const void* data, std::int32_t size) override;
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
    bool open_ = false;
};

// What the layer installs as seam::NewPlatformClipboard.
RClipboard* NewWin32Clipboard();
