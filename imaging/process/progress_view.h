// The progress bar of an image window, and what a job's document offers the
// process that runs the job.
//
// SetProgress(done, total) scales both down by halves until done fits 15
// bits, shows an empty bar when total is below done (0 of 32,767), takes 0 as
// 32,767, and draws only when the pair changed: the frame is erased at 0,
// otherwise the bar is drawn; the view that held the drawing focus before
// gets it back. The bar is w × done / total of the frame's width w: with the
// look-and-feel's segmented style as cells of the pitch (w − 4) / 10, each 2
// narrower than the pitch and inset 2 from the top, bottom and left, drawn
// while a cell's right edge stays within the filled width; else one bar
// inset by 1 on every side.
#pragma once

#include <cstdint>

#include "framework/views/view.h"

class TProgressView;

// The document a job reports for (the image document; tests make their own):
// its window's progress view, and the user's abort request, answered once.
class TImageJobContext {
public:
    virtual TProgressView* GetProgressView() = 0;
    // True when an abort was requested since the last call; clears it.
    virtual bool TakeAbortRequest() = 0;

protected:
    ~TImageJobContext() = default;
};

class TProgressView : public RView {
public:
    TProgressView() = default;
    ~TProgressView() override;

    void SetProgress(std::int32_t done, std::int32_t total);
    // The context's abort request (-5 when the view's context is not a job's
    // document).
    bool AbortRequested();
    void DrawContent(const RRect& area) override;

    std::int32_t Done() const { return done_; }
    std::int32_t Total() const { return total_; }

private:
    std::int32_t done_ = 0;
    std::int32_t total_ = 65535;
};
