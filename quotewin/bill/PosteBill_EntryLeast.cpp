// What a value typed into the bill becomes, as far as the in-cell edits need it until the bill's
// own editing comes: the task number label, the unit and the quantity go into the task, then the
// bill is recalculated. The zone test of the selection, the banner over the bill of quantities,
// and the hint of the unforced amount live here too.
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QApplication>
#include <QPalette>
#include <cmath>
#include <optional>

namespace {

namespace cells = BillCells;
// A selection lying wholly from this column on is outside the free area, and the banner stays
// hidden there.
constexpr int kFreeColumns = 27;
// In twips, like the rest of the hint's placement until the final conversion to pixels.
constexpr int kTipWidth = 1700;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// The text cut to a field's width, after the error box that says so.
QString Fitted(const QString& text, int width, const char* message) {
    // Surrounding blanks are dropped before measuring, so they neither cause the message nor use
    // up the width.
    QString t = basic::Trim(text);
    if (t.size() > width) {
        ui::MsgBox(T(message), ui::vbCritical, QString());
        t = t.left(width);
    }
    return t;
}

} // namespace

// Answers 1 for a selection wholly inside the free rows, 2 for one crossing an edge of the zone,
// and 0 otherwise. With the total in row 100, 5 tax lines and 20 free lines, rows 106 to 120 give
// 1, rows 90 to 110 give 2, and rows 101 to 105 give 0.
int PosteBill::InFreeArea() {
    const sheet::Workbook& book = Book();
    const int freeLines = window_.FreeBottomLines;
    const int taxLines = MaxiTotalLine;
    // The tax lines take the first of the bottom lines, so free rows exist only when there are
    // more bottom lines than tax lines.
    if (freeLines - taxLines <= 0 || book.Selection().empty())
        return 0;
    const sheet::Range sel = book.Selection().front();
    // A range may have been dragged upwards or to the left, so its corners are put in order before
    // the comparisons.
    const int s = std::min(sel.row1, sel.row2), e = std::max(sel.row1, sel.row2);
    const int c1 = std::min(sel.col1, sel.col2), c2 = std::max(sel.col1, sel.col2);
    if (book.Sheet() != cells::EditionSheet || (c1 >= kFreeColumns && c2 >= kFreeColumns))
        return 0;
    // Row 1 of the bill keeps the number of the row from which the zone's limits are counted.
    const int total = int(book.NumberSRC(cells::EditionSheet, 1, cells::kHeadingRow));
    if (s > total + taxLines && e <= total + freeLines)
        return 1;
    if (s <= total && e > total)
        return 2;
    // The row just below the zone counts as its edge: in the example above, row 121 alone gives 2,
    // and so do rows 115 to 125.
    if (s <= total + freeLines + 1 && e > total + freeLines)
        return 2;
    return 0;
}

// The free area is tested before the lock, so its cells get no warning even if they are locked.
// Elsewhere left of column 27, an unlocked cell's text is shown unless it is the designation.
void PosteBill::UpdateEditImpossibleBanner() {
    if (window_.TheWhereAmIStringValue != QLatin1String("B"))
        return;
    const sheet::Workbook& book = Book();
    ui::Panel3D* banner = window_.Frame10;
    ui::Label* label = window_.Label4;
    const int col = book.Col();
    if (col < kFreeColumns && InFreeArea() != 1) {
        bool locked = false;
        LogFailureOf("bill: the protection of the active cell",
                     [&] { locked = book.LockedSRC(0, book.Row(), col); });
        if (locked) {
            label->SetCaption(T("EDITION IMPOSSIBLE ICI"));
            label->SetForeColor(QColor(Qt::red));
            banner->setVisible(true);
            return;
        }
        if (col != cells::kDesignation) {
            label->SetCaption(book.ActiveCellText());
            label->SetForeColor(QApplication::palette().color(QPalette::Highlight));
            banner->setVisible(true);
            return;
        }
    }
    banner->setVisible(false);
}

// Checks the typed text, applies the column's rule to the task record in a transaction, then
// recalculates the bill. On return text is what the cell should hold, and cancel is -1 when the
// entry is refused.
void PosteBill::StoreBordereauEntry(QString& text, int16_t& cancel) {
    // Nothing is checked or stored while the flag is up.
    if (state_.RunningRecall)
        return;
    if (text.size() >= 251) {
        ui::MsgBox(T("Les textes saisis ne doivent en aucun cas excèder 250 caractères de longueur.") +
                       QStringLiteral("\r\r") +
                       T("Utilisez des cellules superposées si vous devez entrer des textes plus longs."),
                   ui::vbExclamation, QString());
        cancel = -1;
        return;
    }
    sheet::Workbook& book = Book();
    const bool taskSheet = book.Sheet() == cells::TaskSheet;
    const int r = book.Row();
    const int c = book.Col();
    // Off and on again restarts the interval, so Timer3_Timer shows its hint a full delay after
    // the latest entry.
    const auto restartHint = [this] {
        window_.Timer3->SetEnabled(false);
        window_.Timer3->SetEnabled(true);
    };
    // In the free area the text stays as typed and no task is involved.
    if (!taskSheet && InFreeArea() == 1) {
        UpdateEditImpossibleBanner();
        restartHint();
        return;
    }
    // The number check: a text that is no number is reported and the column's rule runs empty.
    const bool numeric = taskSheet ? c > cells::kUnit && c != cells::kOwner : Within(c, cells::kQuantity, 9);
    double number = 0;
    // Clearing the text sends the quantity rule down its blank branch, which keeps the former
    // quantity.
    if (numeric && !basic::Trim(text).isEmpty() && !basic::TryParseNumber(basic::Trim(text), number)) {
        ui::MsgBox(text + T(" n'est pas un nombre !"), ui::vbCritical, QString());
        text.clear();
    }
    const int taskRow = taskSheet ? r : int(book.NumberSRC(cells::EditionSheet, r, cells::kLastRow));
    const QString key = TaskKeyOfRow(r);
    // Column J marks the task's heading row on the bill of quantities.
    const bool headingRow =
        taskSheet || !basic::Trim(book.TextSRC(cells::EditionSheet, r, cells::kKey)).isEmpty();
    // Designations and prices are not stored here; such an entry leaves text unchanged and ends
    // with the banner and the hint timer.
    const bool stores = headingRow && (c == cells::kLabel || c == cells::kUnit || c == cells::kQuantity);
    if (!stores || key.size() != 16) {
        if (!taskSheet)
            UpdateEditImpossibleBanner();
        restartHint();
        return;
    }
    // The formula of a bill-of-quantities cell, which refers to the task sheet: the entry ends as it.
    const QString formula = book.FormulaSRC(cells::EditionSheet, r, c);
    // Used for entries on the bill of quantities, whose value goes to the task sheet while the
    // cell goes on showing it through its formula.
    const auto keepReference = [&] { text = QLatin1Char('=') + formula; };
    // The rule of the column on the task's record; false when nothing is to be stored.
    const auto rule = [&](db::Recordset& task) {
        // The position finds the task's node in the tree, and 0 marks the task that sums up the
        // quotation.
        const int position = task.Fields(L("WPRPosOnScreen")).Value().toInt();
        if (c == cells::kLabel) {
            const QString label =
                Fitted(text, 15, "Ce texte est trop long pour un 'numéro de poste' (maxi 15 caractères) !");
            LogFailureOf("bill: the task's node",
                         [&] { window_.Tree().CatalogTree->SetText(PosteTree::NodeKey(position), label); });
            // The record keeps the label as typed, quotation marks included; the conversion to
            // apostrophes is made for the header line and the cells.
            task.Fields(L("WPRLabel")) = label;
            const QVariant third = task.Fields(L("WPRThirdLines")).Value();
            const QString thirdLines = third.isNull() ? QString() : basic::Trim(third.toString()).left(210);
            // The build-up sheet's header line shows the label and the start of the description.
            state_.MinuteObjectDatabase->Execute(
                QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                {basic::Trim(Wendrix::QuotesToApostrophes(label)) + QStringLiteral(" - ") +
                     Wendrix::QuotesToApostrophes(thirdLines),
                 key});
            // The cell shows the label with apostrophes; from the bill of quantities the task
            // sheet's cell takes it and the cell keeps its reference to it.
            text = Wendrix::QuotesToApostrophes(label);
            // The task sheet's cell must get the label before text becomes the reference, because
            // the label is taken from text.
            if (!taskSheet) {
                book.SetTextSRC(cells::TaskSheet, taskRow, cells::kLabel, text);
                keepReference();
            }
            return true;
        }
        if (c == cells::kUnit) {
            const QString unit =
                Fitted(text, 10, "Ce texte est trop long pour une 'unité' (maxi 10 caractères) !");
            task.Fields(L("WPRUnit")) = unit;
            text = unit;
            if (!taskSheet) {
                book.SetTextSRC(cells::TaskSheet, taskRow, cells::kUnit, unit);
                keepReference();
            }
            return true;
        }
        // Read before the field is changed, as it is what the cell shows again after a negative
        // entry.
        const QVariant held = task.Fields(L("WPRQuantity")).Value();
        const bool blank = basic::Trim(text).isEmpty();
        if (!blank && number < 0)
            ui::MsgBox(
                T(taskSheet
                      ? "Pour éviter les multiplications de chiffres négatifs. Zexora ne permet leur "
                        "saisie que dans la colonne quantité des minutes, pas dans le bordereau !"
                      : "Pour éviter les multiplications de chiffres négatifs. Zexora ne permet leur "
                        "saisie que dans la colonne quantité des minutes, pas dans celle du bordereau !"),
                ui::vbExclamation, QString());
        // Returning false makes the caller cancel the edit, so the record keeps its quantity. On
        // the task sheet a blank over 12.5 gives "=12.5"; a null quantity in the record is shown
        // as 0.
        if (blank || number < 0) {
            // The former quantity stays: the task sheet shows it again, the other sheet its formula.
            if (!taskSheet)
                keepReference();
            else if (blank)
                text = QLatin1Char('=') + QString::number(book.NumberSRC(0, r, c), 'g', 15);
            else
                text = FormattedQuantity(held.isNull() ? 0 : held.toDouble());
            return false;
        }
        // Formatting and parsing back makes the stored quantity equal to the displayed one: with
        // two decimals, 2.346 is stored as 2.35.
        QString entry = FormattedQuantity(std::fabs(number));
        double quantity = 0;
        basic::TryParseNumber(entry, quantity);
        // The comparison follows the rounding, so an entry that rounds to 1 is accepted without
        // the message.
        if (position == 0 && quantity != 1) {
            quantity = 1;
            entry = QStringLiteral("1");
            ui::MsgBox(T("Le poste récapitulatif d'un devis ne peut recevoir qu'une quantité de 1 !"),
                       ui::vbExclamation, QString());
        }
        task.Fields(L("WPRQuantity")) = quantity;
        text = entry;
        if (!taskSheet) {
            book.SetNumberSRC(cells::TaskSheet, taskRow, cells::kQuantity, quantity);
            keepReference();
        }
        return true;
    };
    bool stored = false;
    try {
        // Record and header line are written within this transaction; an error on the way skips
        // Commit.
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        WithTask(key, [&](db::Recordset& task) {
            task.Edit();
            try {
                stored = rule(task);
                if (stored)
                    task.Update();
                else
                    task.CancelUpdate();
            } catch (...) {
                // The edit is closed before the error goes on to the handler that informs the
                // user; a failing cancel is logged so it does not replace that error.
                LogFailureOf("bill: the task record's edit", [&] { task.CancelUpdate(); });
                throw;
            }
        });
        transaction.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the entry was not stored into task" << key << ":" << e.what();
        ui::MsgBox(T("La saisie n'a pas pu être enregistrée dans le poste : rien n'a été modifié.") +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, QString());
        // The rule may have answered true before Update or Commit failed, so the flag is reset to
        // keep the recalculation from running.
        stored = false;
        cancel = -1;
    }
    // Recalculating waits for the commit, so it works from the quantity just stored. The value
    // left in reported is not used.
    if (stored) {
        int16_t reported = 0;
        CalcAllAndUpdate(reported);
    }
    if (!taskSheet)
        UpdateEditImpossibleBanner();
    restartHint();
}

// The task sheet holds the key in the row itself; a bill row leads there through its kLastRow
// column.
QString PosteBill::TaskKeyOfRow(int row) {
    const sheet::Workbook& book = Book();
    const int taskRow = book.Sheet() == cells::TaskSheet
                            ? row
                            : int(book.NumberSRC(cells::EditionSheet, row, cells::kLastRow));
    return basic::Trim(book.TextSRC(cells::TaskSheet, taskRow, cells::kKey));
}

// Finds the task by its 16-character key and hands its record to use, which must not keep the
// reference: the guard's scope ends with this call. False means that use was not run.
bool PosteBill::WithTask(const QString& key, const std::function<void(db::Recordset&)>& use) {
    const db::RecordsetPtr tasks = state_.WPRCloneRecordset;
    if (key.size() != 16 || !tasks || !tasks->IsOpen())
        return false;
    // Created before the index and position are changed, because the recordset is shared.
    const BillModel::CursorBack back(tasks);
    tasks->SetIndex(L("MasterIndex"));
    tasks->Seek(QStringLiteral("="), key);
    if (tasks->NoMatch())
        return false;
    use(*tasks);
    return true;
}

// With setting 3, 4 goes from "4.000000" to "4." and then "4"; the zeros of 100 survive because
// chopping stops at the separator. With other settings the number of decimals is fixed, and 0
// decimals leaves out the separator.
QString PosteBill::FormattedQuantity(double quantity) const {
    if (window_.RoundedQtyInBordereau == 3) {
        QString t = basic::Format(quantity, QStringLiteral("0.000000"));
        while (t.endsWith(u'0'))
            t.chop(1);
        if (!t.isEmpty() && !t.back().isDigit())
            t.chop(1);
        return t;
    }
    const int decimals = GetNbDecRoundedQtyInBordereau();
    return basic::Format(quantity,
                         decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0"));
}

// Shows the amount that would apply without forcing, next to a forced price on the task sheet. It
// runs once per start, as it switches its own timer off first, and leaves hiding the hint to
// Timer4.
void PosteBill::Timer3_Timer() {
    window_.Timer3->SetEnabled(false);
    ui::TextBox* tip = window_.Text2;
    const sheet::Workbook& book = Book();
    const int r = book.Row();
    const int c = book.Col();
    // Rows above the first task or below the last data row have no amount to show.
    if (r < cells::kFirstRow || r > book.LastDataRow()) {
        tip->setVisible(false);
        return;
    }
    if (book.Sheet() != cells::TaskSheet)
        return;
    bool forced = false;
    try {
        // Three conditions must hold: a forced mark in the row, the cursor in columns 5 to 7, and
        // a position in the row. If reading fails, forced stays false and the hint is hidden.
        forced = book.NumberSRC(cells::TaskSheet, r, cells::kForced) != 0 && Within(c, 5, 7) &&
                 !basic::Trim(book.TextSRC(cells::TaskSheet, r, cells::kPosition)).isEmpty();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the forced mark was not read:" << e.what();
    }
    if (!forced || book.ActiveCellText().isEmpty()) {
        tip->setVisible(false);
        return;
    }
    // Centred under the cell, or over it when the window has no room below.
    const QWidget* grid = window_.F1Book1(0);
    const auto* control = qobject_cast<const ui::SheetControl*>(grid);
    const QRect cell = control ? control->CellRectangle(r, c) : QRect();
    const QPoint corner = ui::ToTwips(grid->pos());
    // Half the difference in width centres the hint: a cell 1000 wide moves it 350 to the left,
    // and one 2000 wide moves it 150 to the right.
    const int left = corner.x() + cell.left() - (kTipWidth - cell.width()) / 2;
    const int height = ui::ToTwips(tip->height());
    int top = corner.y() + cell.bottom() - 50;
    // With a window 9000 high and a hint 600 high, a top of 8100 or more no longer fits below, so
    // the hint goes above the cell.
    if (!(ui::ToTwips(window_.height()) - 300 > top + height))
        top = corner.y() + cell.top() + 50 - height;
    tip->setGeometry(ui::ToPixels(QRect(left, top, kTipWidth, height)));

    struct Hint {
        const char* label;
        const char* field;
        const char* format;
    };
    static constexpr Hint kHints[] = {{"PU non forcé", "WPRPricePerUnit", "0.00"},
                                      {"PT non forcé", "WPRtotalPrice", "0.00"},
                                      {"K non forcé", "WPRCoeff", "0.000000"}};
    // Columns 5, 6 and 7 select entries 0, 1 and 2. The forced test above keeps the index in
    // range, so its limits and this table must change together.
    const Hint& hint = kHints[c - 5];
    const QString key = basic::Trim(book.TextSRC(cells::TaskSheet, r, cells::kKey));
    const int level = Wendrix::GetIndexLevel(key);
    QString value = QStringLiteral("#N/A");
    // An "#N/A" in the level's total column means that the amount cannot be given. The coefficient
    // in column 7 is also withheld while the selling prices are marked wrong.
    const bool unknown = basic::Trim(book.TextSRC(cells::TaskSheet, r, cells::LevelTotalColumn(level))) ==
                             QLatin1String("#N/A") ||
                         (c == 7 && window_.GlobalPVIsWrong);
    if (!unknown) {
        // The text stays "#N/A" if the task is not found or the read fails; a null amount in a
        // found record shows as 0.
        LogFailureOf("bill: the unforced amount", [&] {
            WithTask(key, [&](db::Recordset& task) {
                const QVariant v = task.Fields(L(hint.field)).Value();
                value = basic::Format(v.isNull() ? 0.0 : v.toDouble(), QString::fromLatin1(hint.format));
            });
        });
    }
    tip->SetText(T(hint.label) + QStringLiteral("\r\n") + value);
    tip->setVisible(true);
    // Restarting Timer4 gives a new hint its full display time even if an earlier one was about to
    // be hidden.
    window_.Timer4->SetEnabled(false);
    window_.Timer4->SetEnabled(true);
}

// Ends the display started by Timer3_Timer and switches itself off until the next hint.
void PosteBill::Timer4_Timer() {
    window_.Timer4->SetEnabled(false);
    window_.Text2->setVisible(false);
}
