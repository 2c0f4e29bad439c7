/*
 * Answers which character, word, line or link of a laid-out text lies under a screen position, and
 * offers those answers to scripts. The geometry tests come first and work on plain vectors; the
 * Script functions convert script values and pass them on to these tests or to the header's search
 * templates. A query on a text goes through QueryOn, which projects the position onto the text's
 * plane, borrows the layout records and returns an object that is also the local-to-world mapping
 * of the search. The tables at the end bind the functions to their script names and signatures.
 */
#include "Scripts/RichText/Core/TextHitTesting.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"

#include <algorithm>
#include <span>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;

Vector3f FromScript(const Vector3Script& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// SCV_TextUtilities.s_rectWorldCorners: shared scratch, made on first use.
DravikArray*& RectWorldCorners()
{
    // The garbage collector does not count a native static as a reference, so the handle is what
    // keeps the array alive. It is never released, and the one array serves every later call.
    static DravikArray* corners = [] {
        DravikArray* array = dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
        dravik_gchandle_new(reinterpret_cast<DravikObject*>(array), false);
        return array;
    }();
    return corners;
}
} // namespace

// Projects the point on two adjacent sides and compares with their squared lengths, which needs no
// square root or division. With a (0,0), b (0,2) and c (4,2), the point (1,1) gives 2 of 4 and 4
// of 16 and is inside; (5,1) gives 20 of 16 on the second side and is outside. An offset
// perpendicular to the rectangle drops out of both products, so the point must already lie in its
// plane.
bool PointIntersectRectangle(const Vector3f& m, const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f&)
{
    const Vector3f ab = b - a;
    const Vector3f am = m - a;
    const Vector3f bc = c - b;
    const Vector3f bm = m - b;
    const float abam = Dot(ab, am);
    const float bcbm = Dot(bc, bm);
    return 0.0f <= abam && abam <= Dot(ab, ab) && 0.0f <= bcbm && bcbm <= Dot(bc, bc);
}

// Picks the nearest end or the foot of the perpendicular. For a (0,0) and b (4,0): the point
// (-3,4) has c = 12 and is measured from a, giving 25; (7,4) is measured from b, also 25; (2,3)
// has c = -8 and falls through to the perpendicular, giving 9. Results are squared, so they serve
// for comparing, not as lengths.
float DistanceToLine(const Vector3f& a, const Vector3f& b, const Vector3f& point)
{
    const Vector3f n = b - a;
    const Vector3f pa = a - point;
    const float c = Dot(n, pa);
    if (c > 0.0f)
        return Dot(pa, pa);
    const Vector3f bp = point - b;
    if (Dot(n, bp) > 0.0f)
        return Dot(bp, bp);
    // Removes from pa its part along the segment. When a equals b this divides zero by zero and
    // yields NaN, which the fmin calls in SmallestDistance drop in favour of the other sides'
    // distances.
    const Vector3f e = pa - n * (c / Dot(n, n));
    return Dot(e, e);
}

// Solves for the fraction s of the way from point1 to point2 at which the segment meets the plane.
// From (2,0,-1) to (2,0,3) against the plane z = 0 with normal (0,0,1), d is 4 and n is 1, so s is
// 0.25 and the point is (2,0,0).
bool IntersectLinePlane(const LineSegment& line, const Vector3f& point, const Vector3f& normal, Vector3f& intersectingPoint)
{
    intersectingPoint = Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f u = line.point2 - line.point1;
    const Vector3f w = line.point1 - point;
    const float d = Dot(normal, u);
    const float n = -Dot(normal, w);
    // Only an exact zero is below the smallest positive float, so a nearly parallel segment still
    // goes on to the division. With d zero, n tells a segment in the plane from one beside it.
    if (std::fabs(d) < std::numeric_limits<float>::denorm_min())
        return n == 0.0f;
    const float s = n / d;
    // Both ends count as part of the segment.
    if (s < 0.0f || s > 1.0f)
        return false;
    intersectingPoint = line.point1 + u * s;
    return true;
}

bool ScreenPointToWorldPointInRectangle(TransformScript* transform, const Vector2Script& screenPoint, CameraScript* camera,
                                        Vector3f& worldPoint)
{
    // The rectangle's own conversion reads only its transform's position and rotation.
    Vector3Script point{};
    const bool hit =
        RectTransformUtilityScreenPointToWorldPointInRectangle(reinterpret_cast<RectTransformScript*>(transform), screenPoint, camera, point);
    worldPoint = FromScript(point);
    return hit;
}

// Only x and y of the position are used, as screen coordinates. The corners come from the script
// method GetWorldCorners, which fills the shared array, so each call overwrites the corners of the
// one before.
bool IsIntersectingRectTransform(RectTransformScript* rect, const Vector3f& position, CameraScript* camera)
{
    Vector3f point;
    ScreenPointToWorldPointInRectangle(&rect->base, Vector2Script{position.x, position.y}, camera, point);
    static DravikMethod* const getWorldCorners = dravik_class_get_method_from_name(ScriptClassOf<RectTransformScript>(), "GetWorldCorners", 1);
    DravikArray* corners = RectWorldCorners();
    void* arguments[] = {corners};
    dravik_runtime_invoke(getWorldCorners, rect, arguments, nullptr);
    const Vector3Script* c = dravik_array_data<Vector3Script>(corners);
    return PointIntersectRectangle(point, FromScript(c[0]), FromScript(c[1]), FromScript(c[2]), FromScript(c[3]));
}
} // namespace Scrivo

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;

// Passed by value between script and native code, so its layout must agree with the script type
// declared in kLineSegmentFields and kClasses.
struct LineSegmentScript
{
    Vector3Script point1;
    Vector3Script point2;
};

Vector3f V(const Vector3Script& v)
{
    return Vector3f(v.x, v.y, v.z);
}

bool ScriptPointIntersectRectangle(Vector3Script m, Vector3Script a, Vector3Script b, Vector3Script c, Vector3Script d)
{
    return PointIntersectRectangle(V(m), V(a), V(b), V(c), V(d));
}

float ScriptDistanceToLine(Vector3Script a, Vector3Script b, Vector3Script point)
{
    return DistanceToLine(V(a), V(b), V(point));
}

bool ScriptIntersectLinePlane(LineSegmentScript line, Vector3Script point, Vector3Script normal, Vector3Script& intersectingPoint)
{
    LineSegment segment;
    segment.point1 = V(line.point1);
    segment.point2 = V(line.point2);
    Vector3f hit;
    const bool result = IntersectLinePlane(segment, V(point), V(normal), hit);
    // Written whatever the result, because the script side passes it as a by-reference argument;
    // it is zero when there is no single crossing point.
    intersectingPoint = {hit.x, hit.y, hit.z};
    return result;
}

bool ScriptScreenPointToWorldPointInRectangle(TransformScript* transform, Vector2Script screenPoint, CameraScript* camera,
                                              Vector3Script& worldPoint)
{
    Vector3f point;
    const bool result = ScreenPointToWorldPointInRectangle(transform, screenPoint, camera, point);
    worldPoint = {point.x, point.y, point.z};
    return result;
}

bool ScriptIsIntersectingRectTransform(RectTransformScript* rect, Vector3Script position, CameraScript* camera)
{
    return IsIntersectingRectTransform(rect, V(position), camera);
}

// The last layout's records, counts bounded by their arrays.
struct LaidOutText
{
    int32_t characterCount, wordCount, lineCount, linkCount;
    // The spans borrow the text's own arrays. They hold only while those arrays are neither
    // resized nor freed, so a query must not be kept past the call that made it.
    std::span<const SCV_CharacterInfo> characterInfo;
    std::span<const SCV_WordInfo> wordInfo;
    std::span<const SCV_LineInfo> lineInfo;
    std::span<const SCV_LinkInfo> linkInfo;
};

// A count of 12 over 8 records becomes 8, and a negative count 0, so loops over the counts stay
// within the arrays.
template<class T>
int32_t Bounded(int32_t count, const dynamic_array<T>& records)
{
    return std::clamp(count, 0, static_cast<int32_t>(records.size()));
}

// The member names matter: the header's templates take any type with these counts and arrays, and
// read this one in place of the text info.
LaidOutText LaidOut(const SCV_TextInfo& info)
{
    return {Bounded(info.characterCount, info.characterInfo),
            Bounded(info.wordCount, info.wordInfo),
            Bounded(info.lineCount, info.lineInfo),
            Bounded(info.linkCount, info.linkInfo),
            {info.characterInfo.data(), info.characterInfo.size()},
            {info.wordInfo.data(), info.wordInfo.size()},
            {info.lineInfo.data(), info.lineInfo.size()},
            {info.linkInfo.data(), info.linkInfo.size()}};
}

// A query on a text: its records, the screen position on its plane (a miss
// leaves the point at zero) and its local-to-world mapping.
struct TextQuery
{
    // Zeroed so that a text without state has no characters, words, lines or links.
    LaidOutText info{};
    Vector3f point;
    TransformScript* transform = nullptr;

    // Makes the query usable as the toWorld argument of the searches. Each call crosses into the
    // engine, and a character's rectangle needs four of them, so long texts pay for every
    // character examined.
    Vector3f operator()(const Vector3f& local) const
    {
        Vector3Script in{local.x, local.y, local.z};
        Vector3Script out{};
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_CALL_TransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                            reinterpret_cast<DravikObject*>(transform), &in, &out);
        return FromScript(out);
    }
};

// Links convert through the text's transform, the rest through its rect transform: one object on a canvas.
TextQuery QueryOn(TextScript* text, const Vector3Script& position, CameraScript* camera, bool throughTransform = false)
{
    // Must come first: the transform lookups below use the text.
    dravik_raise_if_null(text);
    TextQuery query;
    query.transform = throughTransform ? GetTransform(reinterpret_cast<ComponentScript*>(text)) : &TextRectTransform(text)->base;
    ScreenPointToWorldPointInRectangle(query.transform, Vector2Script{position.x, position.y}, camera, query.point);
    // Without a state the counts stay zero, and the searches end with their nothing-found answers.
    if (const SCV_TextState* state = TextStateOf(text))
        query.info = LaidOut(state->textInfo);
    return query;
}

// The query is passed twice, once for its records and once as the mapping. A point in the right
// half of a character gives the next index, so the result can be one past the last character.
int32_t ScriptCursorIndex(TextScript* text, Vector3Script position, CameraScript* camera)
{
    const TextQuery q = QueryOn(text, position, camera);
    return GetCursorIndexFromPosition(q.info, q, q.point);
}

// Gives the character and the side separately instead of moving to the next index. For a character
// from x 10 to 20, a point at 14 is 0.4 across and gives the left side; 16 is 0.6 across and gives
// the right side with the same index.
int32_t ScriptCursorIndexAndSide(TextScript* text, Vector3Script position, CameraScript* camera, int32_t& cursor)
{
    const TextQuery q = QueryOn(text, position, camera);
    CaretPosition side = kCaretLeft;
    const int32_t index = GetCursorIndexFromPosition(q.info, q, q.point, side);
    cursor = side;
    return index;
}

// Compares only world-space heights, so how far the point lies to the left or right plays no part.
int32_t ScriptFindNearestLine(TextScript* text, Vector3Script position, CameraScript* camera)
{
    const TextQuery q = QueryOn(text, position, camera);
    return FindNearestLine(q.info, q, q.point);
}

// A line the layout does not have names no characters: -1.
int32_t ScriptFindNearestCharacterOnLine(TextScript* text, Vector3Script position, int32_t line, CameraScript* camera, bool visibleOnly)
{
    const TextQuery q = QueryOn(text, position, camera);
    // The search indexes lineInfo with this number unchecked, so the range test has to come before
    // it.
    if (line < 0 || line >= q.info.lineCount)
        return -1;
    return FindNearestCharacterOnLine(q.info, q, q.point, line, visibleOnly);
}

// Where rectangles overlap, the lowest index wins. With visibleOnly, characters the layout marked
// invisible are passed over.
int32_t ScriptFindIntersectingCharacter(TextScript* text, Vector3Script position, CameraScript* camera, bool visibleOnly)
{
    const TextQuery q = QueryOn(text, position, camera);
    return FindIntersectingCharacter(q.info, q, q.point, visibleOnly);
}

// An answer of 0 can mean the first character or a text with none, so a caller that must tell them
// apart needs the character count.
int32_t ScriptFindNearestCharacter(TextScript* text, Vector3Script position, CameraScript* camera, bool visibleOnly)
{
    const TextQuery q = QueryOn(text, position, camera);
    return FindNearestCharacter(q.info, q, q.point, visibleOnly);
}

// Tests boxes as tall as the highest character met so far, while the nearest-word search takes
// each corner from the character at that end. For ascenders 10 and then 14 the box here is 14 high
// throughout; there its top runs from 10 to 14, so the two can disagree near a word's upper edge.
int32_t ScriptFindIntersectingWord(TextScript* text, Vector3Script position, CameraScript* camera)
{
    const TextQuery q = QueryOn(text, position, camera);
    return FindIntersectingWord(q.info, q, q.point);
}

int32_t ScriptFindNearestWord(TextScript* text, Vector3Script position, CameraScript* camera)
{
    const TextQuery q = QueryOn(text, position, camera);
    return FindNearestWord(q.info, q, q.point);
}

// A point beside a line but at its height still hits, as x is not tested. A point exactly on the
// ascender or descender misses.
int32_t ScriptFindIntersectingLine(TextScript* text, Vector3Script position, CameraScript* camera)
{
    const TextQuery q = QueryOn(text, position, camera);
    return FindIntersectingLine(q.info, q, q.point);
}

// Page numbers in the records start at 0 and the displayed page at 1: in overflow mode 5 with page
// 2 displayed, only characters with pageNumber 1 take part.
int32_t ScriptFindIntersectingLink(TextScript* text, Vector3Script position, CameraScript* camera)
{
    const TextQuery q = QueryOn(text, position, camera, true);
    return FindIntersectingLink(q.info, q, q.point, text->m_overflowMode, text->m_pageToDisplay);
}

// A link that contains the point ends the search at once; otherwise the smallest squared distance
// wins, and the earlier link on a tie.
int32_t ScriptFindNearestLink(TextScript* text, Vector3Script position, CameraScript* camera)
{
    const TextQuery q = QueryOn(text, position, camera);
    return FindNearestLink(q.info, q, q.point, text->m_overflowMode, text->m_pageToDisplay);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr const char* kVector3 = "VorlaEngine.Vector3";
constexpr const char* kOnText = "Scrivo.SCV_Text,VorlaEngine.Vector3,VorlaEngine.Camera";
constexpr const char* kOnTextVisible = "Scrivo.SCV_Text,VorlaEngine.Vector3,VorlaEngine.Camera,System.Boolean";
// Each signature must list the parameters of its native function in the same order, since the
// thunk is built from the native one. The two GetCursorIndexFromPosition entries share a name and
// differ only in their signature.
const DravikMethodDefinition kMethods[] = {
    {"PointIntersectRectangle", "System.Boolean",
     "VorlaEngine.Vector3,VorlaEngine.Vector3,VorlaEngine.Vector3,VorlaEngine.Vector3,VorlaEngine.Vector3", kPublicStatic,
     DravikThunkFor<&ScriptPointIntersectRectangle>},
    {"DistanceToLine", "System.Single", "VorlaEngine.Vector3,VorlaEngine.Vector3,VorlaEngine.Vector3", kPublicStatic,
     DravikThunkFor<&ScriptDistanceToLine>},
    {"IntersectLinePlane", "System.Boolean", "Scrivo.LineSegment,VorlaEngine.Vector3,VorlaEngine.Vector3,VorlaEngine.Vector3&",
     kPublicStatic, DravikThunkFor<&ScriptIntersectLinePlane>},
    {"ScreenPointToWorldPointInRectangle", "System.Boolean", "VorlaEngine.Transform,VorlaEngine.Vector2,VorlaEngine.Camera,VorlaEngine.Vector3&",
     kPublicStatic, DravikThunkFor<&ScriptScreenPointToWorldPointInRectangle>},
    {"IsIntersectingRectTransform", "System.Boolean", "VorlaEngine.RectTransform,VorlaEngine.Vector3,VorlaEngine.Camera", kPublicStatic,
     DravikThunkFor<&ScriptIsIntersectingRectTransform>},
    {"GetCursorIndexFromPosition", "System.Int32", kOnText, kPublicStatic, DravikThunkFor<&ScriptCursorIndex>},
    {"GetCursorIndexFromPosition", "System.Int32", "Scrivo.SCV_Text,VorlaEngine.Vector3,VorlaEngine.Camera,Scrivo.CaretPosition&", kPublicStatic,
     DravikThunkFor<&ScriptCursorIndexAndSide>},
    {"FindNearestLine", "System.Int32", kOnText, kPublicStatic, DravikThunkFor<&ScriptFindNearestLine>},
    {"FindNearestCharacterOnLine", "System.Int32", "Scrivo.SCV_Text,VorlaEngine.Vector3,System.Int32,VorlaEngine.Camera,System.Boolean",
     kPublicStatic, DravikThunkFor<&ScriptFindNearestCharacterOnLine>},
    {"FindIntersectingCharacter", "System.Int32", kOnTextVisible, kPublicStatic, DravikThunkFor<&ScriptFindIntersectingCharacter>},
    {"FindNearestCharacter", "System.Int32", kOnTextVisible, kPublicStatic, DravikThunkFor<&ScriptFindNearestCharacter>},
    {"FindIntersectingWord", "System.Int32", kOnText, kPublicStatic, DravikThunkFor<&ScriptFindIntersectingWord>},
    {"FindNearestWord", "System.Int32", kOnText, kPublicStatic, DravikThunkFor<&ScriptFindNearestWord>},
    {"FindIntersectingLine", "System.Int32", kOnText, kPublicStatic, DravikThunkFor<&ScriptFindIntersectingLine>},
    {"FindIntersectingLink", "System.Int32", kOnText, kPublicStatic, DravikThunkFor<&ScriptFindIntersectingLink>},
    {"FindNearestLink", "System.Int32", kOnText, kPublicStatic, DravikThunkFor<&ScriptFindNearestLink>},
};

const DravikFieldDefinition kLineSegmentFields[] = {
    {"point1", kVector3, offsetof(LineSegmentScript, point1)},
    {"point2", kVector3, offsetof(LineSegmentScript, point2)},
};
constexpr const char* kCaretType = "Scrivo.CaretPosition";
// The values must equal those of the native CaretPosition, because ScriptCursorIndexAndSide hands
// its number to the script unchanged.
const DravikFieldDefinition kCaretFields[] = {
    VORLA_ENUM_MEMBER(kCaretType, "None", 0),
    VORLA_ENUM_MEMBER(kCaretType, "Left", 1),
    VORLA_ENUM_MEMBER(kCaretType, "Right", 2),
};
// The enum is backed by System.Int32 to match the int32_t reference through which the caret side
// is returned. LineSegment states its native size and sequential layout so that both sides see the
// same bytes.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "CaretPosition", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kCaretFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {kRichTextNamespace, "LineSegment", "System.ValueType", kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout,
     sizeof(LineSegmentScript), kLineSegmentFields},
};
} // namespace

// The span views a static table, so it stays valid for the life of the program.
std::span<const DravikMethodDefinition> GetTextHitTestingMethods()
{
    return kMethods;
}

std::span<const DravikClassDefinition> GetTextHitTestingScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
