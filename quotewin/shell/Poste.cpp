#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTableWidget>
#include <QTreeWidget>

Poste::Poste(QWidget* parent)
    : QWidget(parent), CatalogTree(new QTreeWidget(this)), BillBook(new sheet::Workbook(this)),
      EnvironBook(new sheet::Workbook(this)) {
    setObjectName(QStringLiteral("Poste"));
    // The bill sheet and the sheet of its list of tasks.
    BillBook->SetNumSheets(2);
    CatalogTree->setObjectName(QStringLiteral("Catalog"));
    CatalogTree->setHeaderHidden(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(CatalogTree, 1);
    for (int i = 0; i < 3; ++i) {
        auto* grid = new QTableWidget(this);
        grid->setObjectName(QStringLiteral("F1Book1_%1").arg(i));
        F1Book1Grids[i] = grid;
        layout->addWidget(grid, 3);
    }
    // Only the tasks and bill grid shows until the views of the window exist.
    F1Book1Grids[1]->setVisible(false);
    F1Book1Grids[2]->setVisible(false);
}

Poste::~Poste() = default;

QWidget* Poste::Catalog() {
    return CatalogTree;
}

QWidget* Poste::F1Book1(int index) {
    return index >= 0 && index < 3 ? F1Book1Grids[index] : nullptr;
}

void Poste::EGiveFocusToGrid() {
    F1Book1Grids[1]->setFocus(Qt::OtherFocusReason);
}

void Poste::EndHighlighter() {
    F1Book1Grids[0]->unsetCursor();
}

std::optional<QString> Poste::NodeFullPath(const QString& key) const {
    // The key of a task's node is kept in the item's data; the path joins the texts from the root.
    QTreeWidgetItemIterator it(CatalogTree);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() != key)
            continue;
        QStringList texts;
        for (const QTreeWidgetItem* node = *it; node; node = node->parent())
            texts.prepend(node->text(0));
        return texts.join(QLatin1Char('\\'));
    }
    return std::nullopt;
}

void Poste::Unload() {
    AdevisIsLoaded = false;
    hide();
    // The caller may be one of this window's own handlers.
    deleteLater();
}

void Poste::Form_Activate() {
    if (WindowsLocked || OpeningQuotation)
        return;
    CurrentQuotationSlot = QuotationIDValue;
    ForMainOnly::EnableAllWindows(false);
    ForMainOnly::EnableAllWindows(true);
}

bool Poste::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}
