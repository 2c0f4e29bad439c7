#pragma once

// Reflection of the class library as native code uses it.

struct DravikClass;

// "Ns.Outer+Inner, Assembly[, Version=..., Culture=..., PublicKeyToken=...]";
// without an assembly part any loaded image is searched. Null when unknown.
DravikClass* dravik_class_from_qualified_name(const char* qualifiedName);
