#pragma once
// The rich-text assets of a built player: written to "resources.assets" in
// the data folder, each listed by its resources path in the "ResourceManager"
// the global managers' writer receives, with the objects to load before it
// (scripts first, then each asset after those it names). Starts the managed
// runtime in the builder on first use. Single-threaded.

#include <string>

class SerializedFileWriter;

namespace RichTextAssets
{
// The assemblies the player's script manager lists, in load order.
extern const char* const kRichTextAssembly;

bool WriteResources(const std::string& dataFolder, SerializedFileWriter& managers);
} // namespace RichTextAssets
