#pragma once

class QCoreApplication;

namespace vellora::QtTranslations {

// Installs Qt's own Chinese texts (standard buttons, colour picker, file and
// folder choosers) on the application, whatever the locale of the session:
// the app speaks Chinese only, and a dialog in the session's language next
// to it reads as a fault. False when the translation files are not installed;
// the dialogs then stay in English and nothing else changes.
bool install(QCoreApplication &app);

} // namespace vellora::QtTranslations
