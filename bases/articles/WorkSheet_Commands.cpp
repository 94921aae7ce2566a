// The commands of the calculation sheet window: its menus, the cell commands, insertion and
// deletion outside the block of results, the outside files, the creation from the template, the
// destruction and the size of the sheet, and its copy into other articles.
#include "bases/articles/WorkSheet.h"

#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ModifAuto.h"
#include "bases/articles/PasteName.h"
#include "bases/articles/SheetSize.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FileDialogs.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/System.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

using namespace ListArtMatrixTables;

namespace {

using namespace WorkSheetRules;

QString SheetFile() {
    return TempFolder + QStringLiteral("ArtSheet.TMP");
}

// The selection's first range with its bounds in order.
sheet::Range OrderedSelection(const ui::SheetControl& control) {
    // Only range 0 counts: with several ranges selected, insertion and deletion act on the first.
    // A selection dragged from row 9 up to row 4 becomes 4 to 9, which BlockOf needs because it
    // judges the protected block by the first row and column.
    sheet::Range r = control.GetSelection(0);
    if (r.row1 > r.row2)
        Wendrix::SwapValues(r.row1, r.row2);
    if (r.col1 > r.col2)
        Wendrix::SwapValues(r.col1, r.col2);
    return r;
}

} // namespace

void WorkSheet::BuildMenus() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    // The helper hides the menu plumbing: each entry below gives its object name, its caption, its
    // keys and what it runs.
    auto add = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                      std::function<void()> run) { return AddMenuEntry(menu, name, caption, keys, std::move(run)); };
    mnuFile = MenuBar->addMenu(T("&Fichier"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    add(mnuFile, "mnuOpen", "&Ouvrir fichier externe...", QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        OpenExternalFile(QString());
        // The tabs are hidden again after each opening, since the workbook just read may bring its
        // own display settings.
        F1Book1->Display().SetShowTabs(false);
    });
    add(mnuFile, "mnuSave", "Enre&gistrer...", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveSheet(); });
    add(mnuFile, "mnuSaveAs", "Enregistrer &sous...", {}, [this] { SaveSheetAs(); });
    mnuFile->addSeparator();
    add(mnuFile, "mnuPrintArea", "&Zone d'impression", {}, [this] { SetPrintArea(); });
    add(mnuFile, "mnuPrint", "I&mprimer...", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { C_Print(); });
    add(mnuFile, "mnuPageSetup", "&Mise en page...", {}, [this] { F1Book1->Dialogs().PageSetupDialog(); });

    mnuEdit = MenuBar->addMenu(T("&Edition"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    add(mnuEdit, "mnuCut", "&Couper", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { C_Cut(); });
    add(mnuEdit, "mnuCopy", "C&opier", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { C_Copy(); });
    add(mnuEdit, "mnuPaste", "Co&ller", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { C_Paste(); });
    add(mnuEdit, "mnuClear", "&Effacer", QKeySequence(Qt::Key_Delete), [this] { C_Clear(); });
    mnuEdit->addSeparator();
    add(mnuEdit, "mnuInsert", "&Insèrer", {}, [this] { InsertCells(); });
    add(mnuEdit, "mnuDelete", "&Détruire", {}, [this] { DeleteCells(); });
    mnuEdit->addSeparator();
    add(mnuEdit, "mnuPasteName", "Colle&r un nom...", {}, [this] { PasteNameMenu(); });
    mnuEdit->addSeparator();
    add(mnuEdit, "mnuCarry", "Repor&ter calcul sur les articles...", {}, [this] { CarryToArticles(false); });
    add(mnuEdit, "mnuDestroyOthers", "Détr&uire calcul sur les articles...", {}, [this] { CarryToArticles(true); });

    mnuFormat = MenuBar->addMenu(T("&Format"));
    mnuFormat->setObjectName(QStringLiteral("mnuFormat"));
    add(mnuFormat, "mnuAlignment", "&Alignement...", {}, [this] { F1Book1->Dialogs().AlignmentDialog(); });
    add(mnuFormat, "mnuFont", "&Police...", {}, [this] { F1Book1->Dialogs().FontDialog(); });
    add(mnuFormat, "mnuNumberFormat", "&Format nombre...", {}, [this] { F1Book1->Dialogs().NumberFormatDialog(); });
    add(mnuFormat, "mnuColumnWidth", "&Largeur de colonne...", {}, [this] { F1Book1->Dialogs().ColumnWidthDialog(); });
    add(mnuFormat, "mnuRowHeight", "&Hauteur de ligne...", {}, [this] { F1Book1->Dialogs().RowHeightDialog(); });
    // The protection of the mode after every formatting dialog.
    connect(mnuFormat, &QMenu::triggered, this, [this] {
        RefreshEditMode();
        RefreshFormatToolbar();
    });
}

// --- cell commands ---

void WorkSheet::C_Clear() {
    sheet::Workbook& book = F1Book1->Book();
    try {
        // All ranges are checked before one is cleared. With a single loop, a locked cell in the
        // second range would leave the first already emptied when the message appears.
        for (const sheet::Range& r : book.Selections().Selection())
            if (book.Protection().RangeHasLockedCells(0, r))
                sheet::Fail(sheet::err::LockedCells);
        for (const sheet::Range& r : book.Selections().Selection())
            book.Ranges().ClearCells(0, r, sheet::ClearKind::All, true);
        // The flag is set here by hand, so the recording does not depend on the control reporting
        // a change made straight in the book.
        changed_ = true;
    } catch (const basic::Error&) {
        ui::MsgBox(T("Il est impossible d'effacer des") + kCrLf + T("cellules verrouillées."), ui::vbExclamation);
    }
}

void WorkSheet::C_Copy() {
    try {
        F1Book1->Clipboard().EditCopy();
    } catch (const basic::Error& e) {
        // A failed copy leaves the sheet as it was and is only logged, while a failed cut or paste
        // is told to the user.
        qCInfo(lcBases) << "calculation sheet: copy failed:" << e.Description();
    }
}

void WorkSheet::C_Cut() {
    try {
        F1Book1->Clipboard().EditCut();
    } catch (const basic::Error&) {
        ui::MsgBox(T("Vous ne pouvez couper les données") + kCrLf + T("de cellules verrouillées."),
                   ui::vbExclamation);
    }
}

void WorkSheet::C_Paste() {
    try {
        F1Book1->Clipboard().EditPaste();
    } catch (const basic::Error&) {
        ui::MsgBox(T("Vous ne pouvez coller des données") + kCrLf + T("dans des cellules verrouillées."),
                   ui::vbExclamation);
    }
}

void WorkSheet::C_Print() {
    try {
        F1Book1->Dialogs().PrintDialog(ui::ThePrinter());
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "calculation sheet: printing failed:" << e.Description();
    }
    // The sheet is repainted whether the printing went through or failed.
    F1Book1->update();
}

void WorkSheet::SetPrintArea() {
    try {
        F1Book1->Book().Print().SetPrintArea(F1Book1->SelectionRange());
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "calculation sheet: print area not set:" << e.Description();
    }
}

// --- insertion and deletion ---

namespace {

// Shared by InsertCells and DeleteCells. BlockOf decides on the ordered selection: the block of
// results is refused with a message, full-height selections act on columns, full-width ones on
// rows, and the rest on the cells alone.
void InsertOrDelete(WorkSheet& w, bool insertion) {
    ui::SheetControl& control = *w.F1Book1;
    sheet::Workbook& book = control.Book();
    const sheet::Range s = OrderedSelection(control);
    const Block block = BlockOf(s, book.MaxRow(), book.MaxCol(), insertion);
    if (block == Block::Refused) {
        ui::MsgBox((insertion ? T("Il est impossible d'insèrer dans") : T("Il est impossible de détruire")) + kCrLf +
                       T("cette zone."),
                   ui::vbExclamation);
        return;
    }
    if (block == Block::WholeSheet) {
        ui::MsgBox(QStringLiteral("Unable to insert when entire sheet is selected"), ui::vbOKOnly);
        return;
    }
    // On a sheet of 20 rows and 8 columns, D1:D20 acts on the whole of column D and A5:H6 on the
    // whole of rows 5 and 6, while D3:E4 stays as selected. Shift::Right serves both columns and
    // single cells.
    sheet::Range r = s;
    sheet::Shift shift = sheet::Shift::Right;
    if (block == Block::Columns)
        r = sheet::Range::Cols(s.col1, s.col2);
    else if (block == Block::Rows)
        r = sheet::Range::Rows(s.row1, s.row2), shift = sheet::Shift::Down;
    try {
        if (insertion)
            book.Ranges().InsertCells(0, r, shift, true);
        else
            book.Ranges().DeleteCells(0, r, shift, true);
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "calculation sheet: cells not" << (insertion ? "inserted:" : "deleted:")
                        << e.Description();
    }
}

} // namespace

void WorkSheet::InsertCells() {
    InsertOrDelete(*this, true);
}

void WorkSheet::DeleteCells() {
    InsertOrDelete(*this, false);
}

// --- names, size, other articles ---

void WorkSheet::PasteNameMenu() {
    // The shared text tells the names dialog who called it, and is cleared afterwards so that a
    // later use from elsewhere does not take it for this window.
    DialogText9 = QStringLiteral("INWORKSHEET");
    PasteName::ShowOver(*this);
    DialogText9.clear();
}

void WorkSheet::SSCommand1_Click() {
    // The size dialog works through shared variables. They are kept here and put back at the end,
    // because ApplyCounts reads DialogNumber4 and DialogNumber5 as the sheet's size.
    const QString text3 = DialogText3, text4 = DialogText4, text5 = DialogText5;
    const double number4 = DialogNumber4, number5 = DialogNumber5;
    sheet::Workbook& book = F1Book1->Book();
    // The dialog receives the present counts as texts and gives its answer back in the same two
    // variables.
    DialogText4 = QString::number(book.MaxRow());
    DialogText5 = QString::number(book.MaxCol());
    DialogNumber10 = IdentifiedID;
    {
        SheetSize dialog(this);
        ui::ShowModal(dialog, *this);
    }
    DialogNumber10 = 0;
    if (DialogText3 != QLatin1String("CANCELED")) {
        // The answer is brought into range first: "1" row and "2" columns give 2 and 3. The
        // minimum here is 3 columns, but the next load or recording raises it to 6 through
        // AtLeast.
        const Counts c = FromSizeDialog(DialogText4, DialogText5);
        book.SetMaxRow(c.rows);
        book.SetMaxCol(c.cols);
        F1Book1->SetSelection(1, 1, c.rows, c.cols);
        changed_ = true;
    }
    // Restored on both paths, after a cancelled dialog as well as after an accepted size.
    DialogText3 = text3, DialogText4 = text4, DialogText5 = text5;
    DialogNumber4 = number4, DialogNumber5 = number5;
}

void WorkSheet::CarryToArticles(bool destroy) {
    ListArtMatrix* w = Owner();
    if (!w || !w->ListArtArticleRecordset)
        return;
    // The article to come back to. A destruction returns to where the recordset stands now, and
    // keeps the shown article if that bookmark cannot be read.
    QString back = shownBookmark_;
    if (destroy) {
        try {
            back = w->ListArtArticleRecordset->Bookmark();
        } catch (const basic::Error&) {
        }
    }
    // Pending changes are recorded first, because the automatic modifications copy the scratch
    // file that RecordData writes; without this the other articles would get the sheet as it was
    // before the edits.
    if (SheetPresent() && F1Book1->Book().IsModified())
        RecordData();
    // These shared numbers are the arguments of the window opened below; DialogNumber3 is -1 for a
    // destruction and 0 for a copy.
    DialogNumber8 = 0;
    DialogNumber9 = -1;
    DialogNumber2 = -1;
    DialogNumber3 = destroy ? -1 : 0;
    // A function set in ShowModifAuto takes the place of the usual window.
    if (ListArtMatrixEditing::ShowModifAuto)
        ListArtMatrixEditing::ShowModifAuto(*w);
    else
        ModifAuto::Show(*w);
    DialogNumber9 = DialogNumber2 = DialogNumber3 = 0;
    // The owner is asked for again, as it may have closed while the other window was open; w must
    // not be used before this test.
    if (!Owner() || back.isEmpty())
        return;
    // The shown bookmark is put back before the recordset is moved: RecordData writes to this
    // bookmark, and a wrong one would put the sheet into another article.
    shownBookmark_ = back;
    try {
        w->ListArtArticleRecordset->SetBookmark(back);
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "calculation sheet: the article shown is gone:" << e.Description();
    }
}

// --- outside files ---

void WorkSheet::OpenExternalFile(const QString& fileName) {
    QString path = fileName;
    sheet::Workbook& book = F1Book1->Book();
    try {
        sheet::FileType type = sheet::FileType::Workbook;
        if (path.isEmpty()) {
            // A cancelled choice is no failure.
            if (!F1Book1->Dialogs().OpenFileDialog(path, type))
                return;
        } else {
            type = book.Read(path);
        }
        // Kept only once the load has succeeded, so a failed opening leaves SaveSheet tied to the
        // former file.
        externalFile_ = path;
        externalType_ = type;
        WriteLabels();
        const int lastRow = book.LastDataRow(), lastCol = book.LastDataColumn();
        // The sheet shrinks to its data but keeps the minimum: data down to row 15 and column 4
        // gives 15 rows and 6 columns.
        book.SetMaxRow(lastRow < 3 ? 2 : lastRow);
        book.SetMaxCol(lastCol < 7 ? 6 : lastCol);
        // Defined names belong to the workbook, so the one just loaded needs the current article's
        // values in place of those it was saved with.
        DefineArticleNames();
        // The outside content becomes the article's own at the next loss of focus.
        changed_ = true;
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "outside file" << path << "not loaded:" << e.Description();
        ui::MsgBox(T("Impossible de charger ") + path, ui::vbCritical);
    }
}

void WorkSheet::SaveSheet() {
    // Writes to the outside file, not to the article. A sheet not yet tied to a file has to be
    // given a name first.
    if (externalFile_.isEmpty()) {
        SaveSheetAs();
        return;
    }
    try {
        F1Book1->Book().Write(externalFile_, externalType_);
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "outside file" << externalFile_ << "not written:" << e.Description();
        ui::MsgBox(T("Impossible d'enregistrer") + externalFile_, ui::vbCritical);
    }
}

void WorkSheet::SaveSheetAs() {
    // The dialog works on copies, so that a cancelled choice or a failed write leaves the
    // remembered file and type unchanged.
    QString path = externalFile_;
    sheet::FileType type = externalType_;
    if (!ui::AskSaveWorkbookName(path, type, this))
        return;
    try {
        // A cell still being edited is completed first; otherwise the text being typed would be
        // missing from the file.
        F1Book1->Editing().FinishCellEdit();
        F1Book1->Book().Write(path, type);
        externalFile_ = path;
        externalType_ = type;
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "outside file" << path << "not written:" << e.Description();
        ui::MsgBox(T("Impossible d'enregistrer ") + path, ui::vbCritical);
    }
}

// --- the bottom bar ---

bool WorkSheet::CreateFromTemplate() {
    // Replaces the content of the sheet with the template, then brings names, labels, size,
    // protection and look in line with it. Both failures return false before the look or the
    // scratch file changes. The size comes from DialogNumber4 and DialogNumber5 through
    // ApplyCounts.
    const QString file = ProgramFolder + QStringLiteral("DefSheet.VTS");
    if (!fs::FileExists(file)) {
        ui::MsgBox(T("Le fichier ") + ProgramFolder + T("DefSheet.VTS ne peut être trouvé. Réinstallez Zexora."),
                   ui::vbCritical);
        return false;
    }
    sheet::Workbook& book = F1Book1->Book();
    try {
        book.Read(file);
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbCritical);
        return false;
    }
    F1Book1->View().SetTopLeft(1, 1);
    F1Book1->SetActiveCell(2, 1);
    DefineArticleNames();
    WriteLabels();
    Command1->hide();
    Label1->hide();
    ApplyCounts();
    ApplyEditMode();
    F1Book1->show();
    SetMenusEnabled(true);
    // From here SheetPresent is true, which the later recording requires.
    ShowSheet();
    // The scratch file must exist before the window is next activated: Form_Activate disables the
    // sheet and the menus when it finds none.
    WriteScratchFile();
    F1Book1->setFocus();
    // The new sheet is the article's at the next recording.
    changed_ = true;
    return true;
}

void WorkSheet::WriteScratchFile() {
    try {
        // The former file is removed first. A failure is only logged, and the sheet stays in the
        // window with its changes still to be recorded.
        if (fs::FileExists(SheetFile()))
            fs::Kill(SheetFile());
        F1Book1->Book().Write(SheetFile(), sheet::FileType::Workbook);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet: scratch file not written:" << e.Description();
    }
}

void WorkSheet::Command1_Click() {
    CreateFromTemplate();
}

void WorkSheet::Command2_Click(int index) {
    // The place is kept before the article changes, so that the next load can offer it to
    // PositionFor.
    SaveViewPosition();
    switch (index) {
    case 0:
    case 1:
        MoveArticle(index, Command2[size_t(index)]);
        // Returns rather than breaks, so that the focus line at the end is not run after a move;
        // MoveArticle is given the button itself.
        return;
    case 3: {
        if (ui::MsgBox(T("Le tableau sera totalement supprimé de la base.") + kCrLf + kCrLf +
                           T("Souhaitez-vous continuer ?"),
                       ui::vbYesNo) != ui::vbYes)
            break;
        ListArtMatrix* w = Owner();
        // The same conditions as in RecordData: shared edit mode, a shown article and an open
        // recordset.
        if (!w || w->SharedModeEdit != 1 || shownBookmark_.isEmpty() || !w->ListArtArticleRecordset)
            break;
        ui::BusyCursor busy;
        // The article is emptied before the window is touched, so a refused write leaves the sheet
        // on screen and its scratch file in place.
        const bool written = ArticleWriteGate::WriteArticle(
            *w->ListArtArticleRecordset, shownBookmark_, w->BaseRights(), [](db::Recordset& rs) {
                // The content and both counts are cleared in the same write, so no size stays
                // behind without a sheet.
                rs.Fields(QStringLiteral("SpreadSheet")).SetValue(QString());
                rs.Fields(QStringLiteral("NbRow")).SetValue(0);
                rs.Fields(QStringLiteral("NbCol")).SetValue(0);
            });
        if (!written)
            break;
        ShowNoSheet();
        try {
            // Without its scratch file the article counts as having no sheet when the window is
            // activated again.
            if (fs::FileExists(SheetFile()))
                fs::Kill(SheetFile());
        } catch (const basic::Error&) {
        }
        externalFile_.clear();
        externalType_ = sheet::FileType::Workbook;
        // The workbook still holds the destroyed sheet in memory; with its marks cleared, nothing
        // calls for recording it again.
        ClearChange();
        break;
    }
    case 4:
        if (ui::MsgBox(T("Toutes les données du calcul courant seront perdues.") + kCrLf + kCrLf +
                           T("Souhaitez-vous continuer ?"),
                       ui::vbYesNo) != ui::vbYes)
            break;
        // Set before the creation because ApplyCounts takes the size from these two numbers; 2
        // rows and 6 columns are the smallest sheet.
        DialogNumber4 = 2;
        DialogNumber5 = 6;
        if (CreateFromTemplate()) {
            F1Book1->Book().SetMaxRow(2);
            F1Book1->Book().SetMaxCol(6);
            ApplyEditMode();
            // The link to the outside file is dropped only once the template is in, so that
            // SaveSheet asks for a name instead of writing the blank sheet over that file.
            externalFile_.clear();
            externalType_ = sheet::FileType::Workbook;
        }
        break;
    default:
        break;
    }
    // Reached by every case except the two moves, after a refusal as well as a success: the focus
    // goes to the button of the next article, as the button just clicked may now be hidden.
    Command2[1]->setFocus();
}
