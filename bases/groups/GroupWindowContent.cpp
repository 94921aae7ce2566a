// The content sheet: the lines of the group selected in the list or the tree, shown 250 ms after
// the selection moved, typed and checked cell by cell in edit mode, and written back into
// ArticlesInGroup when the user leaves the group.
#include "bases/groups/GroupWindowContent.h"

#include "bases/Log.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/GroupWindowTree.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/Statement.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/WindowLock.h"

#include <QPushButton>

using namespace groupwindow;

namespace {

// Nine columns are shown to the user. Column 11 lies outside them and holds the group index read
// with the line, as text.
constexpr int kColumns = 9;
constexpr int kIndexColumn = 11;
const char* const kHeadings[kColumns] = {"Quantité", "Libellé",      "Référence",  "Famille",
                                         "Fabricant", "Champ utilisateur\n", "Chemin", "Base source",
                                         "Importer temps ?\n"};
const int kWidths[kColumns] = {2250, 7000, 3500, 3500, 3500, 3500, 2000, 6000, 2250};
// Columns 2 to 6: the five article keys, with their field sizes.
const int kKeySizes[5] = {255, 50, 20, 20, 20};
// In the order of sheet columns 2 to 8. WriteArticleRows puts them after the quantity in its
// query, so column c is read from result field c - 1: the reference, in column 3, is field 2.
const char* const kLineFields[] = {"ArticleDescription", "ArticleReference", "ArticleFamilly", "ArticleSupplier",
                                   "ArticleUserField",   "ArticlePath",      "ArticleDatabase"};
constexpr int kTypedNameLimit = 34;

// Spaces alone count as blank, which decides whether a row is written to the base at all.
bool IsBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// A key typed or stored: trimmed, cut to its field, double quotes made apostrophes.
QString CleanKey(const QString& text, int size) {
    // Trimmed before it is cut, so leading spaces do not use up the field's length.
    return Wendrix::QuotesToApostrophes(text.trimmed().left(size));
}

// Anything but NON, N or NO, in either case and with spaces around it, becomes OUI; an empty cell
// therefore means yes.
QString YesNo(const QString& text) {
    const QString t = text.trimmed().toUpper();
    return t == QLatin1String("NON") || t == QLatin1String("N") || t == QLatin1String("NO") ? QStringLiteral("NON")
                                                                                             : QStringLiteral("OUI");
}

// Downloaded bases live in folders 9 and 10 only: elsewhere a bracketed date is part of an
// ordinary name and is kept as it stands.
bool IsWebPath(double path) {
    return path == 9 || path == 10;
}

// The dated name with its issue replaced by "~WEB", so that the insertion finds the newest issue.
QString WebName(const QString& name) {
    // The last nine characters, four for the issue and five for "].zxb", are replaced:
    // "prix[0524].zxb" has 14, keeps "prix[" and becomes "prix[~WEB].zxb". The name must already
    // have that shape, which the callers test first.
    return name.left(name.size() - 9) + QStringLiteral("~WEB].zxb");
}

// A name on a web line: "[" with the first "]" five characters after it.
bool HasIssueBrackets(const QString& name) {
    const qsizetype open = name.indexOf(QLatin1Char('['));
    // In "prix[0524].zxb" the brackets are at 4 and 9, so it matches; "prix[24].zxb" has them at 4
    // and 7 and does not. "[~WEB]" matches too, so a name already converted is still seen as a web
    // name.
    return open >= 0 && name.indexOf(QLatin1Char(']'), open) == open + 5;
}

// The cells of one content-sheet row that the recording reads: quantity, the five keys, the path
// (when it reads as a number), the base name and the import flag.
struct ArticleRowCells {
    double quantity = 0;
    std::array<QString, 5> keys;
    std::optional<double> path;
    QString database;
    QString flag;
    double Path() const { return path.value_or(0); }
    // Tells whether the row names no article: a quantity, path or base name alone does not make it
    // a line worth saving.
    bool BlankKeys() const {
        for (const QString& k : keys)
            if (!IsBlank(k))
                return false;
        return true;
    }
};

ArticleRowCells ReadArticleRow(const sheet::Workbook& book, int s, int r) {
    ArticleRowCells c;
    c.quantity = book.NumberSRC(s, r, 1);
    for (int k = 0; k < 5; ++k)
        c.keys[size_t(k)] = book.TextSRC(s, r, k + 2);
    // Left empty when the cell does not read as a number, which NormalizeCells replaces by path 1.
    c.path = book.TryNumberSRC(s, r, 7);
    c.database = book.TextSRC(s, r, 8);
    c.flag = book.TextSRC(s, r, 9);
    return c;
}

// The keys cleaned, the path put in 1 to 10, the base name given its extension (and a web base
// its "~WEB" issue) and the flag made "OUI" or "NON", in the cells and, where they change, in the
// sheet.
void NormalizeCells(sheet::Workbook& book, int s, int r, ArticleRowCells& c) {
    for (int k = 0; k < 5; ++k) {
        QString& text = c.keys[size_t(k)];
        const QString clean = CleanKey(text, kKeySizes[k]);
        if (clean != text) {
            book.SetTextSRC(s, r, k + 2, clean);
            text = clean;
        }
    }
    // A path must be a whole number from 1 to 10; 0, 11, 2.5 or text all become 1. This comes
    // before the base name, because the web test below reads the corrected path.
    if (!c.path || *c.path < 1 || *c.path > 10 || *c.path != std::floor(*c.path)) {
        book.SetNumberSRC(s, r, 7, 1);
        c.path = 1;
    }
    QString name = c.database.trimmed();
    if (!name.toUpper().endsWith(QLatin1String(".ZXB")))
        name += QStringLiteral(".zxb");
    if (IsWebPath(c.Path()) && ForMainOnly::HasDatedShape(name))
        name = WebName(name);
    name = Wendrix::QuotesToApostrophes(name);
    // A cell is written only if its text changes. An empty base name ends up as the bare extension
    // ".zxb".
    if (name != c.database) {
        book.SetTextSRC(s, r, 8, name);
        c.database = name;
    }
    const QString t = c.flag.toUpper();
    const QString yesNo = t == QLatin1String("NON") || t == QLatin1String("N") || t == QLatin1String("NO")
                              ? QStringLiteral("NON")
                              : QStringLiteral("OUI");
    if (yesNo != c.flag) {
        book.SetTextSRC(s, r, 9, yesNo);
        c.flag = yesNo;
    }
}

// A range whose end lies before its start is ignored, so callers need not test for an empty one.
void SetRange(sheet::Workbook& book, int sheet, const sheet::Range& r,
              const std::function<void(sheet::CellFormat&)>& change) {
    if (r.row2 >= r.row1 && r.col2 >= r.col1)
        book.Formats().FormatRange(sheet, r, change);
}

} // namespace

sheet::Workbook& GroupWindowContent::ContentBook() {
    return window_.F1BookGROUP[1]->Book();
}

// In a calculation group sheet 1 holds the quantities and sheet 2 the articles; a simple group has
// its articles on sheet 1. FirstArticleRow goes with it: rows 1 and 2 of the calculation group's
// article sheet hold the two banner lines, so its articles start at row 3.
int GroupWindowContent::ArticleSheet() const {
    return state_.IntelliGroup ? 2 : 1;
}

int GroupWindowContent::FirstArticleRow() const {
    return state_.IntelliGroup ? 3 : 1;
}

// --- Display ----------------------------------------------------------------------------------

void GroupWindowContent::LaySimpleLayout() {
    // The workbook is emptied first so that nothing of the former group, its second sheet
    // included, remains. The sheet is left with one row, which WriteArticleRow extends line by
    // line.
    sheet::Workbook& book = ContentBook();
    book.ClearWorkbook();
    book.SetSheet(1);
    for (int c = 1; c <= kColumns; ++c) {
        book.Display().SetColHeadingText(c, T(kHeadings[c - 1]), 1);
        book.Layout().SetColWidth(c, c, kWidths[c - 1], 1);
    }
    book.SetMaxCol(kColumns, 1);
    book.SetMaxRow(1, 1);
}

// Shows the selected group in a fixed order: skip if it is already shown, save the group being
// left, forget it, load a calculation workbook or lay a simple sheet, write the lines, format
// them, then set the icons, details, focus and undo state. The save must come first, since it
// reads the lines still on the sheet and the bookmarks of the group they belong to.
void GroupWindowContent::Timer1_Timer() {
    if (state_.WindowClosing_)
        return;
    window_.Timer1->SetEnabled(false);
    if (state_.SharedModeEdit == ListGroupMatrix::ModeEdit)
        window_.Frame7->hide();
    ui::SheetControl& listControl = *window_.F1BookGROUP[0];
    if (!window_.IsOrderLabel(kByTree)) {
        const int row = listControl.Row();
        // A timer pass for the row already shown does nothing, which keeps edits on the sheet from
        // being overwritten. DoNotEnableAnyWay forces the display in spite of that.
        if (row == state_.LastShownListRow_ && !state_.DoNotEnableAnyWay) {
            GroupShownDone_ = true;
            return;
        }
        state_.LastShownListRow_ = row;
        if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit)
            window_.Check1->setEnabled(true);
    } else {
        if (state_.SharedModeEdit == ListGroupMatrix::ModeEdit) {
            window_.SSPanel3->hide();
            window_.SSPanel3->SetCaption(QString());
        } else {
            window_.SSPanel3->setVisible(window_.Tree().TreeNodeIsGroup(window_.TreeView1->SelectedItem()) &&
                                         !window_.SSPanel3->Caption().isEmpty());
        }
        // A branch of the tree that is not a group has no lines to show: the content sheet is
        // hidden and, once the list is loaded, the display ends there.
        if (!window_.Tree().TreeNodeIsGroup(window_.TreeView1->SelectedItem())) {
            window_.F1BookGROUP[1]->hide();
            window_.Frame7->hide();
            window_.Check1->setEnabled(false);
            window_.Label4->SetCaption(kNoBranchGroup);
            RefreshSheetTools();
            GroupShownDone_ = true;
            if (state_.ListLoaded_)
                return;
        } else if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit) {
            window_.Check1->setEnabled(true);
        }
        // No list row is numbered 0, so the first pass after returning from the tree to the list
        // shows its group again.
        state_.LastShownListRow_ = 0;
    }

    window_.EnableDisable(false, false);
    ScopeExit enable([this] { window_.EnableDisable(true, false); });
    // The selection has already moved, so the save finds the former group through its bookmark and
    // then returns the recordset to the new one. When the save is refused, the selection goes back
    // instead and the sheet keeps its lines.
    if (!RecordTheCurrentGroupShown(true)) {
        ReturnToShownGroup();
        return;
    }
    window_.Calc().RecordTheSpreadsheet();

    // Cleared only after both saves, which need to know the former group. If reading the new group
    // fails below, no bookmark or index of the old one is left for a later save to write under.
    state_.ShownGroupBookmark_.clear();
    state_.CalcGroupBookmark_.clear();
    ShownGroupIndex_ = 0;
    ui::BusyCursor busy;
    window_.F1BookGROUP[1]->hide();
    sheet::Workbook& book = ContentBook();
    window_.F1BookGROUP[1]->SetRepaint(false);
    ScopeExit paint([this] { window_.F1BookGROUP[1]->SetRepaint(true); });

    int32_t groupIndex = 0;
    bool calculation = false;
    if (!state_.EmptyDatabase && state_.GroupRecordset) {
        try {
            if (!state_.ListLoaded_)
                state_.GroupRecordset->MoveFirst();
            // The recordset may have no readable current record; it is then put on its first one
            // and the index is read once more. A second failure goes to the outer catch, which
            // logs it and leaves the index at 0.
            try {
                groupIndex =
                    state_.GroupRecordset->Fields(QStringLiteral("MasterGroupIndex")).Value().toInt();
            } catch (const basic::Error&) {
                state_.GroupRecordset->MoveFirst();
                groupIndex =
                    state_.GroupRecordset->Fields(QStringLiteral("MasterGroupIndex")).Value().toInt();
            }
            // A group counts as a calculation group when this field holds at least one byte; a
            // null or an empty value makes it a simple one.
            const QVariant stored = state_.GroupRecordset->Fields(QStringLiteral("XtendedCalc")).Value();
            calculation = !stored.isNull() && !stored.toByteArray().isEmpty();
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: the group to show cannot be read:" << e.what();
        }
    }
    // Starts as true so that a group without a workbook takes the simple layout. A workbook that
    // fails to load takes the same branch, where IntelliGroup is lowered again, and the rest of
    // the display then treats the group as simple.
    bool failed = true;
    if (calculation) {
        state_.IntelliGroup = true;
        window_.Calc().LoadGroupCalc(failed);
    }
    if (!failed) {
        book.SetSheet(2);
        if (book.LastDataRow(2) >= 1)
            book.Ranges().ClearCells(2, sheet::Range{1, 1, book.LastDataRow(2), sheet::kMaxCols},
                                     sheet::ClearKind::Formats);
        for (int c = 1; c <= kColumns; ++c) {
            book.Display().SetColHeadingText(c, T(kHeadings[c - 1]), 2);
            book.Layout().SetColWidth(c, c, kWidths[c - 1], 2);
        }
        book.Layout().SetRowHeight(1, 2, 255, 2);
        book.SetMaxCol(kColumns, 2);
        window_.F1BookGROUP[1]->View().SetTopRow(1);
        book.SetMaxRow(3, 2);
        // This bookmark, equal to ShownGroupBookmark_, is how the next save recognises that the
        // group being left has a calculation workbook, without relying on IntelliGroup.
        state_.CalcGroupBookmark_ = state_.GroupRecordset->Bookmark();
    } else {
        state_.IntelliGroup = false;
        LaySimpleLayout();
    }
    // The sheet tabs only for the two sheets of a calculation group.
    book.SetShowTabs(state_.IntelliGroup);
    int lastRow = FirstArticleRow();
    if (!state_.EmptyDatabase && state_.GroupRecordset) {
        try {
            state_.ShownGroupBookmark_ = state_.GroupRecordset->Bookmark();
            ShownGroupIndex_ = groupIndex;
            WriteArticleRows(groupIndex);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: the lines of group" << groupIndex << "cannot be read:" << e.what();
        }
        lastRow = std::max(FirstArticleRow(), book.MaxRow(ArticleSheet()));
    }

    // A check reads the lines of a hidden sheet: it is laid out when it is shown again.
    if (!GroupCheckRunning_)
        LayArticleFormats(lastRow);
    ShowWebIndicator();
    if (state_.IntelliGroup) {
        // The banner rows are written after the articles and cleared first, since the loaded
        // workbook may bring cells of its own there. They are locked, unlike the article rows,
        // which LayArticleFormats unlocks.
        book.Ranges().ClearCells(2, sheet::Range{1, 1, 2, 10}, sheet::ClearKind::All);
        book.SetTextSRC(2, 1, 1, T("GROUPE A FEUILLE DE CALCUL"));
        book.SetTextSRC(2, 2, 1,
                        T("Les quantités sont déterminées par des formules se référant à l'onglet 'Quantités'"));
        const sheet::Color yellow = book.Formats().MakeColor(kLightYellow);
        for (int r = 1; r <= 2; ++r) {
            // The frame is drawn in three passes: top and bottom over the whole row, then the left
            // edge on column 1 and the right edge on column 9, so no vertical line cuts through
            // the text.
            book.Formats().FormatRange(2, sheet::Range{r, 1, r, kColumns}, [&](sheet::CellFormat& f) {
                f.alignment.horizontal = 7;
                f.fill = {1, yellow, yellow};
                f.locked = true;
                f.borders[sheet::kTop] = {1, book.Formats().MakeColor(0)};
                f.borders[sheet::kBottom] = {1, book.Formats().MakeColor(0)};
            });
            book.Formats().FormatRange(2, sheet::Range{r, 1, r, 1}, [&](sheet::CellFormat& f) {
                f.borders[sheet::kLeft] = {1, book.Formats().MakeColor(0)};
            });
            book.Formats().FormatRange(2, sheet::Range{r, kColumns, r, kColumns}, [&](sheet::CellFormat& f) {
                f.borders[sheet::kRight] = {1, book.Formats().MakeColor(0)};
            });
        }
        book.Layout().SetRowHeight(1, 2, 255, 2);
        // The two banner rows stay in view while the articles scroll, and the cursor starts on row
        // 3, the first article. Sheet 1, with the quantities, is the one brought to the front.
        book.Display().SetFrozenPanes(2, 0, 2);
        book.SetActiveCell(3, 1, 2);
        book.SetSheet(1);
        book.Display().SetTopLeft(1, 1, 1);
        book.Calc().Recalc();
        window_.Label4->SetCaption(T("Feuille de paramétrage du groupe sélectionné"));
    } else {
        book.Display().SetFrozenPanes(0, 0, 1);
        window_.Label4->SetCaption(T("Liste des articles qui composent le groupe sélectionné"));
        book.SetActiveCell(1, 1, 1);
    }
    ShowKindIcon();
    ShowDetails();
    // Repainting is switched on before the sheet is made visible; the guard is dismissed so that
    // it does not do so again on return.
    paint.Dismiss();
    window_.F1BookGROUP[1]->SetRepaint(true);

    if (!GroupCheckRunning_) {
        if (window_.IsOrderLabel(kByTree)) {
            window_.Command2->show();
            window_.TreeView1->show();
        } else {
            listControl.show();
        }
        // A reduced-size window shows the list alone.
        window_.F1BookGROUP[1]->setVisible(state_.SharedModeEdit != ListGroupMatrix::ModeReduced);
        window_.ApplyDetailsSwitch();
    }
    window_.List().SetComboToPattern();
    // The window is enabled again before the focus is given below, as Qt gives no keyboard focus
    // to a disabled widget.
    enable.Dismiss();
    window_.EnableDisable(true, false);
    if (GroupCheckRunning_) {
        // The check keeps the focus where it is.
    } else if (state_.SearchBoxActive_) {
        window_.Text1->setFocus();
    } else {
        window_.GiveFocusToSSSheet();
    }
    // The tools stay disabled through a check; the display that ends it sets them.
    if (!GroupCheckRunning_)
        RefreshSheetTools();
    // An empty label removes the undo entry of the former group. SetUndoPoint also marks the group
    // as changed, so the flag has to be lowered after this call; in the other order a group merely
    // looked at would be saved when it is left.
    SetUndoPoint(QString());
    state_.BooklWasChanged = false;
    // Noted for ReturnToShownGroup, which puts the list back on this row when leaving the group is
    // refused.
    state_.ShownActiveSheet_ = book.Sheet();
    state_.ShownListRow_ = listControl.Row();
    GroupShownDone_ = true;
}

// Shows the group at once without waiting for the timer. Setting the last shown row to 0 defeats
// the test that skips a row already shown. The flag stays false when Timer1_Timer returns at its
// closing test, which is how the caller learns that nothing was displayed.
bool GroupWindowContent::ShowGroupNow() {
    GroupShownDone_ = false;
    state_.LastShownListRow_ = 0;
    Timer1_Timer();
    return GroupShownDone_;
}

// Reads the group's articles in ArticleOrder and writes one row for each, from FirstArticleRow
// down. The query is kept with a weak reference to its base, so opening another base builds it
// again, with that base's own missing fields replaced by NULL.
void GroupWindowContent::WriteArticleRows(int32_t groupIndex) {
    sheet::Workbook& book = ContentBook();
    const int sheetNo = ArticleSheet();
    const int first = FirstArticleRow();
    // The fields a line shows, read in one pass; a field the base lacks reads as empty. The query
    // is made once for the base open.
    if (lineQueryOf_.lock() != state_.GroupObject) {
        static const char* const kOther[] = {"ArticleQuantity", "AuxGroupIndex", "ArticleFutureUse"};
        const auto column = [&](const char* name) {
            const QString field = QString::fromLatin1(name);
            return state_.GroupObject->FieldExists(QStringLiteral("ArticlesInGroup"), field)
                       ? field
                       : QStringLiteral("NULL");
        };
        // The positions matter to WriteArticleRow: field 0 is the quantity, 1 to 7 the fields of
        // kLineFields, 8 the group index and 9 the import flag.
        QStringList select{column(kOther[0])};
        for (const char* f : kLineFields)
            select << column(f);
        select << column(kOther[1]) << column(kOther[2]);
        lineQuery_ = QStringLiteral("SELECT ") + select.join(QLatin1Char(',')) +
                     QStringLiteral(" FROM ArticlesInGroup WHERE AuxGroupIndex = ?1 ORDER BY ArticleOrder");
        lineQueryOf_ = state_.GroupObject;
    }
    int row = first;
    state_.GroupObject->ReadRows(lineQuery_, {groupIndex}, [&](const db::RowView& line) {
        if (row == first && state_.IntelliGroup) {
            book.Display().SetRowHeadingText(1, kBlankHeading, sheetNo);
            book.Display().SetRowHeadingText(2, kBlankHeading, sheetNo);
        }
        WriteArticleRow(line, row);
        ++row;
    });
    if (row == first)
        return;
    // Clears what a loaded workbook holds below the lines just written. With three articles in a
    // calculation group the last is on row 5; if data reaches row 8, rows 6 to 8 are emptied,
    // column 11 included.
    const int lastArticle = row - 1;
    const int lastUsed = book.LastDataRow(sheetNo);
    if (lastUsed > lastArticle)
        book.Ranges().ClearCells(sheetNo, sheet::Range{lastArticle + 1, 1, lastUsed, sheet::kMaxCols},
                                 sheet::ClearKind::All);
}

void GroupWindowContent::WriteArticleRow(const db::RowView& line, int row) {
    sheet::Workbook& book = ContentBook();
    const int sheetNo = ArticleSheet();
    book.Display().SetRowHeadingText(row, kBlankHeading, sheetNo);
    // In a calculation group the quantity column belongs to the workbook, whose formulas supply
    // it, so the stored number is not written over it.
    if (!state_.IntelliGroup && !line.IsNull(0))
        book.SetNumberSRC(sheetNo, row, 1, line.Value(0).toDouble());
    for (int c = 2; c <= 8; ++c) {
        // A null field is passed over and leaves the cell as it is.
        if (line.IsNull(c - 1))
            continue;
        const QVariant v = line.Value(c - 1);
        if (c == 7)
            book.SetNumberSRC(sheetNo, row, c, v.toDouble());
        else
            book.SetTextSRC(sheetNo, row, c, v.toString());
    }
    if (!line.IsNull(8))
        book.SetTextSRC(sheetNo, row, kIndexColumn, line.Value(8).toString());
    // A calculation group keeps the import flag its workbook already has in column 9; the base's
    // value fills the cell only when it is empty. "N" gives NON, and anything else, null included,
    // gives OUI.
    const bool keep = state_.IntelliGroup && !book.EntrySRC(sheetNo, row, 9).isEmpty();
    if (!keep) {
        const QVariant future = line.IsNull(9) ? QVariant() : line.Value(9);
        book.SetTextSRC(sheetNo, row, 9,
                        !future.isNull() && future.toString() == QLatin1String("N") ? QStringLiteral("NON")
                                                                                    : QStringLiteral("OUI"));
    }
    // The sheet grows with each line, and its last row later tells the save where the articles
    // end.
    book.SetMaxRow(row, sheetNo);
}

void GroupWindowContent::LayArticleFormats(int lastRow) {
    sheet::Workbook& book = ContentBook();
    const int s = ArticleSheet();
    const int first = FirstArticleRow();
    // Goes one row past the last article, so that the next row already has the look and the
    // unlocked cells of a line.
    const sheet::Range rows{first, 1, lastRow + 1, kColumns};
    const sheet::Color black = book.Formats().MakeColor(0);
    const sheet::Color white = book.Formats().MakeColor(kWhite);
    const sheet::Color yellow = book.Formats().MakeColor(kLightYellow);
    const uint16_t twoDigits = book.Styles().InternCode(QStringLiteral("00"));
    // The whole block is set first and the columns after it, because the later calls override it:
    // columns 1 and 9 turn from white to yellow, while the borders and the unlocking stay.
    SetRange(book, s, rows, [&](sheet::CellFormat& f) {
        f.fill = {1, white, white};
        f.borders[sheet::kLeft] = {1, black};
        f.borders[sheet::kRight] = {1, black};
        f.borders[sheet::kTop] = {};
        f.borders[sheet::kBottom] = {};
        f.locked = false;
    });
    SetRange(book, s, {first, 2, lastRow + 1, 6}, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 2;
        f.alignment.wrap = true;
        f.alignment.vertical = 2;
    });
    for (int c : {1, 9})
        SetRange(book, s, {first, c, lastRow + 1, c}, [&](sheet::CellFormat& f) {
            f.fill = {1, yellow, yellow};
            f.alignment.horizontal = 3;
            if (c == 1)
                f.numberFormat = 0;
        });
    // Paths are shown with two digits, so 7 reads as 07 while the cell still holds the number 7.
    SetRange(book, s, {first, 7, lastRow + 1, 7}, [&](sheet::CellFormat& f) {
        f.alignment.horizontal = 3;
        f.numberFormat = twoDigits;
    });
    SetRange(book, s, {first, 8, lastRow + 1, 8}, [](sheet::CellFormat& f) { f.alignment.horizontal = 2; });
    // Row heights are fitted on columns 2 to 6, the ones whose text wraps, so this has to follow
    // the wrapping set above.
    book.Layout().SetRowHeightAuto(first, 2, lastRow + 1, 6, true, s);
}

void GroupWindowContent::ShowWebIndicator() {
    const sheet::Workbook& book = ContentBook();
    const int s = ArticleSheet();
    bool nonWeb = false;
    for (int r = FirstArticleRow(); r <= book.MaxRow(s) && !nonWeb; ++r) {
        // A row blank in its label, reference and base name is passed over; otherwise its empty
        // name, being shorter than 11 characters, would count as nonWeb.
        if (IsBlank(book.TextSRC(s, r, 2)) && IsBlank(book.TextSRC(s, r, 3)) && IsBlank(book.TextSRC(s, r, 8)))
            continue;
        const QString name = book.TextSRC(s, r, 8).trimmed().toUpper();
        // The length is tested first, so the character ten places from the end is looked at only
        // in names long enough to have one.
        nonWeb = name.size() < 11 || (!name.endsWith(QLatin1String("].ZXB")) && name.at(name.size() - 10) != u'[');
    }
    for (ui::CheckBox* box : window_.SSCheck1)
        box->setVisible(nonWeb);
    window_.Label6->setVisible(nonWeb);
    window_.Label10->setVisible(!nonWeb);
}

// Picks one icon from two facts: 0 for a simple group and 1 for a calculation group, with 3 added
// in edit mode, so a calculation group being edited shows icon 4. Icons with another index are
// hidden, and none shows until the window has finished opening.
void GroupWindowContent::ShowKindIcon() {
    const int shown =
        (state_.SharedModeEdit == ListGroupMatrix::ModeEdit ? 3 : 0) + (state_.IntelliGroup ? 1 : 0);
    for (size_t i = 0; i < window_.Image1.size(); ++i)
        window_.Image1[i]->setVisible(int(i) == shown && state_.OpeningComplete_);
}

void GroupWindowContent::ShowDetails() {
    // A field that cannot be read, or a missing recordset, gives an empty value, so the other
    // details are still shown.
    const auto field = [this](const char* name) -> QVariant {
        try {
            return state_.GroupRecordset ? state_.GroupRecordset->Fields(QString::fromLatin1(name)).Value()
                                         : QVariant();
        } catch (const basic::Error&) {
            return {};
        }
    };
    if (state_.EmptyDatabase) {
        for (ui::Label* label : {window_.Label53, window_.Label54, window_.Label55, window_.Label56})
            label->SetCaption(QString());
        return;
    }
    window_.Label53->SetCaption(TextOf(field("GroupName")));
    window_.Label54->SetCaption(TextOf(field("GroupReference")));
    window_.Label55->SetCaption(TextOf(field("GroupUnit")));
    // A price that is missing or zero is shown as "Aucun"; any other is shown with two decimals.
    const QVariant price = field("GroupSellingPrice");
    window_.Label56->SetCaption(price.isNull() || price.toDouble() == 0 ? T("Aucun")
                                                                : basic::Format(price, QStringLiteral("0.00")));
}

// Undoes a move away from a group that could not be saved: the list's selection and the recordset
// both go back to it, while the sheet and its edits are left untouched.
void GroupWindowContent::ReturnToShownGroup() {
    // The list comes back to the group whose lines are still on the sheet.
    ui::SheetControl& list = *window_.F1BookGROUP[0];
    if (!window_.IsOrderLabel(kByTree) && state_.ShownListRow_ >= 1) {
        // The selection event is held back so that this move is not taken for a new choice by the
        // user. LastShownListRow_ is then set to the same row, so a later timer pass finds nothing
        // to show.
        list.SuspendSelChange();
        list.SetSelection(state_.ShownListRow_, 2, state_.ShownListRow_, 3);
        list.ResumeSelChange();
        list.View().ShowActiveCell();
        state_.LastShownListRow_ = state_.ShownListRow_;
    }
    // If the bookmark no longer leads to a record, the list stays where it was put and the
    // recordset where it is.
    try {
        if (!state_.ShownGroupBookmark_.isEmpty())
            state_.GroupRecordset->SetBookmark(state_.ShownGroupBookmark_);
    } catch (const basic::Error&) {
    }
    GroupShownDone_ = true;
}

// --- Saving -----------------------------------------------------------------------------------

bool GroupWindowContent::RecordTheCurrentGroupShown(bool FromGroupRecording) {
    window_.ReinitTimer10();
    if (state_.DoNotRecord_)
        return true;
    ui::ToolBarsControl& bars = *window_.SSActiveToolBars1;
    bool calculation = false;
    int32_t groupIndex = 0;
    QString before;
    if (FromGroupRecording) {
        // The undo entry belongs to the group being left, so it is withdrawn before the sheet
        // takes another one.
        bars.SetEnabled(QStringLiteral("ID_Cancel"), false);
        bars.SetCaption(QStringLiteral("ID_Cancel"), T("&Annuler"));
        calculation =
            !state_.ShownGroupBookmark_.isEmpty() && state_.ShownGroupBookmark_ == state_.CalcGroupBookmark_;
        // On leaving, lines are written only in edit mode, for a known group, after a change;
        // simply browsing the list does not touch the base.
        if (ShownGroupIndex_ == 0 || state_.SharedModeEdit != ListGroupMatrix::ModeEdit ||
            state_.ShownGroupBookmark_.isEmpty() || !state_.BooklWasChanged)
            return true;
        if (!MoveToStoredGroup(*state_.GroupRecordset, state_.ShownGroupBookmark_,
                               T("Enregistrement de la liste d'articles impossible"), before))
            return true;
        groupIndex = ShownGroupIndex_;
    } else {
        calculation = state_.IntelliGroup;
        bool nomatch = false;
        window_.List().ConforGroupRecordsetToGrid(nomatch);
        if (nomatch || !state_.GroupRecordset) {
            ui::MsgBox(T("Impossible de retrouver le groupe dans la base !"), ui::vbCritical,
                       T("Enregistrement impossible"));
            return false;
        }
        groupIndex = state_.GroupRecordset->Fields(QStringLiteral("MasterGroupIndex")).Value().toInt();
    }
    // Called on each way out after the recordset was moved, so that the selected group is current
    // again. It does nothing for a save of the current group, which did not move.
    const auto moveBack = [&] {
        if (FromGroupRecording)
            MoveBack(*state_.GroupRecordset, before);
    };

    window_.EnableDisable(false, false);
    ScopeExit enable([this] { window_.EnableDisable(true, false); });
    sheet::Workbook& book = ContentBook();
    // The sheet and first row come from `calculation` and not from ArticleSheet(), so on leaving
    // they follow the bookmarks of the group being saved.
    const int s = calculation ? 2 : 1;
    const int first = calculation ? 3 : 1;
    const int last = book.MaxRow(s);

    // The rows to write, read first, each cell once: nothing reaches the base until the whole
    // sheet was read.
    std::vector<ArticleRowCells> rows;
    rows.reserve(size_t(std::max(0, last - first + 1)));
    for (int r = first; r <= last; ++r)
        rows.push_back(ReadArticleRow(book, s, r));
    // Turns a sheet row into its place in the vector: in a calculation group row 3 is entry 0 and
    // row 5 is entry 2.
    const auto cellsOf = [&](int r) -> ArticleRowCells& { return rows[size_t(r - first)]; };
    const auto webWithoutItsReference = [](const ArticleRowCells& c) {
        return IsWebPath(c.Path()) && HasIssueBrackets(c.database) && IsBlank(c.keys[1]);
    };
    bool skipped = false;
    int webWithoutReference = 0;
    std::vector<int> webRows;
    // The first pass only sorts the rows and changes nothing, so the user can still refuse and
    // find the sheet as it was. Blank rows are dropped without a question; web lines without a
    // reference are counted, because the user is asked about those.
    for (int r = first; r <= last; ++r) {
        const ArticleRowCells& c = cellsOf(r);
        if (c.BlankKeys()) {
            skipped = true;
            continue;
        }
        if (IsWebPath(c.Path()) && HasIssueBrackets(c.database)) {
            if (IsBlank(c.keys[1])) {
                ++webWithoutReference;
                skipped = true;
                continue;
            }
            webRows.push_back(r);
        }
    }
    if (webWithoutReference > 0) {
        const QString count = QString::number(webWithoutReference);
        const QString text =
            (webWithoutReference == 1
                 ? T("Une ligne du groupe désigne un article d'une base Web sans donner sa référence : elle ne "
                     "peut être enregistrée et sera retirée du groupe.")
                 : count + T(" lignes du groupe désignent des articles de bases Web sans donner leur référence : "
                             "elles ne peuvent être enregistrées et seront retirées du groupe.")) +
            kCrLf + kCrLf + T("Voulez-vous enregistrer le groupe sans elles ? (Non : retour au groupe)");
        // The default answer is No, so a hasty Enter returns to the group and no line is dropped.
        if (ui::MsgBox(text, ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, T("Articles Web sans référence")) !=
            ui::vbYes) {
            moveBack();
            return false;
        }
    }
    for (int r : webRows) {
        QString& name = cellsOf(r).database;
        const qsizetype open = name.indexOf(QLatin1Char('['));
        // Replaces the four characters after the bracket, so "prix[0524].zxb" becomes
        // "prix[~WEB].zxb". HasIssueBrackets has already ensured that exactly four stand between
        // the brackets.
        name.replace(open + 1, 4, QStringLiteral("~WEB"));
        book.SetTextSRC(s, r, 8, name);
    }
    // Points into `rows` instead of copying the texts. This holds because `rows` is not resized
    // once it has been filled; adding a row after this point would leave the pointers dangling.
    struct Line {
        double quantity;
        const QString* keys;
        int path;
        const QString* database;
        QString flag;
    };
    std::vector<Line> lines;
    lines.reserve(rows.size());
    for (int r = first; r <= last; ++r) {
        ArticleRowCells& c = cellsOf(r);
        if (c.BlankKeys() || webWithoutItsReference(c))
            continue;
        // Must come before the line is built: it brings the path into 1 to 10 and the flag to OUI
        // or NON, which the next statement turns into "O" or "N".
        NormalizeCells(book, s, r, c);
        // A calculation group stores 0 as the quantity, since its real quantities come from the
        // workbook; WriteArticleRow likewise ignores the stored number for such a group.
        lines.push_back({calculation ? 0.0 : c.quantity, c.keys.data(), int(c.Path()), &c.database,
                         c.flag == QLatin1String("NON") ? QStringLiteral("N") : QStringLiteral("O")});
    }

    // One unit of work: the group keeps its former lines unless every new one is written.
    db::WorkspacePtr ws = Workspace();
    try {
        ws->BeginTrans();
        // The inner block rolls back on any exception and passes it on; the outer one reports
        // database errors. BeginTrans stands outside the inner block, so a transaction that failed
        // to start is not rolled back.
        try {
            state_.GroupObject->Execute(
                QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?1"), {groupIndex});
            // One statement prepared for every line, each value bound as what it is.
            db::Statement insert(*state_.GroupObject,
                                 QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, "
                                                "ArticleReference, ArticleFamilly, ArticleSupplier, ArticleUserField, "
                                                "ArticleQuantity, ArticlePath, ArticleDatabase, ArticleFutureUse, "
                                                "AuxGroupIndex) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
            insert.SetInteger(11, groupIndex);
            // Numbers run 1, 2, 3 over the lines kept, without gaps for dropped rows, and
            // WriteArticleRows sorts on them to restore the order of the sheet.
            int order = 1;
            for (const Line& line : lines) {
                insert.SetInteger(1, order++);
                // The five keys go to parameters 2 to 6, in the order of sheet columns 2 to 6.
                for (int k = 0; k < 5; ++k)
                    insert.SetText(2 + k, line.keys[k]);
                insert.SetNumber(7, line.quantity);
                insert.SetInteger(8, line.path);
                insert.SetText(9, *line.database);
                insert.SetText(10, line.flag);
                insert.Run();
            }
            ws->CommitTrans();
        } catch (...) {
            ws->Rollback();
            throw;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the lines of group" << groupIndex << "were not saved:" << e.what();
        ui::MsgBox(T("Les lignes du groupe n'ont pas pu être enregistrées : le groupe garde ses lignes précédentes "
                     "et la feuille garde vos modifications.") +
                       kCrLf + kCrLf + e.Description(),
                   ui::vbCritical,
                   FromGroupRecording ? T("Enregistrement de la liste d'articles impossible")
                                      : T("Enregistrement impossible"));
        // The sheet still holds edits that are not in the base, so the group stays marked as
        // changed and the next attempt to leave it tries to save again.
        state_.BooklWasChanged = true;
        moveBack();
        return false;
    }
    moveBack();
    // Some rows on the sheet were not saved, so the group is displayed again. The active sheet and
    // left column are noted first because the display resets them, and the sheet number is capped
    // in case the workbook comes back with fewer sheets.
    if (!FromGroupRecording && skipped) {
        const int activeSheet = book.Sheet();
        const int leftColumn = window_.F1BookGROUP[1]->View().LeftColumn();
        state_.LastShownListRow_ = 0;
        enable.Dismiss();
        window_.EnableDisable(true, false);
        Timer1_Timer();
        book.SetSheet(std::min(activeSheet, book.NumSheets()));
        window_.F1BookGROUP[1]->View().SetLeftColumn(leftColumn);
    }
    // For a calculation group the flag stays up: its article lines are saved, but its workbook is
    // recorded separately, by the call that follows this one in Timer1_Timer.
    if (!calculation)
        state_.BooklWasChanged = false;
    return true;
}

// Gives one row the same cleaning as a save does, in the sheet, without writing to the base.
void GroupWindowContent::NormalizeArticleRow(int ArticleRow) {
    sheet::Workbook& book = ContentBook();
    const int s = ArticleSheet();
    ArticleRowCells cells = ReadArticleRow(book, s, ArticleRow);
    NormalizeCells(book, s, ArticleRow, cells);
}

// --- Typing -----------------------------------------------------------------------------------

bool GroupWindowContent::CheckTypedCell(int col, QString& text) {
    const int s = ArticleSheet();
    sheet::Workbook& book = ContentBook();
    const auto refuse = [](const char* message) {
        ui::MsgBox(T(message), ui::vbCritical);
        return false;
    };
    double number = 0;
    switch (col) {
    case 1:
        if (!IsBlank(text) && !basic::TryParseNumber(text, number))
            return refuse("Quantité invalide !");
        return true;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        text = CleanKey(text, kKeySizes[col - 2]);
        return true;
    case 7:
        if (IsBlank(text))
            return true;
        // The number is rounded before the range is tested: 9.6 is accepted and becomes 10, 10.4
        // also gives 10, while 0.4 rounds to 0 and is refused.
        if (!basic::TryParseNumber(text, number) || std::round(number) < 1 || std::round(number) > 10)
            return refuse("Le chemins vont de 01 à 10 seulement !");
        text = QString::number(int(std::round(number)));
        return true;
    case 8: {
        text = Wendrix::QuotesToApostrophes(text.trimmed());
        // The extension is added before the web test, which looks for "].ZXB": typing "prix[0524]"
        // on path 9 is thus recognised as a dated name.
        if (!text.toUpper().endsWith(QLatin1String(".ZXB")))
            text += QStringLiteral(".zxb");
        // The path is read from column 7 of the row being edited, so the same name is treated
        // differently depending on the path already there. On paths 9 and 10 a name ending in a
        // bracket must have the dated shape, and its date then gives way to "~WEB".
        if (IsWebPath(book.NumberSRC(s, book.Row(s), 7)) && text.toUpper().endsWith(QLatin1String("].ZXB"))) {
            if (!ForMainOnly::HasDatedShape(text))
                return refuse("Si vous employez une date dans le nom de base, son format doit impérativement être "
                              "[MMYY].ZXB");
            text = WebName(text);
        }
        if (text.size() > kTypedNameLimit)
            return refuse("La longueur des noms de bases de données ne peut excèder 40 caractères au total !");
        return true;
    }
    case 9:
        text = YesNo(text);
        return true;
    default:
        return true;
    }
}

// Keeps the cell's entry as it was before typing, so that F1BookGROUP_EndEdit can return to it
// when the new text is refused.
void GroupWindowContent::F1BookGROUP_StartEdit(int index, QString& /*editString*/, bool& /*cancel*/) {
    if (index != 1)
        return;
    CellEditInProgress_ = true;
    sheet::Workbook& book = ContentBook();
    if (book.Sheet() == ArticleSheet())
        CellTextBeforeEdit_ = book.EntryRC(book.Row(), book.Col());
}

void GroupWindowContent::F1BookGROUP_EndEdit(int index, QString& editString, bool& cancel) {
    if (index != 1)
        return;
    sheet::Workbook& book = ContentBook();
    // Column 1 of a calculation group is not checked, because it holds formulas and not typed
    // quantities. A refused text is replaced by the former one, so the edit ends normally and the
    // cell keeps its value.
    if (book.Sheet() == ArticleSheet() && !(state_.IntelliGroup && book.Col() == 1) &&
        !CheckTypedCell(book.Col(), editString))
        editString = CellTextBeforeEdit_;
    // When the end of the edit is itself cancelled, the cell is still being typed in, so neither
    // the flag nor the undo point changes.
    if (!cancel) {
        CellEditInProgress_ = false;
        SetUndoPoint(T("entrée"));
    }
}

void GroupWindowContent::F1BookGROUP_CancelEdit(int index) {
    if (index == 1)
        CellEditInProgress_ = false;
}

void GroupWindowContent::F1BookGROUP_Modified(int /*index*/) {
    state_.BooklWasChanged = true;
}

// Handles key code 46 without a modifier on the content sheet. Setting keyCode to 0 marks the key
// as dealt with here, so the control does not act on it as well.
void GroupWindowContent::F1BookGROUP_KeyDown(int index, int& keyCode, int shift) {
    if (index != 1 || keyCode != 46 || shift != 0)
        return;
    sheet::Workbook& book = ContentBook();
    const int col = book.Col();
    // The path, base name and import flag are given a default value, not emptied: 1, ".zxb" and
    // OUI, the same values NormalizeCells gives to blank cells when saving.
    if (book.Sheet() == ArticleSheet() && (col == 7 || col == 8 || col == 9)) {
        const int row = book.Row();
        if (col == 9)
            book.SetTextRC(row, 9, QStringLiteral("OUI"));
        else if (col == 7)
            book.SetNumberRC(row, 7, 1);
        else
            book.SetTextRC(row, 8, QStringLiteral(".zxb"));
        state_.BooklWasChanged = true;
        keyCode = 0;
        return;
    }
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit) {
        ui::Beep();
        return;
    }
    keyCode = 0;
    if (book.Selections().SelectedRangeCount() == 0)
        return;
    C_Clear();
}

void GroupWindowContent::C_Clear() {
    RefreshSheetTools();
    // Taken before the cells are cleared, so that undo brings their contents back.
    SetUndoPoint(T("Effacer"));
    sheet::Workbook& book = ContentBook();
    try {
        // Clears contents and leaves formats. A locked cell, such as those of the banner, raises
        // an error that ends the command with a message before any format is changed below.
        for (const sheet::Range& r : book.Selections().Selection())
            book.Ranges().ClearCells(0, r, sheet::ClearKind::Contents, true);
    } catch (const basic::Error&) {
        ui::MsgBox(T("Il est impossible d'effacer des cellules verrouillées."), ui::vbExclamation);
        return;
    }
    for (const sheet::Range& r : book.Selections().Selection())
        book.Formats().FormatRange(0, r, [](sheet::CellFormat& f) { f.locked = false; });
    RefreshSheetTools();
}



// Removes the line under the cursor and closes the gap. The base is not touched here: the group is
// marked as changed, and the line disappears from it when the group is saved.
void GroupWindowContent::KillArticleLine() {
    ui::SheetControl& control = *window_.F1BookGROUP[1];
    sheet::Workbook& book = ContentBook();
    const auto focus = [&control] { control.setFocus(); };
    // The quantities sheet of a calculation group holds no line.
    if (state_.IntelliGroup && book.Sheet() != ArticleSheet()) {
        ui::Beep();
        focus();
        return;
    }
    if (book.Selections().SelStartRow() != book.Selections().SelEndRow()) {
        ui::MsgBox(T("Sélectionnez un article et un seul pour exécuter cette fonction SVP !"), ui::vbExclamation,
                   T("Sélection trop grande"));
        focus();
        return;
    }
    // An empty label withdraws the undo entry, so a deleted line cannot be brought back with it.
    SetUndoPoint(QString());
    const int first = FirstArticleRow();
    const int row = book.Row();
    // In a calculation group rows 1 and 2 are the banner, not articles, and are refused.
    if (row < first) {
        ui::Beep();
        focus();
        return;
    }
    const int s = ArticleSheet();
    // The last row goes up by one, never above the first line's row.
    const int last = std::max(first, book.MaxRow(s) - 1);
    book.Ranges().DeleteRange(row, 1, row, sheet::kMaxCols, sheet::Shift::Up);
    book.SetMaxRow(last, s);
    const int maxRow = book.MaxRow(s);
    // When at most row 3 is left in a calculation group, the view returns to the top and the
    // cursor to row 3. Otherwise a cursor left below the last row moves up to it.
    if (state_.IntelliGroup && maxRow < 4) {
        control.View().SetTopRow(1);
        control.SetActiveCell(3, std::max(1, control.CurrentColumn()));
    } else if (row > maxRow) {
        control.SetActiveCell(maxRow, std::max(1, control.CurrentColumn()));
    }
    for (int r = first; r <= maxRow; ++r)
        book.Display().SetRowHeadingText(r, QString(), s);
    state_.BooklWasChanged = true;
    focus();
}

// --- Permissions and the undo point -----------------------------------------------------------

void GroupWindowContent::RefreshSheetTools() {
    sheet::Workbook& book = ContentBook();
    const bool edit = state_.SharedModeEdit == ListGroupMatrix::ModeEdit;
    const bool quantities = state_.IntelliGroup && book.Sheet() == 1;
    book.Protection().SetAllowInCellEditing(edit || quantities);
    for (int s = 1; s <= book.NumSheets(); ++s)
        book.Protection().SetProtected(!edit, s);
    book.Protection().SetAllowResize(edit && quantities);
    book.Protection().SetAllowDragFill(edit && quantities);
    UpdateSheetTools(false);
    // With no group in the base, the list, the content sheet and the tree are disabled after the
    // settings above, whatever the mode.
    if (state_.EmptyDatabase) {
        for (ui::SheetControl* sheet : window_.F1BookGROUP)
            sheet->setEnabled(false);
        window_.TreeView1->setEnabled(false);
    }
}

// Records an undo point under the given label, or withdraws the current one when the label is
// empty or the window is not in edit mode. Either way the group is marked as changed, so a caller
// that changed nothing has to lower BooklWasChanged afterwards, as Timer1_Timer does.
void GroupWindowContent::SetUndoPoint(const QString& Label, bool lookOnly) {
    ui::ToolBarsControl& bars = *window_.SSActiveToolBars1;
    const QString cancel = QStringLiteral("ID_Cancel");
    state_.BooklWasChanged = true;
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit || Label.isEmpty()) {
        bars.SetEnabled(cancel, false);
        bars.SetCaption(cancel, T("&Annuler"));
        return;
    }
    // One level: the state before the change the label names.
    if (lookOnly)
        ContentBook().SetFormatUndoPoint();
    else
        ContentBook().SetUndoPoint();
    bars.SetEnabled(cancel, true);
    bars.SetCaption(cancel, T("&Annuler ") + Label);
}
