#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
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
template<class T>
T* NativeOf(void* wrapper)
{
    return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(wrapper)));
}

int s_Requests = 0;
std::vector<DravikObject*> s_Actions;
void OnAtlasRequested(DravikString*, DravikObject* action)
{
    ++s_Requests;
    s_Actions.push_back(action);
}

// The full creation call, from managed code so that its exceptions reach the caller.
DravikObject* CreateFull(DravikObject* texture, RectScript rect, float pixelsPerUnit)
{
    Vector2Script pivot{0.5f, 0.5f};
    Vector4Script border{0, 0, 0, 0};
    return VORLA_INTERNAL_CALL(DravikObject*,
                               "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,VorlaEngine.Vector2&,"
                               "System.Single,System.UInt32,VorlaEngine.SpriteMeshType,VorlaEngine.Vector4&,System.Boolean)",
                               texture, &rect, &pivot, pixelsPerUnit, uint32_t(0), int32_t(1), &border, false);
}

const DravikMethodDefinition kHandlerMethods[] = {
    {"CreateFull", "VorlaEngine.Sprite", "VorlaEngine.Texture2D,VorlaEngine.Rect,System.Single", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&CreateFull>},
    {"OnAtlasRequested", "System.Void", "System.String,System.Action`1<VorlaEngine.U2D.SpriteAtlas>",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnAtlasRequested>},
};
const DravikClassDefinition kTestClasses[] = {
    {"SpriteTests", "Handler", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kHandlerMethods},
};

DravikClass* HandlerClass()
{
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
    Outcome edge = Create(texture, RectScript{0, 0, 8, 4}, 50);
    ASSERT_EQ(nullptr, edge.exception) << edge.ExceptionMessage();
    ASSERT_NE(nullptr, edge.result);
    Sprite& sprite = *NativeOf<Sprite>(edge.result);
    EXPECT_EQ(50.0f, sprite.GetPixelsToUnits());
    EXPECT_EQ(8.0f, sprite.GetRect().width);

    Outcome beyond = Create(texture, RectScript{1, 0, 8, 4}, 50);
    EXPECT_EQ("System.ArgumentException", beyond.ExceptionClass());
    EXPECT_EQ("Could not create sprite (1.000000, 0.000000, 8.000000, 4.000000) from a 8x4 texture.", beyond.ExceptionMessage());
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
    m_Objects.push_back(&sprite);
    EXPECT_EQ(100.0f, sprite.GetPixelsToUnits());
    EXPECT_EQ(0.0f, sprite.GetBorder().x);
    EXPECT_EQ(0.0f, sprite.GetBorder().w);
    DravikClass* spriteClass = ScriptClassOf<SpriteScript>();
    EXPECT_EQ(texture, reinterpret_cast<Texture2DScript*>(Call(spriteClass, "get_texture", script).result));

    // Packed tightly: no texture rectangle.
    sprite.GetRenderData().settingsRaw = 1;
    Outcome rect = Call(spriteClass, "get_textureRect", script);
    EXPECT_EQ("VorlaEngine.VorlaException", rect.ExceptionClass());
    EXPECT_EQ("Sprite is not rectangle-packed. TextureRect is invalid.", rect.ExceptionMessage());
    sprite.GetRenderData().settingsRaw = 3;
    EXPECT_EQ(nullptr, Call(spriteClass, "get_textureRect", script).exception);
    EXPECT_TRUE(Call(spriteClass, "get_packed", script).Bool());
}

TEST(SpriteAtlasRequests, NoHandlerAnswersFalseAndHandlersShareOneCachedAction)
{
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
    EXPECT_EQ(s_Actions[0], s_Actions[1]);
    SpriteAtlasRequests().atlasRequested = nullptr;
}
