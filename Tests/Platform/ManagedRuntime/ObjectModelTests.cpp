/*
 * Checks the runtime's object layout, strings, arrays, method lookup and cloning by calling its
 * dravik_ functions and comparing the results with fixed offsets, sizes and bytes. Constant
 * definition tables describe four small classes, which Image() registers on first use and the
 * tests then share. Tests that need them look them up by namespace and name, while core types come
 * through CorlibClass. Objects are also read directly through the C++ structs behind the tables,
 * so a struct, its table and the literal offsets in the tests have to change together.
 */
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/DravikGC.h"

#include <cstddef>
#include <cstring>
#include <iconv.h>
#include <string>

namespace
{
// The header comes first, so a DravikObject* from the allocator can be cast to Pair*. On a 64-bit
// build first lies at 16 and count at 24.
struct Pair
{
    DravikObject header;
    DravikObject* first;
    int32_t count;
};
// The tests below write 16, 20, 24 and 32 as plain numbers that rest on a 16-byte header, so a
// changed header stops the build here before any test runs.
static_assert(offsetof(Pair, first) == 16);

// The bare value without a header, as it lies inside an array; boxing puts the 16-byte header in
// front of it.
struct Vec2
{
    float x;
    float y;
};

const DravikFieldDefinition kPairFields[] = {
    {"first", "System.Object", offsetof(Pair, first)},
    {"count", "System.Int32", offsetof(Pair, count)},
};
// Unlike Pair's, these offsets (0 and 4) count from the start of the bare value. The runtime adds
// the header itself and reports y at 20.
const DravikFieldDefinition kVec2Fields[] = {
    {"x", "System.Single", offsetof(Vec2, x)},
    {"y", "System.Single", offsetof(Vec2, y)},
};
// The lookup test compares method records and calls none of them, so the bodies can be empty.
void NoOp(DravikObject*) {}
void NoOpOne(DravikObject*, int32_t) {}

// "costarring" and "liquid" share their 32-bit FNV-1a hash.
const DravikMethodDefinition kBaseMethods[] = {
    {"Measure", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&NoOp>},
    {"costarring", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&NoOp>},
};
// Derived adds a Measure with one parameter and leaves the one without to Base, so a search by
// count has to go past a matching name. "liquid" shares its hash with Base's "costarring": a
// lookup that compared hashes alone would hand back the wrong method.
const DravikMethodDefinition kDerivedMethods[] = {
    {"liquid", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&NoOp>},
    {"Measure", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&NoOpOne>},
};

// A null parent still makes a descendant of System.Object, as the instance checks on Pair show.
// Derived names its parent by full name, and Base stands before it.
const DravikClassDefinition kClasses[] = {
    {"ObjectTests", "Pair", nullptr, kDravikClassPublic, sizeof(Pair), kPairFields},
    {"ObjectTests", "Base", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kBaseMethods},
    {"ObjectTests", "Derived", "ObjectTests.Base", kDravikClassPublic, sizeof(DravikObject), {}, kDerivedMethods},
    {"ObjectTests", "Vec2", "System.ValueType", kDravikClassPublic | kDravikClassSealed, sizeof(Vec2), kVec2Fields},
};

// The initialiser of the static local runs on the first call only, so the tests can run alone or
// in any order and still see the same class records.
DravikImage* Image()
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("ObjectTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return image;
}

using ObjectModelTests = DravikTest;

// The object is read before anything writes to it and Pair has no constructor, so the zeros can
// only come from the allocator.
TEST_F(ObjectModelTests, ObjectsHaveTheHeaderAndAreZeroFilled)
{
    DravikClass* k = dravik_class_from_name(Image(), "ObjectTests", "Pair");
    ASSERT_NE(k, nullptr);
    auto* p = reinterpret_cast<Pair*>(dravik_object_new(k));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->header.klass, k);
    EXPECT_EQ(p->header.monitor, nullptr);
    EXPECT_EQ(p->first, nullptr);
    EXPECT_EQ(p->count, 0);
    EXPECT_EQ(dravik_object_get_class(&p->header), k);
    // 16 header bytes, 8 for the reference and 4 for the count make 28, which the reference's
    // alignment rounds up to 32.
    EXPECT_EQ(dravik_class_instance_size(k), int32_t(sizeof(Pair)));
    EXPECT_EQ(dravik_field_get_offset(dravik_class_get_field_from_name(k, "first")), 16);
    EXPECT_EQ(dravik_field_get_offset(dravik_class_get_field_from_name(k, "count")), 24);
}

TEST_F(ObjectModelTests, BoxedValuesLieSixteenBytesIn)
{
    int32_t v = -123456;
    DravikObject* box = dravik_value_box(CorlibClass("System", "Int32"), &v);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dravik_object_unbox(box), reinterpret_cast<char*>(box) + 16);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(box)), v);
    // 16 header bytes plus 4 for the int: the size is exact and not rounded up to a multiple of 8.
    EXPECT_EQ(dravik_object_get_size(box), 20u);

    bool b = true;
    DravikObject* boxedBool = dravik_value_box(CorlibClass("System", "Boolean"), &b);
    // Read as a byte, so that a true stored as anything but 1 fails.
    EXPECT_EQ(*static_cast<uint8_t*>(dravik_object_unbox(boxedBool)), 1);

    DravikClass* vec = dravik_class_from_name(Image(), "ObjectTests", "Vec2");
    Vec2 value{1.5f, -2.25f};
    DravikObject* boxedVec = dravik_value_box(vec, &value);
    // The instance size counts the header, 16 + 8 = 24, while the value size is the bare 8. In the
    // same way y moves from 4 in the struct to 20 in the box.
    EXPECT_EQ(dravik_class_instance_size(vec), 24);
    EXPECT_EQ(dravik_class_value_size(vec), 8);
    EXPECT_EQ(dravik_field_get_offset(dravik_class_get_field_from_name(vec, "y")), 20);
    auto* unboxed = static_cast<Vec2*>(dravik_object_unbox(boxedVec));
    EXPECT_EQ(unboxed->x, 1.5f);
    EXPECT_EQ(unboxed->y, -2.25f);
}

TEST_F(ObjectModelTests, StringsAreUtf16AndRoundTripOutsideTheBasicPlane)
{
    // "aé€😀": 1-, 2-, 3- and 4-byte sequences; the last one is a surrogate pair.
    const char* text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    DravikString* s = dravik_string_new(text);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->object.klass, CorlibClass("System", "String"));
    // Units, not bytes or characters: the first three characters take one unit each and the last
    // takes two.
    ASSERT_EQ(dravik_string_length(s), 5);
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00, which gives the final pair.
    const char16_t expected[] = {u'a', 0x00e9, 0x20ac, 0xd83d, 0xde00};
    EXPECT_EQ(std::memcmp(dravik_string_chars(s), expected, sizeof(expected)), 0);
    // A zero unit follows the text and is not counted in the length.
    EXPECT_EQ(dravik_string_chars(s)[5], 0);
    EXPECT_EQ(dravik_string_to_utf8(s), text);

    DravikString* sized = dravik_string_new_len("abcdef", 3);
    EXPECT_EQ(dravik_string_to_utf8(sized), "abc");
    // A null string reads as empty text here, though the UTF-8 comparison tested below does not
    // treat it as equal to empty bytes.
    EXPECT_EQ(dravik_string_to_utf8(nullptr), "");
    EXPECT_EQ(dravik_string_length(dravik_string_new("")), 0);
}

TEST_F(ObjectModelTests, MalformedTextBecomesReplacementCharacters)
{
    struct Case
    {
        const char* bytes;
        std::u16string units;
    };
    // The number of replacements matters as much as their place. A sequence cut short gives one
    // for all its bytes, here the single c3. The byte c0 can start no valid sequence and a0 cannot
    // follow ed, so in the last two cases each byte is replaced by itself.
    const Case cases[] = {
        {"\xff", u"\xfffd"},
        {"a\xc3", u"a\xfffd"},             // truncated sequence
        {"\xc0\xaf", u"\xfffd\xfffd"},     // overlong form
        {"\xed\xa0\x80", u"\xfffd\xfffd\xfffd"},   // encoded surrogate
    };
    for (const Case& c : cases)
    {
        DravikString* s = dravik_string_new(c.bytes);
        EXPECT_EQ(std::u16string(dravik_string_chars(s), size_t(dravik_string_length(s))), c.units) << c.bytes;
    }
    // An unpaired surrogate converts to U+FFFD.
    const char16_t lone[] = {u'x', 0xd800, u'y'};
    EXPECT_EQ(dravik_string_to_utf8(dravik_string_new_utf16(lone, 3)), "x\xef\xbf\xbdy");
}

// The comparison that spares a caller a new string decodes as new_len does:
// equal exactly when new_len would have made an equal string.
TEST_F(ObjectModelTests, StringsCompareWithUtf8WithoutMakingOne)
{
    struct Case
    {
        const char16_t* held;
        const char* bytes;
        bool equal;
    };
    const Case cases[] = {
        {u"Velocity 5.25 m/s", "Velocity 5.25 m/s", true},
        {u"", "", true},
        {u"abc", "ab", false},                     // a prefix
        {u"ab", "abc", false},                     // longer bytes
        {u"\u00b0C", "\xc2\xb0" "C", true},         // two-byte sequence
        {u"\U0001F600", "\xf0\x9f\x98\x80", true},  // a surrogate pair
        {u"\xfffd", "\xff", true},                 // malformed as new_len reads it
        {u"a\xfffd", "a\xc3", true},
        {u"x", "y", false},
    };
    for (const Case& c : cases)
    {
        // The runtime takes UTF-16 with an explicit count, which the u16string supplies.
        const std::u16string held(c.held);
        DravikString* s = dravik_string_new_utf16(held.data(), held.size());
        const size_t n = std::strlen(c.bytes);
        EXPECT_EQ(dravik_string_equal_utf8(s, c.bytes, n), c.equal) << c.bytes;
        EXPECT_EQ(dravik_string_equal_utf8(s, c.bytes, n), dravik_string_equal(s, dravik_string_new_len(c.bytes, n))) << c.bytes;
    }
    EXPECT_FALSE(dravik_string_equal_utf8(nullptr, "", 0));
    // The count is read before the one string is made, so a difference of exactly 1 means that the
    // comparison allocated nothing.
    const uint64_t before = dravik_gc_get_allocated_objects();
    DravikString* held = dravik_string_new("same");
    EXPECT_TRUE(dravik_string_equal_utf8(held, "same", 4));
    EXPECT_EQ(dravik_gc_get_allocated_objects() - before, 1u);
}

// Texts whose first non-ASCII byte lies anywhere in, across or past the first
// words read whole convert as glibc's iconv converts them, and back; a stray
// byte reads as the U+FFFD iconv is given in its place.
TEST_F(ObjectModelTests, TextsConvertAsIconvWhereverTheirFirstNonAsciiByteLies)
{
    // The runtime is given bytes, iconv is given asRead. They differ for the stray ff alone,
    // because iconv stops with an error on malformed input instead of replacing it.
    struct Tail
    {
        const char* bytes;
        const char* asRead;
    };
    const Tail tails[] = {
        {"\xc3\xa9", "\xc3\xa9"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xff", "\xef\xbf\xbd"},
        {"", ""},
    };
    // Naming the byte order keeps iconv from writing a byte order mark, which would put an extra
    // unit in front of each expected text.
    iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
    ASSERT_NE(toUtf16, iconv_t(-1));
    // Pads of 0 to 20 put the tail at each offset in the first two eight-byte stretches and beyond
    // them. The empty tail leaves pure ASCII.
    for (const Tail& tail : tails)
        for (size_t pad = 0; pad <= 20; ++pad)
        {
            std::string head(pad, 'a');
            // The letters differ, 'A' to 'T' at the longest, so a block converted into the wrong
            // place or order shows up in the comparison.
            for (size_t i = 0; i < pad; ++i)
                head[i] = char('A' + i);
            const std::string rest = " m/s, then more words";
            const std::string text = head + tail.bytes + rest;
            std::string asRead = head + tail.asRead + rest;
            // One unit for each byte is room enough, since no UTF-8 sequence gives more units than
            // it has bytes; four bytes, for example, become two units.
            std::u16string expected(asRead.size(), u'\0');
            char* in = asRead.data();
            size_t inLeft = asRead.size();
            char* out = reinterpret_cast<char*>(expected.data());
            size_t outLeft = expected.size() * sizeof(char16_t);
            ASSERT_NE(iconv(toUtf16, &in, &inLeft, &out, &outLeft), size_t(-1));
            // iconv lowers outLeft as it writes, so the remainder is the unused end. With no
            // padding and the two-byte tail, 23 bytes become 22 units, 2 bytes are left over and
            // one unit is cut off.
            expected.resize(expected.size() - outLeft / sizeof(char16_t));

            DravikString* s = dravik_string_new_len(text.data(), text.size());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(std::u16string(dravik_string_chars(s), size_t(dravik_string_length(s))), expected) << text;
            EXPECT_EQ(dravik_string_to_utf8(s), head + tail.asRead + rest);
            EXPECT_TRUE(dravik_string_equal_utf8(s, text.data(), text.size())) << text;
            // The length and everything before the last byte stay equal, so only a comparison that
            // reads to the end notices.
            std::string other = text;
            other.back() = 'x';
            EXPECT_FALSE(dravik_string_equal_utf8(s, other.data(), other.size())) << text;
            if (pad > 0)
            {
                // This time the change sits right before the tail, at the end of the ASCII run.
                // Without padding there is no such letter, and pad - 1 would wrap round.
                other = text;
                other[pad - 1] = '?';
                EXPECT_FALSE(dravik_string_equal_utf8(s, other.data(), other.size())) << text;
            }
        }
    iconv_close(toUtf16);
}

// By name: the class first, then its parents; a count picks among overloads,
// -1 takes the first of the name; names of one hash stay apart.
TEST_F(ObjectModelTests, MethodsAreFoundByNameAndCountUpTheParents)
{
    DravikClass* base = dravik_class_from_name(Image(), "ObjectTests", "Base");
    DravikClass* derived = dravik_class_from_name(Image(), "ObjectTests", "Derived");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(derived, nullptr);
    struct Case
    {
        DravikClass* klass;
        const char* name;
        int count;
        DravikClass* owner;   // null: not found
        int parameters;
    };
    // From Derived, count 1 stops at its own Measure, count 0 goes on to Base, and -1 takes the
    // first one met, which has a parameter. "liquid" asked of Base must fail although "costarring"
    // there has its hash, and "Measur" shows that a prefix is no match.
    const Case cases[] = {
        {derived, "Measure", 1, derived, 1}, {derived, "Measure", 0, base, 0}, {derived, "Measure", -1, derived, 1},
        {base, "Measure", 1, nullptr, 0},    {derived, "liquid", 0, derived, 0}, {derived, "costarring", 0, base, 0},
        {base, "liquid", -1, nullptr, 0},    {derived, "Measur", -1, nullptr, 0}, {derived, "Measure", 2, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        DravikMethod* m = dravik_class_get_method_from_name(c.klass, c.name, c.count);
        if (c.owner == nullptr)
        {
            EXPECT_EQ(m, nullptr) << c.name << " " << c.count;
            continue;
        }
        ASSERT_NE(m, nullptr) << c.name << " " << c.count;
        // The name is compared as text, which would expose a method returned for its hash alone.
        EXPECT_STREQ(dravik_method_get_name(m), c.name);
        EXPECT_EQ(dravik_method_get_class(m), c.owner) << c.name << " " << c.count;
        EXPECT_EQ(dravik_method_get_param_count(m), c.parameters) << c.name << " " << c.count;
    }
    EXPECT_EQ(dravik_class_get_method_from_name(derived, nullptr, -1), nullptr);
    EXPECT_EQ(dravik_class_get_method_from_name(nullptr, "Measure", -1), nullptr);
}

TEST_F(ObjectModelTests, ArraysHaveTheThirtyTwoByteHeader)
{
    DravikClass* int32 = CorlibClass("System", "Int32");
    DravikArray* a = dravik_array_new(int32, 5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dravik_array_length(a), 5u);
    EXPECT_EQ(a->bounds, nullptr);
    for (uint32_t i = 0; i < 5; ++i)
        dravik_array_data<int32_t>(a)[i] = int32_t(i * 10);
    // Element 3 lies at 32 + 3 * 4 = 44 bytes from the start of the array and holds 3 * 10.
    EXPECT_EQ(*static_cast<int32_t*>(dravik_array_addr(a, 4, 3)), 30);
    EXPECT_EQ(reinterpret_cast<char*>(dravik_array_addr(a, 4, 0)) - reinterpret_cast<char*>(a), 32);
    EXPECT_EQ(dravik_object_get_size(&a->object), 32u + 20u);

    DravikClass* arrayClass = a->object.klass;
    // Each element class and rank has one array class, so classes can be compared by pointer.
    EXPECT_EQ(arrayClass, dravik_array_class_get(int32, 1));
    EXPECT_EQ(dravik_class_get_element_class(arrayClass), int32);
    EXPECT_EQ(dravik_array_element_size(arrayClass), 4);
    EXPECT_EQ(dravik_class_get_parent(arrayClass), CorlibClass("System", "Array"));
    EXPECT_EQ(dravik_type_get_type(dravik_class_get_type(arrayClass)), kDravikTypeSZArray);
    EXPECT_EQ(dravik_type_get_class_or_element_class(dravik_class_get_type(arrayClass)), int32);
    EXPECT_EQ(dravik_type_get_name(dravik_class_get_type(arrayClass)), "System.Int32[]");

    // Value-type elements are packed at the value size; references at pointer size.
    DravikClass* vec = dravik_class_from_name(Image(), "ObjectTests", "Vec2");
    EXPECT_EQ(dravik_array_element_size(dravik_array_class_get(vec, 1)), 8);
    DravikArray* strings = dravik_array_new(CorlibClass("System", "String"), 3);
    EXPECT_EQ(dravik_array_element_size(strings->object.klass), 8);
    dravik_array_set_ref(strings, 2, &dravik_string_new("x")->object);
    EXPECT_EQ(Utf8(dravik_array_get_ref(strings, 2)), "x");

    // Length 0 gives a real array object, so null stays free to mean failure.
    DravikArray* empty = dravik_array_new(int32, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(dravik_array_length(empty), 0u);
    EXPECT_EQ(dravik_array_class_get(int32, 2), dravik_array_class_get(int32, 2));
    EXPECT_NE(dravik_array_class_get(int32, 2), arrayClass);
}

TEST_F(ObjectModelTests, LengthsAreUnsignedThirtyTwoBit)
{
    // A length beyond 2^31 is a valid request; the heap refuses this one cleanly.
    DravikArray* huge = dravik_array_new(CorlibClass("System", "Int64"), 0xffffffffu);
    // 4294967295 elements of 8 bytes come to almost 32 GiB. The refusal arrives as a null result,
    // which a caller has to check for.
    EXPECT_EQ(huge, nullptr);
    DravikArray* bytes = dravik_array_new(CorlibClass("System", "Byte"), 1u << 20);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(dravik_array_length(bytes), 1u << 20);
}

TEST_F(ObjectModelTests, CloneAndInstanceChecks)
{
    DravikClass* k = dravik_class_from_name(Image(), "ObjectTests", "Pair");
    auto* p = reinterpret_cast<Pair*>(dravik_object_new(k));
    p->count = 7;
    p->first = &dravik_string_new("shared")->object;
    auto* copy = reinterpret_cast<Pair*>(dravik_object_clone(&p->header));
    EXPECT_NE(copy, p);
    EXPECT_EQ(copy->count, 7);
    // The copy is shallow: both objects refer to the same string.
    EXPECT_EQ(copy->first, p->first);

    // On success the result is the object itself and otherwise null, so one call serves as test
    // and cast. A null object is an instance of nothing.
    EXPECT_EQ(dravik_object_isinst(&p->header, CorlibClass("System", "Object")), &p->header);
    EXPECT_EQ(dravik_object_isinst(&p->header, CorlibClass("System", "String")), nullptr);
    EXPECT_EQ(dravik_object_isinst(nullptr, k), nullptr);
}
} // namespace
