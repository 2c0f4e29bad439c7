#pragma once
// The built-in game skin, "GameSkin/GameSkin.guiskin": a GUISkin script
// asset whose styles draw the "GameSkin/*.png" images and write with the
// built-in font. Its styles are stored through the script fields' transfer.

#include <cstdint>
#include <map>

class MonoBehaviour;
class MonoScript;
class Texture2D;
namespace TextRendering
{
class Font;
}

constexpr int64_t kGameSkinIdentifier = 11000;
constexpr int64_t kGUISkinScriptIdentifier = 12001;

// The skin's script and the skin, to be stored in this order; the images by
// their local identifiers. Starts the GUI module's script side, which the
// skin's fields need until the file is written. Null members, with a
// message, when the skin cannot be made.
struct GameSkin
{
    MonoScript* script = nullptr;
    MonoBehaviour* skin = nullptr;
};
GameSkin MakeGameSkin(const std::map<int64_t, Texture2D*>& images, TextRendering::Font* font);
