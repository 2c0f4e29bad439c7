#pragma once
// The app's first scene from its text sources: the statements of every
// source (SceneSource.h), made into game objects, canvases, graphics and
// script components whose fields and stored calls name each other by path,
// then handed to a serialized-file writer. Needs the managed runtime, the
// UI and app script classes and a script manager listing their images.
// Single-threaded.
//
// Statements (paths are names joined by '/', from a root):
//   canvas NAME ORDER             an overlay canvas root sorted at ORDER, scaled
//                                 from 375 x 812 points, with a raycaster
//   plain NAME                    a root with a plain transform
//   object PATH X Y W H           a child rect at (X, Y) points from its
//                                 parent's centre (y up), W by H
//   stretch PATH                  the rect fills its parent
//   anchors PATH MINX MINY MAXX MAXY PX PY
//                                 the rect's anchors and pivot (fractions of
//                                 its parent and of itself); its position and
//                                 size stay, now from those anchors
//   hidden PATH                   stored inactive
//   image PATH R G B A            a canvas image of that colour
//   text PATH SIZE ALIGN R G B A "TEXT"
//                                 a canvas text in the built-in font, markup off
//   richtext PATH SIZE ALIGN R G B A "TEXT" [markup] [font "NAME"]
//                                 a canvas rich text (ScrivaneUGUI), wrapping,
//                                 ALIGN as for text; markup (tags and
//                                 escapes) off unless a word after the text
//                                 is markup; with font, it stores a reference
//                                 to the built rich-text font asset of that
//                                 name (e.g. "DejaVuSans SDF", in the
//                                 resources file), else it takes the
//                                 rich-text settings' default font when it
//                                 wakes; either way the font's material then
//                                 (an unknown name is refused)
//   button PATH X Y W H R G B A "LABEL"
//                                 an object with an image of that colour, a
//                                 button and a white label filling it
//   component PATH CLASS          a script component of an app or UI class
//   rawimage PATH R G B A         a canvas raw image tinted that colour, no texture
//   audiosource PATH clip:NAME    an audio source holding the app's clip of that
//                                 name, not playing on awake
//   set PATH CLASS FIELD VALUE... a field (dotted through objects) of the
//                                 component: numbers, true/false, "text",
//                                 null, @PATH (a game object), @PATH:CLASS (a
//                                 component), clip:NAME (the app's audio clip
//                                 of that name); several values fill an array
//                                 or a struct of floats
//   call PATH @TARGET METHOD [ARGUMENT]
//                                 a stored call on the click of the button
//                                 at PATH; ARGUMENT is int N, bool B, float F,
//                                 "TEXT" or event (the event's own arguments)
//   on PATH CLASS EVENT @TARGET METHOD [ARGUMENT]
//                                 a stored call on the event in the field
//                                 EVENT of the component (e.g. InputField
//                                 m_OnEndEdit, Toggle onValueChanged)
// A stored call whose method the event would not find (name, or arguments
// of the form given) is refused.

#include "Tools/AppScene/SceneSource.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class GameObject;
class MonoBehaviour;
class Object;
namespace Vorla
{
class Component;
}
namespace TextRendering
{
class Font;
}

namespace appscene
{
struct BuiltScene
{
    std::vector<Object*> scripts;   // written first: loading a behaviour looks its script up
    std::vector<Object*> objects;
};

// The fonts the texts draw with, kept in other files: the built-in font of
// legacy texts, in the built-in resources, and the rich-text font assets a
// rich text's font word names by their names. (Rich texts without one take
// the rich-text settings' default font when they wake.)
// The app's audio clips by name, and the maker of the audio sources that
// play them (the audio module is the data builder's, not the scene's).
struct SceneFonts
{
    TextRendering::Font* builtin = nullptr;
    std::vector<MonoBehaviour*> richText;
    std::map<std::string, Object*> clips;
    // Adds a source holding the clip to the object; its component, or null.
    std::function<Vorla::Component*(GameObject&, Object& clip)> addAudioSource;
};

// Makes the scene; false with "<file> line N: <why>" (nothing is written).
// Legacy texts without the built-in font are refused.
bool BuildScene(const std::vector<Statement>& statements, const SceneFonts& fonts, BuiltScene& scene, std::string& error);
} // namespace appscene
