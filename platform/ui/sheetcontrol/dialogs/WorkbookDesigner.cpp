/*
 * Edits a clone of a workbook in a dialog and hands the clone over when the user confirms. Most
 * buttons run their action through Command, which ends a cell edit in progress, shows the
 * workbook's refusals and refreshes the reference box and formula bar. The sheet control works on
 * the clone through a plain pointer while copy_ owns it, so the control is detached before the
 * clone is moved out or destroyed. Signals from the control also lead to Refresh, which keeps both
 * boxes in step with the selection.
 */
#include "platform/ui/sheetcontrol/dialogs/WorkbookDesigner.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/dialogs/NameDialogs.h"

namespace ui {

WorkbookDesigner::WorkbookDesigner(const sheet::Workbook& book, QWidget* parent)
    : QDialog(parent), copy_(book.Clone()) {
    setObjectName(QStringLiteral("WorkbookDesigner"));
    setWindowTitle(QStringLiteral("Tableur intégré"));
    resize(900, 600);
    // Set on the copy itself, so the workbook handed back carries this setting too.
    copy_->SetShowTabs(true);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    Reference = new QLineEdit(this);
    Reference->setMaximumWidth(160);
    FormulaBar = new QLineEdit(this);
    bar->addWidget(Reference);
    bar->addWidget(FormulaBar, 1);
    layout->addLayout(bar);

    auto* commands = new QHBoxLayout;
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default, and Enter in a line edit would click one of
        // them. With this off, Enter in the reference box or formula bar does its own work without
        // running a command.
        b->setAutoDefault(false);
        commands->addWidget(b);
        return b;
    };
    FormatButton = button(QStringLiteral("Format de cellule..."));
    NamesButton = button(QStringLiteral("Noms..."));
    FindButton = button(QStringLiteral("Remplacer..."));
    InsertRowsButton = button(QStringLiteral("Insérer des lignes"));
    DeleteRowsButton = button(QStringLiteral("Supprimer des lignes"));
    InsertColumnsButton = button(QStringLiteral("Insérer des colonnes"));
    DeleteColumnsButton = button(QStringLiteral("Supprimer des colonnes"));
    InsertSheetButton = button(QStringLiteral("Insérer une feuille"));
    RenameSheetButton = button(QStringLiteral("Renommer la feuille..."));
    DeleteSheetButton = button(QStringLiteral("Supprimer la feuille"));
    PageSetupButton = button(QStringLiteral("Mise en page..."));
    commands->addStretch();
    layout->addLayout(commands);

    Sheet = new SheetControl(this);
    Sheet->setObjectName(QStringLiteral("DesignerBook"));
    // The control gets a pointer without ownership; copy_ has to outlive its use there.
    Sheet->SetWorkbook(copy_.get());
    layout->addWidget(Sheet, 1);

    auto* box = new QDialogButtonBox(this);
    OkButton = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelButton = box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    // Same reason as for the command buttons: Enter in the formula bar must store the entry, not
    // close the designer.
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    // Refresh uses setText, which does not emit returnPressed, so updating the boxes cannot
    // trigger the handlers below.
    connect(Sheet, &SheetControl::SelChange, this, [this] { Refresh(); });
    connect(Sheet, &SheetControl::SheetChange, this, [this] { Refresh(); });
    connect(Sheet, &SheetControl::Modified, this, [this] { Refresh(); });
    // Focus moves to the sheet after a successful store; on a refusal it is not moved, so the user
    // can correct the entry.
    connect(FormulaBar, &QLineEdit::returnPressed, this, [this] {
        if (StoreFormulaBar())
            Sheet->setFocus();
    });
    connect(Reference, &QLineEdit::returnPressed, this, [this] {
        Command([this] {
            // A false result is told here, while a thrown error is told by Command. Either way
            // Command then refreshes the box to the actual selection.
            if (!GotoReference(*copy_, Reference->text()))
                MsgBox(QStringLiteral("La référence n'est pas valide."), vbExclamation, windowTitle());
        });
    });
    connect(FormatButton, &QPushButton::clicked, this,
            [this] { Command([this] { Sheet->Dialogs().FormatCellsDialog(FormatPage::Number); }); });
    connect(NamesButton, &QPushButton::clicked, this,
            [this] { Command([this] { Sheet->Dialogs().DefineNameDialog(); }); });
    connect(FindButton, &QPushButton::clicked, this,
            [this] { Command([this] { Sheet->Dialogs().FindReplaceDialog(); }); });
    connect(PageSetupButton, &QPushButton::clicked, this,
            [this] { Command([this] { Sheet->Dialogs().PageSetupDialog(); }); });
    connect(InsertRowsButton, &QPushButton::clicked, this, [this] {
        Command([this] {
            // Of a multiple selection just the first range counts. Its rows are widened to all
            // columns: a selection of B3:C5 inserts three whole rows at row 3.
            const sheet::Range r = copy_->Selections().Selection().front();
            copy_->Ranges().InsertRange(r.row1, 1, r.row2, sheet::kMaxCols, sheet::Shift::Down, true);
        });
    });
    connect(DeleteRowsButton, &QPushButton::clicked, this, [this] {
        Command([this] {
            // Whole rows again: B3:C5 removes rows 3 to 5 and the rows below move up.
            const sheet::Range r = copy_->Selections().Selection().front();
            copy_->Ranges().DeleteRange(r.row1, 1, r.row2, sheet::kMaxCols, sheet::Shift::Up, true);
        });
    });
    connect(InsertColumnsButton, &QPushButton::clicked, this, [this] {
        Command([this] {
            // The column counterpart: B3:C5 inserts two whole columns at column 2, whatever rows
            // are selected.
            const sheet::Range r = copy_->Selections().Selection().front();
            copy_->Ranges().InsertRange(1, r.col1, sheet::kMaxRows, r.col2, sheet::Shift::Right, true);
        });
    });
    connect(DeleteColumnsButton, &QPushButton::clicked, this, [this] {
        Command([this] {
            const sheet::Range r = copy_->Selections().Selection().front();
            copy_->Ranges().DeleteRange(1, r.col1, sheet::kMaxRows, r.col2, sheet::Shift::Left, true);
        });
    });
    connect(InsertSheetButton, &QPushButton::clicked, this, [this] {
        Command([this] {
            // With sheet 2 active, position 3 is passed and sheet 3 is then activated. The second
            // call reads the active sheet again, so it counts on the insertion leaving that number
            // unchanged.
            copy_->InsertSheets(copy_->Sheet() + 1);
            Sheet->SetActiveSheet(copy_->Sheet() + 1);
        });
    });
    connect(RenameSheetButton, &QPushButton::clicked, this, [this] { RenameSheet(); });
    connect(DeleteSheetButton, &QPushButton::clicked, this, [this] { DeleteSheet(); });
    Refresh();
}

void WorkbookDesigner::RenameSheet() {
    Command([this] {
        // The returns inside this lambda leave the command alone; Command still refreshes
        // afterwards. A name the workbook refuses arrives there as an error and is told.
        const int sheet = copy_->Sheet();
        const QString current = copy_->SheetName(sheet);
        const QString name = InputBox(QStringLiteral("Nom de la feuille :"), windowTitle(), current);
        // An empty answer is the box's Cancel.
        if (name.isEmpty() || name == current)
            return;
        copy_->SetSheetName(sheet, name);
    });
}

void WorkbookDesigner::DeleteSheet() {
    Command([this] {
        // Checked before the question, so the user is not asked to confirm a deletion that cannot
        // happen.
        if (copy_->NumSheets() <= 1) {
            MsgBox(QStringLiteral("Un classeur doit contenir au moins une feuille."), vbExclamation,
                   windowTitle());
            return;
        }
        const int sheet = copy_->Sheet();
        // The second button, No, is the default, so a hasty Enter keeps the sheet.
        if (MsgBox(QStringLiteral("La feuille \"%1\" va être supprimée définitivement. Continuer ?")
                       .arg(copy_->SheetName(sheet)),
                   vbYesNo | vbQuestion | vbDefaultButton2, windowTitle()) != vbYes)
            return;
        copy_->DeleteSheets(sheet);
    });
}

WorkbookDesigner::~WorkbookDesigner() {
    // The control must let go of the copy before the copy goes.
    Sheet->SetWorkbook(nullptr);
}

// Text still being typed in a cell is finished first, so the command works on it. Errors of type
// basic::Error become a message and other exceptions pass through. Refresh runs after success and
// after a told error alike.
void WorkbookDesigner::Command(const std::function<void()>& command) {
    Sheet->Editing().FinishCellEdit();
    try {
        command();
    } catch (const basic::Error& e) {
        MsgBox(e.Description(), vbExclamation, windowTitle());
    }
    Refresh();
}

void WorkbookDesigner::Refresh() {
    // The copy is gone once TakeWorkbook has moved it out, and a late signal may still lead here.
    if (!copy_)
        return;
    // The absolute markers are dropped for display: $B$3 shows as B3.
    Reference->setText(copy_->Selections().SelectionReference().remove(QLatin1Char('$')));
    FormulaBar->setText(copy_->ActiveCellEntry());
}

bool WorkbookDesigner::StoreFormulaBar() {
    // Kept so that the cell can be put back if the new entry is refused.
    const QString before = copy_->ActiveCellEntry();
    try {
        copy_->SetActiveCellEntry(FormulaBar->text(), true);
    } catch (const basic::Error& e) {
        // The workbook drops a formula it refuses; the cell keeps what it had.
        try {
            // A failure while restoring is swallowed, so the message below still tells the error
            // that came first.
            copy_->SetActiveCellEntry(before);
        } catch (const basic::Error&) {
        }
        MsgBox(e.Description(), vbExclamation, windowTitle());
        return false;
    }
    Refresh();
    return true;
}

void WorkbookDesigner::accept() {
    Sheet->Editing().FinishCellEdit();
    // An edit that is still open after the attempt to finish it keeps the dialog open, so OK does
    // not drop what was typed.
    if (Sheet->Editing().EditInProgress())
        return;
    QDialog::accept();
}

std::unique_ptr<sheet::Workbook> WorkbookDesigner::TakeWorkbook() {
    // The control is detached before ownership moves, because the caller may destroy the workbook
    // while the control still exists. Afterwards copy_ is null and Copy() must not be called.
    Sheet->SetWorkbook(nullptr);
    return std::move(copy_);
}

std::unique_ptr<sheet::Workbook> ShowWorkbookDesigner(const sheet::Workbook& book, QWidget* parent) {
    WorkbookDesigner d(book, parent);
    if (ShowModal(d) != QDialog::Accepted)
        return nullptr;
    // Taken before d goes out of scope; otherwise the copy would be destroyed with the dialog.
    return d.TakeWorkbook();
}

} // namespace ui
