#include "framework/controls/color_controls.h"

#include <memory>

#include "core/object.h"
#include "framework/controls/slider.h"
#include "framework/platform/icon_suites.h"

namespace {

// The unit's classes; none has a four-letter signature.
constexpr const char* kUnitClasses[] = {
    "TNonPlatformButton", "TGrayableView",      "TColorButton", "TFramableColorButton",
    "TColorChooser",      "TBlindColorChooser", "TRGBEditor",   "TCMYKEditor",
    "THSLEditor",         "TSlider",            "TLogSlider",   "TOldLogSlider",
    "TVNumberText",       "TFixedNumberText",   "TUnitNumberText", "TEditTextReturnBehavior",
};

}  // namespace

void RegisterColorControlClasses() {
    // The library is linked whole, so each class's registrar has run; a
    // class missing here is a build that left its unit out.
    for (const char* name : kUnitClasses) std::unique_ptr<RObject> object(NewObjectOfClass(name));
    if (HasSharedIconCache())
        SetSliderThumbIconSuite(GetSharedIconCache().Load(kSliderThumbIconSuite,
                                                         kIconOnButton | kIconSelectedOnButton | kIconDisabledOnButton));
}
