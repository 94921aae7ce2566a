#pragma once
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// The list of report profiles shown by the load-profile command: the last personal profiles
// used, or the generic ones of the program folder, and the commands to load another file or to
// purge the list. The answer is left in DialogText1: a path, ":LOADPROFIL", ":CLEARPROFIL" or
// an empty text.
class EmulateListBox : public QDialog {
    Q_OBJECT
public:
    explicit EmulateListBox(QWidget* reportWindow = nullptr);

    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    // The full path of each entry of List1, in its order.
    QStringList ProfilePaths;
    // The list's height, in twips, as the layout gives it.
    int ListHeightTwips = 0;

    void ListPersonalProfiles();
    void ListGenericProfiles();
    // A folder as the list shows it: three dots and its last 20 characters above 23, proper case.
    static QString ShownFolder(const QString& folder);
    static int ListHeightFor(int entries);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Answer(const QString& text);
    void AddEntry(const QString& name, const QString& folder, const QString& path);
    void ArrangeList();
};
