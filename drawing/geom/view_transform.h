// ViewTransform: the document-to-device mapping of an editing view. The
// editing view derives from it and owns its operations (zoom, scroll,
// rotate); the path geometry reads its scales, origin and angle.
#pragma once

#include <cstdint>
#include <memory>

// The main view behind an editing view (the editing layer's seam); graphics
// never reads it.
class EditingViewOwner;

class ViewTransform {
public:
    // Entries of the zoom table.
    static constexpr int kZoomSteps = 17;

    ViewTransform() = default;
    virtual ~ViewTransform() = default;
    ViewTransform(const ViewTransform&) = delete;
    ViewTransform& operator=(const ViewTransform&) = delete;

    // Two words set by the owner; the second is the view's native window.
    std::intptr_t ownerWord = 0;
    void* nativeWindow = nullptr;
    // The main view showing this view; nil for a view without a window.
    EditingViewOwner* owner = nullptr;
    std::int16_t marker = -1;
    // Device pixels per document point.
    double xScale = 1.0;
    double yScale = 1.0;
    // The zoom factors, filled by the owner of the operations.
    std::unique_ptr<double[]> zoomTable;
    // The document point at the centre of the view (in the rotated frame
    // when the angle is not 0).
    float centreX = 0.0f;
    float centreY = 0.0f;
    // The document point at device pixel (0, 0), in the rotated frame.
    float originX = 0.0f;
    float originY = 0.0f;
    // 65,536 units a full turn; 1234 until a view sets its own.
    std::uint16_t angle = 1234;
    // The visible extent in document points.
    double visibleWidth = 0.0;
    double visibleHeight = 0.0;
    // Points per unit of the rulers and measurements.
    double rulerUnit = 72.0;
};
