#pragma once
#include "exchange/RequestLanguage.h"

#include <QDialog>
#include <array>
#include <memory>

class ListArtMatrix;
class Poste;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The automatic-modification window: the user writes, loads, saves and runs request lists over a
// branch of the open quotation or over article bases, in one of five modes that its opener states
// through the dialog exchange numbers. A request panel (writing) and a progress panel (running)
// share the place under the scope strip. Validation, running and the request file are the
// language's, the interpreter's and the file's; the window holds the texts, the lists and the
// progress.
class ModifAuto : public QDialog {
    Q_OBJECT

public:
    explicit ModifAuto(QWidget* parent = nullptr);
    ~ModifAuto() override;

    // The openers of the program: the quotation window's data and calculation menus, the article
    // window and its calculation sheet window. Set once by the program.
    static void Install();
    static void Uninstall();
    // Shown modally, centred on the screen, owned by `owner`.
    static void ShowCentred(QWidget* owner);

    RequestLanguage::Mode RunMode() const { return mode_; }

    // --- Controls, by their names in the window.
    QPlainTextEdit* Text1 = nullptr;
    std::array<QPushButton*, 9> Button{}; // no Button(4)
    QWidget* SSFrame1 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QListWidget* ConditionsList = nullptr;
    QListWidget* FieldsList = nullptr;
    QListWidget* VerbsList = nullptr;
    std::array<QPushButton*, 6> Opers{};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QWidget* SSFrame3 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* CommonTask = nullptr;
    std::array<QLabel*, 21> Label8{};
    std::array<QLabel*, 21> Label4{};
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command1 = nullptr;

    void DisableButtons();
    void EnableButtons();
    void Button_Click(int index);
    void Opers_Click(int index);
    void Command1_Click();
    // Validates the request list and runs it over the scope; for a base mode, over the base open
    // for the run.
    void RunRequests();
    void LoadRequests();
    void SaveRequests();

    // The scope definition (a task index) of the quotation modes.
    const QString& ScopeDefinition() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Run;
    void BuildControls();
    void ShowList(QListWidget* list);
    void CloseList(QListWidget* list, bool insert);
    void Insert(const QString& text);
    void ChooseScope();
    void RunOverBases();
    void ShowProgressPanel(bool shown);
    bool AnswerFault(const RequestLanguage::ValidationResult& result);
    void RefreshAll();
    bool Running() const;

    RequestLanguage::Mode mode_ = RequestLanguage::Mode::QuotationRequests;
    bool quotationCatalogue_ = true;
    std::unique_ptr<Run> run_;
};
