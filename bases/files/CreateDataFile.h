#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The name of a new article base (standard, forced prices or virtual) or group base in the data
// folder in use, created here after the rights and an existing file are checked. Request in
// DialogText7 ("ART" for an article base, anything else for a group base); answer in DialogText7
// (the created file's name with its extension, "" when nothing was created) and DialogNumber10
// (the number of its folder, 0 when nothing was created).
class CreateDataFile : public QDialog {
    Q_OBJECT

public:
    explicit CreateDataFile(QWidget* parent = nullptr);

    static constexpr int kMaxNameLength = 32;

    QLabel* Label = nullptr;
    QLineEdit* GetFileName = nullptr;
    QLineEdit* Text = nullptr;     // the folder line, locked
    QCheckBox* SSCheck1 = nullptr; // forced prices
    QCheckBox* SSCheck2 = nullptr; // virtual base
    // "&Valider", "&Annuler", "&Changer le chemin".
    std::array<QPushButton*, 3> Button{};

    bool ForGroups() const { return groups_; }

    void Button_Click(int index);
    void SSCheck2_Click();

private:
    void ShowFolderLine();
    void Validate();

    bool groups_ = false;
};

namespace ForMainOnly {

// Shows CreateDataFile for a group base or an article base: the created file's name and folder
// number, or `cancelled` when nothing was created.
void AskNewDataFile(bool forGroups, bool& cancelled, QString& fileName, int& pathNumber);

} // namespace ForMainOnly
