#pragma once

// How long a test waits for something that must happen.

#include <QtGlobal>

namespace testlimit {

// As long as a test function may run at all, in milliseconds: QtTest's
// watchdog ends a function after QTEST_FUNCTION_TIMEOUT milliseconds (five
// minutes unless set), and CTest's time-out ends the whole program. A wait
// that gives up sooner fails only on a loaded machine, never on a fault.
inline int untilTheTestEnds()
{
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &ok);
    return ok && set > 0 ? set : 5 * 60 * 1000;
}

} // namespace testlimit
