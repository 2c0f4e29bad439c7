/*
 * Fills, clears and hands out the table of basic script classes that native code compares against
 * or calls into. Filling starts with the module tables, takes the engine image from the core
 * module's object class, and then resolves the corlib entries by namespace and name. The accessors
 * reach the table through the script manager, so it is available only while that manager exists.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cstring>

void FillCommonScriptingClasses(CommonScriptingClasses& table)
{
    // Must run first, because the engine image is derived from a class in the module tables.
    RunModuleScriptingClassesFill();
    ScriptingClassPtr object = GetCoreScriptingClasses().object;
    table.engineImage = object != nullptr ? scripting_class_get_image(object) : nullptr;
    FillCommonScriptingClassesCorlibOnly(table);
}

// Leaves engineImage untouched, so a caller using this function alone has to set that field
// itself.
void FillCommonScriptingClassesCorlibOnly(CommonScriptingClasses& t)
{
    t.system_Enum = RequireCorLibType("System", "Enum");
    t.iEnumerator = RequireCorLibType("System.Collections", "IEnumerator");
    t.system_Object = RequireCorLibType("System", "Object");
    t.system_Type = RequireCorLibType("System", "Type");
    t.valueType = RequireCorLibType("System", "ValueType");
    t.attribute = RequireCorLibType("System", "Attribute");
    t.fixedBufferAttribute = RequireCorLibType("System.Runtime.CompilerServices", "FixedBufferAttribute");
    t.intPtr = RequireCorLibType("System", "IntPtr");
    t.uInt16 = RequireCorLibType("System", "UInt16");
    t.uInt32 = RequireCorLibType("System", "UInt32");
    t.uInt64 = RequireCorLibType("System", "UInt64");
    t.int16 = RequireCorLibType("System", "Int16");
    t.int_32 = RequireCorLibType("System", "Int32");
    t.int_64 = RequireCorLibType("System", "Int64");
    t.boolean = RequireCorLibType("System", "Boolean");
    t.multicastDelegate = RequireCorLibType("System", "MulticastDelegate");
    t.attributeUsageAttribute = RequireCorLibType("System", "AttributeUsageAttribute");
    t.hashtable = RequireCorLibType("System.Collections", "Hashtable");
    t.arrayList = RequireCorLibType("System.Collections", "ArrayList");
    t.dateTime = RequireCorLibType("System", "DateTime");
    t.iDictionary = RequireCorLibType("System.Collections", "IDictionary");
    t.iList = RequireCorLibType("System.Collections", "IList");
    t.sByte = RequireCorLibType("System", "SByte");
    t.byte = RequireCorLibType("System", "Byte");
    t.character = RequireCorLibType("System", "Char");
    t.string = RequireCorLibType("System", "String");
    t.floatSingle = RequireCorLibType("System", "Single");
    // The one-dimensional float array class is built from the element class, so this line must
    // follow the lookup of Single.
    t.floatSingleArray = t.floatSingle != nullptr ? scripting_array_class_get(t.floatSingle, 1) : nullptr;
    t.floatDouble = RequireCorLibType("System", "Double");
    t.iEnumerator_MoveNext = RequireCorLibMethod("System.Collections", "IEnumerator", "MoveNext");
    // A property is reached through its getter method, hence get_Current.
    t.iEnumerator_Current = RequireCorLibMethod("System.Collections", "IEnumerator", "get_Current");
    t.iDisposable_Dispose = RequireCorLibMethod("System", "IDisposable", "Dispose");
}

void ClearCommonScriptingClasses(CommonScriptingClasses& table)
{
    RunModuleScriptingClassesClear();
    // Zeroing the bytes is enough because the table holds nothing but pointers, and it does not
    // free what they point to.
    std::memset(&table, 0, sizeof(table));
}

const CommonScriptingClasses* GetCommonScriptingClassesPtr()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// Dereferences without a test, so call it only while a script manager exists; otherwise use the
// pointer form and check for null.
const CommonScriptingClasses& GetCommonScriptingClasses()
{
    return *GetCommonScriptingClassesPtr();
}
