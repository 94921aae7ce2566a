/*
 * Shows a quotation's coefficients in a small sheet and hands them back, with their product,
 * through the link. Form_Load copies them from the link into the sheet, which then holds the
 * working state: typing, pasting and clearing change its cells and nothing else.
 * ValidateAndStoreCoefficients is the way out, for "&Ok" as for the transfer, and it checks the
 * whole sheet before any coefficient is written. The constructor has to build the sheet and the
 * buttons before it calls Form_Load, which measures the dialog and fills the cells.
 */
#include "printing/KBordereau.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "printing/Log.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The virtual key code of Delete, as KeyDown receives it. In KeyPress the same number 46 is the
// character ".", so the constant must not be used there.
constexpr int kVkDelete = 46;

bool InRange(double value) {
    return value >= KBordereau::kLowest && value <= KBordereau::kHighest;
}

// A value cell as a number: an empty cell reads 0, a text or an error none.
std::optional<double> ValueOf(const sheet::Workbook& book, int row) {
    const sheet::CellValue v = book.ValueSRC(0, row, KBordereau::kValue);
    // An empty cell gives 0, which lies below kLowest: an emptied coefficient is therefore refused
    // as out of range, not as an incorrect value.
    if (v.kind == sheet::CellKind::Empty)
        return 0.0;
    if (v.kind == sheet::CellKind::Number)
        return v.number;
    return std::nullopt;
}

} // namespace

KBordereau::KBordereau(KBordereauLink& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("KBordereau"));
    setWindowTitle(T("Coefficients (marchés au bordereau)"));
    // No close box: the dialog ends by its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->setMinimumSize(ui::ToPixels(6600), ui::ToPixels(1800));
    const std::array<QString, 5> captions{T("&Ok"), T("&Annuler"), T("&Copier"), T("C&oller"),
                                          T("&Reporter...")};
    QHBoxLayout* buttons = ui::AddCommandButtons(*this, QStringLiteral("Command1"), Command1, captions,
                                                 [this](int index) { Command1_Click(index); });
    Command1[1]->SetCancel(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1);
    layout->addLayout(buttons);
    connect(F1Book1, &ui::SheetControl::KeyDown, this,
            [this](int index, int& keyCode, int shift) { F1Book1_KeyDown(index, keyCode, shift); });
    connect(F1Book1, &ui::SheetControl::KeyPress, this,
            [this](int index, int& keyAscii) { F1Book1_KeyPress(index, keyAscii); });

    sheet::Workbook& book = F1Book1->Book();
    book.SetMaxRow(kLastRow);
    book.SetMaxCol(kValue);
    book.SetTextRC(1, kLabel, T("Affectation"));
    book.SetTextRC(1, kValue, T("Coefficient"));
    book.Layout().SetColWidthTwips(kLabel, kLabel, 4200);
    book.Layout().SetColWidthTwips(kValue, kValue, 1200);
    Form_Load();
}

void KBordereau::Form_Load() {
    // The size must be settled first, because the centring below works from the dialog's height
    // and width.
    adjustSize();
    if (QWidget* owner = link_.Owner()) {
        const QRect o = ui::GeometryTwips(*owner);
        const QSize self = ui::ToTwips(size());
        try {
            const int top = Wendrix::GetCenteredTop(o.top(), o.height(), self.height()) + 1000;
            const int left = Wendrix::GetCenteredLeft(o.left(), o.width(), self.width());
            move(ui::ToPixels(QPoint(left, top)));
        } catch (const basic::Error&) {
            // A window beyond the twips range keeps the place the system gives the dialog.
        }
    }
    // "&Copier", "C&oller" and "&Reporter..." work on the coefficients of one task, so the loop
    // starts at index 2 and leaves "&Ok" and "&Annuler" enabled in both cases.
    const bool perTask = !link_.WholeQuotation();
    for (size_t i = 2; i < Command1.size(); ++i)
        Command1[i]->setEnabled(perTask);

    sheet::Workbook& book = F1Book1->Book();
    for (int16_t p = kFirstRow; p <= kLastRow; ++p) {
        // 1 is the neutral factor: a coefficient the link leaves untouched does not alter the
        // product.
        double value = 1;
        QString label;
        link_.GetCoeffForBordereau(p, value, label);
        book.SetNumberRC(p, kValue, value);
        book.SetTextRC(p, kLabel, label.trimmed());
    }
    // Values that "&Ok" would refuse are replaced before the user sees them: a stored 0 or 12 is
    // shown as 1, while 0.01 and 10 stay.
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        const std::optional<double> value = ValueOf(book, row);
        if (!value || !InRange(*value))
            book.SetNumberRC(row, kValue, 1);
    }
    F1Book1->SetActiveCell(kFirstRow, kValue);
}

void KBordereau::Refuse(int row, int col, const QString& text) {
    ui::MsgBox(T("Erreur en ligne ") + QString::number(row - 1) + QStringLiteral(".\r") + text,
               ui::vbCritical, QString());
    F1Book1->SetActiveCell(row, col);
    F1Book1->SetSelection(row, col, row, col);
    F1Book1->setFocus(Qt::OtherFocusReason);
}

void KBordereau::ValidateAndStoreCoefficients(bool CheckOnly, bool& Failed) {
    Failed = false;
    sheet::Workbook& book = F1Book1->Book();
    // A value still being typed is not yet in the workbook; without this the check would read the
    // cell's previous content.
    if (F1Book1->Editing().EditInProgress())
        F1Book1->Editing().FinishCellEdit();
    // Sized to be indexed directly by sheet row, 0 to 6; entries 0 and 1 stay unused. The rows are
    // gathered here first, so that a fault in the last one leaves the quotation without a
    // half-written set.
    std::array<double, kLastRow + 1> values{};
    std::array<QString, kLastRow + 1> labels{};
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        const std::optional<double> value = ValueOf(book, row);
        if (!value) {
            Refuse(row, kValue, T("Valeur incorrecte !"));
            Failed = true;
            return;
        }
        if (!InRange(*value)) {
            Refuse(row, kValue, T("Un coefficient doit être compris entre 0,01 et 10 !"));
            Failed = true;
            return;
        }
        const QString label = book.TextRC(row, kLabel).trimmed();
        if (label.size() > kLabelLength) {
            Refuse(row, kLabel, T("Un libellé de coefficient ne peut excéder 40 caractères !"));
            Failed = true;
            return;
        }
        values[size_t(row)] = *value;
        labels[size_t(row)] = label;
    }
    if (CheckOnly)
        return;
    // The product starts at kFirstRow because the unused entries hold 0 and would cancel it.
    // Coefficients 1.2, 1.5, 1, 1 and 1 give 1.8.
    double product = 1;
    for (int row = kFirstRow; row <= kLastRow; ++row)
        product *= values[size_t(row)];
    // The link takes its arguments by non-const reference, hence an int16_t counter and array
    // elements instead of temporaries.
    for (int16_t p = kFirstRow; p <= kLastRow; ++p)
        link_.WriteCoeffForBordereau(p, values[size_t(p)], labels[size_t(p)]);
    link_.WriteBordereauResult(product);
    accept();
}

void KBordereau::Command1_Click(int index) {
    bool failed = false;
    switch (index) {
    case 0:
        ValidateAndStoreCoefficients(false, failed);
        if (!failed) {
            // Only coefficients stored change the quotation and its selling prices.
            link_.SetNeedToSave();
            ForMainOnly::SetGlobalPVIsWrong(-1);
        }
        break;
    case 1:
        reject();
        break;
    case 2:
        C_Copy();
        break;
    case 3:
        C_Paste();
        break;
    case 4:
        // The link reads the sheet itself, so the rows are checked first; CheckOnly keeps the
        // dialog open and stores nothing in the task.
        ValidateAndStoreCoefficients(true, failed);
        if (!failed)
            link_.TransferCoeffs(F1Book1->Book());
        break;
    default:
        break;
    }
}

template <class Step> void KBordereau::OnCoefficients(Step&& step) {
    // Only the first selected range is remembered, so a multiple selection comes back as that one
    // range.
    const std::vector<sheet::Range> selection{F1Book1->GetSelection(0)};
    const int row = F1Book1->Row();
    const int col = F1Book1->CurrentColumn();
    // The range starts at the label column: a copy or a paste carries the names along with the
    // values. Pasted cells are checked later, by "&Ok" or the transfer.
    F1Book1->SetSelection(kFirstRow, kLabel, kLastRow, kValue);
    try {
        step();
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "bill coefficients: the clipboard step failed:" << e.what();
    }
    F1Book1->SetActiveCell(row, col);
    F1Book1->SetSelection(selection);
    F1Book1->setFocus(Qt::OtherFocusReason);
}

void KBordereau::C_Copy() {
    OnCoefficients([this] { F1Book1->Clipboard().EditCopy(); });
}

void KBordereau::C_Paste() {
    OnCoefficients([this] { F1Book1->Clipboard().EditPaste(); });
}

void KBordereau::C_Clear() {
    try {
        // Delete empties each selected range, labels included. An emptied label is accepted later,
        // an emptied value is not.
        for (int i = 0; i < F1Book1->SelectedRangeCount(); ++i) {
            const sheet::Range r = F1Book1->GetSelection(i);
            F1Book1->Book().Ranges().ClearRange(r.row1, r.col1, r.row2, r.col2, sheet::ClearKind::Contents,
                                                true);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "bill coefficients: the cells were not cleared:" << e.what();
    }
}

void KBordereau::F1Book1_KeyDown(int /*index*/, int& keyCode, int shift) {
    // Delete with Shift, Ctrl or Alt held is left alone; the plain key is handled here and handed
    // back as 0.
    if (keyCode == kVkDelete && shift == 0) {
        C_Clear();
        keyCode = 0;
    }
}

void KBordereau::F1Book1_KeyPress(int /*index*/, int& keyAscii) {
    // A selection that reaches into the labels is not filtered, since a label may contain any
    // character.
    if (F1Book1->SelectionFirstColumn() != kValue || F1Book1->SelectionLastColumn() != kValue)
        return;
    // 8 is Backspace and 9 is Tab, which arrive here as characters too.
    const bool allowed = (keyAscii >= '0' && keyAscii <= '9') || keyAscii == '.' || keyAscii == ',' ||
                         keyAscii == 8 || keyAscii == 9;
    // The character is kept: the check at "&Ok" refuses what is no number.
    if (!allowed)
        ui::Beep();
}
