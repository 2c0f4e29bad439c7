/*
 * Checks JSONWrite and JSONRead on native values, without script objects in between. Sample lists
 * its fields in one templated Transfer that both classes accept, so the same code produces the
 * text and reads it back. ReadMember wraps a single value in a one-member document, which lets the
 * conversion rules be written as tables of JSON text and expected result. Print turns a writer's
 * content into text, and PythonReprint passes that text through python3, which the machine must
 * have, as a second opinion on the format.
 */
#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Printing leaves the writer's content in place, so one writer can be printed compact and then
// pretty. The copy uses the size, so a zero byte would not cut it short.
std::string Print(JSONWrite& writer, bool pretty)
{
    core::string out;
    writer.OutputToString(out, pretty);
    return std::string(out.c_str(), out.size());
}

// Python's json module as the independent printer: it reads our text (NaN
// and Infinity included) and prints it again, compact or with 4 spaces.
std::string PythonReprint(const std::string& text, bool pretty)
{
    const std::string folder = MakeTestFolder("json");
    const std::string path = folder + "/doc.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before python3 opens it. Binary mode keeps the bytes as the writer made them.
    std::ofstream(path, std::ios::binary) << text;
    const std::string script = pretty ? "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                                        "sys.stdout.write(json.dumps(d,indent=4,ensure_ascii=False))"
                                      : "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                                        "sys.stdout.write(json.dumps(d,separators=(',',':'),ensure_ascii=False))";
    // The script stands between double quotes on the command line, so the Python code above must
    // keep to single quotes.
    const std::string command = "python3 -c \"" + script + "\" '" + path + "'";
    return RunCommand(command);
}

// One field for each kind of value the writer formats differently. The initial values are the
// expected ones, so a test that reads into a Sample has to change them first.
struct Sample
{
    float tenth = 0.1f;
    float negativeZero = -0.0f;
    double third = 1.0 / 3.0;
    float notANumber = NAN;
    float infinity = INFINITY;
    double negativeInfinity = -INFINITY;
    int32_t negative = -7;
    uint32_t large = 4000000000u;
    int64_t wide = -9000000000000000000;
    bool flag = true;
    // Any nonzero byte is written as true under kJSONBooleanByte, so the 5 comes back as 1.
    uint8_t boolByte = 5;
    // Holds what the writer escapes (quote, backslash, tab, control byte 1) next to what it passes
    // through: a two-byte UTF-8 letter and a slash.
    core::string text{"q\"b\\t\t\x01\xc3\xa9/"};
    Vector3f position{1, -2.5f, 0};
    dynamic_array<int32_t> numbers{kMemTempAlloc};
    dynamic_array<float> none{kMemTempAlloc};
    Matrix4x4f identity;

    static const char* GetTypeString() { return "Sample"; }
    // The order of the calls is the order of the members in the text. Some names differ from the
    // fields they carry, such as "nan" and "negInf", and the tests search for the names given
    // here.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tenth, "tenth");
        transfer.Transfer(negativeZero, "negativeZero");
        transfer.Transfer(third, "third");
        transfer.Transfer(notANumber, "nan");
        transfer.Transfer(infinity, "inf");
        transfer.Transfer(negativeInfinity, "negInf");
        transfer.Transfer(negative, "negative");
        transfer.Transfer(large, "large");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(boolByte, "boolByte", kJSONBooleanByte);
        transfer.Transfer(text, "text");
        transfer.Transfer(position, "position");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(none, "none");
        transfer.Transfer(identity, "identity");
    }
};

Sample MakeSample()
{
    Sample s;
    s.numbers.push_back(1);
    s.numbers.push_back(-2);
    s.identity.SetIdentity();
    return s;
}

// {"v": text} read into a fresh T, from the given start value.
template<class T>
T ReadMember(const std::string& value, T start = T(), uint32_t metaFlags = 0, bool* didRead = nullptr)
{
    const std::string text = "{\"v\":" + value + "}";
    JSONRead reader(text.c_str(), 0);
    // The start value lets a caller tell a member that was converted to zero from one that was
    // left alone: starting from 99, a result of 0 means the reader wrote the field.
    T data = start;
    reader.Transfer(data, "v", metaFlags);
    if (didRead != nullptr)
        *didRead = reader.DidReadLastTransfer();
    return data;
}
} // namespace

TEST(JSONWrite, PrintsAsPythonsJsonModuleDoes)
{
    Sample sample = MakeSample();
    JSONWrite writer(0);
    sample.Transfer(writer);
    const std::string compact = Print(writer, false);
    const std::string pretty = Print(writer, true);
    // Text that Python parses and prints again unchanged is both valid for it and formatted alike.
    // The pretty text is compared with the reprint of the compact one, so the two forms must also
    // hold the same data.
    EXPECT_EQ(compact, PythonReprint(compact, false));
    EXPECT_EQ(pretty, PythonReprint(compact, true));

    EXPECT_NE(compact.find("\"tenth\":0.10000000149011612,"), std::string::npos) << compact;
    // Python keeps the sign of a negative zero, so the reprint alone would accept -0.0; this line
    // pins that the writer drops it.
    EXPECT_NE(compact.find("\"negativeZero\":0.0,"), std::string::npos) << compact;
    EXPECT_NE(compact.find("\"nan\":NaN,\"inf\":Infinity,\"negInf\":-Infinity,"), std::string::npos) << compact;
    EXPECT_NE(compact.find("\"flag\":true,\"boolByte\":true,"), std::string::npos) << compact;
    EXPECT_NE(compact.find("\"text\":\"q\\\"b\\\\t\\t\\u0001\xc3\xa9/\""), std::string::npos) << compact;
    EXPECT_NE(compact.find("\"none\":[]"), std::string::npos) << compact;
    // An identity matrix looks the same by rows and by columns, so this pins the member names and
    // their sequence but not the storage order.
    EXPECT_NE(compact.find("\"identity\":{\"e00\":1.0,\"e01\":0.0,\"e02\":0.0,\"e03\":0.0,\"e10\":0.0,\"e11\":1.0,"), std::string::npos)
        << compact;
    EXPECT_EQ(compact.find("-0.0"), std::string::npos) << compact;
}

TEST(JSONWrite, EmptyDocumentsExponentsAndControlBytes)
{
    JSONWrite empty(0);
    EXPECT_EQ(Print(empty, false), "{}");
    EXPECT_EQ(Print(empty, true), "{}");

    JSONWrite writer(0);
    double huge = 1e21, tiny = 1.5e-7;
    // The nearest float is 100000002004087734272. The writer gives its first 17 digits, fills up
    // with zeros and stays in plain decimal form, while 1e21 above switches to an exponent.
    float big = 1e20f;
    int32_t one = 1;
    core::string control("\x1f\b\f\n\r");
    writer.Transfer(one, "a");
    writer.Transfer(huge, "huge");
    writer.Transfer(tiny, "tiny");
    writer.Transfer(big, "big");
    writer.Transfer(control, "control");
    EXPECT_EQ(Print(writer, false), "{\"a\":1,\"huge\":1e21,\"tiny\":1.5e-7,\"big\":100000002004087730000.0,\"control\":\"\\u001F\\b\\f\\n\\r\"}");
}

TEST(JSONWrite, Hex64ListsTheBytesLeastSignificantFirst)
{
    struct Case
    {
        uint64_t value;
        const char* text;
    };
    const Case cases[] = {{1, "0100000000000000"}, {0x0123456789ABCDEFull, "efcdab8967452301"}, {~0ull, "ffffffffffffffff"}};
    for (const Case& c : cases)
    {
        JSONWrite writer(0);
        uint64_t u = c.value;
        // The signed variant carries the same 64 bits, so it must give the same text: the last
        // case is -1 here and the largest unsigned value above.
        int64_t s = (int64_t)c.value;
        writer.Transfer(u, "u", kJSONHex64);
        writer.Transfer(s, "s", kJSONHex64);
        EXPECT_EQ(Print(writer, false), std::string("{\"u\":\"") + c.text + "\",\"s\":\"" + c.text + "\"}");
        EXPECT_EQ(ReadMember<uint64_t>(std::string("\"") + c.text + "\"", 0, kJSONHex64), c.value);
        EXPECT_EQ(ReadMember<int64_t>(std::string("\"") + c.text + "\"", 0, kJSONHex64), (int64_t)c.value);
    }
    // The writer gives lower-case digits, but the reader takes upper-case ones too.
    EXPECT_EQ(ReadMember<uint64_t>("\"EFCDAB8967452301\"", 0, kJSONHex64), 0x0123456789ABCDEFull);
    // Starting from 7 shows that text of the wrong length sets the field to 0 instead of leaving
    // it.
    EXPECT_EQ(ReadMember<uint64_t>("\"0100\"", 7, kJSONHex64), 0u);   // too short: nothing is read past the text
}

TEST(JSONRead, IntegerFieldsConvertLeniently)
{
    struct Case
    {
        const char* json;
        int32_t expected;
    };
    // Text and numbers follow different paths. A fraction is cut off when positive (7.9 gives 7),
    // but -7.5 gives 0 although -7 is read exactly. 1e10 is too large and gives -1, the same bits
    // as the 4294967295 that a uint32_t gets from 1e300 below.
    const Case signed32[] = {{"7", 7},   {"\"7\"", 7},      {"\" 7\"", 7}, {"\"7abc\"", 7}, {"7.9", 7},  {"\"7.9\"", 7},
                             {"-7", -7}, {"-7.5", 0},       {"1e10", -1},  {"true", 0},     {"null", 0}, {"{}", 0},
                             {"[]", 0},  {"NaN", 0},        {"-Infinity", 0}};
    for (const Case& c : signed32)
    {
        bool didRead = false;
        EXPECT_EQ(ReadMember<int32_t>(c.json, 99, 0, &didRead), c.expected) << c.json;
        // A value of the wrong kind still counts as read: the field becomes 0 and does not keep
        // the 99.
        EXPECT_TRUE(didRead) << c.json;
    }
    // Too large for 16 bits, so the value wraps: 70000 - 65536 = 4464.
    EXPECT_EQ(ReadMember<uint16_t>("70000"), 4464);
    EXPECT_EQ(ReadMember<uint16_t>("-1"), 0);
    // The number -1 gives 0 in this type, but the same digits as text are parsed signed and then
    // narrowed to 65535.
    EXPECT_EQ(ReadMember<uint16_t>("\"-1\""), 65535);
    EXPECT_EQ(ReadMember<uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(ReadMember<uint32_t>("1e300"), 4294967295u);
    EXPECT_EQ(ReadMember<int8_t>("200"), (int8_t)200);
    EXPECT_EQ(ReadMember<uint8_t>("true"), 0);
    // Without the flag a byte field treats true as a value of the wrong kind and gets 0; with it,
    // true and false become 1 and 0.
    EXPECT_EQ(ReadMember<uint8_t>("true", 0, kJSONBooleanByte), 1);
    EXPECT_EQ(ReadMember<uint8_t>("false", 9, kJSONBooleanByte), 0);
    EXPECT_EQ(ReadMember<int64_t>("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    // At 64 bits the number -1 keeps its bit pattern, unlike in the uint16_t case above.
    EXPECT_EQ(ReadMember<uint64_t>("-1"), ~0ull);
}

TEST(JSONRead, BooleansFloatsAndStringsConvertLeniently)
{
    struct BoolCase
    {
        const char* json;
        bool expected;
    };
    // Text is true for the word "true" in the letter cases shown; "1" and "yes" are false. Numbers
    // are true when nonzero, so 0.5 is true.
    const BoolCase bools[] = {{"\"TRUE\"", true}, {"\"True\"", true}, {"\"yes\"", false}, {"\"1\"", false}, {"\"\"", false},
                              {"0.5", true},      {"0", false},       {"null", false},    {"true", true},   {"[1]", false}};
    // Starting from the opposite of the expected value means an untouched field fails the check.
    for (const BoolCase& c : bools)
        EXPECT_EQ(ReadMember<bool>(c.json, !c.expected), c.expected) << c.json;

    // The parser for numbers in text knows no exponent and stops at the e, leaving 1.
    EXPECT_EQ(ReadMember<float>("\"1e3\""), 1.0f);
    EXPECT_EQ(ReadMember<float>("\"-.5\""), -0.5f);
    EXPECT_EQ(ReadMember<float>("\"abc\""), 0.0f);
    EXPECT_EQ(ReadMember<float>("true", 3.0f), 0.0f);
    // Text goes through float even for a double field, so the result is 0.1f widened and not 0.1.
    // A plain JSON number, in the next line, keeps full precision.
    EXPECT_EQ(ReadMember<double>("\"0.1\""), (double)0.1f);
    EXPECT_EQ(ReadMember<double>("0.1"), 0.1);
    EXPECT_TRUE(std::isinf(ReadMember<float>("-Inf")));
    EXPECT_TRUE(std::isnan(ReadMember<double>("-NaN")));

    struct StringCase
    {
        const char* json;
        const char* expected;
    };
    // Integers beyond 32 bits keep their digits, and a fraction is printed with six decimals. The
    // values null and {"x":1} replace "old" with an empty string.
    const StringCase strings[] = {{"42", "42"},           {"-42", "-42"},   {"3000000000", "3000000000"}, {"-9000000000", "-9000000000"},
                                  {"1.5", "1.500000"},    {"true", "true"}, {"null", ""},                 {"\"a\\u0000b\"", "a"},
                                  {"{\"x\":1}", ""}};
    for (const StringCase& c : strings)
        EXPECT_STREQ(ReadMember<core::string>(c.json, core::string("old")).c_str(), c.expected) << c.json;
}

TEST(JSONRead, ContainersResizeEmptyOnNullAndRefuseOtherKinds)
{
    LogCapture log;
    // Elements convert by the same lenient rules as single fields: "2" gives 2 and 3.7 gives 3,
    // without a message.
    dynamic_array<int32_t> numbers = ReadMember<dynamic_array<int32_t>>("[1, \"2\", 3.7]", dynamic_array<int32_t>(kMemTempAlloc));
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[1], 2);
    EXPECT_EQ(numbers[2], 3);
    EXPECT_FALSE(log.Contains("Unexpected node type."));

    // Null empties the array silently; the message count of 1 a few lines below comes from the
    // number 5, which also leaves the three elements in place.
    EXPECT_TRUE(ReadMember<dynamic_array<int32_t>>("null", numbers).empty());
    dynamic_array<int32_t> kept = ReadMember<dynamic_array<int32_t>>("5", numbers);
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    ReadMember<dynamic_array<int32_t>>("{}", numbers);
    EXPECT_EQ(log.Count("Unexpected node type."), 2u);

    std::vector<core::string> words = ReadMember<std::vector<core::string>>("[\"a\", 1, true, null]");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_STREQ(words[1].c_str(), "1");
    EXPECT_STREQ(words[2].c_str(), "true");
    EXPECT_STREQ(words[3].c_str(), "");
    EXPECT_EQ(words.capacity(), 4u);

    // Elements up to the old size are read in place.
    dynamic_array<Rectf> rects(kMemTempAlloc);
    rects.push_back(Rectf(5, 6, 7, 8));
    rects = ReadMember<dynamic_array<Rectf>>("[{}, {\"x\": 1}]", rects);
    ASSERT_EQ(rects.size(), 2u);
    // The element {} names no member, so the old rectangle survives in place. The second element
    // is new, starts at zero and takes just x.
    EXPECT_EQ(rects[0], Rectf(5, 6, 7, 8));
    EXPECT_EQ(rects[1], Rectf(1, 0, 0, 0));
}

TEST(JSONRead, MalformedEmptyDeepOrNonObjectTextsReadNothingSilently)
{
    LogCapture log;
    // 600 nested arrays are refused and 100 are accepted, so the reader's depth limit lies between
    // the two.
    std::string deep = "{\"v\":" + std::string(600, '[') + std::string(600, ']') + "}";
    std::string shallow = "{\"v\":" + std::string(100, '[') + std::string(100, ']') + "}";
    // Beside broken syntax, the list holds texts that some parsers tolerate: a trailing comma, a
    // byte order mark, text after the root and a comment. They are refused as a whole, so even a
    // valid "v" inside them is not found.
    const std::string texts[] = {"", "{", "{\"v\":1,}", "\xef\xbb\xbf{\"v\":1}", "[1,2]", "7", "{\"v\":1} x", "// c\n{\"v\":1}", deep};
    for (const std::string& text : texts)
    {
        JSONRead reader(text.c_str(), 0);
        int32_t value = 42;
        reader.Transfer(value, "v");
        EXPECT_EQ(value, 42) << text.substr(0, 20);
        EXPECT_FALSE(reader.DidReadLastTransfer()) << text.substr(0, 20);
        if (text != "[1,2]")   // a lookup in an array takes the element under the cursor
        {
            EXPECT_EQ(reader.GetValueNodeForKey("v"), nullptr) << text.substr(0, 20);
        }
    }
    JSONRead reader(shallow.c_str(), 0);
    EXPECT_NE(reader.GetValueNodeForKey("v"), nullptr);
    // Covers the whole loop as well: a refused document leaves no message, so a caller learns of
    // it through DidReadLastTransfer or a null node.
    EXPECT_EQ(log.Text(), "");
}

TEST(JSONRead, KeysAreCaseSensitiveAndTheFirstDuplicateWins)
{
    // "X" does not match "x", so that field keeps its 9. A null member does count as read and sets
    // its field to 0, unlike a missing one.
    JSONRead reader("{\"X\":1,\"a\":2,\"a\":3,\"n\":null}", 0);
    int32_t x = 9, a = 0, n = 5;
    reader.Transfer(x, "x");
    EXPECT_EQ(x, 9);
    EXPECT_FALSE(reader.DidReadLastTransfer());
    reader.Transfer(a, "a");
    EXPECT_EQ(a, 2);
    reader.Transfer(n, "n");
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(reader.DidReadLastTransfer());

    JSONWrite writer(0);
    int32_t one = 1, two = 2;
    // The writer appends without looking for an existing name, so both members are printed; a
    // reader would then take the first.
    writer.Transfer(one, "a");
    writer.Transfer(two, "a");
    EXPECT_EQ(Print(writer, false), "{\"a\":1,\"a\":2}");
}

namespace
{
// Transfers no field of its own and just records the version the reader reports while it is inside
// this object.
struct Versioned
{
    int version = 0;
    static const char* GetTypeString() { return "Versioned"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { version = transfer.GetDataVersion(); }
};
} // namespace

TEST(JSONRead, DataVersionAcceptsTextAndNumbers)
{
    struct Case
    {
        const char* member;
        int expected;
    };
    // Fractions are cut off and leading spaces in text are skipped. A negative number, one beyond
    // 32 bits and a missing member fall back to version 1, while true gives 0.
    const Case cases[] = {{"\"3\"", 3}, {"3", 3}, {"3.9", 3}, {"\" 3\"", 3}, {"-1", 1}, {"5000000000", 1}, {nullptr, 1}, {"true", 0}};
    for (const Case& c : cases)
    {
        const std::string text = c.member ? std::string("{\"v\":{\"serializedVersion\":") + c.member + "}}" : "{\"v\":{}}";
        // Cuts the five characters {"v": from the front and the last brace from the end, since
        // ReadMember adds them again. For {"v":{}} this leaves {}.
        EXPECT_EQ(ReadMember<Versioned>(text.substr(5, text.size() - 6)).version, c.expected) << text;
    }
}

TEST(JSONRead, IgnoredFieldsUnderInstructionFlag2AndFormerNames)
{
    int32_t value = 5;
    // A field is skipped when both sides agree: the instruction flag on the writer or reader and
    // the flag on the field itself. The plain writer and reader below meet the same field flag and
    // still transfer it.
    JSONWrite skipping(kJSONInstructionSkipIgnored);
    skipping.Transfer(value, "hidden", kJSONIgnoreUnderFlag2);
    EXPECT_EQ(Print(skipping, false), "{}");
    JSONWrite plain(0);
    plain.Transfer(value, "hidden", kJSONIgnoreUnderFlag2);
    EXPECT_EQ(Print(plain, false), "{\"hidden\":5}");

    int32_t read = 0;
    JSONRead skippingReader("{\"hidden\":7}", kJSONInstructionSkipIgnored);
    skippingReader.Transfer(read, "hidden", kJSONIgnoreUnderFlag2);
    EXPECT_EQ(read, 0);
    JSONRead plainReader("{\"hidden\":7}", 0);
    plainReader.Transfer(read, "hidden", kJSONIgnoreUnderFlag2);
    EXPECT_EQ(read, 7);

    // Lets a Vector3f take "oldX" for its x when the text has no "x". When both are present the
    // current name wins, even though "oldX" comes first in the text.
    SafeBinaryRead::RegisterAllowNameConversion("Vector3f", "oldX", "x");
    Vector3f v(0, 0, 0);
    v = ReadMember<Vector3f>("{\"oldX\":4,\"y\":5}", v);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.y, 5.0f);
    v = ReadMember<Vector3f>("{\"oldX\":4,\"x\":6}", v);
    EXPECT_EQ(v.x, 6.0f);
}

TEST(JSONTransfer, WrittenValuesReadBackExceptCutStringsAndBooleanBytes)
{
    Sample written = MakeSample();
    // Eight bytes with a zero after the first three; the length is given because a plain literal
    // would already end there. What comes back is "cut".
    written.text = core::string("cut\0here", 8);
    JSONWrite writer(0);
    written.Transfer(writer);
    const std::string text = Print(writer, true);

    Sample read;
    // Clears values that a new Sample already has, since a field the reader missed would otherwise
    // pass the checks below.
    read.tenth = read.infinity = 0;
    read.third = 0;
    read.negativeInfinity = 0;
    read.negative = 0;
    read.large = 0;
    read.wide = 0;
    read.flag = false;
    read.boolByte = 0;
    read.position = Vector3f(0, 0, 0);
    read.identity = Matrix4x4f();
    JSONRead reader(text.c_str(), 0);
    read.Transfer(reader);
    EXPECT_EQ(read.tenth, 0.1f);
    EXPECT_EQ(read.third, 1.0 / 3.0);
    EXPECT_TRUE(std::isnan(read.notANumber));
    EXPECT_EQ(read.infinity, INFINITY);
    EXPECT_EQ(read.negativeInfinity, -INFINITY);
    EXPECT_EQ(read.negative, -7);
    EXPECT_EQ(read.large, 4000000000u);
    EXPECT_EQ(read.wide, -9000000000000000000);
    EXPECT_TRUE(read.flag);
    EXPECT_EQ(read.boolByte, 1);   // written as true
    EXPECT_STREQ(read.text.c_str(), "cut");
    EXPECT_EQ(read.position, Vector3f(1, -2.5f, 0));
    ASSERT_EQ(read.numbers.size(), 2u);
    EXPECT_EQ(read.numbers[1], -2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read.identity.GetPtr()[i], written.identity.GetPtr()[i]) << i;

    // Compound values of the catalogue keep their member names and versions.
    JSONWrite values(0);
    // These values fix the member names and order of the native types. Of the five, just the
    // rectangle carries a serializedVersion, and colour channels are written as integers, not
    // fractions.
    Rectf rect(1, 2, 3, 4);
    ColorRGBA32 color(1, 2, 3, 255);
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    RectOffset offset{1, 2, 3, 4};
    Quaternionf q(0, 0, 0, 1);
    values.Transfer(rect, "rect");
    values.Transfer(color, "color");
    values.Transfer(box, "box");
    values.Transfer(offset, "offset");
    values.Transfer(q, "q");
    EXPECT_EQ(Print(values, false),
              "{\"rect\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0},"
              "\"color\":{\"r\":1,\"g\":2,\"b\":3,\"a\":255},"
              "\"box\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"m_Extent\":{\"x\":4.0,\"y\":5.0,\"z\":6.0}},"
              "\"offset\":{\"m_Left\":1,\"m_Right\":2,\"m_Top\":3,\"m_Bottom\":4},"
              "\"q\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0}}");
}

TEST(JSONWrite, AppendingToANodeThatIsNoContainerIsRefused)
{
    LogCapture log;
    JSONWrite writer(0);
    // Turns the root from an object into a string, so the named member that follows has nowhere to
    // go. It is dropped with one message, and the document stays as it was.
    writer.TransferStringToCurrentNode("root text");
    int32_t value = 1;
    writer.Transfer(value, "a");
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    EXPECT_EQ(Print(writer, false), "\"root text\"");
}
