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

// What the resources file holds, for other files to refer to: the default
// font asset, and every object with the path ID it was written at.
struct WrittenResources
{
    MonoBehaviour* defaultFont = nullptr;
    std::vector<std::pair<int32_t, int64_t>> objects;   // instance ID, path ID
};

bool WriteResources(const std::string& dataFolder, SerializedFileWriter& managers, std::span<const BuiltinShaderReference> shaders,
                    WrittenResources* written = nullptr);
// The writer's references to those objects name them in the resources file.
void ReferToResources(SerializedFileWriter& writer, const WrittenResources& written);
} // namespace RichTextAssets
