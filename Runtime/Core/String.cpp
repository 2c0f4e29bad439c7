/*
 * Holds the one explicit instantiation that String.h declares extern.
 */
#include "Runtime/Core/String.h"

namespace core
{
template class basic_string<char>;
}
