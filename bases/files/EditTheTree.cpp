/*
 * Edits a flat table of codes and labels in a grid and writes it back whole. The constructor only
 * builds a hidden, disabled grid with its buttons off; the first tick of Timer1 reads the table
 * through source_ and opens the window for input. An edit in the last row starts Timer2, which
 * adds the next empty row. Command3_Click passes the grid's rows through Prepare to SaveFamilies
 * or SaveGroupTree, each one transaction, and closes the dialog only if that succeeds. The enabled
 * state of Command3 doubles as the busy mark: SetWorking switches it, and reject and closeEvent
 * refuse to close while it is off.
 */
#include "bases/files/EditTheTree.h"

#include "bases/Log.h"
#include "bases/files/FamilyTree.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/ui/windows/WindowLock.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The literals hold accented French in UTF-8, so they are decoded as such before they are
// translated.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kCrLf = QStringLiteral("\r\n");
// RGB(255, 224, 192) as a Windows colour.
constexpr int32_t kHeadingColour = 0xC0E0FF;
constexpr int kTimerMs = 150;

} // namespace

namespace TreeEditorRules {

namespace {

// `cut` is set but not cleared here, so one flag can gather the result of several calls.
QString Cut(const QString& text, int length, bool& cut) {
    if (text.size() <= length)
        return text;
    cut = true;
    return text.left(length);
}

// Runs `work` as one transaction of `ws`: all of it or nothing.
template <class Work> void InOneTransaction(db::Workspace& ws, Work work) {
    // BeginTrans stands outside the try: if it fails, there is no transaction to roll back.
    ws.BeginTrans();
    try {
        work();
        ws.CommitTrans();
    } catch (...) {
        try {
            // A failed rollback is only logged, so that the `throw` below still hands the caller
            // the error that stopped the work.
            ws.Rollback();
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "tree editor: the rollback failed:" << e.what();
        }
        throw;
    }
}

} // namespace

Prepared Prepare(const std::vector<Row>& grid, int labelLength, int firstRow) {
    Prepared out;
    for (size_t i = 0; i < grid.size(); ++i) {
        const QString typed = grid[i].code.trimmed();
        if (typed.isEmpty())
            continue;
        bool cut = false;
        Row row{Cut(typed, kCodeLength, cut), Cut(grid[i].label.trimmed(), labelLength, cut)};
        if (cut)
            out.cut << T("Ligne %1 : %2").arg(firstRow + int(i)).arg(typed);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// Works by marking: all rows get 0, each listed code gets 1 by update or insert, and what still
// has 0 is deleted. An empty list therefore leaves only the special row in the table.
void SaveFamilies(db::Workspace& ws, db::Database& base, const std::vector<Row>& rows, int codeField) {
    InOneTransaction(ws, [&] {
        // Every family not listed again keeps the mark 0 and goes at the end.
        base.Execute(QStringLiteral("UPDATE TreeTable SET MarkerField = 0"));
        const QString update =
            QStringLiteral("UPDATE TreeTable SET FamilyText = ?1, MarkerField = 1 WHERE FamilyValue = ?2");
        const QString insert =
            QStringLiteral("INSERT INTO TreeTable (FamilyValue, FamilyText, MarkerField) VALUES (?1, ?2, 1)");
        for (const Row& row : rows) {
            // RecordsAffected is read right after the update: 0 means the code is new and needs an
            // insert. A repeated code finds the row written a moment before, so its label is
            // replaced and no second row is added.
            base.Execute(update, {row.label, row.code});
            if (base.RecordsAffected() == 0)
                base.Execute(insert, {row.code, row.label});
        }
        base.Execute(QStringLiteral("DELETE FROM TreeTable WHERE MarkerField = 0"));
        // The special row must be written after the DELETE: the reference field has marker 0, so a
        // row given that marker earlier would be deleted. The editor does not list this row when
        // it loads, so it normally goes with the unlisted ones and the insert below creates it
        // again.
        base.Execute(QStringLiteral("UPDATE TreeTable SET MarkerField = ?1 WHERE FamilyValue = ?2"),
                     {codeField, FamilyTree::kSpecialCode});
        if (base.RecordsAffected() == 0)
            base.Execute(QStringLiteral("INSERT INTO TreeTable (FamilyValue, MarkerField) VALUES (?1, ?2)"),
                         {FamilyTree::kSpecialCode, codeField});
    });
}

// No existing row is matched here: the table is emptied and refilled, so a code listed twice is
// inserted twice and an empty list leaves the table empty.
void SaveGroupTree(db::Workspace& ws, db::Database& base, const std::vector<Row>& rows) {
    InOneTransaction(ws, [&] {
        base.Execute(QStringLiteral("DELETE FROM TreeGroupsTable"));
        const QString insert = QStringLiteral("INSERT INTO TreeGroupsTable (GroupName, MasterGroupIndex, "
                                              "GroupReference, GroupUnit, GroupSellingPrice) "
                                              "VALUES (?1, -1, ?2, '', 0)");
        for (const Row& row : rows)
            base.Execute(insert, {row.label, row.code});
    });
}

} // namespace TreeEditorRules

// The mode is read from DialogText9 once, here; a later change of that global does not affect the
// open window.
EditTheTree::EditTheTree(Source source, QWidget* parent)
    : QDialog(parent), source_(std::move(source)), groups_(DialogText9 == QLatin1String("GROUPS")) {
    setObjectName(QStringLiteral("EditTheTree"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->setMinimumSize(600, 380);
    Label1 = new QLabel(T("Le code article se trouve dans le champ :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    const char* const captions[4] = {"Référence", "Famille", "Champ utilisateur", "Fabricant"};
    auto* options = new QHBoxLayout;
    options->addWidget(Label1);
    for (int i = 0; i < 4; ++i) {
        Option1[size_t(i)] = new ui::OptionButton(T(captions[i]), this);
        Option1[size_t(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        options->addWidget(Option1[size_t(i)]);
        // `i` is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(Option1[size_t(i)], &ui::OptionButton::Click, this, [this, i] { Option1_Click(i); });
    }
    options->addStretch();
    // Option 3 has marker 2, the default code field, so a base without the special row starts from
    // it.
    Option1[3]->SetValue(true);
    Command3 = new QPushButton(T("&Valider"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command = new QPushButton(T("&Annuler"), this);
    Command->setObjectName(QStringLiteral("Command"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command3);
    // Group mode moves the two buttons apart.
    buttons->addSpacing(groups_ ? 40 : 0);
    buttons->addWidget(Command);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1);
    layout->addLayout(options);
    layout->addLayout(buttons);
    connect(Command3, &QPushButton::clicked, this, &EditTheTree::Command3_Click);
    connect(Command, &QPushButton::clicked, this, &EditTheTree::Command_Click);

    // Nothing can be typed or saved before Timer1 has filled the grid. With Command3 disabled,
    // reject and closeEvent hold the window open as well.
    F1Book1->hide();
    F1Book1->setEnabled(false);
    Command3->setEnabled(false);
    Command->setEnabled(false);
    if (groups_) {
        setWindowTitle(T("Edition de l'arborescence basée sur les références des groupes"));
        Label1->hide();
        for (ui::OptionButton* o : Option1)
            o->hide();
    } else {
        setWindowTitle(T("Edition des familles arborescentes"));
    }
    sheet::Workbook& book = F1Book1->Book();
    book.SetMaxCol(groups_ ? 2 : 3);
    // Only one list row for now; Timer1_Timer sets the real size once the entries are counted.
    book.SetMaxRow(kFirstRow);
    book.Layout().SetColWidth(1, 1, 22 * 256);
    book.Layout().SetColWidth(2, 2, 50 * 256);
    // The third column of the family headings holds no entry: it stays out of sight.
    if (!groups_)
        book.Layout().SetColHidden(3, 3, true);
    // The pattern applies to the current selection, so the headings are selected first and the
    // selection moves to the list afterwards.
    book.Selections().SetSelection(1, 1, 2, groups_ ? 2 : 3);
    book.Formats().SetPattern(1, kHeadingColour, kHeadingColour);
    book.Selections().SetSelection(kFirstRow, 1, kFirstRow, 1);
    F1Book1->Display().SetShowTabs(false);
    F1Book1->Editing().SetArrowsExitEditMode(true);
    connect(F1Book1, &ui::SheetControl::StartEdit, this, [this](int, QString&, bool& cancel) {
        // The headings stay as they are; the list is the codes and the labels.
        cancel = F1Book1->Row() < kFirstRow || F1Book1->CurrentColumn() > 2;
    });
    // An entry finished in the last row uses up the empty one. Adding the next row is left to
    // Timer2, so the grid is not resized inside its own EndEdit signal.
    connect(F1Book1, &ui::SheetControl::EndEdit, this, [this](int, QString&, bool&) {
        if (F1Book1->Row() == F1Book1->Book().MaxRow())
            Timer2->SetEnabled(true);
    });

    // Timer1 starts enabled and Timer2 stopped; each handler switches its timer off first, so one
    // start gives one run. They are created after the widgets that their handlers use.
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), kTimerMs, true, this);
    Timer2 = new ui::Timer(QStringLiteral("Timer2"), kTimerMs, false, this);
    connect(Timer1, &ui::Timer::Tick, this, &EditTheTree::Timer1_Timer);
    connect(Timer2, &ui::Timer::Tick, this, &EditTheTree::Timer2_Timer);
    adjustSize();
    ui::CenterOnScreen(*this);
}

EditTheTree::~EditTheTree() = default;

// Falls back to 3, the option the constructor sets, if no button is on.
int EditTheTree::SelectedOption() const {
    for (int i = 0; i < 4; ++i)
        if (Option1[size_t(i)]->Value())
            return i;
    return 3;
}

// Disabling Command3 does more than block the button: reject and closeEvent read it to tell
// whether work is going on. A path that passes true must later pass false, or enable Command3
// itself, before the window can be closed by them.
void EditTheTree::SetWorking(bool working) {
    F1Book1->setEnabled(!working);
    Command3->setEnabled(!working);
    Command->setEnabled(!working);
}

void EditTheTree::Timer1_Timer() {
    Timer1->SetEnabled(false);
    SetWorking(true);
    sheet::Workbook& book = F1Book1->Book();
    const auto heading = [&book](int row, int col, const char* text) { book.SetTextRC(row, col, T(text)); };
    if (groups_) {
        heading(1, 1, "Préfixe figurant");
        heading(2, 1, "dans la référence");
        heading(1, 2, "Libellé de");
        heading(2, 2, "la famille correspondante");
    } else {
        heading(1, 1, "Code de");
        heading(2, 1, "Champ utilisateur");
        heading(1, 2, "Libellé de");
        heading(2, 2, "la famille de produits");
        heading(1, 3, "Texte imprimé pour");
        heading(2, 3, "Champ utilisateur");
    }
    ui::BusyCursor busy;
    int row = kFirstRow;
    // The rows are gathered here first because the size of the grid depends on their number.
    std::vector<TreeEditorRules::Row> entries;
    try {
        // A missing base takes the same path as a failed read: it is logged and the window opens
        // with an empty list.
        if (!source_.base)
            basic::Raise(basic::err::ObjectNotSet);
        if (groups_) {
            source_.base->ReadRows(
                QStringLiteral(
                    "SELECT GroupReference, GroupName FROM TreeGroupsTable ORDER BY GroupReference"),
                {}, [&](const db::RowView& r) {
                    entries.push_back({r.Text(0), r.Text(1)});
                });
        } else {
            source_.base->ReadRows(
                QStringLiteral(
                    "SELECT FamilyValue, FamilyText, MarkerField FROM TreeTable ORDER BY FamilyValue"),
                {}, [&](const db::RowView& r) {
                    // The special row sets the option instead of being listed: stored marker 2
                    // gives option 3, marker 3 gives option 2. Option1_Click is called directly so
                    // that the headings follow. The `return` ends only the handling of this row.
                    if (r.Text(0).trimmed().compare(FamilyTree::kSpecialCode, Qt::CaseInsensitive) == 0) {
                        const int option = FamilyTree::ByMarker(int(r.Number(2))).option;
                        Option1[size_t(option)]->SetValue(true);
                        Option1_Click(option);
                        return;
                    }
                    entries.push_back({r.Text(0), r.Text(1)});
                });
        }
    } catch (const basic::Error& e) {
        // What could be read is listed.
        qCWarning(lcBases) << "tree editor: the tree table was not read whole:" << e.what();
    }
    // One row more than the entries: 4 entries fill rows 3 to 6 and row 7 stays empty for typing.
    book.SetMaxRow(kFirstRow + int(entries.size()));
    for (const TreeEditorRules::Row& entry : entries) {
        book.SetTextRC(row, 1, entry.code);
        book.SetTextRC(row, 2, entry.label);
        ++row;
    }
    // Needs the final MaxRow, since it formats down to the last row. It leaves the whole list
    // selected, hence the return to the first cell below.
    FormatList();
    book.Selections().SetSelection(kFirstRow, 1, kFirstRow, 1);
    F1Book1->SetActiveCell(kFirstRow, 1);
    F1Book1->show();
    SetWorking(false);
    F1Book1->setFocus();
}

// Formats the headings, then the list down to MaxRow, by moving the selection. Callers put the
// selection back themselves, and call this again after adding rows.
void EditTheTree::FormatList() {
    sheet::Workbook& book = F1Book1->Book();
    const int last = book.MaxRow();
    sheet::BorderChange box;
    box.outline = 1;
    box.insideVertical = 1;
    box.insideHorizontal = 1;
    book.Selections().SetSelection(1, 1, 2, 2);
    book.Formats().SetBorders(box);
    book.Selections().SetSelection(kFirstRow, 1, last, 2);
    book.Formats().SetBorders(box);
    book.Formats().SetAlignment(-1, 1, -1, -1);
    // "@" is the text format: a code typed as 007 keeps its zeros instead of becoming a number.
    book.Formats().SetNumberFormat(QStringLiteral("@"));
}

// The group headings do not depend on a field, and that grid has no third column. In family mode
// option 0 makes the first heading read "Code de" over "la référence".
void EditTheTree::Option1_Click(int index) {
    if (groups_)
        return;
    const QString words = T(FamilyTree::ByOption(index).words);
    F1Book1->Book().SetTextRC(2, 1, words);
    F1Book1->Book().SetTextRC(2, 3, words);
}

void EditTheTree::Timer2_Timer() {
    Timer2->SetEnabled(false);
    sheet::Workbook& book = F1Book1->Book();
    // The current cell is noted before FormatList moves the selection and is restored at the end,
    // so the user goes on from the same place.
    const int row = F1Book1->Row();
    const int col = F1Book1->CurrentColumn();
    book.SetMaxRow(book.MaxRow() + 1);
    FormatList();
    book.Selections().SetSelection(row, col, row, col);
    F1Book1->SetActiveCell(row, col);
}

// Empty rows are included, the closing one too, so index i stands for grid row kFirstRow + i.
// Prepare relies on this for its line numbers.
std::vector<TreeEditorRules::Row> EditTheTree::GridRows() const {
    const sheet::Workbook& book = F1Book1->Book();
    std::vector<TreeEditorRules::Row> rows;
    for (int r = kFirstRow; r <= book.MaxRow(); ++r)
        rows.push_back({book.TextRC(r, 1), book.TextRC(r, 2)});
    return rows;
}

void EditTheTree::Command3_Click() {
    // An entry still being typed is finished first, so that GridRows reads it with the others.
    if (F1Book1->Editing().EditInProgress())
        F1Book1->Editing().FinishCellEdit();
    SetWorking(true);
    using namespace TreeEditorRules;
    const Prepared list = Prepare(GridRows(), groups_ ? kGroupLabelLength : kFamilyLabelLength, kFirstRow);
    // The option number is not what is stored: option 3 becomes marker 2.
    const int codeField = FamilyTree::ByOption(SelectedOption()).marker;
    try {
        // Lives inside the try, so it goes out of scope before either message box appears.
        ui::BusyCursor busy;
        if (!source_.base || !source_.workspace)
            basic::Raise(basic::err::ObjectNotSet);
        if (groups_)
            SaveGroupTree(*source_.workspace, *source_.base, list.rows);
        else
            SaveFamilies(*source_.workspace, *source_.base, list.rows, codeField);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "tree editor: the tree was not saved:" << e.what();
        ui::MsgBox(
            T("L'arborescence n'a pas pu être enregistrée : la base garde son arborescence précédente.") +
                kCrLf + kCrLf + e.Description(),
            ui::vbCritical, T("Enregistrement impossible"));
        // The window stays open with the typed list, so the user can try again or cancel.
        SetWorking(false);
        return;
    }
    // Set only after the commit: a cancelled or failed edit leaves DialogText1 as it was.
    DialogText1 = QStringLiteral("OK");
    if (!groups_ && source_.setCodeField)
        source_.setCodeField(codeField);
    // The message comes after the save: the rows it names are already stored in their shortened
    // form.
    if (!list.cut.isEmpty())
        ui::MsgBox(T("Les codes ou libellés trop longs des lignes suivantes ont été tronqués :") + kCrLf +
                       list.cut.join(kCrLf),
                   ui::vbExclamation, T("Textes tronqués"));
    // Lifts the busy mark, so that reject and closeEvent no longer hold the window.
    Command3->setEnabled(true);
    accept();
}

// Goes straight to `done`, without the busy test of `reject`; the button itself is disabled during
// work.
void EditTheTree::Command_Click() {
    done(QDialog::Rejected);
}

// Escape also ends up here, as QDialog turns that key into a reject.
void EditTheTree::reject() {
    // The list is loading or being saved: the window stays.
    if (!Command3->isEnabled())
        return;
    QDialog::reject();
}

void EditTheTree::closeEvent(QCloseEvent* event) {
    // An ignored close event keeps the window open while the list loads or is saved.
    if (!Command3->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
