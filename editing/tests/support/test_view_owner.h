// TestViewOwner: the main view of an editing view in tests, over a headless
// window of the stand-in. Its visible size and visibility are settable; it
// logs what the editing view asks of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/seams.h"

class TestViewOwner : public EditingViewOwner {
public:
    // Visible area width x height pixels at (0, 0).
    explicit TestViewOwner(std::int16_t width = 400, std::int16_t height = 300);
    ~TestViewOwner() override;
    TestViewOwner(const TestViewOwner&) = delete;
    TestViewOwner& operator=(const TestViewOwner&) = delete;

    void SetVisibleSize(std::int16_t width, std::int16_t height);
    void SetVisible(bool visible) { visible_ = visible; }

    RRect16 PortVisibleRect() const override { return visibleRect_; }
    bool IsVisible() const override { return visible_; }
    HWND NativeWindow() const override { return window_; }
    // Recorded only while visible, as a hidden view invalidates nothing.
    void InvalidateRect(const RRect16& rect) override;
    void ValidateRect(const RRect16& rect) override { validated.push_back(rect); }
    void DrawRectNow(const RECT& rect) override { drawn.push_back(rect); }
    void UpdateScrollExtent() override { ++scrollExtentNotices; }
    void ShowZoom(double scale) override { zoomsShown.push_back(scale); }
    void SetZoom(double zoom) override { zoomsSet.push_back(zoom); }
    void CenterContent() override { ++centreRequests; }
    void SetStatusText(const char* text) override { statusTexts.emplace_back(text ? text : ""); }
    void Focus() override { ++focusCount; }

    // Clears every log.
    void ClearLogs();

    std::vector<RRect16> invalidated;
    std::vector<RRect16> validated;
    std::vector<RECT> drawn;
    std::vector<double> zoomsShown;
    std::vector<double> zoomsSet;
    std::vector<std::string> statusTexts;
    int scrollExtentNotices = 0;
    int centreRequests = 0;
    int focusCount = 0;

private:
    HWND window_ = nullptr;
    RRect16 visibleRect_;
    bool visible_ = true;
};
