// AppOptions: the program's one record of user preferences (tool behaviour,
// grid and snapping, the paper of new documents, undo depth, palette pages,
// colour calibration, the quick strokes). One global, gAppOptions, is built
// before the application (with the defaults) and lives for the whole run.
//
// Its block of the preferences file (after "KestrinPrefs=") is read and
// written by the options' reader and writer, which come with the preferences
// dialog; until then the shell keeps the defaults. The editing and rendering
// layers reach the numeric options by key (OptionByKey, SetOptionByKey):
// letter case is ignored, as the preferences file ignores it.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/geom/transform_store.h"

// The calibration of the colour-matching page: the measured colours of the
// ink combinations (cyan, magenta, yellow, cyan+magenta, cyan+yellow,
// magenta+yellow, cyan+magenta+yellow, paper), a ninth value and the display
// gamma.
struct ColorMatchTable {
    std::uint32_t colors[9] = {0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0};
    double gamma = 1.8;
};

struct HatchSettings;

class AppOptions {
public:
    static constexpr int kQuickStrokes = 20;

    // The colour-match table at its defaults, then SetDefaults.
    AppOptions();
    ~AppOptions();
    AppOptions(const AppOptions&) = delete;
    AppOptions& operator=(const AppOptions&) = delete;

    // Every field to its default; the quick strokes emptied; the duplicate
    // transform a translation by (36, 36). PaperW, PaperH, Mode, tilepattern
    // and the colour-match table are not touched.
    void SetDefaults();
    // The range checks: a value outside its range takes the value given
    // beside the field.
    void Validate();

    // A numeric option by its preferences key (letter case ignored); false
    // for a key that names no numeric option.
    bool Get(const char* key, double& value) const;
    bool Set(const char* key, double value);

    TransformHandle duplicateTransform;
    std::int32_t resizeHandles = 1;
    std::int32_t clickOnUnselected = 1;
    std::int32_t scaleLineWeight = 0;
    std::int32_t transformPatterns = 1;
    std::int32_t toolConstrain = 8;
    std::int32_t greekLimit = 10;
    std::int32_t rulerUnit = 0;           // 0-3, else 0
    std::int32_t paperType = 2;
    double paperW = 0.0;
    double paperH = 0.0;
    std::int32_t paperOrientation = 0;
    std::int32_t colorPalBorder = 0;
    std::uint16_t rotateStep = 4096;      // a sixteenth of a turn
    double tightnessOfFit = 0.5;          // 0.1-50, else 0.7
    double gridSpace = 36.0;              // 1-500, else 36
    double alignSep = 8.0;                // -500-500, else 8
    double speedLineSep = 10.0;
    double speedLineWidth = 4.0;
    double minLineWidth = 0.7;            // 0.05-1, else 0.7
    double keyBdTranslate = 1.0;          // 0.01-7200, else 1
    std::int32_t removeSourcePaths = 1;
    std::int32_t gridOn = 0;
    std::int32_t snapToGrid = 0;
    std::int32_t snapToNode = 0;
    std::int32_t duplicateToTop = 1;
    std::int32_t showPaper = 1;
    std::int32_t undoLevel = 10;          // 1-150, else 10
    std::uint16_t previewMode = 0;        // bits 0x6000 only
    std::int32_t showPalette = 1;
    std::int32_t stopper = 1;
    std::int32_t mode = 0;
    std::int32_t tilePattern = 0;
    std::int32_t selectionStyle = 0;
    std::int32_t hslRectType = 0;
    std::int32_t pasteInFront = 1;
    std::int32_t arcFromBezier = 1;
    std::int32_t usePressure = 1;
    std::int32_t noAnimateIcon = 0;
    std::int32_t noMergePath = 0;
    std::int32_t autoSetNoFillForStrk = 1;
    std::int32_t dragColorWheel = 0;
    std::int32_t dropperResetPrims = 1;
    std::uint32_t hslBackground = 0xCC9999;
    std::int32_t colorPage = 0;
    std::int32_t showColorTable = 0;
    std::int32_t strokeViewPage = 0;
    std::int32_t customColorPage = 0;
    std::int32_t alignmentPage = 0;
    // Heap texts per quick-stroke slot (nil when unset).
    std::unique_ptr<char[]> quickStrokeNames[kQuickStrokes];
    std::unique_ptr<char[]> quickStrokeLookups[kQuickStrokes];
    ColorMatchTable colorMatch;
    // The program's hatch settings, linked when the hatch dialog exists.
    HatchSettings* hatchSettings = nullptr;
};

// The options of the program, built before the application.
AppOptions& gAppOptions();
