#pragma once
// Script assets for built files: a script object of a registered class with
// its engine object and script record, so the Tools writer stores its fields.
// Needs the managed runtime and a script manager listing the class's image.

#include "Runtime/Core/String.h"

class MonoBehaviour;
class MonoScript;
struct DravikObject;

namespace RichTextAssets
{
// The script record of a class ("Scrivo", "SCV_FontAsset", "Scrivo.dll").
MonoScript* NewScript(const char* nameSpace, const char* className, const char* assembly);
// A named scriptable object of the script's class; null (logged) when the class is unknown.
MonoBehaviour* NewScriptAsset(MonoScript& script, const char* name);
// The asset's script object, whose fields the caller fills.
DravikObject* FieldsOf(MonoBehaviour& asset);
} // namespace RichTextAssets
