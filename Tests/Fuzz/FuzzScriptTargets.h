#pragma once
// The script objects a harness reads values from: a class of the harness's
// own image whose "child" field links one object to the next, a getter that
// raises, and two linked objects over one live native game object, so that
// member paths can step through a child, reach a null one and meet a raise.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"

template<class Target>
Target* FuzzTargetChild(Target* self)
{
    return self->child;
}

template<class Target>
DravikString* FuzzTargetRaises(Target*)
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("getter"));
}

// Two objects of the image's class, the first's child the second (whose
// child is null); fill sets each one's other fields.
template<class Target, class Fill>
Target* NewFuzzTargets(const char* imageName, const char* nameSpace, const char* className, Fill fill)
{
    static GameObject* native = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(imageName), nameSpace, className);
    auto* first = reinterpret_cast<Target*>(dravik_object_new(klass));
    auto* second = reinterpret_cast<Target*>(dravik_object_new(klass));
    for (Target* t : {first, second})
    {
        t->base.m_CachedPtr = native;
        fill(t);
    }
    first->child = second;
    return first;
}
