/*
 * Gives the image class default bodies, so that a platform image overrides what it supports.
 * Operations that must deliver pixels, colours or sizes raise the abstract-call failure, while the
 * optional ones do nothing or answer false. RaiseAbstractCall has to leave by raising, because
 * LockPixels must answer an address and has no return statement after the call.
 */
#include "framework/platform/image.h"

#include "core/failure_frames.h"

RImage::~RImage() = default;
void RImage::Allocate(std::int16_t, std::int32_t, std::int32_t, bool) { RaiseAbstractCall(); }
void RImage::AllocateForPort(const RPixelMapDescription&, RPort*, bool) {}
void RImage::AttachPixels(const RPixelMapDescription&, std::int32_t, std::int32_t) {}
// No flag is kept at this level, so there is nothing to clear.
bool RImage::TakeDirectFlag(std::int32_t, std::int32_t, std::int32_t) { return false; }
void RImage::SetColorTable(const RColorRGB16*, std::int16_t) { RaiseAbstractCall(); }
void RImage::GetColorTable(RColorRGB16*, std::int16_t&) { RaiseAbstractCall(); }
void RImage::GetColorEntry(RColorRGB16&, std::int16_t) { RaiseAbstractCall(); }
void RImage::SetColorEntry(std::int16_t, const RColorRGB16&) { RaiseAbstractCall(); }
std::uint8_t* RImage::LockPixels(std::int32_t&) { RaiseAbstractCall(); }
void RImage::UnlockPixels() { RaiseAbstractCall(); }
void RImage::Dimensions(std::int32_t&, std::int32_t&, std::int16_t&) { RaiseAbstractCall(); }
void RImage::PixelOrder(std::uint8_t&, std::uint8_t&, std::uint8_t&, std::uint8_t&) { RaiseAbstractCall(); }
bool RImage::SetBackgroundFollowsPort(bool) { return false; }
void RImage::SetFlags(std::uint16_t) {}
void RImage::Realize() {}
void RImage::NotifyOne(std::intptr_t) {}
void RImage::DrawToPort(RPort&, const RRect16&, const RRect16&, std::int16_t) { RaiseAbstractCall(); }
