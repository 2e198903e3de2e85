/*
 * The window is created with the object and destroyed with it. Size and visibility are plain
 * state, which clearing the logs leaves alone.
 */
#include "editing/tests/support/test_view_owner.h"

#include "platform/winapi/winapi_testing.h"

TestViewOwner::TestViewOwner(std::int16_t width, std::int16_t height)
    : window_(WinTestNewWindow("KestrinEditingTest")) {
    SetVisibleSize(width, height);
}

TestViewOwner::~TestViewOwner() { DestroyWindow(window_); }

void TestViewOwner::SetVisibleSize(std::int16_t width, std::int16_t height) {
    // The bottom edge comes before the right one, so 400 by 300 is stored as {0, 0, 300, 400}.
    visibleRect_ = RRect16{0, 0, height, width};
}

void TestViewOwner::InvalidateRect(const RRect16& rect) {
    if (visible_) invalidated.push_back(rect);
}

void TestViewOwner::ClearLogs() {
    invalidated.clear();
    validated.clear();
    drawn.clear();
    zoomsShown.clear();
    zoomsSet.clear();
    statusTexts.clear();
    scrollExtentNotices = 0;
    centreRequests = 0;
    focusCount = 0;
}
