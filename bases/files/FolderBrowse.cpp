/*
 * Turns the entry selected in a drive list into a root folder for the folder tree, and reads the
 * tree's folder back in a uniform form. Both directions go through the same helper, so the paths
 * handed on end in a backslash. A failed change of drive is reported first; after that the saved
 * drive and the saved folder are put back one after the other, and the tree is refreshed in either
 * case.
 */
#include "bases/files/FolderBrowse.h"

#include "bases/Log.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/FileControls.h"

#include <QSignalBlocker>

namespace FolderBrowse {

namespace {

QString WithFinalBackslash(QString folder) {
    return folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

} // namespace

QString ShownFolder(const ui::DirListBox& dir) {
    return WithFinalBackslash(dir.Path().trimmed());
}

void FollowDrive(ui::DriveListBox& drive, ui::DirListBox& dir, const QString& savedDrive,
                 const QString& savedFolder) {
    QString root = drive.Drive() + QStringLiteral("  ");
    // "e: [\\srv\data]" has its bracket at index 3, is cut to "e:" and becomes "e:\" below. A
    // marker at index 0 or 1 leaves the entry whole, since no drive letter and colon stand before
    // it.
    if (root.indexOf(QLatin1Char('[')) >= 2 || root.indexOf(QStringLiteral("//")) >= 2)
        root = root.left(2);
    root = WithFinalBackslash(root.trimmed());
    try {
        dir.SetPath(root);
    } catch (const basic::Error& e) {
        const QString cr = QStringLiteral("\r");
        using Localize::TranslateText;
        ui::MsgBox(TranslateText(QStringLiteral("Le disque sélectionné est innaccessible")) + cr +
                       TranslateText(QStringLiteral("il se peut qu'il manque une disquette,")) + cr +
                       TranslateText(QStringLiteral("un disque laser, des droits d'accès en")) + cr +
                       TranslateText(QStringLiteral("réseau ou encore que le formatage")) + cr +
                       TranslateText(QStringLiteral("ne soit pas correct !")) + cr + cr +
                       TranslateText(QStringLiteral("Erreur N°")) +
                       QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) + cr + e.Description(),
                   ui::vbCritical, QString());
        // Blocks the list's signals until the end of the handler, so putting the old drive back
        // does not notify the slots connected to it.
        const QSignalBlocker quiet(drive);
        try {
            if (savedDrive != QStringLiteral("\\")) {
                drive.SetDrive(savedDrive);
                fs::ChDrive(savedDrive.left(1));
            }
        } catch (const basic::Error& again) {
            qCWarning(lcBases) << "drive not restored:" << savedDrive << again.what();
        }
        // A try of its own: the folder is still restored when the drive could not be.
        try {
            dir.SetPath(savedFolder);
        } catch (const basic::Error& again) {
            qCWarning(lcBases) << "folder not restored:" << savedFolder << again.what();
        }
    }
    dir.Refresh();
}

} // namespace FolderBrowse
