// The tabs "&Arrondis" and "Met&hode" of the options dialog: the evaluation method and the
// roundings of quantities and selling prices, loaded from the current quotation and stored into it
// by Ok.
#include "quotewin/options/OptionFormRounding.h"
#include "quotewin/options/OptionForm.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Format.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Fills the buttons from index first on, so one array can be filled by several calls, as Rounded
// is: entry 0, then 1 to 9. No button group is needed, because Qt makes radio buttons of the same
// parent exclusive; all buttons of a set must therefore share one box. The captions must not run
// past N.
template <size_t N>
void AddChoices(QGroupBox* box, std::array<QRadioButton*, N>& buttons, const char* name,
                std::initializer_list<const char*> captions, size_t first = 0) {
    // The box must come from Frame, which gives it the vertical layout expected here.
    auto* layout = qobject_cast<QVBoxLayout*>(box->layout());
    size_t i = first;
    for (const char* caption : captions) {
        buttons[i] = new QRadioButton(T(caption), box);
        buttons[i]->setObjectName(QString::fromLatin1(name) + QString::number(i));
        layout->addWidget(buttons[i]);
        ++i;
    }
}

// The page must already have a layout, since the frame is added through it. The box gets its own
// vertical layout, which AddChoices and the texts rely on.
QGroupBox* Frame(const char* caption, QWidget* page) {
    auto* box = new QGroupBox(T(caption), page);
    new QVBoxLayout(box);
    page->layout()->addWidget(box);
    return box;
}

// One column of frames on a page.
QWidget* Column(QWidget* page) {
    auto* column = new QWidget(page);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    return column;
}

// Returns an index into the whole array, even when the search starts later, or -1 when nothing is
// checked. Callers either clamp the -1 or store a default for it.
template <size_t N> int Selected(const std::array<QRadioButton*, N>& buttons, size_t first = 0) {
    for (size_t i = first; i < N; ++i)
        if (buttons[i] && buttons[i]->isChecked())
            return int(i);
    return -1;
}

// Bill quantity rounding codes of QteBord(0) to (6).
constexpr int BillQuantityCodes[7] = {0, 1, 2, 4, 5, 6, 7};
// Decimals kept by QteBord(0) to (6) and by QteMin(0) to (6).
constexpr int BillQuantityDecimals[7] = {2, 1, 0, 3, 4, 5, 6};
// The order differs from the bill's: QteMin(0) keeps 3 decimals where QteBord(0) keeps 2. For the
// minutes the button number is itself the stored value, so no table of codes is needed.
constexpr int MinuteQuantityDecimals[7] = {3, 2, 1, 0, 4, 5, 6};
// The quantity samples of each choice.
constexpr double BillQuantitySamples[7] = {12.34, 12.3, 12, 12.345, 12.3456, 12.34567, 12.345678};
// Each sample has as many decimals as its choice keeps, so both sample tables must stay in the
// order of their buttons.
constexpr double MinuteQuantitySamples[7] = {12.345, 12.34, 12.3, 12, 12.3456, 12.34567, 12.345678};
// The index of the finest choice, the same in QteBord and QteMin; it also happens to be its number
// of decimals.
constexpr int Millionth = 6;
// The alignment each picture gives (left, centred, right) and the picture of each alignment.
constexpr int PictureAlignments[3] = {0, 2, 1};
// Equal to the table above because exchanging 1 and 2 is its own inverse: picture 1 (centred)
// gives alignment 2, and alignment 2 gives back picture 1.
constexpr int AlignmentPictures[3] = {0, 2, 1};
constexpr Qt::Alignment SampleAlignments[3] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
// Automatic adjustment counts as finer than every choice when a coarser rounding is confirmed.
constexpr int FinestDecimals = 99;

// Turns a stored code into decimals: code 4 is at index 3 and keeps 3 decimals. A code outside the
// table, such as the 3 stored for automatic adjustment, gives FinestDecimals.
int StoredBillDecimals(int code) {
    for (int i = 0; i < 7; ++i)
        if (BillQuantityCodes[i] == code)
            return BillQuantityDecimals[i];
    return FinestDecimals;
}

// The selling-price decimals a combination of quantity and price roundings may show: "0" to "2"
// ("2" alone, not to be chosen, for a combination the table does not hold).
QStringList OfferedPriceDecimals(bool minuteOriented, int quantityDecimals, int priceDecimals, bool& choosable) {
    // priceDecimals is negative for roundings above the unit: -1 for tens, -2 for hundreds.
    const QStringList one = {QStringLiteral("1"), QStringLiteral("2")};
    const QStringList all = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    choosable = true;
    // A quantity times a price has at most the sum of their decimals. A sum of 1 offers "1" and
    // "2", a sum of 0 or less offers all three. With quantities at 2 decimals, a price in tens
    // (-1) gives a sum of 1, and a price in hundreds (-2) gives 0.
    if (quantityDecimals <= 2) {
        if (priceDecimals == 1 - quantityDecimals)
            return one;
        if (priceDecimals <= -quantityDecimals)
            return all;
    } else if (minuteOriented && priceDecimals == -2) {
        // For quantities finer than hundredths, only the minute method with prices in hundreds
        // leaves a choice: 3 decimals offer "1" and "2", 4 to 6 offer all.
        return quantityDecimals == 3 ? one : all;
    }
    // Everything else shows two decimals, and the caller disables the list.
    choosable = false;
    return {QStringLiteral("2")};
}

// The buttons are checkable but not exclusive, so a click on the checked one would release it.
// AlignSample sets the state of all three after each click, which keeps one of them checked.
void AddAlignmentPictures(QWidget* frame, std::array<QToolButton*, 3>& pictures, const char* name) {
    static const char* const glyphs[3] = {"▐≡  ", " ≡ ", "  ≡▌"};
    static const char* const tips[3] = {"à gauche", "centré", "à droite"};
    auto* row = new QWidget(frame);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < 3; ++i) {
        pictures[i] = new QToolButton(row);
        pictures[i]->setObjectName(QString::fromLatin1(name) + QString::number(i));
        pictures[i]->setText(QString::fromUtf8(glyphs[i]));
        pictures[i]->setToolTip(T(tips[i]));
        pictures[i]->setCheckable(true);
        layout->addWidget(pictures[i]);
    }
    frame->layout()->addWidget(row);
}

// The first entry is selected as a starting point; SelectDecimals then looks for the working
// count. Changes made in code do not emit activated, so filling a list does not run the handler of
// a user's pick.
void FillList(QComboBox* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(0);
}

// Counts are held as decimals plus one, so that 0 can mean that there is none: "2" gives 3, an
// empty list gives 0.
int16_t CountFromList(const QComboBox* list) {
    bool ok = false;
    const int n = list->currentText().toInt(&ok);
    return int16_t(ok ? n + 1 : 0);
}

// The same decimals-plus-one form, for the quotation: "0" to "5" give 1 to 6. "6" gives 7, and so
// does a list without a readable number.
int16_t DecimalsFromList(const QComboBox* list) {
    const QString text = list->currentText();
    bool ok = false;
    const int n = text.toInt(&ok);
    return int16_t(ok && n >= 0 && n <= 5 ? n + 1 : 7);
}

// The inverse of CountFromList: a stored 3 looks for "2". If the list does not offer that number,
// its first entry is taken, which is the one with the fewest decimals.
void SelectDecimals(QComboBox* list, int16_t stored) {
    const int index = list->findText(QString::number(stored - 1));
    list->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

void OptionFormRounding::BuildRoundingTabs() {
    // The frames of the bill beside those of the build-up sheets, so that the page stays within a
    // screen's height.
    QWidget* rounding = form_.Page(OptionForm::RoundingTab);
    auto* columns = new QHBoxLayout(rounding);
    QWidget* left = Column(rounding);
    QWidget* right = Column(rounding);
    columns->addWidget(left, 1);
    columns->addWidget(right, 1);
    QGroupBox* bill = Frame("Arrondi des prix de vente et des quantités dans le bordereau", left);
    AddChoices(bill, QteBord, "QteBord",
               {"Quantité au centième", "Quantité au dixième", "Quantité à l'unité", "Quantité au millième",
                "Quantité au dix millième", "Quantité au cent millième", "Quantité au millionième"});
    QGroupBox* billPrices = Frame("", left);
    AddChoices(billPrices, Rounded, "Rounded", {"Pas d'arrondi"});
    // Entry 0 is hidden but exists, so that the visible buttons 1 to 9 have the numbers stored in
    // ArrondiWord.
    Rounded[0]->setVisible(false);
    AddChoices(billPrices, Rounded, "Rounded",
               {"PV au centième", "PV au dixième", "PV à l'unité", "PV à la dizaine", "PV à la centaine",
                "PV au millier", "PV à la dizaine de milliers", "PV à la centaine de milliers", "PV au million"},
               1);
    // These five price choices are the first five visible ones of the bill: RoundedMinute(n)
    // corresponds to Rounded(n + 1).
    QGroupBox* minutes = Frame("Arrondi des prix de vente et des quantités dans les minutes et le bordereau", right);
    AddChoices(minutes, QteMin, "QteMin",
               {"Qté au millième", "Qté au centième", "Qté au dixième", "Qté à l'unité", "Qté au dix millième",
                "Qté au cent millième", "Qté au milionième"});
    QGroupBox* minutePrices = Frame("", right);
    AddChoices(minutePrices, RoundedMinute, "RoundedMinute",
               {"PV au centième", "PV au dixième", "PV à l'unité (€ ,F,$, £...)", "PV à la dizaine",
                "PV à la centaine"});
    QGroupBox* decimals = Frame("Alignement et ajustement du nombre de décimales dans le bordereau", right);
    Label7 = new QLabel(T("Quantités"), decimals);
    decimals->layout()->addWidget(Label7);
    ShowDecQty = new QComboBox(decimals);
    ShowDecQty->setObjectName(QStringLiteral("ShowDecQty"));
    // These entries stand only until UpdateRoundingChoices replaces them with the decimals the
    // current rounding allows.
    for (int i = 0; i <= 6; ++i)
        ShowDecQty->addItem(QString::number(i));
    decimals->layout()->addWidget(ShowDecQty);
    Label56 = new QLabel(QStringLiteral("1234,567"), decimals);
    Label56->setObjectName(QStringLiteral("Label56"));
    Label56->setFrameShape(QFrame::Box);
    decimals->layout()->addWidget(Label56);
    AddAlignmentPictures(decimals, Image1, "Image1");
    Label53 = new QLabel(T("Prix de vente"), decimals);
    decimals->layout()->addWidget(Label53);
    ShowDecPrice = new QComboBox(decimals);
    ShowDecPrice->setObjectName(QStringLiteral("ShowDecPrice"));
    for (int i = 0; i <= 2; ++i)
        ShowDecPrice->addItem(QString::number(i));
    decimals->layout()->addWidget(ShowDecPrice);
    Label54 = new QLabel(QStringLiteral("123 456,78"), decimals);
    Label54->setObjectName(QStringLiteral("Label54"));
    Label54->setFrameShape(QFrame::Box);
    decimals->layout()->addWidget(Label54);
    AddAlignmentPictures(decimals, Image2, "Image2");
    Check5 = new QCheckBox(T("Ajustement automatique"), decimals);
    Check5->setObjectName(QStringLiteral("Check5"));
    decimals->layout()->addWidget(Check5);

    QWidget* method = form_.Page(OptionForm::MethodTab);
    new QVBoxLayout(method);
    QGroupBox* evaluation = Frame("Méthode d'évaluation...", method);
    AddChoices(evaluation, Option4, "Option4", {"Devis orienté bordereau", "Devis orienté minutes"});
    // Called once the three frames have their buttons: it appends texts below the quantity choices
    // and moves the second method button.
    BuildMethodTexts(bill, minutes, evaluation);
    // The stretches are added last, so that they stay below everything in each column.
    for (QWidget* column : {left, right})
        qobject_cast<QVBoxLayout*>(column->layout())->addStretch();
    qobject_cast<QVBoxLayout*>(method->layout())->addStretch();

    // The order matters: loading checks the buttons and repairs the stored values, the update
    // derives lists and samples from those buttons, and the alignments are read after their
    // repair. The signals are connected at the end, on a state already complete.
    if (QuotationSettingsLink* link = CurrentQuotationSettings()) {
        QuotationParameters& p = link->Parameters();
        LoadRoundingChoices(p);
        UpdateRoundingChoices();
        // The quotation holds alignments as 1 to 3, the dialog as 0 to 2. A stored 3 becomes 2,
        // centred; a value out of range shows as 1, right.
        AlignSample(true, p.AlignTheQuantity >= 1 && p.AlignTheQuantity <= 3 ? p.AlignTheQuantity - 1 : 1);
        AlignSample(false, p.AlignThePrices >= 1 && p.AlignThePrices <= 3 ? p.AlignThePrices - 1 : 1);
        ConnectRoundingChoices();
    } else {
        // Without a quotation there is nothing to load, and the choices are left unconnected.
        form_.Page(OptionForm::RoundingTab)->setEnabled(false);
    }
}

void OptionFormRounding::BuildMethodTexts(QWidget* billFrame, QWidget* minuteFrame, QWidget* methodFrame) {
    // Each text is added at the end of its frame's layout, so the order of the calls below is the
    // order on screen.
    auto label = [this](QWidget* frame, const char* name, const char* text, bool red = false) {
        auto* l = new QLabel(T(text), frame);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        if (red)
            l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        frame->layout()->addWidget(l);
        return l;
    };
    Label11 = label(billFrame, "Label11", "la méthode de calcul est :", true);
    Label9 = label(billFrame, "Label9", "orientée 'Bordereau'", true);
    Label10 = label(billFrame, "Label10",
                    "Veillez à ne pas arrondir exagérément les prix de vente d'un devis qui comporte de faibles "
                    "prix unitaires associés à des quantités importantes car il pourrait en résulter des montants "
                    "nuls ou d'importantes variations des prix.");
    Label5 = label(minuteFrame, "Label5", "la méthode de calcul est :", true);
    Label6 = label(minuteFrame, "Label6", "orientée 'Minutes'", true);
    Label41 = label(minuteFrame, "Label41",
                    "Veillez à ne pas arrondir exagérément les prix de vente car cela risquerait d'induire des "
                    "différences pouvant être importantes entre les prix présents au bordereau et ceux de "
                    "l'environnement.");
    // Each method's texts below its button, in their order.
    auto* layout = qobject_cast<QVBoxLayout*>(methodFrame->layout());
    // The second button is taken out of the layout and added again after the texts of the first
    // method. It remains a child of the frame, so it stays exclusive with the first.
    layout->removeWidget(Option4[1]);
    // The numbers do not follow the order on screen, but UpdateRoundingChoices relies on them: 0
    // to 2 are enabled with the bill method, 3 to 5 with the minute method.
    Label45[2] = label(methodFrame, "Label45_2",
                       "Cette méthode est destinée particulièrement aux gros devis où le détail des minutes n'est "
                       "pas (ou accessoirement) communiqué. C'est l'option la plus souple.");
    Label45[0] = label(methodFrame, "Label45_0",
                       "Choisissez cette option si la trame que vous entendez remettre à votre client correspond "
                       "au bordereau de prix saisi dans la 'gestion des postes'. Les arrondis peuvent alors être "
                       "gérés au niveau du bordereau.");
    Label45[1] = label(methodFrame, "Label45_1",
                       "C'est la méthode la plus rapide ; Si le PR est bien évalué au niveau des minutes, le PV ne "
                       "l'est qu'au niveau du bordereau.");
    Label34 = label(methodFrame, "Label34",
                    "En revanche, des différences d'arrondi peuvent se produire entre le bordereau et les minutes "
                    "si vous envisagez ultérieurement de communiquer le contenu des minutes en PV;");
    Label64 = label(methodFrame, "Label64",
                    "Des éditions spécifiques aux gros marchés comme 'la décomposition administrative de prix' "
                    "permettent néanmoins de remettre des décompositions parfaitement cohérentes.");
    layout->addWidget(Option4[1]);
    Label45[4] = label(methodFrame, "Label45_4",
                       "Cette méthode est destinée aux devis où il est nécessaire de communiquer le détail des "
                       "minutes. Ce sont alors les minutes qui sont 'maîtres' des prix du bordereau, imposant "
                       "d'évaluer les prix de vente ligne à ligne à chaque recalcul.");
    Label45[3] = label(methodFrame, "Label45_3",
                       "Choisissez cette option si vous devez remettre des devis extrêment détaillés, à des "
                       "niveaux de détails plus importants que le bordereau.");
    Label65 = label(methodFrame, "Label65",
                    "Pour éviter des incohérences, vous ne pourrez alors plus compenser automatiquement des prix "
                    "forcés au bordereau (sauf si vous ne détaillez pas les prix).");
    Label45[5] = label(methodFrame, "Label45_5",
                       "Quel que soit votre choix, vous pourrez à tout moment le modifier. Toutefois, cela risque "
                       "d'engendrer de légères différences liées aux arrondis dans les prix bordereau.");
}

// Connects clicked and activated, which Qt emits for the user's actions and not for setChecked or
// setCurrentIndex. The update can therefore set buttons and lists without calling itself through
// these handlers.
void OptionFormRounding::ConnectRoundingChoices() {
    // Clicks count only while the dialog has its events armed.
    auto update = [this] {
        if (form_.EventsArmed)
            UpdateRoundingChoices();
    };
    for (QRadioButton* button : Rounded)
        QObject::connect(button, &QRadioButton::clicked, &form_, update);
    for (QRadioButton* button : RoundedMinute)
        QObject::connect(button, &QRadioButton::clicked, &form_, update);
    for (QRadioButton* button : Option4)
        QObject::connect(button, &QRadioButton::clicked, &form_, update);
    for (int i = 0; i < 7; ++i) {
        // Quantity choices have a handler of their own, because a coarser one must be confirmed
        // before the update runs.
        QObject::connect(QteBord[size_t(i)], &QRadioButton::clicked, &form_,
                         [this, i] { QuantityRoundingClicked(true, i); });
        QObject::connect(QteMin[size_t(i)], &QRadioButton::clicked, &form_,
                         [this, i] { QuantityRoundingClicked(false, i); });
    }
    for (QComboBox* list : {ShowDecQty, ShowDecPrice})
        QObject::connect(list, &QComboBox::activated, &form_, [this] {
            if (!form_.EventsArmed)
                return;
            // Tells the update that the pick came from a decimals list. Without it the lists would
            // be rebuilt and the user's choice replaced by the earlier count.
            FromDecimalList = true;
            UpdateRoundingChoices();
        });
    for (int n = 0; n < 3; ++n) {
        QObject::connect(Image1[size_t(n)], &QToolButton::clicked, &form_,
                         [this, n] { AlignSample(true, PictureAlignments[n]); });
        QObject::connect(Image2[size_t(n)], &QToolButton::clicked, &form_,
                         [this, n] { AlignSample(false, PictureAlignments[n]); });
    }
    // The update has the last word on the list enabled here. After unticking, the quantity choice
    // is still at the millionth, where only "6" is offered, so the list stays disabled until a
    // coarser choice is clicked.
    QObject::connect(Check5, &QCheckBox::clicked, &form_, [this] {
        ShowDecQty->setEnabled(!Check5->isChecked());
        Label7->setEnabled(!Check5->isChecked());
        UpdateRoundingChoices();
    });
}

// alignment is 0 left, 1 right or 2 centred. It is remembered for Ok, shown on the sample and
// mirrored in the pictures. A click on the middle picture gives 2, checks picture 1 again and is
// stored as 3.
void OptionFormRounding::AlignSample(bool quantities, int alignment) {
    (quantities ? QuantityAlignment : PriceAlignment) = alignment;
    (quantities ? Label56 : Label54)->setAlignment(SampleAlignments[alignment] | Qt::AlignVCenter);
    auto& pictures = quantities ? Image1 : Image2;
    for (int n = 0; n < 3; ++n)
        pictures[size_t(n)]->setChecked(n == AlignmentPictures[alignment]);
}

// Asks before quantities are rounded more coarsely than the quotation now stores them, since
// decimals already entered would be lost. The comparison is with the stored rounding, not with the
// choice shown just before the click.
void OptionFormRounding::QuantityRoundingClicked(bool bill, int index) {
    if (!form_.EventsArmed || ChoicesBusy)
        return;
    QuotationSettingsLink* link = CurrentQuotationSettings();
    // A click on the button already chosen changes nothing and so does not ask.
    const int previous = bill ? PreviousQteBord : PreviousQteMin;
    // Bill and minutes each have their own confirmation; once given, further clicks in that set
    // pass without a question.
    bool& confirmed = bill ? BillCoarserConfirmed : MinuteCoarserConfirmed;
    if (link && index != previous && !confirmed) {
        const QuotationParameters& p = link->Parameters();
        // A stored bill code outside the table means automatic adjustment, for the minutes as
        // well.
        const bool automatic = StoredBillDecimals(p.RoundedQtyInBordereau) == FinestDecimals;
        // A stored minute choice out of range is taken as the millionth, which keeps it usable as
        // an index here and on refusal.
        const int storedMinute = p.RoundedQtyInMinute >= 0 && p.RoundedQtyInMinute <= 6 ? p.RoundedQtyInMinute : Millionth;
        const int stored = automatic ? FinestDecimals
                           : bill    ? StoredBillDecimals(p.RoundedQtyInBordereau)
                                     : MinuteQuantityDecimals[storedMinute];
        // With bill code 4 stored (3 decimals), QteBord(0) keeps 2 and asks, while QteBord(4)
        // keeps 4 and does not. From automatic adjustment, counted as 99, even the millionth asks.
        const int chosen = bill ? BillQuantityDecimals[index] : MinuteQuantityDecimals[index];
        if (chosen < stored) {
            const QString text =
                (bill ? T("Le fait d'arrondir les quantités à un niveau supérieur au niveau courant risque de "
                          "modifier certaines quantités dans le bordereau (en supprimant les décimales non "
                          "souhaitées).")
                      : T("Le fait d'arrondir les quantités à un niveau supérieur au niveau courant risque de "
                          "modifier certaines quantités dans les minutes et dans le bordereau (en supprimant les "
                          "décimales non souhaitées).")) +
                QStringLiteral("\r\n\r\n") + T("Etes-vous certain de vouloir le faire ?");
            const QString title = bill ? T("ATTENTION : risque d'altération de la précision des quantités bordereau déjà entrées")
                                       : T("ATTENTION : risque d'altération de la précision des quantités de minutes déjà entrées");
            // No is the default button, so pressing Enter by habit does not lose decimals.
            if (ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, title) == ui::vbYes) {
                confirmed = true;
            } else if (bill) {
                // Refusing goes back to the stored choice, or to the millionth if the stored code
                // has no button.
                int storedChoice = Millionth;
                for (int i = 0; i < 7; ++i)
                    if (BillQuantityCodes[i] == p.RoundedQtyInBordereau)
                        storedChoice = i;
                QteBord[size_t(storedChoice)]->setChecked(true);
            } else {
                QteMin[size_t(storedMinute)]->setChecked(true);
            }
        }
    }
    // Runs whether the choice was accepted, refused or needed no question, so that lists and
    // samples match the button left checked.
    UpdateRoundingChoices();
}

// Brings the page into line with the checked buttons: which texts and choices are enabled, which
// decimals are offered, and both samples. After a pick in a decimals list it keeps the lists and
// renews only the counts and samples.
void OptionFormRounding::UpdateRoundingChoices() {
    if (ChoicesBusy)
        return;
    const bool automatic = Check5->isChecked();
    // Automatic adjustment forces the finest quantities before the checked choices are read below,
    // as the offered decimals depend on them.
    if (automatic) {
        QteBord[Millionth]->setChecked(true);
        QteMin[Millionth]->setChecked(true);
    }
    ChoicesBusy = true;
    // Read once into a local, because the member is reset before the end.
    const bool fromList = FromDecimalList;
    if (!fromList) {
        ShowDecQty->clear();
        ShowDecPrice->clear();
        Label7->setEnabled(!automatic);
    }
    // The method decides which set leads; the other is disabled and either reset or made to
    // follow.
    const bool minuteOriented = Option4[1]->isChecked();
    for (QLabel* l : {Label11, Label9})
        l->setVisible(!minuteOriented);
    for (QLabel* l : {Label5, Label6})
        l->setVisible(minuteOriented);
    for (QLabel* l : {Label10, Label45[0], Label45[1], Label45[2], Label34, Label64})
        l->setEnabled(!minuteOriented);
    for (QLabel* l : {Label41, Label45[3], Label45[4], Label45[5], Label65})
        l->setEnabled(minuteOriented);
    // Offers no fewer decimals than the rounding keeps: quantities rounded to tenths can be shown
    // with 1 to 6.
    auto offerQuantityDecimals = [this](int from) {
        QStringList counts;
        for (int n = from; n <= 6; ++n)
            counts << QString::number(n);
        FillList(ShowDecQty, counts);
    };
    // A list with a single fixed entry is disabled together with its label.
    auto offerPriceDecimals = [&](int quantityDecimals, int priceDecimals) {
        bool choosable = false;
        FillList(ShowDecPrice, OfferedPriceDecimals(minuteOriented, quantityDecimals, priceDecimals, choosable));
        ShowDecPrice->setEnabled(choosable);
        Label53->setEnabled(choosable);
    };
    // The roundings of the active method may be chosen, those of the other may not.
    auto enableMethodChoices = [&] {
        // Starts at 1 because Rounded(0) is hidden.
        for (size_t i = 1; i < Rounded.size(); ++i)
            Rounded[i]->setEnabled(!minuteOriented);
        for (QRadioButton* b : QteBord)
            b->setEnabled(!minuteOriented);
        for (QRadioButton* b : RoundedMinute)
            b->setEnabled(minuteOriented);
        for (QRadioButton* b : QteMin)
            b->setEnabled(minuteOriented);
    };
    double priceSample = 0;
    int quantityChoice = 0;
    if (!minuteOriented) {
        if (!fromList) {
            enableMethodChoices();
            const int choice = std::max(0, Selected(QteBord));
            offerQuantityDecimals(BillQuantityDecimals[choice]);
            // In the bill method the minute choices play no part and go back to their first
            // entries.
            QteMin[0]->setChecked(true);
            RoundedMinute[0]->setChecked(true);
            // At the millionth the list holds "6" alone, so there is nothing to choose.
            ShowDecQty->setEnabled(!automatic && choice != Millionth);
            Label7->setEnabled(!automatic && choice != Millionth);
            // The hidden entry or no entry at all becomes hundredths, so that a visible price
            // choice is checked before its index is used.
            if (Rounded[0]->isChecked() || Selected(Rounded, 1) < 0)
                Rounded[1]->setChecked(true);
            // Three minus the button number gives the price decimals: Rounded(1) gives 2,
            // Rounded(3) gives 0, Rounded(4), tens, gives -1.
            offerPriceDecimals(BillQuantityDecimals[choice], 3 - Selected(Rounded, 1));
        }
        priceSample = Wendrix::RoundValue(1234567.89, 3 - std::max(1, Selected(Rounded, 1)));
        quantityChoice = std::max(0, Selected(QteBord));
    } else {
        if (!fromList) {
            enableMethodChoices();
            const int choice = std::max(0, Selected(QteMin));
            offerQuantityDecimals(MinuteQuantityDecimals[choice]);
            ShowDecQty->setEnabled(choice != Millionth && !automatic);
            Label7->setEnabled(choice != Millionth && !automatic);
            // The bill follows the minutes by number of decimals, not by index, as the two sets
            // are ordered differently: QteMin(0) keeps 3 decimals and checks QteBord(3).
            for (int i = 0; i < 7; ++i)
                if (BillQuantityDecimals[i] == MinuteQuantityDecimals[choice])
                    QteBord[size_t(i)]->setChecked(true);
            offerPriceDecimals(MinuteQuantityDecimals[choice], 2 - std::max(0, Selected(RoundedMinute)));
        }
        const int minutePrice = std::max(0, Selected(RoundedMinute));
        // Here the index is shifted by one instead, since the visible bill prices start at 1.
        // Hence also the 2 rather than 3 in the next line: both give the same number of decimals.
        Rounded[size_t(minutePrice + 1)]->setChecked(true);
        priceSample = Wendrix::RoundValue(1234567.89, 2 - minutePrice);
        quantityChoice = std::max(0, Selected(QteMin));
    }
    if (!fromList) {
        // The refilled lists try to keep what was chosen before, so this must follow the filling
        // and precede the reading of the new counts.
        SelectDecimals(ShowDecQty, WorkingQtyCount);
        SelectDecimals(ShowDecPrice, WorkingPriceCount);
    }
    // Takes back what the lists really show. A working count of 3 ("2") with a list starting at
    // "3" selects "3", and the count becomes 4.
    WorkingQtyCount = CountFromList(ShowDecQty);
    WorkingPriceCount = CountFromList(ShowDecPrice);
    // The flag serves for one update; the next click on a rounding must rebuild the lists again.
    FromDecimalList = false;

    // Back from count to decimals. Other values than 0 and 1 are shown with two decimals.
    const int priceDecimals = WorkingPriceCount - 1;
    Label54->setText(basic::Format(priceSample, priceDecimals == 0   ? QStringLiteral("#,##0")
                                                : priceDecimals == 1 ? QStringLiteral("#,##0.0")
                                                                     : QStringLiteral("#,##0.00")));
    const double quantitySample =
        minuteOriented ? MinuteQuantitySamples[quantityChoice] : BillQuantitySamples[quantityChoice];
    // Automatic adjustment shows the sample with the decimals it has and no padding. Otherwise the
    // chosen number of zeros is appended to the format: a count of 4 gives "#,##0.000".
    if (automatic)
        Label56->setText(QString::number(quantitySample, 'g', 15));
    else
        Label56->setText(basic::Format(quantitySample, QStringLiteral("#,##0.") +
                                                           QString(std::max(0, WorkingQtyCount - 1), QLatin1Char('0'))));

    // Needed a second time because the bill branch above has put the minute quantities back to
    // their first choice.
    if (automatic) {
        QteBord[Millionth]->setChecked(true);
        QteMin[Millionth]->setChecked(true);
    }
    // Only the leading set needs this; the other was disabled with its method.
    for (QRadioButton* b : minuteOriented ? QteMin : QteBord)
        b->setEnabled(!automatic);
    // Taken after all forced changes, so that the next click is compared with what the user really
    // sees.
    PreviousQteBord = Selected(QteBord);
    PreviousQteMin = Selected(QteMin);
    // Released last, once buttons, lists and samples agree.
    ChoicesBusy = false;
}

// Sets the buttons from the quotation and may write to it: price roundings out of range and
// alignments of 0 are replaced at once, without waiting for Ok.
void OptionFormRounding::LoadRoundingChoices(QuotationParameters& p) {
    const int bill = p.RoundedQtyInBordereau;
    // The codes listed are those that have a button. Any other, including the 3 written by Ok, is
    // read as automatic adjustment.
    const bool automatic = !(bill == 0 || bill == 1 || bill == 2 || bill == 4 || bill == 5 || bill == 6 || bill == 7);
    // With automatic adjustment the finest button is checked, as the update would do.
    int billChoice = 6;
    for (int i = 0; i < 7; ++i)
        if (BillQuantityCodes[i] == bill)
            billChoice = i;
    QteBord[size_t(billChoice)]->setChecked(true);
    Check5->setChecked(automatic);
    // A value out of range checks nothing here; the update then reads the missing choice as the
    // first one, unless another step checks a button.
    if (p.RoundedQtyInMinute >= 0 && p.RoundedQtyInMinute <= 6)
        QteMin[size_t(p.RoundedQtyInMinute)]->setChecked(true);
    // Both are already in the decimals-plus-one form the lists work with, so they are taken over
    // unchanged.
    WorkingQtyCount = p.NbDecQty;
    WorkingPriceCount = p.NbDecPrice;
    // A rounding out of range is repaired in the quotation at once, as the dialog opens.
    if (p.ArrondiWord < 1 || p.ArrondiWord > 9)
        p.ArrondiWord = 1;
    // Checked with the number as stored, which the repair above has brought within 1 to 9.
    Rounded[size_t(p.ArrondiWord)]->setChecked(true);
    // The minute price is stored from 0, unlike that of the bill; values outside 0 to 4 fall back
    // to hundredths.
    RoundedMinute[size_t(p.SharedRoundedMinute >= 1 && p.SharedRoundedMinute <= 4 ? p.SharedRoundedMinute : 0)]
        ->setChecked(true);
    // One bit of EnvirWord holds the method: set means minutes, clear means bill.
    Option4[(p.EnvirWord & 0x2000) != 0 ? 1 : 0]->setChecked(true);
    // An alignment never set is repaired in the quotation at once: right.
    if (p.AlignTheQuantity == 0)
        p.AlignTheQuantity = 2;
    if (p.AlignThePrices == 0)
        p.AlignThePrices = 2;
}

// Writes the state of the page into the parameters, the reverse of LoadRoundingChoices, with a
// default wherever no button is checked.
void OptionFormRounding::ApplyRoundingChoices(QuotationParameters& p) const {
    const bool minuteOriented = Option4[1]->isChecked();
    const int bill = Selected(QteBord);
    // Automatic adjustment comes first and stores 3, a code no button has. With nothing checked, 7
    // is stored, the code of the millionth; otherwise the table translates the button, so
    // QteBord(3) stores 4.
    p.RoundedQtyInBordereau = int16_t(Check5->isChecked() ? 3 : bill < 0 ? 7 : BillQuantityCodes[bill]);
    const int minute = Selected(QteMin);
    // The minutes have no code for automatic adjustment and store the millionth instead.
    p.RoundedQtyInMinute = int16_t(Check5->isChecked() || minute < 0 ? 6 : minute);
    p.NbDecQty = DecimalsFromList(ShowDecQty);
    p.NbDecPrice = DecimalsFromList(ShowDecPrice);
    const int price = Selected(Rounded, 1);
    // The price rounding of the bill is stored only for the bill method. In the minute method the
    // buttons merely mirror the minute price, and 1, hundredths, is stored.
    p.ArrondiWord = int16_t(minuteOriented || price < 0 ? 1 : price);
    const int minutePrice = Selected(RoundedMinute);
    // The counterpart for the minutes: outside their method the first choice is stored, whatever
    // is checked.
    p.SharedRoundedMinute = int16_t(!minuteOriented || minutePrice < 0 ? 0 : minutePrice);
    // Only the method bit changes; the other bits of EnvirWord are kept as they were.
    p.EnvirWord = int16_t(minuteOriented ? (p.EnvirWord | 0x2000) : (p.EnvirWord & ~0x2000));
    // Back to the stored range of 1 to 3, where 0 is left to mean an alignment never set.
    p.AlignTheQuantity = int16_t(QuantityAlignment + 1);
    p.AlignThePrices = int16_t(PriceAlignment + 1);
}
