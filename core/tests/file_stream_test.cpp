/*
 * Drives file streams over real files in a fresh temporary directory and compares what the streams
 * report with what ends up on disk. The fixture notes the open handle count before a test and
 * checks it afterwards, so a leaked handle fails a test whose contents are right. Expected errors
 * run inside RTryCatch, which turns a raised error into its code and gives 0 when nothing was
 * raised. Writes may wait in a stream's window, so a stream is destroyed or closed before its file
 * is read back. Path and mark renaming checks follow, then random operations compared step by step
 * with an in-memory model.
 */
#include "core/file_stream.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "platform/winapi/winapi_testing.h"

namespace {

class FileStream : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kestrin-stream-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        handlesBefore_ = WinTestOpenFileHandles();
    }
    void TearDown() override {
        // A failure that was armed but not used up would otherwise strike a stream of the next
        // test.
        WinTestClearFileFailures();
        WinTestClearGlobalAllocFailures();
        // Streams local to the test body are gone by now, so the count must be back where SetUp
        // found it, even after a test that made a close fail.
        EXPECT_EQ(WinTestOpenFileHandles(), handlesBefore_);
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static void Put(const std::string& path, const std::string& contents) {
        // The temporary closes at the end of the statement, so the bytes are in the file before a
        // test opens its own stream on the path.
        std::ofstream(path, std::ios::binary) << contents;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // The marker lets a test tell a missing file from an empty one, which gives an empty
        // string.
        if (!in) return "<missing>";
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static std::string Pattern(std::size_t n) {
        std::string text(n, '\0');
        // Neighbouring letters lie 7 apart, and i / 251 shifts the sequence by one after every 251
        // bytes. Without that term the text would repeat every 26 bytes and a read from a wrong
        // offset could go unnoticed. Pattern(4) is "ahov".
        for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
        return text;
    }

    std::string dir_;
    SIZE_T handlesBefore_ = 0;
};

constexpr std::uint32_t kRead = RStream::kModeRead;
constexpr std::uint32_t kWrite = RStream::kModeWrite;

TEST_F(FileStream, ReadsAcrossTheWindowAndStopsAtTheEnd) {
    const std::string data = Pattern(40000);
    Put(Path("big"), data);
    RFileStream stream(Path("big").c_str(), kRead, kFileStreamBufferSize);
    EXPECT_EQ(stream.Capacity(), 32512);
    EXPECT_EQ(stream.FileSize(), 40000);

    // The first read stops two bytes short of the window's end at 32512, so the second takes two
    // bytes from the old window and eight from the next. That one starts at 32512 and holds the
    // remaining 40000 - 32512 = 7488 bytes.
    std::string first(32510, '\0'), next(10, '\0');
    stream.Read(first.data(), 32510);
    stream.Read(next.data(), 10);
    EXPECT_EQ(first + next, data.substr(0, 32520));
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_EQ(stream.BufferOffset(), 32512);
    EXPECT_EQ(stream.ValidBytes(), 7488);

    // One byte is left at offset 39999. Asking for five raises nothing: the shortfall shows in
    // LastCount and AtEnd.
    stream.Seek(39999, 0);
    char tail[5] = {};
    stream.Read(tail, 5);
    EXPECT_EQ(stream.LastCount(), 1);
    EXPECT_EQ(tail[0], data[39999]);
    EXPECT_TRUE(stream.AtEnd());
}

TEST_F(FileStream, WriteOnlyStreamRewritesInsideItsWindow) {
    {
        RFileStream stream(Path("new").c_str(), kWrite, kFileStreamBufferSize);
        stream.Write("0123456789", 10);
        // The stream may not read, so the digits around the X have to survive in the window
        // itself. No flush is called; the end of the scope writes the bytes out.
        stream.Seek(2, 0);
        stream.Write("X", 1);
    }
    EXPECT_EQ(Contents(Path("new")), "01X3456789");
}

TEST_F(FileStream, OpeningMissingAndExistingFiles) {
    bool created = false;
    { RFileStream stream(Path("made").c_str(), kWrite, 64, &created); }
    EXPECT_TRUE(created);
    EXPECT_EQ(Contents(Path("made")), "");

    // Neither open may create the file: the first because of kModeNoCreate, the second because
    // reading alone does not create. The check for the missing marker below proves that no empty
    // file was left behind.
    EXPECT_EQ(RTryCatch([&] { RFileStream stream(Path("none").c_str(), kWrite | RStream::kModeNoCreate, 64); }), kErrFileNotFound);
    EXPECT_EQ(RTryCatch([&] { RFileStream stream(Path("none").c_str(), kRead, 64); }), kErrFileNotFound);
    EXPECT_EQ(Contents(Path("none")), "<missing>");

    Put(Path("old"), "old contents");
    { RFileStream stream(Path("old").c_str(), kRead | kWrite, 64, &created); }
    // The flag still held true from the first open, so this also shows that the constructor stores
    // false when the file was already there.
    EXPECT_FALSE(created);
    EXPECT_EQ(Contents(Path("old")), "old contents");
    { RFileStream stream(Path("old").c_str(), kWrite, 64); }  // write-only empties the file
    EXPECT_EQ(Contents(Path("old")), "");
}

TEST_F(FileStream, UnreadAcrossWindowsAndAtTheStart) {
    const std::string data = Pattern(100);
    Put(Path("f"), data);
    RFileStream stream(Path("f").c_str(), kRead, 16);
    // With 16-byte windows, offset 32 starts the third one. Unread steps back to 31, the last byte
    // of the window at 16, so the stream has to load that window; the second ReadChar then crosses
    // forward again.
    stream.Seek(32, 0);
    EXPECT_EQ(stream.BufferOffset(), 32);
    stream.Unread(data[31]);
    EXPECT_EQ(stream.BufferOffset(), 16);  // the previous window
    EXPECT_EQ(stream.Tell(), 31);
    EXPECT_EQ(stream.ReadChar(), data[31]);
    EXPECT_EQ(stream.ReadChar(), data[32]);

    stream.Seek(0, 0);
    // Nothing precedes offset 0, so the put-back is refused, and the error state stays readable on
    // the stream after the raise has been caught.
    EXPECT_EQ(RTryCatch([&] { stream.Unread('x'); }), kErrSeekRange);
    EXPECT_TRUE(stream.HasError());
}

TEST_F(FileStream, UnreadOfAnotherByteNeverReachesTheFile) {
    // A buffered stream reads the put-back byte in its place; an unbuffered
    // one only moves the file pointer back and reads the file's byte.
    const struct {
        std::int32_t capacity;
        char first;
    } cases[] = {{4, 'Z'}, {0, 'c'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        Put(Path("f"), "abcdef");
        {
            RFileStream stream(Path("f").c_str(), kRead | kWrite, c.capacity);
            // The F waits in the window while Z is put back at offset 2. The file must receive the
            // F but not the Z, so a put-back byte may not go out with the dirty bytes.
            stream.Seek(5, 0);
            stream.Write("F", 1);  // the window is dirty
            stream.Seek(3, 0);
            stream.Unread('Z');
            EXPECT_EQ(stream.ReadChar(), c.first);
            EXPECT_EQ(stream.ReadChar(), 'd');
        }
        EXPECT_EQ(Contents(Path("f")), "abcdeF");
    }
}

TEST_F(FileStream, ASeekDropsAPutBackByte) {
    Put(Path("f"), std::string(40, 'a'));
    for (std::int32_t capacity : {0, 8}) {
        SCOPED_TRACE(capacity);
        RFileStream stream(Path("f").c_str(), kRead, capacity);
        // The byte goes back at offset 1. The first round returns there directly; the second goes
        // by way of offset 30, beyond an 8-byte window, so the byte must not outlive a reload
        // either.
        stream.Seek(2, 0);
        stream.Unread('Z');
        stream.Seek(1, 0);  // back to where the byte was put back
        EXPECT_EQ(stream.ReadChar(), 'a');
        stream.Seek(2, 0);
        stream.Unread('Z');
        stream.Seek(30, 0);  // a reload of the window
        stream.Seek(1, 0);
        EXPECT_EQ(stream.ReadChar(), 'a');
    }
}

TEST_F(FileStream, ModeAndRangeErrors) {
    Put(Path("f"), "abc");
    char c = 0;
    {
        RFileStream reader(Path("f").c_str(), kRead, 8);
        EXPECT_EQ(RTryCatch([&] { reader.Write("x", 1); }), kErrNotOpen);
        EXPECT_EQ(RTryCatch([&] { reader.Seek(-1, 0); }), kErrSeekRange);
        // An offset from the end counts backwards: 3 - 4 = -1.
        EXPECT_EQ(RTryCatch([&] { reader.Seek(4, 2); }), kErrSeekRange);  // before the start, from the end
    }
    RFileStream writer(Path("g").c_str(), kWrite, 8);
    EXPECT_EQ(RTryCatch([&] { writer.Read(&c, 1); }), kErrNotOpen);
    EXPECT_EQ(RTryCatch([&] { writer.Unread('x'); }), kErrNotOpen);
}

TEST_F(FileStream, UnbufferedStreamPassesEverythingToTheSystem) {
    Put(Path("f"), "hello");
    RFileStream stream(Path("f").c_str(), kRead | kWrite, 0);
    EXPECT_EQ(stream.Capacity(), 0);
    // The file has 5 bytes, so the write appends and gives 11. Unread moves back to 10, which
    // leaves one byte for a read of four.
    stream.Seek(0, 2);
    EXPECT_TRUE(stream.AtEnd());
    stream.Write(" world", 6);
    EXPECT_EQ(stream.FileSize(), 11);
    EXPECT_EQ(stream.Tell(), 11);
    stream.Unread('d');
    EXPECT_EQ(stream.Tell(), 10);
    char rest[4] = {};
    stream.Read(rest, 4);
    EXPECT_EQ(stream.LastCount(), 1);
    EXPECT_TRUE(stream.AtEnd());
    // Reading at the end of an unbuffered stream is a failed system read.
    EXPECT_EQ(RTryCatch([&] { stream.Read(rest, 1); }), kErrIO);
    // The stream object lives to the end of the test, so the explicit close comes before the file
    // is read back.
    stream.Close();
    EXPECT_EQ(Contents(Path("f")), "hello world");
}

TEST_F(FileStream, SystemFailuresRaiseInOperationsAndAreLoggedByTheDestructor) {
    Put(Path("f"), Pattern(100));
    {
        RFileStream stream(Path("f").c_str(), kRead, 16);
        // With 0 and 1 as arguments the very next read call fails and the one after it works. The
        // failed load may not move the position or count as a loaded window, or ReadChar would
        // return something other than byte 0.
        WinTestFailFileCall(WinTestFileCall::kRead, 0, 1);
        char c = 0;
        EXPECT_EQ(RTryCatch([&] { stream.Read(&c, 1); }), kErrIO);
        EXPECT_EQ(stream.ReadChar(), Pattern(1)[0]);  // the window loads again
    }
    WinTestFailFileCall(WinTestFileCall::kSize, 0, 1);
    // The failure strikes inside the constructor, after which no destructor runs for the stream.
    // The handle check in TearDown shows whether the constructor closed the file itself.
    EXPECT_EQ(RTryCatch([&] { RFileStream stream(Path("f").c_str(), kRead, 16); }), kErrIO);

    {
        RFileStream stream(Path("f").c_str(), kRead | kWrite, 16);
        stream.Write("ABC", 3);
        WinTestFailFileCall(WinTestFileCall::kWrite, 0, 1);
        // A failed flush has to leave the window dirty; if it were marked as written, the second
        // flush would do nothing and ABC would be lost. The fourth byte of the file, "v", stays as
        // it was.
        EXPECT_EQ(RTryCatch([&] { stream.Flush(); }), kErrIO);
        stream.Flush();  // still dirty: written now
    }
    EXPECT_EQ(Contents(Path("f")).substr(0, 4), "ABC" + Pattern(4).substr(3));

    std::int16_t error = RTryCatch([&] {
        RFileStream stream(Path("f").c_str(), kRead | kWrite, 16);
        // Both the write and the close fail while the destructor runs. Raising there is not an
        // option, so the Z is lost and the file still begins with the A of the block above.
        stream.Write("Z", 1);
        WinTestFailFileCall(WinTestFileCall::kWrite, 0, 1);
        WinTestFailFileCall(WinTestFileCall::kClose, 0, 1);
    });
    EXPECT_EQ(error, 0);  // the destructor swallowed both failures
    EXPECT_EQ(Contents(Path("f"))[0], 'A');

    RFileStream closing(Path("f").c_str(), kRead | kWrite, 16);
    // Unlike the destructor, Close reports the failure to its caller, but only after the pending
    // byte has been written.
    closing.Write("Q", 1);
    WinTestFailFileCall(WinTestFileCall::kClose, 0, 1);
    EXPECT_EQ(RTryCatch([&] { closing.Close(); }), kErrIO);
    EXPECT_EQ(Contents(Path("f"))[0], 'Q');  // flushed before the close failed
}

TEST_F(FileStream, BufferSizeIsHalvedUntilAnAllocationSucceeds) {
    Put(Path("f"), "x");
    // An open stream keeps the pools of the stand-in's handle records alive, so
    // the one failing system allocation is the stream's buffer.
    RFileStream first(Path("f").c_str(), kRead, 0);
    // The request for the full size fails and the one for half of it succeeds, so the buffer is
    // halved once.
    WinTestFailGlobalAlloc(0, 1);
    RFileStream stream(Path("f").c_str(), kRead, kFileStreamBufferSize);
    EXPECT_EQ(stream.Capacity(), kFileStreamBufferSize / 2);
    EXPECT_EQ(stream.ReadChar(), 'x');
}

TEST_F(FileStream, MarkOpensANewStreamAtItsPositionWithoutEmptyingTheFile) {
    std::unique_ptr<RStreamMark> mark;
    {
        RFileStream stream(Path("doc").c_str(), kWrite, 64);
        stream.Write("head ", 5);
        // MakeMark hands over a new object that the caller must delete. It is used after its
        // stream is gone, so it has to carry all it needs to open the file again.
        mark.reset(stream.MakeMark());
        stream.Write("tail", 4);
    }
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->Position(), 5);
    // The mark comes from a write-only stream, a mode that empties an existing file when opened by
    // name. Opening through the mark must keep "head tail", so that TA replaces just the two bytes
    // at offset 5.
    std::unique_ptr<RFileStream> reopened(mark->Open());
    EXPECT_EQ(reopened->Tell(), 5);
    reopened->Write("TA", 2);
    // Destroying the stream writes its window out before the contents are compared.
    reopened.reset();
    EXPECT_EQ(Contents(Path("doc")), "head TAil");
}

// The old name must equal the saved path or be a whole leading folder of it; the rest of the path
// is kept. "c:\DOCS" matches "C:\docs" since drive-letter paths ignore case, giving "C:\papers"
// plus "\a.txt". "C:\doc" is a prefix too, but the next character is "s" and not a separator.
TEST(StreamMark, UpdateNameFollowsARenamedFileOrFolder) {
    struct Case {
        const char* saved;
        const char* oldName;
        const char* newName;
        const char* result;
    } cases[] = {
        {"C:\\docs\\a.txt", "C:\\docs\\a.txt", "C:\\docs\\b.txt", "C:\\docs\\b.txt"},
        {"C:\\docs\\a.txt", "c:\\DOCS", "C:\\papers", "C:\\papers\\a.txt"},
        {"C:\\docs\\a.txt", "C:\\doc", "C:\\x", "C:\\docs\\a.txt"},            // not a whole folder name
        {"C:\\docs\\a.txt", "C:\\docs\\a.txt.bak", "C:\\y", "C:\\docs\\a.txt"},  // another file
        {"/home/u/a.txt", "/home/U", "/home/v", "/home/u/a.txt"},              // Linux paths keep case
        {"/home/u/a.txt", "/home/u", "/srv/u", "/srv/u/a.txt"},
    };
    for (const Case& c : cases) {
        RStreamMark mark(c.saved, RStream::kModeRead, 64, 0);
        mark.UpdateName(c.oldName, c.newName, 1);
        EXPECT_STREQ(mark.FileName(), c.result) << c.saved << " " << c.oldName;
        // The saved name now equals the old name passed here, so the selector 2 is the one thing
        // that prevents the rename.
        mark.UpdateName(c.result, "/elsewhere", 2);  // no other selector renames
        EXPECT_STREQ(mark.FileName(), c.result);
    }
}

// In the relative form one leading colon stands for the base file's folder and each further colon
// climbs one folder. From /home/u/docs to /etc/x takes three climbs, hence "::::etc:x". A path on
// another drive is stored whole, and a text without a leading colon comes back unchanged. Case and
// slash style of the shared folders come from the base, which is why some round trips return a
// different spelling.
TEST(RelativePaths, DocumentPathsRoundTrip) {
    struct Case {
        const char* base;
        const char* path;
        const char* relative;
        const char* absolute;  // nil: the path itself
    } cases[] = {
        {"C:\\docs\\a.txt", "C:\\docs\\b.txt", ":b.txt", nullptr},
        {"C:\\docs\\a.txt", "C:\\docs\\sub\\c.txt", ":sub:c.txt", nullptr},
        {"C:\\docs\\a.txt", "C:\\x.txt", "::x.txt", nullptr},
        {"C:\\docs\\a.txt", "D:\\y.txt", "D:\\y.txt", nullptr},
        {"C:\\docs\\a.txt", "c:\\DOCS\\b.txt", ":b.txt", "C:\\docs\\b.txt"},  // Windows-form paths ignore case
        {"C:\\docs\\a.txt", "C:\\docs/sub/c.txt", ":sub:c.txt", "C:\\docs\\sub\\c.txt"},
        {"/home/u/docs/a.txt", "/home/u/docs/pic/b.png", ":pic:b.png", nullptr},
        {"/home/u/docs/a.txt", "/home/u/b.png", "::b.png", nullptr},
        {"/home/u/docs/a.txt", "/etc/x", "::::etc:x", nullptr},
        {"/home/u/docs/a.txt", "/home/U/docs/b", ":::U:docs:b", nullptr},  // Linux paths keep case
        {"C:\\docs\\a.txt", "relative.txt", "relative.txt", nullptr},
    };
    for (const Case& c : cases) {
        RString255 relative, absolute;
        MakeRelativePath(c.path, relative, c.base);
        EXPECT_STREQ(relative.CStr(), c.relative) << c.base << " " << c.path;
        MakeAbsolutePath(relative.CStr(), absolute, c.base);
        EXPECT_STREQ(absolute.CStr(), c.absolute ? c.absolute : c.path) << c.base << " " << c.relative;
    }
}

TEST(RelativePaths, TooManyColonsStopAtTheBaseRoot) {
    RString255 out;
    // Five colons ask for four climbs, but the base has a single folder; the surplus is ignored
    // and the drive or the root slash stays.
    MakeAbsolutePath(":::::etc:passwd", out, "C:\\docs\\a.txt");
    EXPECT_STREQ(out.CStr(), "C:\\etc\\passwd");
    MakeAbsolutePath(":::::etc:passwd", out, "/home/a.txt");
    EXPECT_STREQ(out.CStr(), "/etc/passwd");
    MakeAbsolutePath(":b.txt", out, "a.txt");  // a base without folders
    EXPECT_STREQ(out.CStr(), "b.txt");
    RString15 small;
    // The result "C:\docs\a-rather-long-name" has 26 characters, so the short string raises an
    // error instead of receiving a cut path.
    EXPECT_EQ(RTryCatch([&] { MakeAbsolutePath(":a-rather-long-name", small, "C:\\docs\\a.txt"); }), kErrTooLong);
}

TEST_F(FileStream, QuotedPathsAreStoredRelativeToTheStreamsFile) {
    const std::string doc = Path("doc.kst");
    {
        RFileStream stream(doc.c_str(), kWrite, 64);
        // The path lies below the document's own folder, so it is stored in the colon form, and
        // quotes and backslashes each get a backslash in front. The drive-letter path shares no
        // root with the document and stays absolute.
        stream.WriteQuoted(Path("pics/a \"b\".png").c_str());
        stream.Write(" ", 1);
        stream.WriteQuoted("C:\\other\\x.png");
    }
    EXPECT_EQ(Contents(doc), "\":pics:a \\\"b\\\".png\" \"C:\\\\other\\\\x.png\"");
    RFileStream stream(doc.c_str(), kRead, 64);
    char text[256];
    // The returned length is that of the expanded path, not of the shorter stored text.
    EXPECT_EQ(stream.ReadQuoted(text), static_cast<std::int16_t>(Path("pics/a \"b\".png").size()));
    EXPECT_EQ(std::string(text), Path("pics/a \"b\".png"));
    stream.ReadQuoted(text);
    EXPECT_STREQ(text, "C:\\other\\x.png");
}

// ---- A differential test against a plain model of the file -------------------------

struct Model {
    std::string data;
    std::int64_t position = 0;
    // -1 means that no put-back byte is pending.
    std::int64_t putBackAt = -1;
    char putBack = 0;
};

// Applies 600 random operations to a stream and to the model and compares results, position and
// size after each. The ASSERT macros return from this function alone, so the caller has to look
// for a fatal failure itself.
void CheckAgainstModel(const std::string& path, std::int32_t capacity, std::uint32_t seed) {
    std::mt19937 random(seed);
    // Taking the remainder of mt19937's output, which the standard fixes, keeps a seed
    // reproducible with any library; the results of the standard distributions may differ. n must
    // be above zero.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Model model;
    model.data.resize(static_cast<std::size_t>(below(300)));
    for (char& c : model.data) c = static_cast<char>(below(256));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << model.data;
    const bool buffered = capacity > 0;
    {
        RFileStream stream(path.c_str(), RStream::kModeRead | RStream::kModeWrite, capacity);
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << " seed " << seed << " step " << step);
            const auto size = static_cast<std::int64_t>(model.data.size());
            switch (below(5)) {
                case 0: {  // seek: a put-back byte goes
                    model.putBackAt = -1;
                    const std::int16_t whence = static_cast<std::int16_t>(below(3));
                    // Offsets run from -10 to size + 29, so targets fall before the start, inside
                    // the file and past its end. Past the end is legal; a negative target raises
                    // and leaves the position alone.
                    const std::int32_t offset = below(size + 40) - 10;
                    const std::int64_t target =
                        whence == 0 ? offset : whence == 1 ? model.position + offset : size - offset;
                    const std::int16_t error = RTryCatch([&] { stream.Seek(offset, whence); });
                    if (target < 0) {
                        ASSERT_EQ(error, kErrSeekRange);
                    } else {
                        ASSERT_EQ(error, 0);
                        model.position = target;
                        ASSERT_EQ(stream.AtEnd(), target >= size);
                    }
                    break;
                }
                case 1: {  // read
                    const std::int32_t n = below(40);
                    std::string got(static_cast<std::size_t>(n), '\0');
                    // The bytes really available: with size 100 and position 95, a read of 20 gets
                    // 5. Past the end the difference is negative and becomes 0.
                    const std::int64_t k = std::max<std::int64_t>(0, std::min<std::int64_t>(n, size - model.position));
                    const std::int16_t error = RTryCatch([&] { stream.Read(got.data(), n); });
                    // At the end an unbuffered stream raises an error where a buffered one returns
                    // a count of 0. The position stays put either way.
                    if (!buffered && n > 0 && k == 0) {
                        ASSERT_EQ(error, kErrIO);
                        break;
                    }
                    ASSERT_EQ(error, 0);
                    ASSERT_EQ(stream.LastCount(), k);
                    // A read that finishes exactly on the last byte leaves AtEnd false, since
                    // nothing fell short. After a seek, by contrast, the position alone decides.
                    ASSERT_EQ(stream.AtEnd(), k < n);
                    // substr throws for a start beyond the string, and the position may be there
                    // after a seek.
                    std::string expected = model.data.substr(static_cast<std::size_t>(std::min(model.position, size)),
                                                             static_cast<std::size_t>(k));
                    if (model.putBackAt >= model.position && model.putBackAt < model.position + k)
                        expected[static_cast<std::size_t>(model.putBackAt - model.position)] = model.putBack;
                    ASSERT_EQ(got.substr(0, static_cast<std::size_t>(k)), expected);
                    model.position += k;
                    break;
                }
                case 2: {  // write
                    const std::int32_t n = below(40);
                    std::string bytes(static_cast<std::size_t>(n), '\0');
                    for (char& c : bytes) c = static_cast<char>(below(256));
                    ASSERT_EQ(RTryCatch([&] { stream.Write(bytes.data(), n); }), 0);
                    // An empty write must not fill the gap when the position lies past the end, so
                    // the model stops before it resizes.
                    if (n == 0) break;
                    // Writing past the end fills the gap with zeros: size 100, position 110 and 5
                    // bytes give 10 zeros and a size of 115.
                    if (model.position > size) model.data.resize(static_cast<std::size_t>(model.position), '\0');
                    // Bytes up to the old end are replaced and the rest is appended: 20 bytes at
                    // 95 of 100 replace 5 and grow the file to 115.
                    model.data.replace(static_cast<std::size_t>(model.position),
                                       std::min<std::size_t>(bytes.size(), model.data.size() - model.position), bytes);
                    // The written bytes take precedence over an older put-back byte in the same
                    // place.
                    if (model.putBackAt >= model.position && model.putBackAt < model.position + n) model.putBackAt = -1;
                    model.position += n;
                    break;
                }
                case 3: {  // unread: mostly the byte just read, as the tokenizer does
                    char byte = static_cast<char>(below(256));
                    // Stepping back needs a byte of the file before the position, so offset 0 and
                    // positions beyond the end both raise an error.
                    const bool inData = model.position >= 1 && model.position <= size;
                    if (inData && below(3) > 0) byte = model.data[static_cast<std::size_t>(model.position - 1)];
                    const std::int16_t error = RTryCatch([&] { stream.Unread(byte); });
                    if (!inData) {
                        ASSERT_EQ(error, kErrSeekRange);
                        break;
                    }
                    ASSERT_EQ(error, 0);
                    --model.position;
                    if (!buffered) break;  // the file pointer only moves back
                    // A differing byte replaces any earlier one: Z put back at 10 and then Y at 9
                    // leaves just the Y. A byte equal to the file's needs no record, and it
                    // cancels a differing byte noted at the same place.
                    if (model.data[static_cast<std::size_t>(model.position)] != byte) {
                        model.putBackAt = model.position;
                        model.putBack = byte;
                    } else if (model.putBackAt == model.position) {
                        model.putBackAt = -1;
                    }
                    break;
                }
                case 4:
                    // Flushing on one such step in four lets dirty windows last through several
                    // other operations.
                    if (below(4) == 0) stream.Flush();
                    break;
            }
            ASSERT_EQ(stream.Tell(), model.position);
            // The size has to count bytes that are still waiting in the window.
            ASSERT_EQ(stream.FileSize(), static_cast<std::int32_t>(model.data.size()));
        }
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), model.data) << "capacity " << capacity << " seed " << seed;
}

TEST_F(FileStream, RandomOperationsMatchAPlainModelOfTheFile) {
    // Capacity 0 is unbuffered. Reads and writes of up to 39 bytes span several of the small
    // windows, while 1024 holds far more than one operation.
    for (std::int32_t capacity : {0, 1, 2, 7, 16, 64, 1024})
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            // The capacities stay below 7919, so each of the 42 runs gets its own seed.
            CheckAgainstModel(Path("model"), capacity, seed * 7919 + static_cast<std::uint32_t>(capacity));
            if (HasFatalFailure()) return;
        }
}

}  // namespace
