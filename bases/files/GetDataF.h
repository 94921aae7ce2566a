#pragma once
#include "platform/ui/controls/ImageList.h"

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace ui {
class ComboBox;
class ListView;
} // namespace ui

// The one chooser of article, virtual and group bases: the bases of the data folder in use,
// filtered by kind (BaseKindFilter), with the issue month of downloaded bases, moving from folder
// to folder, and the upkeep of the folder's bases (create, rename, destroy one or every obsolete
// issue, the supplier's description, the rights). It answers in DialogText1 (file name),
// DialogText2 (its folder, ending with "\") and DialogText3 (the folder's number on two digits);
// a cancel leaves DialogText1 and DialogText2 empty. DialogText9, when given as "NN - name",
// opens folder NN with that base, or another issue of its family, selected.
class GetDataF : public QDialog {
    Q_OBJECT

public:
    explicit GetDataF(QWidget* parent = nullptr);

    // Shows the chooser modally over `owner`; true when the user picked a base (the answer is
    // then in DialogText1-3), false on cancel. DialogText9 is emptied afterwards.
    static bool Choose(QWidget* owner);

    // The filter codes in the order of the combo box and of the header button's cycle.
    static const QStringList& FilterCodes();
    // The placeholder name a new base of this extension (".zxb", ".vdb", ".grp") takes.
    static QString PlaceholderName(const QString& lowerExtension);
    // The folder whose bases the chooser hands back: the last one that passed the write test in
    // this run ("" before any did).
    static QString RecordedFolder();
    // Forgets the recorded folder, as at the start of a run.
    static void ForgetRecordedFolder();

    // Icons of the rows.
    enum Icon { IconArticles = 1, IconInternet = 2, IconIntranet = 3, IconVirtual = 4, IconGroups = 5 };

    ui::ListView* ListView1 = nullptr;
    ui::ComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr; // the header button, above the list
    // "&Ouvrir", "&Chemin...", "&Annuler", "&Nouveau", "&Info", "&Détruire".
    std::array<QPushButton*, 6> Button{};
    QPushButton* Command2 = nullptr;        // "D&roits"
    QLabel* Label1 = nullptr;               // "03  D:\Bases\"
    QLabel* Label2 = nullptr;               // the folder's kind
    std::array<QLabel*, 3> Image1{};        // local, internet, intranet
    std::array<QToolButton*, 2> Picture1{}; // previous, next folder
    QTimer* Timer1 = nullptr;

    QString Filter() const { return filter_; }
    bool ObsoleteSelection() const { return obsolete_; }

    void Timer1_Timer();
    void FillBaseList();
    void Button_Click(int index);
    void Command1_Click();
    void Combo1_Click();
    void Command2_Click();
    // Moves to the next folder (or the previous one) that passes the write test.
    void StepFolder(bool next);
    void CreateNewBase();
    void DestroyBases(const QString& fullPath);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Form_Load();
    void ApplyFilter(const QString& code);
    void ShowFolder();
    void EnableButtons(bool on);
    void EnterObsoleteState(bool on);
    void DestroySelected();
    void BeforeLabelEdit(int& cancel);
    void AfterLabelEdit(int& cancel, QString& newText);
    void ListKeyDown(int& keyCode, int shift);
    void Open();
    void ChangeFolder();
    int InUse() const;
    QString FolderInUse() const;
    QString SelectedFileName() const;

    ui::ImageList icons_;
    QString filter_;
    QString preselect_;
    QString oldFileName_;
    QString oldDisplay_;
    bool loaded_ = false;
    bool obsolete_ = false;
};
