/*
 * Checks UTF-8 and ASCII conversion in two layers. The native corlib_encoding_ functions are
 * compared with Python's codecs on fixed and random input, with both sides written as hexadecimal
 * so that broken bytes and zero characters pass through arguments and output intact. The managed
 * System.Text classes are then called through the runtime for shared instances, array ranges and
 * exceptions. Input that Python refuses to encode has its expected bytes written out by hand.
 */
#include "Tests/Platform/ManagedRuntime/ClassLibraryCalls.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibEncoding.h"
#include "Tests/Support/RunCommand.h"

#include <cstring>
#include <random>
#include <sstream>

namespace
{
std::string Hex(const void* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i)
    {
        // The byte is read as unsigned, because a negative char would give a negative index after
        // the shift. 0xC3 becomes "c3", high half first.
        const uint8_t b = static_cast<const uint8_t*>(data)[i];
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string Hex(const std::u16string& text)
{
    std::string bytes;
    // The low byte of each unit goes first whatever the host's byte order, which matches Python's
    // utf-16-le: the letter A gives "4100".
    for (char16_t c : text)
    {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return Hex(bytes.data(), bytes.size());
}

// Python's codecs on each argument: one output line per argument.
std::vector<std::string> Python(const std::string& expression, const std::vector<std::string>& arguments)
{
    // The expression is pasted into the print call and sees the current argument as a.
    return PythonLines("import sys\nfor a in sys.argv[1:]: print(" + expression + ")", arguments);
}

DravikClass* EncodingClass()
{
    return CorlibClass("System.Text", "Encoding");
}

using EncodingClassTests = DravikTest;
} // namespace

// Well-formed and broken UTF-8, including random bytes, decoded as Python's
// "replace" handler decodes them: one U+FFFD per maximal ill-formed part.
TEST(Encoding, Utf8DecodingReplacesWhatPythonReplaces)
{
    // The table covers overlong forms (c080), encoded surrogates (eda080), values above U+10FFFF
    // (f4908080), cut-off sequences and stray continuation bytes. In e28241 the first two bytes
    // form one ill-formed part, so the result is a single U+FFFD followed by A.
    std::vector<std::string> inputs = {
        "",         "41",         "c3a9",     "e282ac",     "f09f9880", "c080",       "e08080",   "eda080", "edbfbf",
        "f4908080", "f09f98",     "f09f9841", "80",         "bf41",     "ff",         "fe",       "c2",     "e282",
        "e28241",   "f880808080", "c1bf",     "efbfbd",     "00",       "f48fbfbf",   "e0a0",     "c3a9c3", "41e0a080",
    };
    std::mt19937 random(77);
    for (int i = 0; i < 200; ++i)
    {
        // Lengths run from 0 to 11. About a third of the bytes are continuation bytes, 0x80 to
        // 0xBF, and the rest lie in 0xC0 to 0xFF, so there is no ASCII and sequences break often.
        std::string bytes(random() % 12, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() % 3 == 0 ? 0x80 + random() % 64 : 0xC0 + random() % 64);
        inputs.push_back(Hex(bytes.data(), bytes.size()));
    }
    // The leading x keeps the argument for an empty input from being empty itself; the script
    // removes it with a[1:].
    std::vector<std::string> arguments;
    for (const std::string& hex : inputs)
        arguments.push_back("x" + hex);
    const std::vector<std::string> expected = Python("bytes.fromhex(a[1:]).decode(\"utf-8\", \"replace\").encode(\"utf-16-le\").hex()", arguments);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        std::string bytes;
        for (size_t k = 0; k < inputs[i].size(); k += 2)
            bytes += static_cast<char>(std::stoi(inputs[i].substr(k, 2), nullptr, 16));
        EXPECT_EQ(Hex(corlib_encoding_utf8_chars(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), expected[i]) << inputs[i];
    }
}

// Declared with TEST and not with the runtime fixture, since the native functions are called here
// on plain buffers and no managed object is needed.
TEST(Encoding, Utf8AndAsciiEncodeAsPythonAndReplaceWhatTheyCannotHold)
{
    // UTF-16 texts as hex (little-endian units); Python gives the bytes of valid ones.
    const std::vector<std::u16string> texts = {u"", u"plain", u"caf\u00e9 \u20ac", u"\U0001F600!", std::u16string(u"a\0b", 3), u"\u07ff\u0800\uffff"};
    std::vector<std::string> arguments;
    for (const std::u16string& text : texts)
        arguments.push_back("x" + Hex(text));
    const std::vector<std::string> utf8 =
        Python("bytes.fromhex(a[1:]).decode(\"utf-16-le\").encode(\"utf-8\").hex()", arguments);
    // Python's replace handler writes one question mark per code point. The emoji takes two UTF-16
    // units but must still give a single 3f, so the encoder has to join surrogate pairs before
    // replacing.
    const std::vector<std::string> ascii =
        Python("bytes.fromhex(a[1:]).decode(\"utf-16-le\").encode(\"ascii\", \"replace\").hex()", arguments);
    ASSERT_EQ(utf8.size(), texts.size());
    ASSERT_EQ(ascii.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const std::string ours = corlib_encoding_utf8_bytes(texts[i].data(), texts[i].size());
        EXPECT_EQ(Hex(ours.data(), ours.size()), utf8[i]) << i;
        const std::string ourAscii = corlib_encoding_ascii_bytes(texts[i].data(), texts[i].size());
        EXPECT_EQ(Hex(ourAscii.data(), ourAscii.size()), ascii[i]) << i;
    }

    // Unpaired surrogates, which Python will not encode: U+FFFD in UTF-8, '?' in ASCII.
    struct Case
    {
        std::u16string text;
        const char* utf8;
        const char* ascii;
    };
    // In the last row the first DBFF has no partner and is replaced, while the second pairs with
    // DFFF to U+10FFFF, or f48fbfbf. An unpaired high surrogate must therefore not swallow the
    // unit after it.
    const Case cases[] = {
        {std::u16string(1, char16_t(0xD800)), "efbfbd", "3f"},
        {std::u16string({u'a', char16_t(0xDC00), u'b'}), "61efbfbd62", "613f62"},
        {std::u16string({char16_t(0xDBFF), char16_t(0xDBFF), char16_t(0xDFFF)}), "efbfbdf48fbfbf", "3f3f"},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = corlib_encoding_utf8_bytes(c.text.data(), c.text.size());
        EXPECT_EQ(Hex(bytes.data(), bytes.size()), c.utf8);
        const std::string asciiBytes = corlib_encoding_ascii_bytes(c.text.data(), c.text.size());
        EXPECT_EQ(Hex(asciiBytes.data(), asciiBytes.size()), c.ascii);
    }
    // ASCII decoding works byte by byte: C3 A9 is not joined into one character but gives two
    // question marks, and 0x7F is the last value kept.
    const uint8_t high[] = {'A', 0xC3, 0xA9, 0x7F, 0x80};
    EXPECT_EQ(corlib_encoding_ascii_chars(high, sizeof(high)), u"A??\x7f?");
}

TEST_F(EncodingClassTests, SharedEncodingsConvertManagedStringsAndArrays)
{
    DravikObject* utf8 = CallOk(EncodingClass(), nullptr, "get_UTF8", {});
    DravikObject* ascii = CallOk(EncodingClass(), nullptr, "get_ASCII", {});
    ASSERT_NE(utf8, nullptr);
    ASSERT_NE(ascii, nullptr);
    // This compares object pointers, so an equal but newly made encoding would fail.
    EXPECT_EQ(CallOk(EncodingClass(), nullptr, "get_UTF8", {}), utf8) << "one shared instance";
    EXPECT_EQ(std::string(dravik_class_get_name(dravik_object_get_class(utf8))), "UTF8Encoding");
    EXPECT_EQ(std::string(dravik_class_get_name(dravik_object_get_class(ascii))), "ASCIIEncoding");
    EXPECT_EQ(Utf8(CallOk(EncodingClass(), utf8, "get_WebName", {})), "utf-8");
    EXPECT_EQ(Utf8(CallOk(EncodingClass(), ascii, "get_WebName", {})), "us-ascii");
    EXPECT_EQ(Unboxed<int32_t>(CallOk(EncodingClass(), utf8, "get_CodePage", {})), 65001);

    DravikString* text = dravik_string_new("%+\xc3\xa9");
    auto* bytes = reinterpret_cast<DravikArray*>(CallOk(EncodingClass(), utf8, "GetBytes", {"System.String"}, {text}));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Hex(dravik_array_data<uint8_t>(bytes), dravik_array_length(bytes)), "252bc3a9");
    // The accented letter is one character, so it becomes one question mark here. Decoding its two
    // UTF-8 bytes as ASCII further down gives two.
    auto* asciiBytes = reinterpret_cast<DravikArray*>(CallOk(EncodingClass(), ascii, "GetBytes", {"System.String"}, {text}));
    EXPECT_EQ(Hex(dravik_array_data<uint8_t>(asciiBytes), dravik_array_length(asciiBytes)), "252b3f");

    EXPECT_EQ(Utf8(CallOk(EncodingClass(), utf8, "GetString", {"System.Byte[]"}, {bytes})), "%+\xc3\xa9");
    EXPECT_EQ(Utf8(CallOk(EncodingClass(), ascii, "GetString", {"System.Byte[]"}, {bytes})), "%+??");
    // The range selects the last two of the four bytes, exactly the accented letter.
    int32_t index = 2, count = 2;
    EXPECT_EQ(Utf8(CallOk(EncodingClass(), utf8, "GetString", {"System.Byte[]", "System.Int32", "System.Int32"}, {bytes, &index, &count})),
              "\xc3\xa9");
    // An array of length zero is valid and gives an empty string; a null array is an error, as the
    // cases below show.
    DravikArray* empty = dravik_array_new(CorlibClass("System", "Byte"), 0);
    EXPECT_EQ(Utf8(CallOk(EncodingClass(), utf8, "GetString", {"System.Byte[]"}, {empty})), "");

    struct Case
    {
        int32_t index;
        int32_t count;
        DravikArray* array;
        const char* exception;
    };
    // Index 3 with count 2 is the subtle row: both numbers are plausible alone, but 3 + 2 passes
    // the length of 4. The null row uses 0 and 0, so the missing array is the sole reason for its
    // exception.
    for (const Case& c : {Case{-1, 1, bytes, "ArgumentOutOfRangeException"}, Case{3, 2, bytes, "ArgumentOutOfRangeException"},
                          Case{0, -1, bytes, "ArgumentOutOfRangeException"}, Case{0, 0, nullptr, "ArgumentNullException"}})
    {
        DravikObject* exception = nullptr;
        // The arguments are passed as plain void pointers, which cannot point at the const members
        // of the case, so the numbers are copied first.
        int32_t i = c.index, n = c.count;
        CallMethod(EncodingClass(), utf8, "GetString", {"System.Byte[]", "System.Int32", "System.Int32"}, {c.array, &i, &n}, &exception);
        EXPECT_EQ(ExceptionName(exception), c.exception) << c.index << " " << c.count;
    }
    DravikObject* exception = nullptr;
    DravikString* none = nullptr;
    CallMethod(EncodingClass(), ascii, "GetBytes", {"System.String"}, {none}, &exception);
    EXPECT_EQ(ExceptionName(exception), "ArgumentNullException");

    // Encodings that script code makes itself convert as the shared ones do.
    for (const char* name : {"UTF8Encoding", "ASCIIEncoding"})
    {
        DravikObject* made = Construct(CorlibClass("System.Text", name), {}, {}, &exception);
        ASSERT_NE(made, nullptr) << name;
        DravikObject* shared = std::string(name) == "UTF8Encoding" ? utf8 : ascii;
        // The bytes contain a non-ASCII character, so the two encodings give different texts, and
        // a constructed object that used the wrong conversion would be noticed.
        EXPECT_EQ(Utf8(CallOk(EncodingClass(), made, "GetString", {"System.Byte[]"}, {bytes})),
                  Utf8(CallOk(EncodingClass(), shared, "GetString", {"System.Byte[]"}, {bytes})))
            << name;
    }
}
