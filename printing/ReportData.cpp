/*
 * Lets the user choose which fields identify an article and which are carried over, then hands
 * that choice to the quotation window through ReportDataLink. Ticking a recognition box forces its
 * paired carry box on and locks it, and the click handler keeps at least one recognition box
 * ticked. On validation the boxes are copied into a CarryOverChoice, the dialog switches to its
 * progress labels, and the link does the work in one synchronous call. The busy_ flag spans that
 * call and makes both ways of closing the dialog do nothing meanwhile.
 */
#include "printing/ReportData.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "printing/TVAEuro.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The order is a contract: a caption's position is its box's index in SSCheck1 and in
// CarryOverChoice::carried, and PairedCarryBox refers to these positions too.
constexpr const char* kCarryCaptions[17] = {"Le libellé",
                                            "L'unité",
                                            "La quantité",
                                            "Le prix unitaire",
                                            "La monnaie",
                                            "Le type de fournitures",
                                            "La remise",
                                            "Le coefficient de négociation",
                                            "Le temps unitaire",
                                            "Le type de personnel",
                                            "Le coefficient sur temps",
                                            "La référence",
                                            "Le fabricant",
                                            "La famille",
                                            "Le champ utilisateur",
                                            "Le prix de vente unitaire",
                                            "Les colonnes personnalisées"};

// The first five are recognition fields, in the order of CarryOverChoice::keys; the sixth is the
// case option, which is no key and has no paired carry box.
constexpr const char* kKeyCaptions[6] = {"le champ libellé correspond",    "le champ référence correspond",
                                         "le champ fabricant correspond",  "le champ famille correspond",
                                         "le champ utilisateur correspond", "Tenir compte de la casse"};

} // namespace

// Maps a recognition index to the carry box of the same field, for example 1 (reference) to 11. An
// index outside 0 to 4 gives -1, which must not be used as an array index.
int ReportData::PairedCarryBox(int key) {
    static constexpr int pairs[5] = {0, 11, 12, 13, 14};
    return key >= 0 && key < 5 ? pairs[key] : -1;
}

// The link is kept by reference, so it must outlive the dialog. The widgets belong to their Qt
// parents and are not deleted by hand.
ReportData::ReportData(ReportDataLink& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("ReportData"));
    setWindowTitle(T("Reporter sur tout le devis"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SSFrame1[1] = new ui::Frame3D(T("Reporter :"), this);
    auto* carried = new QGridLayout(SSFrame1[1]);
    for (int i = 0; i < 17; ++i) {
        SSCheck1[size_t(i)] = new ui::CheckBox(T(kCarryCaptions[i]), SSFrame1[1]);
        SSCheck1[size_t(i)]->setObjectName(QStringLiteral("SSCheck1_%1").arg(i));
        // Fills by column, nine boxes in the first and eight in the second: box 10 lands on row 1,
        // column 1.
        carried->addWidget(SSCheck1[size_t(i)], i % 9, i / 9);
    }
    SSFrame1[0] = new ui::Frame3D(T(" Articles reconnus seulement si :"), this);
    auto* keys = new QVBoxLayout(SSFrame1[0]);
    for (int i = 0; i < 6; ++i) {
        SSCheck[size_t(i)] = new ui::CheckBox(T(kKeyCaptions[i]), SSFrame1[0]);
        SSCheck[size_t(i)]->setObjectName(QStringLiteral("SSCheck_%1").arg(i));
        keys->addWidget(SSCheck[size_t(i)]);
    }
    Command1 = new ui::CommandButton(T("&Valider"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->SetCancel(true);
    Label1 = new ui::Label(T("N° de ligne dans le devis :"), this);
    Label2 = new ui::Label(QString(), this);
    Label3 = new ui::Label(QString(), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSFrame1[1]);
    layout->addWidget(SSFrame1[0]);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addLayout(buttons);

    // The description is the recognition field at opening, carried as the pairing rule wants.
    SSCheck[0]->SetValue(1);
    SSCheck1[0]->SetValue(1);
    // Locked because its recognition box is ticked, the same state SSCheck_Click would leave.
    SSCheck1[0]->setEnabled(false);
    SSCheck1[16]->SetValue(0);
    // The user-defined columns can only be chosen when the quotation window has some.
    SSCheck1[16]->setEnabled(link_.HasUserColumns());
    // Connected after the initial ticks, so those do not run the handler. The case box at index 5
    // is left out, as it takes no part in the pairing.
    for (int i = 0; i < 5; ++i)
        connect(SSCheck[size_t(i)], &ui::CheckBox::Click, this, [this, i] { SSCheck_Click(i); });
    connect(Command1, &ui::CommandButton::Click, this, &ReportData::Command1_Click);
    // reject is virtual, so the click still reaches the override that checks busy_.
    connect(Command2, &ui::CommandButton::Click, this, &QDialog::reject);
    // Hides the progress labels before the size is computed, since a layout gives hidden widgets
    // no room.
    ShowRun(false);
    adjustSize();
    CentreOnScreen(*this);
}

// Keeps the pairing after a recognition box changes. A ticked box locks its carry box on; an
// unticked one frees it, still ticked, as long as another key remains. If none remains, the user
// is warned and the description becomes the key again.
void ReportData::SSCheck_Click(int index) {
    // The range test also guarantees that PairedCarryBox does not return -1 below.
    if (index < 0 || index > 4 || settingBack_)
        return;
    ui::CheckBox* carry = SSCheck1[size_t(PairedCarryBox(index))];
    if (SSCheck[size_t(index)]->Value() != 0) {
        carry->SetValue(1);
        carry->setEnabled(false);
        return;
    }
    bool another = false;
    for (int i = 0; i < 5; ++i)
        another = another || SSCheck[size_t(i)]->Value() != 0;
    if (another) {
        carry->setEnabled(true);
        carry->SetValue(1);
        return;
    }
    // With the reference as the only key, unticking it frees carry box 11, then ticks recognition
    // box 0 and locks carry box 0. If the description itself was unticked, its carry box is freed
    // here and locked again at the end.
    carry->setEnabled(true);
    ui::MsgBox(T("Il est nécessaire de disposer d'au moins un champ de comparaison !"), ui::vbExclamation);
    // The guard makes the handler return at once for this tick, so the paired carry box is set by
    // hand just after.
    settingBack_ = true;
    SSCheck[0]->SetValue(1);
    settingBack_ = false;
    SSCheck1[0]->SetValue(1);
    SSCheck1[0]->setEnabled(false);
}

// Swaps the choice boxes and buttons for the progress labels, or back. Label3 is not switched: it
// stays empty until the result is written.
void ReportData::ShowRun(bool running) {
    SSFrame1[0]->setVisible(!running);
    SSFrame1[1]->setVisible(!running);
    Command1->setVisible(!running);
    Command2->setVisible(!running);
    Label1->setVisible(running);
    Label2->setVisible(running);
}

void ReportData::Command1_Click() {
    CarryOverChoice choice;
    int keys = 0;
    for (int i = 0; i < 5; ++i) {
        choice.keys[size_t(i)] = SSCheck[size_t(i)]->Value() != 0;
        keys += choice.keys[size_t(i)] ? 1 : 0;
    }
    if (keys == 0) {
        ui::MsgBox(T("Aucun champ pour la comparaison !"), ui::vbCritical);
        return;
    }
    // Leaving the description out can match very different articles, so it needs a confirmation;
    // the second button, No, is the default, so pressing Enter does not go ahead.
    if (!choice.keys[0] &&
        ui::MsgBox(T("ATTENTION : Le champ 'désignation' n'entre pas dans la comparaison !") + QStringLiteral("\r\r") +
                       T("Etes-vous sûr de vouloir continuer ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) != ui::vbYes)
        return;
    choice.matchCase = SSCheck[5]->Value() != 0;
    for (int i = 0; i < 17; ++i)
        choice.carried[size_t(i)] = SSCheck1[size_t(i)]->Value() != 0;

    // Set before DoEvents, which may deliver a pending close or Escape to the dialog.
    busy_ = true;
    const int lines = link_.LineCount();
    ShowRun(true);
    Label2->SetCaption(QStringLiteral("0/") + QString::number(lines));
    // Lets the progress view be painted before the carry-over occupies the thread.
    ui::DoEvents();
    const std::optional<int> matched = link_.CarryOver(choice);
    busy_ = false;
    // Tests for a missing value, not for zero: a count of 0 goes on to the normal ending.
    if (!matched) {
        // The window told the user and took everything back: the dialog is left to be closed.
        ShowRun(false);
        // Validation stays off after a failure, while Command2 is visible again and, with busy_
        // cleared, can close the dialog.
        Command1->setEnabled(false);
        return;
    }
    Label2->SetCaption(QString::number(lines) + QLatin1Char('/') + QString::number(lines));
    // The count includes the source line, so 5 matches are reported as 4 changed lines; the floor
    // at 0 keeps a count of 0 from showing -1.
    Label3->SetCaption(QString::number(std::max(*matched - 1, 0)) + T(" ligne(s) modifiée(s)"));
    // Leaves the result readable for a second before accept closes the dialog.
    Wendrix::WaitSeconds(1);
    accept();
}

// A close is refused during the run because Command1_Click is still executing on this dialog.
void ReportData::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and the cancel button come through here rather than closeEvent, so the busy test is
// needed in both.
void ReportData::reject() {
    if (!busy_)
        QDialog::reject();
}
