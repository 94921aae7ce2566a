#pragma once
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
struct QuotationParameters;

// The quotation options dialog ("Options"): its tabs in their order, opened on the tab that
// DialogNumber10 names. Of the tabs' controls only those of "&Arrondis" and "Met&hode" are there:
// Ok stores their choices into the current quotation; Cancel and Escape change nothing. Opened with
// "ROUNDEDONLY" in DialogText8 (the report generator asked for the rounding options) only those two
// tabs are enabled, "&Arrondis" shown, and Ok answers "VALIDATED".
class OptionForm : public QDialog {
    Q_OBJECT

public:
    explicit OptionForm(QWidget* parent = nullptr);

    QTabWidget* SSTab1 = nullptr;
    QPushButton* Command1 = nullptr; // Ok
    QPushButton* Command2 = nullptr; // Cancel

    // The tab index of each page (hidden tabs 8 and 10 included): its caption, "" when hidden.
    static QString TabCaption(int tab);
    static constexpr int TabCount = 12;
    static constexpr int RoundingTab = 3;
    static constexpr int MethodTab = 11;

    // --- "&Arrondis" and "Met&hode" (OptionForm_Rounding.cpp)
    std::array<QRadioButton*, 2> Option4{};
    std::array<QRadioButton*, 7> QteBord{};
    std::array<QRadioButton*, 10> Rounded{};
    std::array<QRadioButton*, 7> QteMin{};
    std::array<QRadioButton*, 5> RoundedMinute{};
    QCheckBox* Check5 = nullptr;
    QComboBox* ShowDecQty = nullptr;
    QComboBox* ShowDecPrice = nullptr;
    bool RoundedOnly = false;

private:
    void BuildRoundingTabs();
    void LoadRoundingChoices(QuotationParameters& p);
    void ApplyRoundingChoices(QuotationParameters& p) const;
    void Ok();
};
