/*
 * Keeps the program's preferences as plain fields and reaches the numeric ones through text keys.
 * One table ties each key to a member pointer of AppOptions; Get and Set both find the entry
 * through FindKey and visit its variant, so a single row serves reading and writing. The
 * constructor fills the fields through SetDefaults. Range checks are a separate step: Set only
 * fits a value to the field's type, and Validate must run afterwards to bring it into the option's
 * own range. gAppOptions hands every caller the same record, without locking.
 */
#include "app/options/app_options.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <type_traits>
#include <variant>

namespace {

using IntField = std::int32_t AppOptions::*;
using U16Field = std::uint16_t AppOptions::*;
using U32Field = std::uint32_t AppOptions::*;
using NumberField = double AppOptions::*;

// The numeric options under their preferences keys, in the block's order.
struct OptionKey {
    const char* key;
    // The alternative held here is the field's type, so Get and Set need no separate type tag; a
    // field of another type needs a new alternative first.
    std::variant<IntField, U16Field, U32Field, NumberField> field;
};

// A field without a row here, such as rotateStep, cannot be reached by key: Get and Set return
// false for it.
constexpr OptionKey kOptionKeys[] = {
    {"ResizeHandles", &AppOptions::resizeHandles},
    {"RemoveSourcePaths", &AppOptions::removeSourcePaths},
    {"ClickOnUnselected", &AppOptions::clickOnUnselected},
    {"ScaleLineWeight", &AppOptions::scaleLineWeight},
    {"TransformPatterns", &AppOptions::transformPatterns},
    {"ToolConstrain", &AppOptions::toolConstrain},
    {"GreekLimit", &AppOptions::greekLimit},
    {"RulerUnit", &AppOptions::rulerUnit},
    {"PaperType", &AppOptions::paperType},
    {"PaperW", &AppOptions::paperW},
    {"PaperH", &AppOptions::paperH},
    {"PaperOrientation", &AppOptions::paperOrientation},
    {"ColorPalBorder", &AppOptions::colorPalBorder},
    {"TightnessofFit", &AppOptions::tightnessOfFit},
    {"gridspace", &AppOptions::gridSpace},
    {"alignsep", &AppOptions::alignSep},
    {"speedlinesep", &AppOptions::speedLineSep},
    {"speedlinewidth", &AppOptions::speedLineWidth},
    {"MinLineWidth", &AppOptions::minLineWidth},
    {"KeyBdTranslate", &AppOptions::keyBdTranslate},
    {"gridon", &AppOptions::gridOn},
    {"SnapToGrid", &AppOptions::snapToGrid},
    {"SnapToNode", &AppOptions::snapToNode},
    {"DuplicateToTop", &AppOptions::duplicateToTop},
    {"showpaper", &AppOptions::showPaper},
    {"Undolevel", &AppOptions::undoLevel},
    {"previewmode", &AppOptions::previewMode},
    {"showpalette", &AppOptions::showPalette},
    {"Stopper", &AppOptions::stopper},
    {"Mode", &AppOptions::mode},
    {"tilepattern", &AppOptions::tilePattern},
    {"SelectionStyle", &AppOptions::selectionStyle},
    {"HSLRectType", &AppOptions::hslRectType},
    {"PasteInFront", &AppOptions::pasteInFront},
    {"ArcFromBezier", &AppOptions::arcFromBezier},
    {"UsePressure", &AppOptions::usePressure},
    {"NoAnimateIcon", &AppOptions::noAnimateIcon},
    {"DragColorWheel", &AppOptions::dragColorWheel},
    {"DropperResetPrims", &AppOptions::dropperResetPrims},
    {"NoMergePath", &AppOptions::noMergePath},
    {"AutoSetNoFillForStrk", &AppOptions::autoSetNoFillForStrk},
    {"HSLBkGd", &AppOptions::hslBackground},
    {"ColorPage", &AppOptions::colorPage},
    {"ShowColorTable", &AppOptions::showColorTable},
    {"StrokeViewPage", &AppOptions::strokeViewPage},
    {"CustomColorPage", &AppOptions::customColorPage},
    {"AlignmentPage", &AppOptions::alignmentPage},
};

bool SameKeyIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop stops when either text ends, so the two are equal only if both ended together:
    // "grid" against "gridon" compares '\0' with 'o' and fails.
    return *a == *b;
}

const OptionKey* FindKey(const char* key) {
    // A null key counts as unknown, so Get and Set accept one and return false.
    if (!key) return nullptr;
    for (const OptionKey& entry : kOptionKeys)
        if (SameKeyIgnoringCase(entry.key, key)) return &entry;
    return nullptr;
}

template <class T>
void KeepInRange(T& value, T low, T high, T otherwise) {
    if (value < low || value > high) value = otherwise;
}

}  // namespace

AppOptions::AppOptions() { SetDefaults(); }

AppOptions::~AppOptions() = default;

void AppOptions::SetDefaults() {
    // PaperW, PaperH, mode, tilePattern and the colour-match table keep
    // what they hold.
    const double keptPaperW = paperW;
    // The kept values are saved here and written back at the end, so an assignment added in
    // between cannot change them by accident.
    const double keptPaperH = paperH;
    const std::int32_t keptMode = mode;
    const std::int32_t keptTile = tilePattern;
    resizeHandles = 1;
    removeSourcePaths = 1;
    clickOnUnselected = 1;
    scaleLineWeight = 0;
    transformPatterns = 1;
    toolConstrain = 8;
    greekLimit = 10;
    rulerUnit = 0;
    paperType = 2;
    paperOrientation = 0;
    colorPalBorder = 0;
    rotateStep = 4096;
    tightnessOfFit = 0.5;
    gridSpace = 36.0;
    alignSep = 8.0;
    speedLineSep = 10.0;
    speedLineWidth = 4.0;
    minLineWidth = 0.7;
    keyBdTranslate = 1.0;
    gridOn = 0;
    snapToGrid = 0;
    snapToNode = 0;
    duplicateToTop = 1;
    showPaper = 1;
    undoLevel = 10;
    previewMode = 0;
    showPalette = 1;
    stopper = 1;
    selectionStyle = 0;
    hslRectType = 0;
    pasteInFront = 1;
    arcFromBezier = 1;
    usePressure = 1;
    noAnimateIcon = 0;
    dragColorWheel = 0;
    dropperResetPrims = 1;
    noMergePath = 0;
    autoSetNoFillForStrk = 1;
    hslBackground = 0xCC9999;
    colorPage = 0;
    showColorTable = 0;
    strokeViewPage = 0;
    customColorPage = 0;
    alignmentPage = 0;
    for (int i = 0; i < kQuickStrokes; ++i) {
        quickStrokeNames[i].reset();
        quickStrokeLookups[i].reset();
    }
    // Replaces the whole transform, so an offset left by earlier duplicating is lost as well.
    duplicateTransform = TransformHandle::Translation(36.0f, 36.0f);
    paperW = keptPaperW;
    paperH = keptPaperH;
    mode = keptMode;
    tilePattern = keptTile;
}

// Both bounds belong to the range: undoLevel 150 stays, 151 becomes 10. The replacement is not
// always the default: tightnessOfFit starts at 0.5 but falls back to 0.7.
void AppOptions::Validate() {
    KeepInRange(rulerUnit, 0, 3, 0);
    KeepInRange(tightnessOfFit, 0.1, 50.0, 0.7);
    KeepInRange(gridSpace, 1.0, 500.0, 36.0);
    KeepInRange(alignSep, -500.0, 500.0, 8.0);
    KeepInRange(minLineWidth, 0.05, 1.0, 0.7);
    KeepInRange(keyBdTranslate, 0.01, 7200.0, 1.0);
    KeepInRange(undoLevel, 1, 150, 10);
    // Masks instead of replacing, so valid bits survive: 0x2001 becomes 0x2000.
    previewMode &= 0x6000;
}

bool AppOptions::Get(const char* key, double& value) const {
    const OptionKey* entry = FindKey(key);
    if (!entry) return false;
    // The lambda is compiled once per field type; 16-bit and 32-bit integers fit a double exactly,
    // so nothing is lost. On an unknown key, value is left as it was.
    std::visit([&](auto field) { value = static_cast<double>(this->*field); }, entry->field);
    return true;
}

bool AppOptions::Set(const char* key, double value) {
    const OptionKey* entry = FindKey(key);
    if (!entry) return false;
    std::visit(
        [&](auto field) {
            using T = std::remove_reference_t<decltype(this->*field)>;
            // Decided per type at compile time, so a double field takes the value unclamped and
            // unrounded.
            if constexpr (std::is_floating_point_v<T>) {
                this->*field = value;
            } else {
                // Whole numbers only, kept inside the field's width.
                const double low = static_cast<double>(std::numeric_limits<T>::min());
                const double high = static_cast<double>(std::numeric_limits<T>::max());
                // Casting a double outside the integer's range is undefined, so the value is
                // clamped first, and NaN, the one value unequal to itself, becomes 0. The cast
                // then cuts the fraction: 12.7 gives 12, and 70000 for the 16-bit previewmode
                // gives 65535.
                const double clamped = value != value ? 0.0 : value < low ? low : value > high ? high : value;
                this->*field = static_cast<T>(clamped);
            }
        },
        entry->field);
    return true;
}

AppOptions& gAppOptions() {
    // Allocated once and never deleted, so the options can still be used by destructors that run
    // at program exit.
    static AppOptions& options = *new AppOptions;
    return options;
}
