// The process and progress tests' bed: the test platform, an application, a
// window holding progress views, and job documents that hold an abort request.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/documents/document.h"
#include "framework/handlers/application.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/view_ref.h"
#include "framework/windows/window.h"
#include "imaging/process/progress_view.h"

// A job's document: its progress view and the user's abort request.
class RJobDocument final : public RDocument, public TImageJobContext {
public:
    TProgressView* GetProgressView() override { return view; }
    bool TakeAbortRequest() override {
        const bool requested = abortRequested;
        abortRequested = false;
        return requested;
    }
    TProgressView* view = nullptr;
    bool abortRequested = false;
};

// A shown window; AddProgressView puts a bar of that width into it, with the
// document as its context.
class RProgressBed {
public:
    explicit RProgressBed(RWindow* made = nullptr) {
        window = made ? made : new RWindow;
        ref_ = window->GetViewRef();
        ref_->AddRef();
        window->SetIdentifier(RFourCharCode(FourCharCode("WIND")));
        window->MoveResize({10, 20, 210, 320}, false);
        window->AttachContext(nullptr);
    }
    ~RProgressBed() {
        if (ref_->View()) delete ref_->View();
        ref_->Release();
    }
    RProgressBed(const RProgressBed&) = delete;
    RProgressBed& operator=(const RProgressBed&) = delete;

    TProgressView* AddProgressView(RJobDocument* document, std::int32_t top, std::int32_t width) {
        auto* view = new TProgressView;
        window->AddSubview(view);
        view->MoveResize({top, 0, top + 20, width}, false);
        if (document) {
            view->AttachContext(document);
            document->view = view;
        }
        window->Show();
        return view;
    }
    // The fills drawn since the last call ("FillRectColor top left bottom right r g b").
    std::vector<std::string> TakeFills() {
        std::vector<std::string> fills;
        RTestNativeWindow* native = platform.NativeWindowOf(*window);
        if (!native) return fills;
        for (const std::string& line : native->port.log)
            if (line.compare(0, 13, "FillRectColor") == 0) fills.push_back(line);
        native->port.log.clear();
        return fills;
    }
    std::size_t TakeLogLines() {
        RTestNativeWindow* native = platform.NativeWindowOf(*window);
        const std::size_t lines = native ? native->port.log.size() : 0;
        if (native) native->port.log.clear();
        return lines;
    }

    RTestPlatform platform;
    RApplication application;
    RWindow* window = nullptr;

private:
    RViewRef* ref_ = nullptr;
};
