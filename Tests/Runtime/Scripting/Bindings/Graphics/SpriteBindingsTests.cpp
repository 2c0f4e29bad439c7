/*
 * Checks sprite creation from scripts and the way sprites get their atlases. A small managed
 * Handler class, registered on first use, supplies the creation call and the atlas listeners. In
 * the atlas tests GetAtlas looks for a registered match and otherwise queues the sprite under its
 * tags; Update then asks the listener for each tag, and the atlas handed to the action is bound to
 * the waiting sprites. File-level statics steer the listener and record what it was asked, so the
 * atlas fixture resets them before each test. Both fixtures list the native objects they make and
 * destroy them at the end.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Tests/Support/LogCapture.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// The cast is unchecked: the caller must name the native type that really stands behind the
// wrapper.
template<class T>
T* NativeOf(void* wrapper)
{
    return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(wrapper)));
}

int s_Requests = 0;
// Kept only so that the test can compare the actions of two requests by address.
std::vector<DravikObject*> s_Actions;
void OnAtlasRequested(DravikString*, DravikObject* action)
{
    ++s_Requests;
    s_Actions.push_back(action);
}

// The atlas manager's listener: records each tag and hands back, through the
// action it is given, the atlas set aside for that tag.
std::vector<std::string> s_RequestedTags;
// A tag with no entry here gets no atlas: the listener returns without calling the action.
std::vector<std::pair<std::string, Object*>> s_Supplied;
bool s_RaiseOnRequest = false;
void SupplyAtlas(DravikString* tag, DravikObject* action)
{
    const std::string text = dravik_string_to_utf8(tag);
    // Recorded before the possible exception, so a request that raises still shows up in the list.
    s_RequestedTags.push_back(text);
    if (s_RaiseOnRequest)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "Exception", "no atlas here"));
    // The search does not stop at a match; two entries with the same tag would call the action
    // twice.
    for (const auto& [supplied, atlas] : s_Supplied)
        if (supplied == text)
        {
            // The action expects a script object, so the native atlas is passed as its wrapper.
            void* params[] = {Scripting::ScriptingWrapperFor(atlas)};
            dravik_delegate_invoke(action, params, nullptr);
        }
}

// The full creation call, from managed code so that its exceptions reach the caller.
DravikObject* CreateFull(DravikObject* texture, RectScript rect, float pixelsPerUnit)
{
    // The internal call takes its structs by reference, so pivot and border need locals whose
    // addresses can be passed. The signature text and the argument list must agree in order and
    // type, which is why the integer literals are cast explicitly.
    Vector2Script pivot{0.5f, 0.5f};
    Vector4Script border{0, 0, 0, 0};
    return VORLA_INTERNAL_CALL(DravikObject*,
                               "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,VorlaEngine.Vector2&,"
                               "System.Single,System.UInt32,VorlaEngine.SpriteMeshType,VorlaEngine.Vector4&,System.Boolean)",
                               texture, &rect, &pivot, pixelsPerUnit, uint32_t(0), int32_t(1), &border, false);
}

// Each row repeats the parameter list of its C++ function in managed names, and tests find the
// methods by name and parameter count, so a changed signature has to be changed here as well.
const DravikMethodDefinition kHandlerMethods[] = {
    {"CreateFull", "VorlaEngine.Sprite", "VorlaEngine.Texture2D,VorlaEngine.Rect,System.Single", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&CreateFull>},
    {"OnAtlasRequested", "System.Void", "System.String,System.Action`1<VorlaEngine.U2D.SpriteAtlas>",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnAtlasRequested>},
    {"SupplyAtlas", "System.Void", "System.String,System.Action`1<VorlaEngine.U2D.SpriteAtlas>",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&SupplyAtlas>},
};
const DravikClassDefinition kTestClasses[] = {
    {"SpriteTests", "Handler", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kHandlerMethods},
};

DravikClass* HandlerClass()
{
    // Runs once for the whole program, so fixtures and plain tests can call this in any order
    // without adding the class twice.
    static const bool registered = dravik_image_add_classes(dravik_image_register("SpriteBindingsTests.dll"), kTestClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("SpriteBindingsTests.dll"), "SpriteTests", "Handler");
}

class SpriteBindingsTest : public BatchDeleteTest
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        BatchDeleteTest::TearDown();
    }
    Texture2DScript* MakeTexture(int32_t width, int32_t height)
    {
        auto* texture = reinterpret_cast<Texture2DScript*>(New(ScriptClassOf<Texture2DScript>(), {&width, &height}));
        m_Objects.push_back(NativeOf<Texture2D>(texture));
        return texture;
    }
    // Goes through a managed method, so an exception raised by the internal call ends up in the
    // outcome and does not unwind through the test. A failed creation has a null result and leaves
    // nothing to destroy.
    Outcome Create(Texture2DScript* texture, RectScript rect, float pixelsPerUnit)
    {
        Outcome outcome = Call(HandlerClass(), "CreateFull", nullptr, {texture, &rect, &pixelsPerUnit});
        if (outcome.result != nullptr)
            m_Objects.push_back(NativeOf<Sprite>(outcome.result));
        return outcome;
    }
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(SpriteBindingsTest, ARectangleReachingTheEdgeMakesASpriteAndOnePixelMoreRaises)
{
    Texture2DScript* texture = MakeTexture(8, 4);
    // The right edge is 0 + 8 = 8 and the top edge 0 + 4 = 4, both equal to the texture's size, so
    // touching the border is still allowed.
    Outcome edge = Create(texture, RectScript{0, 0, 8, 4}, 50);
    ASSERT_EQ(nullptr, edge.exception) << edge.ExceptionMessage();
    ASSERT_NE(nullptr, edge.result);
    Sprite& sprite = *NativeOf<Sprite>(edge.result);
    EXPECT_EQ(50.0f, sprite.GetPixelsToUnits());
    EXPECT_EQ(8.0f, sprite.GetRect().width);

    // Shifted by one, the right edge becomes 1 + 8 = 9 on a texture 8 wide. The message must show
    // the rectangle as it was asked for, not one cut to fit.
    Outcome beyond = Create(texture, RectScript{1, 0, 8, 4}, 50);
    EXPECT_EQ("System.ArgumentException", beyond.ExceptionClass());
    EXPECT_EQ("Could not create sprite (1.000000, 0.000000, 8.000000, 4.000000) from a 8x4 texture.", beyond.ExceptionMessage());
    // This rectangle fits, which leaves the zero scale as the only reason to refuse.
    Outcome unscaled = Create(texture, RectScript{0, 0, 2, 2}, 0);
    EXPECT_EQ("PixelToUnits must be set to a positive non-zero value.", unscaled.ExceptionMessage());
    EXPECT_EQ(nullptr, Create(nullptr, RectScript{0, 0, 2, 2}, 50).result);
}

TEST_F(SpriteBindingsTest, TheShortCreateUsesAHundredPixelsPerUnitAndNoBorder)
{
    Texture2DScript* texture = MakeTexture(4, 4);
    SpriteScript* script = SpriteCreate(texture, RectScript{0, 0, 4, 4}, Vector2Script{0, 0});
    ASSERT_NE(nullptr, script);
    Sprite& sprite = *NativeOf<Sprite>(script);
    // SpriteCreate was called directly and not through the fixture's Create, so the sprite has to
    // be listed by hand.
    m_Objects.push_back(&sprite);
    EXPECT_EQ(100.0f, sprite.GetPixelsToUnits());
    EXPECT_EQ(0.0f, sprite.GetBorder().x);
    EXPECT_EQ(0.0f, sprite.GetBorder().w);
    DravikClass* spriteClass = ScriptClassOf<SpriteScript>();
    // Compares addresses: the getter must return the very script object the sprite was made from,
    // not a second wrapper for the same texture.
    EXPECT_EQ(texture, reinterpret_cast<Texture2DScript*>(Call(spriteClass, "get_texture", script).result));

    // Packed tightly: no texture rectangle.
    sprite.GetRenderData().settingsRaw = 1;
    Outcome rect = Call(spriteClass, "get_textureRect", script);
    EXPECT_EQ("VorlaEngine.VorlaException", rect.ExceptionClass());
    EXPECT_EQ("Sprite is not rectangle-packed. TextureRect is invalid.", rect.ExceptionMessage());
    // From 1 to 3 the lowest bit stays set and the next one is added. That added bit alone turns
    // the raising call into one that answers, and with both bits set the sprite also counts as
    // packed.
    sprite.GetRenderData().settingsRaw = 3;
    EXPECT_EQ(nullptr, Call(spriteClass, "get_textureRect", script).exception);
    EXPECT_TRUE(Call(spriteClass, "get_packed", script).Bool());
}

TEST(SpriteAtlasRequests, NoHandlerAnswersFalseAndHandlersShareOneCachedAction)
{
    // No fixture stands behind this test, so it clears the delegate itself, here for a known start
    // and at the end for the tests that follow.
    SpriteAtlasRequests().atlasRequested = nullptr;
    EXPECT_FALSE(SpriteAtlasManagerRequestAtlas(dravik_string_new("tag")));
    DravikClass* callback = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine.U2D",
                                                   "SpriteAtlasManager/RequestAtlasCallback");
    ASSERT_NE(nullptr, callback);
    SpriteAtlasRequests().atlasRequested =
        dravik_delegate_new(callback, nullptr, dravik_class_get_method_from_name(HandlerClass(), "OnAtlasRequested", 2));
    s_Requests = 0;
    s_Actions.clear();
    EXPECT_TRUE(SpriteAtlasManagerRequestAtlas(dravik_string_new("one")));
    EXPECT_TRUE(SpriteAtlasManagerRequestAtlas(dravik_string_new("two")));
    EXPECT_EQ(2, s_Requests);
    ASSERT_EQ(2u, s_Actions.size());
    EXPECT_NE(nullptr, s_Actions[0]);
    // Two different tags, one action object: the action does not tell the requests apart.
    EXPECT_EQ(s_Actions[0], s_Actions[1]);
    SpriteAtlasRequests().atlasRequested = nullptr;
}

namespace
{
// The manager's requests go to the script method of the core class table;
// the listener is a script delegate on SpriteAtlasManager.atlasRequested.
class SpriteAtlasManagerTest : public BatchDeleteTest
{
protected:
    void SetUp() override
    {
        BatchDeleteTest::SetUp();
        s_RequestedTags.clear();
        s_Supplied.clear();
        s_RaiseOnRequest = false;
        Listen(true);
    }
    void TearDown() override
    {
        // The listener goes first, so the Update that follows cannot call SupplyAtlas and hand out
        // atlases that are about to be destroyed.
        Listen(false);
        GetSpriteAtlasManager().Update();
        // Newest first, the reverse of creation.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        // Has to follow the destruction, because only then are the atlases that tests registered
        // invalid and ready to be dropped from the manager.
        GetSpriteAtlasManager().CleanupInvalidAtlases();
        BatchDeleteTest::TearDown();
    }
    static void Listen(bool on)
    {
        DravikClass* callback = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine.U2D",
                                                       "SpriteAtlasManager/RequestAtlasCallback");
        // Assigns and does not combine, so listening twice still means one call per request, and
        // null is the same state as never having listened.
        SpriteAtlasRequests().atlasRequested =
            on ? dravik_delegate_new(callback, nullptr, dravik_class_get_method_from_name(HandlerClass(), "SupplyAtlas", 2))
               : nullptr;
    }
    template<class T>
    T* NewObject(const char* name)
    {
        // An object fresh from Produce is given its default state by Reset before anything is set
        // on it; done the other way round, Reset could undo the name. The name matters because the
        // manager's warning quotes it.
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        object->SetName(name);
        m_Objects.push_back(object);
        return object;
    }
    SpriteAtlas* NewAtlas(const char* tag)
    {
        SpriteAtlas* atlas = NewObject<SpriteAtlas>(tag);
        atlas->SetTag(tag);
        return atlas;
    }
    Sprite* NewTaggedSprite(const char* name, std::initializer_list<const char*> tags)
    {
        Sprite* sprite = NewObject<Sprite>(name);
        // The tags keep the order given here, which lets tests tell the sprite's own order from
        // the order the manager uses.
        for (const char* tag : tags)
            sprite->GetAtlasTags().push_back(core::string(tag));
        return sprite;
    }
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(SpriteAtlasManagerTest, TheAtlasClassHasItsOwnIdentityAndTheRequestMethodIsInTheClassTable)
{
    // Checked in both directions, type to number and number to type, so another class claiming the
    // same number would be noticed.
    EXPECT_EQ(214, TypeOf<SpriteAtlas>()->GetPersistentTypeID());
    EXPECT_EQ(TypeOf<SpriteAtlas>(), TypeManager::Get().FindTypeByPersistentTypeID(214));
    const CoreScriptingClasses* classes = PeekCoreScriptingClasses();
    ASSERT_NE(nullptr, classes);
    EXPECT_NE(nullptr, classes->requestAtlas);
}

TEST_F(SpriteAtlasManagerTest, SeveralMatchingAtlasesWarnAndTheSmallestIDWins)
{
    SpriteAtlas* a = NewAtlas("one");
    SpriteAtlas* b = NewAtlas("two");
    // Which atlas got the smaller ID is worked out here, not assumed from the order of creation.
    SpriteAtlas* low = a->GetInstanceID() < b->GetInstanceID() ? a : b;
    SpriteAtlas* high = low == a ? b : a;
    // The higher instance ID registered first, listed first by the sprite: the lower still wins.
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    manager.Register(high);
    manager.Register(low);
    Sprite* sprite = NewTaggedSprite("both", {high->GetTag().c_str(), low->GetTag().c_str()});
    LogCapture log;
    EXPECT_EQ(low, manager.GetAtlas(sprite));
    // The tags are listed by ascending ID, not in the sprite's order, and each is followed by a
    // comma. If "one" has the lower ID, the text reads "(one,two,)".
    const std::string expected = "Sprite both matches more than one atlases (" + std::string(low->GetTag().c_str()) +
                                 "," + high->GetTag().c_str() + ",). Default to first atlas.";
    EXPECT_EQ(1u, log.Count(expected));
    // Registering nothing does nothing.
    manager.Register(PPtr<SpriteAtlas>());
}

// Both tags asked of the script listener once, in order; the atlas it hands
// back through the cached action binds the sprite waiting for that tag.
TEST_F(SpriteAtlasManagerTest, MissingTagsAreRequestedOnceInOrderAndBoundThroughTheListenersAction)
{
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    // The tags are given as b, a but will be requested as a, b, so the manager's order is sorted
    // and not the sprite's.
    Sprite* sprite = NewTaggedSprite("waiting", {"b", "a"});
    Sprite* other = NewTaggedSprite("also", {"a"});
    SpriteAtlas* atlas = NewAtlas("b");
    SpriteAtlasData data;
    data.textureRect = Rectf(1, 2, 3, 4);
    data.settingsRaw = 3;
    atlas->GetRenderDataMap().insert(sprite->GetRenderDataKey(), data);
    // Only "b" can be answered. "a" is asked for too but gets no atlas, which separates a
    // delivered request from a fulfilled one.
    s_Supplied.push_back({"b", atlas});

    EXPECT_EQ(nullptr, manager.GetAtlas(sprite));
    EXPECT_EQ(nullptr, manager.GetAtlas(other));
    // The failed lookups did the queueing: both sprites now wait for "a", and yet a single request
    // for it will go out.
    EXPECT_EQ(2u, manager.GetWaitingSpriteCount(core::string("a")));
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), s_RequestedTags);
    // The list is emptied once the listener has been called, even for "a", which brought no atlas.
    // That is why the second Update asks for nothing and the count stays at two.
    EXPECT_TRUE(manager.GetRequestedTags().empty());
    manager.Update();
    EXPECT_EQ(2u, s_RequestedTags.size());

    EXPECT_EQ(0u, manager.GetWaitingSpriteCount(core::string("b")));
    // The first sprite is still counted under "a" although "b" has already given it an atlas, so
    // binding clears only the list of the tag that was answered.
    EXPECT_EQ(2u, manager.GetWaitingSpriteCount(core::string("a")));
    EXPECT_EQ(atlas->GetInstanceID(), sprite->GetSpriteAtlas().GetInstanceID());
    // These are the values stored in the atlas under the sprite's render data key, so binding has
    // copied that entry into the sprite.
    EXPECT_EQ(Rectf(1, 2, 3, 4), sprite->GetRenderData().textureRect);
    EXPECT_EQ(3u, sprite->GetRenderData().settingsRaw);
}

TEST_F(SpriteAtlasManagerTest, AnUnansweredRequestWarnsAndKeepsEveryTag)
{
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    // Undoes the listener that SetUp installed.
    Listen(false);
    Sprite* sprite = NewTaggedSprite("lonely", {"x", "y"});
    EXPECT_EQ(nullptr, manager.GetAtlas(sprite));
    LogCapture log;
    manager.Update();
    EXPECT_TRUE(s_RequestedTags.empty());
    // The first tag without a listener ends the pass: x is reported, y is not even tried, and both
    // remain listed.
    EXPECT_EQ(1u, log.Count("SpriteAtlasManager.atlasRequested wasn't listened to while x requested."));
    EXPECT_EQ(0u, log.Count("SpriteAtlasManager.atlasRequested wasn't listened to while y requested."));
    EXPECT_EQ(2u, manager.GetRequestedTags().size());
    // The tags are still there but no request is pending. This flag keeps Update from repeating
    // the warning every time it runs.
    EXPECT_FALSE(manager.IsRequestPending());
    // Asked again, from the first tag, only after a new tag arrives.
    manager.Update();
    EXPECT_EQ(1u, log.Count("SpriteAtlasManager.atlasRequested wasn't listened to while x requested."));
    Listen(true);
    Sprite* late = NewTaggedSprite("late", {"z"});
    // Looking up a sprite with the unknown tag "z" sets the request going again, and the whole
    // list is sent, the two kept tags before the new one.
    manager.GetAtlas(late);
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), s_RequestedTags);
    EXPECT_TRUE(manager.GetRequestedTags().empty());
}

// A listener that throws: the exception is logged once, under the manager's
// message; the call reported no success, so the tags stay listed.
TEST_F(SpriteAtlasManagerTest, AListenerThatRaisesIsLoggedAndKeepsTheTags)
{
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    s_RaiseOnRequest = true;
    Sprite* sprite = NewTaggedSprite("unlucky", {"p", "q"});
    EXPECT_EQ(nullptr, manager.GetAtlas(sprite));
    LogCapture log;
    manager.Update();
    // "p" was recorded before the listener threw; "q" is missing because the failure ended the
    // pass.
    EXPECT_EQ((std::vector<std::string>{"p"}), s_RequestedTags);
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(1u, lines.size());
    // Position zero means that the line begins with the manager's own message; the text of the
    // exception comes after it.
    EXPECT_EQ(0u, lines[0].text.find("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.\n"))
        << lines[0].text;
    EXPECT_NE(std::string::npos, lines[0].text.find("no atlas here"));
    EXPECT_EQ(2u, manager.GetRequestedTags().size());
    s_RaiseOnRequest = false;
}
