#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// The task-sharing dialog: lists the owners of the current quotation's tasks and, for the owner
// chosen, makes a copy of the quotation for that user or takes back the build-up lines of the
// user's tasks from such a copy (the work itself is TaskSharing's).
class Sharing : public QDialog {
    Q_OBJECT

public:
    explicit Sharing(QWidget* parent = nullptr);

    void Form_Load();
    void Timer1_Timer();
    void List1_Click();
    void SSCheck1_Click();
    // 1 generates a copy for the chosen owner, 0 merges that owner's copy.
    void Command2_Click(int index);
    void Command3_Click();

    QString ChosenOwner() const;

    QGroupBox* UsersFrame;
    QListWidget* List1;
    QGroupBox* FilesFrame;
    std::array<QPushButton*, 2> Command2{};
    QCheckBox* SSCheck1;
    QPushButton* Command3;
    QGroupBox* SSFrame2;
    QLabel* Label1;
    QTimer* Timer1;

    bool Loaded = false;
    bool SavedHere = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ShowProgress(bool shown);
    // The progress line of the work under way.
    void ShowWork(const QString& text);
    bool SaveFirst(const QString& question, int buttons);
    void Generate();
    void Merge();
    bool loadDone_ = false;
};

namespace ForMainOnly {

// Shows the dialog modally, then gives the focus back to the quotation window.
void ShowSharing();

// The quotation window's save command; the main window sets it. Unset, the dialog saves through
// SaveQuotation.
inline std::function<void()> SharingSaveCommand;
// Shows or hides the sharing columns of the bill sheet after the check box; unset, nothing.
inline std::function<void()> ShowShareAndSimColumns;

} // namespace ForMainOnly
