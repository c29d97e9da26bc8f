// The window description reader on any text, and its round trip.
// Promises: any text reads or fails with a reason, never crashes; what reads
// writes again, and that text reads as the same description and writes as
// the same text.

#include "fuzzcheck.h"
#include "windowdescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto read = tk::ReadWindowDescription(text);
    if (!read) {
        fuzz::Check(!read.error().text.isEmpty(), "a failed read gives a reason");
        return 0;
    }
    const auto written = tk::WriteWindowDescription(*read);
    fuzz::Check(bool(written), "what reads writes again",
                written ? QString() : written.error().text);
    const auto again = tk::ReadWindowDescription(*written);
    fuzz::Check(bool(again), "written text reads", again ? QString() : again.error().text);
    fuzz::Check(*again == *read, "written text reads as the same description",
                QString::fromUtf8(*written));
    const auto twice = tk::WriteWindowDescription(*again);
    fuzz::Check(twice && *twice == *written, "and writes as the same text");
    return 0;
}
