/*
 * Shows a 7 by 8 grid of colours and gives back the colour of the cell that is clicked. The
 * constructor paints the palette into the cells of a workbook the dialog owns, and a click reads
 * the colour back from the cell's pattern, so no second table of colours is kept. Choose runs the
 * dialog modally; CellClicked and reject end it, and Answer stays empty unless a cell was clicked.
 */
#include "quotewin/options/ColorForm.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/shell/Poste.h"

#include <QVBoxLayout>

namespace {

// The palette of the current quotation's environment, else the engine's own.
std::array<int32_t, 56> CurrentPalette() {
    // The default colours fill the array first, so it is complete even without a window or an
    // environment workbook. Palette entries count from 1, the array from 0.
    std::array<int32_t, 56> palette = sheet::WorkbookFormats::DefaultPalette();
    if (auto* window = dynamic_cast<Poste*>(CurrentQuotationSettings()); window && window->State().EnvironBook)
        for (int i = 1; i <= 56; ++i)
            palette[size_t(i - 1)] = window->EnvironmentWorkbook().Formats().PaletteEntry(i);
    return palette;
}

} // namespace

ColorForm::ColorForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint), Book(std::make_unique<sheet::Workbook>()) {
    setObjectName(QStringLiteral("ColorForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Colors = new ui::SheetControl(this);
    Colors->setObjectName(QStringLiteral("Colors"));
    layout->addWidget(Colors);
    sheet::Workbook& book = *Book;
    book.SetMaxRow(Rows);
    book.SetMaxCol(Columns);
    book.Layout().SetRowHeight(1, Rows, 200);
    book.Layout().SetColWidthTwips(1, Columns, 200);
    const std::array<int32_t, 56> palette = CurrentPalette();
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c) {
            // Row by row: row 2, column 3 takes index 10, and the last cell, row 7, column 8,
            // takes index 55.
            const int32_t colour = palette[size_t((r - 1) * Columns + c - 1)];
            // SetPattern is given no cell and paints the selection, so each cell is selected
            // before it is painted.
            book.Selections().SetSelection(r, c, r, c);
            book.Formats().SetPattern(1, colour, colour);
        }
    book.SetActiveCell(1, 1);
    book.Selections().SetSelection(1, 1, 1, 1);
    Colors->SetWorkbook(&book);
    Colors->Display().SetRowHeadingsShown(false);
    Colors->Display().SetColHeadingsShown(false);
    Colors->Display().SetShowHScrollBar(0);
    Colors->Display().SetShowVScrollBar(0);
    Colors->Display().SetShowTabs(false);
    Colors->Display().SetGridLinesShown(false);
    connect(Colors, &ui::SheetControl::CellClick, this, [this](int, int row, int col) { CellClicked(row, col); });
    connect(Colors, &ui::SheetControl::KeyPress, this, [this](int, int& key) {
        if (key == 27)
            reject();
    });
    setFixedSize(ui::ToPixels(QSize(1600, 1400)));
}

// Members are destroyed before the QWidget base deletes its children: without this delete the grid
// would outlive Book, whose workbook it was given.
ColorForm::~ColorForm() {
    // The grid lets go of the workbook before it goes.
    delete Colors;
}

void ColorForm::CellClicked(int row, int col) {
    if (row < 1 || row > Rows || col < 1 || col > Columns)
        return;
    Answer = Book->Formats().PatternSRC(Book->Sheet(), row, col).foreground.value;
    DialogText1 = QString::number(*Answer);
    accept();
}

void ColorForm::reject() {
    Canceled = true;
    Answer.reset();
    QDialog::reject();
}

std::optional<int32_t> ColorForm::Choose(QWidget* owner) {
    ColorForm form(owner);
    ui::ShowModal(form);
    return form.WasCanceled() ? std::nullopt : form.Chosen();
}
