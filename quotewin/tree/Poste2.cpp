/*
 * Shows a quotation's tasks as an outline and lets the user pick the scope of a request. The
 * constructor opens the quotation file and keeps its task table open while the dialog lives,
 * because the choice is looked up in that table. The answer goes out through the globals
 * DialogText1 (task index) and DialogText2 (label with its scope), and is written only when a task
 * is accepted. Every way of closing passes through done(), which releases the table.
 */
#include "quotewin/tree/Poste2.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Outline.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotewin/Log.h"
#include "quotewin/tree/TaskOutline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}

// The file a request works on: the one its window names, else the current quotation's copy.
QString FileShown() {
    // The automatic path is used only when the request names that mode and the path is not blank;
    // otherwise the current quotation's file is taken.
    if (DialogText4 == L("MODIFAUTO") && !ModifAutoQuotationPath.trimmed().isEmpty())
        return ModifAutoQuotationPath.trimmed();
    return ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
}

} // namespace

Poste2::Poste2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Poste2"));
    setWindowTitle(DialogText7.isEmpty() ? T("Portée des requêtes") : DialogText7);
    Frame1 = new QLabel(QString(), this);
    Outline = new ui::Outline(this);
    Outline->setObjectName(QStringLiteral("Outline"));
    Command1 = new ui::CommandButton(T("&Valider"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Outline, 1);
    layout->addLayout(buttons);
    connect(Command1, &ui::CommandButton::Click, this, &Poste2::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &Poste2::Command2_Click);
    TaskOutline::Connect(*Outline, *this, [this] { Choose(); }, [this] { reject(); });

    // The sizes are in twips, 1440 to the inch: at 96 dpi, 6210 by 6615 gives 414 by 441 pixels.
    resize(ui::ToPixels(6210), ui::ToPixels(6615));
    // Fixed once its size is known: the border style keeps the size the dialog has.
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedDialog, false, false);
    if (QuotationWindowLink* window = ForMainOnly::CurrentQuotationWindow(); window && window->Window())
        ui::CenterOnOwner(*this, *window->Window());
    else
        ui::CenterOnScreen(*this);
    // A file that cannot be opened does not stop the dialog from appearing; Choose() then finds no
    // table and cancels.
    try {
        db_ = TheWorkspace->OpenDatabase(FileShown(), false, true);
        rs_ = db_->OpenRecordset(L("WordProc"), db::dbOpenTable);
        TaskOutline::Fill(*Outline, *rs_);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "request scope: the outline was not filled:" << e.what();
    }
}

Poste2::~Poste2() {
    CloseTable();
}

// Runs from done() and again from the destructor, which covers a dialog destroyed without being
// closed. The table goes before the database it was opened from.
void Poste2::CloseTable() {
    quotewin::CloseQuietly(rs_);
    quotewin::CloseQuietly(db_);
}

void Poste2::showEvent(QShowEvent* event) {
    setFixedSize(ui::ToPixels(6210), ui::ToPixels(6615));
    QDialog::showEvent(event);
}

// accept() and reject() both end here, so anything needed from the table must be read before
// calling them.
void Poste2::done(int result) {
    CloseTable();
    QDialog::done(result);
    // The keys go back to the view the user left.
    if (QuotationFileWindow* window = CurrentQuotationFileWindow())
        window->GiveFocusTOActiveControl();
}

void Poste2::Command1_Click() {
    Choose();
}

void Poste2::Command2_Click() {
    reject();
}

void Poste2::Choose() {
    const int item = Outline->ListIndex();
    try {
        // No selected line, or no open table, takes the same path as a read error: a beep, then
        // cancel.
        if (item < 0 || !rs_)
            basic::Raise(basic::err::InvalidProcedureCall);
        if (!TaskOutline::SeekItem(*rs_, item)) {
            ui::MsgBox(T("Base source probablement endommagée"), ui::vbCritical, QString());
            reject();
            return;
        }
        // Item 0 is the whole quotation, an item with sub-items a branch, any other a single task.
        // A leaf "Murs" gives "Murs [Minute]" when the text is left untranslated.
        const QString scope = item == 0                 ? T(" [Devis complet]")
                              : Outline->HasSubItems(item) ? T(" [Branche]")
                                                            : T(" [Minute]");
        DialogText1 = rs_->Fields(L("WPRIndex")).Value().toString();
        DialogText2 = Outline->List(item) + scope;
        accept();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "request scope: nothing was chosen:" << e.what();
        ui::Beep();
        reject();
    }
}
