/*
 * Signs the local player in through GameKit and gives the script side the player's name,
 * identifier, state and photo. Authenticate either answers at once or installs GameKit's handler,
 * which can run more than once: with a screen to show, then with the outcome. A successful sign-in
 * first loads the photo, stores it as a texture in the singleton's handle and only then queues the
 * answer, so a script that asks for the image on hearing it finds it there. The free functions
 * turn platform images into script textures and make the blank one.
 */
#include "Modules/GameCenter/GcLocalUser.h"

#include "Classes/VorlaAppController.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace GameCenter
{
GcLocalUser* GcLocalUser::s_Instance = nullptr;

namespace
{
// Set when the handler presents a sign-in screen and cleared by its next call without one, so that
// the focus taken for the screen is given back once.
bool hasEnteredDialog = false;
constexpr int kPlaceholderSide = 76;
// 4 bytes a pixel.
constexpr TextureFormat kUserImageFormat = kTexFormatARGB32;

std::shared_ptr<gamekit::GKLocalPlayer> LocalPlayer()
{
    return QueryGKLocalPlayerClass() != nullptr ? gamekit::GKLocalPlayer::localPlayer() : nullptr;
}

// A texture made from code: awake mode 4, label 51.
Texture2D* NewTexture(int width, int height, bool& initialised)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    initialised = false;
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The outcome goes out through the flag and not through the pointer: a texture whose storage
    // could not be set up is still returned, and callers can wrap it.
    initialised = texture->InitTexture(width, height, kUserImageFormat, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
    return texture;
}

// The image's PNG bytes; the stand-in's images are PNG files.
std::vector<char> PNGRepresentation(const uikit::UIImage& image)
{
    // A file that cannot be opened reads as no bytes at all, not as an error.
    std::ifstream file(image.Path(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
} // namespace

GcLocalUser* GcLocalUser::GetInstance()
{
    if (s_Instance != nullptr)
        return s_Instance;
    GcLocalUser* user = VORLA_NEW(GcLocalUser, kMemBaseObject)();
    if (s_ScriptingDomain == nullptr)
        s_ScriptingDomain = scripting_domain_get();
    s_Instance = user;
    user->m_IsAvailable = QueryGKLocalPlayerClass() != nullptr;
    return user;
}

void GcLocalUser::Authenticate()
{
    if (!m_IsAvailable)
    {
        TriggerCallback("AuthenticateCallbackWrapper", 0, CallbackValue::Text("GameCenter is not supported"));
        return;
    }
    std::shared_ptr<gamekit::GKLocalPlayer> player = gamekit::GKLocalPlayer::localPlayer();
    if (player != nullptr && player->isAuthenticated())
    {
        // Already signed in: the photo is not loaded again, so GetUserImage serves what is stored
        // or a placeholder.
        TriggerCallback("AuthenticateCallbackWrapper", 1, CallbackValue::Text(nullptr));
        return;
    }
    if (player == nullptr)
        return;
    // The player keeps its handler. A shared pointer captured in it would keep the player alive in
    // turn, and neither would ever be freed.
    std::weak_ptr<gamekit::GKLocalPlayer> weakPlayer = player;
    player->setAuthenticateHandler([weakPlayer](uikit::UIViewController* screen, gamekit::GKErrorPtr error) {
        if (screen != nullptr)
        {
            hasEnteredDialog = true;
            if (uikit::UIViewController* root = VorlaGetGLViewController())
                root->presentViewController(screen);
            SetPlayerFocus(false);
            // A screen is not a result, so the script side hears nothing yet; the outcome comes
            // with a later call of this handler.
            return;
        }
        if (hasEnteredDialog)
        {
            SetPlayerFocus(true);
            hasEnteredDialog = false;
        }
        std::shared_ptr<gamekit::GKLocalPlayer> signedIn = weakPlayer.lock();
        if (signedIn != nullptr && signedIn->isAuthenticated())
        {
            // The sign-in counts as a success whatever becomes of the photo: with an error and no
            // image, CreateUserImage supplies the placeholder.
            signedIn->loadPhotoForSize(0, [](std::shared_ptr<uikit::UIImage> photo, gamekit::GKErrorPtr photoError) {
                GcLocalUser* user = GcLocalUser::GetInstance();
                user->m_UserImage.ReleaseAndClear();
                user->m_UserImage.AcquireStrong(CreateUserImage(photo.get(), photoError.get()));
                TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 1, nullptr);
            });
            return;
        }
        TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 0, error ? error->localizedDescription.c_str() : nullptr);
    });
}

bool GcLocalUser::GetAuthenticated() const
{
    // Availability was fixed when the singleton was made, while the player's state is asked afresh
    // on each call. The getters below follow the same pattern.
    std::shared_ptr<gamekit::GKLocalPlayer> player = m_IsAvailable ? LocalPlayer() : nullptr;
    return player != nullptr && player->isAuthenticated();
}

std::string GcLocalUser::GetUserName() const
{
    std::shared_ptr<gamekit::GKLocalPlayer> player = m_IsAvailable ? LocalPlayer() : nullptr;
    return player != nullptr ? player->alias() : std::string();
}

std::string GcLocalUser::GetUserID() const
{
    std::shared_ptr<gamekit::GKLocalPlayer> player = m_IsAvailable ? LocalPlayer() : nullptr;
    return player != nullptr ? player->playerID() : std::string();
}

bool GcLocalUser::GetIsUnderage() const
{
    std::shared_ptr<gamekit::GKLocalPlayer> player = m_IsAvailable ? LocalPlayer() : nullptr;
    return player != nullptr && player->isUnderage();
}

ScriptingObjectPtr GcLocalUser::GetUserImage()
{
    // Signed out, each call makes a new placeholder and replaces even a stored photo. Signed in
    // with nothing stored, the first call stores its placeholder, and later calls return that same
    // object.
    if (GetAuthenticated() && m_UserImage.HasTarget())
        return m_UserImage.Resolve();
    ScriptingObjectPtr placeholder = CreateEmptyUserImage();
    m_UserImage.ReleaseAndClear();
    m_UserImage.AcquireStrong(placeholder);
    return placeholder;
}

bool HasEnteredSignInDialog()
{
    return hasEnteredDialog;
}

ScriptingObjectPtr GCImageToTexture2D(const uikit::UIImage* image)
{
    // The cast cuts the fraction off, so a width of 75.5 gives 75. A null image asks for a 0 x 0
    // texture, and no PNG is loaded into it.
    const int width = image != nullptr ? static_cast<int>(image->size().width) : 0;
    const int height = image != nullptr ? static_cast<int>(image->size().height) : 0;
    bool initialised = false;
    Texture2D* texture = NewTexture(width, height, initialised);
    if (texture == nullptr)
        return nullptr;
    if (initialised && image != nullptr)
    {
        const std::vector<char> png = PNGRepresentation(*image);
        LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), kLoadImageUncompressed, false);
    }
    return Scripting::ScriptingWrapperFor(texture);
}

ScriptingObjectPtr CreateEmptyUserImage()
{
    bool initialised = false;
    Texture2D* texture = NewTexture(kPlaceholderSide, kPlaceholderSide, initialised);
    return texture != nullptr ? Scripting::ScriptingWrapperFor(texture) : nullptr;
}

ScriptingObjectPtr CreateUserImage(const uikit::UIImage* image, const gamekit::GKError* error)
{
    if (error != nullptr && image == nullptr)
        return CreateEmptyUserImage();
    // A null image without an error comes this way too, and gives a 0 x 0 texture instead of the
    // 76 x 76 placeholder.
    return GCImageToTexture2D(image);
}
} // namespace GameCenter
