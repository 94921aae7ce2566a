#pragma once
#include <QDialog>

class QListWidget;
namespace ui {
class CommandButton;
class Timer;
} // namespace ui

// "Supprimer un signet...": the bookmarks of the current quotation window, by their labels. One
// or all of them are emptied, then the window packs its slots and refills its bookmark tool. The
// list is built on the first tick of the timer, the buttons disabled until then; a quotation
// without bookmarks says so and the dialog closes.
class RemoveBookmark : public QDialog {
    Q_OBJECT
public:
    explicit RemoveBookmark(QWidget* parent = nullptr);

    QListWidget* List1 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;
    ui::CommandButton* Command3 = nullptr;
    ui::Timer* Timer1 = nullptr;

    void Timer1_Timer();
    // The selected bookmark, every bookmark, nothing.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    void EmptySlotsAndClose(int first, int last);
};
