// What a value typed into the bill becomes: the rule of its column on the task sheet or on the
// bill of quantities, the task record it is stored in, the entry the cell finally holds, and the
// recalculation it asks for. Every write of one entry runs in one transaction of the window: an
// entry is stored whole or not at all. The zone test of the selection and the banner over the
// bill of quantities live here too.
#include "quotewin/bill/PosteBill.h"
#include "quotewin/bill/BillZones.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/TaskTextForm.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace {

namespace cells = BillCells;
// From this column on, the banner over the bill of quantities stays hidden.
constexpr int kFreeColumns = 27;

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
    // Trimming comes before measuring, so a 15-character label typed with two trailing blanks
    // passes a width of 15 without a message.
    QString t = basic::Trim(text);
    if (t.size() > width) {
        ui::MsgBox(T(message), ui::vbCritical, QString());
        t = t.left(width);
    }
    return t;
}

// The header line of a task's build-up sheet shows its label and the start of its description.
// A header that already shows it is not written again (compared case and all): a font applied to
// the whole bill would otherwise rewrite every header line for nothing.
const QString kHeaderStatement = QStringLiteral("UPDATE Minute SET Description = ?1 WHERE TaskIndex = ?2 AND "
                                                "LineNumber = 0 AND Description IS NOT ?1 COLLATE BINARY");

// The text the main toolbar's pricing-mode combo shows.
QString PricingModeText() {
    // An empty result stands for a missing toolbar, no usable selection or a tool error. Callers
    // compare the text with "Coefficients seuls", so an unknown mode takes the cautious path that
    // marks the selling prices wrong.
    ui::ToolRegistry* tools = Poste::MainTools();
    if (!tools)
        return QString();
    try {
        const ui::Tool& mode = tools->Tools(QStringLiteral("ID_Mode"));
        if (!mode.Text().isEmpty())
            return mode.Text();
        const QStringList items = mode.List();
        // A ListIndex below zero or past the end must be caught here, since QStringList::at()
        // requires a valid index.
        return mode.ListIndex() >= 0 && mode.ListIndex() < items.size() ? items.at(mode.ListIndex()) : QString();
    } catch (const basic::Error&) {
        return QString();
    }
}

} // namespace

// Makes the same choice as quantityRule does in StoreBordereauEntry for the quantity column of the
// task sheet: either the selling prices are marked wrong, or both refresh flags are set and
// Timer15 is started. Keep the two conditions alike, or the same change of quantity would be
// handled differently depending on the path it took.
void PosteBill::QuantityChangedOnTaskSheet() {
    // In "Coefficients seuls" the bill prices itself again a moment later; elsewhere the selling
    // prices wait for the user's recalculation.
    if (PricingModeText() != QLatin1String("Coefficients seuls") || window_.GlobalPVIsWrong) {
        ForMainOnly::SetGlobalPVIsWrong(-1);
        return;
    }
    window_.NeedEnvirRefresh = true;
    state_.NeedANomRefresh = true;
    window_.Timer15->SetEnabled(true);
}

// Answers 0 when there is no selection or no layout can be read, and otherwise passes on what
// BillZones finds. The callers here test for 1: StoreBordereauEntry then stores nothing in a task,
// and the banner skips its lock test.
int PosteBill::InFreeArea() {
    const sheet::Workbook& book = Book();
    if (book.Selections().Selection().empty())
        return 0;
    const std::optional<BillZones::Layout> layout = BillZones::Read(book, MaxiTotalLine, window_.FreeBottomLines);
    if (!layout)
        return 0;
    // Just the first range of a multiple selection is examined.
    return BillZones::FreeAreaAnswer(*layout, book.Sheet() == cells::EditionSheet,
                                     BillZones::Ordered(book.Selections().Selection().front()));
}

// Runs only while TheWhereAmIStringValue is "B". A locked cell gives the red warning, an unlocked
// one outside the designation column shows its own text in the highlight colour, and the remaining
// cases hide the banner.
void PosteBill::UpdateEditImpossibleBanner() {
    if (window_.TheWhereAmIStringValue != QLatin1String("B"))
        return;
    const sheet::Workbook& book = Book();
    ui::Panel3D* banner = window_.Frame10;
    ui::Label* label = window_.Label4;
    const int col = book.Col();
    if (col < kFreeColumns && InFreeArea() != 1) {
        // Starting from false means that a lock state which could not be read does not produce the
        // red warning.
        bool locked = false;
        LogFailureOf("bill: the protection of the active cell",
                     [&] { locked = book.Formats().LockedSRC(0, book.Row(), col); });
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

// Both parameters are answers as well as inputs: text leaves as what the cell is to hold, often a
// formula instead of the typed value, and cancel set to -1 refuses the entry. The checks come
// first, then the column's rule edits the task record inside a transaction, and the sheets, tree
// and timers follow once it has been committed.
void PosteBill::StoreBordereauEntry(QString& text, int16_t& cancel) {
    // The flag is raised below around sheet writes made by the code itself; without this test such
    // a write could come back here as if the user had typed it.
    if (state_.RunningRecall)
        return;
    // The length is taken before trimming: 250 characters pass, 251 are refused, and blanks count.
    if (text.size() >= 251) {
        ui::MsgBox(T("Les textes saisis ne doivent en aucun cas excèder 250 caractères de longueur.") +
                       QStringLiteral("\r\r") +
                       T("Utilisez des cellules superposées si vous devez entrer des textes plus longs."),
                   ui::vbExclamation, QString());
        cancel = -1;
        return;
    }
    // The separator of the task memos cannot be part of a text: it would cut the memo apart.
    if (BillTaskMemos::RefuseSeparator(text)) {
        cancel = -1;
        return;
    }
    sheet::Workbook& book = Book();
    const bool taskSheet = book.Sheet() == cells::TaskSheet;
    const int r = book.Row();
    const int c = book.Col();
    // Switching Timer3 off and on again restarts its interval, so the delay counts from the latest
    // entry. The exits below go through this lambda; the refusals above leave the timer and the
    // banner as they were.
    const auto finish = [&] {
        if (!taskSheet)
            UpdateEditImpossibleBanner();
        window_.Timer3->SetEnabled(false);
        window_.Timer3->SetEnabled(true);
    };
    // Text in the free area belongs to no task, so it stays in the cell as typed. The task sheet
    // has no such area and skips the test.
    if (!taskSheet && InFreeArea() == 1) {
        finish();
        return;
    }
    // The number check: a text that is no number is reported and the column's rule runs empty.
    const bool numeric = taskSheet ? c > cells::kUnit && c != cells::kOwner : Within(c, cells::kQuantity, 9);
    // Stays 0 for a blank or rejected text, so the quantity rule has to test the text for blank
    // before it trusts this value.
    double number = 0;
    // Typing "12x" as a quantity shows the message and clears the text; quantityRule then sees a
    // blank and keeps the former quantity.
    if (numeric && !basic::Trim(text).isEmpty() && !basic::TryParseNumber(basic::Trim(text), number)) {
        ui::MsgBox(text + T(" n'est pas un nombre !"), ui::vbCritical, QString());
        text.clear();
    }
    // The rules rewrite text while they run, so this copy is what the error path gives back after
    // a failed store.
    const QString typed = text;
    // On the bill of quantities, column kLastRow of a row holds the number of the matching task
    // sheet row; the steps that update the task sheet write to that row.
    const int taskRow = taskSheet ? r : int(book.NumberSRC(cells::EditionSheet, r, cells::kLastRow));
    const QString key = TaskKeyOfRow(r);
    // A bill row with something in its key column is the heading of a task. Rows without it carry
    // description text and must not reach the rules for label, unit, quantity or price.
    const bool headingRow =
        taskSheet || !basic::Trim(book.TextSRC(cells::EditionSheet, r, cells::kKey)).isEmpty();

    // The designation and the description rows live in the task's memo.
    if (c == cells::kDesignation || (!taskSheet && c == cells::kLabel && !headingRow)) {
        // These two methods do their own storing, through the memo, and set text and cancel
        // themselves; the record transaction further down is not used for them.
        if (taskSheet)
            StoreTaskSheetDesignation(text, cancel, r);
        else
            StoreDescriptionRow(text, cancel, r, c);
        finish();
        return;
    }
    const bool priceColumn = Within(c, cells::kUnitPrice, cells::kCoeff);
    // On the task sheet the owner and the five alternate quantities can be stored too. The bill of
    // quantities accepts label, unit, quantity and prices, and those on heading rows alone.
    const bool stores =
        taskSheet ? (Within(c, cells::kLabel, cells::kCoeff) || c == cells::kOwner ||
                     Within(c, cells::kAlternateQty, cells::kAlternateQty + 4))
                  : headingRow && (c == cells::kLabel || c == cells::kUnit || c == cells::kQuantity || priceColumn);
    // WithTask refuses a key that is not 16 characters long as well; leaving here avoids opening a
    // transaction for nothing. The text stays as typed and the entry is not cancelled.
    if (!stores || key.size() != 16) {
        finish();
        return;
    }
    // The formula of a bill-of-quantities cell, which refers to the task sheet: the entry ends as it.
    const QString formula = taskSheet ? QString() : book.FormulaSRC(cells::EditionSheet, r, c);
    // FormulaSRC gives the formula without its equals sign, which is put back here. Called for the
    // bill of quantities only, as formula is empty on the task sheet.
    const auto keepReference = [&] { text = QLatin1Char('=') + formula; };
    // What the sheets, the tree and the timers take once the record is stored.
    std::vector<std::function<void()>> after;
    // Two different requests: deferRecalc reads the task again and starts Timer15, pricesWrong
    // marks the selling prices as out of date. If both were set, pricesWrong would win at the end.
    bool deferRecalc = false, pricesWrong = false;

    // Serves the main quantity and the five alternates. It returns false when the record must stay
    // as it is, after putting into text what the cell should show instead; columnD tells whether
    // the quantity asks for a recalculation.
    const auto quantityRule = [&](db::Recordset& task, const QString& field, bool columnD) {
        const QVariant held = task.Fields(field).Value();
        const bool blank = basic::Trim(text).isEmpty();
        if (!blank && number < 0)
            ui::MsgBox(
                T(taskSheet
                      ? "Pour éviter les multiplications de chiffres négatifs. Zexora ne permet leur "
                        "saisie que dans la colonne quantité des minutes, pas dans le bordereau !"
                      : "Pour éviter les multiplications de chiffres négatifs. Zexora ne permet leur "
                        "saisie que dans la colonne quantité des minutes, pas dans celle du bordereau !"),
                ui::vbExclamation, QString());
        // On the task sheet a blank turns 12.5 in the cell into "=12.5", while a negative number
        // brings back the quantity held in the record, formatted, with a null taken as 0.
        if (blank || number < 0) {
            // The former quantity stays: the task sheet shows it again, the other sheet its formula.
            if (!taskSheet)
                keepReference();
            else if (blank)
                text = QLatin1Char('=') + QString::number(book.NumberSRC(cells::TaskSheet, r, c), 'g', 15);
            else
                text = FormattedQuantity(held.isNull() ? 0 : held.toDouble());
            return false;
        }
        // The number is formatted first and then parsed back, so the record holds exactly what the
        // cell shows. With two decimals, 2.346 becomes "2.35" and 2.35 is stored; storing the raw
        // number would let totals differ from the visible quantities.
        QString entry = FormattedQuantity(std::fabs(number));
        double quantity = 0;
        basic::TryParseNumber(entry, quantity);
        quantity = std::fabs(quantity);
        // The task at position 0 sums up the whole quotation, so typing 3 there reports the rule
        // and stores 1. The test uses the rounded value, so an entry that rounds to 1 passes
        // without a message.
        if (task.Fields(L("WPRPosOnScreen")).Value().toInt() == 0 && quantity != 1) {
            quantity = 1;
            entry = QStringLiteral("1");
            ui::MsgBox(T("Le poste récapitulatif d'un devis ne peut recevoir qu'une quantité de 1 !"),
                       ui::vbExclamation, QString());
        }
        task.Fields(field) = quantity;
        text = entry;
        if (!taskSheet) {
            // The step runs after this lambda has returned, so quantity is captured by value. What
            // is captured by reference must belong to the enclosing method, which is still running
            // then.
            after.push_back([&, quantity] {
                book.SetNumberSRC(cells::TaskSheet, taskRow, cells::kQuantity, quantity);
                window_.Tree().ReadInformation(false);
            });
            // The number goes to the task sheet and the bill cell keeps its formula pointing
            // there; leaving the number in text would cut that link.
            keepReference();
            pricesWrong = true;
        } else if (columnD) {
            // An alternate quantity skips this branch and is stored without asking for a
            // recalculation.
            if (PricingModeText() != QLatin1String("Coefficients seuls") || window_.GlobalPVIsWrong) {
                pricesWrong = true;
            } else {
                window_.NeedEnvirRefresh = true;
                state_.NeedANomRefresh = true;
                deferRecalc = true;
            }
        }
        return true;
    };

    // Runs between Edit and Update on the task's record and returns whether to keep the edit.
    // Sheet and tree changes are put into the after list rather than made here, so an entry that
    // is rolled back has not touched them.
    const auto rule = [&](db::Recordset& task) -> bool {
        const int position = task.Fields(L("WPRPosOnScreen")).Value().toInt();
        if (c == cells::kLabel) {
            const QString label =
                Fitted(text, 15, "Ce texte est trop long pour un 'numéro de poste' (maxi 15 caractères) !");
            task.Fields(L("WPRLabel")) = label;
            const QVariant third = task.Fields(L("WPRThirdLines")).Value();
            // With label "12.3" and no third lines, the header becomes "12.3 - ". The cut to 210
            // characters applies to this header text, not to the field in the record.
            const QString thirdLines = third.isNull() ? QString() : basic::Trim(third.toString()).left(210);
            // The statement runs inside the entry's transaction, so label and header change
            // together. Its IS NOT comparison also matches a header whose description is NULL,
            // which a plain inequality would pass over.
            state_.MinuteObjectDatabase->Execute(kHeaderStatement,
                                                 {basic::Trim(label) + QStringLiteral(" - ") + thirdLines, key});
            text = label;
            // Label and position are captured by value because they are gone when the step runs.
            // From the bill of quantities the task sheet's cell needs the new label, since the
            // bill cell shows it through its formula.
            after.push_back([&, label, position] {
                LogFailureOf("bill: the task's node",
                             [&] { window_.Tree().CatalogTree->SetText(PosteTree::NodeKey(position), label); });
                if (!taskSheet)
                    book.SetTextSRC(cells::TaskSheet, taskRow, cells::kLabel, label);
            });
            if (!taskSheet)
                keepReference();
            return true;
        }
        if (c == cells::kUnit) {
            const QString unit =
                Fitted(text, 10, "Ce texte est trop long pour une 'unité' (maxi 10 caractères) !");
            task.Fields(L("WPRUnit")) = unit;
            text = unit;
            if (!taskSheet) {
                after.push_back([&, unit] {
                    book.SetTextSRC(cells::TaskSheet, taskRow, cells::kUnit, unit);
                    window_.Tree().ReadInformation(false);
                });
                keepReference();
            }
            return true;
        }
        // The owner column gets this far from the task sheet only, so there is no reference to
        // keep.
        if (c == cells::kOwner) {
            const QString owner =
                Fitted(text, 40, "Ce texte est trop long pour un nom de fichier (maxi 40 caractères) !");
            task.Fields(L("TheTaskOwner")) = owner;
            text = owner;
            return true;
        }
        if (c == cells::kQuantity)
            return quantityRule(task, L("WPRQuantity"), true);
        // The field names count from 1: the third alternate column, kAlternateQty + 2, goes into
        // TheAlternateQty3.
        if (Within(c, cells::kAlternateQty, cells::kAlternateQty + 4))
            return quantityRule(task, L("TheAlternateQty") + QString::number(c - cells::kAlternateQty + 1), false);
        // Column kLastRow points to the other sheet on both sheets, so the forced price rule gets
        // the row numbers of both whichever one was typed into.
        const int presentationRow =
            taskSheet ? int(book.NumberSRC(cells::TaskSheet, r, cells::kLastRow)) : r;
        const bool stored =
            ForcedPrices().ForcedPriceRule(task, text, taskRow, presentationRow, taskSheet, after);
        // Prices already marked wrong stay so: the deferred recalculation is asked for only from
        // the task sheet while they are still right.
        if (stored) {
            if (taskSheet && !window_.GlobalPVIsWrong)
                deferRecalc = true;
            else
                pricesWrong = true;
        }
        return stored;
    };

    bool stored = false;
    try {
        // The transaction object lives inside the try block, so an error leaves its scope before
        // Commit and before the handler shows its message.
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        WithTask(key, [&](db::Recordset& task) {
            task.Edit();
            try {
                stored = rule(task);
                // A refused entry must also end the Edit; otherwise the shared record would be
                // left in edit mode for its next user.
                if (stored)
                    task.Update();
                else
                    task.CancelUpdate();
            } catch (...) {
                // A failure of the cancel itself is logged, so that the error which caused it is
                // the one passed on to the outer handler.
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
        // The rules may already have changed text, possibly into a formula, so the typed text goes
        // back before the entry is refused.
        text = typed;
        cancel = -1;
        finish();
        return;
    }
    if (stored) {
        // The after steps write into cells, so the flag keeps those writes from being taken as new
        // entries. The former value is restored instead of a plain false.
        const bool recall = state_.RunningRecall;
        state_.RunningRecall = true;
        // The steps are guarded one by one: the record is already committed, so a failed tree
        // update should not keep the sheet from being updated.
        for (const auto& step : after)
            LogFailureOf("bill: the sheets after an entry", step);
        state_.RunningRecall = recall;
        window_.SetNeedToSave();
        if (pricesWrong)
            ForMainOnly::SetGlobalPVIsWrong(-1);
        else if (deferRecalc) {
            // The task is read again before Timer15 starts.
            window_.Tree().ReadInformation(false);
            window_.Timer15->SetEnabled(true);
        }
    }
    finish();
}

// The designation itself lives on the bill of quantities, and the task sheet's cell is a formula
// showing it. The new text is written there, recorded in the task's memo and taken back if
// recording fails; text finally becomes the formula.
void PosteBill::StoreTaskSheetDesignation(QString& text, int16_t& cancel, int r) {
    sheet::Workbook& book = Book();
    const QString designation = basic::Trim(text);
    const int n = int(book.NumberSRC(cells::TaskSheet, r, cells::kHeadingRow));
    // A number above the first usable row means that the task has no heading row to write to, so
    // the entry is refused.
    if (n < cells::kFirstRow) {
        cancel = -1;
        return;
    }
    const QString before = book.TextSRC(cells::EditionSheet, n, cells::kDesignation);
    bool recorded = true;
    {
        // The windows take no input and the quotation cannot close while the block is recorded;
        // the guard gives everything back on every way out.
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&state_.RunningRecall, &StoringDesignation},
                                 false);
        // X_RecInWPRMemo is given a row but no text, so the cell must hold the new designation
        // before it is called.
        book.SetTextSRC(cells::EditionSheet, n, cells::kDesignation, designation);
        // A designation equal to the text at the start of the edit skips the recording; recorded
        // stays true, so the formula is still put back below.
        if (designation != state_.TextAtEditStart) {
            const bool repaint = book.RepaintOn();
            book.SetRepaint(false);
            const int savedCol = book.Col(cells::TaskSheet);
            book.SetActiveCell(r, cells::kDesignation, cells::TaskSheet);
            if (!SetRowManual)
                BillRowsToRefit = true;
            for (int i = 0; i < 3; ++i)
                ui::DoEventsExceptUserInput();
            int32_t row = n;
            QString check = QStringLiteral("XXXCHECKXXX");
            recorded = Memos().X_RecInWPRMemo(row, check);
            for (int i = 0; i < 3; ++i)
                ui::DoEventsExceptUserInput();
            book.SetActiveCell(r, savedCol == cells::kDesignation ? savedCol : cells::kDesignation,
                               cells::TaskSheet);
            book.SetRepaint(repaint);
        }
        if (!recorded)
            book.SetTextSRC(cells::EditionSheet, n, cells::kDesignation, before);
    }
    // The bill cell already has its former text again, and cancelling ends the edit without
    // marking the quotation for saving.
    if (!recorded) {
        cancel = -1;
        return;
    }
    window_.SetNeedToSave();
    // With the heading in row 12, both the cell and text get a reference to Edition!B12. The text
    // returned must carry it too, or the end of the edit would put the plain designation over the
    // formula.
    book.SetFormulaSRC(cells::TaskSheet, r, cells::kDesignation, QStringLiteral("Edition!B%1").arg(n));
    text = QStringLiteral("=Edition!B%1").arg(n);
    window_.GiveFocusTOActiveControl();
}

// Handles a designation or description cell typed on the bill of quantities. Its task comes from
// GetLastFilledBordereauRow, whose result is used as the 16-character key, because a description
// row has no key of its own.
void PosteBill::StoreDescriptionRow(QString& text, int16_t& cancel, int r, int c) {
    sheet::Workbook& book = Book();
    const QVariant owner = GetLastFilledBordereauRow();
    QString key = owner.toString();
    const QString before = book.TextSRC(cells::EditionSheet, r, c);
    const bool recall = state_.RunningRecall;
    state_.RunningRecall = true;
    // Written before the memo is recorded, as the recording gets only the row and the key; the
    // flag keeps this write from being taken as an entry.
    book.SetTextSRC(cells::EditionSheet, r, c, text);
    state_.RunningRecall = recall;
    int32_t row = r;
    // The length test comes first, so a missing key never reaches the memo.
    if (key.size() != 16 || !Memos().X_RecInWPRMemo(row, key)) {
        // The cell keeps what it had: the memo was not changed either.
        state_.RunningRecall = true;
        book.SetTextSRC(cells::EditionSheet, r, c, before);
        state_.RunningRecall = recall;
        cancel = -1;
        return;
    }
    window_.SetNeedToSave();
    const Poste::RowFont& font = window_.NTp;
    if (c == cells::kLabel) {
        BillCells::Format(book, cells::EditionSheet, r, c, r, c, [&](sheet::CellFormat& f) {
            f.font.name = font.Name;
            // The font size is kept in twentieths: a size of 10 becomes 200.
            f.font.size20 = int16_t(font.Size * 20);
            f.font.bold = font.Bold;
            f.font.italic = font.Italic;
            f.font.underline = font.Underline;
            f.font.strikeout = font.Strikeout;
            f.font.color = book.Formats().MakeColor(0);
        });
        return;
    }
    BillCells::Format(book, cells::EditionSheet, r, c, r, c, [](sheet::CellFormat& f) { f.alignment.wrap = true; });
    // Heights set by hand are left alone when SetRowManual is on. The lower bound of 1 on the last
    // column keeps the range valid on a sheet without used columns.
    if (!SetRowManual) {
        const int lastCol = std::max(1, book.LastUsedColumn(cells::EditionSheet));
        book.Layout().SetRowHeightAuto(r, 1, r, lastCol, true, cells::EditionSheet);
    }
}

// Works on the record the clone recordset currently stands on and does no search, so the caller
// must have positioned it. It stores the cleaned third lines, then builds the header of the
// build-up sheet from what the record really holds.
void PosteBill::SyncTaskLabelToMinute(QString& thirdLines, bool showTask) {
    const db::RecordsetPtr tasks = state_.WPRCloneRecordset;
    if (!tasks || tasks->EOF_())
        return;
    QString lines = thirdLines;
    // Tabs and backspaces become spaces before the cut to 110 characters, so the comparison below
    // is made on the text that would be stored.
    lines.replace(QChar(9), QLatin1Char(' ')).replace(QChar(8), QLatin1Char(' '));
    lines = lines.left(110);
    // A new font leaves the texts as they were: the row, memo and all, is not written again for
    // third lines it already holds.
    const QVariant held = tasks->Fields(L("WPRThirdLines")).Value();
    // A null field is not a string and so counts as changed, even when the new text is empty.
    const bool unchanged = held.typeId() == QMetaType::QString && held.toString() == lines;
    // A field the table refuses at this width gets a shorter text, down to 40 characters.
    while (!unchanged) {
        // A text of 110 characters is tried at 110, 100, 90 and so on down to 40, then given up
        // with a warning. The failed edit is cancelled before the next round, which begins with
        // its own Edit.
        try {
            tasks->Edit();
            tasks->Fields(L("WPRThirdLines")) = lines;
            tasks->Update();
            break;
        } catch (const basic::Error& e) {
            LogFailureOf("bill: the third lines' edit", [&] { tasks->CancelUpdate(); });
            if (lines.size() <= 40) {
                qCWarning(lcQuotewin) << "bill: the third lines were not stored:" << e.what();
                break;
            }
            lines.chop(10);
        }
    }
    // Label and third lines are read back from the record, so the header follows the shortened
    // text, or the former one if nothing could be stored.
    const QString label = basic::Trim(tasks->Fields(L("WPRLabel")).Value().toString());
    const QVariant stored = tasks->Fields(L("WPRThirdLines")).Value();
    const QString description =
        stored.isNull() ? label
                        : [&] {
                              QString third = stored.toString();
                              // The label's length is taken off the 46: a label of 6 characters
                              // leaves 40 for the third lines.
                              return label + QStringLiteral(" - ") +
                                     ForMainOnly::CleanTaskText(third, 46 - int(label.size()));
                          }();
    const QString key = tasks->Fields(L("WPRIndex")).Value().toString();
    LogFailureOf("bill: the build-up header's description",
                 [&] { state_.MinuteObjectDatabase->Execute(kHeaderStatement, {description, key}); });
    if (showTask)
        LogFailureOf("bill: the task shown again", [&] { window_.Tree().ReadInformation(false); });
}

// The row belongs to the active sheet; a bill row is first translated through its kLastRow column.
// A number outside the sheet gives an empty key, which the callers' 16-character test then
// refuses.
QString PosteBill::TaskKeyOfRow(int row) {
    const sheet::Workbook& book = Book();
    const int taskRow = book.Sheet() == cells::TaskSheet
                            ? row
                            : int(book.NumberSRC(cells::EditionSheet, row, cells::kLastRow));
    if (taskRow < cells::kFirstRow || taskRow > sheet::kMaxRows)
        return QString();
    return basic::Trim(book.TextSRC(cells::TaskSheet, taskRow, cells::kKey));
}

// Returns false without calling use when the key, the recordset or the record is missing, and true
// once use has run. An error thrown by use passes through, which lets the entry's transaction fail
// as a whole.
bool PosteBill::WithTask(const QString& key, const std::function<void(db::Recordset&)>& use) {
    const db::RecordsetPtr tasks = state_.WPRCloneRecordset;
    if (key.size() != 16 || !tasks || !tasks->IsOpen())
        return false;
    // Built before the index and position change and kept until use has returned, since other code
    // shares this recordset and its current record.
    const BillModel::CursorBack back(tasks);
    tasks->SetIndex(L("MasterIndex"));
    tasks->Seek(QStringLiteral("="), key);
    if (tasks->NoMatch())
        return false;
    use(*tasks);
    return true;
}

// Setting 3 keeps up to six decimals without trailing zeros: 2.5 goes from "2.500000" to "2.5",
// and 100 from "100.000000" to "100." and then "100". Testing for a non-digit removes the
// separator whichever sign it is. Other settings use a fixed count, so two decimals give "2.50".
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
