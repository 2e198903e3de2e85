// What the tests of the modules built from the TIFF sources (VXTIFFNC,
// VXCPT) share: TIFF files built entry by entry, seeded images, the peers'
// readings (ImageMagick, libtiff's tools) and a fixture that writes in a
// chosen byte order and matches a peer's tags to ours.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/plugin_test_support.h"

namespace tiff_files {

using Bytes = std::vector<std::uint8_t>;

// ---- A TIFF file built entry by entry ------------------------------------------------------

struct TiffField {
    std::uint16_t tag;
    std::uint16_t type;  // 1 BYTE, 3 SHORT, 4 LONG, 5 RATIONAL
    std::vector<std::uint32_t> values;
    std::uint32_t count = 0;     // 0: the values' count
    std::int64_t offset = -1;    // an offset written as it is instead of the data's
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool big) : big_(big) {}

    // Builds header, pixel data (at 8), the IFD and the arrays after it.
    Bytes Build(std::vector<TiffField> fields, const Bytes& pixels, std::int64_t ifdOffset = -1) const {
        Bytes file = {static_cast<std::uint8_t>(big_ ? 'M' : 'I'), static_cast<std::uint8_t>(big_ ? 'M' : 'I')};
        Put16(file, 42);
        const std::uint32_t ifd = static_cast<std::uint32_t>(8 + pixels.size() + (pixels.size() & 1));
        Put32(file, ifdOffset >= 0 ? static_cast<std::uint32_t>(ifdOffset) : ifd);
        file.insert(file.end(), pixels.begin(), pixels.end());
        if (pixels.size() & 1) file.push_back(0);
        Bytes extra;
        const std::uint32_t extraAt = ifd + 2 + 12 * static_cast<std::uint32_t>(fields.size()) + 4;
        Put16(file, static_cast<std::uint32_t>(fields.size()));
        for (const TiffField& f : fields) {
            Put16(file, f.tag);
            Put16(file, f.type);
            const std::uint32_t size = f.type == 3 ? 2 : f.type == 1 ? 1 : f.type == 5 ? 8 : 4;
            const std::uint32_t count = f.count ? f.count : static_cast<std::uint32_t>(f.type == 5 ? f.values.size() / 2 : f.values.size());
            Put32(file, count);
            Bytes data;
            for (std::size_t i = 0; i < f.values.size(); ++i) {
                if (f.type == 3) Put16(data, f.values[i]);
                else if (f.type == 1) data.push_back(static_cast<std::uint8_t>(f.values[i]));
                else Put32(data, f.values[i]);
            }
            if (f.offset >= 0) {
                Put32(file, static_cast<std::uint32_t>(f.offset));
            } else if (std::uint64_t{count} * size <= 4) {
                data.resize(4, 0);
                file.insert(file.end(), data.begin(), data.end());
            } else {
                Put32(file, extraAt + static_cast<std::uint32_t>(extra.size()));
                extra.insert(extra.end(), data.begin(), data.end());
                if (extra.size() & 1) extra.push_back(0);
            }
        }
        Put32(file, 0);
        file.insert(file.end(), extra.begin(), extra.end());
        return file;
    }

private:
    void Put16(Bytes& b, std::uint32_t v) const {
        if (big_) b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        else b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    }
    void Put32(Bytes& b, std::uint32_t v) const {
        if (big_) {
            Put16(b, v >> 16);
            Put16(b, v & 0xFFFF);
        } else {
            Put16(b, v & 0xFFFF);
            Put16(b, v >> 16);
        }
    }
    bool big_;
};

// An 8-bit grey image of w × h: the fields of one uncompressed strip at 8.
inline std::vector<TiffField> GreyFields(std::uint32_t w, std::uint32_t h) {
    return {{256, 3, {w}}, {257, 3, {h}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
            {273, 4, {8}}, {277, 3, {1}}, {278, 3, {h}}, {279, 4, {w * h}}};
}

inline void SetField(std::vector<TiffField>& fields, const TiffField& field) {
    for (auto& f : fields)
        if (f.tag == field.tag) {
            f = field;
            return;
        }
    fields.push_back(field);
    std::sort(fields.begin(), fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
}

inline void DropField(std::vector<TiffField>& fields, std::uint16_t tag) {
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const TiffField& f) { return f.tag == tag; }),
                 fields.end());
}

inline Bytes Ramp(std::size_t count, unsigned seed = 0) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return bytes;
}

// ---- The peers ----------------------------------------------------------------------------------

inline bool TiffToolsPresent() {
    return ::access("/usr/bin/convert-im6.q16", X_OK) == 0 && ::access("/usr/bin/tiffcp", X_OK) == 0 &&
           ::access("/usr/bin/tiffset", X_OK) == 0;
}

// The samples as ImageMagick reads them: `map` is rgb, gray, cmyk or rgba.
inline Bytes ImageMagickSamples(const std::string& path, const std::string& map) {
    return CommandOutput("/usr/bin/convert-im6.q16 '" + path + "' -depth 8 " + map + ":- 2>/dev/null");
}

// The read image as interleaved samples of the map's kind.
inline Bytes SamplesOf(const RTestImage& image, const std::string& map) {
    Bytes out;
    for (int row = 0; row < image.rows; ++row)
        for (int column = 0; column < image.columns; ++column) {
            if (image.mode == kFormatModeBitmap) {
                out.push_back(image.At(0, row, column) ? 0 : 255);
            } else if (image.mode == kFormatModeGrayscale) {
                const std::uint8_t v = image.At(0, row, column);
                out.push_back(image.depth == 4 ? static_cast<std::uint8_t>(v * 17) : v);
            } else if (image.mode == kFormatModeIndexed) {
                const std::uint8_t i = image.At(0, row, column);
                out.insert(out.end(), {image.red[i], image.green[i], image.blue[i]});
            } else {
                const int planes = map == "rgb" ? 3 : image.planes;
                for (int plane = 0; plane < planes; ++plane) out.push_back(image.At(plane, row, column));
            }
        }
    return out;
}


// ---- Writing ---------------------------------------------------------------------------------------

inline RTestImage WriterImage(std::int16_t mode, int rows, int columns, int planes, unsigned seed) {
    RTestImage image;
    image.mode = mode;
    image.rows = static_cast<std::int16_t>(rows);
    image.columns = static_cast<std::int16_t>(columns);
    image.planes = static_cast<std::int16_t>(planes);
    image.depth = mode == kFormatModeBitmap ? 1 : 8;
    image.hRes = 300 << 16;
    image.vRes = 150 << 16;
    for (int i = 0; i < 256; ++i) {
        image.red[i] = static_cast<std::uint8_t>(i * 3);
        image.green[i] = static_cast<std::uint8_t>(255 - i);
        image.blue[i] = static_cast<std::uint8_t>(i * 7);
    }
    image.Allocate();
    std::uint32_t state = seed;
    for (auto& sample : image.samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<std::uint8_t>(mode == kFormatModeBitmap ? (state >> 16) & 1 : state >> 16);
    }
    return image;
}

// What tiffcmp finds different: it reports a tag difference on its output
// only, and a data difference in its exit code too.
inline std::string TiffcmpDifferences(const std::string& a, const std::string& b) {
    const Bytes out = CommandOutput("/usr/bin/tiffcmp '" + a + "' '" + b + "' 2>&1 || echo 'tiffcmp failed'");
    return std::string(out.begin(), out.end());
}

// The directory and every strip start at an even offset, as tiffdump shows them.
inline bool EvenOffsets(const std::string& dump) {
    const std::size_t directory = dump.find("Directory 0: offset ");
    if (directory == std::string::npos || std::strtoul(dump.c_str() + directory + 20, nullptr, 10) & 1) return false;
    const std::size_t strips = dump.find("StripOffsets (273)");
    const std::size_t open = strips == std::string::npos ? strips : dump.find('<', strips);
    const std::size_t close = open == std::string::npos ? open : dump.find('>', open);
    if (close == std::string::npos) return false;
    const std::string values = dump.substr(open + 1, close - open - 1);
    const char* at = values.c_str();
    char* end = nullptr;
    for (unsigned long v = std::strtoul(at, &end, 10); end != at; v = std::strtoul(at = end, &end, 10))
        if (v & 1) return false;
    return true;
}

// The samples of every strip as libtiff decodes them (`tiffinfo -d`), in file order.
inline Bytes StripSamples(const std::string& path) {
    const Bytes out = CommandOutput("/usr/bin/tiffinfo -d '" + path + "' 2>/dev/null");
    std::istringstream lines(std::string(out.begin(), out.end()));
    Bytes samples;
    bool inStrip = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Strip ", 0) == 0) {
            inStrip = true;
            continue;
        }
        std::istringstream words(line);
        for (std::string word; inStrip && words >> word;) {
            if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
                !std::isxdigit(static_cast<unsigned char>(word[1]))) {
                inStrip = false;
                break;
            }
            samples.push_back(static_cast<std::uint8_t>(std::strtoul(word.c_str(), nullptr, 16)));
        }
    }
    return samples;
}

// The samples as the file should hold them: planes interleaved, bitmap rows packed
// from the high bit with 1 black (white is zero).
inline Bytes StoredSamples(const RTestImage& image) {
    Bytes out;
    for (int row = 0; row < image.rows; ++row) {
        if (image.mode == kFormatModeBitmap) {
            for (int column = 0; column < image.columns; column += 8) {
                std::uint8_t byte = 0;
                for (int bit = 0; bit < 8 && column + bit < image.columns; ++bit)
                    if (image.At(0, row, column + bit)) byte |= static_cast<std::uint8_t>(0x80 >> bit);
                out.push_back(byte);
            }
            continue;
        }
        for (int column = 0; column < image.columns; ++column)
            for (int plane = 0; plane < image.planes; ++plane) out.push_back(image.At(plane, row, column));
    }
    return out;
}

// The number a tiffdump line shows for a one-value tag, or -1.
inline long DumpedValue(const std::string& dump, const std::string& tag) {
    const std::size_t at = dump.find(tag);
    const std::size_t open = at == std::string::npos ? at : dump.find("1<", at);
    return open == std::string::npos ? -1 : std::strtol(dump.c_str() + open + 2, nullptr, 10);
}


// A module test that writes in a chosen byte order and compares with the peers.
class RTiffModuleTest : public RPluginModuleTest {
protected:
    using RPluginModuleTest::RPluginModuleTest;
    void Run(const std::string& command) { ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command; }
    // The options the next write takes: byte 0 chooses big-endian.
    void WriteInByteOrder(std::uint8_t bigEndian) {
        FormatHandle options = NewHostHandle(3);
        (*options)[0] = static_cast<char>(bigEndian);
        plugin_->NoteHandle(options, true);
        plugin_->Options() = options;
    }
    // Takes off a peer's file the tags we do not write, and adds the one we
    // do that the peers leave out, so that tiffcmp compares what matters.
    void MatchOurTags(const std::string& path) {
        for (const char* tag : {"266", "274", "296", "297", "318", "319"})
            Run("/usr/bin/tiffset -u " + std::string(tag) + " '" + path + "'");
        Run("/usr/bin/tiffset -s 254 0 '" + path + "'");
    }
    // A seeded 8-bit RGB source of w × h as a PPM.
    std::string Source(int w, int h, unsigned seed) {
        Bytes ppm;
        const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        ppm.insert(ppm.end(), header.begin(), header.end());
        std::uint32_t state = seed;
        for (int i = 0; i < w * h * 3; ++i) {
            state = state * 1103515245u + 12345u;
            // Few colours, so that palettes and runs appear.
            ppm.push_back(static_cast<std::uint8_t>(((state >> 16) % 6) * 51));
        }
        return File("source.ppm", ppm);
    }
    // What tiffcp makes, compressed as `compression` ("none", "lzw"), from
    // the samples of `image` through ImageMagick, in the strips of `rows` rows
    // and the byte order of a file we write, without the tags we do not
    // write: a file tiffcmp finds equal to ours.
    std::string PeerCopy(const RTestImage& image, bool bigEndian, long rows, const std::string& compression) {
        const bool grey = image.mode == kFormatModeGrayscale;
        Bytes netpbm;
        const std::string header = grey ? "P5\n" + std::to_string(image.columns) + " " +
                                              std::to_string(image.rows) + "\n255\n"
                                        : "P7\nWIDTH " + std::to_string(image.columns) + "\nHEIGHT " +
                                              std::to_string(image.rows) + "\nDEPTH " +
                                              std::to_string(image.planes) + "\nMAXVAL 255\nTUPLTYPE " +
                                              (image.planes == 4 ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
        netpbm.insert(netpbm.end(), header.begin(), header.end());
        const Bytes samples = StoredSamples(image);
        netpbm.insert(netpbm.end(), samples.begin(), samples.end());
        File("samples.pam", netpbm);
        Run("/usr/bin/convert-im6.q16 '" + Path("samples.pam") + "' -define tiff:alpha=unassociated " +
            "-density 300x150 -units PixelsPerInch -compress none '" + Path("im.tif") + "'");
        Run("/usr/bin/tiffcp -c " + compression + (bigEndian ? " -B" : " -L") + " -r " + std::to_string(rows) +
            " '" + Path("im.tif") + "' '" + Path("cp.tif") + "'");
        MatchOurTags(Path("cp.tif"));
        if (image.planes == 4) Run("/usr/bin/tiffset -s 338 1 1 '" + Path("cp.tif") + "'");
        return Path("cp.tif");
    }
    // The module reads `path` as an image of `mode` whose samples are those
    // ImageMagick reads (`map`: rgb, gray, cmyk or rgba).
    void ExpectReadsLikeImageMagick(const std::string& path, const char* map, std::int16_t mode,
                                    const std::string& what) {
        const RHostReport read = Read(path);
        ASSERT_EQ(read.error, 0) << what;
        EXPECT_EQ(read.image.mode, mode) << what;
        const Bytes ours = SamplesOf(read.image, map);
        const Bytes theirs = ImageMagickSamples(path, map);
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        // A palette's tables are the high bytes of its 16-bit colours;
        // ImageMagick rounds them, so they may differ by one.
        const int tolerance = mode == kFormatModeIndexed ? 1 : 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
            ASSERT_LE(std::abs(ours[i] - theirs[i]), tolerance) << what << " at " << i;
        EXPECT_EQ(read.buffersLeft, 0u) << what;
    }
    // What the peers find in `ours`, a file we wrote of `image` in the given
    // byte order and compression: libtiff decodes the strips to the samples
    // byte for byte (the bits past a bitmap row's end clear, never what memory
    // held); with a `map`, ImageMagick reads the same samples, and tiffcmp
    // finds the file equal to tiffcp's of the same samples.
    void ExpectPeersRead(const std::string& ours, const RTestImage& image, const char* map, bool bigEndian,
                         const std::string& compression, const std::string& what) {
        EXPECT_EQ(StripSamples(ours), StoredSamples(image)) << what << " " << bigEndian;
        if (!map) return;
        // ImageMagick divides colours by an associated alpha, so it reads
        // the RGBA samples from a copy marked unassociated (ExtraSamples 2).
        Run("cp '" + ours + "' '" + Path("marked.tif") + "'");
        if (image.planes == 4) Run("/usr/bin/tiffset -s 338 1 2 '" + Path("marked.tif") + "'");
        EXPECT_EQ(ImageMagickSamples(Path("marked.tif"), map), StoredSamples(image)) << what;
        const Bytes dump = CommandOutput("/usr/bin/tiffdump '" + ours + "'");
        const long rows = DumpedValue(std::string(dump.begin(), dump.end()), "RowsPerStrip (278)");
        ASSERT_GT(rows, 0) << what;
        EXPECT_EQ(TiffcmpDifferences(ours, PeerCopy(image, bigEndian, rows, compression)), "") << what;
    }
};

}  // namespace tiff_files
