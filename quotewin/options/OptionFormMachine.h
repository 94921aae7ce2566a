#pragma once
#include "quotewin/options/OptionFormArea.h"

#include <QString>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The pages "&Mises à jour" and "Répertoires" of the options dialog: the machine-wide update
// policy, kept in the registry, and the folders proposed by default, kept in the settings file.
// They are the only pages open without a quotation.
class OptionFormMachine : public OptionFormArea {
public:
    explicit OptionFormMachine(OptionForm& form) : OptionFormArea(form) {}

    std::array<QRadioButton*, 3> Option2{}; // DISPLAY 0, 1, 2
    std::array<QRadioButton*, 2> Option3{}; // ALLOW 0, 1
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    std::array<QLineEdit*, 3> Text2{};
    std::array<QPushButton*, 3> Command5{};
    // Whether the user may change the machine-wide options; the administrator test of the system
    // unless a test puts another in its place.
    static inline bool (*UserMayChangeMachineOptions)() = nullptr;
    // Whether files can be made in the folder (a Windows path): one file of a name no other has,
    // created and removed.
    static bool FolderAcceptsFiles(const QString& folder);

    void BuildMachineTabs();
    // Step 34 and 36 of Ok; the folders are checked first, before any other step, so that a
    // refused folder leaves the dialog open with nothing applied.
    bool CheckTypedFolders();
    void ApplyUpdatePolicy();
    void ApplyFolders();

private:
    void ChooseFolder(int box);
    bool MayChangeMachineOptions() const;
};
