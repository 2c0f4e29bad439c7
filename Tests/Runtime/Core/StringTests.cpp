/*
 * Pins down the string class: storage, growth, views, memory labels and the usual editing and
 * search functions. Text lives in one of three places: an inline buffer, an owned heap block, or
 * external memory that is only viewed. A view stays a view when copied and turns into an own copy
 * on the first change. Many cases pass a pointer into the string's own text, because growing or
 * shifting the buffer can then destroy the source before it is read. Tables of small operations
 * run the same checks over each case.
 */
#include "Runtime/Core/String.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using core::string;

TEST(String, FifteenCharactersStayInlineSixteenTakeAHeapBlock)
{
    string fifteen("0123456789abcde");
    EXPECT_TRUE(fifteen.is_inline());
    EXPECT_EQ(fifteen.capacity(), 15u);
    EXPECT_EQ(fifteen.size(), 15u);
    // The terminator at index 15 means the inline buffer holds 16 bytes, which is why the
    // sixteenth character forces a heap block.
    EXPECT_EQ(fifteen.c_str()[15], '\0');

    string sixteen("0123456789abcdef");
    EXPECT_FALSE(sixteen.is_inline());
    EXPECT_TRUE(sixteen.owns_data());
    EXPECT_EQ(sixteen.capacity(), 16u);
    EXPECT_EQ(sixteen.c_str()[16], '\0');
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sixteen.c_str()) % 16, 0u);

    string empty;
    EXPECT_TRUE(empty.is_inline());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty.get_memory_label(), kMemString);
}

TEST(String, AppendingOneCharacterAtATimeDoublesTheCapacity)
{
    string s;
    std::vector<size_t> capacities{s.capacity()};
    for (int i = 0; i < 40; ++i)
    {
        s.push_back(char('a' + i % 26));
        if (s.capacity() != capacities.back())
            capacities.push_back(s.capacity());
    }
    // The 16th character doubles 15 to 30 and the 31st doubles 30 to 60, which has room for all
    // 40.
    EXPECT_EQ(capacities, (std::vector<size_t>{15, 30, 60}));

    string a;
    for (int i = 0; i < 40; ++i)
        a.append("x", 1);
    EXPECT_EQ(a.capacity(), 60u);
    EXPECT_EQ(a.size(), 40u);
}

TEST(String, CharacterRangesGrowExactly)
{
    // A single-pass range, a range of another container and a range of the
    // string's own text all end with exactly the room they need.
    std::istringstream stream("0123456789abcdefghij");
    string fromStream;
    fromStream.append(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    EXPECT_EQ(fromStream, "0123456789abcdefghij");
    // Exactly 20 shows that the range was added as a whole; adding its characters singly would
    // have doubled the capacity to 30.
    EXPECT_EQ(fromStream.capacity(), 20u);

    const std::string source("0123456789abcdefg");
    string fromVector;
    fromVector.append(source.begin(), source.end());
    EXPECT_EQ(fromVector.capacity(), 17u);

    string own("0123456789");
    const char* text = own.c_str();
    // The eight characters come from the string's own inline buffer, and 10 + 8 exceeds the 15
    // that fit there. The source must stay readable until it has been copied into the new block.
    own.append(text + 2, text + 10);
    EXPECT_EQ(own, "012345678923456789");
    EXPECT_EQ(own.capacity(), 18u);

    const char viewed[] = "abcdef";
    string view = string::create_from_external(viewed, 6);
    const char* v = view.c_str();
    // The source is the viewed text itself, so the change from view to own copy must not lose it.
    view.append(v, v + 6);
    EXPECT_EQ(view, "abcdefabcdef");
    EXPECT_TRUE(view.owns_data());
}

TEST(String, AssignGrowsExactlyAndKeepsLargerCapacity)
{
    string s("short");
    s.assign("a text of exactly thirty-three!!");
    EXPECT_EQ(s.size(), 32u);
    EXPECT_EQ(s.capacity(), 32u);
    s.assign("tiny");
    EXPECT_EQ(s.capacity(), 32u) << "a smaller text reuses the block";
    EXPECT_EQ(s, "tiny");
}

TEST(String, AssigningASubstringOfItselfMovesItToTheFront)
{
    string s("the quick brown fox jumps");
    const char* block = s.c_str();
    size_t capacity = s.capacity();
    // Source and destination overlap in the same block, so the 11 characters must be moved in a
    // way that tolerates overlap. Block and capacity stay as they were.
    s.assign(s.c_str() + 4, 11);
    EXPECT_EQ(s, "quick brown");
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.capacity(), capacity);

    string inlined("abcdef");
    // From index 2 four of the six characters remain, so 100 is cut to 4.
    inlined.assign(inlined.c_str() + 2, 100);
    EXPECT_EQ(inlined, "cdef") << "a length past the end is limited to what is there";
}

TEST(String, ExternalViewIsReadWithoutCopyingAndCopiedOnFirstChange)
{
    char buffer[] = "viewed characters";
    // Without a count the length is taken up to the terminator; the overload with a count is used
    // for ranges that lack one.
    string s = string::create_from_external(buffer, kMemTempAlloc);
    EXPECT_TRUE(s.is_external());
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(s.capacity(), s.size());
    EXPECT_EQ(s, "viewed characters");
    EXPECT_EQ(s.find("char"), 7u);
    EXPECT_EQ(s.get_memory_label(), kMemTempAlloc);

    string copy(s);
    EXPECT_TRUE(copy.is_external()) << "a view is copied as a view";
    EXPECT_EQ(copy.c_str(), buffer);

    // A non-const begin gives out a writable pointer, so the string has to make its own copy
    // first, even though nothing has been written yet.
    char* first = s.begin();
    EXPECT_NE(first, buffer);
    EXPECT_TRUE(s.owns_data());
    // Changing the buffer tells the two apart: the string that made its copy keeps the old text,
    // while the one that is still a view shows the new letter.
    buffer[0] = 'X';
    EXPECT_EQ(s, "viewed characters");
    EXPECT_EQ(copy, "Xiewed characters");
}

TEST(String, ExternalViewIsNeverFreedNorWrittenTo)
{
    // A read-only literal: any write or free through the view would crash.
    static const char kText[] = "a constant text that is longer than inline";
    {
        string s = string::create_from_external(kText, kMemString);
        string t = string::create_from_external(kText, 5, kMemString);
        EXPECT_EQ(t.size(), 5u);
        EXPECT_EQ(std::string(t.data(), t.size()), "a con");
    }
    struct Case
    {
        const char* name;
        void (*op)(string&);
        const char* expected;
    };
    // Each operation has to leave the view before it changes anything, including those that only
    // shorten the text. The first one also reads its source from inside the view it is giving up.
    const Case cases[] = {
        {"assign from inside the view", [](string& s) { s.assign(s.c_str() + 2, 8); }, "constant"},
        {"erase", [](string& s) { s.erase(1, 9); }, "a text that is longer than inline"},
        {"resize smaller", [](string& s) { s.resize(6); }, "a cons"},
        {"replace", [](string& s) { s.replace(0, 1, "the"); }, "the constant text that is longer than inline"},
        {"append", [](string& s) { s.append("!"); }, "a constant text that is longer than inline!"},
        {"assign other", [](string& s) { s = "new"; }, "new"},
        {"clear", [](string& s) { s.clear(); }, ""},
        {"index", [](string& s) { s[0] = 'A'; }, "A constant text that is longer than inline"},
    };
    for (const Case& c : cases)
    {
        string s = string::create_from_external(kText, kMemString);
        c.op(s);
        EXPECT_EQ(s, c.expected) << c.name;
        EXPECT_FALSE(s.is_external()) << c.name;
    }
    EXPECT_STREQ(kText, "a constant text that is longer than inline");
}

TEST(String, ViewOfAnUnterminatedRangeGetsItsOwnTerminator)
{
    char buffer[4] = {'a', 'b', 'c', 'd'};
    // The view covers three of four characters, so the byte behind it is 'd' and not a terminator.
    string s = string::create_from_external(buffer, 3, kMemString);
    s.push_back('x');
    EXPECT_STREQ(s.c_str(), "abcx");
    // Appending in place would have overwritten this byte.
    EXPECT_EQ(buffer[3], 'd');
}

TEST(String, LabelsAreCarried)
{
    string labelled("some text well beyond the inline size", kMemTempAlloc);
    // A copy takes over the label of its source unless one is passed, as in the next construction.
    string copy(labelled);
    EXPECT_EQ(copy.get_memory_label(), kMemTempAlloc);
    string relabelled(labelled, kMemUtility);
    EXPECT_EQ(relabelled.get_memory_label(), kMemUtility);
    EXPECT_EQ(relabelled, labelled);

    string target(kMemUtility);
    target = labelled;
    EXPECT_EQ(target.get_memory_label(), kMemUtility) << "assignment keeps the target's label";

    // The moved-from string is not looked at again; the comparison uses the copy made earlier.
    string moved(std::move(labelled));
    EXPECT_EQ(moved.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(moved, copy);

    core::temp_string temp("abc");
    EXPECT_EQ(temp.get_memory_label(), kMemTempAlloc);
    // Here the label is part of the type, so it wins over the label of the string being copied.
    core::string_with_label<kMemUtilityId> fixed(copy);
    EXPECT_EQ(fixed.get_memory_label(), kMemUtility);
    EXPECT_EQ(fixed, copy);

    EXPECT_EQ(string("x").get_memory_label(), kMemString);
    EXPECT_EQ(string(3, 'z', kMemFile).get_memory_label(), kMemFile);
    EXPECT_EQ(string(3, 'z', kMemFile), "zzz");
}

TEST(String, ConstructorsFromPartsAndRanges)
{
    string base("hello world");
    EXPECT_EQ(string(base, 6), "world");
    EXPECT_EQ(string(base, 6, 100), "world") << "count is clamped to the end";
    // A start beyond the end gives an empty string, whereas std::string would throw.
    EXPECT_EQ(string(base, 20), "");
    EXPECT_EQ(string(base, 0, 5), "hello");
    std::string source("from a range");
    EXPECT_EQ(string(source.begin(), source.end()), "from a range");
    EXPECT_EQ(string("abcdef", 3, kMemString), "abc");
    string ranged;
    ranged.append(source.begin(), source.begin() + 4);
    // Assigning replaces the "from" that was appended first.
    ranged.assign(source.begin(), source.end());
    EXPECT_EQ(ranged, "from a range");
}

TEST(String, EraseInsertAndReplace)
{
    struct Case
    {
        const char* name;
        void (*op)(string&);
        const char* expected;
    };
    // The start text has 20 characters and so sits in a heap block. In "replace with own text" the
    // six characters from index 10, "012345", take the place of "01", although the tail that
    // contains them shifts by four. Counts that run past the end are cut: erasing 100 from index
    // 15 removes five.
    const Case cases[] = {
        {"erase middle", [](string& s) { s.erase(2, 3); }, "01567890123456789"},
        {"erase past end", [](string& s) { s.erase(15, 100); }, "012345678901234"},
        {"erase nothing", [](string& s) { s.erase(3, 0); }, "01234567890123456789"},
        {"erase beyond size", [](string& s) { s.erase(50, 1); }, "01234567890123456789"},
        {"replace shorter", [](string& s) { s.replace(1, 5, "ab"); }, "0ab67890123456789"},
        {"replace longer", [](string& s) { s.replace(1, 2, "abcdef"); }, "0abcdef34567890123456789"},
        {"replace same", [](string& s) { s.replace(0, 3, "xyz"); }, "xyz34567890123456789"},
        {"replace clamps count", [](string& s) { s.replace(18, 10, "AB"); }, "012345678901234567AB"},
        {"replace with own text", [](string& s) { s.replace(0, 2, s.c_str() + 10, 6); }, "012345234567890123456789"},
        {"insert own text", [](string& s) { s.insert(5, s.c_str(), 5); }, "0123401234567890123456789"},
        {"insert at end", [](string& s) { s.insert(20, "!"); }, "01234567890123456789!"},
        {"insert chars", [](string& s) { s.insert(0, 2, '-'); }, "--01234567890123456789"},
        {"append own text", [](string& s) { s.append(s.c_str(), 10); }, "012345678901234567890123456789"},
        {"resize fills", [](string& s) { s.resize(23, '.'); }, "01234567890123456789..."},
        {"pop_back", [](string& s) { s.pop_back(); }, "0123456789012345678"},
    };
    for (const Case& c : cases)
    {
        string s("01234567890123456789");
        c.op(s);
        EXPECT_EQ(s, c.expected) << c.name;
        // The terminator must follow the new size after each operation, also when the text became
        // shorter.
        EXPECT_EQ(s.c_str()[s.size()], '\0') << c.name;
    }
}

TEST(String, ReplaceWithALongTextFromItself)
{
    std::string reference(5000, ' ');
    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = char('a' + i % 23);
    string s(reference.c_str());
    // The source, indices 100 to 3099, lies in the tail that moves back by 2997 places when 3
    // characters become 3000. The letters repeat every 23 and 2997 leaves a remainder of 7, so
    // reading from a place that has already shifted gives visibly wrong text.
    s.replace(10, 3, s.c_str() + 100, 3000);
    // substr makes a separate copy first, which keeps the reference result free of any overlap.
    reference.replace(10, 3, reference.substr(100, 3000));
    EXPECT_EQ(std::string(s.c_str()), reference);
}

TEST(String, SwapKeepsEachLabel)
{
    string a("a long text under the temporary label", kMemTempAlloc);
    string b("short", kMemString);
    // The labels differ and must stay with their strings, so a block allocated under one label
    // cannot simply pass to the other; the texts change places instead.
    a.swap(b);
    EXPECT_EQ(a, "short");
    EXPECT_EQ(b, "a long text under the temporary label");
    EXPECT_EQ(a.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(b.get_memory_label(), kMemString);

    string c("another long text, same label as b", kMemString);
    const char* bBlock = b.c_str();
    b.swap(c);
    EXPECT_EQ(c.c_str(), bBlock) << "same label and both on the heap: blocks are exchanged";
    EXPECT_EQ(c, "a long text under the temporary label");
}

TEST(String, CompareIsUnsignedBytesThenSize)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // The result is the difference of the first unequal bytes, or else of the sizes: "ab" against
    // "abcd" gives 2 - 4 = -2. For 0xE9 against 'a' it is 233 - 97 = 136, while signed characters
    // would make it negative.
    const Case cases[] = {
        {"abc", "abc", 0},
        {"abc", "abd", 'c' - 'd'},
        {"ab", "abcd", -2},
        {"abcd", "a", 3},
        {"\xE9", "a", 0xE9 - 'a'},
        {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(string(c.a).compare(string(c.b)), c.expected) << c.a << " vs " << c.b;

    // "app" sorts before "apple" because it is a shorter prefix, and the text starting with byte
    // 0xC3 goes behind "pear" because bytes compare as unsigned.
    std::set<string> ordered{string("pear"), string("apple"), string("\xC3\xA9t\xC3\xA9"), string("app")};
    std::vector<string> order(ordered.begin(), ordered.end());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "app");
    EXPECT_EQ(order[1], "apple");
    EXPECT_EQ(order[2], "pear");
    EXPECT_TRUE(string("a") < string("b"));
}

TEST(String, FindFamily)
{
    const string s("path/to/file.tar.gz");
    const size_t npos = string::npos;
    EXPECT_EQ(s.find("/"), 4u);
    EXPECT_EQ(s.find("/", 5), 7u);
    // An empty search text matches at any position up to and including the size, which is 19 here,
    // but not beyond it.
    EXPECT_EQ(s.find("", 3, 0), 3u);
    EXPECT_EQ(s.find("", 19, 0), 19u);
    EXPECT_EQ(s.find("", 20, 0), npos);
    EXPECT_EQ(s.find("gz", 18), npos) << "position + length beyond the size";
    EXPECT_EQ(s.find("xyz"), npos);
    EXPECT_EQ(s.rfind("."), 16u);
    // The position limits where a match may start, so the dot at 16 is out of reach and the one at
    // 12 is found.
    EXPECT_EQ(s.rfind(".", 15), 12u);
    EXPECT_EQ(s.rfind("path", 0), 0u);
    // The search text has 23 characters against 19, so subtracting the lengths without a check
    // would wrap around.
    EXPECT_EQ(s.rfind("toolong-toolong-toolong"), npos);
    EXPECT_EQ(s.find_last_of("/\\"), 7u);
    EXPECT_EQ(s.find_last_of("/", 6), 4u);
    EXPECT_EQ(s.find_last_of('.'), 16u);
    EXPECT_EQ(s.find_last_of(""), npos);
    // An empty string has no last index to start from; size - 1 would wrap to a huge number.
    EXPECT_EQ(string().find_last_of("a"), npos);
    EXPECT_EQ(s.find_last_of("p", 0), 0u);
    EXPECT_EQ(s.find_first_not_of("pat"), 3u);
    EXPECT_EQ(s.find_first_not_of("x", 19), npos);
    // Going backwards, 'z', 'g' and '.' are skipped and the search stops at the 'r' of "tar",
    // index 15.
    EXPECT_EQ(s.find_last_not_of("gz."), 15u);
    EXPECT_EQ(string("aaa").find_first_not_of("a"), npos);
    EXPECT_EQ(s.find_first_of("./"), 4u);
    EXPECT_EQ(s.substr(8), "file.tar.gz");
    EXPECT_EQ(s.substr(8, 4), "file");
}

TEST(String, ConcatenationAndViews)
{
    string a("left");
    string b = a + "-" + string("right");
    EXPECT_EQ(b, "left-right");
    EXPECT_EQ("<" + b + '>', "<left-right>");
    // The standard view borrows the characters of b, so it is compared before b is appended to.
    std::string_view view = b;
    EXPECT_EQ(view, "left-right");
    EXPECT_TRUE(b.starts_with("left"));
    EXPECT_TRUE(b.ends_with("right"));
    b += 'x';
    b += "yz";
    EXPECT_EQ(b, std::string_view("left-rightxyz"));
}
