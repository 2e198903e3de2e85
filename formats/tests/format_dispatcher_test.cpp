// The format dispatcher: the reader each type and creator goes to, the
// progress task and streams of an import on every way out, the sinks of an
// export, the safe export to a file and the import from a stream.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_stream.h"
#include "core/safe_save.h"
#include "core/seams.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "formats/format_dispatcher.h"
#include "formats/illustrator/ai_writer.h"
#include "formats/illustrator/eps_writer.h"
#include "formats/metafile/metafile_sink.h"
#include "formats/seams.h"
#include "formats/tests/gtf_import_support.h"
#include "formats/tests/gtf_support.h"
#include "formats/tests/writer_support.h"
#include "platform/winapi/winapi_testing.h"
#include "render/tests/logging_sink.h"

namespace {

constexpr std::uint32_t kAnyCreator = 0x3F3F3F3F;  // '????'

// 'FTYP' resources as the tests give them: id → {type, extensions}.
std::map<std::int16_t, std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>>& TestFileTypes() {
    static std::map<std::int16_t, std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>> types;
    return types;
}
void ReadTestFileTypes(std::int16_t id, TFormatTypeList& list) {
    for (const auto& [type, extensions] : TestFileTypes()[id]) list.Append(type, extensions, RString31("test"));
}

// The progress the dispatcher makes, watched from outside: made, ended, freed.
struct ProgressLog {
    int made = 0;
    int ended = 0;
    int freed = 0;
    std::int32_t total = -1;
    std::int32_t lastCurrent = -1;
};
ProgressLog gProgressLog;
class WatchedProgress final : public TFileProgress {
public:
    void SetProgress(std::int32_t current, std::int32_t) override { gProgressLog.lastCurrent = current; }
    void Advance(std::int32_t) override {}
    void SetMessage(const RString&) override {}
    void End() override { ++gProgressLog.ended; }
    ~WatchedProgress() override { ++gProgressLog.freed; }
};
TFileProgress* NewWatchedProgress(std::int32_t total, const RString&, bool cancellable) {
    EXPECT_TRUE(cancellable);
    ++gProgressLog.made;
    gProgressLog.total = total;
    return new WatchedProgress;
}

// A file that counts the streams it opened and closed.
class CountingFile final : public TFormatFile {
public:
    CountingFile(const std::string& path, std::uint32_t type, std::uint32_t creator)
        : file_(path.c_str(), type, creator) {}
    std::uint32_t GetFileType() const override { return file_.GetFileType(); }
    std::uint32_t GetCreator() const override { return file_.GetCreator(); }
    void GetFullPath(RString& path) const override { file_.GetFullPath(path); }
    std::int32_t GetFileSize() const override { return file_.GetFileSize(); }
    RStream* OpenStream(std::int32_t size, std::int32_t access) override {
        ++opened;
        return file_.OpenStream(size, access);
    }
    void CloseStream() override {
        if (file_.GetStream()) ++closed;
        file_.CloseStream();
    }
    RStream* GetStream() const override { return file_.GetStream(); }
    void Create() override { file_.Create(); }
    int opened = 0;
    int closed = 0;

private:
    TPathFormatFile file_;
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A drawing written by one of the program's writers into a file.
template <class Writer, class... Args>
void WriteSample(const std::string& path, Args... args) {
    RMemoryStream stream;
    {
        Writer writer(stream, args...);
        writertest::SampleDrawing(writer);
    }
    WriteBytes(path, stream.Text());
}
void WriteMetafile(const std::string& path, bool placeable, bool picture) {
    RMemoryStream stream;
    {
        RMetafileSink sink(&stream, placeable, picture);
        TBoundsAttr bounds;
        bounds.maxH = writertest::W(100);
        bounds.maxV = writertest::W(100);
        sink.BeginDocument(bounds);
        writertest::Rect(sink, 10, 10, 60, 40, writertest::Filled(1, 0, 0));
        sink.EndDocument();
    }
    WriteBytes(path, stream.Text());
}

class FormatDispatcherTest : public gtftest::FilterFolderTest {
protected:
    void SetUp() override {
        FilterFolderTest::SetUp();
        gProgressLog = {};
        TestFileTypes().clear();
        // The program's own type, and '.ai' registered as 'AI3 ' at start.
        TestFileTypes()[5001] = {{FourCharCode("KtFi"), {FourCharCode("KST\0")}}};
        TestFileTypes()[5008] = {{kIllustratorFileType, {FourCharCode("AI\0\0")}}};
        TestFileTypes()[5003] = {{kIllustratorFileType, {FourCharCode("AI\0\0")}},
                                 {kEPSFileType, {FourCharCode("EPS\0")}},
                                 {kMetafileFileType, {FourCharCode("WMF\0")}}};
        Install("gtf_test_filter.flt");
        handles_ = WinTestOpenFileHandles();
    }
    void TearDown() override {
        EXPECT_EQ(WinTestOpenFileHandles(), handles_) << "a file was left open";
        FilterFolderTest::TearDown();
    }
    std::string Path(const char* name) const { return folder_ + "/" + name; }
    // Imports the file as the type; answers the error, the calls in `log`.
    std::int16_t Import(CountingFile& file, std::uint32_t type, LoggingSink& log) {
        return RTryCatch([&] {
            TFormatDispatcher* formats = TFormatDispatcher::Instance();
            ASSERT_NE(formats, nullptr);
            formats->Import(file, log, type);
        });
    }

    RSeamOverride<seam::ReadFileTypesFn> fileTypes_{seam::ReadFileTypes, ReadTestFileTypes};
    RSeamOverride<seam::NewFileProgressFn> progress_{seam::NewFileProgress, NewWatchedProgress};
    SIZE_T handles_ = 0;
};

TEST(IllustratorTypes, TheTypeAndTheCreatorTellAnIllustratorFile) {
    struct Row {
        const char type[5];
        const char creator[5];
        bool illustrator;
    };
    const Row rows[] = {{"TEXT", "ARTY", true},  {"TEXT", "ART3", true},  {"EPSF", "ARTZ", true},
                        {"AI3 ", "????", true},  {"AI3 ", "\0\0\0\0", true}, {"TEXT", "ttxt", false},
                        {"EPSF", "????", false}, {"WMF ", "ART3", false}};
    for (const Row& row : rows)
        EXPECT_EQ(IsIllustratorType(FourCharCode(row.type), FourCharCode(row.creator)), row.illustrator)
            << row.type << "/" << row.creator;
}

TEST_F(FormatDispatcherTest, EachTypeGoesToItsReaderAndEveryImportEndsItsProgressAndStreams) {
    WriteSample<TIllustratorWriter>(Path("art.ai"));
    WriteSample<TEPSWriter>(Path("plain.eps"), false, false);
    WriteSample<TEPSWriter>(Path("binary.eps"), true, false);
    WriteMetafile(Path("picture.wmf"), true, false);
    gtfscript::WriteFile(Path("script.gts"), gtfscript::Script({gtfscript::Begin(kGTFKindGraphic), gtfscript::End()}));
    { std::ofstream(Path("private.vx")) << ""; }
    struct Row {
        const char* file;
        std::uint32_t type;
        std::uint32_t creator;
        std::int16_t error;
        bool reads;
    };
    const Row rows[] = {
        {"art.ai", kTextFileType, FourCharCode("ARTY"), 0, true},
        {"plain.eps", kEPSFileType, FourCharCode("ART3"), 0, true},
        {"binary.eps", kEPSFileType, FourCharCode("ARTZ"), 0, true},
        {"art.ai", kIllustratorFileType, kAnyCreator, 0, true},
        {"art.ai", kTextFileType, kAnyCreator, kErrUnsupportedFormat, false},
        {"plain.eps", kEPSFileType, kAnyCreator, kErrUnsupportedFormat, false},
        {"picture.wmf", kMetafileFileType, kAnyCreator, 0, true},
        {"script.gts", gtftest::TypeOf(".gts"), kAnyCreator, 0, true},
        {"private.vx", kPrivateFileType, kAnyCreator, 0, false},
        // '****': the registered types give '.ai' its type.
        {"art.ai", kFileOwnType, 0, 0, true},
        // A truncated Illustrator file fails in the reader, after it opened the file.
        {"plain.eps", kIllustratorFileType, 0, -39, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        if (row.error == -39) std::filesystem::resize_file(Path(row.file), 40);
        CountingFile file(Path(row.file), row.type == kFileOwnType ? 0 : row.type, row.creator);
        LoggingSink log;
        const int made = gProgressLog.made;
        const std::int16_t error = Import(file, row.type, log);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(!log.calls.empty(), row.reads);
        EXPECT_EQ(gFileProgressTask, nullptr);
        EXPECT_EQ(gProgressLog.made, made + 1);
        EXPECT_EQ(gProgressLog.ended, gProgressLog.made);
        EXPECT_EQ(gProgressLog.freed, gProgressLog.made);
        EXPECT_EQ(file.opened, file.closed);
        EXPECT_EQ(file.GetStream(), nullptr);
    }
    // The Illustrator reader reported where it was in the file.
    EXPECT_GT(gProgressLog.lastCurrent, 0);
}

TEST_F(FormatDispatcherTest, TheDialogListsAndTheRegisteredTypes) {
    TestFileTypes()[5005] = {{kIllustratorFileType, {}}};
    TestFileTypes()[5007] = {{kEPSFileType, {}}};
    TestFileTypes()[5009] = {{kMetafileFileType, {}}};
    ASSERT_NE(TFormatDispatcher::Instance(), nullptr);
    TFormatTypeVector writable, readable;
    TFormatDispatcher::AppendFileTypes(kExportDialogKind, writable);
    TFormatDispatcher::AppendFileTypes(20, readable);
    ASSERT_GE(writable.Records().size(), 4u);
    EXPECT_EQ(writable.Records()[0].type, kIllustratorFileType);
    EXPECT_EQ(writable.Records()[1].type, kEPSFileType);
    EXPECT_EQ(writable.Records()[2].type, kMetafileFileType);
    EXPECT_TRUE(writable.Holds(gtftest::TypeOf(".gtx")));
    EXPECT_FALSE(writable.Holds(gtftest::TypeOf(".gts")));
    EXPECT_EQ(readable.Records()[0].type, kIllustratorFileType);
    EXPECT_TRUE(readable.Holds(gtftest::TypeOf(".gts")));
    // Registered once: 5008's types, then the readable ones.
    const TFormatTypeList& registered = seam::RegisteredFileTypes();
    EXPECT_TRUE(registered.Holds(kMetafileFileType));
    EXPECT_EQ(registered.TypeForExtension(FourCharCode("WMF\0")), kMetafileFileType);
    EXPECT_EQ(TPathFormatFile(Path("x.eps").c_str()).GetFileType(), kEPSFileType);
    // An extension no type lists keeps its own letters.
    EXPECT_EQ(TPathFormatFile(Path("x.gts").c_str()).GetFileType(), gtftest::TypeOf(".gts"));
}

TEST_F(FormatDispatcherTest, EachExportTypeGetsItsSink) {
    struct Row {
        std::uint32_t type;
        bool picture;
        std::string head;  // the first bytes the sink writes
    };
    const Row rows[] = {
        {kIllustratorFileType, false, "%!PS-Adobe"},
        {kEPSFileType, false, "\xC5\xD0\xD3\xC6"},  // the binary header
        {kMetafileFileType, false, "\xD7\xCD\xC6\x9A"},  // a placeable file
        {kMetafileFileType, true, std::string("\x08\x00", 2)},  // the picture record: anisotropic mapping
    };
    for (const Row& row : rows) {
        RMemoryStream stream;
        std::unique_ptr<TDrawingSink> sink;
        ASSERT_EQ(RTryCatch([&] { sink = TFormatDispatcher::NewExportPort(stream, row.type, row.picture); }), 0);
        ASSERT_NE(sink, nullptr);
        TBoundsAttr bounds;
        bounds.maxH = writertest::W(100);
        bounds.maxV = writertest::W(100);
        sink->BeginDocument(bounds);
        writertest::Rect(*sink, 10, 10, 60, 40, writertest::Filled(0, 0, 1));
        sink->EndDocument();
        sink.reset();
        const std::string bytes = stream.Text();  // the writer leaves the offset at the end
        EXPECT_EQ(bytes.substr(0, row.head.size()), row.head) << row.type << " " << row.picture;
    }
    RMemoryStream stream;
    EXPECT_EQ(RTryCatch([&] { TFormatDispatcher::NewExportPort(stream, gtftest::TypeOf(".gtx"), false); }),
              kErrGeneral);
}

// A document of one filled path, and one whose rectangle no sink can take.
GraphComp* OnePath() {
    auto* path = new PathComp();
    const FloatPoint corners[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    path->InitFromPoints(PathComp::kPolyline, 4, corners, nullptr, nullptr, true);
    path->attr.SetFillRGBBytes(0, 0, 200);
    return path;
}

TEST_F(FormatDispatcherTest, AnExportThatFailsKeepsTheOldFile) {
    const std::string target = Path("old.eps");
    { std::ofstream(target, std::ios::binary) << "the user's old drawing"; }
    ASSERT_NE(TFormatDispatcher::Instance(), nullptr);
    // A walk that raises half-way: the path, then a rectangle.
    std::unique_ptr<GraphComp> path(OnePath());
    std::unique_ptr<GraphComp> rectangle(new RectComp(0, 0, 10, 10, nullptr, nullptr));
    path->next = rectangle.get();
    EXPECT_EQ(RTryCatch([&] { ExportDocument(target.c_str(), kEPSFileType, path.get(), nullptr, nullptr); }),
              kErrGeneral);
    path->next = nullptr;
    EXPECT_EQ(Contents(target), "the user's old drawing");
    EXPECT_FALSE(std::filesystem::exists(target + kNewFileSuffix));
    // A filter that fails at its third post (".gtf" answers status 7).
    const std::string filtered = Path("old.gtf");
    { std::ofstream(filtered, std::ios::binary) << "old filter file"; }
    EXPECT_NE(RTryCatch([&] { ExportDocument(filtered.c_str(), gtftest::TypeOf(".gtf"), path.get(), nullptr, nullptr); }),
              0);
    EXPECT_EQ(Contents(filtered), "old filter file");
    EXPECT_FALSE(std::filesystem::exists(filtered + kNewFileSuffix));
    // A good export replaces the old bytes.
    ASSERT_EQ(RTryCatch([&] { ExportDocument(target.c_str(), kEPSFileType, path.get(), nullptr, nullptr); }), 0);
    EXPECT_EQ(Contents(target).substr(0, 4), "\xC5\xD0\xD3\xC6");
    EXPECT_FALSE(std::filesystem::exists(target + kNewFileSuffix));
}

TEST_F(FormatDispatcherTest, ADocumentReadsItselfFromAStreamOfItsType) {
    RMemoryStream art;
    {
        TIllustratorWriter writer(art);
        writertest::SampleDrawing(writer);
    }
    RMemoryStream picture;
    {
        RMetafileSink sink(&picture, false, true);
        TBoundsAttr bounds;
        bounds.maxH = writertest::W(100);
        bounds.maxV = writertest::W(100);
        sink.BeginDocument(bounds);
        writertest::Rect(sink, 10, 10, 60, 40, writertest::Filled(1, 0, 0));
        sink.EndDocument();
    }
    struct Row {
        RMemoryStream* stream;
        std::uint32_t type;
        bool picture;
        std::int16_t error;
        bool reads;
    };
    RMemoryStream empty;
    const Row rows[] = {{&art, kIllustratorFileType, false, 0, true},
                        {&picture, kMetafileFileType, true, 0, true},
                        {&empty, kPrivateFileType, false, 0, false},
                        {&empty, kTextFileType, false, kErrUnsupportedFormat, false}};
    for (const Row& row : rows) {
        row.stream->Seek(0, 0);
        LoggingSink log;
        EXPECT_EQ(RTryCatch([&] { ImportMetafileStream(*row.stream, log, row.type, row.picture); }), row.error)
            << row.type;
        EXPECT_EQ(!log.calls.empty(), row.reads) << row.type;
    }
}

TEST_F(FormatDispatcherTest, TheShellsExportProgressEndsOnce) {
    BeginFileProgress(10, RString31("Exporting"));
    ASSERT_NE(gFileProgressTask, nullptr);
    EndFileProgress();
    EndFileProgress();
    EXPECT_EQ(gFileProgressTask, nullptr);
    EXPECT_EQ(gProgressLog.made, 1);
    EXPECT_EQ(gProgressLog.ended, 1);
    EXPECT_EQ(gProgressLog.freed, 1);
}

}  // namespace
