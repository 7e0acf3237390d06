#pragma once

// Qt's own texts (the standard buttons of a question, the file dialogs) in the user's
// language, from the translations Qt installs (Debian: qt6-translations-l10n).

#include <QLocale>

class QTranslator;

namespace tama::window {

// Installs Qt's translation for locale into the running application; the translator, owned by
// the application, or nullptr when Qt has none for that language.
QTranslator* InstallQtTranslations(const QLocale& locale = QLocale::system());

}  // namespace tama::window
