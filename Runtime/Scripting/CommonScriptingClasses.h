#pragma once
// The core class library's basic types and the engine image, resolved once
// per script manager start. Entries stay null when not found.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

struct CommonScriptingClasses
{
    ScriptingImagePtr engineImage;
    ScriptingClassPtr system_Enum;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr system_Object;
    ScriptingClassPtr system_Type;
    ScriptingClassPtr valueType;
    ScriptingClassPtr attribute;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int_32;
    ScriptingClassPtr int_64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsageAttribute;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr sByte;
    ScriptingClassPtr byte;
    ScriptingClassPtr character;
    ScriptingClassPtr string;
    ScriptingClassPtr floatSingle;
    ScriptingClassPtr floatSingleArray;
    ScriptingClassPtr floatDouble;
    ScriptingMethodPtr iEnumerator_MoveNext;
    ScriptingMethodPtr iEnumerator_Current;
    ScriptingMethodPtr iDisposable_Dispose;
};
static_assert(sizeof(CommonScriptingClasses) == 33 * sizeof(void*));

// Runs the module fill list, sets the engine image, then the corlib entries.
void FillCommonScriptingClasses(CommonScriptingClasses& table);
void FillCommonScriptingClassesCorlibOnly(CommonScriptingClasses& table);
// Runs the module clear list, then zeroes the table.
void ClearCommonScriptingClasses(CommonScriptingClasses& table);
// The table inside the script manager; null while there is none.
const CommonScriptingClasses* GetCommonScriptingClassesPtr();
const CommonScriptingClasses& GetCommonScriptingClasses();
