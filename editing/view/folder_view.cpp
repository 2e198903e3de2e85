/*
 * Connects a view to its pages and to the owner that displays it. Questions about the document run
 * through CurrentPage and CurrentDocInfo, which yield null when there is nothing to ask, so
 * callers test a single pointer. Repaint requests run the other way: a device rectangle first
 * marks the off-screen copy stale if asked, then is widened, narrowed to 16 bits and handed to the
 * owner. Without an owner the requests stop there, while ViewBounds falls back to a fixed size so
 * that the view mapping still has an extent to compute with.
 */
#include "editing/view/folder_view.h"

#include <algorithm>
#include <limits>

#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"

namespace {

// The margin around invalidated and validated areas: selection handles and
// feedback drawn around objects reach that far.
constexpr std::int64_t kAreaMargin = 11;

// The size of a view without an owner.
constexpr std::int32_t kOwnerlessSize = 1000;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// edge and turn the rectangle inside out.
std::int16_t Narrow(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// The rectangle grown by the margin on every side, as a port rectangle.
RRect16 GrownPortRect(const DeviceRect& r) {
    // The margin is added in 64 bits, so an edge near the 32-bit limits cannot overflow before
    // Narrow clamps it.
    RRect16 out;
    out.left = Narrow(std::int64_t{r.left} - kAreaMargin);
    out.top = Narrow(std::int64_t{r.top} - kAreaMargin);
    out.right = Narrow(std::int64_t{r.right} + kAreaMargin);
    out.bottom = Narrow(std::int64_t{r.bottom} + kAreaMargin);
    return out;
}

}  // namespace

TFolderView::TFolderView() {
    zoomTable = std::make_unique<double[]>(kZoomSteps);
    std::copy(std::begin(kZoomFactors), std::end(kZoomFactors), zoomTable.get());
}

TFolderView::~TFolderView() {
    ReleasePages();
    // A port that holds a bitmap is destroyed through the port layer.
    if (port.bmp || port.bitmap) {
        // destroyport takes no argument, so the view's port has to be pushed first.
        PushPort(port);
        destroyport();
    }
}

bool TFolderView::CurrentDocumentModified() const {
    const DocInfo* document = CurrentDocInfo();
    return document && document->modified != 0;
}

bool TFolderView::CurrentPaperSize(double* width, double* height) const {
    const DocInfo* document = CurrentDocInfo();
    if (!document) return false;
    *width = document->paperWidth;
    *height = document->paperHeight;
    return true;
}

Folder* TFolderView::CurrentPage() const {
    // The size test also covers an empty list: currentPage is 0 by default, which is out of range
    // until a page exists.
    if (currentPage < 0 || static_cast<std::size_t>(currentPage) >= pages.size()) return nullptr;
    return pages[static_cast<std::size_t>(currentPage)];
}

DocInfo* TFolderView::CurrentDocInfo() const {
    const Folder* page = CurrentPage();
    return page ? page->document : nullptr;
}

void TFolderView::ReleasePages() {
    for (Folder* page : pages) {
        // The view owns its pages, and entries must not be null. currentPage keeps its value, but
        // CurrentPage returns null once the list is cleared.
        page->Release();
        delete page;
    }
    pages.clear();
}

void TFolderView::InvalidateCache(const RECT* rect) { drawing.InvalidateCache(*this, rect); }

DeviceRect TFolderView::ViewBounds() const {
    if (!owner) return DeviceRect{0, 0, kOwnerlessSize, kOwnerlessSize};
    const RRect16 visible = owner->PortVisibleRect();
    // An inverted visible area counts as empty. Since left and top are 0, callers read right and
    // bottom directly as width and height.
    const std::int32_t width = std::max(0, visible.right - visible.left);
    const std::int32_t height = std::max(0, visible.bottom - visible.top);
    return DeviceRect{0, 0, width, height};
}

void TFolderView::InvalidateArea(const DeviceRect& rect, int, bool alsoCache) {
    if (alsoCache) {
        const RECT r{rect.left, rect.top, rect.right, rect.bottom};
        InvalidateCache(&r);
    }
    if (owner) owner->InvalidateRect(GrownPortRect(rect));
}

void TFolderView::InvalidateAll(int) { InvalidateArea(ViewBounds(), 0, true); }

void TFolderView::ValidateArea(const DeviceRect& rect) {
    if (owner) owner->ValidateRect(GrownPortRect(rect));
}

void TFolderView::DrawRectNow(const DeviceRect* rect) {
    if (!owner) return;
    const DeviceRect r = rect ? *rect : ViewBounds();
    owner->DrawRectNow(RECT{r.left, r.top, r.right, r.bottom});
}

void TFolderView::SetZoom(double zoom) {
    if (owner) owner->SetZoom(zoom);
}

void TFolderView::CenterContent() {
    if (owner) owner->CenterContent();
}
