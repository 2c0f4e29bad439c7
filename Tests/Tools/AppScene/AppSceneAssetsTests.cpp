// The scene writer's raw images, audio sources and the app's clips: a
// `rawimage` is a canvas renderer and a tinted raw image; `audiosource`
// hands the object and the named clip to the maker the data builder gives;
// `clip:NAME` sets a field to that clip. Unknown clips, quoted ones and
// clips of the wrong type for the field are refused with their line.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/RawImage.h"
#include "Tests/Scripts/App/AppTestSupport.h"
#include "Tools/AppScene/AppSceneWriter.h"

#include <gtest/gtest.h>

namespace
{
// Runs small scene texts through the parser and the builder, then looks at the objects made or at
// the error. Build hands the builder one named clip and a maker for audio sources that notes its
// calls in `sources`; RawImageOn searches the last build, kept in `built`. Objects of successful
// and refused builds alike gather in `made`, and TearDown destroys them from the back. A test
// makes its asset before its first Build, so the asset is destroyed after everything that may
// refer to it.
struct AppSceneAssetsTest : AppTests::AppScreenTest
{
    std::vector<Object*> made;
    appscene::BuiltScene built;
    std::vector<std::pair<std::string, Object*>> sources;   // object name, clip

    void TearDown() override
    {
        // Game objects are deactivated in a pass of their own, while their components and scripts
        // all still exist.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(*it))
                go->Deactivate();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
        AppScreenTest::TearDown();
    }

    // A texture stands for a clip: any asset the scene refers to by name.
    Texture2D* NewAsset(const char* name)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
        texture->SetName(name);
        made.push_back(texture);
        return texture;
    }

    // False with the message in `error` when parsing or building fails. A parse error leaves
    // `built` and `made` as they were.
    bool Build(const std::string& source, std::string& error, Object* clip)
    {
        std::vector<appscene::Statement> statements;
        if (!appscene::ParseSceneSource("x.scene", source, statements, error))
            return false;
        appscene::SceneFonts fonts;
        // The one clip name the scene can resolve; `clip:Click` is refused because it is not in
        // this map.
        fonts.clips["Shutter"] = clip;
        // The maker adds a canvas renderer in place of a source.
        fonts.addAudioSource = [this](GameObject& go, Object& asset) -> Vorla::Component* {
            sources.emplace_back(go.GetName(), &asset);
            UI::CanvasRenderer* renderer = static_cast<UI::CanvasRenderer*>(
                Object::Produce(TypeOf<UI::CanvasRenderer>(), TypeOf<UI::CanvasRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
            renderer->Reset();
            go.AddComponentInternal(renderer);
            return renderer;
        };
        appscene::BuiltScene scene;
        // The result is kept rather than returned at once, so that what a refused build made is
        // still collected for TearDown.
        const bool ok = appscene::BuildScene(statements, fonts, scene, error);
        made.insert(made.end(), scene.scripts.begin(), scene.scripts.end());
        // Scripts, then components, then game objects: walked from the back, the game objects go
        // first and the scripts last.
        for (Object* object : scene.objects)
            if (dynamic_pptr_cast<GameObject>(object) == nullptr)
                made.push_back(object);
        for (Object* object : scene.objects)
            if (dynamic_pptr_cast<GameObject>(object) != nullptr)
                made.push_back(object);
        built = scene;
        return ok;
    }

    // The script object of the first raw image on an object of that name, or nullptr. The class
    // name check is what makes the cast to RawImageScript valid.
    UIScripts::RawImageScript* RawImageOn(const char* name)
    {
        for (Object* object : built.objects)
            if (auto* behaviour = dynamic_pptr_cast<MonoBehaviour>(object))
                if (std::string(behaviour->GetGameObject().GetName()) == name && behaviour->GetScript()->GetScriptClassName() == "RawImage")
                    return reinterpret_cast<UIScripts::RawImageScript*>(behaviour->GetInstance());
        return nullptr;
    }
};

const char* const kScreen = "canvas Photo 50\n"
                            "object Photo/Preview 0 0 375 812\n";

TEST_F(AppSceneAssetsTest, RawImagesSourcesAndClipFieldsTakeTheNamedClip)
{
    Texture2D* clip = NewAsset("Shutter");
    std::string error;
    ASSERT_TRUE(Build(std::string(kScreen) + "rawimage Photo/Preview 1 0.5 0.25 1\naudiosource Photo clip:Shutter\n"
                                             "set Photo/Preview RawImage m_Texture clip:Shutter\n",
                      error, clip))
        << error;
    UIScripts::RawImageScript* image = RawImageOn("Preview");
    ASSERT_NE(image, nullptr);
    // Green and blue differ from each other and from the other two, so swapped channels would
    // show.
    EXPECT_EQ(image->base.base.m_Color.g, 0.5f);
    EXPECT_EQ(image->base.base.m_Color.b, 0.25f);
    // The field holds the clip's script wrapper, while the audio source maker below was given the
    // native object itself.
    EXPECT_EQ(reinterpret_cast<void*>(image->m_Texture), Scripting::ScriptingWrapperFor(clip));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].first, "Photo");
    EXPECT_EQ(sources[0].second, clip);
}

TEST_F(AppSceneAssetsTest, UnknownQuotedAndMistypedClipsAreRefusedWithTheirLine)
{
    Texture2D* clip = NewAsset("Shutter");
    const struct
    {
        const char* statement;
        const char* error;
    } cases[] = {
        {"audiosource Photo clip:Click", "x.scene line 3: no clip Click"},
        {"audiosource Photo \"clip:Shutter\"", "x.scene line 3: not a clip: clip:Shutter"},
        {"audiosource Photo Shutter", "x.scene line 3: not a clip: Shutter"},
        {"audiosource Photo", "x.scene line 3: audiosource takes 2 words, not 1"},
        {"rawimage Photo/Preview 1 1 1", "x.scene line 3: rawimage takes 5 words, not 4"},
        {"component Photo PhotoManager\nset Photo PhotoManager shutterClip clip:Click", "x.scene line 4: no clip Click"},
        {"component Photo PhotoManager\nset Photo PhotoManager shutterClip clip:Shutter",
         "x.scene line 4: clip:Shutter is not a VorlaEngine.AudioClip"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Build(std::string(kScreen) + c.statement + "\n", error, clip)) << c.statement;
        EXPECT_EQ(error, c.error) << c.statement;
    }
}
} // namespace
