// Arbitrary text through the JSON reader: every kind of field is read from
// it, the values are written back and the written text is read again.
#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RectOffset.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <string>
#include <vector>

namespace
{
// Reads the input into an Everything, writes that object out as compact and as indented JSON, and
// reads both texts back. Each struct lists its fields once in a Transfer template, which serves
// the reader and the writer alike, so names and flags cannot differ between the two directions.
// Values are not compared afterwards; the run only has to get through every step. Everything holds
// Inner both singly and in a vector, which takes the reader through nested objects and arrays of
// objects.
struct Inner
{
    int32_t number = 0;
    core::string text;
    dynamic_array<float> values{kMemTempAlloc};

    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Only Inner declares a version, and one seed gives its "inner" object a serializedVersion
        // of -1, so reading meets a number other than 3.
        transfer.SetVersion(3);
        transfer.Transfer(number, "number");
        transfer.Transfer(text, "text");
        transfer.Transfer(values, "values");
    }
};

struct Everything
{
    bool flag = false;
    // Both have the same C++ type; the flag passed in Transfer is what sends boolByte down a
    // different path. The wide and hexWide pairs below work the same way.
    uint8_t byte = 0, boolByte = 0;
    int8_t small = 0;
    int16_t shortValue = 0;
    uint16_t ushortValue = 0;
    int32_t integer = 0;
    uint32_t unsignedInteger = 0;
    int64_t wide = 0, hexWide = 0;
    uint64_t uwide = 0, hexUwide = 0;
    float single = 0;
    double precise = 0;
    core::string text;
    Vector3f vector{0, 0, 0};
    Vector4f vector4{0, 0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    ColorRGBAf color{0, 0, 0, 0};
    ColorRGBA32 color32{0, 0, 0, 0};
    Rectf rect;
    AABB box;
    Matrix4x4f matrix;
    RectOffset offset;
    dynamic_array<int32_t> numbers{kMemTempAlloc};
    std::vector<core::string> words;
    dynamic_array<Rectf> rects{kMemTempAlloc};
    std::vector<Inner> inners;
    Inner inner;
    // Filled by ReadEverything from the reader, not by Transfer, so it is not part of the written
    // text.
    int version = 0;

    static const char* GetTypeString() { return "Everything"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(byte, "byte");
        transfer.Transfer(boolByte, "boolByte", kJSONBooleanByte);
        transfer.Transfer(small, "small");
        transfer.Transfer(shortValue, "short");
        transfer.Transfer(ushortValue, "ushort");
        transfer.Transfer(integer, "integer");
        transfer.Transfer(unsignedInteger, "unsigned", kJSONIgnoreUnderFlag2);
        transfer.Transfer(wide, "wide");
        transfer.Transfer(hexWide, "hexWide", kJSONHex64);
        transfer.Transfer(uwide, "uwide");
        transfer.Transfer(hexUwide, "hexUwide", kJSONHex64);
        transfer.Transfer(single, "single");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(text, "text");
        transfer.Transfer(vector, "vector");
        transfer.Transfer(vector4, "vector4");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(color32, "color32");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(box, "box");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(words, "words");
        transfer.Transfer(rects, "rects");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(inner, "inner");
    }
};

// Reads the fields twice: first with the object passed under the name "root", as inner is passed
// under its own name, then by calling its Transfer directly on the reader. The second pass works
// on an object the first may already have filled.
void ReadEverything(const char* text, bool inPlace, Everything& out)
{
    JSONRead reader(text, inPlace ? 0u : (uint32_t)kJSONInstructionSkipIgnored, kMemTempAlloc, inPlace);
    out.version = reader.GetDataVersion();
    reader.Transfer(out, "root");
    out.Transfer(reader);
    // The result is dropped; only the lookup itself is exercised.
    reader.GetValueNodeForKey("numbers");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    std::string text(reinterpret_cast<const char*>(data), size);
    // The low bit of the first byte picks the mode. '{' is 0x7B and '[' is 0x5B, both odd, so text
    // starting with either is read in place, while a leading space, 0x20, selects the other mode.
    // The size test keeps data[0] from being read for an empty input.
    const bool inPlace = size > 0 && (data[0] & 1) != 0;
    Everything first;
    // No length is passed, so the reader sees the text only up to its first NUL.
    ReadEverything(text.c_str(), inPlace, first);

    JSONWrite writer(0);
    first.Transfer(writer);
    core::string compact, pretty;
    writer.OutputToString(compact, false);
    writer.OutputToString(pretty, true);
    Everything second;
    ReadEverything(compact.c_str(), false, second);
    // Reuses second on purpose of coverage: its strings and arrays may already hold the values of
    // the compact text when this read starts.
    ReadEverything(pretty.c_str(), false, second);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The brackets balance, 600 each way, so the depth is what this seed tries and not a syntax
    // error.
    std::string nested(600, '[');
    nested += std::string(600, ']');
    const std::string seeds[] = {
        "{}",
        "{\"flag\":\"TRUE\",\"byte\":300,\"boolByte\":true,\"small\":-7.5,\"short\":\"-1\",\"ushort\":70000,\"integer\":1e10,"
        "\"unsigned\":-1,\"wide\":-9223372036854775808,\"hexWide\":\"EFCDAB8967452301\",\"uwide\":18446744073709551615,"
        "\"hexUwide\":\"0100\",\"single\":NaN,\"precise\":-Infinity,\"text\":\"a\\u0000b\\ud83d\\ude00\"}",
        "{\"vector\":{\"x\":1,\"y\":\"2\",\"z\":[]},\"rect\":{\"serializedVersion\":\"2\",\"x\":0.1},\"box\":{\"m_Center\":5},"
        "\"matrix\":{\"e00\":1,\"e33\":Inf},\"offset\":{\"m_Left\":1,\"m_Bottom\":-4},\"color32\":{\"r\":255,\"a\":-1}}",
        "{\"numbers\":[1,\"2\",3.7,null,{},[]],\"words\":[\"a\",1,true,null],\"rects\":[{},{\"x\":1}],"
        "\"inners\":[{\"number\":2,\"values\":[1,2]},5,null],\"inner\":{\"serializedVersion\":-1,\"values\":7}}",
        "{\"numbers\":5,\"words\":{},\"inners\":\"x\"}",
        "[1,2,3]",
        "{\"a\":1,\"a\":2,\"serializedVersion\":3.9}",
        "\xef\xbb\xbf{}",
        "{\"text\":\"unterminated",
        nested,
        "{\"x\":-0.0,\"y\":1e400,\"z\":-nan}",
    };
    // Names follow the position in the array, "seed-0" being "{}", so inserting an entry in the
    // middle renames those after it.
    int index = 0;
    for (const std::string& seed : seeds)
    {
        if (!SaveFuzzSeed(folder, "seed-" + std::to_string(index++), seed))
            return false;
    }
    return true;
}
