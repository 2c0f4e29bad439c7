// The GUI tests draw real textures: the real texture classes take the place
// of the player tests' stand-ins in this executable.
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

namespace
{
void (*s_OtherRealClasses)() = nullptr;

void RegisterRealTextureClasses()
{
    if (s_OtherRealClasses != nullptr)
        s_OtherRealClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(27) == nullptr)
        RegisterClass_Texture();
    if (TypeManager::Get().FindTypeByPersistentTypeID(28) == nullptr)
        RegisterClass_Texture2D();
}

[[maybe_unused]] const bool s_Installed = [] {
    s_OtherRealClasses = g_RegisterRealPlayerTestClasses;
    g_RegisterRealPlayerTestClasses = &RegisterRealTextureClasses;
    return true;
}();
} // namespace
