/*
 * Starts the external viewer on one of three fixed documents, or opens one of two web pages. The
 * document functions differ only in the path they pass to ShowDocument, which builds the command,
 * launches it and brings the viewer forward. The online functions append a fixed path to a site
 * address and give it to OpenUrl.
 */
#include "core/Wendrix_Documents.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Log.h"
#include "core/URLCalls.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Shell.h"

namespace Wendrix {

namespace {

const QString Viewer = QStringLiteral("WordView.exe");

void ShowDocument(const QString& document) {
    try {
        // Both paths quoted: a program folder with a blank in it must still name the viewer.
        const QString command =
            QLatin1Char('"') + ProgramFolder + Viewer + QStringLiteral("\" \"") + document + QLatin1Char('"');
        // The task number returned here is what AppActivate uses to find the viewer.
        const int64_t task = winsys::Shell(command, winsys::vbMaximizedFocus);
        ui::DoEvents();
        winsys::AppActivate(task);
        ui::DoEvents();
    } catch (const basic::Error& e) {
        // One handler covers the whole sequence, so the box names both viewer and document, joined
        // by "ou".
        qCWarning(lcCore) << "the document viewer cannot be started:" << e.what();
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Impossible de trouver ")) + ProgramFolder +
                       Viewer + Localize::TranslateText(QStringLiteral(" ou ")) + document +
                       QStringLiteral(" !"),
                   ui::vbCritical, QStringLiteral(""));
    }
}

} // namespace

void ShowPricesDocument() {
    ShowDocument(QStringLiteral("C:\\ZexoraNew\\Priced.DOC"));
}

void ShowWhatsNewDocument() {
    ShowDocument(QStringLiteral("C:\\ZexoraNew\\WN600.DOC"));
}

void ShowHelpDocument() {
    ShowDocument(QStringLiteral("C:\\ZexoraNew\\TheHelp.DOC"));
}

void OpenOnlineDocumentation() {
    URLCalls::OpenUrl(URLCalls::ProductWebSite + QStringLiteral("/francais/doc/"));
}

void OpenOnlineManual() {
    URLCalls::OpenUrl(URLCalls::MakerWebSite + QStringLiteral("/manual/french/"));
}

} // namespace Wendrix
