/*
 * Decides which environment sheets get a tab, keeps the tab strip and the workbook on the same
 * sheet, and arranges the panels and tools around the grid for the active cell. Bits in the
 * window's three environment words settle each tab's visibility, and the tab keys carry the sheet
 * numbers that link strip and workbook. SetupEnvironView reads the active sheet and cell, so the
 * sheet must be chosen before it runs; it asks BannerFor what the bottom panel shows.
 * GoDirectlyToEnviron ends open edits, loads the environment if needed, selects a data sheet and
 * only then switches the view.
 */
#include "quotewin/environment/PosteEnvironment.h"

#include "core/Localize.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteGeometry.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;
namespace T = EnvironTemplate;

// Columns by letter.
constexpr int B = 2, F = 6, G = 7, H = 8, I = 9, J = 10, TT = 20, U = 21, V = 22;

// These sizes are in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so 1635 gives 109
// pixels.
constexpr int kDisplayPanelHeight = 1635;
constexpr int kDisplayPanelTallHeight = 2275;
constexpr int kDisplayPanelWidth = 2900;
constexpr int kDisplayPanelMargin = 300;
// What the grid leaves of its frame's height for the tabs.
constexpr int kGridHeightBelowFrame = 390;

bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// Gives 15 at 96 dpi and 10 at 144 dpi. The fallback to 96 avoids dividing by zero, and the
// vertical resolution serves both axes.
double TwipsPerPixel(const QWidget& w) {
    const double dpi = w.logicalDpiY() > 0 ? w.logicalDpiY() : 96.0;
    return 1440.0 / dpi;
}

// Each edge and size is rounded separately to whole twips; ToPixels is the way back and must be
// given a widget of the same resolution.
QRect ToTwips(const QRect& px, const QWidget& w) {
    const double k = TwipsPerPixel(w);
    return QRect(qRound(px.x() * k), qRound(px.y() * k), qRound(px.width() * k), qRound(px.height() * k));
}

QRect ToPixels(const QRect& twips, const QWidget& w) {
    const double k = TwipsPerPixel(w);
    return QRect(qRound(twips.x() / k), qRound(twips.y() / k), qRound(twips.width() / k),
                 qRound(twips.height() / k));
}

// Does nothing when there is no menu link or no tool registry. The ToolStates object lives only
// for this call, so the callback must not keep a reference to it.
void WithTools(const std::function<void(core::ToolStates&)>& change) {
    MainMenuLink* menus = MainMenus();
    ui::ToolRegistry* bars = menus ? menus->MainTools() : nullptr;
    if (!bars)
        return;
    core::ToolStates tools(*bars);
    change(tools);
}

} // namespace

// The bits do not all point the same way. In the second word, bits 1, 2, 4 and 8 hide a sheet when
// set, while the bits of the first word and those of the free sheets show it when set. The labour
// and supply sheets cannot be hidden, and a number that matches no rule counts as hidden.
bool PosteEnvironment::SheetTabHidden(int n) const {
    const int first = window_.EnvirWord;
    const int second = window_.SecondEnvirWord;
    const int third = window_.ThirdEnvirWord;
    switch (n) {
    case 1:
        return (second & 1) != 0;
    case 2:
        return (second & 2) != 0;
    case T::LabourSheet:
    case T::SupplySheet:
        return false;
    case T::MakersSheet:
        return (first & 1) == 0;
    case T::FamiliesSheet:
        return (first & 2) == 0;
    case T::UserFieldsSheet:
        return (first & 4) == 0;
    case T::CurrencySheet:
        return (second & 4) != 0;
    case T::CustomColumnsSheet:
        return (second & 8) != 0;
    default:
        break;
    }
    // The first free sheet uses bit 32, the next one 64, and so on, above the four hiding bits of
    // the same word.
    if (Within(n, T::FirstFreeSheet, 28))
        return (second & (32 << (n - T::FirstFreeSheet))) == 0;
    // The third word starts again at bit 1 for sheet 29, so sheet 32 is tested with bit 8.
    if (Within(n, 29, T::SheetCount))
        return (third & (1 << (n - 29))) == 0;
    return true;
}

// The strip is hidden while it is rebuilt and comes back only if the environment is the current
// view. Each key is the letter A and the sheet number, a form SyncSheetTab and
// SelectActiveSheetTab depend on.
void PosteEnvironment::FillTheSheetBar() {
    ui::TabStrip* tabs = window_.TabStrip1[0];
    sheet::Workbook& book = Book();
    tabs->setVisible(false);
    tabs->Clear();
    for (int n = 1; n <= book.NumSheets() && n <= T::SheetCount; ++n)
        if (!SheetTabHidden(n))
            tabs->AddTab(KeepLiteral(QStringLiteral("A%1").arg(n)), book.SheetName(n));
    QFont bold = tabs->font();
    bold.setBold(true);
    tabs->setFont(bold);
    // If the active sheet has no tab, the workbook moves to the first sheet that has one; if none
    // has, it stays where it is.
    if (SheetTabHidden(book.Sheet())) {
        for (int n = 1; n <= book.NumSheets() && n <= T::SheetCount; ++n)
            if (!SheetTabHidden(n)) {
                book.SetSheet(n);
                break;
            }
    }
    if (tabs->Count() > 0)
        SyncSheetTab();
    tabs->setVisible(window_.TheWhereAmIStringValue == QLatin1String("E"));
}

// The workbook leads: its active sheet selects the tab. Only when that sheet has no tab does the
// strip lead, and the workbook goes to the selected tab's sheet. Key A12 gives 12; an empty key
// gives 0, which the range test rejects.
void PosteEnvironment::SyncSheetTab() {
    sheet::Workbook& book = Book();
    const int selected = window_.TabStrip1[0]->SelectedKey().mid(1).toInt();
    if (!SelectActiveSheetTab() && selected >= 1 && selected <= book.NumSheets())
        book.SetSheet(selected);
}

// Returns whether the active sheet has a tab. Tab positions count from 1, so an index of 0 or less
// means the key was not found. A tab already selected is left alone.
bool PosteEnvironment::SelectActiveSheetTab() {
    ui::TabStrip* tabs = window_.TabStrip1[0];
    const QString key = KeepLiteral(QStringLiteral("A%1").arg(Book().Sheet()));
    if (tabs->SelectedKey() == key)
        return true;
    const int index = tabs->IndexOf(key);
    if (index > 0)
        tabs->SetSelectedItem(index);
    return index > 0;
}

// The cell starts as not editable and a matching rule changes that. The columns tested within a
// sheet differ, so at most one rule applies to a cell. On the supply sheet at row 4, column G
// gives Content in modes 1 and 2, column H gives it only in mode 1, and column F stays
// EditImpossible because its rows start at 5.
PosteEnvironment::BannerKind PosteEnvironment::BannerFor(int s, int r, int c) const {
    const int mode = window_.PVMode;
    if (s == 1 || s == T::SummarySheet || Within(s, T::FirstFreeSheet, T::SheetCount))
        return BannerKind::Hidden;
    BannerKind shown = BannerKind::EditImpossible;
    const bool entries = Within(r, 5, 103);
    // Rows 4 to 103 are the same limits SelChangeEnvironment sets for a coefficient column in mode
    // 2.
    const bool withTypeZero = Within(r, 4, 103);
    if (s == T::LabourSheet) {
        // In the order of the rules: the rates first, then the mode, then the label and the unit.
        if (c == TT && entries)
            shown = BannerKind::Content;
        if ((c == U || c == V) && entries)
            shown = BannerKind::Text;
        if (mode == 1 && (c == I || c == J) && withTypeZero)
            shown = BannerKind::Content;
        if (mode == 2 && c == I && withTypeZero)
            shown = BannerKind::Content;
        if (c == F && entries)
            shown = BannerKind::Text;
        if (c == B && entries)
            shown = BannerKind::Hidden;
    } else if (s == T::SupplySheet) {
        if (mode == 1 && (c == G || c == H) && withTypeZero)
            shown = BannerKind::Content;
        if (mode == 2 && c == G && withTypeZero)
            shown = BannerKind::Content;
        if (c == F && entries)
            shown = BannerKind::Text;
        if (c == B && entries)
            shown = BannerKind::Hidden;
    } else if (s == T::MakersSheet) {
        // The makers' list is longer than the others: its rows run to 253 instead of 103.
        if (c == F && Within(r, 4, 253))
            shown = BannerKind::Text;
    } else if (s == T::CurrencySheet) {
        if ((c == F || c == G) && entries)
            shown = BannerKind::Text;
        if (c == B && entries)
            shown = BannerKind::Hidden;
    }
    return shown;
}

// Runs after each selection change that gets past the import and recall checks, so it must be
// cheap to repeat. It stops early in stages: at once during an import, after the panel and tabs if
// the grid is hidden, and before the tools and banner if the view is not ready.
void PosteEnvironment::SetupEnvironView() {
    if (EnvironImportRunning)
        return;
    sheet::Workbook& book = Book();
    QWidget* grid = window_.F1Book1(1);
    QWidget* panel = window_.SSPanel6;
    QPushButton* backToBuildUp = window_.CommandX[5];
    const int s = book.Sheet();
    const bool locked = window_.EnvironIsLocked;

    // 1. The display panel and the page tools by sheet.
    if (s == T::LabourSheet || s == T::SupplySheet || s == T::CurrencySheet) {
        WithTools([](core::ToolStates& tools) {
            tools.SetEnabled(KeepLiteral(QStringLiteral("ID_Zoned'impression")), false);
            tools.SetEnabled(KeepLiteral(QStringLiteral("ID_Miseenpage")), false);
        });
        // isHidden() looks at the button's own state. isVisible() would also be false whenever the
        // parent panel is hidden, and would choose the short height by mistake.
        const int height = backToBuildUp->isHidden() ? kDisplayPanelHeight : kDisplayPanelTallHeight;
        const QRect gridTwips = ToTwips(grid->geometry(), window_);
        // Puts the panel in the grid's lower right corner. Left plus width is used because
        // QRect::right() is one less. A grid of 15000 by 9000 twips at the origin puts the short
        // panel at 11800, 7065.
        DisplayPanelTwips = QRect(
            gridTwips.left() + gridTwips.width() - kDisplayPanelWidth - kDisplayPanelMargin,
            gridTwips.top() + gridTwips.height() - height - kDisplayPanelMargin, kDisplayPanelWidth, height);
        panel->setGeometry(ToPixels(DisplayPanelTwips, window_));
        // The label and the buttons one under the other.
        int top = 60;
        window_.Label7->setGeometry(ToPixels(QRect(100, top, kDisplayPanelWidth - 200, 240), window_));
        top += 250;
        // Hidden buttons take no room. The first visible one sits at 310 twips and each next one
        // 265 lower, so five end at 1625, just inside the short panel, and a sixth needs the tall
        // one.
        for (QPushButton* button : window_.CommandX) {
            if (button->isHidden())
                continue;
            button->setGeometry(ToPixels(QRect(100, top, kDisplayPanelWidth - 200, 255), window_));
            top += 265;
        }
        panel->setVisible(true);
        panel->raise();
        // The display panel was just raised, so a visible status panel must be raised after it to
        // stay on top.
        if (window_.SSPanel5->isVisible())
            window_.SSPanel5->raise();
    } else {
        // Hiding the button here also means the next data sheet gets the short panel, unless the
        // button has been shown again meanwhile.
        backToBuildUp->setVisible(false);
        const bool pageTools = s != T::MakersSheet && !locked;
        WithTools([pageTools](core::ToolStates& tools) {
            tools.SetEnabled(KeepLiteral(QStringLiteral("ID_Zoned'impression")), pageTools);
            tools.SetEnabled(KeepLiteral(QStringLiteral("ID_Miseenpage")), pageTools);
        });
        panel->setVisible(false);
        // An empty rectangle records that no display panel is placed.
        DisplayPanelTwips = QRect();
    }
    // The tabs show with the grid.
    if (window_.TheWhereAmIStringValue == QLatin1String("E"))
        window_.TabStrip1[0]->setVisible(!grid->isHidden());
    // 3. Nothing more while the grid is hidden or the workbook still loading.
    if (grid->isHidden()) {
        window_.Frame6->setVisible(false);
        return;
    }
    if (!EnvironViewReady)
        return;
    // 4. The bill's banner goes; the editing tools come back.
    window_.Frame10->setVisible(false);
    WithTools([locked](core::ToolStates& tools) {
        // The copy tool stands for the whole group: if it is enabled, the rest is taken as already
        // restored and skipped. Code that wants the group set again must first disable ID_Copy.
        const ui::Tool* copy = tools.Tool(KeepLiteral(QStringLiteral("ID_Copy")));
        if (copy && copy->Enabled())
            return;
        for (const char* id :
             {"ID_Effacer", "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste", "ID_Cut",
              "ID_Gestionnairedeposte", "ID_Bordereau", "ID_Minutes", "ID_Reorganiser"})
            tools.SetEnabled(KeepLiteral(QString::fromUtf8(id)), true);
        for (const char* id : {"ID_Insérer", "ID_Détruire"})
            tools.SetEnabled(KeepLiteral(QString::fromUtf8(id)), !locked);
        tools.SetEnabled(KeepLiteral(QStringLiteral("ID_Nomenclatures")), false);
        tools.SetEnabled(KeepLiteral(QStringLiteral("ID_Feuilled'environnement")), false);
    });
    // 5. The banner's label takes its width; the grid leaves room for the tabs.
    window_.Label5->resize(window_.Frame6->width(), window_.Label5->height());
    if (window_.SSPanel3) {
        // A frame 600 pixels high at 96 dpi is 9000 twips; less 390 for the tabs that leaves 8610,
        // or 574 pixels. The floor of 0 covers a frame smaller than the tabs.
        const int frameHeight = qRound(window_.SSPanel3->height() * TwipsPerPixel(window_));
        const int gridHeight = std::max(0, frameHeight - kGridHeightBelowFrame);
        grid->resize(grid->width(), ToPixels(QRect(0, 0, 0, gridHeight), window_).height());
    }
    // 6. The bottom panel for the active cell.
    const int r = book.Row();
    const int c = book.Col();
    switch (BannerFor(s, r, c)) {
    case BannerKind::Hidden:
        window_.Frame6->setVisible(false);
        break;
    case BannerKind::EditImpossible:
        window_.ShowEditImpossibleBanner();
        window_.Frame6->raise();
        break;
    case BannerKind::Content:
    case BannerKind::Text: {
        QString text = book.TextSRC(s, r, c);
        // Only Content cells show their formula, with the equals sign put back in front; Text
        // cells show their displayed text even when a formula produces it.
        if (BannerFor(s, r, c) == BannerKind::Content && book.HasFormulaSRC(s, r, c))
            text = QStringLiteral("=") + book.FormulaSRC(s, r, c);
        window_.Label5->SetCaption(text);
        window_.Label5->SetForeColor(QApplication::palette().color(QPalette::Highlight));
        window_.Frame6->setVisible(true);
        window_.Frame6->raise();
        break;
    }
    }
}

void PosteEnvironment::EGiveFocusToGrid() {
    if (QWidget* grid = window_.F1Book1(1))
        grid->setFocus(Qt::OtherFocusReason);
}

// 0 opens the supply sheet, 1 the labour sheet and 2 the currency sheet. Any other value switches
// to the environment view without loading it or changing the sheet.
void PosteEnvironment::GoDirectlyToEnviron(int16_t valPass) {
    // Edits are ended in all three grids before any sheet changes. The cast gives null for a
    // missing control, which is skipped, and a failure is logged without stopping the jump.
    for (int i = 0; i < 3; ++i)
        if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(i))) {
            try {
                grid->Editing().EndEditing();
            } catch (const basic::Error& e) {
                qCDebug(lcQuotewin) << "environment: an edit was not ended:" << e.what();
            }
        }
    int sheetNumber = 0;
    QString status;
    switch (valPass) {
    case 2:
        // The same bit that hides the currency tab in SheetTabHidden. Returning here leaves the
        // view, the sheet and the status panel as they were.
        if (window_.SecondEnvirWord & 4) {
            ui::MsgBox(TranslateText(
                           QStringLiteral("La feuille d'entrée des monnaies n'est pas affichée. Utilisez le "
                                          "menu 'Option' / 'Environnement' pour l'afficher SVP.")),
                       ui::vbExclamation, TranslateText(QStringLiteral("Feuille masquée")));
            return;
        }
        sheetNumber = T::CurrencySheet;
        status = TranslateText(QStringLiteral("Edition des monnaies..."));
        break;
    case 1:
        sheetNumber = T::LabourSheet;
        status = TranslateText(QStringLiteral("Edition des types de personnels..."));
        break;
    case 0:
        sheetNumber = T::SupplySheet;
        status = TranslateText(QStringLiteral("Edition des types de fournitures..."));
        break;
    default:
        break;
    }
    if (sheetNumber != 0) {
        // Loading comes before the sheet is chosen, since the sheet count and the selection below
        // need the loaded workbook.
        if (!DataSheetIsLoaded) {
            EmulateEnvironForm_Load();
            EnvironForm_Activate();
        }
        if (sheetNumber <= Book().NumSheets())
            Book().SetSheet(sheetNumber);
        // click() runs the button's directly connected handlers before it returns, so the sheet is
        // already set for them and the status text is written after them.
        window_.CommandX[3]->click();
        window_.SSPanel5->setText(status);
    }
    window_.SSPanel5->setVisible(true);
    window_.SSPanel5->raise();
    // The switch leaves the status panel to this jump, which hides it once the view is shown.
    window_.MenuStripKeepingWaitPanel(QStringLiteral("E"));
    window_.F1Book1(1)->setVisible(true);
    window_.SSPanel5->setVisible(false);
    ui::SetBusyCursor(false);
    // Focus comes last, once the grid is visible and the status panel is gone.
    EGiveFocusToGrid();
}
