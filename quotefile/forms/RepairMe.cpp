/*
 * Builds the repair dialog and passes its outcome on through shared globals rather than through
 * getters. The constructor lays out the warnings and check boxes, connects the signals and ends
 * with Form_Load, which centres the window, clears the repair options and puts the cancelled
 * answer in DialogText9. Ticking Check2 makes Check3 available. Command1_Click copies the three
 * boxes into the ForMainOnly options and clears DialogText9 before it accepts, so the code that
 * opened the dialog can read both once it has closed.
 */
#include "quotefile/forms/RepairMe.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "quotefile/ForMainOnly_Repair.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

using Localize::TranslateText;

// Translates the text itself, so callers pass the French source string. The parent owns the label.
QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(TranslateText(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

RepairMe::RepairMe(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Label1(WrappedLabel(
          QStringLiteral("L'opération de réparation de devis réalise également une optimisation."), this)),
      Label2(WrappedLabel(
          QStringLiteral("Si votre devis ne se charge pas en laissant apparaitre le message 'Chargement "
                         "du devis en cours...' de manière permanente, c'est probablement qu'une des "
                         "feuilles est endommagée."),
          this)),
      Label3(WrappedLabel(
          QStringLiteral("Vous pouvez résoudre ce problème en détruisant la ou les feuille(s) concernée(s)."),
          this)),
      Label4(WrappedLabel(
          QStringLiteral("Si vous détruisez la feuille de bordereau, Zexora la reconstruira "
                         "automatiquement mais vous perdrez les évenuelles colonnes spécifiques (après "
                         "la colonne AA) qui peuvent se trouver dans le devis."),
          this)),
      Label5(WrappedLabel(
          QStringLiteral("Si vous détruisez la feuille d'environnement, elle sera définitivement perdue "
                         "à moins que vous ne choisissiez de tener de l'exporter au format Ms Excel "
                         "avant destruction."),
          this)),
      Check1(new QCheckBox(TranslateText(QStringLiteral("Détruire la feuille de bordereau")), this)),
      Check2(new QCheckBox(TranslateText(QStringLiteral("Détruire la feuille d'environnement")), this)),
      Check3(new QCheckBox(TranslateText(QStringLiteral(
                               "Tenter d'exporter l'environnement au format Ms Excel avant destruction")),
                           this)),
      Command1(new QPushButton(TranslateText(QStringLiteral("&Réparer")), this)),
      Command2(new QPushButton(TranslateText(QStringLiteral("&Annuler")), this)) {
    setObjectName(QStringLiteral("RepairMe"));
    setWindowTitle(TranslateText(QStringLiteral("Réparer un devis...")));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(this);
    // The order differs from that of the members: Label4 stands above Check1 and Label5 above
    // Check2, so that each warning comes just before the box it concerns.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, Label2, Label3, Label4, Check1, Label5, Check2, Check3})
        column->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    column->addLayout(buttons);
    Command1->setDefault(true);
    // Matches Check2, which starts unticked; from then on Check2_Click keeps the two in step.
    Check3->setEnabled(false);
    // Must come before Form_Load, which centres with width().
    setFixedWidth(480);
    connect(Check2, &QCheckBox::toggled, this, [this] { Check2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    Form_Load();
}

void RepairMe::Form_Load() {
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        try {
            // Positions go in multiplied by 15 and come back divided by 15, so a top edge of 40
            // pixels is passed as 600. The height is taken from sizeHint() because the dialog has
            // not been shown yet, while the width is already fixed. If the calculation throws, the
            // dialog keeps its default position.
            const int top =
                Wendrix::GetCenteredTop(a.top() * 15.0, a.height() * 15.0, sizeHint().height() * 15.0);
            const int left = Wendrix::GetCenteredLeft(a.left() * 15.0, a.width() * 15.0, width() * 15.0);
            move(left / 15, top / 15);
        } catch (const basic::Error&) {
        }
    }
    ForMainOnly::ClearRepairOptions();
    // Setting the cancelled answer in advance means that Escape and the title bar's close button
    // need no handler of their own.
    DialogText9 = Localize::KeepLiteral(QStringLiteral("CANCEL"));
}

void RepairMe::Check2_Click() {
    Check3->setEnabled(Check2->isChecked());
    // A disabled box can still be ticked, and Command1_Click reads Check3 without looking at
    // Check2. Unticking it here keeps an export from being asked for without the destruction.
    if (!Check2->isChecked())
        Check3->setChecked(false);
}

// With no box ticked, the three options are false and the dialog is still accepted.
void RepairMe::Command1_Click() {
    ForMainOnly::RepairDestroyBillSheet = Check1->isChecked();
    ForMainOnly::RepairDestroyEnvironment = Check2->isChecked();
    ForMainOnly::RepairExportEnvironment = Check3->isChecked();
    DialogText9.clear();
    accept();
}

void RepairMe::Command2_Click() {
    reject();
}
