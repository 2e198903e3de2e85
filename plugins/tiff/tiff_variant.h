// What one build of the TIFF sources is. tiff_module.cpp is compiled once for
// each module that carries it; the build names its variant header in
// KESTRIN_TIFF_VARIANT (tiff_build.h for VXTIFFNC, plugins/cpt/cpt_build.h for
// VXCPT), which defines, in namespace tiff_build, `kVariant` and the module's
// own resources: `kMenuName`, `kExtensions`, `kAboutText`, `kCaption`,
// `kCompressQuestion` and `kOptionsDialog`.
#pragma once

#include "plugins/frame/plugin_resources.h"

// The compressions a build reads and writes, and whether it shows its options.
struct TiffVariant {
    // Compression 5 passes validation and its strips are decoded; written
    // strips are LZW when options byte 1 is non-zero. Only a build with this
    // set links the LZW codec (tiff_lzw.cpp).
    bool lzw = false;
    // Options start shows dialog 16001 on the options record; without it,
    // options start does nothing and the dialog is only carried.
    bool showsOptions = false;
};

// The options dialog's controls, which every build's template names.
constexpr int kTiffByteOrderGroup = 101;
constexpr int kTiffRadioIntel = 102;
constexpr int kTiffRadioMotorola = 103;
constexpr int kTiffCheckLzw = 104;
