#pragma once

// What both implementations of AtomicFile share. Private to the library.

#include <QString>

namespace vbase::detail {

// Where a Follow writer really writes: the end of a chain of links, the way
// the user's tools resolve it. A chain that does not end is left as it is.
QString FollowLinks(const QString &path);

} // namespace vbase::detail
