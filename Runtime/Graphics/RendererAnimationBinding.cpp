/*
 * Turns animation curve paths into 32-bit attributes and uses these to read and write a renderer's
 * material slots, material properties and receive-shadows flag. A path is first generated into an
 * attribute and then bound, which for a material property swaps the name's hash for its index. The
 * bound number then travels inside BoundCurve::valueAddress to the later get and set calls. The
 * two binding classes are thin adapters from the IAnimationBinding interface to the free
 * functions. Property writes go to the renderer's own sheet, while reads fall back from that sheet
 * to the materials.
 */
#include "Runtime/Graphics/RendererAnimationBinding.h"

#include "Runtime/Core/Modules/GenericPropertyBinding.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdlib>
#include <cstring>

namespace RendererAnimationBinding
{
namespace
{
constexpr char kSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kPropertyPrefix[] = "material.";

bool StartsWith(const core::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && std::memcmp(text.c_str(), prefix, length) == 0;
}

// The name is registered so that binding finds it again from its hash.
uint32_t RegisterAndHash(const core::string& name)
{
    Lumaq::FastPropertyName property;
    property.Init(name.c_str());
    return Lumaq::GenerateFastPropertyName28BitHash(name.c_str());
}
} // namespace

bool GenerateMaterialSlotBinding(const core::string& path, bool isPPtrCurve, uint32_t& attribute)
{
    if (!isPPtrCurve || !StartsWith(path, kSlotPrefix))
        return false;
    const char* digits = path.c_str() + std::strlen(kSlotPrefix);
    // strtol stops at the bracket by itself, so an unterminated path has to be refused here. For
    // "m_Materials.Array.data[2]" the digits start at "2]" and the attribute becomes 2.
    if (std::strchr(digits, ']') == nullptr)
        return false;
    const long index = std::strtol(digits, nullptr, 10);
    if (index == -1)
        return false;
    attribute = uint32_t(index);
    return true;
}

int32_t GetMaterialSlotValue(const Renderer& renderer, uint32_t attribute)
{
    // The comparison is done in 64 bits because a large attribute cast to int would turn negative
    // and pass as an existing slot. The slot count can also shrink after binding, so the check is
    // made on each access.
    if (int64_t(attribute) >= renderer.GetMaterialCount())
        return 0;
    return renderer.GetMaterial(int(attribute)).GetInstanceID();
}

void SetMaterialSlotValue(Renderer& renderer, uint32_t attribute, int32_t materialInstanceID)
{
    if (int64_t(attribute) >= renderer.GetMaterialCount())
        return;
    renderer.SetMaterial(PPtr<Material>(materialInstanceID), int(attribute));
}

bool GenerateMaterialPropertyBinding(const core::string& path, bool isPPtrCurve, uint32_t& attribute)
{
    // Material properties are plain numbers, so object-reference curves are turned away; the slot
    // binding makes the opposite choice.
    if (isPPtrCurve || !StartsWith(path, kPropertyPrefix))
        return false;
    const core::string part(path.c_str() + std::strlen(kPropertyPrefix));
    const char* dot = std::strchr(part.c_str(), '.');
    if (dot == nullptr)
    {
        // Without a dot the whole rest of the path is the name. "material._Cutoff" gives
        // 0x80000000 | hash, with the component bits left at 0. The enum's uint32_t base keeps the
        // shift by 30 unsigned.
        attribute = (kMaterialPropertyFloat << 30) | RegisterAndHash(part);
        return true;
    }
    const size_t dotAt = size_t(dot - part.c_str());
    // Exactly one character may follow the first dot. In "_Color.g" the dot is at 6 and the size
    // is 8, so it passes; a longer suffix or a second dot fails.
    if (dotAt + 2 != part.size())
        return false;
    uint32_t kind = kMaterialPropertyVector, component = 0;
    // The letter picks the kind as well as the component: r, g, b, a mean a color, while x, y, z,
    // w keep the vector default set above.
    switch (part[dotAt + 1])
    {
        case 'r': kind = kMaterialPropertyColor; component = 0; break;
        case 'g': kind = kMaterialPropertyColor; component = 1; break;
        case 'b': kind = kMaterialPropertyColor; component = 2; break;
        case 'a': kind = kMaterialPropertyColor; component = 3; break;
        case 'x': component = 0; break;
        case 'y': component = 1; break;
        case 'z': component = 2; break;
        case 'w': component = 3; break;
        default: return false;
    }
    const core::string name(part.c_str(), dotAt);
    // For "material._Color.g" the kind is 1 and the component 1, so the attribute is 0x50000000 |
    // hash of "_Color". The suffix is cut off first because the shader property is registered
    // without it.
    attribute = (kind << 30) | (component << 28) | RegisterAndHash(name);
    return true;
}

uint32_t BindMaterialProperty(uint32_t generated)
{
    Lumaq::FastPropertyName name;
    name.InitBy28BitHash(MaterialPropertyNameOf(generated));
    // The top four bits, kind and component, pass through unchanged. A name index of -1 is stored
    // as 0x0FFFFFFF, which NameOf turns back into -1.
    return (generated & 0xF0000000u) | (uint32_t(name.index) & 0x0FFFFFFFu);
}

namespace
{
const Lumaq::FastPropertyName& EmissionColorName()
{
    // Built on the first call and kept, so that later writes compare two indices instead of
    // looking the string up again.
    static const Lumaq::FastPropertyName name("_EmissionColor");
    return name;
}

Lumaq::FastPropertyName NameOf(uint32_t bound)
{
    Lumaq::FastPropertyName name;
    const uint32_t index = MaterialPropertyNameOf(bound);
    // Masking to 28 bits lost the sign of -1, so the all-ones pattern is mapped back by hand.
    name.index = index == 0x0FFFFFFFu ? -1 : int32_t(index);
    return name;
}
} // namespace

void SetMaterialPropertyValue(Renderer& renderer, uint32_t bound, float value)
{
    // A null sheet ends the write, and the materials are left untouched in every case.
    ShaderPropertySheet* sheet = renderer.GetCustomPropertiesRememberToUpdateHash();
    if (sheet == nullptr)
        return;
    const Lumaq::FastPropertyName name = NameOf(bound);
    const int component = MaterialPropertyComponentOf(bound);
    // Vector and color writes change one component of the four and differ just in the last
    // argument, which marks the value as a color. Kind 3 has no enumerator and writes nothing.
    switch (MaterialPropertyKindOf(bound))
    {
        case kMaterialPropertyVector:
            sheet->SetVectorIndexed(name, component, value, Vector4f(0, 0, 0, 0), false);
            break;
        case kMaterialPropertyColor:
            sheet->SetVectorIndexed(name, component, value, Vector4f(0, 0, 0, 0), true);
            break;
        case kMaterialPropertyFloat:
            sheet->SetFloat(name, value);
            break;
        default:
            break;
    }
    // The sheet was fetched through the accessor that leaves the hash to the caller, so it is
    // recomputed after the write and before the early returns below.
    sheet->ComputeHash();
    // Colour curves are applied r, g, b, a in turn: blue is the last colour
    // channel, so the realtime GI gets the new colour once.
    if (MaterialPropertyComponentOf(bound) != 2 || name.index != EmissionColorName().index ||
        renderer.GetRendererData().realtimeLightmapIndex > 0xFFFD)
        return;
    // The whole color is read back from the sheet, since this call received a single channel and
    // the others were written by earlier calls.
    IEnlighten* enlighten = GetIEnlighten();
    const int index = sheet->FindVectorPropertyIndex(name);
    if (enlighten == nullptr || index < 0)
        return;
    const Vector4f color = sheet->GetVectorValueInsRGBSpace(index);
    enlighten->FastUpdateEmissive(&renderer, ColorRGBAf(color.x, color.y, color.z, color.w));
}

float GetMaterialPropertyValue(Renderer& renderer, uint32_t bound)
{
    const Lumaq::FastPropertyName name = NameOf(bound);
    const uint32_t kind = MaterialPropertyKindOf(bound);
    const int component = MaterialPropertyComponentOf(bound);
    // A value in the renderer's own sheet wins over the materials. If the sheet lacks the
    // property, the search goes on below.
    if (const ShaderPropertySheet* sheet = renderer.GetCustomProperties())
    {
        if (kind == kMaterialPropertyVector || kind == kMaterialPropertyColor)
        {
            const int index = sheet->FindVectorPropertyIndex(name);
            if (index >= 0)
                return sheet->GetVectorValueInsRGBSpace(index)[component];
        }
        else if (kind == kMaterialPropertyFloat)
        {
            const int index = sheet->FindFloatPropertyIndex(name);
            if (index >= 0)
                return sheet->GetFloatValueInsRGBSpace(index);
        }
    }
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        // A slot may be empty or its material not resolve, so null is skipped. The first material
        // that has the property decides the result, whatever later slots hold.
        Material* material = dynamic_instanceID_cast<Material>(renderer.GetMaterial(i).GetInstanceID());
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (kind == kMaterialPropertyVector || kind == kMaterialPropertyColor)
        {
            const ColorRGBAf color = material->GetColor(name);
            // Indexes the color as four floats in a row from r, so component 2 reads b. Vector
            // properties take the same route, with x, y, z, w in the places of r, g, b, a.
            return (&color.r)[component];
        }
        if (kind == kMaterialPropertyFloat)
            return material->GetFloat(name);
    }
    // Reached when neither the sheet nor a material supplies the property, or when the kind is 3.
    return 0.0f;
}

void SetReceiveShadowsValue(Renderer& renderer, float value)
{
    // The flag is animated as a float, so a curve value of 0.5 turns it on and reads back as 1.0,
    // while 0.0005 turns it off.
    renderer.SetReceiveShadows(value < -0.001f || value > 0.001f);
}

float GetReceiveShadowsValue(const Renderer& renderer)
{
    return renderer.GetReceiveShadows() ? 1.0f : 0.0f;
}
} // namespace RendererAnimationBinding

namespace
{
using VorlaEngine::Animation::BoundCurve;

uint32_t StoredAttribute(const BoundCurve& bound)
{
    // valueAddress carries the attribute number itself and must not be dereferenced. BindValue
    // widens the 32 bits to pointer size, and this cast takes them back unchanged.
    return uint32_t(reinterpret_cast<uintptr_t>(bound.valueAddress));
}

Renderer& BoundRenderer(const BoundCurve& bound)
{
    // The unchecked cast relies on the bindings being registered for Renderer, so the bound object
    // has to be one.
    return *static_cast<Renderer*>(bound.boundObject);
}

// Object-reference curves on "m_Materials.Array.data[slot]": the curve keeps the slot.
class MaterialSlotBinding : public IAnimationBinding
{
public:
    // The float side is inert, because BindValue refuses float curves for this binding.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override
    {
        RendererAnimationBinding::SetMaterialSlotValue(BoundRenderer(bound), StoredAttribute(bound), instanceID);
    }
    int32_t GetPPtrValue(const BoundCurve& bound) const override
    {
        return RendererAnimationBinding::GetMaterialSlotValue(BoundRenderer(bound), StoredAttribute(bound));
    }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, uint32_t& outAttribute) const override
    {
        return RendererAnimationBinding::GenerateMaterialSlotBinding(attribute, pptrCurve, outAttribute);
    }
    const Vorla::Type* BindValue(Object&, uint32_t attribute, bool pptrCurve, BoundCurve& bound) const override
    {
        // Null refuses the binding; otherwise the returned type tells the caller what the curve's
        // values refer to.
        if (!pptrCurve)
            return nullptr;
        bound.valueAddress = reinterpret_cast<void*>(uintptr_t(attribute));
        return TypeOf<Material>();
    }
};

// Float curves on "material.<property>[.<component>]": the curve keeps the bound property.
class MaterialPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        return RendererAnimationBinding::GetMaterialPropertyValue(BoundRenderer(bound), StoredAttribute(bound));
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        RendererAnimationBinding::SetMaterialPropertyValue(BoundRenderer(bound), StoredAttribute(bound), value);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, uint32_t& outAttribute) const override
    {
        return RendererAnimationBinding::GenerateMaterialPropertyBinding(attribute, pptrCurve, outAttribute);
    }
    const Vorla::Type* BindValue(Object&, uint32_t attribute, bool pptrCurve, BoundCurve& bound) const override
    {
        if (pptrCurve)
            return nullptr;
        // The hash is resolved to a name index once, at binding, so later reads and writes need no
        // hash lookup.
        bound.valueAddress = reinterpret_cast<void*>(uintptr_t(RendererAnimationBinding::BindMaterialProperty(attribute)));
        return TypeOf<float>();
    }
};

float GetReceiveShadows(Object& renderer)
{
    return RendererAnimationBinding::GetReceiveShadowsValue(static_cast<Renderer&>(renderer));
}

void SetReceiveShadows(Object& renderer, float value)
{
    RendererAnimationBinding::SetReceiveShadowsValue(static_cast<Renderer&>(renderer), value);
}

// Both objects hold no state and are registered by address, so they need static storage.
MaterialSlotBinding gMaterialSlotBinding;
MaterialPropertyBinding gMaterialPropertyBinding;

GenericPropertyBinding& RendererPropertyBinding()
{
    // Filled by the lambda on first use and kept for the rest of the run, because the registry is
    // given its address.
    static GenericPropertyBinding binding = [] {
        GenericPropertyBinding made;
        made.Register("m_ReceiveShadows", TypeOf<bool>(), &GetReceiveShadows, &SetReceiveShadows);
        return made;
    }();
    return binding;
}
} // namespace

void InitializeRendererAnimationBindingInterface()
{
    // The animation module's binding registry is its own; without the module
    // no curve can reach a renderer.
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    animation->RegisterIAnimationBinding(TypeOf<Renderer>(), kRendererMaterialSlotBinding, &gMaterialSlotBinding);
    animation->RegisterIAnimationBinding(TypeOf<Renderer>(), kRendererMaterialPropertyBinding, &gMaterialPropertyBinding);
    animation->RegisterIAnimationBinding(TypeOf<Renderer>(), kRendererPropertyBinding, &RendererPropertyBinding());
}

void CleanupRendererAnimationBindingInterface()
{
}
