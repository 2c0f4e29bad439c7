// The GUI tests draw real textures and text: the real texture and font
// classes take the place of the player tests' stand-ins in this executable,
// and the GUI element classes join them.
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

TestGUIElement::TestGUIElement(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestGUIElement::~TestGUIElement()
{
}

std::vector<TestGUIElement::Draw> TestGUIElement::s_Drawn;

void TestGUIElement::DrawElement(const Rectf& cameraRect, ShaderPassContext&)
{
    s_Drawn.push_back(Draw{GetInstanceID(), GetGfxDevice().GetSRGBWrite(), cameraRect});
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestGUIElement, 90331, "", kNoClassCallbacks)
void RegisterClass_TestGUIElement();

namespace
{
void (*s_OtherRealClasses)() = nullptr;

void RegisterRealGUIClasses()
{
    if (s_OtherRealClasses != nullptr)
        s_OtherRealClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(27) == nullptr)
        RegisterClass_Texture();
    if (TypeManager::Get().FindTypeByPersistentTypeID(28) == nullptr)
        RegisterClass_Texture2D();
    if (TypeManager::Get().FindTypeByPersistentTypeID(128) == nullptr)
        TextRendering::RegisterClass_Font();
    // The clip stack sizes its projection by the active render texture.
    if (TypeManager::Get().FindTypeByPersistentTypeID(84) == nullptr)
        RegisterClass_RenderTexture();
    if (TypeManager::Get().FindTypeByPersistentTypeID(133) == nullptr)
        RegisterClass_GUIElement();
    if (TypeManager::Get().FindTypeByPersistentTypeID(92) == nullptr)
        RegisterClass_GUILayer();
    RegisterClass_TestGUIElement();
}

[[maybe_unused]] const bool s_Installed = [] {
    s_OtherRealClasses = g_RegisterRealPlayerTestClasses;
    g_RegisterRealPlayerTestClasses = &RegisterRealGUIClasses;
    return true;
}();
} // namespace
