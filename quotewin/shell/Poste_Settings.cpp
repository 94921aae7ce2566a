/*
 * Keeps the window's bookmarks and its marks of pending work. Bookmarks are read and written by
 * index, and an index outside the array is ignored. A change to the quotation raises the save and
 * refresh flags together. The mark of a wrong selling price goes to the member first, then to the
 * bill's workbook and the grid's cell, so a failed write still leaves the member set.
 */
#include "quotewin/shell/Poste.h"

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"

#include <QTableWidget>
#include <QTreeWidget>

// A key that is not in the tree gives nullopt, not false; a node without children counts as
// expanded.
std::optional<bool> Poste::TaskNodeIsExpanded(const QString& key) const {
    for (QTreeWidgetItemIterator it(CatalogTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return (*it)->childCount() == 0 || (*it)->isExpanded();
    return std::nullopt;
}

void Poste::WriteSignetsDeCetteForme(int16_t index, const QString& text) {
    if (index >= 0 && size_t(index) < SignetsDeCetteForme.size())
        SignetsDeCetteForme[size_t(index)] = text;
}

QString Poste::ReadSignetsDeCetteForme(int16_t index) const {
    if (index < 0 || size_t(index) >= SignetsDeCetteForme.size())
        return {};
    return SignetsDeCetteForme[size_t(index)];
}

void Poste::FillTheBookmarkBox() {
    // Gaps left by deleted bookmarks close up, keeping the order the user made them in.
    std::array<QString, 25> packed;
    // The texts "a", "", "b" become "a", "b"; n cannot pass 25, the size of both arrays.
    size_t n = 0;
    for (const QString& text : SignetsDeCetteForme)
        if (!text.isEmpty())
            packed[n++] = text;
    SignetsDeCetteForme = packed;
}

void Poste::SetNeedToSave() {
    NeedToSave = -1;
    NeedANomRefresh = true;
    NeedAStatisticRefresh = true;
    if (TheWhereAmIStringValue == QStringLiteral("E")) {
        RecordEnvironSheet = true;
        UnloadIsOver = false;
    }
}

void Poste::StoreGlobalPVIsWrong(bool wrong) {
    GlobalPVIsWrong = wrong;
    // Lowering the flag leaves RedispatchPV as it was.
    if (wrong)
        RedispatchPV = true;
    // Row 1, column 13 of the bill carries the flag for the bill's own formulas.
    try {
        BillBook->SetNumberSRC(1, 1, 13, wrong ? -1 : 0);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the selling-price flag was not written:" << e.what();
    }
    auto* bill = qobject_cast<QTableWidget*>(F1Book1Grids[0]);
    if (!bill)
        return;
    bill->setRowCount(std::max(bill->rowCount(), 1));
    bill->setColumnCount(std::max(bill->columnCount(), 13));
    auto* cell = new QTableWidgetItem;
    cell->setData(Qt::DisplayRole, wrong ? -1 : 0);
    bill->setItem(0, 12, cell);
}
