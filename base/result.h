#pragma once

// Results with a reason: what the fallible operations of the base library,
// the toolkit and the program hand back instead of throwing. A failure is a
// value: a kind that callers can tell apart and a text that a host can show.

#include <QString>
#include <type_traits>
#include <utility>

namespace vbase {

// The kinds of failure of the base library's own operations. Other parts
// bring enumerations of their own; in each, the value 0 means "no failure".
enum class ErrorKind
{
    None,
    Failed,    // the operation failed; the text says why
    Missing,   // nothing under the name, or a link that leads to nothing
    Refused,   // something under the name that must not be used so
    Cancelled, // the caller stopped it
};

// Why an operation failed: its kind and a short text for the user, in the
// system's words where it has them. No failure: kind 0 and no text.
template <typename Kind = ErrorKind> struct Error
{
    Kind kind = Kind{};
    QString text;

    bool failed() const { return kind != Kind{}; }
    friend bool operator==(const Error &, const Error &) = default;
};

// A value of type T, or the error why there is none. Result<> (T void) is
// success or failure alone. A result made from an Error of kind 0 is a
// success. A failed result holds T's empty value (an empty
// handle, an empty list), so reading it is never undefined.
template <typename T = void, typename Kind = ErrorKind> class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error<Kind> error) : m_error(std::move(error)) {}
    static Result failure(Kind kind, QString text) { return Error<Kind>{kind, std::move(text)}; }
    static Result failure(QString text) requires std::is_same_v<Kind, ErrorKind>
    {
        return failure(ErrorKind::Failed, std::move(text));
    }

    bool ok() const { return !m_error.failed(); }
    explicit operator bool() const { return ok(); }
    const T &operator*() const & { return m_value; }
    T &operator*() & { return m_value; }
    T &&operator*() && { return std::move(m_value); }
    const T *operator->() const { return &m_value; }
    T *operator->() { return &m_value; }
    // The error; kind 0 and no text on success.
    const Error<Kind> &error() const { return m_error; }

private:
    T m_value{};
    Error<Kind> m_error;
};

template <typename Kind> class Result<void, Kind>
{
public:
    Result() = default;
    Result(Error<Kind> error) : m_error(std::move(error)) {}
    static Result success() { return {}; }
    static Result failure(Kind kind, QString text) { return Error<Kind>{kind, std::move(text)}; }
    static Result failure(QString text) requires std::is_same_v<Kind, ErrorKind>
    {
        return failure(ErrorKind::Failed, std::move(text));
    }

    bool ok() const { return !m_error.failed(); }
    explicit operator bool() const { return ok(); }
    const Error<Kind> &error() const { return m_error; }

private:
    Error<Kind> m_error;
};

} // namespace vbase
