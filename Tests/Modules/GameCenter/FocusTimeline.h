#pragma once
// The player's focus changes as lines of a test's timeline.

#include "Classes/VorlaAppController.h"
#include "Platform/UIKit/UIViewController.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Transform/Transform.h"

#include <string>
#include <vector>

// One line per change; losing focus while a screen is up on the root
// controller (the sign-in screen) reads "focus false presented".
inline void RecordFocusChange(bool focused, std::vector<std::string>& timeline)
{
    uikit::UIViewController* root = VorlaGetGLViewController();
    const std::string line = focused ? "focus true"
                                     : std::string("focus false") + (root != nullptr && root->presentedViewController() != nullptr ? " presented" : "");
    if (timeline.empty() || timeline.back() != line)
        timeline.push_back(line);
}

// Every object hears the focus message: `onFocus` reads it from a transform's.
inline void ObservePlayerFocus(void (*onFocus)(void*, int, MessageData&))
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Transform>(), kPlayerFocus, onFocus, TypeOf<bool>());
}
