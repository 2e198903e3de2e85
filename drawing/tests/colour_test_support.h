// Helpers of the colour tests: the text a writer leaves in a memory stream,
// and a named colour list installed as the program's for one test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "drawing/color/color_model.h"
#include "drawing/color/named_color.h"

// A colour value 0x00BBGGRR.
inline std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; }

template <class Write>
std::string WrittenText(Write&& write) {
    RMemoryStream stream;
    write(stream);
    const std::int32_t n = stream.Offset();
    char* data = stream.DetachBuffer();
    std::string text(data, static_cast<std::size_t>(n));
    MemFree(data);
    return text;
}

// gNamedColors is `list` and gColorModel a default model for the test.
class ProgramColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedList_ = gNamedColors;
        savedModel_ = gColorModel;
        gNamedColors = &list;
        gColorModel = &model;
    }
    void TearDown() override {
        gNamedColors = savedList_;
        gColorModel = savedModel_;
    }

    NamedColorList list;
    ColorModel model;

private:
    NamedColorList* savedList_ = nullptr;
    ColorModel* savedModel_ = nullptr;
};
