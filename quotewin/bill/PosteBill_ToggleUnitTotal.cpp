// The switch of a task between unit and total price: in unit mode the unit price (column E) is
// the input and the total (F) the formula E x D; in total mode the other way round. The input cell
// moves to the other column with the value it held, the forced cost moves with it, and the
// selling prices are out of date until the next recalculation.
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

namespace {

namespace cells = BillCells;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

// The task's record is switched first and the sheet follows only once that has succeeded, so a
// refused update leaves the cells as they were. A task already in the wanted mode keeps both its
// record and its cells.
void PosteBill::ToggleUnitTotal(bool toTotal) {
    state_.Journal(QStringLiteral("ToggleUnitTotal(%1)").arg(toTotal ? -1 : 0));
    sheet::Workbook& book = Book();
    ui::BusyCursor hourglass;
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {}, false);
    LogFailureOf("bill: the task shown", [this] { window_.Tree().ReadInformation(false); });
    // On the bill of quantities the task is the one whose row owns the cursor's.
    int taskRow = book.Row();
    if (book.Sheet() == cells::EditionSheet) {
        // A row with a blank key belongs to the nearest keyed row above it, so the walk climbs
        // until it finds a key or reaches row 3. The kLastRow cell of that row then gives the row
        // on the task sheet, where the cells are changed below.
        int row = book.Row();
        while (row > 3 && basic::Trim(book.TextSRC(cells::EditionSheet, row, cells::kKey)).isEmpty())
            --row;
        taskRow = int(book.NumberSRC(cells::EditionSheet, row, cells::kLastRow));
    }
    const QString key = basic::Trim(book.TextSRC(cells::TaskSheet, taskRow, cells::kKey));
    // Without a number in the position cell there is no tree node to ask about, and the task is
    // treated as one without sub-tasks.
    const std::optional<double> position = book.TryNumberSRC(cells::TaskSheet, taskRow, cells::kPosition);
    bool parent = false;
    LogFailureOf("bill: the task's node", [&] {
        parent = position && window_.Tree().CatalogTree->Children(PosteTree::NodeKey(int(*position))) > 0;
    });
    if (parent) {
        ui::MsgBox(T("Un total ou sous total ne peut passer en mode total !"), ui::vbExclamation, QString());
        if (ui::ToolRegistry* tools = Poste::MainTools()) {
            // Tool events are off while the button is put back to unit mode, so that setting its
            // state is not taken for a new request to switch.
            ToolEventsEnabled = false;
            LogFailureOf("bill: the unit/total tool", [&] { tools->SetState(QStringLiteral("ID_Total_Unite"), 0); });
            ToolEventsEnabled = true;
        }
        return;
    }
    bool switched = false;
    try {
        WithTask(key, [&](db::Recordset& task) {
            const bool byTotal = task.Fields(QStringLiteral("WPRByTotal")).Value().toBool();
            // Leaving here keeps `switched` false, so the cells are not moved a second time.
            if (byTotal == toTotal)
                return;
            const QString from = toTotal ? QStringLiteral("WPRForcedPricePerUnit") : QStringLiteral("WPRForcedTotalPrice");
            const QString to = toTotal ? QStringLiteral("WPRForcedTotalPrice") : QStringLiteral("WPRForcedPricePerUnit");
            // The forced amount is read before the edit and moves as it is, without being
            // multiplied or divided by the quantity. The field it leaves becomes Null, so that
            // only the new mode's field holds a forced amount; a Null amount moves nothing.
            const QVariant forced = task.Fields(from).Value();
            task.Edit();
            task.Fields(QStringLiteral("WPRByTotal")) = toTotal;
            if (!forced.isNull()) {
                task.Fields(to) = forced;
                task.Fields(from) = QVariant();
            }
            task.Update();
            switched = true;
        });
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the task's pricing was not switched:" << e.what();
        ui::MsgBox(T("Le mode de prix du poste n'a pas pu être changé.") + QStringLiteral("\r\r") + e.Description(),
                   ui::vbExclamation, QString());
        return;
    }
    if (switched) {
        const int oldCol = toTotal ? cells::kUnitPrice : cells::kTotal;
        const int newCol = toTotal ? cells::kTotal : cells::kUnitPrice;
        // The column that stops being the input is worked out from the new one: on row 12 going to
        // total mode gives E12 the formula F12/D12, and going back gives F12 the formula E12*D12.
        const QString formula = toTotal ? cells::Cell(cells::kTotal, taskRow) + QLatin1Char('/') +
                                              cells::Cell(cells::kQuantity, taskRow)
                                        : cells::Cell(cells::kUnitPrice, taskRow) + QLatin1Char('*') +
                                              cells::Cell(cells::kQuantity, taskRow);
        LogFailureOf("bill: the input cell moved", [&] {
            // The input is read before the formula overwrites its cell. With a quantity of 4, a
            // unit price of 50 becomes a total of 50, and the unit price then works out at 12.5.
            const double input = book.NumberSRC(cells::TaskSheet, taskRow, oldCol);
            book.SetNumberSRC(cells::TaskSheet, taskRow, newCol, input);
            book.SetFormulaSRC(cells::TaskSheet, taskRow, oldCol, formula);
            // The old input now holds a formula, so it is locked against typing but stays visible,
            // while the new input cell is unlocked.
            cells::Format(book, cells::TaskSheet, taskRow, oldCol, taskRow, oldCol, [](sheet::CellFormat& f) {
                f.locked = true;
                f.hidden = false;
            });
            cells::Unlock(book, cells::TaskSheet, taskRow, newCol, taskRow, newCol);
            book.SetNumberSRC(cells::TaskSheet, taskRow, cells::kByTotal, toTotal ? -1 : 0);
        });
        LogFailureOf("bill: the task shown", [this] { window_.Tree().ReadInformation(false); });
    }
    ForMainOnly::SetGlobalPVIsWrong(-1);
    window_.FocusViewControl();
}
