/*
 * Declares the tree of records for a stored shader and moves it to and from the file. Each record
 * has one Transfer that serves both directions, so the order of its calls fixes the layout, and
 * branches on the transfer type handle the work that belongs to one direction only. Property names
 * and tags are ids in memory but text in the file, converted as they pass through. A pass also
 * rebuilds its name table before writing and uses it to restore names once its programs are read.
 */
#pragma once
// The parsed form a stored shader carries: properties, sub-shaders, passes
// with their render state, tags and compiled program variants. The stored
// field names and their order are the file format. Loading thread or main
// thread; records are owned by one shader.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cstdio>
#include <map>

namespace Lumaq
{
// Stored as the name's text; "<noninit>" stands for no name.
template<class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& name, const char* field)
{
    // The text is a local go-between: it is filled from the name unless the transfer is a read,
    // and turned back into a name only on a read.
    core::string text;
    if constexpr (!TransferFunction::IsReading())
        text = name.IsValid() ? name.GetName() : "<noninit>";
    transfer.Transfer(text, field);
    if constexpr (TransferFunction::IsReading())
    {
        // Empty text and the marker both reset the name to the default one, so a name held before
        // the read does not survive.
        if (text.empty() || text == "<noninit>")
            name = FastPropertyName();
        else
            name.Init(text.c_str());
    }
}

// Tag names mapped to tag values, both held as ids. The ids never reach the file; Transfer swaps
// them for their texts.
struct SerializedTagMap
{
    DECLARE_SERIALIZE(SerializedTagMap)
    typedef std::map<ShaderTagID, ShaderTagID> TagMap;
    TagMap tags;
};

// A number paired with an optional property name. Both are stored whether or not the name is
// valid.
struct SerializedShaderFloatValue
{
    DECLARE_SERIALIZE(SerializedShaderFloatValue)
    SerializedShaderFloatValue() = default;
    // Explicit, so a bare float does not turn into one of these by accident, while the braced
    // defaults in the state records still work.
    explicit SerializedShaderFloatValue(float value) : val(value) {}
    float val = 0;
    FastPropertyName name;
};

// Each component carries a property name of its own, in addition to the one for the whole vector.
struct SerializedShaderVectorValue
{
    DECLARE_SERIALIZE(SerializedShaderVectorValue)
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;
};

// The defaults apply to a new record and stay in place for whatever a read does not fill in. A
// column mask of 15 has its four low bits set.
struct SerializedShaderRTBlendState
{
    DECLARE_SERIALIZE(SerializedShaderRTBlendState)
    SerializedShaderFloatValue srcBlend{1}, destBlend{0}, srcBlendAlpha{1}, destBlendAlpha{0};
    SerializedShaderFloatValue blendOp{0}, blendOpAlpha{0}, colMask{15};
};

struct SerializedStencilOp
{
    DECLARE_SERIALIZE(SerializedStencilOp)
    SerializedShaderFloatValue pass, fail, zFail, comp;
};

struct SerializedShaderState
{
    DECLARE_SERIALIZE(SerializedShaderState)
    core::string m_Name;
    // One blend state per slot, stored as eight separately named fields; slot 0 also receives the
    // single state of a version 1 record.
    SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    // Unlike most of the fields above, this and the numbers below are plain values and cannot
    // carry a property name.
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
};

struct SerializedProgram
{
    DECLARE_SERIALIZE(SerializedProgram)
    dynamic_array<SerializedSubProgram> m_SubPrograms;
};

// One pass with its state and programs. Names inside the programs are tied to m_NameIndices by
// index, so the table, the mask and the programs belong together: changing one alone can leave
// indices that no longer match.
struct SerializedPass
{
    DECLARE_SERIALIZE(SerializedPass)
    enum { kStageCount = 6 };

    // Restores parameter names and keyword sets from the name table; after reading.
    void ReconstructNamesFromTable();
    // Rebuilds the name table, name indices and keyword indices; before writing.
    void CreateNamesTable();

    // Derived data on the writing side: CreateNamesTable clears and refills it, so edits made by
    // hand are lost at the next write.
    std::map<core::string, int32_t> m_NameIndices;
    int32_t m_Type = 0;
    SerializedShaderState m_State;
    // Bit n stands for m_Programs[n]. A mask of 6 (binary 110) selects slots 1 and 2, stored as
    // progVertex and progFragment. The name table functions skip slots whose bit is clear.
    uint32_t m_ProgramMask = 0;
    // Indexed by shader stage; slot 0 is never stored.
    SerializedProgram m_Programs[kStageCount];
    bool m_HasInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;
};

struct SerializedSubShader
{
    DECLARE_SERIALIZE(SerializedSubShader)
    dynamic_array<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
};

// The serialize macro is given SerializedTextureProperty, which differs from the C++ name of the
// struct; keep the two apart when renaming.
struct SerializedTexturePropertyRecord
{
    DECLARE_SERIALIZE(SerializedTextureProperty)
    core::string m_DefaultName;
    int32_t m_TexDim = 1;
};

// Holds a numeric default and a texture default side by side. Both are transferred whatever m_Type
// says, so the layout does not depend on the type.
struct SerializedProperty
{
    DECLARE_SERIALIZE(SerializedProperty)
    core::string m_Name;
    core::string m_Description;
    dynamic_array<core::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTexturePropertyRecord m_DefTexture;
};

struct SerializedProperties
{
    DECLARE_SERIALIZE(SerializedProperties)
    dynamic_array<SerializedProperty> m_Props;
};

struct SerializedShaderDependency
{
    DECLARE_SERIALIZE(SerializedShaderDependency)
    core::string from;
    core::string to;
};

struct SerializedShader
{
    DECLARE_SERIALIZE(SerializedShader)
    SerializedProperties m_PropInfo;
    dynamic_array<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    dynamic_array<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;
};

template<class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    // Keyed by text, so the written order follows the tag names and not the ids, whose order may
    // differ.
    std::map<core::string, core::string> texts;
    if constexpr (!TransferFunction::IsReading())
    {
        for (const auto& entry : tags)
            texts[shadertag::GetShaderTagName(entry.first)] = shadertag::GetShaderTagName(entry.second);
    }
    // A stored record without "tags" leaves the text map empty: nothing changes.
    transfer.Transfer(texts, "tags");
    if constexpr (TransferFunction::IsReading())
    {
        // Entries are merged in: a tag that is already present gets the stored value, and tags not
        // in the file stay. Start with an empty map to get exactly the stored set.
        for (const auto& entry : texts)
            tags[shadertag::GetShaderTagID(entry.first)] = shadertag::GetShaderTagID(entry.second);
    }
}

template<class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name, "name");
}

template<class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name, "name");
}

template<class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template<class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

template<class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    // Version 2 stores eight blend states; the old-version branch below handles records from
    // version 1.
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    char field[16];
    for (int i = 0; i < 8; ++i)
    {
        // Gives the names rtBlend0 to rtBlend7. Each takes 8 characters and the terminator, 9 of
        // the 16 bytes. The names are part of the format.
        std::snprintf(field, sizeof(field), "rtBlend%d", i);
        transfer.Transfer(rtBlend[i], field);
    }
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // Pads after the bool so that the next field starts aligned. The padding is part of the
    // layout, so reading and writing must both pass here.
    transfer.Align();
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // Version 1 kept one blend state in the state record itself.
        if (transfer.IsOldVersion(1))
        {
            // The seven loose fields go into slot 0, and slots 1 to 7 get nothing from this
            // branch. Only the safe binary read compiles it; other transfers work with the current
            // layout alone.
            SerializedShaderRTBlendState& target = rtBlend[0];
            transfer.Transfer(target.srcBlend, "srcBlend");
            transfer.Transfer(target.destBlend, "destBlend");
            transfer.Transfer(target.srcBlendAlpha, "srcBlendAlpha");
            transfer.Transfer(target.destBlendAlpha, "destBlendAlpha");
            transfer.Transfer(target.blendOp, "blendOp");
            transfer.Transfer(target.blendOpAlpha, "blendOpAlpha");
            transfer.Transfer(target.colMask, "colMask");
            // An old record described a single blend state, so the separate-blend flag is forced
            // off whatever it held before.
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

// A thin wrapper around the variant list; it adds a level of its own to the stored layout, so it
// cannot be folded into the pass without changing the format.
template<class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SubPrograms, "m_SubPrograms");
}

template<class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Must come before the first transfer: the table is written first, and the indices inside the
    // programs that follow have to refer to it.
    if constexpr (TransferFunction::IsWriting())
        CreateNamesTable();
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // All five slots are transferred whatever the mask says, so a stage without programs still
    // takes up its place in the file.
    transfer.Transfer(m_Programs[1], "progVertex");
    transfer.Transfer(m_Programs[2], "progFragment");
    transfer.Transfer(m_Programs[3], "progGeometry");
    transfer.Transfer(m_Programs[4], "progHull");
    transfer.Transfer(m_Programs[5], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
    // Must follow the table, the mask and the programs, since it needs all three. Before this call
    // the records have indices, but their names and keyword sets are not yet restored.
    if constexpr (TransferFunction::IsReading())
        ReconstructNamesFromTable();
}

template<class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Passes, "m_Passes");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template<class TransferFunction>
void SerializedTexturePropertyRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template<class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Description, "m_Description");
    transfer.Transfer(m_Attributes, "m_Attributes");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    // The four floats are stored as separate fields whose names include the brackets, not as one
    // array, so a loop here would have to produce exactly these names.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template<class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Props, "m_Props");
}

template<class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template<class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    transfer.Transfer(m_SubShaders, "m_SubShaders");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    // Pads after the closing bool, so that whatever is stored next starts aligned.
    transfer.Align();
}
} // namespace Lumaq
