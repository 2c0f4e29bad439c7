#pragma once

// Layouts of the core class library's classes that native code reads.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstddef>

struct DravikMethod;

// System.Exception
struct CorlibException
{
    DravikObject header;
    DravikString* message;
    DravikObject* innerException;
    DravikString* stackTrace;
    DravikString* source;
    int32_t hresult;
    int32_t reserved;
};
static_assert(offsetof(CorlibException, message) == 16);
static_assert(offsetof(CorlibException, hresult) == 48);

// System.ArgumentException and its subclasses
struct CorlibArgumentException
{
    CorlibException base;
    DravikString* paramName;
};
static_assert(offsetof(CorlibArgumentException, paramName) == 56);

// System.AttributeUsageAttribute
struct CorlibAttributeUsage
{
    DravikObject header;
    int32_t validOn;
    bool allowMultiple;
    bool inherited;
};
static_assert(offsetof(CorlibAttributeUsage, validOn) == 16);

// System.Delegate / System.MulticastDelegate: one target and method, or the
// invocation list of a combined delegate.
struct CorlibDelegate
{
    DravikObject header;
    DravikObject* target;
    const DravikMethod* method;
    DravikArray* invocationList;   // Delegate[] of a combined delegate, else null
};
static_assert(offsetof(CorlibDelegate, target) == 16);

// System.Collections.Generic.List`1 and System.Collections.ArrayList
struct CorlibList
{
    DravikObject header;
    DravikArray* items;
    int32_t size;
    int32_t version;
};
static_assert(offsetof(CorlibList, items) == 16);
static_assert(offsetof(CorlibList, size) == 24);
