#pragma once
#include "quotewin/options/OptionFormArea.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QToolButton;
class QWidget;
struct QuotationParameters;

// The pages "&Arrondis" and "Met&hode" of the options dialog: the evaluation method and the
// roundings of quantities and selling prices, their controls and the choices they keep
// consistent, loaded from the current quotation and stored into it by the dialog's Ok.
class OptionFormRounding : public OptionFormArea {
public:
    explicit OptionFormRounding(OptionForm& form) : OptionFormArea(form) {}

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

    // Keeps the choices of both pages consistent with the method, the roundings and the automatic
    // adjustment: what may be chosen, the decimals offered and the samples.
    void UpdateRoundingChoices();
    // Fills both pages, loaded from the current quotation (disabled without one).
    void BuildRoundingTabs();
    // Ok's writes of these pages: steps 7, 8, 10, 12, 14 and 18.
    void ApplyRoundingChoices(QuotationParameters& p) const;

private:
    void BuildMethodTexts(QWidget* billFrame, QWidget* minuteFrame, QWidget* methodPage);
    void ConnectRoundingChoices();
    void LoadRoundingChoices(QuotationParameters& p);
    void QuantityRoundingClicked(bool bill, int index);
    // Gives a sample its alignment (0 left, 1 right, 2 centred) and frames its picture.
    void AlignSample(bool quantities, int alignment);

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
