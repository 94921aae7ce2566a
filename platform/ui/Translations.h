#pragma once

class QCoreApplication;

namespace ui {

// Qt's own texts (the standard buttons, the columns, places and tips of the file dialog, the
// editing menus) in French, from the translations the system ships in Qt's translation folder
// (qtbase_fr.qm). False when they are missing: those texts then stay in English, which is logged.
bool LoadQtTranslations(QCoreApplication& app);

} // namespace ui
