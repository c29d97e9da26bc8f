// The type library reader on any text, and its round trip.
// Promises: any text reads or fails with a reason, never crashes; what reads
// writes as text that reads as the same library and writes as the same text.

#include "fuzzcheck.h"
#include "typelib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto read = tk::ReadTypeLibrary(text, &error);
    if (!read) {
        fuzz::Check(!error.isEmpty(), "a failed read gives a reason");
        return 0;
    }
    const QByteArray written = tk::WriteTypeLibrary(*read);
    const auto again = tk::ReadTypeLibrary(written, &error);
    fuzz::Check(again.has_value(), "written text reads", error);
    fuzz::Check(*again == *read, "written text reads as the same library", QString::fromUtf8(written));
    fuzz::Check(tk::WriteTypeLibrary(*again) == written, "and writes as the same text");
    return 0;
}
