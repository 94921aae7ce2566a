/*
 * Shows a recordset as a read-only table, reading rows as they are asked for. DataGrid checks
 * indexes and keeps the current row; the model maps a grid row to a recordset position and caches
 * its values and texts; the delegate paints those texts directly. Binding, refreshing or changing
 * columns resets the model and empties the cache, after which DataGrid applies the widths and
 * hidden columns again. Reading an uncached row repositions the shared recordset.
 */
#include "platform/ui/controls/DataGrid.h"

#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/ui/controls/KeyDispatch.h"
#include "platform/ui/metrics/Twips.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <optional>

namespace ui {

namespace {

// Rows kept read between two moves of the recordset: a screenful and the rows scrolled past.
constexpr int kCachedRows = 2048;

} // namespace

// Table model over the recordset. `columns` and `cellText` are set from outside, and
// ColumnsChanged must follow at once: cached rows are sized to the old columns and would be
// indexed past their end, or show old texts.
class DataGridModel final : public QAbstractTableModel {
public:
    explicit DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    std::vector<DataGridColumn> columns;
    DataGrid::CellText cellText;

    // The recordset and its count change inside one reset, so views do not see the new rows with
    // the old count.
    void Bind(db::RecordsetPtr recordset) {
        beginResetModel();
        recordset_ = std::move(recordset);
        Count();
        endResetModel();
    }
    void Reload() {
        beginResetModel();
        Count();
        endResetModel();
    }
    // The rows are not recounted: the recordset is the same, but the cached values are laid out by
    // column.
    void ColumnsChanged() {
        beginResetModel();
        cache_.clear();
        endResetModel();
    }
    const db::RecordsetPtr& Recordset() const { return recordset_; }
    int Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(columns[size_t(index.column())].alignment);
        if (role == Qt::BackgroundRole) {
            const QColor& fill = columns[size_t(index.column())].background;
            // An empty variant means no fill of its own, so the default background applies.
            return fill.isValid() ? QVariant(fill) : QVariant();
        }
        if (role != Qt::DisplayRole)
            return {};
        // For callers going through the model interface; the grid's delegate calls Text itself.
        return Text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Row headers, other roles and sections out of range get Qt's default answer.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= int(columns.size()))
            return QAbstractTableModel::headerData(section, orientation, role);
        const DataGridColumn& c = columns[size_t(section)];
        return c.caption.isEmpty() ? c.field : c.caption;
    }

    // The reference points into the cache, and reading another row may clear or rehash it: copy
    // the value before reading on.
    const QVariant& Value(int row, int column) const { return RowValues(row).values[size_t(column)]; }
    // A cell's text is made once while its row stays read: a repaint asks for it again and again.
    QString Text(int row, int column) const {
        CachedRow& cached = RowValues(row);
        // The optional tells a text not made yet from one that is empty, so empty cells are not
        // formatted again at each repaint.
        std::optional<QString>& text = cached.texts[size_t(column)];
        if (!text)
            text = TextOf(column, cached.values[size_t(column)]);
        return *text;
    }

private:
    void Count() {
        // Cached rows are keyed by position, and after a rebind or reload a position may hold
        // another record.
        cache_.clear();
        rows_ = 0;
        if (!recordset_)
            return;
        try {
            // A negative count is taken as 0, and an error leaves the 0 set above: the grid then
            // shows no rows.
            rows_ = std::max(0, int(recordset_->RecordCount()));
        } catch (const basic::Error& e) {
            qWarning() << "grid: rows not counted:" << e.what();
        }
    }
    struct CachedRow {
        std::vector<QVariant> values;
        std::vector<std::optional<QString>> texts;
    };
    QString TextOf(int column, const QVariant& v) const {
        // A cellText function replaces the formatting below entirely: it receives Null values as
        // well, and the column's format is not applied.
        if (cellText)
            return cellText(column, v);
        const QString& format = columns[size_t(column)].format;
        if (basic::IsNull(v))
            return {};
        try {
            return format.isEmpty() ? basic::CStr(v) : basic::Format(v, format);
        } catch (const basic::Error&) {
            // A value that does not suit the format still shows, as Qt's plain text.
            return v.toString();
        }
    }
    // The values of the bound fields of a row, read once while it stays in the cache; a field
    // that cannot be read shows empty.
    CachedRow& RowValues(int row) const {
        auto it = cache_.find(row);
        if (it != cache_.end())
            return *it;
        // The whole cache is dropped rather than its oldest rows: the 2049th distinct row empties
        // it and is then stored alone. Rows still on screen are read again when next asked for.
        if (cache_.size() >= kCachedRows)
            cache_.clear();
        CachedRow cached;
        // Sized before anything can fail, so that even an unreadable row has one entry per column
        // for Value and Text to index.
        cached.values.resize(columns.size());
        cached.texts.resize(columns.size());
        try {
            // The recordset needs no null test, as rows exist only when one is bound. An error
            // ends the loop: fields already read keep their values, the rest stay empty, and the
            // row is cached as it is, so it is not retried at each repaint.
            recordset_->SetOrderPosition(row);
            for (size_t c = 0; c < columns.size(); ++c)
                cached.values[c] = recordset_->Fields(columns[c].field).Value();
        } catch (const basic::Error& e) {
            qWarning() << "grid: row" << row << "unreadable:" << e.what();
        }
        return *cache_.insert(row, std::move(cached));
    }

    db::RecordsetPtr recordset_;
    int rows_ = 0;
    // Mutable because Qt reads cells through the const data(), which fills the cache.
    mutable QHash<int, CachedRow> cache_;
};

namespace {

// The cells are plain texts on a fill: drawn straight, clipped to the cell as the grid always
// showed them, rather than through the style's general item painting, which lays every text out
// once to place it and again to elide it and made a page of a wide list slow to show.
class DataGridDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast holds only while the view shows a DataGridModel directly; a proxy model in
        // between would break it.
        const auto* model = static_cast<const DataGridModel*>(index.model());
        const DataGridColumn& column = model->columns[size_t(index.column())];
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active)  ? QPalette::Active
                                                                                    : QPalette::Inactive;
        // The selection colour wins over the column's fill; a cell with neither keeps what the
        // view has already painted.
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        else if (column.background.isValid())
            painter->fillRect(option.rect, column.background);
        const QString text = model->Text(index.row(), index.column());
        if (text.isEmpty())
            return;
        constexpr int kMargin = 3;
        // A cell 100 pixels wide leaves 94 for its text.
        const QRect area = option.rect.adjusted(kMargin, 0, -kMargin, 0);
        // A text drawn into a rectangle is clipped to it.
        painter->save();
        // The painter is shared by the cells of one repaint, so the font and pen are put back
        // afterwards.
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area, int(column.alignment) | Qt::TextSingleLine, text);
        painter->restore();
    }
};

} // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new DataGridModel(this)) {
    KeyMap::InstallObserver();
    setModel(model_);
    setItemDelegate(new DataGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // One fixed height for all rows, so none has to be read to be measured: a 16-pixel font gives
    // rows of 20.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // setModel creates the selection model, so this must come after it; setting another model
    // later would lose the connection.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit RowColChange(); });
}

DataGrid::~DataGrid() = default;

void DataGrid::SetColumns(std::vector<DataGridColumn> columns) {
    model_->columns = std::move(columns);
    // The reset makes the header take the new column count, which ApplyColumns relies on. It also
    // drops the current row.
    model_->ColumnsChanged();
    ApplyColumns();
}

const std::vector<DataGridColumn>& DataGrid::Columns() const {
    return model_->columns;
}

void DataGrid::SetCellText(CellText text) {
    model_->cellText = std::move(text);
    model_->ColumnsChanged();
    ApplyColumns();
}

// Called after each model reset, since the header may have rebuilt its sections with default
// widths.
void DataGrid::ApplyColumns() {
    for (int c = 0; c < int(model_->columns.size()); ++c) {
        const DataGridColumn& column = model_->columns[size_t(c)];
        setColumnWidth(c, ToPixels(column.widthTwips));
        setColumnHidden(c, !column.visible);
    }
}

void DataGrid::SetRecordset(db::RecordsetPtr recordset) {
    model_->Bind(std::move(recordset));
    ApplyColumns();
    // The reset left no current row, so making the first one current raises RowColChange.
    if (model_->Rows() > 0)
        SetRow(0);
}

const db::RecordsetPtr& DataGrid::Recordset() const {
    return model_->Recordset();
}

void DataGrid::Refresh() {
    // Read before Reload, whose reset drops the current index. It is then clamped to the new
    // count: row 9 with 5 rows left becomes row 4, and -1 (none) becomes row 0.
    const int row = Row();
    model_->Reload();
    ApplyColumns();
    if (model_->Rows() > 0)
        SetRow(std::clamp(row, 0, model_->Rows() - 1));
}

int DataGrid::Rows() const {
    return model_->Rows();
}

int DataGrid::Row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataGrid::SetRow(int row) {
    // -1 is accepted and means no current row; other values outside the rows raise 380.
    if (row < -1 || row >= model_->Rows())
        basic::Raise(380);
    if (row == -1) {
        setCurrentIndex({});
        return;
    }
    int column = 0;
    // The current cell is put in the first visible column: with columns 0 and 1 hidden, column 2.
    while (column < int(model_->columns.size()) && isColumnHidden(column))
        ++column;
    // When all columns are hidden the search ends one past the last, and min brings it back. With
    // no columns the index is invalid and no row becomes current.
    const QModelIndex index = model_->index(row, std::min(column, std::max(0, model_->columnCount({}) - 1)));
    setCurrentIndex(index);
    scrollTo(index);
}

QVariant DataGrid::Value(int row, int column) const {
    // Checked here because the model indexes its columns and rows without testing them.
    if (row < 0 || row >= model_->Rows() || column < 0 || column >= int(model_->columns.size()))
        basic::Raise(380);
    return model_->Value(row, column);
}

// Gives the same cached text that the delegate paints, so it matches the screen.
QString DataGrid::Text(int row, int column) const {
    if (row < 0 || row >= model_->Rows() || column < 0 || column >= int(model_->columns.size()))
        basic::Raise(380);
    return model_->Text(row, column);
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    // The table's own key handling is handed over as a callback for DispatchKeyPress to run.
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) { QTableView::keyPressEvent(e); });
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // A double click on the empty area beside or below the cells raises nothing.
    if (indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}

} // namespace ui
