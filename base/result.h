#pragma once

// Results with a reason: what the toolkit's fallible operations hand back
// instead of throwing. A failure carries a text that a host can show.

#include <QString>
#include <optional>
#include <utility>

namespace tk {

// Success or failure of an operation without a value.
struct Status
{
    bool ok = true;
    QString error; // empty on success

    explicit operator bool() const { return ok; }
    static Status success() { return {}; }
    static Status failure(QString reason) { return {false, std::move(reason)}; }
};

// A value, or the reason why there is none.
template <typename T> struct Result
{
    std::optional<T> value;
    QString error; // empty on success

    Result() = default;
    Result(T v) : value(std::move(v)) {}
    static Result failure(QString reason)
    {
        Result r;
        r.error = std::move(reason);
        return r;
    }

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return value.has_value(); }
    const T &operator*() const & { return *value; }
    T &operator*() & { return *value; }
    T &&operator*() && { return std::move(*value); }
    const T *operator->() const { return &*value; }
    T *operator->() { return &*value; }
};

} // namespace tk
