#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/StringObject.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"

#include <gtest/gtest.h>

namespace
{
TEST(StringConversionsTest, EngineStringsFromStringObjects)
{
    foundation::String text = *foundation::String::FromUTF8("caf\xC3\xA9", 5);
    EXPECT_EQ(MakeString(&text), core::string("caf\xC3\xA9"));
    EXPECT_EQ(CreateCppStringFromNSString(&text), core::string("caf\xC3\xA9"));
    EXPECT_TRUE(MakeString(static_cast<const foundation::String*>(nullptr)).empty());
    EXPECT_TRUE(CreateCppStringFromNSString(static_cast<const foundation::String*>(nullptr)).empty());
    foundation::String broken(u"a\xD800");
    EXPECT_TRUE(MakeString(&broken).empty());
}

TEST(StringConversionsTest, StringObjectsAreNeverNil)
{
    EXPECT_EQ(MakeNSString(static_cast<const char*>(nullptr)), foundation::String());
    EXPECT_EQ(MakeNSString("bad \xC3\x28 text"), foundation::String());
    EXPECT_EQ(MakeNSString(core::string("\xED\xA0\x80")), foundation::String());
    EXPECT_EQ(MakeNSString("\xE2\x82\xAC").Units(), std::u16string(u"\u20AC"));
    // The engine string's whole length counts, not just up to a zero byte.
    EXPECT_EQ(MakeNSString(core::string("a\0b", 3)).Length(), 3u);
}

TEST(StringConversionsTest, PlainObjectGivesItsTextOnlyWhenItIsAString)
{
    foundation::PropertyListValue text;
    text.text = "name";
    foundation::PropertyListValue number;
    number.kind = foundation::PropertyListValue::kInteger;
    number.text = "not a string";
    EXPECT_EQ(CreateCppStringFromNSString(&text), core::string("name"));
    EXPECT_TRUE(CreateCppStringFromNSString(&number).empty());
    EXPECT_TRUE(CreateCppStringFromNSString(static_cast<const foundation::PropertyListValue*>(nullptr)).empty());
}

TEST(StringConversionsTest, DictionaryPairsReplaceByKeyAndCleanBadText)
{
    foundation::PropertyListValue dictionary = CreateDictWithCapacity(4);
    EXPECT_EQ(dictionary.kind, foundation::PropertyListValue::kDictionary);
    EXPECT_TRUE(dictionary.entries.empty());
    EXPECT_GE(dictionary.entries.capacity(), 4u);

    AddKeyValuePair(&dictionary, "url", "vorla://open");
    AddKeyValuePair(&dictionary, "source", "mail");
    AddKeyValuePair(&dictionary, "url", "vorla://again");
    AddKeyValuePair(&dictionary, "bad", "\xFF");
    AddKeyValuePair(&dictionary, nullptr, nullptr);
    ASSERT_EQ(dictionary.entries.size(), 4u);
    EXPECT_EQ(dictionary.entries[0].first, "url");
    EXPECT_EQ(dictionary.Find("url")->text, "vorla://again");
    EXPECT_EQ(dictionary.Find("source")->text, "mail");
    EXPECT_EQ(dictionary.Find("bad")->kind, foundation::PropertyListValue::kString);
    EXPECT_EQ(dictionary.Find("bad")->text, "");
    EXPECT_EQ(dictionary.Find("")->text, "");

    AddKeyValuePair(nullptr, "key", "value");
    foundation::PropertyListValue notADictionary;
    AddKeyValuePair(&notADictionary, "key", "value");
    EXPECT_TRUE(notADictionary.entries.empty());
}
} // namespace
