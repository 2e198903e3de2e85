/*
 * Checks a resource compiler by feeding it small template and resource texts and comparing the
 * compiled bytes, or the reported error, with expected ones. The byte checks mostly go through a
 * helper that builds a compiler, adds one template and one resource, and hands back the data of
 * the result. Tables of cases drive the field kinds and the source errors, so a new case is
 * usually one more row. The other tests use the compiler directly where they need real files, a
 * custom encoder, the standard templates or several sources. Sources are added first and compiled
 * afterwards, and a mistake surfaces as a thrown RSourceError that carries file, line and problem.
 */
#include "tools/resource_compiler.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes one resource of the template `fields` with the value `value`.
Bytes Encode(const std::string& fields, const std::string& value) {
    // A new compiler for each call lets every case define the type 'TEST' again without clashing
    // with an earlier one.
    rescomp::RResourceCompiler compiler;
    // The braces around the fields are added here, while the value must bring its own braces, or
    // parentheses for a positional record.
    compiler.AddSource("type 'TEST' {\n" + fields + "\n}", "template.rdef");
    compiler.AddSource("resource 'TEST' 1 " + value, "source.rdef");
    std::vector<rescomp::RResourceEntry> entries = compiler.Compile();
    // EXPECT_EQ records a wrong count and goes on, so the return below still has to cope with an
    // empty list. A source error is not caught here; it passes to the caller, which the error
    // tests rely on.
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? Bytes() : entries[0].data;
}

// One row of the field table: a label for the trace, the template's fields, the value and the
// expected data. The texts are plain pointers, so a string built at run time must outlive the
// table.
struct FieldCase {
    const char* what;
    const char* fields;
    const char* value;
    Bytes bytes;
};

TEST(ResourceCompiler, EveryFieldKindEncodesBigEndian) {
    // 300 characters are more than a one-byte length could count, so this text shows that a
    // cstring has no such limit. It is a named variable because the table keeps its c_str()
    // pointer.
    const std::string longText = "{ \"" + std::string(300, 'x') + "\" }";
    // Some expected bytes worked out: a | b | 0x100 + 0x200 is 1 | 4 | 0x300 = 0x305, since +
    // binds tighter than |. The bit fields 1, 6 and 5 give 1, 110 and 0101, together 0xE5. The
    // list counted minus one stores 1 for its two elements, while its inner u16 counts store 2 and
    // 0 as they are. With "bytes u16 + 2" the prefix counts itself, so an empty list stores 2. The
    // align 4 after one byte adds three zeros.
    const FieldCase cases[] = {
        {"integers of 1, 2 and 4 bytes",
         "u8 a i8 b u16 c i16 d u32 e i32 f",
         "{ a = 255 b = -128 c = 0xBEEF d = -2 e = 'ABCD' f = -1 }",
         {0xFF, 0x80, 0xBE, 0xEF, 0xFF, 0xFE, 'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF}},
        {"symbols, | and +, defaults",
         "u16 flags { a = 1, b = 4 } = a  i8 n = -3",
         "{ flags = a | b | 0x100 + 0x200 }",
         {0x03, 0x05, 0xFD}},
        {"defaults alone", "u16 flags { a = 1, b = 4 } = b  i8 n = -3", "{ }", {0x00, 0x04, 0xFD}},
        {"bit fields, most significant first",
         "bits 1 x = 1  bits 3 y  bits 4 = 5  u8 z",
         "{ y = 6 z = 7 }",
         {0xE5, 0x07}},
        {"true and false", "bits 4 a  bits 4 b", "{ a = true b = false }", {0x10}},
        {"fixed point 16.16",
         "fixed a fixed b fixed c",
         "(1.5, -2, 0.25)",
         {0x00, 0x01, 0x80, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00}},
        {"four-letter code", "code t", "{ t = 'TEXT' }", {'T', 'E', 'X', 'T'}},
        {"pascal and C strings, a pad byte after odd texts",
         "pstring a even pstring b even cstring c",
         R"(("ab", "abc", "xy"))",
         {2, 'a', 'b', 3, 'a', 'b', 'c', 0, 'x', 'y', 0}},
        {"Windows-1252 and escapes",
         "pstring s pstring t",
         R"(( "é€“”", "\x01\n\"\\" ))",
         {4, 0xE9, 0x80, 0x93, 0x94, 4, 0x01, 0x0A, '"', '\\'}},
        {"strings joined with +", "pstring s", "{ \"ab\"\n    + \"cd\" }", {4, 'a', 'b', 'c', 'd'}},
        {"rectangles, positional and named",
         "rect r rect q",
         "{ r = (1, 2, 3, 4) q = { top = -1 left = 0 bottom = 0 right = 1 } }",
         {0, 1, 0, 2, 0, 3, 0, 4, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1}},
        {"hex data", "hex h u8 = 9", "{ $\"01 02\n 03\" }", {1, 2, 3, 9}},
        {"nested record, named", "record p { u8 a = 1 u8 b } u8 c", "{ p = { b = 2 } c = 3 }", {1, 2, 3}},
        {"nested record, positional", "record p { u8 a = 1 u8 b } u8 c", "{ p = (5, 6) c = 3 }", {5, 6, 3}},
        {"counted lists, nested, count minus one",
         "list l count u8 - 1 { u8 v list inner count u16 { u8 w } }",
         "{ [ (1, [7, 8]), (2, []) ] }",
         {1, 1, 0, 2, 7, 8, 2, 0, 0}},
        {"a one-field element given bare",
         "list l count u16 { pstring s }",
         R"({ ["a", ""] })",
         {0, 2, 1, 'a', 0}},
        {"terminated list", "list l until u8 0 { pstring s }", R"({ ["a", "b"] })", {1, 'a', 1, 'b', 0}},
        {"byte-counted list", "list l bytes u8 { u8 c cstring t }  u8 = 9", R"({ [(1, "ab"), (2, "")] })",
         {6, 1, 'a', 'b', 0, 2, 0, 9}},
        {"byte-counted list, empty, counting its own prefix", "list l bytes u16 + 2 { u8 v }", "{ [] }", {0, 2}},
        {"byte-counted lists nest", "list l bytes u8 { list m bytes u8 { u8 v } }", "{ [[1, 2], []] }",
         {4, 2, 1, 2, 0}},
        {"plain list", "list l { u16 v }", "{ [1, 2,] }", {0, 1, 0, 2}},
        {"alignment from the resource start", "u8 a align 4 u8 b align 2", "(1, 2)", {1, 0, 0, 0, 2, 0}},
        {"C strings have no length limit unless given", "cstring s", longText.c_str(),
         [] {
             // The parentheses choose the constructor for 300 copies of 'x'; braces would mean a
             // list of two elements. The zero added next is the string's terminator, 301 bytes in
             // total.
             Bytes b(300, 'x');
             b.push_back(0);
             return b;
         }()},
        {"switch case with fields",
         "switch s { case one { u8 = 1 u8 v } case two { u8 = 2 } }",
         "{ one { v = 5 } }",
         {1, 5}},
        {"switch case positional",
         "switch s { case one { u8 = 1 u8 v } case two { u8 = 2 } }",
         "{ one (6) }",
         {1, 6}},
        {"switch case without fields",
         "switch s { case one { u8 = 1 u8 v } case two { u8 = 2 } }",
         "{ s = two }",
         {2}},
    };
    for (const FieldCase& c : cases) {
        // Adds the case's label to a failure message, as the comparison below would otherwise not
        // tell which row failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encode(c.fields, c.value), c.bytes);
    }
}

TEST(ResourceCompiler, IncludesAFileRelativeToItsSource) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    fs::path dir = fs::temp_directory_path() / ("rescomp_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    {
        // The length 4 is needed because the data starts with a zero byte, at which a plain C
        // string would end. Both streams are temporaries, so each file is flushed and closed at
        // the end of its statement, before the compiler reads it.
        std::ofstream(dir / "data" / "blob.bin", std::ios::binary) << std::string("\x00\x01\xFFz", 4);
        std::ofstream(dir / "source.rdef")
            << "type 'TEST' { u8 = 7 file f }\nresource 'TEST' 3 { \"data/blob.bin\" }\n";
    }
    rescomp::RResourceCompiler compiler;
    // The source names its data as "data/blob.bin", which is found only if the path is taken from
    // the directory of source.rdef and not from the directory the test runs in.
    compiler.AddSourceFile((dir / "source.rdef").string());
    std::vector<rescomp::RResourceEntry> entries = compiler.Compile();
    ASSERT_EQ(entries.size(), 1u);
    // The 7 comes from the template's own u8, and the file's four bytes follow unchanged,
    // including the zero. The extra parentheses keep the macro from splitting the braced list at
    // its commas.
    EXPECT_EQ(entries[0].data, (Bytes{7, 0, 1, 0xFF, 'z'}));
    // The list holds the included file under its joined path, and not the source file itself.
    EXPECT_EQ(compiler.IncludedFiles(), std::vector<std::string>{(dir / "data/blob.bin").string()});
    fs::remove_all(dir);
}

TEST(ResourceCompiler, TypedEncodersGetTheirValueAndCanEmbedTemplates) {
    // Compiles one value with a fresh compiler per call, so the encoder, the templates and the
    // sources are registered once for each.
    auto compile = [](const std::string& value) {
        rescomp::RResourceCompiler compiler;
        // The encoder below borrows the 'STR ' template, which comes with the standard ones.
        compiler.AddStandardTemplates();
        // Numbers twice as bytes; strings as 'STR ' resources.
        compiler.AddEncoder("Twice",
                            [](rescomp::REncodeContext& context, const rescomp::RValue& list, Bytes& out) {
                                // Passing the value to Fail ties the complaint to its place in the
                                // source, which is how the error checked below gets its file and
                                // line.
                                if (list.kind != rescomp::RValue::Kind::List)
                                    context.Fail(list, "expected a list for Twice");
                                for (const rescomp::RValue& item : list.items) {
                                    if (item.kind == rescomp::RValue::Kind::String) {
                                        // The template's bytes are appended to the same output, so
                                        // embedded strings and doubled numbers stay in list order.
                                        context.EncodeWithTemplate(rescomp::FourCharCode("STR "), item, out);
                                    } else {
                                        auto v = std::uint8_t(context.Integer(item));
                                        out.insert(out.end(), {v, v});
                                    }
                                }
                            });
        // The fixed bytes 1 and 9 around the encoded field show that the encoder's output lands
        // between its neighbours.
        compiler.AddSource("type 'TEST' { u8 = 1 encoded Twice v  u8 = 9 }", "t.rdef");
        compiler.AddSource("\nresource 'TEST' 1 {\n" + value + "\n}", "a.rdef");
        return compiler.Compile();
    };
    std::vector<rescomp::RResourceEntry> entries = compile(R"([3, "hi", 4])");
    ASSERT_EQ(entries.size(), 1u);
    // Traced: 1 from the template, 3 doubled, "hi" as a pascal string with its length 2, 4
    // doubled, then the closing 9.
    EXPECT_EQ(entries[0].data, (Bytes{1, 3, 3, 2, 'h', 'i', 4, 4, 9}));
    try {
        compile("5");
        ADD_FAILURE() << "an encoder's complaint is a source error";
    } catch (const rescomp::RSourceError& error) {
        EXPECT_EQ(error.File(), "a.rdef");
        EXPECT_EQ(error.Line(), 3);
        EXPECT_NE(error.Problem().find("expected a list for Twice"), std::string::npos) << error.what();
    }
    rescomp::RResourceCompiler missing;
    // The template names an encoder that was not registered. Adding the source has to succeed,
    // since only Compile is expected to throw.
    missing.AddSource("type 'TEST' { encoded Nothing v }  resource 'TEST' 1 { 1 }", "m.rdef");
    EXPECT_THROW(missing.Compile(), rescomp::RSourceError);
}

// One row of the error table. The expected text is a part of the message, so a row may leave out
// wording it does not care about, and the line needs giving only when it is not 3.
struct ErrorCase {
    const char* source;  // its mistake is on line 3
    const char* expected;
    int line = 3;
};

// Each mistake names the file, the line and what was expected.
TEST(ResourceCompiler, SourceErrorsNameFileLineAndWhatWasExpected) {
    // The 255 letters and the terminating zero make 256 bytes, one more than a u8 byte count can
    // store. Like the long text above, the string must live as long as the table that points into
    // it.
    const std::string tooLongList =
        "type 'TEST' { list l bytes u8 { cstring t } }  resource 'TEST' 1 { [\"" + std::string(255, 'x') + "\"] }";
    const ErrorCase cases[] = {
        {"resource 'NONE' 1 { }", "no template for the type 'NONE'"},
        {"resource 'ALRT' 1 { bounds = (0, 0, 1, 1) }", "expected a value for the field 'items' (i16)"},
        {"resource 'ALRT' 1 { bound = (0, 0, 1, 1) items = 1 }",
         "has no field 'bound'; its fields are bounds, items, stages"},
        {"resource 'RERR' 1 { [ (1, 40000, 1) ] }",
         "the value 40000 does not fit the field 'last' (i16) (-32768 to 32767)"},
        {"resource 'STR ' 1 { 5 }", "expected a string for the field 'text' (pstring), found a number"},
        {"resource 'TxSt' 1 { font = \"A font name that is longer than 31\" }",
         "has 34 bytes; at most 31 fit"},
        {"resource 'TxSt' 1 { style = heavy font = \"A\" }",
         "unknown name 'heavy' for the field 'style' (u8): expected a number or one of bold"},
        {"resource 'STR ' 1 { \"日本\" }", "the character U+65E5 has no Windows-1252 form"},
        {"resource 'STR ' 1 { \"\xC3( \" }", "not valid UTF-8"},
        {"resource 'STR ' 1 { \"open\n }", "expected \" to close the text on its line"},
        {"resource 'STR#' 1 { [ \"a\" \"b\" ] }",
         "expected ',' or ']' after an element of a list, found a string"},
        {"resource 'DITL' 1 { [ buton { bounds = (0, 0, 1, 1) } ] }",
         "'buton' is not a case of the field 'item' (switch); expected one of button"},
        {"resource 'DITL' 1 { [ ] }", "cannot store the count of 0 elements: it needs at least 1"},
        {"resource 'STR ' 40000 { \"x\" }", "expected the resource id, a number from -32768 to 32767"},
        {"resource 'STR ' 1 \"name\" \"x\"", "expected '{' to open the resource's fields, found a string"},
        {"resource 'STR ' 1 { text = \"x\" text = \"y\" }", "the field 'text' is given twice"},
        {"resource 'STR ' 1 { } }", "expected 'type', 'class' or 'resource', found '}'"},
        {"type 'AB' { }", "expected a resource type of four characters in ' '"},
        {"type 'TEST' { u12 x }", "unknown field kind 'u12'"},
        {"type 'TEST' { cstring s even }", "unknown field kind 'even'"},
        {"type 'TEST' { u8 }", "a u8 field without a name needs a value (= ...)"},
        {"type 'TEST' { u8 a u16 a }", "a second field named 'a'"},
        {"type 'TEST' { bits 3 a = 1  u8 b = 1 }  resource 'TEST' 1 { }",
         "leave 3 bits over; bit fields must fill whole bytes"},
        {"type 'TEST' { fixed f }  resource 'TEST' 1 { 40000 }", "must lie from -32768 to 32767.99998"},
        {"type 'TEST' { file f }  resource 'TEST' 1 { \"no/such/file\" }",
         "cannot read the file 'no/such/file'"},
        {"type 'TEST' { code c }  resource 'TEST' 1 { 'AB' }", "expected four characters in ' '"},
        {"type 'TEST' { hex h }  resource 'TEST' 1 { $\"123\" }", "the hex data has an odd number of digits"},
        {"type 'TEST' { u8 a }  resource 'TEST' 1 { 1.5 }", "expected a whole number"},
        {tooLongList.c_str(),
         "the elements of the field 'l' (list) take 256 bytes; its byte count (0 to 255) cannot store that"},
        {"type 'TEST' { list l bytes x8 { u8 v } }", "expected the kind of the byte count (u8, u16"},
        {"type 'TEST' { encoded char_map m }  resource 'TEST' 1 { [(1, 2), (1, 3)] }",
         "a second change of the character 1"},
        {"type 'TEST' { encoded char_map m }  resource 'TEST' 1 { [(256, 2)] }", "the character 256"},
        {"type 'TEST' { encoded char_map m }  resource 'TEST' 1 { [('ab', 2)] }", "expected one character in ' '"},
        {"type 'TEST' { encoded char_map m }  resource 'TEST' 1 { [(1, keep)] }", "unknown name 'keep'"},
        {"type 'TEST' { encoded char_map m }  resource 'TEST' 1 { [1] }",
         "expected a change (character, value) of the character map"},
        {"type 'TEST' { encoded char_map m }  resource 'TEST' 1 { same }", "expected identity or a list of changes"},
        {"resource 'icl8' 1 { { legend = [('.', 0)] rows = [\"..\"] } }", "an icon has 32 rows, found 1"},
        {"resource 'icl8' 1 { { legend = [('.', 256)] rows = [] } }", "the colour index 256 is not 0-255"},
        {"resource 'icl8' 1 { { legend = [('.', 0), ('.', 1)] rows = [] } }", "a second legend entry"},
        {"resource 'icl8' 1 { { legend = [('.', 0)] rows = [] size = 3 } }", "an icon has no field 'size'"},
        {"resource 'icl8' 1 { { rows = [] } }", "expected the icon's legend"},
        {"resource 'icl8' 1 { [1] }", "expected an icon { legend = [...] rows = [...] }"},
        {"resource 'STR#' 1 { "
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[",
         "nest at most 100 deep"},
        {"resource 'STR ' 1 { \"a\" }\n\nresource 'STR ' 1 { \"b\" }",
         "a second resource 'STR ' 1 (the first is at bad.rdef:3)", 5},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source);
        rescomp::RResourceCompiler compiler;
        compiler.AddStandardTemplates();
        try {
            compiler.AddSource(std::string("# a comment\n\n") + c.source, "bad.rdef");
            compiler.Compile();
            // Reached only when nothing was thrown; without it a mistake that the compiler accepts
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const rescomp::RSourceError& error) {
            EXPECT_EQ(error.File(), "bad.rdef");
            EXPECT_EQ(error.Line(), c.line);
            EXPECT_NE(error.Problem().find(c.expected), std::string::npos) << error.what();
            // rfind with position 0 can match only at the very start, so this asks that the full
            // message begins with the file's name and a colon.
            EXPECT_EQ(std::string(error.what()).rfind("bad.rdef:", 0), 0u) << error.what();
        }
    }
}

TEST(ResourceCompiler, TemplatesAndResourcesMayComeInAnyOrderButOnlyOnce) {
    rescomp::RResourceCompiler compiler;
    // The resource comes before its template, in another source, so types can be looked up only
    // once both have been added.
    compiler.AddSource("resource 'TEST' 2 { 7 }", "first.rdef");
    compiler.AddSource("type 'TEST' { u8 v }", "second.rdef");
    EXPECT_EQ(compiler.Compile().at(0).data, Bytes{7});
    compiler.AddSource("\ntype 'TEST' { u8 v }", "third.rdef");
    try {
        compiler.Compile();
        ADD_FAILURE() << "no error";
    } catch (const rescomp::RSourceError& error) {
        EXPECT_STREQ(error.what(),
                     "third.rdef:2: a second template for 'TEST' (the first is at second.rdef:1)");
    }
}

// An icon's rows become its 1,024 index bytes through the legend; a short
// row or an unknown character is an error.
TEST(ResourceCompiler, IconRowsAndColourTables) {
    std::string rows;
    // Row 2 is "ab" and 30 dots, the others are 32 dots. Every row ends in a comma, also the last,
    // which the list syntax allows.
    for (int y = 0; y < 32; ++y) rows += y == 2 ? "\"ab" + std::string(30, '.') + "\"," : "\"" + std::string(32, '.') + "\",";
    const std::string icon = "{ legend = [('.', 215), ('a', 0), ('b', 0x80)] rows = [" + rows + "] }";
    Bytes bytes = Encode("encoded icon_rows pixels", "{ " + icon + " }");
    ASSERT_EQ(bytes.size(), 1024u);
    // With one byte per pixel, row 2 starts at 2 * 32 = 64. There 'a' gives 0, 'b' gives 0x80, and
    // the dot after them 215.
    EXPECT_EQ(bytes[64], 0);
    EXPECT_EQ(bytes[65], 0x80);
    EXPECT_EQ(bytes[66], 215);
    EXPECT_EQ(bytes[0], 215);

    std::string shortRow = icon;
    // The legend writes its characters in single quotes, so a double quote followed by ab is found
    // only at the start of row 2. Dropping the 'a' leaves 31 characters.
    shortRow.replace(shortRow.find("\"ab"), 3, "\"b");
    std::string unknown = icon;
    // Swapping 'b' for 'z' keeps the row at 32 characters, so the length is right and the unknown
    // character is the one mistake.
    unknown.replace(unknown.find("\"ab"), 3, "\"az");
    for (const auto& [text, problem] :
         {std::pair{shortRow, "a row of an icon has 32 characters, found 31"},
          std::pair{unknown, "the character 'z' is not in the legend"}}) {
        try {
            Encode("encoded icon_rows pixels", "{ " + text + " }");
            ADD_FAILURE() << "no error for " << problem;
        } catch (const rescomp::RSourceError& error) {
            EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
        }
    }
}

// Bit icons pack most significant bit first; the colour encoders lay out
// rows of even length and refuse what their layout cannot hold.
TEST(ResourceCompiler, BitIconsColourIconsAndPictures) {
    std::string rows;
    // Row 0 is "#..#", 11 dots and "#", which makes 16 pixels; the other rows are blank.
    for (int y = 0; y < 16; ++y) rows += y == 0 ? "\"#..#" + std::string(11, '.') + "#\"," : "\"" + std::string(16, '.') + "\",";
    const Bytes bits = Encode("encoded small_bit_rows pixels", "{ { legend = [('.', 0), ('#', 1)] rows = [" + rows + "] } }");
    ASSERT_EQ(bits.size(), 32u);
    // The first eight pixels #..#.... are 1001 0000, or 0x90, and the next eight end in the single
    // set bit 0x01. Row 1 starts at byte 2 and is blank.
    EXPECT_EQ(bits[0], 0x90);
    EXPECT_EQ(bits[1], 0x01);
    EXPECT_EQ(bits[2], 0);

    // Three columns of two colours at depth 1: pixel map 50, bitmaps 28, handle 4,
    // bits 2 x 2 x 2, table 8 + 2 x 8, rows 2 x 2.
    const std::string legend = "legend = [('.', (0xFFFF, 0xFFFF, 0xFFFF)), ('#', (0, 0, 0))]";
    const Bytes icon = Encode("encoded color_icon icon", "{ { " + legend + " rows = [\"#.#\", \"...\"] } }");
    ASSERT_EQ(icon.size(), 50u + 28 + 4 + 8 + 24 + 4);
    // The low byte is the row length: three pixels of one bit fit one byte, which is padded to the
    // even length 2. The top bit is set in the same word.
    EXPECT_EQ(icon[4] << 8 | icon[5], 0x8002);
    // The pixel rows come last, two rows of two bytes, so the first starts four bytes before the
    // end. '#' is the second legend colour, index 1, and #.# becomes 101 and padding, 0xA0.
    EXPECT_EQ(icon[icon.size() - 4], 0xA0);  // the first pixel row
    // The bitmaps start at 50 + 28 + 4 = 82, and the further 4 skips the first one with its two
    // rows of two bytes.
    EXPECT_EQ(icon[50 + 28 + 4 + 4], 0xA0);  // the icon bitmap: black is set

    using Case = std::tuple<std::string, std::string, std::string>;
    // Each row pairs the fields and a value with a part of the expected message. Depth 1, for
    // example, has room for two colours, so a legend of three must be refused.
    for (const auto& [fields, value, problem] : std::vector<Case>{
             Case{"encoded bit_rows pixels", "{ { legend = [('.', 2)] rows = [] } }", "the colour index 2 is not 0-1"},
             Case{"encoded color_icon icon",
                        "{ { depth = 1 legend = [('a', (0, 0, 0)), ('b', (1, 1, 1)), ('c', (2, 2, 2))] rows = [\"abc\"] } }",
                        "has at most 2 colours"},
             Case{"encoded color_icon icon", "{ { " + legend + " rows = [\"#.#\", \"..\"] } }",
                        "a row of a colour icon has 3 characters, found 2"},
             Case{"encoded picture picture", "{ { depth = 32 " + legend + " rows = [\"#\"] } }",
                        "at least 2 pixels wide"},
             Case{"encoded picture picture", "{ { depth = 16 " + legend + " rows = [\"#\"] } }",
                        "the depth 16 is not allowed"},
         }) {
        try {
            Encode(fields, value);
            ADD_FAILURE() << "no error for " << problem;
        } catch (const rescomp::RSourceError& error) {
            EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
        }
    }
}

// The character maps are stored column by column: the entry of character c
// at (c & 15) * 16 + (c >> 4).
TEST(ResourceCompiler, CharacterMapsAndTheTranslationTable) {
    Bytes identity = Encode("encoded char_map m", "{ identity }");
    ASSERT_EQ(identity.size(), 256u);
    // Identity still moves bytes about, because only the values stay the same: 0x61 is stored at 1
    // * 16 + 6 = 22, not at 97. A map stored row by row would fail here.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(identity[std::size_t((c & 15) * 16 + (c >> 4))], c) << c;
    // The doubled backslash leaves the escape \xE9 for the resource compiler to read, so character
    // escapes are tested too.
    Bytes changed = Encode("encoded char_map m", "{ [('a', 'b'), (0x12, remove), ('\\xE9', expand)] }");
    ASSERT_EQ(changed.size(), 256u);
    EXPECT_EQ(changed[1 * 16 + 6], 'b');  // 'a' is 0x61
    // The character 0x12 has low digit 2 and high digit 1, so its entry is at 33, where remove is
    // stored as 0. In the same way 0xE9 is at 9 * 16 + 14 = 158, where expand is stored as 27.
    EXPECT_EQ(changed[2 * 16 + 1], 0);
    EXPECT_EQ(changed[9 * 16 + 14], 27);
    EXPECT_EQ(changed[2 * 16 + 6], 'b');  // 'b' itself is unchanged

    rescomp::RResourceCompiler compiler;
    compiler.AddStandardTemplates();
    compiler.AddSource(R"(resource 'TRSL' 1 {
        file_to_native = [('\xE9', expand)]
        native_to_file = identity
        file_expansions = [(0xE9, "e'"), (27, "\x1B")]
        native_expansions = []
    })", "t.rdef");
    std::vector<rescomp::RResourceEntry> entries = compiler.Compile();
    ASSERT_EQ(entries.size(), 1u);
    const Bytes& table = entries[0].data;
    // Two maps of 256 bytes, then a byte count, 7 bytes of file expansions, and the zero count of
    // the empty native list.
    ASSERT_EQ(table.size(), 512u + 1 + 7 + 1);
    EXPECT_EQ(table[9 * 16 + 14], 27);
    EXPECT_EQ(Bytes(table.begin() + 256, table.begin() + 512), identity);
    // The count 7 covers 0xE9, e, the apostrophe and a zero, then 27, 27 and a zero. In the second
    // expansion the first 27 is the character and the second is its text. The last zero is the
    // other list's count.
    EXPECT_EQ(Bytes(table.begin() + 512, table.end()), (Bytes{7, 0xE9, 'e', '\'', 0, 27, 27, 0, 0}));
}

// The item colours of an ictb: entries first, each styled one pointing at
// its 20-byte record behind all entries (offsets from the resource's start).
TEST(Encoders, ItemColors) {
    // The u16 in front puts the entries at offset 2, and three entries of 4 bytes end at 14, where
    // the first record starts; the second follows 20 bytes later, at 34. Without a back_color its
    // three words are 0xFFFF, but a back_color that names only green gets 0 for red and blue. The
    // size 9 is the third word of its record, after font and style.
    EXPECT_EQ(Encode("u16 = 0xABCD  encoded item_colors entries",
                     "{ entries = [none, { flags = 0x0008  text_color = (1, 2, 3) },"
                     " { flags = 0x6000  back_color = { green = 5 }  mode = 1  size = 9 }] }"),
              (Bytes{0xAB, 0xCD,                                      // a field before the entries
                     0, 0, 0, 0,  0x00, 0x08, 0, 14,  0x60, 0x00, 0, 34,  // the entries
                     0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                     0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1}));
    // Flags are the one field a style must have, so a style with only a mode is refused. The next
    // check refuses a field name that a style does not know.
    EXPECT_THROW(Encode("encoded item_colors entries", "{ entries = [{ mode = 1 }] }"), rescomp::RSourceError);
    EXPECT_THROW(Encode("encoded item_colors entries", "{ entries = [{ flags = 8  colour = 1 }] }"),
                 rescomp::RSourceError);
}

}  // namespace
