#pragma once
#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRect;
class QRadioButton;
class QTabWidget;
class QToolButton;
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
    QLabel* Label7 = nullptr;  // "Quantités"
    QLabel* Label53 = nullptr; // "Prix de vente"
    QLabel* Label54 = nullptr; // price sample
    QLabel* Label56 = nullptr; // quantity sample
    // The alignment pictures (left, centred, right) of quantities and prices; the chosen one is framed.
    std::array<QToolButton*, 3> Image1{};
    std::array<QToolButton*, 3> Image2{};
    // The texts of each method: the red method names of the two frames and the explanations.
    QLabel* Label11 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label41 = nullptr;
    std::array<QLabel*, 6> Label45{};
    QLabel* Label34 = nullptr;
    QLabel* Label64 = nullptr;
    QLabel* Label65 = nullptr;
    bool RoundedOnly = false;

    // The page of a tab, inside the scroll area the tab holds.
    QWidget* Page(int tab) const;
    // Sizes the dialog to show its largest page whole, within `available` (a screen's available
    // geometry, room left for the window's frame); a page taller or wider than that scrolls.
    void FitToScreen(const QRect& available);

    void setVisible(bool visible) override;

    // Keeps the choices of both tabs consistent with the method, the roundings and the automatic
    // adjustment: what may be chosen, the decimals offered and the samples.
    void UpdateRoundingChoices();

private:
    void BuildRoundingTabs();
    void BuildMethodTexts(QWidget* billFrame, QWidget* minuteFrame, QWidget* methodPage);
    void ConnectRoundingChoices();
    void LoadRoundingChoices(QuotationParameters& p);
    void ApplyRoundingChoices(QuotationParameters& p) const;
    void QuantityRoundingClicked(bool bill, int index);
    // Gives a sample its alignment (0 left, 1 right, 2 centred) and frames its picture.
    void AlignSample(bool quantities, int alignment);
    void Ok();

    bool Fitted = false;
    bool EventsArmed = false;
    bool ChoicesBusy = false;
    bool FromDecimalList = false;
    bool BillCoarserConfirmed = false;
    bool MinuteCoarserConfirmed = false;
    int16_t WorkingQtyCount = 0;
    int16_t WorkingPriceCount = 0;
    int PreviousQteBord = -1;
    int PreviousQteMin = -1;
    int QuantityAlignment = 1;
    int PriceAlignment = 1;
};
