// What the user places on the environment's sheets besides cells: charts, check boxes and
// drop-down lists, and the text and fill colours of cells and objects.
#include "quotewin/environment/EnvironmentCommands.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

void EnvironmentCommands::InsertANewChart(int32_t PassedParm) {
    state_.Journal(QStringLiteral("InsertANewChart(%1)").arg(PassedParm));
    sheet::Workbook& book = Env().Book();
    if (PassedParm < 0 || PassedParm > 2 || book.Selections().Selection().empty())
        return;
    const sheet::Range sel = book.Selections().Selection().front();
    if (PassedParm == 0 && (sel.col1 == sel.col2 || sel.row1 == sel.row2)) {
        ui::MsgBox(T("Sélectionnez la zone de données qui doit alimenter le graphique avant d'appeler cette "
                     "fonction SVP."),
                   ui::vbExclamation, T("Pas de données"));
        window_.EGiveFocusToGrid();
        return;
    }
    Env().MarkEnvironChanged(false);
    // The object comes selected; the protection stays as it was, so that the cells the program
    // keeps are no more open to typing than before. The commands that need it off (the object's
    // own format, its deletion) switch it off around themselves.
    try {
        if (PassedParm == 0)
            ui::InsertChart(book);
        else if (PassedParm == 1)
            ui::InsertCheckBox(book);
        else
            ui::InsertDropDown(book);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the object was not placed:" << e.what();
        return;
    }
    const QString twoBreaks = QStringLiteral("\r\r");
    if (PassedParm == 0)
        ui::MsgBox(
            T("Pour modifier votre graphique, double cliquez dessus et pressez ensuite le bouton droit de la "
              "souris.") +
                twoBreaks + T("Pour le supprimer, sélectionnez le et cliquez sur la touche SUPPR."),
            ui::vbInformation, T("Edition du graphique"));
    else if (PassedParm == 1)
        ui::MsgBox(T("Cliquez à l'aide du bouton droit sur la boîte pour la paramétrer, pressez la touche "
                     "SUPPR pour "
                     "la supprimer.") +
                       twoBreaks +
                       T("Pour sélectionner une case à cocher, maintenez la touche CTRL enfoncée et cliquez "
                         "dessus."),
                   ui::vbInformation, T("Edition de la case à cocher"));
    else
        ui::MsgBox(
            T("Cliquez à l'aide du bouton droit sur la liste déroulante pour la paramétrer, pressez la "
              "touche "
              "SUPPR pour la supprimer.") +
                twoBreaks +
                T("Pour sélectionner une liste déroulante, maintenez la touche CTRL enfoncée et cliquez "
                  "dessus."),
            ui::vbInformation, T("Edition de la case à cocher"));
}

void EnvironmentCommands::ESetObjectColor(int16_t ThePaletteEntry) {
    sheet::Workbook& book = Env().Book();
    window_.SetNeedToSave();
    EnvironGuards::PaintingOff painting(book);
    int32_t color = 0;
    try {
        color = book.Formats().PaletteEntry(ThePaletteEntry);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: no such colour:" << e.what();
        return;
    }
    if (book.Objects().SelectedObjectCount() > 0) {
        // A line takes the colour as its line, a shape or a picture as its fill.
        ui::ApplyObjectColor(book, color);
        return;
    }
    if (book.Selections().Selection().empty())
        return;
    const std::vector<sheet::Range> selection = book.Selections().Selection();
    const int active = book.Sheet();
    const bool text = ETextOrFillColorFlag != 0;
    const sheet::Color paletteColor = book.Formats().MakeColor(color);
    for (const sheet::Range& range : selection)
        book.Formats().FormatRange(active, range, [&](sheet::CellFormat& f) {
            if (text) {
                f.font.color = paletteColor;
                return;
            }
            // A cell without a pattern takes a solid one, so that the colour shows.
            if (f.fill.pattern == 0)
                f.fill.pattern = 1;
            f.fill.foreground = paletteColor;
        });
    book.Selections().SetSelection(selection);
}

void EnvironmentCommands::ElblTextColor_Click() {
    Env().MarkEnvironChanged(true);
    ETextOrFillColorFlag = 1;
    ESetObjectColor(ECurrentTextColorIndex);
}

void EnvironmentCommands::ElblFillColor_Click() {
    Env().MarkEnvironChanged(true);
    ETextOrFillColorFlag = 0;
    ESetObjectColor(ECurrentFillColorIndex);
}
