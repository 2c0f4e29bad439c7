#pragma once
// A scene's shared assets open with preload data listing the objects of the
// player's other files the scene refers to, and everything those refer to in
// turn: loading reads them before the scene, scripts before the rest, so a
// script asset has its script object when a scene field meets it (met while
// the scene loads, it would come out null). Shared by the data builder and
// the whole-player tests' scene writer.

#include "Runtime/Core/String.h"

#include <cstdint>
#include <functional>
#include <span>

class Object;
class PreloadData;
class SerializedFileWriter;

namespace scenepreload
{
// Where the object with the instance ID is stored: the path of its file as
// the player opens it and its local identifier there; false when it is in
// no other file (the scene's own objects, objects never written).
using Locate = std::function<bool(int32_t instanceID, core::string& path, int64_t& localIdentifier)>;

// Appends to the preload data every object reached from the roots through
// the references of objects in memory (the roots included) that `locate`
// places in a file, scripts last (putting them first is the loader's part),
// and registers each as an external reference of the shared assets' writer.
// The number of objects listed.
size_t ListReferencedObjects(std::span<Object* const> roots, const Locate& locate, SerializedFileWriter& writer, PreloadData& preload);
} // namespace scenepreload
