#pragma once
// The rich-text assets of a built player: written to "resources.assets" in
// the data folder, each listed by its resources path in the "ResourceManager"
// the global managers' writer receives, with the objects to load before it
// (scripts first, then each asset after those it names). Starts the managed
// runtime in the builder on first use. Single-threaded.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class MonoBehaviour;
class Object;
class SerializedFileWriter;
class Shader;

namespace RichTextAssets
{
// The assemblies the player's script manager lists, in load order.
extern const char* const kRichTextAssembly;

// A shader of the built-in resources the assets' materials use.
struct BuiltinShaderReference
{
    const char* name;
    Shader* shader;
    int64_t localIdentifier;
};

// What was written, for a scene that refers to it: the file's path as the
// player opens it, each of its objects with its local identifier, and the
// font assets (named "DejaVuSans SDF" and so on).
struct WrittenResources
{
    std::string path;
    std::vector<std::pair<Object*, int64_t>> objects;
    std::vector<MonoBehaviour*> fontAssets;
};

// A text asset of another part of the player, listed by its resources path
// in the same file.
struct TextResource
{
    const char* path;
    const char* text;
};

bool WriteResources(const std::string& dataFolder, SerializedFileWriter& managers, std::span<const BuiltinShaderReference> shaders,
                    WrittenResources* written = nullptr, std::span<const TextResource> texts = {});
} // namespace RichTextAssets
