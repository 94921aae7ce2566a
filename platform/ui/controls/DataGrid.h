#pragma once
#include "platform/db/Recordset.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <vector>

namespace ui {

class DataGridModel;

// One column of a data-bound grid: the recordset field it shows, its caption (the field's name
// when empty), width in twips, alignment, the number or date format of its values (none: the value
// as text), and whether it is shown.
struct DataGridColumn {
    DataGridColumn(QString fieldName, QString columnCaption = {}, int width = 1200,
                   Qt::Alignment columnAlignment = Qt::AlignLeft | Qt::AlignVCenter,
                   QString columnFormat = {}, bool shown = true)
        : field(std::move(fieldName)), caption(std::move(columnCaption)), widthTwips(width),
          alignment(columnAlignment), format(std::move(columnFormat)), visible(shown) {}
    QString field;
    QString caption;
    int widthTwips = 1200;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString format;
    bool visible = true;
    // The fill of the column's cells; none: the grid's own.
    QColor background = {};
};

// The read-only grid bound to a recordset, as a data control and its grid were: the rows are the
// recordset's (a snapshot, a dynaset or a table cursor in the order of its index), read only for
// the rows shown, so that a list of many thousand rows opens at once. Rows and columns are 0-based;
// the current row is the highlighted one, -1 when the recordset is empty. A double click on a row,
// and keys (Enter among them) pressed in the grid, reach the window through DblClick and the key
// events. The window may give each cell its own text (`SetCellText`).
class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void SetColumns(std::vector<DataGridColumn> columns);
    const std::vector<DataGridColumn>& Columns() const;
    // The text of a cell from its column and stored value, in place of the column's format.
    using CellText = std::function<QString(int column, const QVariant& value)>;
    void SetCellText(CellText text);

    // Binds the grid to a recordset (nullptr unbinds it) and shows its first rows; the first row
    // becomes current.
    void SetRecordset(db::RecordsetPtr recordset);
    const db::RecordsetPtr& Recordset() const;
    // Reads the recordset's rows again (its count and the rows shown).
    void Refresh();

    int Rows() const;
    int Row() const;
    // Makes a row current and shows it; -1 clears the current row. Out of range raises 380.
    void SetRow(int row);
    // A value of a row as stored, and as the cell shows it. Out of range raises 380.
    QVariant Value(int row, int column) const;
    QString Text(int row, int column) const;

signals:
    void DblClick();
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void RowColChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ApplyColumns();
    DataGridModel* model_;
};

} // namespace ui
