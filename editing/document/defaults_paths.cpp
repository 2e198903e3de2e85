/*
 * Holds the paths of the defaults files as owned copies, and puts a built-in stroke definition on
 * disk and in the stroke store. Read begins with the defaults, replaces those for which the block
 * gives an acceptable word, and finishes through Complete; SetPath does the replacing.
 * WriteDefaultStrokeFiles takes the stroke folder from gDefaultsPaths and appends a file name
 * directly, so Complete must have run first to give the folder its separator.
 */
#include "editing/document/defaults_paths.h"

#include <cstring>
#include <string>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/safe_save.h"
#include "core/stream.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/named_store.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "editing/seams.h"
#include "platform/winapi/winapi.h"

DefaultsPaths gDefaultsPaths;

namespace {

struct FieldInfo {
    const char* key;
    const char* defaultName;
};

// Indexed by DefaultsPaths::Field, so the rows must keep the enum's order; a row out of place
// would give one path another's key and default name.
constexpr FieldInfo kFields[DefaultsPaths::kFieldCount] = {
    {"Stroke", "strokes"},
    {"Pattern", "pattern.txt"},
    {"Gradient", "grad.txt"},
    {"SpotColor", "spotclr.txt"},
    {"ColorTable", "default.pal"},
};

// Folds only ASCII letters, so the locale plays no part. A shorter key stops at its terminator:
// "Stroke" against "Strokes" compares 0 with 'S' and answers false.
bool SameKey(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

bool IsWordEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

// One path word after a key: blanks before it on the key's line skipped, then
// up to a blank or a line end. Answers false (the word read through to its
// end) when it does not fit the buffer; an empty word also answers false.
bool ReadPathWord(RStream& stream, char (&word)[DefaultsPaths::kPathWordSize]) {
    std::size_t n = 0;
    bool tooLong = false;
    char c = stream.ReadChar();
    while (!stream.AtEnd() && (c == ' ' || c == '\t')) c = stream.ReadChar();
    while (!stream.AtEnd() && !IsWordEnd(c)) {
        // One byte is kept for the terminator, so 1023 characters fit. From the 1024th on the word
        // is marked too long but still read to its end, so its tail is not taken for the next key.
        if (n + 1 < sizeof word) {
            word[n++] = c;
        } else {
            tooLong = true;
        }
        c = stream.ReadChar();
    }
    word[n] = 0;
    return !tooLong && n > 0;
}

std::unique_ptr<char[]> CopyText(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

const char* DefaultsPaths::Key(Field field) { return kFields[field].key; }
const char* DefaultsPaths::DefaultName(Field field) { return kFields[field].defaultName; }

void DefaultsPaths::Free() {
    for (auto& path : paths_) path.reset();
}

bool DefaultsPaths::SetPath(Field field, const char* text) {
    if (!text) {
        paths_[field].reset();
        return true;
    }
    std::unique_ptr<char[]> copy;
    // The copy is complete before the old path goes, so a failure keeps the old one, and text may
    // even point into it.
    if (RTryCatch([&] { copy = CopyText(text); }) != 0) return false;
    paths_[field] = std::move(copy);
    return true;
}

void DefaultsPaths::SetDefaults() {
    Free();
    std::string folder;
    if (RTryCatch([&] { folder = seam::ProgramFolder(); }) != 0) return;
    for (int f = 0; f < kFieldCount; ++f) {
        const Field field = static_cast<Field>(f);
        std::string path;
        // The name is joined on directly, so the program folder must end with its separator. A
        // failure here costs only this path.
        if (RTryCatch([&] { path = folder + DefaultName(field); }) != 0) continue;
        SetPath(field, path.c_str());
    }
}

RStream& DefaultsPaths::Write(RStream& stream) {
    for (int f = 0; f < kFieldCount; ++f) {
        stream.WriteCString(kFields[f].key);
        stream.WriteCString(": ");
        // A nil path leaves its line with the key alone, which Read takes as an empty word and
        // answers with the default.
        if (paths_[f]) stream.WriteCString(paths_[f].get());
        stream.Write("\n", 1);
    }
    stream.Write(".\n", 2);
    return stream;
}

RStream& DefaultsPaths::Read(RStream& stream) {
    SetDefaults();
    std::int16_t error = 0;
    std::int32_t message = 0;
    // A failure is only noted in the handler, so the paths taken so far can be completed before it
    // is raised again.
    RGuarded(
        [&] {
            char key[kLongestKey + 1];
            char word[kPathWordSize];
            for (;;) {
                const char first = stream.SkipBlanks();
                if (stream.AtEnd() || first == '.') break;
                stream.Unread(first);
                stream.ReadUntil(key, kLongestKey, ':');
                if (std::strlen(key) < 2) break;
                int field = 0;
                while (field < kFieldCount && !SameKey(key, kFields[field].key)) ++field;
                if (field == kFieldCount) {
                    AlertMsg("Corrupted initialization data ignored.");
                    break;
                }
                // A word cut to the buffer would name another file: the
                // default stays instead.
                if (!ReadPathWord(stream, word)) continue;
                // True means reject. A file that does not exist yet passes, since the file fields
                // refuse only an existing folder.
                if (field == kStrokeFolder ? !IsExistingFolder(word) : IsExistingFolder(word)) continue;
                SetPath(static_cast<Field>(field), word);
            }
        },
        [&](RFailureFrame& frame) {
            error = frame.error;
            message = frame.message;
        });
    Complete();
    if (error != 0 || message != 0) RaiseError(error, message);
    return stream;
}

void DefaultsPaths::Complete() {
    // Read accepts only an existing strokes folder from the block, so after it this normally makes
    // the default one. CreateDirectoryA makes just the last folder of a path; its parents must
    // exist.
    if (paths_[kStrokeFolder] && !IsExistingFolder(paths_[kStrokeFolder].get()))
        CreateDirectoryA(paths_[kStrokeFolder].get(), nullptr);
    for (int f = 0; f < kFieldCount; ++f) {
        if (!paths_[f]) continue;
        std::string full;
        if (RTryCatch([&] { full = seam::MakeFullPath(paths_[f].get(), f == kStrokeFolder); }) != 0) continue;
        SetPath(static_cast<Field>(f), full.c_str());
    }
}

bool IsExistingFolder(const char* path) {
    if (!path || !*path) return false;
    std::string folder(path);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path must be
    // ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// ---- The default stroke file ----

const char kDefaultStrokeText[] = R"stroke(StrkDefComp
0,0,0,1
255,16777215
0,32,0,0
Stroke: -
[1,0.013,0]
[-0.013,1,0]
[4.242,4.533,1]
(-196,279)
(688,351)
s1 2 24.5556
[442,0,0]
[0,18,0]
[25,315,1]
+
GroupComp
0,0,0,1
255,16777215
0,32,0,0
Stroke: -
[442,0,0]
[0,18,0]
[25,315,1]
+
PathComp
1,0,0,1
0,16777215
0,32,0,0
Stroke: -
[1,0,0]
[0,1,0]
[0,0,1]
1 segments
segbegin
2,1,22
(0.004,-0.048)
(0.038,0.197)
(0.083,0.408)
(0.197,0.731)
(0.335,0.923)
(0.486,0.988)
(0.639,0.927)
(0.782,0.743)
(0.903,0.439)
(0.952,0.242)
(0.991,0.016)
(0.991,0.016)
(0.952,-0.189)
(0.903,-0.368)
(0.781,-0.647)
(0.638,-0.821)
(0.485,-0.887)
(0.333,-0.844)
(0.194,-0.69)
(0.081,-0.426)
(0.037,-0.251)
(0.004,-0.048)
Anchor: -
segend
.
)stroke";
// sizeof counts the terminator: 676 + 1 = 677. A change to the text's length must change the
// constant in the header too.
static_assert(sizeof kDefaultStrokeText == kDefaultStrokeTextLength + 1);

namespace {

constexpr std::int32_t kReadBackBufferSize = 16384;
constexpr int kDefaultStrokeFileNumber = 1;

void WriteStrokeText(const char* newFile) {
    // The file is text: every LF goes to the disk as CR LF.
    std::string text;
    // Each of the 60 line ends gains a CR, so the 676 characters become 736 bytes.
    for (const char* p = kDefaultStrokeText; *p; ++p) {
        if (*p == '\n') text += '\r';
        text += *p;
    }
    RFileStream file(newFile, RStream::kModeWrite, kFileStreamBufferSize);
    file.Write(text.data(), static_cast<std::int32_t>(text.size()));
    file.Close();
}

void ReadStrokeFileIntoStore(const char* path) {
    RFileStream file(path, RStream::kModeRead, kReadBackBufferSize);
    if (file.HasError() || file.AtEnd()) RaiseError(kErrIO, 0);
    GraphAttr header;
    // The header comes first: its type code tells whether a stroke definition follows, and
    // StrkDefComp is built from it before Read goes on from the same place in the stream.
    header.ReadHeader(file);
    if (header.typeCode != comptype::kStrokeDef) RaiseError(kErrGeneral, 0);
    auto definition = std::make_unique<StrkDefComp>(header);
    definition->Read(file);
    // The built-in definition belongs to no stroke document.
    definition->SetFileName(nullptr);
    // A definition of that name already there (a second start-up) stays.
    gStrokeStore->Add(std::unique_ptr<NamedDef>(definition.release()));
}

}  // namespace

int WriteDefaultStrokeFiles() {
    // A nil folder, a failed save and a file that does not read back as a stroke definition all
    // end in the one alert below.
    const std::int16_t error = RTryCatch([&] {
        const char* folder = gDefaultsPaths.StrokeFolder();
        RaiseIfNull(folder);
        // "%ss%d.fbc": the folder ends with its separator.
        const std::string name = std::string(folder) + "s" + std::to_string(kDefaultStrokeFileNumber) + ".fbc";
        SaveFileSafely(name.c_str(), [](const char* newFile) { WriteStrokeText(newFile); });
        ReadStrokeFileIntoStore(name.c_str());
    });
    if (error == 0) return 1;
    AlertMsg("Unable to generate the default stroke files. Please check if the application directory is write "
             "protected or if the disk is full.");
    return 0;
}
