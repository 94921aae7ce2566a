// The frozen columns of the build-up sheet: the lines' first columns kept in view while the rest
// scrolls, allowed only when what stays free still shows and can be reached.
#include "quotewin/buildup/PosteBuildUpCommands.h"

#include "core/Localize.h"
#include "core/ToolStates.h"
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kFirstLineColumn = 4;
constexpr int kNarrowColumn = 50;

bool EraseToolDisabled() {
    ui::ToolRegistry* bars = Poste::MainTools();
    ui::Tool* erase = bars ? core::ToolStates::DesignTool(*bars, PosteEditTools::L("ID_Effacer")) : nullptr;
    return erase && !erase->Enabled();
}

} // namespace

void PosteBuildUpCommands::FreezeMinutePanes() {
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2));
    if (!grid)
        return;
    if (EraseToolDisabled() || grid->Editing().EditInProgress()) {
        ui::MsgBox(T("Sortez du mode édition pour employer cette fonction SVP !"), ui::vbExclamation, QString());
        return;
    }
    sheet::Workbook& book = grid->Book();
    if (book.Display().View().frozenCols > 0) {
        book.Display().SetFrozenPanes(book.Display().View().frozenRows, 0);
        grid->View().SetLeftColumn(1);
        return;
    }
    const int a = std::max(book.Col(), 1);
    bool reachable = false;
    for (int c = a + 1; c <= book.MaxCol() && !reachable; ++c)
        reachable = !book.Layout().ColHidden(c) && book.Layout().ColWidthTwips(c) > kNarrowColumn;
    int frozenWidth = 0;
    for (int c = kFirstLineColumn; c <= a + 1; ++c)
        if (!book.Layout().ColHidden(c))
            frozenWidth += book.Layout().ColWidthTwips(c);
    const QString title = T("Mauvaise sélection");
    if (frozenWidth > ui::ToTwips(grid->width())) {
        ui::MsgBox(T("Compte tenu de la largeur des minutes affichées, si vous figiez les volets ici, la première "
                     "colonne accessible ne figureraient pas (ou seulement partiellement) à l'écran. Choisissez une "
                     "colonne plus à gauche SVP."),
                   ui::vbExclamation, title);
        return;
    }
    if (!reachable) {
        ui::MsgBox(T("Impossible de figer les volets sur la dernière colonne visible car tout le tableau serait "
                     "verrouillé !"),
                   ui::vbExclamation, title);
        return;
    }
    if (grid->SelectionFirstColumn() != grid->SelectionLastColumn()) {
        ui::MsgBox(T("Une seule colonne doit être sélectionnée pour figer les volets !"), ui::vbExclamation, title);
        return;
    }
    QString heading = book.Display().ColHeadingText(a);
    if (heading.isEmpty())
        heading = Wendrix::GetColumnLetters(a);
    const int answer = ui::MsgBox(
        T("La colonne '") + heading +
            T("' ainsi que toutes les colonnes se trouvant à sa gauche vont être verrouillées et ne pourront pas être "
              "éditées jusqu'à ce que vous libériez les volets.") +
            QStringLiteral("\r\r") + T("Etes vous sûr de vouloir continuer ?"),
        ui::vbYesNo | ui::vbQuestion, T("Figer les colonnes ?"));
    if (answer != ui::vbYes)
        return;
    book.Display().SetFrozenPanes(book.Display().View().frozenRows, a);
    book.SetActiveCell(std::max(book.Row(), 1), a + 1);
}
