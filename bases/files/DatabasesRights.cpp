/*
 * Shows and edits in a sheet which network user holds which right on the bases of the data folder
 * in use. Form_Load writes the legend and headings on first display; Timer1_Timer then fills in
 * defaults, tests the folder, loads the rights file and decides between editing and viewing. That
 * decision is kept in viewOnly_, which the key and double-click handlers obey. The sheet is the
 * only store between loading and saving: Command1_Click reads the rows back from its cells.
 */
#include "bases/files/DatabasesRights.h"

#include "bases/Log.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "core/GetUserName.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kRW = QStringLiteral("RW");
const QString kRO = QStringLiteral("RO");
const QString kRWEP = QStringLiteral("RWEP");
// Sheet columns count from 1 and the name comes first, so right number c of a record stands in
// column c + 2: right 0 in column 2, right 1 in the articles column.
constexpr int kColumnName = 1;
constexpr int kColumnArticles = 3;
constexpr int kLastColumn = 6;
constexpr int kVkDelete = 46;
constexpr int kVkSpace = 32;

// Trimmed and in capitals, the same form in which Command1_Click saves the names, so plain
// equality finds the user's own row.
QString Me() {
    return NetworkUserName.trimmed().toUpper();
}

bool IsAdmin() {
    return Me() == QLatin1String("ADMIN");
}

} // namespace

DatabasesRights::DatabasesRights(QWidget* parent)
    : QDialog(parent), F1Book1(new ui::SheetControl(this)),
      Command1(new QPushButton(T("&Enregistrer"), this)), Command2(new QPushButton(T("&Quitter"), this)),
      Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("DatabasesRights"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    F1Book1->setMinimumSize(720, 360);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1);
    layout->addLayout(buttons);

    // Loading waits for the event loop because it can show messages and reject the dialog, and
    // reject has no use before the dialog is up.
    Timer1->setInterval(150);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &DatabasesRights::Timer1_Timer);
    connect(Command1, &QPushButton::clicked, this, &DatabasesRights::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &DatabasesRights::Command2_Click);
    // The key code travels by reference, so a handler that sets it to 0 changes the control's own
    // value.
    connect(F1Book1, &ui::SheetControl::KeyDown, this,
            [this](int, int& keyCode, int shift) { F1Book1_KeyDown(keyCode, shift); });
    connect(F1Book1, &ui::SheetControl::CellDblClick, this,
            [this](int, int row, int col) { F1Book1_DblClick(row, col); });
    connect(F1Book1, &ui::SheetControl::SelChange, this, [this](int) { F1Book1_SelChange(); });
    // A user's name is stored as typed, digits and all.
    F1Book1->Editing().SetTextEntryCells([](int, int row, int col) {
        return col == kColumnName && row >= kFirstUserRow && row <= kLastUserRow;
    });
    Timer1->start();
}

void DatabasesRights::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again; the flag keeps the titles and the
    // position from being set twice.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

QString DatabasesRights::Folder() const {
    const int n = CurrentPathNumber < 1 || CurrentPathNumber > 10 ? 1 : CurrentPathNumber;
    return DataPaths[n];
}

QString DatabasesRights::Cell(int row, int col) const {
    return F1Book1->Book().TextRC(row, col);
}

void DatabasesRights::SetCell(int row, int col, const QString& text) {
    F1Book1->Book().SetTextRC(row, col, text);
}

// Protection is applied through the selection, which this moves. Callers therefore set the
// selection again once their locking is done.
void DatabasesRights::Lock(int row1, int col1, int row2, int col2, bool locked) {
    sheet::Workbook& book = F1Book1->Book();
    book.Selections().SetSelection(row1, col1, row2, col2);
    book.Formats().SetProtection(locked, false);
}

void DatabasesRights::Form_Load() {
    setWindowTitle(T("Droits sur les fichiers du chemin : ") +
                   QStringLiteral("%1").arg(CurrentPathNumber, 2, 10, QLatin1Char('0')));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(Wendrix::GetCenteredLeft(0, area.width(), width()),
             Wendrix::GetCenteredTop(0, area.height(), height()));
    }
    sheet::Workbook& book = F1Book1->Book();
    // The sheet ends at the last user row and the last right. Rows 1 to 3 carry the legend, row 4
    // the headings.
    book.SetMaxRow(kLastUserRow);
    book.SetMaxCol(kLastColumn);
    SetCell(1, 1, T("RO = Read Only (lecture seule)"));
    SetCell(2, 1, T("RW = Read / Write (lecture et écriture)"));
    SetCell(3, 1, T("RWEP = Read / Write except prices (lecture et écriture sauf prix)"));
    const char* const headers[] = {"NOM RESEAU DE L'UTILISATEUR",
                                   "Table des remises",
                                   "Bases d'articles",
                                   "Base de groupes",
                                   "Base virtuelles",
                                   "Accès aux droits"};
    for (int c = 0; c < kLastColumn; ++c)
        SetCell(4, c + 1, T(headers[c]));
}

void DatabasesRights::Timer1_Timer() {
    Timer1->stop();
    viewOnly_ = false;
    sheet::Workbook& book = F1Book1->Book();
    F1Book1->View().SetTopRow(kFirstUserRow);
    // Each row starts with full rights, even without a name, so a newly typed user has "RW"
    // throughout until a cell is changed. Rows without a name are skipped on saving.
    for (int r = kFirstUserRow; r <= kLastUserRow; ++r)
        for (int c = 2; c <= kLastColumn; ++c)
            SetCell(r, c, kRW);
    // The rights are locked against typing and change through F1Book1_KeyDown, which keeps them to
    // the known codes. The name column is left open.
    Lock(kFirstUserRow, 2, kLastUserRow, kLastColumn, true);
    Lock(kFirstUserRow, kColumnName, kLastUserRow, kColumnName, false);
    book.Protection().SetProtected(true);
    F1Book1->SetSelection(kFirstUserRow, 1, kFirstUserRow, 1);

    const QString folder = Folder();
    try {
        // Writing and deleting a small file is the real test of access. If either step fails, the
        // dialog closes before any rights are shown.
        const QString probe = folder + QStringLiteral("CHKZXVF.TMP");
        fs::WriteTextLines(probe, {QStringLiteral("A")});
        fs::Kill(probe);
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "rights editor: folder not writable:" << folder << e.what();
        ui::MsgBox(T("Répertoire inaccessible en écriture !"), ui::vbCritical, QString());
        reject();
        return;
    }
    book.Protection().SetAllowInCellEditing(true);

    const QString file = folder + ForMainOnly::kRightsFileName;
    if (fs::FileExists(file)) {
        // ADMIN may edit whatever the file says. Another user needs a row of their own with "RW"
        // as the right to the rights file.
        bool mayEdit = IsAdmin();
        // Declared outside the try: after a failed read the list stays empty, no row can grant
        // anything, and a user other than ADMIN ends in view mode.
        std::vector<ForMainOnly::RightsRecord> records;
        try {
            // The record limit is the number of user rows, which keeps the row counter below from
            // running past kLastUserRow.
            records =
                ForMainOnly::DecodeRightsRecords(fs::ReadAllBytes(file), kLastUserRow - kFirstUserRow + 1);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "rights editor: file not read:" << file << e.what();
        }
        int row = kFirstUserRow;
        for (const ForMainOnly::RightsRecord& r : records) {
            SetCell(row, kColumnName, r.user);
            for (int c = 0; c < ForMainOnly::RightsColumns; ++c)
                SetCell(row, c + 2, r.rights[c]);
            if (r.user == Me() && r.rights[ForMainOnly::RightAdmin] == kRW)
                mayEdit = true;
            ++row;
        }
        if (!mayEdit) {
            setWindowTitle(windowTitle() + T(" (Lecture seule)"));
            ui::MsgBox(
                T("Vous n'avez pas l'autorisation de modifier les droits sur ce répertoire. Vous pouvez "
                  "seulement les visualiser !"),
                ui::vbInformation, QString());
            Command1->setEnabled(false);
            // This time the name column is locked as well. The selection is set again afterwards
            // because Lock has moved it.
            Lock(kFirstUserRow, 1, kLastUserRow, kLastColumn, true);
            F1Book1->SetSelection(kFirstUserRow, 1, kFirstUserRow, 1);
            book.Protection().SetAllowInCellEditing(false);
            viewOnly_ = true;
        }
    } else if (!IsAdmin()) {
        // Without a rights file anyone may edit. The first row gets the user's own name beside the
        // default "RW" cells, so saving at once keeps their access; nothing is on disk until then.
        SetCell(kFirstUserRow, kColumnName, Me());
    }
    F1Book1->View().SetTopRow(kFirstUserRow);
    F1Book1->setFocus(Qt::OtherFocusReason);
}

void DatabasesRights::NextRight(int row, int col) {
    const QString now = Cell(row, col);
    // Articles go round three values, "RO" to "RWEP" to "RW" and back to "RO"; the other columns
    // switch between "RO" and "RW". An unknown text becomes "RO".
    if (col == kColumnArticles)
        SetCell(row, col, now == kRO ? kRWEP : now == kRWEP ? kRW : kRO);
    else
        SetCell(row, col, now == kRO ? kRW : kRO);
}

void DatabasesRights::F1Book1_KeyDown(int& keyCode, int shift) {
    const int row = F1Book1->Row(), col = F1Book1->CurrentColumn();
    const bool userCell = row >= kFirstUserRow && row <= kLastUserRow;
    if (keyCode == kVkDelete && shift == 0) {
        // Delete empties a name but puts a right back to "RW", so a right is never left blank. The
        // code is cleared even in view mode or outside the user rows, which keeps the control from
        // acting on the key itself.
        if (!viewOnly_ && userCell)
            SetCell(row, col, col == kColumnName ? QString() : kRW);
        keyCode = 0;
        return;
    }
    // Arrows, Tab and other keys that write nothing pass through untouched.
    const bool typed =
        (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9') || keyCode == kVkSpace;
    if (!typed)
        return;
    if (viewOnly_) {
        keyCode = 0;
        return;
    }
    // In a rights column any typed key steps the value and is then swallowed. In the name column
    // the code is left alone, so the character reaches the cell.
    if (col >= 2 && col <= kLastColumn) {
        if (userCell)
            NextRight(row, col);
        keyCode = 0;
    }
}

void DatabasesRights::F1Book1_DblClick(int row, int col) {
    if (viewOnly_ || row < kFirstUserRow || row > kLastUserRow)
        return;
    // The cell is made active first, because the key handler reads row and column from the
    // control. The double-click is then replayed as a Space, which steps a right and does nothing
    // in the name column.
    F1Book1->SetActiveCell(row, col);
    int key = kVkSpace;
    F1Book1_KeyDown(key, 0);
}

void DatabasesRights::F1Book1_SelChange() {
    // A range is reduced to its first cell. If the new selection signals again, it is a single
    // cell, the test fails and the recursion ends.
    if (F1Book1->SelStartRow() != F1Book1->SelEndRow() ||
        F1Book1->SelectionFirstColumn() != F1Book1->SelectionLastColumn())
        F1Book1->SetSelection(F1Book1->SelStartRow(), F1Book1->SelectionFirstColumn(), F1Book1->SelStartRow(),
                              F1Book1->SelectionFirstColumn());
}

void DatabasesRights::Command1_Click() {
    const QString folder = Folder();
    std::vector<ForMainOnly::RightsRecord> records;
    for (int r = kFirstUserRow; r <= kLastUserRow; ++r) {
        // " poste1" is saved as "POSTE1". Skipped blank rows close up, so users in the first and
        // third rows are next to each other in the saved list.
        const QString name = Cell(r, kColumnName).trimmed().toUpper();
        if (name.isEmpty())
            continue;
        ForMainOnly::RightsRecord rec{name, {}};
        for (int c = 0; c < ForMainOnly::RightsColumns; ++c)
            rec.rights[c] = Cell(r, c + 2).trimmed().toUpper();
        records.push_back(std::move(rec));
    }
    // With no name left, an empty list is saved. A failure here is only logged and the dialog
    // still closes as accepted.
    if (records.empty()) {
        try {
            ForMainOnly::SaveRightsFile(folder, {});
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "rights file not deleted:" << folder << e.what();
        }
        accept();
        return;
    }
    // ADMIN is not asked, since that name can edit without a row. Other users who take "RW" away
    // from their own row would find the editor in view mode next time.
    if (!IsAdmin()) {
        for (const ForMainOnly::RightsRecord& r : records) {
            if (r.user != Me() || r.rights[ForMainOnly::RightAdmin] == kRW)
                continue;
            const int answer =
                ui::MsgBox(T("Vous avez supprimé vos propres droits d'écriture sur le fichier de droits.") +
                               QStringLiteral("\r\n\r\n") + T("Souhaitez vous tout de même continuer ?"),
                           ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, QString());
            // No returns with the sheet as it stands, so the row can be corrected.
            if (answer == ui::vbNo)
                return;
        }
    }
    try {
        ForMainOnly::SaveRightsFile(folder, records);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "rights file not written:" << folder << e.what();
        const QString cr = QStringLiteral("\r");
        ui::MsgBox(
            T("Les droits n'ont pas pu être enregistrés : le fichier de droits reste tel qu'il était.") + cr +
                cr + T("Erreur N°: ") + QString::number(e.Number()) + cr + e.Description(),
            ui::vbCritical, QString());
        // The dialog stays open after a failed save, and the entries in the sheet are not lost.
        return;
    }
    accept();
}

void DatabasesRights::Command2_Click() {
    // Leaves without asking; changes not yet saved exist only in the sheet and go with it.
    reject();
}
