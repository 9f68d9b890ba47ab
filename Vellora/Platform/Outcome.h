#pragma once

#include "ModelError.h"

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace vellora {

// The end of an asynchronous operation that may fail: its value, or the
// exception it failed with. value() rethrows, so a caller can handle the
// failure with an ordinary try/catch on the error types.
template <typename T>
class Outcome {
public:
    Outcome(T value)
        : m_value(std::move(value))
    {
    }

    static Outcome failure(std::exception_ptr error) { return Outcome(std::move(error)); }
    template <typename Error>
    static Outcome failure(Error error)
    {
        return Outcome(std::make_exception_ptr(std::move(error)));
    }

    bool hasValue() const { return m_value.has_value(); }
    const T &value() const
    {
        if (!m_value)
            std::rethrow_exception(m_error);
        return *m_value;
    }
    const std::exception_ptr &error() const { return m_error; }
    // Empty when there is a value.
    QString errorDescription() const { return localizedDescription(m_error); }

private:
    explicit Outcome(std::exception_ptr error)
        : m_error(std::move(error))
    {
    }

    std::optional<T> m_value;
    std::exception_ptr m_error;
};

template <typename T>
using Completion = std::function<void(Outcome<T>)>;

} // namespace vellora
