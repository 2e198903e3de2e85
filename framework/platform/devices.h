// The platform clipboard and printer (see platform/shell.h for the rules of
// the abstract platform classes).
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/rect.h"

class RMemoryStream;
class RPort;
class RString;

// Deleted through the base class by the clipboard behavior that made it.
class RClipboard {
public:
    RClipboard() = default;
    virtual ~RClipboard() = default;
    RClipboard(const RClipboard&) = delete;
    RClipboard& operator=(const RClipboard&) = delete;

    virtual void Clear();
    // Whether the clipboard changed since it was last read.
    virtual bool IsAvailable();
    virtual bool HasData(RFourCharCode kind);
    virtual void PictureType(RFourCharCode& kind);
    // Nil data announces the kind for delayed rendering.
    virtual void Put(RFourCharCode kind, const void* data, std::int32_t size);
    // The data stays valid until EndGet.
    virtual void BeginGet(RFourCharCode kind, const void*& data, std::int32_t& size);
    virtual void EndGet();
    virtual void RegisterFormat(const RString& name, RFourCharCode kind);
};

class RPrinter {
public:
    RPrinter() = default;
    virtual ~RPrinter();
    RPrinter(const RPrinter&) = delete;
    RPrinter& operator=(const RPrinter&) = delete;

    // True when confirmed.
    virtual bool PrintDialog();
    virtual bool PageSetupDialog();
    // Starts the job and its first page.
    virtual void BeginDocument();
    // A new empty stream, owned by the printer, sent to the printer as
    // PostScript when the document ends (a previous one is deleted).
    virtual RMemoryStream* BeginPostScript();
    // Ends the page and the job.
    virtual void EndDocument();
    virtual bool SupportsEPS();
    virtual bool QueryNone();
    // In points, as raw 16.16 numbers: x the width, y the height.
    virtual void PaperSize(RFixedPoint& size);
    // {top, left, bottom, right} in points, raw 16.16 numbers.
    virtual void PrintableArea(RRect& area);
    virtual void Resolution(std::int16_t& h, std::int16_t& v);
    // The port of the page being printed (not the caller's).
    virtual RPort* PagePort();
    virtual bool HasPrinter();
    virtual void SetLandscape(bool landscape);
    virtual bool IsLandscape();
    virtual void NotifyOne(std::intptr_t value);
    virtual bool QueryOne(std::intptr_t value);
    // Print through a raster image.
    virtual void SetRasterize(bool rasterize);
    virtual bool Rasterize();
    virtual std::int16_t RasterDpi();
};
