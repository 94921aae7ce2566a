/*
 * Lets the user pick or empty one of a hundred glossary entries in a modal list. The constructor
 * takes the mode from GlossaryMode and shows a disabled window. A one-time timer tick then reads
 * the titles, fills the sheet and enables the buttons. Buttons, Enter, Escape and double clicks
 * all go through Command_Click, which first freezes the list on one row. The choice leaves through
 * GlossaryEntryNumber, set before the dialog closes. Erasing keeps the window open, so it has to
 * enable the list again.
 */
#include "quotewin/buildup/Glossary.h"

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
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpLineBuffer.h"

#include <QVBoxLayout>
#include <algorithm>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kKeyColumn = 1, kLineColumn = 2, kTitleColumn = 3, kReferenceColumn = 4;
// Windows colours: the reading mode's light orange, white, and the light grey of the borders.
constexpr int32_t kReadFill = (192 << 16) | (224 << 8) | 255;
constexpr int32_t kWriteFill = 0xFFFFFF;
constexpr int32_t kBorder = (208 << 16) | (208 << 8) | 208;
// Twips are divided by 15 to get pixels, so this height becomes 238.
constexpr int kListHeightTwips = 3570;

// The width of two is a minimum, so row 7 gives "07" and row 100 gives "100".
QString EntryNumber(int row) {
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

} // namespace

// GlossaryMode must be set before construction: the first caption and the fill colour are settled
// here and not looked at again. Any value other than "READ" gives the writing form.
Glossary::Glossary(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Glossary"));
    setWindowTitle(T("Glossaire"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    const bool reading = GlossaryMode == QLatin1String("READ");
    const std::array<QString, 3> captions{reading ? T("&Insèrer dans devis") : T("&Copier dans glossaire"),
                                          T("&Effacer du glossaire"), T("&Annuler")};
    QHBoxLayout* buttons = ui::AddCommandButtons(*this, QStringLiteral("Command"), Command, captions,
                                                 [this](int index) { Command_Click(index); });
    Command[0]->SetDefault(true);
    Command[2]->SetCancel(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1);
    layout->addLayout(buttons);

    // Loading: nothing to choose until the list is filled, the list hidden meanwhile.
    fill_ = reading ? kReadFill : kWriteFill;
    EnableChoice(false);
    F1Book1->setEnabled(false);
    F1Book1->Display().SetMousePointer(11);
    F1Book1->setVisible(false);
    F1Book1->Display().SetShowTabs(false);
    sheet::Workbook& book = F1Book1->Book();
    book.SetMaxRow(kRows);
    book.SetMaxCol(kReferenceColumn);
    book.Layout().SetColWidthTwips(kTitleColumn, kTitleColumn, 14630);
    book.Layout().SetColWidthTwips(kReferenceColumn, kReferenceColumn, 5000);
    F1Book1->setMinimumSize((14630 + 5000) / 15 + 60, kListHeightTwips / 15);
    connect(F1Book1, &ui::SheetControl::SelChange, this, [this](int) { F1Book1_SelChange(); });
    connect(F1Book1, &ui::SheetControl::DblClick, this, [this](int) { Command_Click(0); });
    connect(F1Book1, &ui::SheetControl::KeyDown, this, [this](int, int& keyCode, int) { F1Book1_KeyDown(keyCode); });
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 200, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &Glossary::Timer1_Timer);
    adjustSize();
}

void Glossary::EnableChoice(bool enabled) {
    for (ui::CommandButton* button : Command)
        button->setEnabled(enabled);
}

// The timer is stopped first so that the list is filled once. A failed read is only logged: the
// window still becomes usable, showing the titles read up to then, or blank rows.
void Glossary::Timer1_Timer() {
    Timer1->SetEnabled(false);
    ui::BusyCursor hourglass;
    sheet::Workbook& book = F1Book1->Book();
    book.SetRepaint(false);
    book.Display().SetColHeadingText(kTitleColumn, T("Libellé"));
    book.Display().SetColHeadingText(kReferenceColumn, T("Référence"));
    book.Layout().SetColHidden(kKeyColumn, kLineColumn, true);
    // The title rows as the buffer holds them, each on the row of its entry.
    try {
        // Raised inside the try, so an absent database ends like a failed read, in the log and
        // with a list that can be used.
        if (!BufferDatabase)
            basic::Raise(3024, QStringLiteral("GLBUFFER.TMP"));
        int walked = 0;
        BufferDatabase->ReadRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Reference FROM Minute "
                                                "WHERE TaskIndex = ? ORDER BY LineNumber"),
                                 {BuildUpLineBuffer::GlossaryTitlesKey}, [&](const db::RowView& row) {
                                     const int r = int(row.Number(1));
                                     // Line numbers are used directly as sheet rows, so one
                                     // outside 1 to 100 is skipped. Skipped rows count in walked
                                     // too, and nothing is written after the hundredth row.
                                     if (++walked > kRows || r < 1 || r > kRows)
                                         return;
                                     book.SetTextRC(r, kKeyColumn, row.Text(0));
                                     book.SetNumberRC(r, kLineColumn, r);
                                     if (!row.IsNull(2))
                                         book.SetTextRC(r, kTitleColumn, row.Text(2));
                                     if (!row.IsNull(3))
                                         book.SetTextRC(r, kReferenceColumn, row.Text(3));
                                 });
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "glossary: the titles were not read:" << e.what();
    }
    // Formatting comes before the height fitting because it turns on wrapping, and a wrapped title
    // may need several lines.
    FormatRows();
    book.Layout().SetRowHeightAuto(1, kTitleColumn, kRows, kTitleColumn);
    F1Book1->View().SetTopRow(1);
    book.Selections().SetSelection(1, kTitleColumn, 1, kTitleColumn);
    book.SetActiveCell(1, kTitleColumn);
    F1Book1->setVisible(true);
    F1Book1->Display().SetMousePointer(0);
    book.SetRepaint(true);
    // The list has to be enabled before it takes the focus, since Qt gives none to a disabled
    // widget. The buttons come last, as their state is what lets Command_Click act.
    F1Book1->setEnabled(true);
    F1Book1->setFocus(Qt::OtherFocusReason);
    EnableChoice(true);
}

void Glossary::FormatRows() {
    sheet::Workbook& book = F1Book1->Book();
    const sheet::Color fill = book.Formats().MakeColor(fill_);
    const sheet::Color border = book.Formats().MakeColor(kBorder);
    book.Formats().FormatRange(1, sheet::Range{1, kTitleColumn, kRows, kReferenceColumn},
                               [&](sheet::CellFormat& f) {
                                   f.fill.pattern = 1;
                                   f.fill.foreground = fill;
                                   f.alignment.wrap = true;
                                   for (sheet::BorderSide& side : f.borders)
                                       side = sheet::BorderSide{1, border};
                               });
}

// Reduces a selection to the top row of its first range, because a command acts on one entry: rows
// 3 to 7 become row 3, with the columns kept. The view is also brought back to the title column,
// the two before it being hidden.
void Glossary::F1Book1_SelChange() {
    sheet::Workbook& book = F1Book1->Book();
    if (book.Selections().Selection().empty())
        return;
    const sheet::Range range = book.Selections().Selection().front();
    if (range.row1 != range.row2 || book.Selections().Selection().size() > 1) {
        // The event is suspended around the correction, so that changing the selection here does
        // not call this handler again.
        F1Book1->SuspendSelChange();
        book.Selections().SetSelection(range.row1, range.col1, range.row1, range.col2);
        F1Book1->ResumeSelChange();
    }
    if (F1Book1->View().LeftColumn() != kTitleColumn)
        F1Book1->View().SetLeftColumn(kTitleColumn);
}

// The code is a reference, so setting it to 0 tells the sender that the key has been used. It is
// cleared before the command runs, which may close the window.
void Glossary::F1Book1_KeyDown(int& keyCode) {
    if (keyCode == 13) {
        keyCode = 0;
        Command_Click(0);
    } else if (keyCode == 27) {
        keyCode = 0;
        Command_Click(2);
    }
}

// Returns the cursor's row held within 1 to 100. The list and buttons stay disabled afterwards, so
// a command that keeps the window open must enable them itself.
int Glossary::TakeCursorRow() {
    sheet::Workbook& book = F1Book1->Book();
    const int row = std::clamp(book.Row(), 1, kRows);
    book.Selections().SetSelection(row, book.Col(), row, book.Col());
    F1Book1->setEnabled(false);
    EnableChoice(false);
    return row;
}

// The first button's enabled state doubles as the sign that the list is ready, which also stops
// Enter and double clicks that do not pass through a button. Index 2 is let through, so the user
// can leave while the list is loading.
void Glossary::Command_Click(int index) {
    // A key or a click before the list is there chooses nothing.
    if (!Command[0]->isEnabled() && index != 2)
        return;
    const int row = TakeCursorRow();
    switch (index) {
    case 0:
        // Set before accept, so the number is in place when the dialog reports its result.
        GlossaryEntryNumber = EntryNumber(row);
        accept();
        return;
    case 1:
        try {
            if (!BufferDatabase)
                basic::Raise(3024, QStringLiteral("GLBUFFER.TMP"));
            // The database goes first: if it throws, the cells below are not cleared and the list
            // still shows the entry that remains.
            BuildUpLineBuffer(*BufferDatabase).EraseGlossaryEntry(row);
            sheet::Workbook& book = F1Book1->Book();
            // Only the contents of the two visible columns go; fill, borders and wrapping stay for
            // a later title.
            book.Ranges().ClearRange(row, kTitleColumn, row, kReferenceColumn, sheet::ClearKind::Contents);
            book.Layout().SetRowHeightAuto(row, kTitleColumn, row, kTitleColumn);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "glossary: the entry was not erased:" << e.what();
            ui::MsgBox(T("La mémoire du glossaire n'a pas pu être effacée : elle est restée telle qu'elle était.") +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical, QString());
        }
        // Reached after a success and after a failure alike, undoing what TakeCursorRow disabled.
        F1Book1->setEnabled(true);
        F1Book1->setFocus(Qt::OtherFocusReason);
        EnableChoice(true);
        return;
    default:
        reject();
    }
}

// Every way of leaving without a choice ends here, including those QDialog handles itself.
// Stopping the timer keeps a pending load from running once the window is dismissed.
void Glossary::reject() {
    GlossaryEntryNumber = QStringLiteral("00");
    Timer1->SetEnabled(false);
    QDialog::reject();
}
