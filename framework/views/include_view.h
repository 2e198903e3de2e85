// RIncludeView: a view that pulls in the tree of another View resource once
// its own tree is read. The included root ends at {0, 0} inside the include
// view, the include view at includeOffset with exactly the included root's
// size and determiners, and the included root takes the include view's
// identifier (the include view's becomes four blanks), so FindViewById finds
// the included view under the name the including resource gave.
//
// Stream fields after the view's: includeId (i16, -1 none), includeOffset v
// and h (two i32, scaled when ScalesLocation holds). A missing resource
// raises -5; an include chain that comes back to itself ends at the loader's
// nesting limit (-30014).
#pragma once

#include <cstdint>

#include "framework/views/view.h"

inline constexpr std::uint32_t kIncludeViewTypeCode = FourCharCode("inc@");

class RIncludeView : public RView {
public:
    // Not enabled until the stream says so.
    RIncludeView() { SetEnabled(false); }

    std::uint32_t TypeCode() override { return kIncludeViewTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;
    void AfterTreeRead(RDocument* document) override;
    // Follows the included view: the include view takes its frame, moved by
    // the include view's location, without resizing its subviews again.
    void SubviewChanged(RView* subview, const RRect& oldFrame, const RRect& newFrame, bool redraw) override;

    std::int16_t IncludeId() const { return includeId_; }
    RPoint IncludeOffset() const { return includeOffset_; }

private:
    std::int16_t includeId_ = -1;
    RPoint includeOffset_;
};
