#pragma once

// What the benchmarks share: the median they report and how many pairs (or
// runs) a figure takes.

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

} // namespace benchfigures
