/*
 * Supplies the base bodies of the clipboard and printer classes, which raise an abstract-call
 * failure instead of doing any work. A platform subclass has to override each operation that its
 * callers use. The bodies with a result contain no return statement, so they depend on
 * RaiseAbstractCall never coming back.
 */
#include "framework/platform/devices.h"

#include "core/failure_frames.h"

void RClipboard::Clear() { RaiseAbstractCall(); }
bool RClipboard::IsAvailable() { RaiseAbstractCall(); }
bool RClipboard::HasData(RFourCharCode) { RaiseAbstractCall(); }
void RClipboard::PictureType(RFourCharCode&) { RaiseAbstractCall(); }
void RClipboard::Put(RFourCharCode, const void*, std::int32_t) { RaiseAbstractCall(); }
void RClipboard::BeginGet(RFourCharCode, const void*&, std::int32_t&) { RaiseAbstractCall(); }
void RClipboard::EndGet() { RaiseAbstractCall(); }
void RClipboard::RegisterFormat(const RString&, RFourCharCode) { RaiseAbstractCall(); }

RPrinter::~RPrinter() = default;
bool RPrinter::PrintDialog() { RaiseAbstractCall(); }
bool RPrinter::PageSetupDialog() { RaiseAbstractCall(); }
void RPrinter::BeginDocument() { RaiseAbstractCall(); }
RMemoryStream* RPrinter::BeginPostScript() { RaiseAbstractCall(); }
void RPrinter::EndDocument() { RaiseAbstractCall(); }
bool RPrinter::SupportsEPS() { RaiseAbstractCall(); }
bool RPrinter::QueryNone() { RaiseAbstractCall(); }
void RPrinter::PaperSize(RFixedPoint&) { RaiseAbstractCall(); }
void RPrinter::PrintableArea(RRect&) { RaiseAbstractCall(); }
void RPrinter::Resolution(std::int16_t&, std::int16_t&) { RaiseAbstractCall(); }
RPort* RPrinter::PagePort() { RaiseAbstractCall(); }
// Even the yes-or-no queries raise here instead of answering false, so a platform without a
// printer still has to override this one to say so.
bool RPrinter::HasPrinter() { RaiseAbstractCall(); }
void RPrinter::SetLandscape(bool) { RaiseAbstractCall(); }
bool RPrinter::IsLandscape() { RaiseAbstractCall(); }
void RPrinter::NotifyOne(std::intptr_t) { RaiseAbstractCall(); }
bool RPrinter::QueryOne(std::intptr_t) { RaiseAbstractCall(); }
void RPrinter::SetRasterize(bool) { RaiseAbstractCall(); }
bool RPrinter::Rasterize() { RaiseAbstractCall(); }
std::int16_t RPrinter::RasterDpi() { RaiseAbstractCall(); }
