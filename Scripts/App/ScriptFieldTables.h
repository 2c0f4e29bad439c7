#pragma once
// Script classes' fields as data: each field is its name, its byte offset in
// the class's struct and its kind (managed type and visibility). A run of
// fields kept in one pointer-array member comes from a column of a table of
// names, one line a row, so a row added to that table is a field of every
// class built from it. The definitions are made from the parts in one loop,
// at compile time.

#include "Platform/ManagedRuntime/DravikMetadata.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace App
{
struct FieldKind
{
    const char* type;
    uint32_t flags = kDravikFieldPublic;
};

struct ScriptField
{
    const char* name;
    size_t offset;
    FieldKind kind;
};

// Fields one by one, in order.
template <size_t N>
constexpr std::array<ScriptField, N> Fields(const ScriptField (&fields)[N])
{
    return std::to_array(fields);
}

// Element i of the pointer array at offset, named by column Name of row i;
// the kind is the same for all, or read from column Type of each row.
template <auto Name, class Row, size_t N>
constexpr std::array<ScriptField, N> ColumnFields(const Row (&rows)[N], size_t offset, FieldKind kind)
{
    std::array<ScriptField, N> fields{};
    for (size_t i = 0; i < N; ++i)
        fields[i] = {rows[i].*Name, offset + i * sizeof(void*), kind};
    return fields;
}
template <auto Name, auto Type, class Row, size_t N>
constexpr std::array<ScriptField, N> ColumnFields(const Row (&rows)[N], size_t offset, uint32_t flags)
{
    std::array<ScriptField, N> fields{};
    for (size_t i = 0; i < N; ++i)
        fields[i] = {rows[i].*Name, offset + i * sizeof(void*), {rows[i].*Type, flags}};
    return fields;
}

// Element i of the pointer array at offset, named names[i].
template <size_t N>
constexpr std::array<ScriptField, N> ArrayFields(const char* const (&names)[N], size_t offset, FieldKind kind)
{
    std::array<ScriptField, N> fields{};
    for (size_t i = 0; i < N; ++i)
        fields[i] = {names[i], offset + i * sizeof(void*), kind};
    return fields;
}

// One field a row of a table that holds each field's own offset.
template <auto Name, auto Offset, class Row, size_t N>
constexpr std::array<ScriptField, N> TableFields(const Row (&rows)[N], FieldKind kind)
{
    std::array<ScriptField, N> fields{};
    for (size_t i = 0; i < N; ++i)
        fields[i] = {rows[i].*Name, rows[i].*Offset, kind};
    return fields;
}

// The parts' fields in order.
template <size_t... N>
constexpr std::array<ScriptField, (N + ...)> JoinFields(const std::array<ScriptField, N>&... parts)
{
    std::array<ScriptField, (N + ...)> fields{};
    size_t at = 0;
    (
        [&] {
            for (const ScriptField& field : parts)
                fields[at++] = field;
        }(),
        ...);
    return fields;
}

// The class's field definitions: the parts' fields in order.
template <size_t... N>
constexpr std::array<DravikFieldDefinition, (N + ...)> FieldDefinitions(const std::array<ScriptField, N>&... parts)
{
    std::array<DravikFieldDefinition, (N + ...)> definitions{};
    size_t at = 0;
    for (const ScriptField& field : JoinFields(parts...))
        definitions[at++] = {field.name, field.kind.type, static_cast<uint32_t>(field.offset), field.kind.flags};
    return definitions;
}
} // namespace App
