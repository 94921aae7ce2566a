/*
 * Edits the current quotation's environment variables in a two-column grid, one name and value a
 * row. The window opens with its OK button off, and a short timer then fills the grid from the
 * quotation's slot and turns the button on. OK normalises and checks the rows on a copy, tries
 * them as defined names in a scratch workbook, and replaces the slot's entries once all have
 * passed. A refused row keeps the dialog open with the cursor on it, and Cancel leaves the slot
 * untouched.
 */
#include "quotewin/environment/GlobalEnvir.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;

// Also the bound of the loops over the slot's two arrays, which must hold at least this many
// entries.
constexpr int kEntries = 100;
constexpr int kFirstRow = 2;
// Applies to the name with its ENV_ prefix, which leaves 26 characters of its own, and to a text
// value with its quotes, which leaves 28.
constexpr int kLongest = 30;
constexpr int kGridHeightTwips = 5175;

// Taken at 15 twips a pixel, as at 96 dpi: the grid's 5175 twips become 345 pixels.
int Px(int twips) {
    return qRound(twips / 15.0);
}

// The length test keeps a lone quote from passing as both the opening and the closing one.
bool IsQuotedText(const QString& value) {
    return value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
}

// With a comma as separator, "3,5" becomes "3.5" for the trial definition; the slot keeps the
// value as typed.
QString WithDots(QString value) {
    if (DecimalSeparator != QStringLiteral("."))
        value.replace(DecimalSeparator, QStringLiteral("."), Qt::CaseInsensitive);
    return value;
}

} // namespace

// Builds the controls and connects them, but reads no quotation data and leaves the timer stopped.
// The controls, the timer and the workbook are children of the dialog, which deletes them.
GlobalEnvir::GlobalEnvir(QWidget* parent) : QDialog(parent), book_(new sheet::Workbook(this)) {
    setObjectName(QStringLiteral("GlobalEnvir"));
    setWindowTitle(TranslateText(QStringLiteral("Variables d'environnement")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Px(WidthTwips), Px(HeightTwips));
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->SetWorkbook(book_);
    F1Book1->Display().SetShowTabs(false);
    F1Book1->setGeometry(0, 0, width(), Px(kGridHeightTwips));
    // The keys reach the grid's inner widget, which has the focus: they are taken from the
    // control's own key event.
    connect(F1Book1, &ui::SheetControl::KeyDown, this, &GlobalEnvir::F1Book1_KeyDown);
    // The grid ends with the last entry: rows 2 to 101, below the headings in row 1.
    book_->SetMaxRow(kFirstRow + kEntries - 1);
    book_->SetMaxCol(2);
    book_->Layout().SetColWidthTwips(1, 2, WidthTwips / 2 - 300);
    const int buttonTop = Px(kGridHeightTwips) + 4;
    Command1[0] = new QPushButton(TranslateText(QStringLiteral("&Ok")), this);
    Command1[1] = new QPushButton(TranslateText(QStringLiteral("&Annuler")), this);
    for (int i = 0; i < 2; ++i) {
        Command1[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[size_t(i)]->setGeometry(width() / 2 - 100 + i * 110, buttonTop, 90, 24);
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &GlobalEnvir::Timer1_Timer);
}

GlobalEnvir::~GlobalEnvir() = default;

void GlobalEnvir::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog is shown again; loading once keeps the timer from
    // refilling the grid over what was typed.
    if (!loadDone_) {
        loadDone_ = true;
        Form_Load();
    }
}

void GlobalEnvir::WriteHeadings() {
    book_->SetTextRC(1, 1, TranslateText(QStringLiteral("Nom de la variable")));
    book_->SetTextRC(1, 2, TranslateText(QStringLiteral("Valeur (texte ou nombre)")));
}

void GlobalEnvir::Form_Load() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(Wendrix::GetCenteredLeft(area.left(), area.width(), width()),
             Wendrix::GetCenteredTop(area.top(), area.height(), height()));
    }
    WriteHeadings();
    // Until the timer has filled the grid, OK would take its empty rows for deleted variables and
    // clear those of the quotation.
    Command1[0]->setEnabled(false);
    Timer1->start();
}

void GlobalEnvir::Timer1_Timer() {
    // A QTimer repeats by default; without the stop, the grid would be reloaded every 250 ms and
    // edits lost.
    Timer1->stop();
    WriteHeadings();
    book_->Formats().FormatRange(0, sheet::Range{kFirstRow, 1, kFirstRow + kEntries - 1, 2},
                                 [](sheet::CellFormat& f) {
                                     f.alignment.horizontal = 3;
                                     f.alignment.vertical = 2;
                                 });
    book_->SetActiveCell(kFirstRow, 1);
    book_->Selections().SetSelection(kFirstRow, 1, kFirstRow, 1);
    const int16_t slot = CurrentQuotationSlot;
    // Without a valid slot the rows stay empty, and Command1_Click makes the same test before it
    // writes.
    if (slot >= 0 && slot < ForMainOnly::QuotationSlotCount()) {
        const QuotationSlot& s = ForMainOnly::Slot(slot);
        for (int e = 0; e < kEntries; ++e) {
            book_->SetTextRC(kFirstRow + e, 1, basic::Trim(s.EnvironmentVariableNames[size_t(e)]));
            book_->SetTextRC(kFirstRow + e, 2, basic::Trim(s.EnvironmentVariableValues[size_t(e)]));
        }
    }
    Command1[0]->setEnabled(true);
    F1Book1->setFocus(Qt::OtherFocusReason);
}

void GlobalEnvir::F1Book1_KeyDown(int, int& keyCode, int shift) {
    // Delete (46) without Shift empties the active cell.
    if (keyCode == 46 && !(shift & ui::vbShiftMask)) {
        book_->SetTextRC(book_->Row(), book_->Col(), QString());
        keyCode = 0;
    }
}

void GlobalEnvir::GoToRow(int row) {
    book_->SetActiveCell(row, 1);
    book_->Selections().SetSelection(row, 1, row, 1);
    // Scrolls so that ten rows stay visible above the target: row 50 puts row 40 at the top.
    if (row > 11)
        F1Book1->View().SetTopRow(row - 10);
    F1Book1->setFocus(Qt::OtherFocusReason);
}

// Neither accepts nor rejects the dialog, so the user can correct the row and press OK again.
void GlobalEnvir::Refuse(int row, const QString& message) {
    ui::MsgBox(message, ui::vbCritical, QString());
    GoToRow(row);
}

void GlobalEnvir::Command1_Click(int index) {
    if (index != 0) {
        reject();
        return;
    }
    // The rows are checked on a copy: the quotation's arrays change only once every row passed.
    std::array<QString, kEntries> names;
    std::array<QString, kEntries> values;
    const QString prefix = KeepLiteral(QStringLiteral("ENV_"));
    for (int e = 0; e < kEntries; ++e) {
        const int row = kFirstRow + e;
        QString name = basic::Trim(book_->TextRC(row, 1));
        // A row without a name is skipped together with its value, and its entry stays empty in
        // both arrays; this is how a variable is deleted.
        if (name.isEmpty())
            continue;
        name.replace(u' ', u'_');
        // "my var" becomes "ENV_my_var", and "env_x" becomes "ENV_x" because an existing prefix is
        // recognised in any case and rewritten in capitals. The result goes back into the grid
        // before the checks, so a refused row shows the name that was judged.
        name = name.left(4).toUpper() != prefix ? prefix + name : prefix + basic::Trim(name.mid(4));
        book_->SetTextRC(row, 1, name);
        names[size_t(e)] = basic::Trim(name);
        values[size_t(e)] = basic::Trim(book_->TextRC(row, 2));
        const QString& value = values[size_t(e)];
        const bool fits = names[size_t(e)].size() <= kLongest && value.size() <= kLongest;
        // An empty value is neither a number nor a quoted text, so a named row must have one.
        const bool number = !value.isEmpty() && basic::IsNumeric(QVariant(value));
        if (!fits || !(number || IsQuotedText(value))) {
            Refuse(row,
                   TranslateText(QStringLiteral("Le nom de variable ")) + names[size_t(e)] +
                       TranslateText(QStringLiteral(" ou sa variable ")) + value +
                       TranslateText(QStringLiteral(" ne sont pas acceptables !")) + QStringLiteral("\r\r") +
                       TranslateText(QStringLiteral("Les chaînes doivent être entre guillemets (")) +
                       QStringLiteral("\").") + QStringLiteral("\r") +
                       TranslateText(QStringLiteral("Le séparateur décimal doit être : ")) +
                       DecimalSeparator + QStringLiteral("\r") +
                       TranslateText(
                           QStringLiteral("Aucun champ (nom ou valeur) ne peut excéder 30 caractères.")));
            return;
        }
    }
    // Each definition is tried in a workbook of its own, thrown away after.
    for (int e = 0; e < kEntries; ++e) {
        if (names[size_t(e)].isEmpty())
            continue;
        sheet::Workbook scratch;
        try {
            scratch.DefinedNames().SetDefinedName(names[size_t(e)], WithDots(values[size_t(e)]));
        } catch (const basic::Error& err) {
            qCDebug(lcQuotewin) << "environment variable refused:" << names[size_t(e)] << err.what();
            Refuse(kFirstRow + e,
                   TranslateText(QStringLiteral("Le nom de variable ")) + names[size_t(e)] +
                       TranslateText(QStringLiteral(" ou sa variable ")) + values[size_t(e)] +
                       TranslateText(QStringLiteral(" comportent des caractères non autorisés !")));
            return;
        }
    }
    const int16_t slot = CurrentQuotationSlot;
    if (slot >= 0 && slot < ForMainOnly::QuotationSlotCount()) {
        QuotationSlot& s = ForMainOnly::Slot(slot);
        // All entries are replaced, empty ones included, so the variables removed from the grid
        // disappear from the slot.
        for (int e = 0; e < kEntries; ++e) {
            s.EnvironmentVariableNames[size_t(e)] = names[size_t(e)];
            s.EnvironmentVariableValues[size_t(e)] = values[size_t(e)];
        }
    }
    // Comes after the copy, when the slot already holds the new entries.
    if (Poste* window = Poste::OfSlot(slot)) {
        window->SetNeedToSave();
        window->LoadENVVar();
    }
    // Marks the selling prices out of date, since they may depend on the variables; done on every
    // accepted OK, even when nothing was changed.
    ForMainOnly::SetGlobalPVIsWrong(-1);
    accept();
}

namespace ForMainOnly {

// The dialog lives on the stack, and ShowModal holds the call until it closes.
void ShowGlobalEnvir() {
    GlobalEnvir dialog(Poste::OfSlot(CurrentQuotationSlot));
    ui::ShowModal(dialog);
}

} // namespace ForMainOnly
