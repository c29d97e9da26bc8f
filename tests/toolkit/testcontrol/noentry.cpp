// A library that looks like a control server but lacks DllGetClassObject.

#include <QtGlobal>
#include <cstdint>

extern "C" {
Q_DECL_EXPORT std::int32_t DllCanUnloadNow()
{
    return 0;
}
}
