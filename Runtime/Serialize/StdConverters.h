#pragma once
// The standard converters of the tolerant reader: numbers, booleans and type references.

void InitializeStdConverters();
