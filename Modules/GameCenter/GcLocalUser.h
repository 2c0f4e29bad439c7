#pragma once
// The local player as the social platform's script side sees it: sign-in
// and what GameKit says about the signed-in player. Main thread.

#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <memory>
#include <string>

namespace gamekit
{
struct GKError;
}
namespace uikit
{
class UIImage;
}

namespace GameCenter
{
class GcLocalUser
{
public:
    // Created on first use, never destroyed.
    static GcLocalUser* GetInstance();
    static GcLocalUser* s_Instance;

    // The answer is a call of AuthenticateCallbackWrapper: at once when
    // GameKit is missing or the player is signed in already, else queued.
    void Authenticate();
    bool GetAuthenticated() const;
    // "" when GameKit is missing or GameKit has none.
    std::string GetUserName() const;
    std::string GetUserID() const;
    bool GetIsUnderage() const;
    // The signed-in player's photo, else a new placeholder each call.
    ScriptingObjectPtr GetUserImage();

    // The friends, then the players with those identifiers, with their
    // photos; the delegate hears TriggerFriendsCallbackWrapper (delegate, 1)
    // or TriggerUsersCallbackWrapper (delegate), queued (GcRequests.cpp).
    void LoadFriends(ScriptingObjectPtr callback);
    static void LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback);

    bool m_IsAvailable = false;
    // The script texture object, held strongly: the singleton lives outside
    // the collected heap. Empty until an image is stored.
    ScriptingGCHandle m_UserImage;
};

// The sign-in screen is up and no final result has followed yet.
bool HasEnteredSignInDialog();

// The image as a script texture (its size in points, 4 bytes a pixel, the
// PNG loaded into it); the wrapper also when creation or loading failed.
ScriptingObjectPtr GCImageToTexture2D(const uikit::UIImage* image);
// A 76 x 76 texture with nothing loaded.
ScriptingObjectPtr CreateEmptyUserImage();
// With an error: the image's texture when there is one, else the
// placeholder; without: always the conversion of what was given.
ScriptingObjectPtr CreateUserImage(const uikit::UIImage* image, const gamekit::GKError* error);
} // namespace GameCenter
