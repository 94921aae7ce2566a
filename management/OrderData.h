#pragma once
#include "platform/db/Database.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

namespace ui {
class CommandButton;
class ComboBox;
class DataGrid;
class Frame3D;
class Label;
class Timer;
} // namespace ui

// "Informations triées / Nomenclatures...": the sorted bill of materials of the quotation files
// the chooser hands it. Its timer builds ZXINDEX.TMP once (management/SortDatabase) while the
// progress frame shows the file at work; then the lines are browsed in a read-only grid in one of
// eight orders, line by line or summed by the first key, and handed to the grouped printout.
class OrderData : public QDialog {
    Q_OBJECT

public:
    // `files` are copied at once: the build never reads the chooser's list again.
    explicit OrderData(const QStringList& files, QWidget* parent = nullptr);
    ~OrderData() override;

    ui::Timer* Timer1 = nullptr;
    db::RecordsetPtr Data1;
    ui::DataGrid* TDBGrid1 = nullptr;
    ui::ComboBox* Combo = nullptr;
    // Indexes 1 "&Terminer", 2 grouping, 4 "&Détailler tout", 5 "&Imprimer".
    std::array<ui::CommandButton*, 6> Button{};
    ui::Frame3D* SSFrame1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;

    bool BuildFinished = false;
    bool DetailShown = true;
    // The grid column of each key field, by field number (2, 3, 19, 20, 21).
    std::array<int, 22> KeyColumnPositions{};
    db::DatabasePtr SortDatabase;
    db::RecordsetPtr DetailRecordset;
    db::RecordsetPtr DetailCursor;
    db::RecordsetPtr FirstLevelRecordset;
    // The file names of the build, for the printout's title.
    QString Recap;

    void Timer1_Timer();
    void SizeColumns();
    void GroupLevelOne();
    void Combo_Click();
    void Button_Click(int index);

    // One row of the sort choice table: the index, the caption of the grouping button and the
    // grid columns of Description, Reference, Supplier, Familly and UserDefinedField.
    struct SortChoice {
        QString index;
        QString groupCaption;
        std::array<int, 5> keyColumns;
    };
    static SortChoice SortChoiceOf(int position, const QString& column21Caption);
    // The text a cell of grid column `column` shows for its stored value.
    static QString CellText(int column, const QVariant& value);
    // The caption of build-up column 21 and the main currency code of the active quotation window
    // (from the first file without one).
    QString Column21Caption() const { return column21_; }
    QString MasterMoney() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OpenSortDatabase();
    // Shows the rows of `table` in the order of its index `index`.
    void BindGrid(const QString& table, const QString& index);
    void EnterBrowsing();
    void CloseTables();
    void FocusGrid();

    QStringList files_;
    QString column21_;
    QString firstMoney_;
    bool building_ = false;
};
