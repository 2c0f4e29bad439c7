#pragma once

// Registration of the core class library's parts, and helpers they share.

#include <string>

struct DravikImage;
struct DravikClass;

void corlib_register_exceptions(DravikImage* corlib);
void corlib_register_delegates(DravikImage* corlib);
void corlib_register_collections(DravikImage* corlib);
void corlib_register_reflection(DravikImage* corlib);
void corlib_register_threading(DravikImage* corlib);
void corlib_register_io(DravikImage* corlib);
void corlib_register_guid(DravikImage* corlib);
void corlib_register_diagnostics(DravikImage* corlib);
void corlib_register_appdomain(DravikImage* corlib);
void corlib_register_async(DravikImage* corlib);
void corlib_register_text(DravikImage* corlib);
void corlib_register_uri(DravikImage* corlib);
void corlib_register_regex(DravikImage* corlib);
void corlib_register_encoding(DravikImage* corlib);
void corlib_register_decimal(DravikImage* corlib);
void corlib_register_numbers(DravikImage* corlib);
void corlib_register_members(DravikImage* corlib);
void corlib_register_convert(DravikImage* corlib);

// Reflection's form of a class name: nested classes joined by "+".
std::string corlib_reflection_name(DravikClass* klass);
// "Ns.Name, Assembly" (assembly optional; "+" or "/" for nested classes); null when unknown.
DravikClass* corlib_type_from_qualified_name(const std::string& qualified);
