// The calculation workbook of a group ("calcul étendu"): the sheet "Quantités" that the group's
// designer builds and the sheet "Articles" whose first column computes each line's quantity. It
// is kept in the group's XtendedCalc field; outside edit mode a change to the workbook of a group
// marked for insertion goes to a cache file of this window only (its own folder in the
// temporary folder), which the next display and the insertion read, and never to the base.
#include "bases/groups/GroupWindowCalc.h"

#include "bases/Log.h"
#include "bases/articles/PasteName.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

#include <QCoreApplication>
#include <QDir>

using namespace groupwindow;

namespace {

// Sheet part of the references that DefineSheetVariable builds. It has to stay equal to the name
// that InitGroupSheetHeadings and EnsureTwoSheets give sheet 1, because WriteBackEnvironment finds
// the sheet again by that name.
const QString kQuantities = QString::fromUtf8("Quantités");

// An absolute one-cell reference "Sheet!$C$5": a "$" at position 4 or later and a second one
// further on that is not the next character.
bool IsSingleCellReference(const QString& definition) {
    // In "Quantités!$AA$2" the first "$" is at index 10 and the second at 13, which is more than
    // 11, so the reference is accepted.
    const qsizetype first = definition.indexOf(QLatin1Char('$'), 3);
    if (first < 0)
        return false;
    // The comparison below also rejects a missing second "$", since indexOf then gives -1.
    const qsizetype second = definition.indexOf(QLatin1Char('$'), first + 1);
    return second > first + 1;
}

} // namespace

// --- The cache of the workbooks changed outside edit mode -------------------------------------

QString GroupWindowCalc::CalcCacheFolder() {
    // The folder is made on first use. The process number and the address of the window in its
    // name keep two running programs, or two windows of one program, from reading each other's
    // workbooks.
    if (CalcCacheFolder_.isEmpty()) {
        CalcCacheFolder_ = TempFolder + QStringLiteral("GroupCalc %1-%2\\")
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(quintptr(&window_), 0, 16);
        // A failure is only logged and the path is kept: a later write to the cache then fails in
        // RecordTheSpreadsheet, which tells the user.
        try {
            if (!fs::FolderExists(CalcCacheFolder_))
                fs::MkDir(CalcCacheFolder_);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: no cache folder for the workbooks:" << e.what();
        }
    }
    return CalcCacheFolder_;
}

// The last four characters of the base's file name are cut off, fewer when the name is shorter,
// and the group index is padded to seven digits: "Walls.abc" with index 42 gives
// "Walls0000042.gts". The index is formatted before the concatenation, so a "%1" in the base's
// name is left alone.
QString GroupWindowCalc::CalcCacheFile(int32_t groupIndex) {
    QString base = Wendrix::GetFileNameOfPath(state_.ZeFullBaseName);
    base.chop(std::min<qsizetype>(4, base.size()));
    return CalcCacheFolder() + base + QStringLiteral("%1.gts").arg(groupIndex, 7, 10, QLatin1Char('0'));
}

// Empties the folder but keeps it and its path, so later changes can still be cached there. The
// member is tested rather than CalcCacheFolder() called, which would create a folder only to empty
// it.
void GroupWindowCalc::DeleteCalcTempFiles() {
    if (CalcCacheFolder_.isEmpty())
        return;
    QDir folder(fs::ToNative(CalcCacheFolder_));
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

// Clearing the path matters as much as removing the folder: CalcCacheFolder() creates a folder
// only while the path is empty.
void GroupWindowCalc::RemoveCalcCacheFolder() {
    if (CalcCacheFolder_.isEmpty())
        return;
    QDir(fs::ToNative(CalcCacheFolder_)).removeRecursively();
    CalcCacheFolder_.clear();
}

// --- Loading and storing ----------------------------------------------------------------------

void GroupWindowCalc::LoadGroupCalc(bool& Failed) {
    // Two sources are tried in turn, the cache file and then the XtendedCalc field. Failed becomes
    // true only when the stored workbook is unreadable; the steps after that still run, on an
    // emptied workbook, so the sheet can be shown and rebuilt.
    Failed = false;
    sheet::Workbook& book = window_.Content().ContentBook();
    bool loaded = false;
    // The cache comes first because it holds changes made outside edit mode, which the base never
    // receives. The index is read from the current record, so GroupRecordset must already stand on
    // the group to load.
    const QString cache = CalcCacheFile(ShownGroupIndexForCalc());
    if (fs::FileExists(cache)) {
        try {
            book.Read(cache);
            loaded = true;
        } catch (const basic::Error& e) {
            qCInfo(lcBases) << "group window: cache of the workbook unreadable, the stored one is used:" << e.what();
        }
    }
    if (!loaded) {
        try {
            book.FromBytes(
                state_.GroupRecordset->Fields(QStringLiteral("XtendedCalc")).Value().toByteArray());
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: the calculation workbook cannot be read:" << e.what();
            ui::MsgBox(T("Impossible de lire le groupe sélectionné !") + kCrLf + kCrLf +
                           T("Le fichier de calcul étendu est endommagé. Vous pouvez tenter de le recréer."),
                       ui::vbCritical, T("Erreur dans le fichier de calcul étendu"));
            // Nothing of a half-read workbook, or of the group shown before, may remain under this
            // group.
            book.ClearWorkbook();
            Failed = true;
        }
    }
    InitGroupSheetHeadings();
    SetSIInGroups();
    try {
        book.SetSheet(1);
        book.Display().SetTopLeft(1, 1, 1);
        book.SetActiveCell(2, 2, 1);
        DefineEnvNames();
        // DefineEnvNames turns automatic recalculation off and does not turn it on again. The
        // formulas are therefore computed here once, with the new names in place, before the
        // automatic mode returns.
        book.Calc().Recalc();
        book.Calc().SetAutoRecalc(true);
        book.Display().SetTopLeft(1, 1, 1);
        book.SetActiveCell(2, 2, 1);
    } catch (const basic::Error&) {
    }
}

// Gives the index of the record GroupRecordset stands on, not of the selected list row. Without a
// recordset, or when the field cannot be read, the result is 0.
int32_t GroupWindowCalc::ShownGroupIndexForCalc() const {
    try {
        return state_.GroupRecordset
                   ? state_.GroupRecordset->Fields(QStringLiteral("MasterGroupIndex")).Value().toInt()
                   : 0;
    } catch (const basic::Error&) {
        return 0;
    }
}

// Saves the workbook to the group it was loaded for: into the base in edit mode, into the cache
// file otherwise. The Cancel button is reset even when there is nothing to save.
void GroupWindowCalc::RecordTheSpreadsheet() {
    window_.ReinitTimer10();
    ui::ToolBarsControl& bars = *window_.SSActiveToolBars1;
    bars.SetEnabled(QStringLiteral("ID_Cancel"), false);
    bars.SetCaption(QStringLiteral("ID_Cancel"), T("&Annuler"));
    // While DoNotRecord_ is set the change flag is left as it is, so a change stays pending
    // instead of being lost during a redisplay.
    if (state_.DoNotRecord_ || !state_.BooklWasChanged)
        return;
    // The flag is taken down before the other tests, so a change in a group without a calculation
    // is simply forgotten. A failed write to the base raises it again below.
    state_.BooklWasChanged = false;
    if (!state_.IntelliGroup || state_.CalcGroupBookmark_.isEmpty() || !state_.GroupRecordset)
        return;
    // Outside edit mode the mark of the shown list row decides what happens to the cache, so that
    // row must lie between 1 and the number of listed groups.
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit &&
        (state_.ShownListRow_ <= 0 || state_.ShownListRow_ > state_.ListedGroupCount_))
        return;
    QString before;
    // The recordset may have moved on since the workbook was loaded, so it is taken back to the
    // calculation's own group. The cache name below depends on this move too, since it is built
    // from the index of the current record.
    if (!MoveToStoredGroup(*state_.GroupRecordset, state_.CalcGroupBookmark_,
                           T("Enregistrement du calcul impossible"), before))
        return;
    window_.EnableDisable(false, false);
    ScopeExit enable([this] { window_.EnableDisable(true, false); });
    // Scope guards run in reverse order of declaration: the recordset is back on its former record
    // before the window accepts input again.
    ScopeExit back([&] { MoveBack(*state_.GroupRecordset, before); });
    ui::BusyCursor busy;
    if (state_.SharedModeEdit == ListGroupMatrix::ModeEdit) {
        // One write of the field: a failed one leaves the former workbook in place.
        try {
            state_.GroupRecordset->Edit();
            state_.GroupRecordset->Fields(QStringLiteral("XtendedCalc"))
                .SetValue(window_.Content().ContentBook().ToBytes());
            state_.GroupRecordset->Update();
        } catch (const basic::Error& e) {
            // The cancellation has its own try, so that a second error there cannot replace the
            // first one, which is the one the user is shown.
            try {
                state_.GroupRecordset->CancelUpdate();
            } catch (const basic::Error&) {
            }
            ui::MsgBox(e.Description(), ui::vbCritical);
            // The change is still unsaved, so the next call tries again.
            state_.BooklWasChanged = true;
        }
        return;
    }
    // Outside edit mode the base is never written: the cache keeps the workbook of a group
    // marked for insertion, an unmarked group's change is dropped.
    const QString cache = CalcCacheFile(ShownGroupIndexForCalc());
    // A group counts as marked when the first column of its list row holds a number other than 0
    // or a text that is not blank.
    const bool marked = window_.F1BookGROUP[0]->Book().NumberSRC(1, state_.ShownListRow_, 1) != 0 ||
                        !window_.List().ListText(state_.ShownListRow_, 1).trimmed().isEmpty();
    try {
        if (!marked) {
            // A cache left from the time the group was marked would otherwise be preferred by
            // LoadGroupCalc over the stored workbook.
            if (fs::FileExists(cache))
                fs::Kill(cache);
            return;
        }
        window_.Content().ContentBook().Write(cache);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: cache of the workbook not written:" << cache << e.what();
        ui::MsgBox(T("Le fichier de calcul ") + cache + T(" ne peut pas être écrit : la modification du calcul du "
                                                          "groupe sera perdue.") +
                       kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, T("Enregistrement du calcul impossible"));
    }
}

// --- Creating and deleting --------------------------------------------------------------------

void GroupWindowCalc::CreateGroupCalc() {
    // Turns the shown simple group into a calculation group. It needs edit mode, an open recordset
    // and a shown group, and does nothing when the group already has a calculation.
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit || state_.IntelliGroup || !state_.GroupRecordset ||
        state_.ShownGroupBookmark_.isEmpty())
        return;
    // The lines as they stand, saved while the group is still simple.
    if (!window_.Content().RecordTheCurrentGroupShown(false))
        return;
    sheet::Workbook& book = window_.Content().ContentBook();
    // The new sheet goes in front, so the sheet that held the lines becomes sheet 2, the future
    // "Articles".
    book.InsertSheets(1, 1);
    // The article rows are written again from the base, from row 3 of "Articles".
    if (book.LastDataRow(2) >= 1)
        book.Ranges().ClearCells(2, sheet::Range{1, 1, book.LastDataRow(2), sheet::kMaxCols},
                                 sheet::ClearKind::All);
    // These fields must be set before RecordTheSpreadsheet, which returns without writing unless
    // the group is a calculation group, the workbook is flagged as changed and the calculation's
    // bookmark is known.
    state_.IntelliGroup = true;
    state_.BooklWasChanged = true;
    state_.LastShownListRow_ = 0;
    state_.CalcGroupBookmark_ = state_.ShownGroupBookmark_;
    InitGroupSheetHeadings();
    RecordTheSpreadsheet();
    {
        // The redisplay must not save the workbook while it is being filled again; the guard
        // lowers the flag even if the display throws.
        state_.DoNotRecord_ = true;
        ScopeExit record([this] { state_.DoNotRecord_ = false; });
        window_.Content().Timer1_Timer();
    }
    // The lines now belong to the calculation: their quantities come from its formulas.
    window_.Content().RecordTheCurrentGroupShown(false);
}

// Empties the XtendedCalc field and shows the group again as a simple one. The state changes only
// after the base has accepted the update, so a failed update leaves the window on the calculation
// it had.
void GroupWindowCalc::DeleteGroupCalc() {
    if (ui::MsgBox(T("Etes-vous certain de vouloir détruire le calcul étendu de ce groupe ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) != ui::vbYes) {
        window_.F1BookGROUP[1]->setFocus();
        return;
    }
    // The recordset must stand on the group selected in the grid before the field is emptied,
    // otherwise another group would lose its calculation. No match ends the deletion.
    bool nomatch = false;
    window_.List().ConforGroupRecordsetToGrid(nomatch);
    if (nomatch) {
        window_.F1BookGROUP[1]->setFocus();
        return;
    }
    try {
        state_.GroupRecordset->Edit();
        state_.GroupRecordset->Fields(QStringLiteral("XtendedCalc")).SetValue(QVariant());
        state_.GroupRecordset->Update();
    } catch (const basic::Error& e) {
        try {
            state_.GroupRecordset->CancelUpdate();
        } catch (const basic::Error&) {
        }
        ui::MsgBox(e.Description(), ui::vbCritical);
        return;
    }
    // With this flag lowered and the bookmark cleared, RecordTheSpreadsheet has no group to write
    // to, so the deleted workbook is not put back in the base.
    state_.IntelliGroup = false;
    state_.BooklWasChanged = true;
    state_.LastShownListRow_ = 0;
    state_.CalcGroupBookmark_.clear();
    state_.DoNotRecord_ = true;
    ScopeExit record([this] { state_.DoNotRecord_ = false; });
    window_.Content().Timer1_Timer();
}

// --- Names ------------------------------------------------------------------------------------

void GroupWindowCalc::DefineEnvNames() {
    if (ForMainOnly::GetWhereAmI() == QLatin1String("X"))
        return;
    // The values come from the current quotation, so without a valid slot the names already in the
    // workbook are left alone.
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return;
    sheet::Workbook& book = window_.Content().ContentBook();
    // Dozens of names may change one after the other; with this off, the formulas are not
    // recomputed after each of them.
    book.Calc().SetAutoRecalc(false);
    // The names are copied first because the loop below deletes from the same collection, which
    // would upset an iteration over it.
    std::vector<QString> old;
    for (const auto& [key, entry] : book.DefinedNames().Names())
        if (entry.name.left(4).compare(QStringLiteral("ENV_"), Qt::CaseInsensitive) == 0)
            old.push_back(entry.name);
    for (const QString& name : old) {
        try {
            book.DefinedNames().SetDefinedName(name, QStringLiteral("\"#NOM non défini#\""));
            book.DefinedNames().DeleteDefinedName(name);
        } catch (const basic::Error&) {
        }
    }
    for (const auto& [name, value] : Wendrix::EnvironmentValues()) {
        try {
            // A blank value is defined as 0, so that the name exists and gives formulas a number.
            // An error on one name leaves the others to be defined.
            book.DefinedNames().SetDefinedName(name, value.trimmed().isEmpty() ? QStringLiteral("0") : value);
        } catch (const basic::Error&) {
        }
    }
}

void GroupWindowCalc::DefineSheetVariable() {
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit)
        return;
    sheet::Workbook& book = window_.Content().ContentBook();
    if (!state_.IntelliGroup || book.Sheet() != 1) {
        ui::Beep();
        return;
    }
    const std::vector<sheet::Range>& selection = book.Selections().Selection();
    // One selection whose first and last row are equal, and likewise its columns, is a single
    // cell. Several separate selections are refused as well.
    if (selection.size() != 1 || selection.front().row1 != selection.front().row2 ||
        selection.front().col1 != selection.front().col2) {
        ui::MsgBox(T("Cette fonction doit s'appliquer à une cellule et une seule !"), ui::vbExclamation);
        return;
    }
    const sheet::Range cell = selection.front();
    // Column 27, row 2 gives "Quantités!$AA$2", the absolute form that IsSingleCellReference
    // accepts when WriteBackEnvironment reads the name later.
    const QString reference = kQuantities + QStringLiteral("!$") + Wendrix::GetColumnLetters(cell.col1) +
                              QStringLiteral("$%1").arg(cell.row1);
    // The dialog returns no result, so the names are compared before and after it. Closing it
    // without a new or altered name leaves the workbook unflagged.
    const auto before = WriteNames(book);
    PasteNameInGroup(QStringLiteral("TOWRITE"), reference);
    if (WriteNames(book) != before)
        state_.BooklWasChanged = true;
    window_.F1BookGROUP[1]->setFocus();
}

void GroupWindowCalc::InsertNameInFormula() {
    sheet::Workbook& book = window_.Content().ContentBook();
    // Edit mode is not required here, unlike in DefineSheetVariable: a formula changed outside it
    // is saved through the cache.
    if (!state_.IntelliGroup || book.Sheet() != 1) {
        ui::Beep();
        return;
    }
    const QString before = book.ActiveCellEntry();
    PasteNameInGroup(QString(), QString());
    if (book.ActiveCellEntry() != before)
        state_.BooklWasChanged = true;
    window_.Content().RefreshSheetTools();
    window_.F1BookGROUP[1]->setFocus();
}

// --- The apparent unit and quantity, the conditional function, find and replace ----------------

void GroupWindowCalc::ShowApparentQtyCells() {
    sheet::Workbook& book = window_.Content().ContentBook();
    if (!state_.IntelliGroup || book.Sheet() != 1)
        return;
    const sheet::Color black = book.Formats().MakeColor(0);
    const sheet::Color yellow = book.Formats().MakeColor(kLightYellow);
    const sheet::Color white = book.Formats().MakeColor(kWhite);
    // Columns 25 to 27 are Y to AA. The whole block Y1:AA2 gets borders and yellow first, then
    // Y1:Z2 is painted white again, so only the two input cells AA1 and AA2 stay yellow. The order
    // of the two calls matters.
    book.Formats().FormatRange(1, sheet::Range{1, 25, 2, 27}, [&](sheet::CellFormat& f) {
        for (int side : {sheet::kLeft, sheet::kRight, sheet::kTop, sheet::kBottom})
            f.borders[side] = {1, black};
        f.fill = {1, yellow, yellow};
    });
    book.SetTextSRC(1, 1, 26, T("Unité apparente : "));
    book.SetTextSRC(1, 2, 26, T("Quantité apparente : "));
    book.Formats().FormatRange(1, sheet::Range{1, 25, 2, 26}, [&](sheet::CellFormat& f) {
        f.fill = {1, white, white};
    });
    book.Formats().FormatRange(1, sheet::Range{1, 26, 2, 26}, [&](sheet::CellFormat& f) {
        f.alignment.horizontal = 3;
        f.alignment.vertical = 3;
    });
    book.SetActiveCell(1, 27, 1);
    window_.F1BookGROUP[1]->View().ShowActiveCell();
    state_.BooklWasChanged = true;
    ui::MsgBox(T("Pour affecter une unité et/ou une quantité au groupe lors de l'import, construisez votre feuille de "
                 "sorte que l'unité apparente figure dans la cellule AA1 et la quantité apparente figure dans la "
                 "cellule AA2.") +
                   kCrLf + kCrLf + T("Toutes autres cellules sont ignorées par cette fonction !"),
               ui::vbInformation, T("Quantité et unité apparentes"));
    window_.F1BookGROUP[1]->setFocus();
}

void GroupWindowCalc::SetSIInGroups() {
    sheet::Workbook& book = window_.Content().ContentBook();
    // The former state is put back at the end rather than simply switched on, because a caller may
    // have turned repainting off itself.
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    const int active = book.Sheet();
    // Search text and replacement are the same string, so the replacement does not alter the
    // wording of the formulas. Which function name is used depends on the presence of the file in
    // the program folder.
    const QString conditional =
        fs::FileExists(ProgramFolder + QStringLiteral("TTF16FR.DLL")) ? QStringLiteral("SI(") : QStringLiteral("IF(");
    for (int s = 1; s <= std::min(2, book.NumSheets()); ++s) {
        try {
            const int rows = book.LastDataRow(s), cols = book.LastDataColumn(s);
            // An empty sheet would give a range ending at row or column 0, so it is passed over.
            if (rows >= 1 && cols >= 1)
                book.Ranges().ReplaceInRange(s, sheet::Range{1, 1, rows, cols}, conditional, conditional);
        } catch (const basic::Error&) {
        }
    }
    try {
        book.SetSheet(std::max(1, active));
    } catch (const basic::Error&) {
    }
    book.SetRepaint(repaint);
}

void GroupWindowCalc::FindAndReplace() {
    sheet::Workbook& book = window_.Content().ContentBook();
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit || !state_.IntelliGroup || book.Sheet() != 1)
        return;
    try {
        book.Calc().SetAutoRecalc(false);
        book.Protection().SetProtected(false, 1);
        window_.F1BookGROUP[1]->Dialogs().FindReplaceDialog(true);
        book.Calc().SetAutoRecalc(true);
        book.Calc().Recalc();
        // The workbook counts as changed whatever was done in the dialog, since its outcome is not
        // asked for. The next RecordTheSpreadsheet then writes it.
        state_.BooklWasChanged = true;
    } catch (const basic::Error&) {
    }
    window_.F1BookGROUP[1]->setFocus();
}

// --- The name dialog of the workbook ----------------------------------------------------------

std::map<QString, QString> GroupWindowCalc::WriteNames(const sheet::Workbook& book) {
    // Maps each name starting with "WRITE_" to its definition, so comparing two results reveals a
    // name that was added, removed or pointed at another cell.
    std::map<QString, QString> names;
    for (const auto& [key, entry] : book.DefinedNames().Names())
        if (entry.name.startsWith(QStringLiteral("WRITE_"), Qt::CaseInsensitive))
            names[entry.name] = book.DefinedNames().DefinedName(entry.name);
    return names;
}

// The dialog takes its arguments from global variables, which must be set before it opens and are
// emptied after it so that a later use does not inherit them. DefineSheetVariable passes "TOWRITE"
// and a reference, InsertNameInFormula two empty texts.
void GroupWindowCalc::PasteNameInGroup(const QString& mode, const QString& reference) {
    DialogNumber6 = state_.MyID;
    DialogText5 = QStringLiteral("INGROUPS");
    DialogText6 = mode;
    DialogText7 = reference;
    PasteName::ShowOver(window_);
    DialogText5.clear();
    DialogText6.clear();
    DialogText7.clear();
    DialogNumber6 = 0;
}

// --- The two sheets of a calculation group ----------------------------------------------------

void GroupWindowCalc::InitGroupSheetHeadings() {
    // Row 1 of "Articles" holds the title and row 2 the column headings, so the lines start at row
    // 3. The first error ends the whole sequence silently: a workbook without a second sheet gets
    // no headings.
    sheet::Workbook& book = window_.Content().ContentBook();
    try {
        book.SetSheetName(1, QString::fromUtf8("Quantités"));
        book.SetSheetName(2, QStringLiteral("Articles"));
        book.SetTextSRC(2, 1, 1, T("LISTE DES ARTICLES QUI COMPOSENT LE GROUPE"));
        const char* const titles[8] = {"Quantité",  "Libellé",           "Référence", "Famille",
                                       "Fabricant", "Champ utilisateur", "Chemin",    "Base source"};
        for (int c = 1; c <= 8; ++c)
            book.SetTextSRC(2, 2, c, T(titles[c - 1]));
    } catch (const basic::Error&) {
    }
}

void GroupWindowCalc::EnsureTwoSheets() {
    sheet::Workbook& book = window_.Content().ContentBook();
    const int count = book.NumSheets();
    if (count == 2) {
        // The names are the calculation's: a renamed sheet gets its name back.
        try {
            if (book.SheetName(1) != QString::fromUtf8("Quantités"))
                book.SetSheetName(1, QString::fromUtf8("Quantités"));
            if (book.SheetName(2) != QLatin1String("Articles"))
                book.SetSheetName(2, QStringLiteral("Articles"));
        } catch (const basic::Error&) {
        }
        return;
    }
    // Repainting stays off until the sheets are in order, so the intermediate states are not
    // drawn.
    window_.F1BookGROUP[1]->SetRepaint(false);
    book.SetSheet(1);
    book.Calc().SetAutoRecalc(false);
    for (int s = 1; s <= book.NumSheets(); ++s)
        book.Protection().SetProtected(false, s);
    // A single sheet gets a second one behind it. With five sheets, three are deleted starting at
    // the third, so the first two keep their contents.
    if (count < 2)
        book.InsertSheets(2, 1);
    else
        book.DeleteSheets(3, count - 2);
    book.Calc().SetAutoRecalc(true);
    book.Calc().Recalc();
    window_.F1BookGROUP[1]->SetRepaint(true);
}

// --- The results written back into the quotation's environment --------------------------------

void GroupWindowCalc::WriteBackEnvironment() {
    // Copies the cells behind the "WRITE_" names into the variables of the current quotation.
    // Names that do not point to one cell, or match no variable, are passed over, and an error on
    // one name does not stop the rest.
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return;
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    sheet::Workbook& book = window_.Content().ContentBook();
    bool changed = false;
    std::vector<std::pair<QString, QString>> names;
    for (const auto& [key, entry] : book.DefinedNames().Names())
        if (entry.name.startsWith(QStringLiteral("WRITE_"), Qt::CaseInsensitive))
            names.emplace_back(entry.name, book.DefinedNames().DefinedName(entry.name));
    for (const auto& [name, definition] : names) {
        if (!IsSingleCellReference(definition))
            continue;
        try {
            const qsizetype bang = definition.indexOf(QLatin1Char('!'));
            QString sheetName = definition.left(bang);
            sheetName.remove(QLatin1Char('\'')).remove(QLatin1Char('='));
            const QString cell = definition.mid(bang + 1).remove(QLatin1Char('$'));
            // Sheet 1 is used when no sheet bears the name in the reference.
            int sheetNo = 1;
            for (int s = 1; s <= book.NumSheets(); ++s)
                if (book.SheetName(s).compare(sheetName, Qt::CaseInsensitive) == 0)
                    sheetNo = s;
            // Splits the cell into letters and digits: "AA2" gives column 27 and row 2. A range
            // such as "$A$1:$B$2" gets this far as "A1:B2", but "1:B2" converts to row 0 and the
            // name is skipped.
            qsizetype digits = 0;
            while (digits < cell.size() && cell.at(digits).isLetter())
                ++digits;
            const int col = sheet::ColumnFromLetters(cell.left(digits));
            const int row = cell.mid(digits).toInt();
            if (col <= 0 || row <= 0)
                continue;
            const sheet::CellValue v = book.ValueSRC(sheetNo, row, col);
            // Only a number other than 0 is taken directly. A zero goes through the displayed text
            // like any other cell, where "0" parses as a number again.
            double number = v.kind == sheet::CellKind::Number ? v.number : 0;
            bool isNumber = number != 0;
            QString text;
            if (!isNumber) {
                text = book.TextSRC(sheetNo, row, col);
                QString probe = text;
                // A decimal comma is accepted: "12,5" is parsed as 12.5. The text itself keeps its
                // comma in case it turns out not to be a number.
                probe.replace(QLatin1Char(','), QLatin1Char('.'));
                isNumber = basic::TryParseNumber(probe.trimmed(), number) || text.trimmed().isEmpty();
                // A blank cell counts as the number 0, whatever the failed parse left in the
                // variable.
                if (text.trimmed().isEmpty())
                    number = 0;
            }
            // "WRITE_" has six characters, so "WRITE_Height" targets the variable "Height",
            // whatever its case. The first matching entry of the hundred is the only one
            // considered.
            const QString wanted = name.mid(6).trimmed();
            for (size_t i = 0; i < 100; ++i) {
                if (slot.EnvironmentVariableNames[i].trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
                    continue;
                QString stored = slot.EnvironmentVariableValues[i];
                // The stored value may use the program's decimal separator. Comparing as numbers
                // means that a stored "2,50" equals 2.5 when that separator is a comma, and the
                // quotation is not marked as changed for a mere difference of writing.
                stored.replace(DecimalSeparator, QStringLiteral("."));
                QString value;
                if (isNumber) {
                    value = QString::number(number, 'g', 15);
                    double old = 0;
                    if (basic::TryParseNumber(stored.trimmed(), old) && old == number)
                        break;
                } else {
                    // The quotes tell a text from a number in the stored values; the comparison
                    // below therefore includes them.
                    value = QLatin1Char('"') + text + QLatin1Char('"');
                    if (slot.EnvironmentVariableValues[i] == value)
                        break;
                }
                slot.EnvironmentVariableValues[i] = value;
                changed = true;
                break;
            }
        } catch (const basic::Error&) {
            // A name whose value cannot be written is left.
        }
    }
    // Without a real change the quotation is not marked for saving and its variables are not
    // reloaded.
    if (!changed)
        return;
    if (QuotationFileWindow* window = CurrentQuotationFileWindow())
        window->MarkNeedToSave();
    if (QuotationFileLink* file = CurrentQuotationFile())
        file->LoadENVVar();
    // This comes last, so that the workbook's own names are rebuilt after the variables have
    // changed.
    DefineEnvNames();
}
