#pragma once

// The type library that Fadewell declares about itself: the class, its
// default interface, its event interface and the preset enumeration. This is
// what registration stores and what a host reads back to bind by identifier.

#include "typelib.h"

namespace fadewell {

// The library's type library, built once from the tables in the source.
const tk::TypeLibrary &QuavButtonTypeLibrary();

} // namespace fadewell
