/*
 * Keeps an error's text in two forms and turns a stored exception back into text to show.
 */
#include "ModelError.h"

namespace vellora {

// The UTF-8 bytes are a member so that the pointer what() returns lives as long as the error.
ModelError::ModelError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toUtf8())
{
}

QString localizedDescription(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const ModelError &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("未知错误");
}

} // namespace vellora
