// A picture into the open header page. The template book keeps only metafiles: they stay sharp
// at any print scale and small in the profile, which is why other formats are sent through
// another program's copy.
#include "reportgen/window/headers/ReportHeaders.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/picture/Picture.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <QApplication>

namespace {

// Brings a picture into the open header page, either from the clipboard or from a file the user
// picks. ImportGraphic first offers a metafile already on the clipboard, and turns to the file
// dialog when there is none or the user declines it. A chosen metafile is put on the clipboard as
// well, but the object is built from the picture in memory. Both routes end in PastePicture, which
// lays the object at the current selection, and HeaderBookChanged is raised only once that has
// succeeded.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString CrLf = QStringLiteral("\r\n");

// The picture laid at the selection's top-left cell at its own size, selected, on a white ground
// and without a frame; the id of the new object.
int PastePicture(sheet::Workbook& book, const ui::Picture& picture) {
    const int sheet = book.Sheet();
    const sheet::Range at = book.Selections().Selection(sheet).front();
    const QSizeF twips = picture.SizeTwips();
    // The position is in fractional columns and rows: the first pair is the cell's own corner, the
    // second is where the picture's width and height in twips end when measured from it. This
    // keeps the picture's size whatever the widths and heights of the cells it covers.
    const ui::ObjectPosition position{double(at.col1), double(at.row1),
                                      ui::FractionalColumnAt(book, sheet, at.col1, twips.width()),
                                      ui::FractionalRowAt(book, sheet, at.row1, twips.height())};
    const int id = ui::AddObjectAt(book, sheet::ObjectType::Picture, position, sheet);
    // This is a copy of the new object; nothing set on it reaches the sheet until SetObject writes
    // it back.
    sheet::DrawingObject object = book.Objects().Object(id, sheet);
    object.picture = picture.Bytes();
    object.printable = true;
    object.fillColor = 16777215;
    object.lineStyle = 0;
    book.Objects().SetObject(object, sheet);
    return id;
}

} // namespace

// Does nothing further unless HeaderViewOrBeep accepts the current view. Cancelling at either
// question leaves the template as it was.
void ReportHeaders::ImportGraphic() {
    if (!HeaderViewOrBeep())
        return;
    // The warning about large pictures appears once in this object's lifetime, not at every
    // import.
    if (!RemarqueWasShown) {
        ui::MsgBox(T("Evitez de coller des graphiques dont la taille de fichier est importante. Cela peut ralentir "
                     "considérablement les exports et les impressions !"),
                   ui::vbInformation, T("REMARQUE IMPORTANTE"));
        RemarqueWasShown = true;
    }
    sheet::Workbook& templ = *w_.Book[2];
    if (ui::Clipboard::HasMetafile()) {
        const int answer = ui::MsgBox(
            T("Le presse papier contient un graphique valide.") + CrLf +
                T("Vous pouvez importer un nouveau graphique ou coller le graphique présent dans le presse papier.") +
                CrLf + CrLf + T("Voulez vous coller le graphique présent dans le presse papier ?"),
            ui::vbYesNoCancel | ui::vbQuestion, T("Coller le graphique du presse papier ?"));
        // Cancel ends the import, Yes pastes and ends it whether or not the paste worked, and No
        // falls through to the file dialog.
        if (answer == ui::vbCancel)
            return;
        if (answer == ui::vbYes) {
            const ui::Picture picture = ui::Clipboard::GetPicture();
            try {
                // The clipboard announced a metafile, but its content may still fail to load.
                // Throwing here sends that case to the same message as a failed paste.
                if (!picture.IsMetafile())
                    throw std::runtime_error("the clipboard's metafile is unreadable");
                PastePicture(templ, picture);
                HeaderBookChanged = true;
            } catch (const std::exception& e) {
                qCDebug(lcReportgen) << "headers: the clipboard's picture was not pasted:" << e.what();
                ui::MsgBox(T("Format de fichier non reconnu !"), ui::vbCritical);
            }
            return;
        }
    }
    ui::CommonDialog dialog(&w_);
    dialog.DialogTitle = T("Insérer un graphique");
    dialog.Filter = T("Images (*.bmp;*.jpg;*.wmf)") + QStringLiteral("|*.bmp;*.jpg;*.wmf");
    dialog.FilterIndex = 1;
    dialog.FileName = QStringLiteral("*.bmp;*.jpg;*.wmf");
    dialog.DefaultExt.clear();
    // The file and its folder must exist; no read-only box.
    dialog.Flags = 4096 | 2048 | 4;
    dialog.CancelError = true;
    if (!dialog.ShowOpen())
        return;
    const QString path = dialog.FileName.trimmed();
    // Five characters is the shortest usable name, as in "a.wmf"; anything shorter ends the import
    // without a message.
    if (path.size() < 5)
        return;
    // Only the last three letters are compared, without looking for the dot. "photo.jpeg" yields
    // "PEG", so it misses the explanation below and is left to the metafile test after loading.
    const QString extension = path.right(3).toUpper();
    if (extension == QLatin1String("BMP") || extension == QLatin1String("JPG")) {
        ui::MsgBox(T("Zexora ne peut importer directement que des fichiers Windows Métafiles (*.WMF)") + CrLf + CrLf +
                       T("Pour importer un autre format graphique, vous pouvez insérer le graphique sous Ms EXCEL par "
                         "exemple (Fonction 'Insérer image'), le copier dans le presse papier et cliquer ensuite sur "
                         "le bouton 'Insérer un graphique' du générateur d'états.") +
                       CrLf +
                       T("Sinon, vous pouvez employer un outil offrant des fonctions de conversion comme Ms Power Point "
                         "par exemple."),
                   ui::vbInformation, T("Impossible d'accèder directement aux fichiers BITMAPS"));
        return;
    }
    // The file goes through the clipboard as the paste of another program's picture would, so
    // that the user can paste it again elsewhere.
    ui::Picture picture;
    // A read error is only logged here; the picture stays as constructed and the test below
    // decides what the user is told.
    try {
        picture = ui::Picture::FromFile(fs::ToNative(path));
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "headers: the picture file was not read:" << e.what();
    }
    // The order protects the clipboard: its content is replaced only once the file has proved to
    // be a metafile. A failure to fill the clipboard also stops the import.
    if (!picture.IsMetafile() || !ui::Clipboard::SetMetafile(picture.Bytes())) {
        ui::MsgBox(T("Format de fichier non reconnu !"), ui::vbCritical);
        return;
    }
    // Pending events run before the paste. PastePicture reads the sheet and the selection
    // afterwards, so it uses their state at that moment.
    QApplication::processEvents();
    try {
        PastePicture(templ, picture);
        HeaderBookChanged = true;
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers: the picture file was not pasted:" << e.what();
        ui::MsgBox(T("Format de fichier non reconnu !"), ui::vbCritical);
    }
}
