// The tabs "&Calculs", "C&ouleurs" and "&Données" of the options dialog: how bill-market tasks are
// priced, the tax rate, the automatisms, the bill's colours, the import of articles and groups,
// the quick opening of a base and the automatic highlighting.
#include "quotewin/options/OptionForm.h"

#include "bases/files/GetDataF.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Format.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/options/ColorForm.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/shell/Poste.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Same treatment as elsewhere in the dialog: the UTF-8 French caption is itself what TranslateText
// receives, so the literals below must stay in UTF-8.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Adds a titled box to the page's layout and gives it a vertical layout of its own. The page must
// already have its layout, which is why BuildCalculsTabs creates one before the first call for
// each page.
QGroupBox* Frame(const char* caption, QWidget* page) {
    auto* box = new QGroupBox(T(caption), page);
    new QVBoxLayout(box);
    page->layout()->addWidget(box);
    return box;
}

// Names the widget, appends it to the frame's layout and returns it with its own type, so that a
// member can be assigned in the same expression. The order of the calls is the order on screen.
template <class W> W* Add(QWidget* frame, const char* name, W* widget) {
    widget->setObjectName(QString::fromLatin1(name));
    frame->layout()->addWidget(widget);
    return widget;
}

QCheckBox* Box(QWidget* frame, const char* name, const char* caption) {
    return Add(frame, name, new QCheckBox(T(caption), frame));
}

QLabel* Note(QWidget* frame, const char* caption) {
    auto* label = new QLabel(T(caption), frame);
    label->setWordWrap(true);
    frame->layout()->addWidget(label);
    return label;
}

// Fills the array in the order of the captions, and that position is the index which loading and
// storing use. The captions must not outnumber N, since nothing checks the bound; with fewer, the
// remaining pointers stay null and SelectedIndex would follow them. Object names append the index
// to the name: "Option5" gives "Option50" and "Option51".
template <size_t N>
void Choices(QWidget* frame, std::array<QRadioButton*, N>& buttons, const char* name,
             std::initializer_list<const char*> captions) {
    // Each set of choices excludes within itself only, whatever frame it shares.
    auto* group = new QButtonGroup(frame);
    size_t i = 0;
    for (const char* caption : captions) {
        buttons[i] = Add(frame, (QByteArray(name) + QByteArray::number(int(i))).constData(),
                         new QRadioButton(T(caption), frame));
        group->addButton(buttons[i]);
        ++i;
    }
}

// Returns -1 when no button is checked, which happens when a stored value matched none of them.
// Callers must turn that into a valid value before storing it.
template <size_t N> int SelectedIndex(const std::array<QRadioButton*, N>& buttons) {
    for (size_t i = 0; i < N; ++i)
        if (buttons[i]->isChecked())
            return int(i);
    return -1;
}

// Windows colour values keep red in the low byte.
QColor ColourOf(int32_t value) {
    // For example 0x80FFFF splits into red 255, green 255 and blue 128, a light yellow. Bits above
    // the lowest 24 are ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The style sheet wants the "#rrggbb" order, hence the passage through ColourOf. The "colour"
// property keeps the number as stored, so it can be read back without converting.
void Paint(QLabel* box, int32_t value) {
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                           .arg(ColourOf(value).name()));
    box->setProperty("colour", value);
}

// The swatches beside the highlight choices: none, then yellow, green, blue, pink, orange, mauve.
constexpr const char* HighlightSwatches[7] = {"#FFFFFF", "#FFFF80", "#80FF80", "#80FFFF",
                                              "#FF80FF", "#FF8080", "#800080"};

} // namespace

// Ties each bit of EnvirWord to its check box; loading and storing both walk this table, so one
// entry covers both directions. The last column marks a box that shows the opposite of its bit:
// with bit 64 set GroupHeaderCheck is unticked, with it clear the box is ticked.
const std::array<OptionForm::EnvirBit, 6> OptionForm::CalculsEnvirBits = {{
    {8, &OptionForm::CloseArticleManager, false},
    {32, &OptionForm::MonoBaseSSCheck, false},
    {64, &OptionForm::GroupHeaderCheck, true},
    {256, &OptionForm::CloseGroupManager, false},
    {1024, &OptionForm::InsertALine, false},
    {2048, &OptionForm::SSCheck12, false},
}};

// The stored numbers run against the order on screen: choice 0 is stored as 2, choice 1 as 1 and
// choice 2 as 0. Anything else, including the -1 of SelectedIndex, becomes 0, which is the choice
// of asking each time.
int16_t OptionForm::WriteThePVsOfChoice(int choice) {
    static constexpr int16_t values[3] = {2, 1, 0};
    return choice >= 0 && choice < 3 ? values[choice] : 0;
}

// The inverse of WriteThePVsOfChoice. An unknown stored value falls to choice 2, so the result can
// index Option1 without a further check.
int OptionForm::ChoiceOfWriteThePVs(int16_t stored) {
    return stored == 1 ? 1 : stored == 2 ? 0 : 2;
}

// Packs the three import choices into one number: highlighting with zeroed articles gives 16 + 64
// = 80. LoadCalculsChoices tests the same three bits, so both must change together.
int16_t OptionForm::GroupOptionsOf(bool highlight, bool groupPrice, bool zeroArticles) {
    return int16_t((highlight ? 16 : 0) | (groupPrice ? 32 : 0) | (zeroArticles ? 64 : 0));
}

// Creates the controls of pages 0, 1 and 5, then loads them and connects the signals last. Loading
// after connecting would run the handlers for values nobody has clicked.
void OptionForm::BuildCalculsTabs() {
    QWidget* calculs = Page(0);
    new QVBoxLayout(calculs);
    QGroupBox* market = Frame("Gestion des postes pour les marchés dits 'au bordereau'...", calculs);
    SSCheck12 = Box(market, "SSCheck12", "Activer la gestion des postes par applications directe de coefficients");
    // Option5 and Option6 sit in the same frame. Qt makes radio buttons with a common parent
    // exclude one another, so without the groups made by Choices these two questions would share a
    // single answer.
    Choices(market, Option5, "Option5",
            {"Autoriser les coefficients pour chaque minute", "N'autoriser les coefficients que pour l'ensemble du devis"});
    Choices(market, Option6, "Option6",
            {"Afficher le déboursé dans les colonnes E et F", "Afficher le PV avant coefficient dans les colonnes E et F"});
    QGroupBox* tax = Frame("Taxe à la valeur ajoutée...", calculs);
    Note(tax, "Taux de T.V.A.");
    TVA = Add(tax, "TVA", new QLineEdit(tax));
    // Five characters hold a rate such as 19.60; loading cuts its text to the same length.
    TVA->setMaxLength(5);
    // The filter restricts what can be typed and turns a comma or a point into the decimal
    // separator in use.
    TVA->installEventFilter(this);
    QGroupBox* automatisms = Frame("Automatismes...", calculs);
    SSCheck5 = Box(automatisms, "SSCheck5", "Compensation automatique en présence de prix forcés au bordereau");
    Note(automatisms, "Lorsque les colonnes en PV sont affichées dans les minutes vous souhaitez les mettre à jour");
    Choices(automatisms, Option1, "Option1",
            {"Seulement au recalcul des PV", "A chaque accès à l'environnement", "Poser la question systèmatiquement"});
    qobject_cast<QVBoxLayout*>(calculs->layout())->addStretch();

    QWidget* colours = Page(1);
    new QVBoxLayout(colours);
    QGroupBox* bill = Frame("Couleurs du bordereau", colours);
    // Builds one line with swatch, button and caption. The two pointers are taken by reference
    // because the members passed in are assigned here, and ConnectCalculsChoices needs them set.
    const auto colourRow = [&](const char* caption, const char* boxName, const char* buttonName, QLabel*& box,
                               QPushButton*& button) {
        auto* row = new QWidget(bill);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        box = new QLabel(row);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setFixedSize(40, 20);
        layout->addWidget(box);
        button = new QPushButton(QStringLiteral("..."), row);
        button->setObjectName(QString::fromLatin1(buttonName));
        layout->addWidget(button);
        layout->addWidget(new QLabel(T(caption), row), 1);
        bill->layout()->addWidget(row);
    };
    colourRow("Couleur de fond des cellules à prix non forcés", "NonForcedBackColor", "BtnNonForcedBackColor",
              NonForcedBackColor, BtnNonForcedBackColor);
    colourRow("Couleur de fond des cellules à prix forcés", "ForcedBackColor", "BtnForcedBackColor", ForcedBackColor,
              BtnForcedBackColor);
    colourRow("Couleur de fond de l'entête", "HeaderBackColor", "BtnHeaderBackColor", HeaderBackColor,
              BtnHeaderBackColor);
    qobject_cast<QVBoxLayout*>(colours->layout())->addStretch();

    QWidget* data = Page(5);
    new QVBoxLayout(data);
    QGroupBox* articles = Frame("Gestion des d'articles", data);
    CloseArticleManager = Box(articles, "CloseArticleManager", "Fermer le gestionnaire après chaque import réussi");
    NetsPrices = Box(articles, "NetsPrices", "Importer les articles en prix nets (sans champ remise)");
    Note(articles, "Pour supprimer toutes les remises de votre devis après avoir coché cette case, exécutez la "
                   "fonction 'Actualiser tout le devis'.");
    QGroupBox* groups = Frame("Gestion des groupes", data);
    GroupHeaderCheck = Box(groups, "GroupHeaderCheck", "Insérer le titre du groupe dans les minutes");
    CloseGroupManager = Box(groups, "CloseGroupManager", "Fermer le gestionnaire après chaque import réussi");
    InsertALine = Box(groups, "InsertALine", "Insérer une ligne entre chaque groupe importé");
    SSCheck11 = Box(groups, "SSCheck11", "Surligner les groupes importés (grouper à l'impression)");
    SSCheck13 = Box(groups, "SSCheck13", "Importer le PV forcé du groupe (et forcer les articles à 0)");
    SSCheck15 = Box(groups, "SSCheck15", "Forcer les articles sans PV forcé à 0 (marchés au bord.)");
    QGroupBox* quick = Frame("Ouverture rapide", data);
    MonoBaseSSCheck = Box(quick, "MonoBaseSSCheck", "Lors de l'appel, ouvrir automatiquement la base :");
    Note(quick, "Chemin de la base");
    BasePathText = Add(quick, "BasePathText", new QLineEdit(quick));
    Note(quick, "Nom de la base");
    BaseNameText = Add(quick, "BaseNameText", new QLineEdit(quick));
    // Read-only fields that work as buttons: the event filter opens the choice of a base when one
    // of them is clicked.
    for (QLineEdit* text : {BasePathText, BaseNameText}) {
        text->setReadOnly(true);
        text->installEventFilter(this);
    }
    QGroupBox* highlight = Frame("Couleurs par défaut", data);
    Note(highlight, "Sélectionnez une couleur pour surligner automatiquement dans les minutes les lignes qui entrent "
                    "dans la composition du PV.");
    Note(highlight, "Remarque : L'activation de cette fonction interdit tout surlignement manuel dans les minutes.");
    Choices(highlight, Option7, "Option7", {"Pas de surlignement automatique", "jaune", "vert", "bleu", "rose", "orange", "mauve"});
    for (size_t i = 0; i < Option7.size(); ++i)
        Option7[i]->setStyleSheet(QStringLiteral("QRadioButton::indicator { background-color: %1; }")
                                      .arg(QLatin1String(HighlightSwatches[i])));
    Label3 = Note(data, "Tous les paramètres des différents onglets d'options ne s'appliquent qu'au devis courant. "
                        "Utilisez les dans un devis 'Master' si vous souhaitez que tous les nouveaux devis les "
                        "emploient.");
    Label3->setObjectName(QStringLiteral("Label3"));
    qobject_cast<QVBoxLayout*>(data->layout())->addStretch();

    // Without a quotation there is nothing to load, so the three pages are disabled. The signals
    // are connected in either case.
    if (QuotationSettingsLink* link = CurrentQuotationSettings())
        LoadCalculsChoices(link->Parameters());
    else
        for (int tab : {0, 1, 5})
            Page(tab)->setEnabled(false);
    ConnectCalculsChoices();
}

// Sets the controls from the stored words while no signal of these pages is connected yet. What
// the handlers would otherwise do, enabling dependent choices and unticking others, therefore has
// to be done here by hand.
void OptionForm::LoadCalculsChoices(const QuotationParameters& p) {
    // The comparison with inverted flips the marked entry: bit 64 clear gives false != true, so
    // the box is ticked.
    for (const EnvirBit& b : CalculsEnvirBits)
        (this->*b.box)->setChecked(((p.EnvirWord & b.bit) != 0) != b.inverted);
    // The two pairs read their bits in opposite senses: a set 16384 selects the second button of
    // Option5, a set 512 the first button of Option6. ApplyCalculsWord writes them back in the
    // same senses.
    Option5[(p.EnvirWord & 16384) != 0 ? 1 : 0]->setChecked(true);
    Option6[(p.EHPrintWord & 512) != 0 ? 0 : 1]->setChecked(true);
    TVA->setText(basic::Format(p.TVADouble, QStringLiteral("0.00")).trimmed().left(5));
    SSCheck5->setChecked(p.ForcedPriceHasToBeCompensated);
    Option1[size_t(ChoiceOfWriteThePVs(p.WriteThePVs))]->setChecked(true);
    Paint(NonForcedBackColor, p.UnForcedCellsColor);
    Paint(ForcedBackColor, p.ForcedCellsColor);
    Paint(HeaderBackColor, p.GenHeaderColor);
    NetsPrices->setChecked(p.ImportWithNoPriceOff);
    SSCheck11->setChecked((GroupInsertOptions & 16) != 0);
    SSCheck13->setChecked((GroupInsertOptions & 32) != 0);
    // The group's forced price wins over zeroing the articles when both bits are stored: a value
    // of 96 ticks SSCheck13 and leaves SSCheck15 unticked.
    SSCheck15->setChecked((GroupInsertOptions & 64) != 0 && (GroupInsertOptions & 32) == 0);
    // Has to follow the loading of SSCheck11 and SSCheck13, because it unticks and disables both
    // when the group title is not inserted.
    GroupHeaderChanged(GroupHeaderCheck->isChecked());
    // The index is shown in two digits before the folder, so 3 gives "03 - " and the path.
    // ApplyCalculsWord reads those two characters back, so the format and the reading must stay
    // matched. An index beyond DataPaths shows an empty folder but keeps its number, and Ok can
    // still store it.
    if (p.PathOneDataBase >= 1) {
        const QString folder = p.PathOneDataBase < int(DataPaths.size()) ? DataPaths[size_t(p.PathOneDataBase)]
                                                                         : QString();
        BasePathText->setText(QStringLiteral("%1 - %2").arg(p.PathOneDataBase, 2, 10, QLatin1Char('0')).arg(folder));
    }
    BaseNameText->setText(p.NameOneDataBase.trimmed());
    // A value outside 0 to 6 checks no button; ApplyImportChoices then stores 0, no automatic
    // highlighting.
    if (p.SurlinedPVLines >= 0 && p.SurlinedPVLines <= 6)
        Option7[size_t(p.SurlinedPVLines)]->setChecked(true);
    for (QRadioButton* b : Option5)
        b->setEnabled(SSCheck12->isChecked());
    for (QRadioButton* b : Option6)
        b->setEnabled(SSCheck12->isChecked());
}

// Runs once the controls are filled. The choice of signal matters: toggled also fires when the
// code changes a box, while clicked fires for the user's own action and not for setChecked.
// EventsArmed additionally holds back the handlers with lasting effects until the dialog is ready.
void OptionForm::ConnectCalculsChoices() {
    connect(SSCheck12, &QCheckBox::toggled, this, [this](bool ticked) {
        for (QRadioButton* b : Option5)
            b->setEnabled(ticked);
        for (QRadioButton* b : Option6)
            b->setEnabled(ticked);
    });
    // On clicked and not on toggled, so the messages appear when the user acts on the box, not
    // when the rounding page unticks it through setChecked. The toggled handler above still
    // updates the radio buttons in that case.
    connect(SSCheck12, &QCheckBox::clicked, this, &OptionForm::CoefficientManagementClicked);
    for (QRadioButton* b : Option5)
        connect(b, &QRadioButton::clicked, this, [this] {
            if (EventsArmed)
                ResetIncidence = true;
        });
    for (QRadioButton* b : Option6)
        connect(b, &QRadioButton::clicked, this, [this] {
            if (EventsArmed)
                ResetIncidence = ReindexNeeded = true;
        });
    // Choosing the bill-oriented method leaves no room for coefficients applied to tasks.
    connect(rounding_.Option4[0], &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen && EventsArmed)
            SSCheck12->setChecked(false);
    });
    connect(BtnNonForcedBackColor, &QPushButton::clicked, this,
            [this] { ColourClicked(&QuotationParameters::UnForcedCellsColor, NonForcedBackColor); });
    connect(BtnForcedBackColor, &QPushButton::clicked, this,
            [this] { ColourClicked(&QuotationParameters::ForcedCellsColor, ForcedBackColor); });
    connect(BtnHeaderBackColor, &QPushButton::clicked, this,
            [this] { ColourClicked(&QuotationParameters::GenHeaderColor, HeaderBackColor); });
    connect(GroupHeaderCheck, &QCheckBox::toggled, this, &OptionForm::GroupHeaderChanged);
    // The next two handlers make the boxes exclude each other while still allowing both to be off,
    // which a button group would not. Since setChecked emits no clicked, neither handler sets off
    // the other.
    connect(SSCheck13, &QCheckBox::clicked, this, [this](bool ticked) {
        if (EventsArmed && ticked)
            SSCheck15->setChecked(false);
    });
    connect(SSCheck15, &QCheckBox::clicked, this, [this](bool ticked) {
        if (EventsArmed && ticked)
            SSCheck13->setChecked(false);
    });
}

// Requests the reset of the incidence column and a reindex for either direction of the change; the
// work itself is not done here.
void OptionForm::CoefficientManagementClicked(bool ticked) {
    if (!EventsArmed)
        return;
    ResetIncidence = true;
    ReindexNeeded = true;
    if (ticked) {
        ui::MsgBox(T("Cette opération va supprimer les éventuels prix forcés présents dans le bordereau.") +
                       QStringLiteral("\r\n") + T("Cela va provoquer une réindexation automatique du devis !"),
                   ui::vbInformation);
        // The two settings exclude each other, and the one just clicked wins. Checking Option4[1]
        // releases Option4[0], whose handler ignores a release, so SSCheck12 stays ticked.
        if (rounding_.Option4[0]->isChecked()) {
            ui::MsgBox(T("Le mode d'évaluation de votre devis est passé en 'Devis orienté minutes', seul compatible "
                         "avec cette option !"),
                       ui::vbInformation);
            rounding_.Option4[1]->setChecked(true);
        }
    } else {
        ui::MsgBox(T("Cette opération va provoquer une réindexation automatique du devis !"), ui::vbInformation);
    }
}

// The pointer to member lets one handler serve the three colours; the swatch passed with it must
// belong to the same colour. If the choice is cancelled, the colour, the swatch and the reindex
// request stay unchanged.
void OptionForm::ColourClicked(int32_t QuotationParameters::*colour, QLabel* box) {
    QuotationSettingsLink* link = CurrentQuotationSettings();
    if (!link)
        return;
    // The colour is the window's at once, whatever becomes of the dialog; the bill takes it at
    // the reindex of Ok.
    if (const std::optional<int32_t> chosen = ColorForm::Choose(this)) {
        link->Parameters().*colour = *chosen;
        Paint(box, *chosen);
        // The warning appears for the first colour chosen, whereas the reindex is requested for
        // each one.
        if (!ColoursWarned) {
            ColoursWarned = true;
            ui::MsgBox(T("Pour que les nouvelles couleurs soient prises en compte, Zexora va réindexer votre devis."),
                       ui::vbExclamation);
        }
        ReindexNeeded = true;
    }
    DialogText1.clear();
    BtnHeaderBackColor->setFocus();
}

// Highlighting a group and importing its forced price both depend on the title line. Without it
// the two boxes are cleared as well as disabled, because ApplyImportChoices reads their ticks
// without looking at whether they are enabled.
void OptionForm::GroupHeaderChanged(bool ticked) {
    for (QCheckBox* box : {SSCheck11, SSCheck13}) {
        if (!ticked)
            box->setChecked(false);
        box->setEnabled(ticked);
    }
}

// Passes its request and receives the answer through shared variables: BaseKindFilter is set
// before the call, and the DialogText values are read after it. The fields change only when a base
// was chosen and both its name and its path came back, so cancelling keeps the former base. The
// text of DialogText3 becomes the start of the path field, where Ok reads the index.
void OptionForm::QuickBaseClicked() {
    BaseKindFilter = QStringLiteral("ANY");
    const bool chosen = GetDataF::Choose(this);
    DialogText9.clear();
    if (chosen && !DialogText1.isEmpty() && !DialogText2.isEmpty()) {
        BasePathText->setText(DialogText3 + QStringLiteral(" - ") + DialogText2.trimmed());
        BaseNameText->setText(DialogText1.trimmed());
    }
    MonoBaseSSCheck->setFocus();
}

// Offers each event to EnvirFocusEvent first, and goes no further if that handles it. Returning
// true swallows the event, so a refused character never reaches the field; returning false lets
// the field treat it normally.
bool OptionForm::eventFilter(QObject* watched, QEvent* event) {
    if (EnvirFocusEvent(watched, event))
        return true;
    if (watched == TVA && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that carry no text, such as the arrows, and the two editing keys pass through.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab)
            return false;
        // isDigit also accepts the digits of other scripts, hence the limit to codes below 128.
        if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128)
            return false;
        // Either key inserts the separator in use, so the point of a numeric keypad works where a
        // comma is expected. A second separator is refused with a beep. The key is swallowed in
        // both cases, otherwise the character typed would be added as well.
        if (text == QLatin1String(",") || text == QLatin1String(".")) {
            if (!TVA->text().contains(DecimalSeparator))
                TVA->insert(DecimalSeparator);
            else
                ui::Beep();
            return true;
        }
        ui::Beep();
        return true;
    }
    // Reacts to the release of the button, so the choice of a base opens once the click is
    // complete.
    if ((watched == BasePathText || watched == BaseNameText) && event->type() == QEvent::MouseButtonRelease &&
        EventsArmed) {
        QuickBaseClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Ok's storing of the import choices. GroupInsertOptions is not part of the quotation parameters
// passed in, so it can be assigned although the method is const.
void OptionForm::ApplyImportChoices(QuotationParameters& p) const {
    if (p.ImportWithNoPriceOff != NetsPrices->isChecked())
        p.ImportWithNoPriceOff = NetsPrices->isChecked();
    p.WriteThePVs = WriteThePVsOfChoice(SelectedIndex(Option1));
    GroupInsertOptions = GroupOptionsOf(SSCheck11->isChecked(), SSCheck13->isChecked(), SSCheck15->isChecked());
    const int highlight = SelectedIndex(Option7);
    // Turns the -1 of an unanswered choice into 0.
    p.SurlinedPVLines = int16_t(highlight >= 0 && highlight <= 6 ? highlight : 0);
}

// Rebuilds EnvirWord from the controls instead of editing it: apart from the bits 1, 2 and 4 kept
// by the mask, a bit survives only if something below sets it again. A new bit must therefore join
// the mask or the table, or Ok will clear it.
void OptionForm::ApplyCalculsWord(QuotationParameters& p) const {
    // The bits of the tabs not shown here stay as they are.
    int word = p.EnvirWord & (1 | 2 | 4);
    // The same comparison as in loading, read the other way: an unticked GroupHeaderCheck gives
    // false != true and sets bit 64.
    for (const EnvirBit& b : CalculsEnvirBits)
        if ((this->*b.box)->isChecked() != b.inverted)
            word |= b.bit;
    // The evaluation method belongs to the rounding page but is stored in this word, so it is
    // written here with the rest.
    if (rounding_.Option4[1]->isChecked())
        word |= 8192;
    if (Option5[1]->isChecked())
        word |= 16384;
    // With every bit set the sum is 28015, which fits a signed 16-bit number. The next higher bit,
    // 32768, would not.
    p.EnvirWord = int16_t(word);
    // Here only bit 512 changes; the other bits of EHPrintWord are kept.
    p.EHPrintWord = int16_t(Option6[0]->isChecked() ? (p.EHPrintWord | 512) : (p.EHPrintWord & ~512));
    QString path = BasePathText->text() + QStringLiteral("  ");
    // The first two characters are the index written by LoadCalculsChoices or taken from
    // DialogText3: "03 - " and a folder give 3. The folder is not stored, since it is found again
    // through DataPaths. Two digits limit the index to 99.
    path = path.left(2);
    p.PathOneDataBase = int16_t(Wendrix::LocalTextToDouble(path));
    p.NameOneDataBase = BaseNameText->text().trimmed();
}

void OptionForm::ApplyTaxRate(Poste& window) const {
    QString text = TVA->text().trimmed();
    bool ok = false;
    QString probe = text;
    probe.replace(DecimalSeparator, QStringLiteral("."));
    probe.toDouble(&ok);
    if (!ok)
        return;
    window.TVADouble = Wendrix::RoundValue(Wendrix::LocalTextToDouble(text), 2);
    // The edition sheet shows the rate in its own cell, so it is written together with the
    // window's value to keep the two equal.
    window.BillWorkbook().SetNumberSRC(BillCells::EditionSheet, 2, 11, window.TVADouble);
}

// Restores the headings of the coefficient column when coefficients are not applied to tasks. The
// first heading of the task sheet stands for all four cells: if it already reads "Incidence",
// nothing is written on either sheet.
void OptionForm::ShowIncidenceHeadings(Poste& window) const {
    sheet::Workbook& book = window.BillWorkbook();
    if (SSCheck12->isChecked() || book.TextSRC(BillCells::TaskSheet, 1, BillCells::kCoeff) == QLatin1String("Incidence"))
        return;
    for (int sheetNumber : {BillCells::TaskSheet, BillCells::EditionSheet}) {
        book.SetTextSRC(sheetNumber, 1, BillCells::kCoeff, QStringLiteral("Incidence"));
        book.SetTextSRC(sheetNumber, 2, BillCells::kCoeff, QStringLiteral("% PV"));
    }
}

// Puts NA() in the coefficient column of each task row, so no former figure remains there. With no
// row from kFirstRow on, the loop does nothing.
void OptionForm::ResetIncidenceColumn(Poste& window) {
    sheet::Workbook& book = window.BillWorkbook();
    // The former value is kept and put back at the end instead of being set to false, so a caller
    // that had already raised the flag finds it still raised.
    const bool running = window.State().RunningRecall;
    window.State().RunningRecall = true;
    // The sheet that was current is remembered and selected again afterwards, so the caller finds
    // the workbook on the same sheet.
    const int former = book.Sheet();
    book.SetSheet(BillCells::TaskSheet);
    const int last = book.LastUsedRow(BillCells::TaskSheet);
    for (int row = BillCells::kFirstRow; row <= last; ++row)
        book.SetFormulaSRC(BillCells::TaskSheet, row, BillCells::kCoeff, QStringLiteral("NA()"));
    book.SetSheet(former);
    window.State().RunningRecall = running;
}

// Does nothing when the task base is missing or closed. The update runs in a transaction if the
// window has a workspace, and without one otherwise. A failure is shown to the user and not passed
// on, so the caller continues and cannot tell that the forced modes remain.
void OptionForm::ClearForcedModes(Poste& window) {
    const db::DatabasePtr& tasks = window.State().WPRObject;
    if (!tasks || !tasks->IsOpen())
        return;
    // One statement for every task; the clone that the window walks keeps its index and its row.
    const BillModel::CursorBack back(window.State().WPRCloneRecordset);
    db::WorkspacePtr workspace = window.MyWorkspace();
    try {
        if (workspace)
            workspace->BeginTrans();
        tasks->Execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = ?"), {false});
        if (workspace)
            workspace->CommitTrans();
    } catch (const std::exception& e) {
        // The error may come from BeginTrans itself, before any transaction is open, hence the
        // test before rolling back.
        if (workspace && workspace->InTransaction())
            workspace->Rollback();
        ui::MsgBox(T("Les prix forcés du bordereau n'ont pas pu être supprimés :") + QStringLiteral("\r\n") +
                       QString::fromUtf8(e.what()),
                   ui::vbExclamation);
    }
}
