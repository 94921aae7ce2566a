/*
 * Writes five labelled coefficients from a sheet into a picked task and the tasks below it, then
 * puts their product in the bill row of each. The constructor opens a cursor on the task table and
 * fills the outline from it. A double click, Enter or the first button leads to Choose, which
 * places that cursor on the picked task and hands its key and indent to CopyCoeffsToBranch, where
 * the same cursor walks the branch.
 */
#include "quotewin/tree/TransferCoeffs.h"

#include "core/ForMainOnly.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Outline.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/TaskOutline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Text the user reads: decoded as UTF-8 because some of it is accented.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
// Table, field and index names, which must not go through the translation.
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}

} // namespace

// Both references are kept, so the window and the sheet must outlive the dialog. The coefficients
// are read at each transfer, not here.
TransferCoeffs::TransferCoeffs(Poste& window, const sheet::Workbook& coefficients, QWidget* parent)
    : QDialog(parent), window_(window), coefficients_(coefficients) {
    setObjectName(QStringLiteral("TransferCoeffs"));
    setWindowTitle(T("Reporter les coefficients sur..."));
    Outline = new ui::Outline(this);
    Outline->setObjectName(QStringLiteral("Outline"));
    Outline->setMinimumSize(420, 300);
    Label1 = new QLabel(T("Report en cours..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setVisible(false);
    const std::array<QString, 2> captions{T("&Reporter"), T("&Terminer")};
    QHBoxLayout* buttons = ui::AddCommandButtons(*this, QStringLiteral("Command1"), Command1, captions,
                                                 [this](int index) { Command1_Click(index); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Outline);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    TaskOutline::Connect(*Outline, *this, [this] { Choose(); }, [this] { reject(); });

    adjustSize();
    // Fixed once its size is known: the border style keeps the size the dialog has.
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedDialog, false, false);
    ui::CenterOnScreen(*this);
    // A failure here still lets the dialog open; if the table was not opened, rs_ stays null and
    // Choose refuses.
    try {
        rs_ = window_.State().WPRObject->OpenRecordset(L("WordProc"), db::dbOpenTable);
        TaskOutline::Fill(*Outline, *rs_);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "coefficient transfer: the outline was not filled:" << e.what();
    }
}

TransferCoeffs::~TransferCoeffs() {
    quotewin::CloseQuietly(rs_);
}

void TransferCoeffs::Command1_Click(int index) {
    if (index == 0)
        Choose();
    else
        reject();
}

void TransferCoeffs::Choose() {
    const int item = Outline->ListIndex();
    QString index;
    try {
        // Raised into the handler below, so that no selection or no cursor ends like a table
        // error: a log line, a beep and the dialog still open.
        if (item < 0 || !rs_)
            basic::Raise(basic::err::InvalidProcedureCall);
        if (!TaskOutline::SeekItem(*rs_, item)) {
            // The outline takes a task's position for its item: positions that do not follow each
            // other mean a damaged quotation.
            ui::MsgBox(T("Devis probablement endommagé !"), ui::vbCritical, QString());
            reject();
            return;
        }
        index = rs_->Fields(L("WPRIndex")).Value().toString();
        CopyCoeffsToBranch(index, int16_t(Outline->Indent(item)));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "coefficient transfer: the branch was not treated:" << e.what();
        ui::Beep();
    }
}

void TransferCoeffs::CopyCoeffsToBranch(const QString& Index, int16_t Depth) {
    // Disabled before DoEvents runs the pending events, so that a second click cannot start a
    // transfer inside this one.
    for (ui::CommandButton* b : Command1)
        b->setEnabled(false);
    Outline->setVisible(false);
    Label1->setVisible(true);
    ui::BusyCursor hourglass;
    ui::DoEvents();
    // Restores the dialog on an exception too, before Choose handles it.
    struct Shown {
        TransferCoeffs& d;
        ~Shown() {
            d.Label1->setVisible(false);
            d.Outline->setVisible(true);
            for (ui::CommandButton* b : d.Command1)
                b->setEnabled(true);
        }
    } shown{*this};
    const BillModel::CursorBack windowCursor(window_.State().WPRCloneRecordset);
    const BillModel::CursorBack ownCursor(rs_);

    std::array<QString, 5> labels;
    std::array<double, 5> values{};
    // Values 1.2, 1.5, 1, 1 and 1 give 1.8; a single zero makes the product zero.
    double product = 1;
    for (size_t k = 0; k < 5; ++k) {
        const int row = int(k) + 2;
        labels[k] = coefficients_.TextSRC(1, row, 2).trimmed().left(40);
        values[k] = coefficients_.NumberSRC(1, row, 3);
        product *= values[k];
    }
    sheet::Workbook& bill = *window_.State().BillBook;
    // Each level takes two characters of the key: at indent 2, a key beginning 010203 gives the
    // prefix 0102. At indent 0 the prefix is empty and matches every key.
    const QString prefix = Index.left(2 * Depth);
    // All the branch or nothing of it.
    BillArithmetic::Transaction transaction(window_.MyWorkspace());
    // Seek works on the current index, so this comes first; the walk then starts at the picked
    // task and goes on in key order.
    rs_->SetIndex(L("MasterIndex"));
    rs_->Seek(QStringLiteral(">="), Index);
    // Bill rows are noted during the walk and written after the commit, so a failure halfway
    // leaves the sheet untouched.
    std::vector<int> rows;
    for (; !rs_->NoMatch() && !rs_->EOF_(); rs_->MoveNext()) {
        const QString key = rs_->Fields(L("WPRIndex")).Value().toString();
        // The first key outside the prefix ends the branch. With an empty prefix, the FF test
        // alone stops the walk before the table's end.
        if (key.startsWith(QLatin1String("FF"), Qt::CaseInsensitive) || key.left(2 * Depth) != prefix)
            break;
        rs_->Edit();
        for (size_t k = 0; k < 5; ++k) {
            rs_->Fields(BillModel::BordTextField(int(k) + 1)) = labels[k];
            rs_->Fields(BillModel::BordValueField(int(k) + 1)) = values[k];
        }
        rs_->Update();
        rows.push_back(rs_->Fields(L("WPRPosOnScreen")).Value().toInt() + BillCells::kFirstRow);
    }
    transaction.Commit();
    for (const int row : rows)
        bill.SetNumberSRC(BillCells::TaskSheet, row, BillCells::kCoeff, product);
    // Keeps the message readable when the branch is short; the outline returns afterwards.
    Wendrix::WaitSeconds(1);
}
