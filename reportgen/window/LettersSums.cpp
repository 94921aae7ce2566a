/*
 * Edits how amounts are written out in words: which totals, the source column, the language, the
 * currency words and their genders. Form_Load fills the controls from the report window's fields
 * and its engine, and Combo6_Click then enables or disables them as the mode changes.
 * Command1_Click checks the column first, then stores the values in the window's fields and in the
 * cells of Book[2]. Cancelling writes nothing. LettersEventsArmed holds back the mode handler
 * while the controls are being filled.
 */
#include "reportgen/window/LettersSums.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

using Localize::TranslateText;

namespace {

// The limit of 15 characters also applies to setText, so a longer stored word is cut on loading
// and written back cut on "&Ok".
QLineEdit* WordBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(15);
    return box;
}

// Index 0 is feminine and index 1 masculine, which the reading and writing of ReportedGenreWord
// rely on. Each pair has its own frame as parent, which makes the two buttons exclusive within it
// and independent of the other pair.
QGroupBox* GenderFrame(QWidget* parent, const QString& title, std::array<QRadioButton*, 2>& options) {
    auto* frame = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(frame);
    options[0] = new QRadioButton(TranslateText(QStringLiteral("Féminin")), frame);
    options[1] = new QRadioButton(TranslateText(QStringLiteral("Masculin")), frame);
    row->addWidget(options[0]);
    row->addWidget(options[1]);
    return frame;
}

} // namespace

// The dialog keeps a reference to the window and writes to it on "&Ok", so the window must outlive
// it.
LettersSums::LettersSums(ReportGen& window, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Combo6(new QComboBox(this)), Text1(new QLineEdit(this)),
      Check1(new QCheckBox(TranslateText(QStringLiteral("Faire précéder par l'unité")), this)),
      Combo3(new QComboBox(this)), MonnaieSingulier(WordBox(this, "MonnaieSingulier")),
      MonnaiePluriel(WordBox(this, "MonnaiePluriel")), CentSingulier(WordBox(this, "CentSingulier")),
      CentPluriel(WordBox(this, "CentPluriel")),
      Label15(new QLabel(TranslateText(QStringLiteral("Singulier de l'unité monétaire")), this)),
      Label16(new QLabel(TranslateText(QStringLiteral("Pluriel de l'unité monétaire")), this)),
      Label19(new QLabel(TranslateText(QStringLiteral("Singulier d'1/100 d'unité monétaire")), this)),
      Label18(new QLabel(TranslateText(QStringLiteral("Pluriel d'1/100 d'unité monétaire")), this)),
      SSFrame22(GenderFrame(this, TranslateText(QStringLiteral("Unité monétaire")), UnitOption)),
      SSFrame21(GenderFrame(this, TranslateText(QStringLiteral("1/100 d'unité monétaire")), CentOption)),
      Command1(new QPushButton(TranslateText(QStringLiteral("&Ok")), this)),
      Command2(new QPushButton(TranslateText(QStringLiteral("&Annuler")), this)), w_(window) {
    setObjectName(QStringLiteral("LettersSums"));
    setWindowTitle(TranslateText(QStringLiteral("Sommes en lettres")));
    Combo6->setObjectName(QStringLiteral("Combo6"));
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(2);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Combo6, 0, 0, 1, 4);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral(
                                   "Repère de la colonne qui comporte les valeurs qui alimentent les sommes en lettres")),
                               this),
                    1, 0, 1, 3);
    grid->addWidget(Text1, 1, 3);
    grid->addWidget(Check1, 2, 0, 1, 2);
    grid->addWidget(Combo3, 2, 2, 1, 2);
    grid->addWidget(Label15, 3, 0);
    grid->addWidget(MonnaieSingulier, 3, 1);
    grid->addWidget(Label16, 3, 2);
    grid->addWidget(MonnaiePluriel, 3, 3);
    grid->addWidget(Label19, 4, 0);
    grid->addWidget(CentSingulier, 4, 1);
    grid->addWidget(Label18, 4, 2);
    grid->addWidget(CentPluriel, 4, 3);
    grid->addWidget(SSFrame22, 5, 0, 1, 2);
    grid->addWidget(SSFrame21, 5, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    grid->addLayout(buttons, 6, 0, 1, 4);
    Command1->setDefault(true);
    // Connected before Form_Load, which changes the index while filling the list; Combo6_Click
    // ignores those signals until LettersEventsArmed is set.
    connect(Combo6, &QComboBox::currentIndexChanged, this, [this] { Combo6_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    Form_Load();
}

// Turns column letters of either case into a number from 1 to 255, or 0 when they name no such
// column. It inverts GetColumnLetters by trying each number, so both directions follow the same
// lettering.
int LettersSums::ColumnOfLetters(const QString& letters) {
    const QString l = letters.toUpper();
    const auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    // A quick filter on length and letters: an empty text, three letters or "A1" give 0 here. For
    // two characters only the second is tested, and the search below decides the rest.
    const bool shaped = (l.size() == 1 && letter(l[0])) || (l.size() == 2 && letter(l[1]));
    if (!shaped)
        return 0;
    for (int c = 1; c <= 255; ++c)
        if (Wendrix::GetColumnLetters(c) == l)
            return c;
    return 0;
}

// Disabling keeps the texts in the boxes, and Command1_Click still stores them.
void LettersSums::EnableCurrencyWords(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{Label15, Label16, Label19, Label18, MonnaieSingulier,
                                                      MonnaiePluriel, CentSingulier, CentPluriel})
        w->setEnabled(on);
}

void LettersSums::Form_Load() {
    // The position of an entry is its mode number, so the order matters; only the last one is
    // stored under another number, 5.
    for (const char* entry : {"Pas de sommes en lettres", "Sommes en lettres sur total HT seul",
                              "Sommes en lettres sur total TTC seul", "Sommes en lettres sur totaux (HT, TVA, TTC)",
                              "Sommes en lettres sur tous les montants"})
        Combo6->addItem(TranslateText(QString::fromUtf8(entry)));
    Text1->setText(Wendrix::GetColumnLetters(w_.Build().GetWordsAmountColumn()));
    Check1->setChecked(w_.Build().IsProfileParam15Off());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    QStringList languages{QStringLiteral("Deutch"), QStringLiteral("English"), QStringLiteral("Français (Belge)"),
                          QStringLiteral("Français (Standard)"), QStringLiteral("Français (Suisse)")};
    languages.sort(Qt::CaseInsensitive);
    Combo3->addItems(languages);
    // The first language after sorting, "Deutch", is the fallback when the stored one matches no
    // entry.
    Combo3->setCurrentIndex(0);
    // Modes 0 to 4 select the entry of the same position and any other value selects the last. The
    // 5 that Command1_Click stores for the last entry therefore comes back to it.
    Combo6->setCurrentIndex(w_.ReportedCurLetterMode >= 0 && w_.ReportedCurLetterMode <= 4 ? w_.ReportedCurLetterMode
                                                                                            : 4);
    // Stored languages are matched without regard to case: the default "Français (standard)"
    // selects the Standard entry.
    const int language = Combo3->findText(w_.ReportedLanguageOfLetters.trimmed(), Qt::MatchFixedString);
    if (language >= 0)
        Combo3->setCurrentIndex(language);
    MonnaieSingulier->setText(w_.ReportedSingleCur.trimmed());
    MonnaiePluriel->setText(w_.ReportedMultipleCur.trimmed());
    CentSingulier->setText(w_.ReportedSingleCent.trimmed());
    CentPluriel->setText(w_.ReportedMultipleCent.trimmed());
    // The comparison ignores case but not surrounding spaces. For the franc and euro codes listed
    // here the currency words are locked, and KnownCurrency keeps Combo6_Click from unlocking
    // them.
    const QString money = PassedMasterMoney.toUpper();
    if (money == QLatin1String("FFR") || money == QLatin1String("FF") || money == QLatin1String("FRF") ||
        money == QStringLiteral("€") || money == QLatin1String("EURO") || money == QLatin1String("EUR")) {
        EnableCurrencyWords(false);
        KnownCurrency = true;
    }
    // Bit 1 set means a feminine unit and bit 2 a feminine hundredth. A value of 2 selects
    // masculine for the unit and feminine for the hundredth.
    UnitOption[(w_.ReportedGenreWord & 1) ? 0 : 1]->setChecked(true);
    CentOption[(w_.ReportedGenreWord & 2) ? 0 : 1]->setChecked(true);
    // Set last, so that only later changes of the mode reach the body of Combo6_Click.
    LettersEventsArmed = true;
}

void LettersSums::Combo6_Click() {
    if (!LettersEventsArmed)
        return;
    // Without sums in words the words, genders and language are locked, but the column box stays
    // open and must still hold a valid column for "&Ok".
    if (Combo6->currentIndex() == 0) {
        EnableCurrencyWords(false);
        for (QWidget* w : std::initializer_list<QWidget*>{UnitOption[0], UnitOption[1], CentOption[0], CentOption[1],
                                                          SSFrame22, SSFrame21, Combo3})
            w->setEnabled(false);
        return;
    }
    // With a known currency, leaving mode 0 gives back only the language list.
    if (!KnownCurrency) {
        EnableCurrencyWords(true);
        for (QWidget* w : std::initializer_list<QWidget*>{UnitOption[0], UnitOption[1], CentOption[0], CentOption[1],
                                                          SSFrame22, SSFrame21})
            w->setEnabled(true);
    }
    Combo3->setEnabled(true);
}

void LettersSums::Command1_Click() {
    // Checked before anything is stored: on a bad column the window's fields and the cells are
    // untouched, "I" is proposed and the dialog stays open.
    const int column = ColumnOfLetters(Text1->text());
    if (column == 0) {
        ui::MsgBox(TranslateText(QStringLiteral("Mavaise spécification de colonne !")), ui::vbCritical, QString());
        Text1->setText(QStringLiteral("I"));
        Text1->setFocus();
        return;
    }
    int mode = Combo6->currentIndex();
    // No selection gives -1, which is stored as 0, the mode without sums in words.
    if (mode < 0 || mode > 5)
        mode = 0;
    // The last entry is stored as 5, so 4 is never written from here; Form_Load maps 5 back to
    // that entry.
    if (mode == 4)
        mode = 5;
    QString language = Combo3->currentText();
    if (language.trimmed().isEmpty())
        language = QStringLiteral("Français (standard)");
    w_.ReportedCurLetterMode = mode;
    w_.ReportedLanguageOfLetters = language;
    w_.ReportedSingleCur = MonnaieSingulier->text().trimmed();
    w_.ReportedMultipleCur = MonnaiePluriel->text().trimmed();
    w_.ReportedSingleCent = CentSingulier->text().trimmed();
    w_.ReportedMultipleCent = CentPluriel->text().trimmed();
    // The reverse of the reading in Form_Load: feminine adds 1 for the unit and 2 for the
    // hundredth, so both feminine give 3 and both masculine 0.
    w_.ReportedGenreWord = (UnitOption[0]->isChecked() ? 1 : 0) + (CentOption[0]->isChecked() ? 2 : 0);
    // Book[2] must exist, as it is dereferenced unchecked. The cells are filled from the fields
    // just set, which keeps the window and the book in agreement.
    sheet::Workbook& t = *w_.Book[2];
    t.SetTextSRC(2, 80, 1, w_.ReportedLanguageOfLetters);
    t.SetTextSRC(2, 81, 1, w_.ReportedMultipleCur);
    t.SetNumberSRC(2, 82, 1, w_.ReportedGenreWord);
    t.SetTextSRC(2, 83, 1, w_.ReportedSingleCur);
    t.SetTextSRC(2, 84, 1, w_.ReportedSingleCent);
    t.SetTextSRC(2, 85, 1, w_.ReportedMultipleCent);
    t.SetNumberSRC(2, 86, 1, w_.ReportedCurLetterMode);
    t.SetNumberSRC(2, 1, 14, column);
    // The value is inverted: a ticked box is stored as 0, matching IsProfileParam15Off, which
    // ticks it in Form_Load.
    t.SetNumberSRC(2, 1, 15, Check1->isChecked() ? 0 : 1);
    // Emptied only when the dialog is accepted; a cancel leaves DialogText7 as it was.
    DialogText7.clear();
    accept();
}

void LettersSums::Command2_Click() {
    // Qualified so as not to call the override below, which would lead back here endlessly.
    QDialog::reject();
}

// Brings Escape and the title bar's close button to the same cancel handler as the button.
void LettersSums::reject() {
    Command2_Click();
}
