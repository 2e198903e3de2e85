// DefaultsPaths: where the drawing core finds its defaults files (the stroke
// files' folder, the pattern, gradient, spot colour and colour table files),
// read from and written to the preferences as the block after
// "KestrinPaths=", and the default stroke file written at every start-up.
//
// The block, one line per path in field order, then ".":
//
//     Stroke: /home/me/kestrin/strokes/
//     Pattern: /home/me/kestrin/pattern.txt
//     Gradient: /home/me/kestrin/grad.txt
//     SpotColor: /home/me/kestrin/spotclr.txt
//     ColorTable: /home/me/kestrin/default.pal
//     .
//
// Every line ends with LF. Paths are single words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class RStream;

class DefaultsPaths {
public:
    enum Field { kStrokeFolder, kPatternFile, kGradientFile, kSpotColorFile, kColorTableFile, kFieldCount };

    // A path word of the block must fit this buffer, terminator included.
    static constexpr std::size_t kPathWordSize = 1024;
    // The longest key the reader takes.
    static constexpr std::int32_t kLongestKey = 40;

    // The block's key of a field ("Stroke", "Pattern", ...) and its default
    // name after the program folder ("strokes", "pattern.txt", ...).
    static const char* Key(Field field);
    static const char* DefaultName(Field field);

    constexpr DefaultsPaths() = default;
    ~DefaultsPaths() { Free(); }
    DefaultsPaths(const DefaultsPaths&) = delete;
    DefaultsPaths& operator=(const DefaultsPaths&) = delete;

    void Free();
    // Each path the program folder and its default name; a path whose copy
    // cannot be had stays nil.
    void SetDefaults();
    // The block as above (a nil path as an empty word).
    RStream& Write(RStream& stream);
    // From the defaults, the block's keys in any letter case: a strokes
    // folder only when it names an existing folder, a file only when it names
    // no folder, a word that does not fit kPathWordSize never (the default
    // stays for each). "." or a key under 2 characters ends the block; an
    // unknown key ends it with the alert "Corrupted initialization data
    // ignored.". The paths are completed however the block ends, also when
    // the stream fails (the failure is raised again afterwards).
    RStream& Read(RStream& stream);
    // Creates a missing strokes folder, then makes every path full, the
    // folder ending with its separator.
    void Complete();

    const char* Path(Field field) const { return paths_[field].get(); }
    const char* StrokeFolder() const { return Path(kStrokeFolder); }
    const char* PatternFile() const { return Path(kPatternFile); }
    const char* GradientFile() const { return Path(kGradientFile); }
    const char* SpotColorFile() const { return Path(kSpotColorFile); }
    const char* ColorTableFile() const { return Path(kColorTableFile); }
    // Replaces a path with a copy of text (nil clears it); false, the old
    // path kept, when the copy cannot be had.
    bool SetPath(Field field, const char* text);

private:
    std::unique_ptr<char[]> paths_[kFieldCount];
};

extern DefaultsPaths gDefaultsPaths;

// Whether the path, without its final separators, names an existing folder.
bool IsExistingFolder(const char* path);

// The stroke definition built into the program ("s1"), as the object text
// format writes it with LF line ends (676 characters, 60 lines).
extern const char kDefaultStrokeText[];
inline constexpr std::size_t kDefaultStrokeTextLength = 676;

// Writes the built-in definition as the stroke file "s1.fbc" in the strokes
// folder (CR LF line ends, saved safely over the previous run's file), reads
// it back and adds the definition to gStrokeStore. 1 on success; 0 after the
// alert "Unable to generate the default stroke files. ..." on any failure.
int WriteDefaultStrokeFiles();
