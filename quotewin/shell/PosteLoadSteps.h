#pragma once
#include "core/ForMainOnly.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QString>
#include <exception>
#include <functional>

// What the load of a quotation window and the record contexts around a save share, whichever
// area reopens its side of the working copy.
namespace PosteLoadSteps {

inline QString T(const QString& text) {
    return Localize::TranslateText(text);
}

inline const QString CR = QStringLiteral("\r");

// A step whose failure the load survives: logged, and the load goes on.
inline void Quietly(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "loading:" << what << e.what();
    }
}

// A working copy that cannot be opened again after the save closed it: the quotation stays open
// and modified, so that it is saved again, under another name if need be.
inline void TellReopenFailed(Poste& window, const QString& path, const basic::Error& e) {
    window.SetNeedToSave();
    ui::MsgBox(T(QStringLiteral("Le fichier de travail du devis n'a pas pu être rouvert : ")) + path + CR +
                   T(QStringLiteral("Le devis reste ouvert et modifié ; enregistrez-le sous un autre nom "
                                    "avant de le fermer.")) +
                   ForMainOnly::ErrorLines(e.Number(), e.Description()),
               ui::vbCritical);
}

} // namespace PosteLoadSteps
