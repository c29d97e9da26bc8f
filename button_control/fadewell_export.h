#pragma once

#include <QtCore/qglobal.h>

// What Fadewell offers a host that links it: the button class and nothing else.
#if defined(FADEWELL_LIBRARY)
#define FADEWELL_EXPORT Q_DECL_EXPORT
#else
#define FADEWELL_EXPORT Q_DECL_IMPORT
#endif
