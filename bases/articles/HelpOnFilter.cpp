/*
 * Builds a small dialog that lists the filter patterns with their meaning. Table is the one source
 * of the rows: the constructor sizes the grid from it, fills it, and then fits the window to the
 * filled grid.
 */
#include "bases/articles/HelpOnFilter.h"

#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Wendrix.h"
#include "platform/winsys/System.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace ListArtMatrixTables;

const std::vector<std::pair<QString, QString>>& HelpOnFilter::Table() {
    // Filled on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("*"), T("tout caractère ou chiffre, série de caractère ou de chiffres")},
        {QStringLiteral("?"), T("tout caractère unique")},
        {QStringLiteral("#"), T("tout chiffre unique")},
        {QStringLiteral("[5-8]"), T("tout chiffre compris entre 5 et 8")},
        {QStringLiteral("[K-S]"), T("tout caractère compris entre K et S")},
        {QStringLiteral("[!K-S]"), T("tout caractère sauf ceux compris entre K et S")},
        {QStringLiteral("*relais ###V*"),
         T("les articles comportant le mot 'relais' suivi d'un espace, de trois chiffres et de la lettre V")},
    };
    return table;
}

HelpOnFilter::HelpOnFilter(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("HelpOnFilter"));
    setWindowTitle(T("Aide sur le filtre"));
    Grid = new QTableWidget(int(Table().size()), 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    for (size_t i = 0; i < Table().size(); ++i) {
        Grid->setItem(int(i), 0, new QTableWidgetItem(Table()[i].first));
        Grid->setItem(int(i), 1, new QTableWidgetItem(Table()[i].second));
    }
    // Must follow the filling, since the column widths measured here set the window's width below.
    Grid->resizeColumnsToContents();
    Command1 = new QPushButton(T("&Fermer"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addWidget(Command1);
    // "&Fermer" is the cancel button: Escape closes as it does.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    // The hidden headers still measure the columns and rows: columns of 500 pixels in all give a
    // width of 530, and 300 give the minimum of 400.
    const int width = Grid->horizontalHeader()->length() + 30;
    resize(std::max(width, 400), Grid->verticalHeader()->length() + 70);
    const int t = winsys::kTwipsPerPixel;
    // Centred after the resize, with the final size turned into twips for the calculation and the
    // result back into pixels.
    move(Wendrix::GetCenteredLeft(0, winsys::ScreenWidthTwips(), this->width() * t) / t,
         Wendrix::GetCenteredTop(0, winsys::ScreenHeightTwips(), height() * t) / t);
}
