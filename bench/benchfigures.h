#pragma once

// What the benchmarks share: the median they report and how many pairs (or
// runs) a figure takes.

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace benchfigures {

// The middle of values; for an even count, the mean of the two middle ones.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pairs (or runs) per figure: VANTREL_BENCH_PAIRS, 5 when it is not set,
// never fewer than fewest.
inline int pairs(int fewest)
{
    return std::max(fewest, qEnvironmentVariableIsSet("VANTREL_BENCH_PAIRS")
                                ? qEnvironmentVariableIntValue("VANTREL_BENCH_PAIRS")
                                : 5);
}

// Resident memory of a running process in KiB, from Linux's /proc; -1 when
// unknown.
inline double residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files of /proc report no size, so QFile::atEnd() would end at once.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

} // namespace benchfigures
