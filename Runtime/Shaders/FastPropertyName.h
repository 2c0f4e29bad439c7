#pragma once
// Shader property names: one process-wide registry gives each distinct name
// text one 32-bit id for the life of the process. Names of the device's
// built-in values carry their built-in index under a tag in the top bits.
// Any thread once the registry exists; names initialised before that (static
// objects) are queued and get their ids, in construction order, when the
// registry starts.

#include <cstdint>

namespace Lumaq
{
struct FastPropertyName
{
    // -1: no name ("<noninit>").
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Before the registry exists the text is only queued: it must outlive
    // the start-up (a string constant).
    void Init(const char* name);
    // -1 when no registered name has the hash.
    void InitBy28BitHash(uint32_t hash);
    // Valid while the registry lives.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    // A built-in vector, matrix or texture of the device.
    bool IsBuiltin() const { return index != -1 && (index & 0xC0000000) != 0; }
    bool IsBuiltinVector() const { return index != -1 && (index & 0xC0000000) == 0x40000000; }
    bool IsBuiltinMatrix() const { return index != -1 && (uint32_t(index) & 0xC0000000u) == 0x80000000u; }
    bool IsBuiltinTexture() const { return index != -1 && (uint32_t(index) & 0xC0000000u) == 0xC0000000u; }
    int32_t BuiltinIndex() const { return index & 0x3FFFFFFF; }

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }
};

// CRC-32 of the text's bytes, masked to 28 bits.
uint32_t GenerateFastPropertyName28BitHash(const char* name);

namespace CommonPropertyNames
{
// Ordered start-up, order 0: the built-in name tables, the registry, the
// empty name (id 0), then the queued names.
void StaticInitialize(void* = nullptr);
void StaticCleanup(void* = nullptr);
} // namespace CommonPropertyNames

// Whether the registry exists (tests and start-up checks).
bool IsPropertyNameRegistryInitialized();
} // namespace Lumaq
