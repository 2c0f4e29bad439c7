#pragma once
// A custom animation binding over a small set of float-valued properties,
// each reached through a getter and a setter on the bound object. Owners fill
// it once at class start-up and register it with the animation module.
// Main thread.

#include "Runtime/Core/Modules/IAnimationBinding.h"

class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*GetFloatFunction)(Object& target);
    typedef void (*SetFloatFunction)(Object& target, float value);
    enum { kMaxProperties = 16 };

    // Callers register at most kMaxProperties; further ones are ignored.
    void Register(const char* name, const Vorla::Type* valueType, GetFloatFunction getter, SetFloatFunction setter);
    int GetPropertyCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, uint32_t& outAttribute) const override;
    const Vorla::Type* BindValue(Object& target, uint32_t attribute, bool pptrCurve, BoundCurve& bound) const override;

private:
    struct Property
    {
        uint32_t hash;
        const Vorla::Type* valueType;
        GetFloatFunction getter;
        SetFloatFunction setter;
    };
    // The registered index a bound curve holds, or -1.
    int IndexOf(const BoundCurve& bound) const;

    Property m_Properties[kMaxProperties] = {};
    int m_Count = 0;
};
