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

namespace ui {

namespace {

// Rows kept read between two moves of the recordset: a screenful and the rows scrolled past.
constexpr int kCachedRows = 2048;

} // namespace

class DataGridModel final : public QAbstractTableModel {
public:
    explicit DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    std::vector<DataGridColumn> columns;
    DataGrid::CellText cellText;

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
            return fill.isValid() ? QVariant(fill) : QVariant();
        }
        if (role != Qt::DisplayRole)
            return {};
        return Text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= int(columns.size()))
            return QAbstractTableModel::headerData(section, orientation, role);
        const DataGridColumn& c = columns[size_t(section)];
        return c.caption.isEmpty() ? c.field : c.caption;
    }

    const QVariant& Value(int row, int column) const {
        const std::vector<QVariant>& values = RowValues(row);
        return values[size_t(column)];
    }
    QString Text(int row, int column) const {
        const QVariant& v = Value(row, column);
        if (cellText)
            return cellText(column, v);
        const QString& format = columns[size_t(column)].format;
        if (basic::IsNull(v))
            return {};
        try {
            return format.isEmpty() ? basic::CStr(v) : basic::Format(v, format);
        } catch (const basic::Error&) {
            return v.toString();
        }
    }

private:
    void Count() {
        cache_.clear();
        rows_ = 0;
        if (!recordset_)
            return;
        try {
            rows_ = std::max(0, int(recordset_->RecordCount()));
        } catch (const basic::Error& e) {
            qWarning() << "grid: rows not counted:" << e.what();
        }
    }
    // The values of the bound fields of a row, read once while it stays in the cache; a field
    // that cannot be read shows empty.
    const std::vector<QVariant>& RowValues(int row) const {
        auto it = cache_.constFind(row);
        if (it != cache_.constEnd())
            return *it;
        if (cache_.size() >= kCachedRows)
            cache_.clear();
        std::vector<QVariant> values(columns.size());
        try {
            recordset_->SetOrderPosition(row);
            for (size_t c = 0; c < columns.size(); ++c)
                values[c] = recordset_->Fields(columns[c].field).Value();
        } catch (const basic::Error& e) {
            qWarning() << "grid: row" << row << "unreadable:" << e.what();
        }
        return *cache_.insert(row, std::move(values));
    }

    db::RecordsetPtr recordset_;
    int rows_ = 0;
    mutable QHash<int, std::vector<QVariant>> cache_;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new DataGridModel(this)) {
    KeyMap::InstallObserver();
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit RowColChange(); });
}

DataGrid::~DataGrid() = default;

void DataGrid::SetColumns(std::vector<DataGridColumn> columns) {
    model_->columns = std::move(columns);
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
    if (model_->Rows() > 0)
        SetRow(0);
}

const db::RecordsetPtr& DataGrid::Recordset() const {
    return model_->Recordset();
}

void DataGrid::Refresh() {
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
    if (row < -1 || row >= model_->Rows())
        basic::Raise(380);
    if (row == -1) {
        setCurrentIndex({});
        return;
    }
    int column = 0;
    while (column < int(model_->columns.size()) && isColumnHidden(column))
        ++column;
    const QModelIndex index = model_->index(row, std::min(column, std::max(0, model_->columnCount({}) - 1)));
    setCurrentIndex(index);
    scrollTo(index);
}

QVariant DataGrid::Value(int row, int column) const {
    if (row < 0 || row >= model_->Rows() || column < 0 || column >= int(model_->columns.size()))
        basic::Raise(380);
    return model_->Value(row, column);
}

QString DataGrid::Text(int row, int column) const {
    if (row < 0 || row >= model_->Rows() || column < 0 || column >= int(model_->columns.size()))
        basic::Raise(380);
    return model_->Text(row, column);
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) { QTableView::keyPressEvent(e); });
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}

} // namespace ui
