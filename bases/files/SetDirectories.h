#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QPushButton;
class QTimer;

namespace ui {
class DirListBox;
class DriveListBox;
class ListView;
} // namespace ui

// The table of the ten numbered data folders: picks the folder in use, redefines a folder through
// the drive list and folder tree (browse mode), or clears it. Every redefinition and clearing is
// saved at once; a double click only changes the folder in use in memory (the caller saves).
class SetDirectories : public QDialog {
    Q_OBJECT

public:
    explicit SetDirectories(QWidget* parent = nullptr);

    // The placeholder of a cleared folder: it names no real folder.
    static QString UndefinedFolder();
    // "03 - D:\Bases\".
    static QString DisplayForm(int number, const QString& folder);

    ui::ListView* ListView1 = nullptr;
    ui::DriveListBox* Drive = nullptr;
    ui::DirListBox* Dir = nullptr;
    // "&Valider", "&Redéfinir le chemin", "&Annuler", "&Détruire le chemin".
    std::array<QPushButton*, 4> Button{};
    QTimer* Timer1 = nullptr;

    bool BrowseMode() const { return browse_; }

    void Button_Click(int index);
    void ListView1_DblClick();
    void Drive_Change();
    void Timer1_Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    int SelectedNumber() const;
    void ShowList();
    void RewriteRow(int number);

    bool loaded_ = false;
    bool browse_ = false;
    QString savedDrive_;
    QString savedFolder_;
};
