#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vellora {

// A failure on the road to a language model that carries the Chinese text the
// user is shown. The client, the on-device layer and the AI service each have
// their own kinds; callers that only show the text catch this base.
class ModelError : public std::exception {
public:
    explicit ModelError(QString description);

    const QString &errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};

// Refusals and statuses of a model endpoint, and a model that is not there at
// all, with the text the user sees.
class LLMError : public ModelError {
public:
    using ModelError::ModelError;
};

// The text to show for any error a model call ended with.
QString localizedDescription(const std::exception_ptr &error);

} // namespace vellora
