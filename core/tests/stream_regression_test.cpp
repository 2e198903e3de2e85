// The number writer and the tokenizer against the forms they replaced: the
// float writer against the old one (kept here as the reference) on a large
// seeded sample; the tokenizer reading a stream's buffer in place against
// the same text read one byte per call; and a growing memory stream's
// observable size and contents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "core/stream.h"

namespace {

// A stream over a text that hands out one byte per Read and has no buffer
// the tokenizer could read in place: the tokenizer's byte-by-byte path.
class ByteStream : public RStream {
public:
    explicit ByteStream(std::string text) : text_(std::move(text)) {}
    std::int32_t Tell() override { return at_; }
    void Seek(std::int32_t offset, std::int16_t) override {
        flags_ = 0;
        at_ = offset;
    }
    void Read(void* buffer, std::int32_t n) override {
        flags_ = 0;
        lastCount_ = 0;
        auto* out = static_cast<char*>(buffer);
        while (lastCount_ < n) {
            if (at_ >= static_cast<std::int32_t>(text_.size())) {
                flags_ |= kEndOfData;
                break;
            }
            out[lastCount_++] = text_[static_cast<std::size_t>(at_++)];
        }
    }
    void Unread(char byte) override {
        if (at_ < 1) Fail(kErrSeekRange);
        text_[static_cast<std::size_t>(--at_)] = byte;
    }
    void Write(const void* buffer, std::int32_t n) override {
        text_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
        at_ += n;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::int32_t at_ = 0;
};

// ---- The float writer as it was: a probe stream, strings and a read-back stream per number.

std::string OldWithoutTrailingZeros(std::string text) {
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string OldRaisedByOneUnit(std::string text, std::int32_t digits) {
    std::size_t point = text.find('.');
    if (digits > 0) {
        if (point == std::string::npos) {
            point = text.size();
            text += '.';
        }
        text.append(static_cast<std::size_t>(digits) - (text.size() - point - 1), '0');
    }
    std::size_t i = text.size();
    for (;;) {
        if (i == 0) {
            text.insert(0, 1, '1');
            break;
        }
        --i;
        if (text[i] == '.') continue;
        if (text[i] < '9') {
            ++text[i];
            break;
        }
        text[i] = '0';
    }
    return OldWithoutTrailingZeros(std::move(text));
}

std::string OldWriteDoubleAccepted(double value, std::int32_t fractionDigits,
                                   const std::function<bool(double)>& accept) {
    const bool negative = value < 0;
    ByteStream probe("");
    probe.SetFractionDigits(fractionDigits);
    probe.WriteDouble(negative ? -value : value);
    std::string digits = OldWithoutTrailingZeros(probe.Text());
    auto withSign = [negative](const std::string& magnitude) {
        return negative && magnitude != "0" ? "-" + magnitude : magnitude;
    };
    std::string text = withSign(digits);
    const std::string first = text;
    for (int attempt = 0; attempt < 4; ++attempt) {
        ByteStream in(text);
        if (accept(in.ReadDouble())) return text;
        digits = OldRaisedByOneUnit(digits, fractionDigits);
        text = withSign(digits);
    }
    return first;
}

std::string OldWriteFloat(float value, std::int32_t fractionDigits) {
    const double exact = static_cast<double>(value);
    if (!std::isfinite(exact) || exact == std::trunc(exact)) {
        ByteStream out("");
        out.SetFractionDigits(fractionDigits);
        out.WriteDouble(exact);
        return out.Text();
    }
    return OldWriteDoubleAccepted(exact, fractionDigits, [value](double read) { return static_cast<float>(read) == value; });
}

std::string NewWriteFloat(float value, std::int32_t fractionDigits) {
    RMemoryStream out;
    out.SetFractionDigits(fractionDigits);
    out.WriteFloat(value);
    return out.Text();
}

TEST(FloatWriter, MatchesTheOldWriterOnALargeSeededSample) {
    std::mt19937 random(19);
    // Raw bit patterns (every exponent, NaNs and infinities among them),
    // values of drawing sizes and small fractions, at several digit settings.
    std::vector<float> values = {0.0f, -0.0f, 0.058f, -50.058f, 1e-7f, -1e-7f, -1.1667e-6f, 4294967295.0f,
                                 4294967296.0f, -4294967296.0f, 1e30f, 0.99999994f, 2.9999998f, 0.5f};
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }
    std::uniform_real_distribution<float> drawing(-5000.0f, 5000.0f), unit(-1.0f, 1.0f);
    for (int i = 0; i < 100000; ++i) values.push_back(i % 2 ? drawing(random) : unit(random));
    for (int i = 0; i < 20000; ++i) values.push_back(std::ldexp(unit(random), -static_cast<int>(random() % 30)));
    int mismatches = 0;
    for (const std::int32_t digits : {6, 8, 0, 1, 3, 12}) {
        for (std::size_t i = 0; i < values.size(); i += digits == 6 || digits == 8 ? 1 : 7) {
            const std::string expected = OldWriteFloat(values[i], digits);
            const std::string actual = NewWriteFloat(values[i], digits);
            if (actual != expected && ++mismatches < 10)
                ADD_FAILURE() << std::hexfloat << values[i] << " digits " << digits << ": " << actual << " instead of "
                              << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatWriter, AcceptedDoublesMatchTheOldWriter) {
    // The angle writer's form: any predicate over what is read back.
    std::mt19937 random(20);
    std::uniform_real_distribution<double> degrees(-360.0, 360.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = degrees(random);
        const auto accept = [v](double read) { return std::fabs(read - v) < 1e-4 && read >= v; };
        RMemoryStream out;
        out.SetFractionDigits(4);
        out.WriteDoubleAccepted(v, accept);
        EXPECT_EQ(out.Text(), OldWriteDoubleAccepted(v, 4, accept)) << v;
    }
}

// ---- The tokenizer in place against byte by byte.

// A random text of numbers, words, quoted texts and blanks, with a few
// malformed numbers.
std::string TokenText(std::mt19937& random, int tokens) {
    static const char* const kBlanks[] = {" ", "  ", "\t", "\r\n", "\n"};
    static const char* const kOdd[] = {"-", "+", ".", "1e", "-.5", "3.", "1e4", "2E-5", "7e+2x", "+0", "12ab"};
    std::string text;
    for (int i = 0; i < tokens; ++i) {
        const std::uint32_t kind = random() % 10;
        char number[64];
        if (kind < 4) {
            std::snprintf(number, sizeof number, "%.*f", static_cast<int>(random() % 9),
                          (static_cast<double>(random()) - 2147483648.0) / (1 + random() % 100000));
            text += number;
        } else if (kind < 6) {
            text += std::to_string(static_cast<std::int32_t>(random()));
        } else if (kind == 6) {
            text += "word" + std::to_string(random() % 1000);
        } else if (kind == 7) {
            text += "\"quoted \\\" text\"";
        } else if (kind == 8) {
            text += kOdd[random() % (sizeof kOdd / sizeof *kOdd)];
        } else {
            text += std::to_string(random() % 100) + "x";
        }
        text += kBlanks[random() % 5];
    }
    return text;
}

// Everything a reader sees of one token read: the value (or error), the
// position, the flags and the last count.
std::string ReadToken(RStream& s, std::uint32_t kind) {
    std::string seen;
    const int error = RTryCatch([&] {
        char buffer[256];
        switch (kind % 6) {
            case 0: seen = std::to_string(s.ReadLong()); break;
            case 1: seen = std::to_string(s.ReadULong()); break;
            case 2: {
                char text[64];
                std::snprintf(text, sizeof text, "%a", s.ReadDouble());
                seen = text;
                break;
            }
            case 3:
                s.ReadWord(buffer, 10);
                seen = buffer;
                break;
            case 4: seen = std::string(1, s.SkipBlanks()); break;
            default:
                s.ReadQuotedText(buffer);
                seen = buffer;
                break;
        }
    });
    return seen + " error " + std::to_string(error) + " at " + std::to_string(s.Tell()) + " flags " +
           std::to_string(s.Flags()) + " count " + std::to_string(s.LastCount());
}

TEST(Tokenizer, InPlaceReadsMatchByteByByteReads) {
    std::mt19937 random(21);
    const std::string text = TokenText(random, 20000);
    const std::string path = testing::TempDir() + "kestrin_tokens.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ByteStream reference(text);
    RMemoryStream memory(text.c_str());
    // A small window, so that tokens cross its edges.
    RFileStream file(path.c_str(), RStream::kModeRead, 61);
    std::mt19937 kinds(22);
    int mismatches = 0;
    for (int i = 0; i < 30000 && !reference.AtEnd(); ++i) {
        const std::uint32_t kind = kinds();
        const std::string expected = ReadToken(reference, kind);
        const std::string fromMemory = ReadToken(memory, kind);
        const std::string fromFile = ReadToken(file, kind);
        if ((fromMemory != expected || fromFile != expected) && ++mismatches < 10)
            ADD_FAILURE() << "token " << i << ": " << expected << " | memory " << fromMemory << " | file " << fromFile;
    }
    EXPECT_EQ(mismatches, 0);
    std::remove(path.c_str());
}

// ---- Growing memory streams.

TEST(MemoryStream, GrowingKeepsItsSizeRuleAndZeroedBytes) {
    // The size grows by the write plus 4,096 bytes whenever a write passes it,
    // and every byte past what was written reads as 0.
    std::mt19937 random(23);
    RMemoryStream s;
    std::string written;
    std::int64_t size = 4096;
    for (int i = 0; i < 3000; ++i) {
        const std::int32_t n = static_cast<std::int32_t>(random() % (i % 50 == 0 ? 20000 : 300));
        std::string chunk(static_cast<std::size_t>(n), '\0');
        for (char& c : chunk) c = static_cast<char>('a' + random() % 26);
        if (static_cast<std::int64_t>(written.size()) + n > size) size += n + 4096;
        s.Write(chunk.data(), n);
        written += chunk;
        if (i % 97 == 0) {
            s.Seek(0, 2);
            ASSERT_EQ(s.Tell(), size) << i;
            s.Seek(0, 0);
            std::string all(static_cast<std::size_t>(size), 'x');
            s.Read(all.data(), static_cast<std::int32_t>(size));
            ASSERT_EQ(all, written + std::string(static_cast<std::size_t>(size) - written.size(), '\0')) << i;
            s.Seek(static_cast<std::int32_t>(written.size()), 0);
        }
    }
    EXPECT_EQ(s.Text(), written);
}

}  // namespace
