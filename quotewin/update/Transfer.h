#pragma once
#include "platform/ui/controls/ImageList.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
namespace ui {
class ListView;
}

// "Actualiser le devis": the bases whose articles an update of the whole quotation brings up to
// date, the fields that recognise an article, the identifying fields that may be copied back and
// the fields to update. Its only answer is Update.TMP of the temporary folder, written on
// "&Actualiser": seventeen "Y"/"N" lines, then one chosen base per line. Under automatic
// modifications (DialogText4 "MODIFAUTO") it chooses every local base and confirms by itself.
class Transfer : public QDialog {
    Q_OBJECT
public:
    explicit Transfer(QWidget* parent = nullptr);

    // One row of the lists: its text, then the columns "Plus récent", "Path", "FullFileName" and
    // "NumericDate", and its icon (1 local, 2 Internet, 3 Intranet).
    struct Row {
        QString text, newest, path, fullFileName, numericDate;
        int icon = 1;
    };
    // The rows the ten data paths give: local bases, then the web families on their newest issue.
    static std::vector<Row> ListBases(const std::array<QString, 11>& dataPaths);
    static QString ChoicesPath();

    ui::ListView* ListView1 = nullptr; // available
    ui::ListView* ListView2 = nullptr; // chosen
    // 0 add, 1 remove, 2 all local, 3 remove all, 4 "&Actualiser", 5 "&A&nnuler", 6 all Internet,
    // 7 all Intranet.
    std::array<QPushButton*, 8> Command1{};
    // The recognition boxes and, on the same rows, the identifying fields copied back.
    std::array<QCheckBox*, 5> Recognise{}; // SSDesigID, SSReferID, SSFamiID, SSFournID, SSChampID
    std::array<QCheckBox*, 5> CopyBack{};  // SSDesigUPG ... SSChampUPG
    std::array<QCheckBox*, 7> SSCheck1{};
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Timer4 = nullptr;

    void FillDatabaseList();
    void MsgUPGWarning();
    void Command1_Click(int index);
    void Recognise_Click(int index);
    void CopyBack_Click(int index);
    void SSCheck1_Click(int index);
    void Timer1_Timer();

private:
    void MoveRows(ui::ListView& from, ui::ListView& to, const QList<int>& rows);
    void AddRow(ui::ListView& list, const Row& row);
    void WriteChoices();
    void ListFocus(ui::ListView& list, bool in);

    ui::ImageList icons_;
    bool warningAccepted_ = false;
};
