#pragma once
// A material's stored property values: texture environments, floats and
// four-component values (colours and vectors alike), each map ordered by
// property-name id. Stored with the name texts as keys, in text order.
// Main thread.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>

class ShaderPropertySheet;
class Texture;

// A reference to a texture by instance ID, stored as "PPtr<Texture>" (the
// texture classes live above this library).
struct SavedTextureReference
{
    int32_t instanceID = 0;

    // The texture object, or null when the reference does not resolve.
    const Texture* Resolve() const;
};

class VorlaPropertySheet
{
public:
    DECLARE_SERIALIZE(VorlaPropertySheet)

    struct VorlaTexEnv
    {
        DECLARE_SERIALIZE(VorlaTexEnv)
        Vector2f m_Scale{1.0f, 1.0f};
        Vector2f m_Offset{0.0f, 0.0f};
        SavedTextureReference m_Texture;
    };

    typedef std::map<Lumaq::FastPropertyName, VorlaTexEnv> TexEnvMap;
    typedef std::map<Lumaq::FastPropertyName, float> FloatMap;
    typedef std::map<Lumaq::FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Adds every float, non-companion vector and texture of a shader's
    // default sheet that the maps lack; true when anything was added.
    bool AddNewLumaqProps(const ShaderPropertySheet& defaults);
    // Writes the saved values that the live sheet declares, kinds matching.
    void AssignDefinedPropertiesTo(ShaderPropertySheet& live) const;
    // Copies in the other sheet's entries whose names this one lacks.
    void AddNewSerializedProps(const VorlaPropertySheet& other);
    void Clear();
};

// The entries of a map in byte-wise name-text order.
void VorlaPropertySheet_MakeSortedTexEnvs(const VorlaPropertySheet::TexEnvMap& map,
                                          dynamic_array<std::pair<Lumaq::FastPropertyName, VorlaPropertySheet::VorlaTexEnv>>& out);
void VorlaPropertySheet_MakeSortedFloats(const VorlaPropertySheet::FloatMap& map,
                                         dynamic_array<std::pair<Lumaq::FastPropertyName, float>>& out);
void VorlaPropertySheet_MakeSortedColors(const VorlaPropertySheet::ColorMap& map,
                                         dynamic_array<std::pair<Lumaq::FastPropertyName, ColorRGBAf>>& out);
