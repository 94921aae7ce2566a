#pragma once
#include "platform/db/Database.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"

#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace ui {
class ImageList;
class ListView;
class SheetControl;
class Timer;
} // namespace ui

// The discount manager: the company's monthly discounts of the supplier bases downloaded into
// data path 9, kept in the discount file "Remises.rem" of that folder. One base at a time: its
// data from the file's Header table, and one row per discount family whose current discount the
// user types. The file is shared with every user of the folder: the manager keeps no transaction
// open while it is shown (a long one would block the other users' writers), the typed discounts
// live in the sheet and "&Enregistrer" writes the rows changed since they were shown, each found
// again by its supplier and family, in one short transaction.
class RemisesManager : public QDialog {
    Q_OBJECT

public:
    explicit RemisesManager(QWidget* parent = nullptr);
    ~RemisesManager() override;

    // The window shown modally; it closes itself at its first tick when the file cannot be used.
    static void Show(QWidget* owner);

    void Form_Load();
    void Timer1_Timer();
    // Shows the base of the list's selected row (asking first to save the changes of the one shown).
    void ShowSelectedBase();
    void Command1_Click(); // "&Enregistrer"
    void Command2_Click(); // "&Quitter"
    void Command3_Click(); // "&Copier la sélection"
    void Command4_Click(); // "C&oller"
    void Command5_Click(); // "&Effacer la sélection"
    void Command6_Click(); // "&Imprimer"
    void Command7_Click(); // "&Voir produits" / "&Remises seules"

    bool DiscountReadOnly() const { return DiscountReadOnly_; }
    bool DiscountLoaded() const { return DiscountLoaded_; }
    bool ShowProducts() const { return ShowProducts_; }
    const QString& CurrentSupplierCode() const { return CurrentSupplierCode_; }

    ui::ListView* ListView1 = nullptr;
    std::array<ui::SheetControl*, 2> F1Book1{}; // 0 the discounts, 1 the base's data
    QLabel* Label1 = nullptr;
    QFrame* SSFrame1 = nullptr;
    QFrame* SSFrame3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    ui::Timer* Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool OpenDiscountFile();
    void FillBaseList();
    void FillDataSheet();
    void FillDiscountSheet();
    bool SaveDiscounts();
    void CloseFile();
    void DiscountSheet_KeyDown(int& keyCode, int shift);
    void DiscountSheet_KeyPress(int& keyAscii);
    void SheetFocus(int index);

    db::WorkspacePtr DiscountWorkspace_;
    db::DatabasePtr DiscountDatabase_;
    db::RecordsetPtr HeaderTable_;
    db::RecordsetPtr DiscountTable_;
    std::unique_ptr<ui::ImageList> ImageList1_;
    bool DiscountReadOnly_ = false;
    bool DiscountLoaded_ = false;
    bool DiscountLoadFailed_ = false;
    bool ShowProducts_ = false;
    bool EditKeyLock_ = false;
    bool FirstResizeDone_ = false;
    QString CurrentSupplierCode_;
    QString FilePath_;
    // The text of column 3 of each discount row as it was shown: a save writes the rows whose
    // text changed since.
    std::vector<QString> shownDiscounts_;
};
