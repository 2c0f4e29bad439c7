// The padding and scale ratios against a stand-in material, colour helpers
// and the old alignment numbering.
#include "Scripts/RichText/Core/ExtensionMethods.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"

#include "Runtime/UI/UIShaderNames.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace Scrivo;

namespace
{
// A material's properties and keywords by name.
class FakeMaterial final : public MaterialView
{
public:
    // The presence of a key stands for the shader having that property, so an entry of 0 differs
    // from no entry.
    std::map<std::string, float> values;
    std::set<std::string> keywords;

    bool HasProperty(Lumaq::FastPropertyName id) override { return values.count(id.GetName()) != 0; }
    float GetFloat(Lumaq::FastPropertyName id) override
    {
        // Uses find rather than operator[], which would insert the name and make HasProperty true
        // from then on.
        auto it = values.find(id.GetName());
        return it != values.end() ? it->second : 0.0f;
    }
    void SetFloat(Lumaq::FastPropertyName id, float value) override
    {
        // A write to an absent property is dropped. Otherwise updating ratios could add properties
        // to a material that lacks them.
        if (HasProperty(id))
            values[id.GetName()] = value;
    }
    bool IsKeywordEnabled(const char* keyword) override { return keywords.count(keyword) != 0; }
};

// A distance-field material with gradient scale 5 and every effect at 0.
FakeMaterial DistanceField()
{
    // The names in the loop have to be entered even with value 0, because both HasProperty and
    // SetFloat depend on them being there.
    FakeMaterial m;
    for (const char* name : {UI::kGradientScale, UI::kFaceDilate, UI::kOutlineWidth, UI::kOutlineSoftness, UI::kWeightNormal,
                             UI::kWeightBold, UI::kScaleRatioA, UI::kScaleRatioB, UI::kScaleRatioC, UI::kUnderlayOffsetX,
                             UI::kUnderlayOffsetY, UI::kUnderlayDilate, UI::kUnderlaySoftness, UI::kGlowOffset, UI::kGlowOuter})
        m.values[name] = 0;
    // Replaces the 0 the loop just gave this name, so it has to come after the loop.
    m.values[UI::kGradientScale] = 5;
    return m;
}
} // namespace

TEST(ShaderUtilities, PaddingAndScaleRatios)
{
    struct Case
    {
        const char* what;
        const char* property;
        float value;
        const char* keyword;
        bool extra;
        float padding;
    };
    const Case cases[] = {
        {"plain", nullptr, 0, nullptr, false, 0.5f},
        {"extra padding", nullptr, 0, nullptr, true, 5.5f},
        {"outline 0.2", UI::kOutlineWidth, 0.2f, nullptr, false, 1.3f},
        {"underlay x 0.5", UI::kUnderlayOffsetX, 0.5f, UI::kUnderlayKeyword, false, 2.5f},
        {"underlay without its keyword", UI::kUnderlayOffsetX, 0.5f, nullptr, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        FakeMaterial m = DistanceField();
        if (c.property != nullptr)
            m.values[c.property] = c.value;
        if (c.keyword != nullptr)
            m.keywords.insert(c.keyword);
        EXPECT_NEAR(ShaderUtilities::GetPadding(&m, c.extra, false), c.padding, 1e-5f) << c.what;
        // DistanceField sets this ratio to 0, so reading 0.8 shows that GetPadding also writes the
        // ratios back to the material.
        EXPECT_NEAR(m.values[UI::kScaleRatioA], 0.8f, 1e-6f) << c.what;
    }
    FakeMaterial underlay = DistanceField();
    underlay.values[UI::kUnderlayOffsetX] = 0.5f;
    ShaderUtilities::UpdateShaderRatios(underlay);
    // The underlay ratio is computed without the underlay keyword being set.
    EXPECT_NEAR(underlay.values[UI::kScaleRatioC], 0.8f, 1e-6f);

    FakeMaterial off = DistanceField();
    off.values[UI::kOutlineWidth] = 0.9f;
    off.keywords.insert(UI::kRatiosOffKeyword);
    ShaderUtilities::UpdateShaderRatios(off);
    // With the ratios-off keyword the ratio is 1 whatever the outline width.
    EXPECT_EQ(off.values[UI::kScaleRatioA], 1.0f);

    // A bitmap material: the single form truncates its padding, the array form not.
    FakeMaterial bitmap;
    bitmap.values[UI::kPadding] = 2.7f;
    // Having no gradient scale entry makes this a bitmap material. Extra padding adds 4: the
    // single form gives 2 + 4 = 6, the array form 2.7 + 4 = 6.7.
    EXPECT_EQ(ShaderUtilities::GetPadding(&bitmap, true, false), 6.0f);
    MaterialView* list[] = {&bitmap};
    EXPECT_NEAR(ShaderUtilities::GetPadding(list, true, false), 6.7f, 1e-5f);
    // Null and an empty span give 0 even with extra padding requested. The cast selects the
    // single-material form.
    EXPECT_EQ(ShaderUtilities::GetPadding(static_cast<MaterialView*>(nullptr), true, false), 0.0f);
    EXPECT_EQ(ShaderUtilities::GetPadding(std::span<MaterialView* const>(), true, false), 0.0f);

    // The array form over two materials ends with + 0.25 over the first's gradient scale.
    FakeMaterial plain = DistanceField(), outlined = DistanceField();
    outlined.values[UI::kOutlineWidth] = 0.2f;
    MaterialView* pair[] = {&plain, &outlined};
    // The plain material comes first, yet the outline of the second sets the result: 0.2 * 0.8 =
    // 0.16, times 5, plus 0.25 makes 1.05.
    EXPECT_NEAR(ShaderUtilities::GetPadding(pair, false, false), 0.16f * 5 + 0.25f, 1e-5f);

    FakeMaterial masked = DistanceField();
    // Masking takes both the mask property and a mask keyword. First both are absent, then the
    // property alone is not enough.
    EXPECT_FALSE(ShaderUtilities::IsMaskingEnabled(&masked));
    masked.values[UI::kMaskRect] = 0;
    EXPECT_FALSE(ShaderUtilities::IsMaskingEnabled(&masked));
    masked.keywords.insert(UI::kMaskHardKeyword);
    EXPECT_TRUE(ShaderUtilities::IsMaskingEnabled(&masked));
}

TEST(ExtensionMethods, ColourProductsTintsComparesAndAlignment)
{
    using namespace ExtensionMethods;
    const Color32Script a{255, 255, 255, 255}, b{128, 64, 0, 255};
    const Color32Script ab = Multiply(a, b);
    EXPECT_TRUE(Compare(ab, b));
    // Channels multiply as fractions of 255: 128 * 128 / 255 is 64.25, cut to 64.
    EXPECT_EQ(Multiply(Color32Script{128, 128, 128, 128}, Color32Script{128, 128, 128, 128}).r, 64);
    // 200 * 2 = 400 is clamped to 255 instead of wrapping round.
    EXPECT_EQ(Tint(Color32Script{200, 0, 0, 0}, 2.0f).r, 255);
    EXPECT_EQ(Tint(Color32Script{200, 0, 0, 0}, 0.5f).r, 100);
    EXPECT_TRUE(CompareRGB(Color32Script{1, 2, 3, 4}, Color32Script{1, 2, 3, 9}));
    EXPECT_FALSE(Compare(Color32Script{1, 2, 3, 4}, Color32Script{1, 2, 3, 9}));
    // The last argument scales the vectors before they are compared as whole numbers. At 100 both
    // become 100; at 1000 they are 1004 and 1009.
    EXPECT_TRUE(Compare(Vector3Script{1.004f, 0, 0}, Vector3Script{1.009f, 0, 0}, 100));
    EXPECT_FALSE(Compare(Vector3Script{1.004f, 0, 0}, Vector3Script{1.009f, 0, 0}, 1000));
    const char16_t chars[] = {u'a', u'b', 0, u'c'};
    // The 0 ends the string although the count of 4 reaches past it.
    EXPECT_EQ(ArrayToString(chars, 4), u"ab");

    // The whole old numbering, as (1 << (8 + v / 4)) | (1 << (v % 4)) written out.
    const int32_t expected[24] = {257,  258,  260,  264,  513,  514,  516,  520,  1025, 1026, 1028, 1032,
                                  2049, 2050, 2052, 2056, 4097, 4098, 4100, 4104, 8193, 8194, 8196, 8200};
    for (int32_t v = 0; v < 24; ++v)
        EXPECT_EQ(ConvertTextAlignmentEnumValues(v), expected[v]) << v;
    // Values outside 0 to 23 fall back to 257, the result for 0.
    for (int32_t v : {-1, 24, 30})
        EXPECT_EQ(ConvertTextAlignmentEnumValues(v), 257) << v;
}
