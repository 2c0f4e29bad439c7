// The hit tests as scripts ask them: given a laid-out canvas text, a screen
// point and no camera (an overlay canvas), SCV_TextUtilities answers which
// character, caret, line, word or link lies there, through the text's own
// transform (here moved and scaled, so local and screen points differ).
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/RichText/Core/TextHitTesting.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Support/ManagedMethods.h"

#include <initializer_list>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Finds a script method by its name and exact parameter type names, because
// GetCursorIndexFromPosition has two overloads here. A miss is recorded as a failure but does not
// stop the test: the null result goes on to Ask, which answers -99 for it.
DravikMethod* Query(const char* name, std::initializer_list<const char*> parameters)
{
    DravikMethod* method = FindMethod(RichTextClass("SCV_TextUtilities"), name, parameters);
    if (method == nullptr)
        ADD_FAILURE() << name;
    return method;
}

// Invokes a static script method that returns an int, so there is no target object. Value
// arguments are passed as the address of the value, the text as the object itself, and a null
// camera as a plain nullptr. -99 marks a call that gave no answer, which keeps it apart from the
// -1 the queries give for a miss.
int32_t Ask(DravikMethod* method, std::vector<void*> arguments)
{
    if (method == nullptr)
        return -99;
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(method, nullptr, arguments.data(), &exception);
    EXPECT_EQ(exception, nullptr);
    return result != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(result)) : -99;
}

struct TextHitQueries : ComponentTest
{
    ScrivaneUGUIScript* t = nullptr;
    Transform* transform = nullptr;

    // Lays the text out first and moves and scales its transform afterwards, so the character
    // boxes stay in local units. Where no parent adds a scale of its own, local (10, 5) becomes
    // screen (2 * 10 + 300, 2 * 5 + 200) = (320, 210).
    void Lay(const char16_t* content)
    {
        t = NewComponent(u"");
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 50.0f});
        TextComputeMarginSize(&t->base);
        TextSetText(&t->base, dravik_string_new_utf16(content, std::char_traits<char16_t>::length(content)));
        Settle();
        transform = dynamic_pptr_cast<Transform>(reinterpret_cast<ObjectScript*>(TextRectTransform(&t->base))->m_CachedPtr);
        transform->SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
        transform->SetPosition(Vector3f(300.0f, 200.0f, 0.0f));
    }
    const SCV_CharacterInfo& Character(int32_t i) const { return TextStateOf(&t->base)->textInfo.characterInfo[i]; }
    // The screen point over a local point of the text.
    Vector3Script Screen(float x, float y) const
    {
        const Vector3f p = transform->TransformPoint(Vector3f(x, y, 0.0f));
        return {p.x, p.y, 0.0f};
    }
    // A screen point at mid height in the box of character i, `across` of the way from its left
    // edge. A box from 1 to 9 gives x = 3 for the default 0.25 and x = 7 for 0.75, one in each
    // half, which is what the caret queries tell apart.
    Vector3Script Inside(int32_t i, float across = 0.25f) const
    {
        const SCV_CharacterInfo& c = Character(i);
        return Screen(c.bottomLeft.x + (c.topRight.x - c.bottomLeft.x) * across, (c.bottomLeft.y + c.topRight.y) / 2.0f);
    }
};

constexpr const char* kText = "Scrivo.SCV_Text";
constexpr const char* kVector3 = "VorlaEngine.Vector3";
constexpr const char* kCamera = "VorlaEngine.Camera";
constexpr const char* kBool = "System.Boolean";

TEST_F(TextHitQueries, ScreenPointsFindCharactersCaretsLinesAndWordsOfALaidOutText)
{
    Lay(u"ab cd\nef");
    // The records are a 0, b 1, space 2, c 3, d 4, line feed 5, e 6 and f 7. The words are ab 0,
    // cd 1 and ef 2, and the second line starts at record 6; the indices expected below follow
    // from this.
    ASSERT_EQ(TextStateOf(&t->base)->textInfo.characterCount, 8);
    DravikMethod* intersecting = Query("FindIntersectingCharacter", {kText, kVector3, kCamera, kBool});
    DravikMethod* nearest = Query("FindNearestCharacter", {kText, kVector3, kCamera, kBool});
    DravikMethod* cursor = Query("GetCursorIndexFromPosition", {kText, kVector3, kCamera});
    DravikMethod* cursorSide = Query("GetCursorIndexFromPosition", {kText, kVector3, kCamera, "Scrivo.CaretPosition&"});
    DravikMethod* line = Query("FindNearestLine", {kText, kVector3, kCamera});
    DravikMethod* onLine = Query("FindNearestCharacterOnLine", {kText, kVector3, "System.Int32", kCamera, kBool});
    DravikMethod* intersectingLine = Query("FindIntersectingLine", {kText, kVector3, kCamera});
    DravikMethod* word = Query("FindIntersectingWord", {kText, kVector3, kCamera});
    DravikMethod* nearestWord = Query("FindNearestWord", {kText, kVector3, kCamera});
    DravikMethod* link = Query("FindIntersectingLink", {kText, kVector3, kCamera});
    DravikMethod* nearestLink = Query("FindNearestLink", {kText, kVector3, kCamera});

    bool visibleOnly = false;
    int32_t lineOne = 1;
    Vector3Script overD = Inside(4);
    Vector3Script rightOfD = Inside(4, 0.75f);
    Vector3Script overF = Inside(7);
    Vector3Script farAway = Screen(-500.0f, 900.0f);
    EXPECT_EQ(Ask(intersecting, {t, &overD, nullptr, &visibleOnly}), 4);
    EXPECT_EQ(Ask(intersecting, {t, &farAway, nullptr, &visibleOnly}), -1);
    EXPECT_EQ(Ask(nearest, {t, &overF, nullptr, &visibleOnly}), 7);
    EXPECT_EQ(Ask(cursor, {t, &overD, nullptr}), 4) << "the left half: before the character";
    EXPECT_EQ(Ask(cursor, {t, &rightOfD, nullptr}), 5) << "the right half: after it";
    // The overload with a side reports the character itself and the half that was hit, so the
    // right half of d gives 4 and kCaretRight where the plain overload gives 5.
    int32_t side = 0;
    EXPECT_EQ(Ask(cursorSide, {t, &rightOfD, nullptr, &side}), 4);
    EXPECT_EQ(side, kCaretRight);
    EXPECT_EQ(Ask(line, {t, &overF, nullptr}), 1);
    EXPECT_EQ(Ask(intersectingLine, {t, &overD, nullptr}), 0);
    EXPECT_EQ(Ask(onLine, {t, &overF, &lineOne, nullptr, &visibleOnly}), 6) << "the line's last character is not examined";
    int32_t noLine = 5;
    EXPECT_EQ(Ask(onLine, {t, &overF, &noLine, nullptr, &visibleOnly}), -1);
    EXPECT_EQ(Ask(word, {t, &overD, nullptr}), 1);
    EXPECT_EQ(Ask(nearestWord, {t, &overF, nullptr}), 2);
    EXPECT_EQ(Ask(link, {t, &overD, nullptr}), -1) << "no links";
    // Without links this query gives 0, where the intersecting one above gives -1.
    EXPECT_EQ(Ask(nearestLink, {t, &overD, nullptr}), 0);
}

TEST_F(TextHitQueries, TheThreeArgumentPackingReachesScripts)
{
    Lay(u"a");
    DravikMethod* pack = nullptr;
    // PackUV is picked by its parameter count, since the name alone need not be unique.
    for (DravikMethod* candidate : dravik_class_get_methods(RichTextClass("SCV_Text")))
        if (std::string(dravik_method_get_name(candidate)) == "PackUV" && dravik_method_get_param_count(candidate) == 3)
            pack = candidate;
    ASSERT_NE(pack, nullptr);
    float x = 0.5f, y = 0.0f, scale = 3.0f;
    void* arguments[] = {&x, &y, &scale};
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(pack, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    const Vector2Script packed = *static_cast<Vector2Script*>(dravik_object_unbox(result));
    // Exact comparison is sound here: both results are whole numbers that a float holds without
    // rounding.
    EXPECT_EQ(packed.x, 1044480.0f);
    EXPECT_EQ(packed.y, 3.0f);
}
} // namespace
