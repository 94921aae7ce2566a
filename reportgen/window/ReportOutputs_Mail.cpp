// The report sent by mail: the workbook the export wrote in its mail mode, compressed on request,
// handed to the desktop's mail program with the subject "Devis" and the firm's standard body; the
// user adds the recipients and sends from the mail program's own window.
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/Mail.h"
#include "platform/winsys/Protect.h"
#include "quotefile/forms/ZipUnzip.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOutputs.h"

namespace {

// SendReportByMail leads the run and expects the export to have left DEVIS.xlsx in the temporary
// folder. It turns the user's answer into one attachment path, and an empty path means there is
// nothing to send, whatever the reason. The archive step exchanges its data through the global
// DialogText strings. MailBody supplies the text and falls back on DefaultMailBody when the firm's
// file is missing or can't be read. The closing steps are shared by the sent, cancelled and failed
// outcomes.
QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Kept untranslated here and passed through T when the message is shown.
const QString kMapiAdvice = QStringLiteral("Assurez vous que votre système de messagerie répond bien au standard MAPI.");

// These strings are shared with other dialogs. They are emptied before the archive run and again
// when it fails, so that no old value is taken for a new one.
void ClearZipStrings() {
    DialogText5.clear();
    DialogText6.clear();
    DialogText7.clear();
    DialogText8.clear();
}

} // namespace

const QString& ReportOutputs::MailLoginName() {
    static const QString name = QStringLiteral("ZX6RGN-Mail");
    return name;
}

// The phrases are translated one by one, and the line breaks stay outside the translated texts.
// Eight breaks leave seven empty lines above the signature.
QString ReportOutputs::DefaultMailBody() {
    return T(QStringLiteral("Messieurs,")) + QStringLiteral("\n\n") +
           T(QStringLiteral("Nous vous prions de bien vouloir trouver ci-joint notre devis.")) + QStringLiteral("\n\n") +
           T(QStringLiteral("Salutations,")) + QString(8, QLatin1Char('\n')) + QStringLiteral("-Zexora V6-");
}

QString ReportOutputs::MailBody() {
    const QString file = ProgramFolder + QStringLiteral("MsgEmail.TXT");
    QStringList lines;
    try {
        if (!fs::FileExists(file))
            return DefaultMailBody();
        lines = fs::ReadTextLines(file);
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "mail: the body file cannot be read:" << e.what();
        return DefaultMailBody();
    }
    QStringList body;
    // Reads at most the first 501 lines, counting those it skips. Empty lines are dropped just
    // while the body is still empty: two empty lines, "Bonjour", an empty line and "Merci" give
    // "Bonjour", an empty line and "Merci". A file without text gives an empty body, not the
    // default one.
    for (int i = 0; i < lines.size() && i < 501; ++i) {
        if (body.isEmpty() && lines[i].isEmpty())
            continue;
        body << lines[i];
    }
    return body.join(QLatin1Char('\n'));
}

void ReportOutputs::ImportLegacyMailLogin() {
    // The login an earlier installation kept in clear moves to the protected store, once.
    const QString legacy = ProgramFolder + QStringLiteral("ZXPSWD.SYS");
    try {
        if (!fs::FileExists(legacy))
            return;
        // A login already in the store wins, and the old file is then simply deleted.
        if (!winsys::Credentials::Read(MailLoginName())) {
            const QStringList lines = fs::ReadTextLines(legacy);
            // With fewer than two lines, or when the store refuses the login, the old file stays
            // and the next mail tries again. It is deleted once the store holds a login.
            if (lines.size() < 2 || !winsys::Credentials::Write(MailLoginName(), {lines[0], lines[1]}))
                return;
        }
        fs::Kill(legacy);
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "mail: the old login file stays:" << e.what();
    }
}

// The main bar is locked and the window taken off the top until the end of the method, so an early
// return added in between would have to undo both.
void ReportOutputs::SendReportByMail() {
    w_.LockMainBar();
    w_.SetTopmost(false);
    const QString temp = TempFolder;
    const QString devis = temp + QStringLiteral("DEVIS.xlsx");
    const QString archive = temp + QStringLiteral("DEVIS.ZIP");
    bool sessionOpen = false;
    try {
        ImportLegacyMailLogin();
        // Read-only while it is offered; the next export in mail mode clears it.
        fs::SetAttr(devis, 1);
        const int64_t size = fs::FileLen(devis);
        // The size is shown in units of 1024 bytes: 51200 bytes read as 50 Ko.
        const int answer = ui::MsgBox(
            T(QStringLiteral("Le fichier Ms Excel que vous souhaitez envoyer par mail a une taille de : ")) +
                QString::number(basic::CLng(double(size) / 1024.0)) + QStringLiteral(" Ko.\n\n") +
                T(QStringLiteral("Souhaitez-vous le transmettre au format compressé (.ZIP) plutôt qu'au format XLS ?")),
            ui::vbYesNoCancel | ui::vbQuestion, T(QStringLiteral("Compresser le fichier ?")));
        // Stays empty when the user cancels, when the old archive can't be deleted and when the
        // archive run fails. The sending part below needs no other test.
        QString attachment;
        if (answer == ui::vbNo) {
            attachment = devis;
        } else if (answer == ui::vbYes) {
            // The former archive must go first; otherwise an old DEVIS.ZIP could be sent in place
            // of the new one.
            bool deleted = true;
            try {
                if (fs::FileExists(archive))
                    fs::Kill(archive);
            } catch (const std::exception&) {
                deleted = false;
            }
            if (!deleted) {
                ui::MsgBox(T(QStringLiteral("Impossible de détruire : ")) + archive, ui::vbCritical, QString());
            } else {
                ClearZipStrings();
                DialogText5 = devis;
                // The returned text is empty on success. The workbook's name travels in
                // DialogText5, and the attachment is then taken to be DEVIS.ZIP.
                if (!ZipUnzip::RunReportArchive(&w_).isEmpty()) {
                    ClearZipStrings();
                } else {
                    ui::DoEvents();
                    attachment = archive;
                }
            }
        }
        if (!attachment.isEmpty()) {
            const QString body = MailBody();
            // The desktop's hand-off needs no login: a route always exists.
            sessionOpen = winsys::Mail::SignOn();
            // Turns a refused sign-on into an error, so that it ends in the same message as a
            // failed sending.
            if (!sessionOpen)
                basic::Raise(basic::err::DeviceUnavailable);
            ui::DoEvents();
            winsys::Mail::Send(QStringLiteral("Devis"), body, attachment, true);
        }
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Impossible d'envoyer le fichier : ")) + e.Description() + QStringLiteral("\r\n\r\n") +
                       T(kMapiAdvice),
                   ui::vbCritical, QString());
    }
    // Also reached when no session was opened; an error raised on signing off is dropped so that
    // the window is still unlocked.
    try {
        winsys::Mail::SignOff();
    } catch (const basic::Error&) {
    }
    w_.UnlockMainBar();
    w_.SetTopmost(true);
    Wendrix::WaitSeconds(0.5f);
    w_.Timer6->SetEnabled(true);
}
