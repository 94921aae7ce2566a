// The tabs "&Arrondis" and "Met&hode" of the options dialog: the evaluation method and the
// roundings of quantities and selling prices, loaded from the current quotation and stored into it
// by Ok.
#include "quotewin/options/OptionForm.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The captions are French UTF-8 literals, so fromUtf8 is needed to keep their accents before they
// are looked up for translation.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Puts one radio button per caption into buttons[first], buttons[first + 1] and so on, and names
// each by its index, as in Rounded1. Having the same box as parent makes the buttons exclusive,
// even across two calls on one box. The box must come from Frame, which gives it the vertical
// layout cast below, and first plus the number of captions may not exceed N, as the index is not
// checked.
template <size_t N>
void AddChoices(QGroupBox* box, std::array<QRadioButton*, N>& buttons, const char* name,
                std::initializer_list<const char*> captions, size_t first = 0) {
    auto* layout = qobject_cast<QVBoxLayout*>(box->layout());
    size_t i = first;
    for (const char* caption : captions) {
        buttons[i] = new QRadioButton(T(caption), box);
        buttons[i]->setObjectName(QString::fromLatin1(name) + QString::number(i));
        layout->addWidget(buttons[i]);
        ++i;
    }
}

QGroupBox* Frame(const char* caption, QWidget* page) {
    auto* box = new QGroupBox(T(caption), page);
    new QVBoxLayout(box);
    page->layout()->addWidget(box);
    return box;
}

// Returns the array index of the checked button at or after first, not its position among the
// visible ones, or -1 when none is checked. Null slots are skipped.
template <size_t N> int Selected(const std::array<QRadioButton*, N>& buttons, size_t first = 0) {
    for (size_t i = first; i < N; ++i)
        if (buttons[i] && buttons[i]->isChecked())
            return int(i);
    return -1;
}

// Bill quantity rounding codes of QteBord(0) to (6).
constexpr int BillQuantityCodes[7] = {0, 1, 2, 4, 5, 6, 7};

// The stored number is the decimals plus one: "0" to "5" give 1 to 6. Other text, "6" included,
// gives 7.
int16_t DecimalsFromList(const QComboBox* list) {
    const QString text = list->currentText();
    bool ok = false;
    const int n = text.toInt(&ok);
    return int16_t(ok && n >= 0 && n <= 5 ? n + 1 : 7);
}

// Reverses DecimalsFromList: a stored 3 looks for the text "2". When the list has no such entry,
// the first one is selected.
void SelectDecimals(QComboBox* list, int16_t stored) {
    const int index = list->findText(QString::number(stored - 1));
    list->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

void OptionForm::BuildRoundingTabs() {
    QWidget* rounding = SSTab1->widget(RoundingTab);
    new QVBoxLayout(rounding);
    QGroupBox* bill = Frame("Arrondi des prix de vente et des quantités dans le bordereau", rounding);
    AddChoices(bill, QteBord, "QteBord",
               {"Quantité au centième", "Quantité au dixième", "Quantité à l'unité", "Quantité au millième",
                "Quantité au dix millième", "Quantité au cent millième", "Quantité au millionième"});
    QGroupBox* billPrices = Frame("", rounding);
    AddChoices(billPrices, Rounded, "Rounded", {"Pas d'arrondi"});
    // This hidden button fills slot 0, so that the index of each visible price button, 1 to 9, is
    // itself the value kept in ArrondiWord.
    Rounded[0]->setVisible(false);
    AddChoices(billPrices, Rounded, "Rounded",
               {"PV au centième", "PV au dixième", "PV à l'unité", "PV à la dizaine", "PV à la centaine",
                "PV au millier", "PV à la dizaine de milliers", "PV à la centaine de milliers", "PV au million"},
               1);
    QGroupBox* minutes = Frame("Arrondi des prix de vente et des quantités dans les minutes et le bordereau", rounding);
    AddChoices(minutes, QteMin, "QteMin",
               {"Qté au millième", "Qté au centième", "Qté au dixième", "Qté à l'unité", "Qté au dix millième",
                "Qté au cent millième", "Qté au milionième"});
    QGroupBox* minutePrices = Frame("", rounding);
    AddChoices(minutePrices, RoundedMinute, "RoundedMinute",
               {"PV au centième", "PV au dixième", "PV à l'unité (€ ,F,$, £...)", "PV à la dizaine",
                "PV à la centaine"});
    QGroupBox* decimals = Frame("Alignement et ajustement du nombre de décimales dans le bordereau", rounding);
    decimals->layout()->addWidget(new QLabel(T("Quantités"), decimals));
    ShowDecQty = new QComboBox(decimals);
    ShowDecQty->setObjectName(QStringLiteral("ShowDecQty"));
    for (int i = 0; i <= 6; ++i)
        ShowDecQty->addItem(QString::number(i));
    decimals->layout()->addWidget(ShowDecQty);
    decimals->layout()->addWidget(new QLabel(T("Prix de vente"), decimals));
    ShowDecPrice = new QComboBox(decimals);
    ShowDecPrice->setObjectName(QStringLiteral("ShowDecPrice"));
    for (int i = 0; i <= 2; ++i)
        ShowDecPrice->addItem(QString::number(i));
    decimals->layout()->addWidget(ShowDecPrice);
    Check5 = new QCheckBox(T("Ajustement automatique"), decimals);
    Check5->setObjectName(QStringLiteral("Check5"));
    decimals->layout()->addWidget(Check5);

    QWidget* method = SSTab1->widget(MethodTab);
    new QVBoxLayout(method);
    QGroupBox* evaluation = Frame("Méthode d'évaluation...", method);
    AddChoices(evaluation, Option4, "Option4", {"Devis orienté bordereau", "Devis orienté minutes"});

    // Loading has to come last, since it checks buttons and selects list entries created above.
    // Without a quotation there is nothing to load and the rounding page is disabled.
    if (QuotationSettingsLink* link = CurrentQuotationSettings())
        LoadRoundingChoices(link->Parameters());
    else
        SSTab1->widget(RoundingTab)->setEnabled(false);
}

void OptionForm::LoadRoundingChoices(QuotationParameters& p) {
    const int bill = p.RoundedQtyInBordereau;
    // The seven codes of BillQuantityCodes each have a button. Code 3, which ApplyRoundingChoices
    // writes for the automatic adjustment, has none, and it is read as automatic like every other
    // unlisted value.
    const bool automatic = !(bill == 0 || bill == 1 || bill == 2 || bill == 4 || bill == 5 || bill == 6 || bill == 7);
    // Button 6 stays chosen when no code matches, so the group has a checked button even while
    // Check5 decides.
    int billChoice = 6;
    for (int i = 0; i < 7; ++i)
        if (BillQuantityCodes[i] == bill)
            billChoice = i;
    QteBord[size_t(billChoice)]->setChecked(true);
    Check5->setChecked(automatic);
    // A value outside 0 to 6 checks no button here; Selected then returns -1 and
    // ApplyRoundingChoices stores 6.
    if (p.RoundedQtyInMinute >= 0 && p.RoundedQtyInMinute <= 6)
        QteMin[size_t(p.RoundedQtyInMinute)]->setChecked(true);
    SelectDecimals(ShowDecQty, p.NbDecQty);
    SelectDecimals(ShowDecPrice, p.NbDecPrice);
    // A rounding out of range is repaired in the quotation at once, as the dialog opens.
    if (p.ArrondiWord < 1 || p.ArrondiWord > 9)
        p.ArrondiWord = 1;
    Rounded[size_t(p.ArrondiWord)]->setChecked(true);
    RoundedMinute[size_t(p.SharedRoundedMinute >= 1 && p.SharedRoundedMinute <= 4 ? p.SharedRoundedMinute : 0)]
        ->setChecked(true);
    // Bit 0x2000 of EnvirWord holds the method: set means oriented to the minutes, clear means
    // oriented to the bill.
    Option4[(p.EnvirWord & 0x2000) != 0 ? 1 : 0]->setChecked(true);
}

// Reads the controls back into the parameters. Each radio group has a default for the case that
// Selected finds nothing checked, so an index of -1 is never used or stored.
void OptionForm::ApplyRoundingChoices(QuotationParameters& p) const {
    const bool minuteOriented = Option4[1]->isChecked();
    const int bill = Selected(QteBord);
    // Check5 wins over the buttons and stores 3. Otherwise the button index goes through the
    // table: button 3, the thousandth, stores 4.
    p.RoundedQtyInBordereau = int16_t(Check5->isChecked() ? 3 : bill < 0 ? 7 : BillQuantityCodes[bill]);
    const int minute = Selected(QteMin);
    // The automatic adjustment also governs the minutes and sets their finest rounding, button 6.
    p.RoundedQtyInMinute = int16_t(Check5->isChecked() || minute < 0 ? 6 : minute);
    p.NbDecQty = DecimalsFromList(ShowDecQty);
    p.NbDecPrice = DecimalsFromList(ShowDecPrice);
    // The search starts at 1 to leave out the hidden button in slot 0.
    const int price = Selected(Rounded, 1);
    // Just one of the two price roundings is kept, according to the method. With the minutes
    // leading, ArrondiWord goes back to 1; with the bill leading, SharedRoundedMinute goes back to
    // 0 below.
    p.ArrondiWord = int16_t(minuteOriented || price < 0 ? 1 : price);
    const int minutePrice = Selected(RoundedMinute);
    p.SharedRoundedMinute = int16_t(!minuteOriented || minutePrice < 0 ? 0 : minutePrice);
    // The other bits of this word must survive, because the environment tabs keep three of their
    // flags in it.
    p.EnvirWord = int16_t(minuteOriented ? (p.EnvirWord | 0x2000) : (p.EnvirWord & ~0x2000));
}

void OptionForm::Ok() {
    if (QuotationSettingsLink* link = CurrentQuotationSettings()) {
        ApplyRoundingChoices(link->Parameters());
        link->SetNeedToSave();
        // The link need not be a Poste window, hence the cast. The minute is marked wrong only if
        // the window stands at "M", after the new roundings are in place.
        if (auto* window = dynamic_cast<Poste*>(link); window && window->TheWhereAmIStringValue == QLatin1String("M"))
            window->BuildUp().SetMinuteWrong();
    }
    if (RoundedOnly)
        DialogText8 = QStringLiteral("VALIDATED");
    accept();
}
