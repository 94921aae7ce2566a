#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class QTimer;

namespace ui {
class SheetControl;
}

// The rights editor of the data folder in use: one row per network user, five rights each. Users
// without the right on the rights file (and who are not ADMIN) only look. The file is replaced
// whole by "&Enregistrer".
class DatabasesRights : public QDialog {
    Q_OBJECT

public:
    explicit DatabasesRights(QWidget* parent = nullptr);

    static constexpr int kFirstUserRow = 6;
    static constexpr int kLastUserRow = 100;

    ui::SheetControl* F1Book1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Enregistrer"
    QPushButton* Command2 = nullptr; // "&Quitter"
    QTimer* Timer1 = nullptr;

    bool ViewOnly() const { return viewOnly_; }
    QString Cell(int row, int col) const;

    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();
    void F1Book1_KeyDown(int& keyCode, int shift);
    void F1Book1_DblClick(int row, int col);
    void F1Book1_SelChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void SetCell(int row, int col, const QString& text);
    void NextRight(int row, int col);
    void Lock(int row1, int col1, int row2, int col2, bool locked);
    QString Folder() const;

    bool loaded_ = false;
    bool viewOnly_ = false;
};
