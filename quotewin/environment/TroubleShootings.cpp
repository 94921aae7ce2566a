/*
 * Turns seven tick boxes and a choice of scope into the bits of AnomalyCheckFlags and an answer in
 * DialogText1. The constructor builds the controls and then has Form_Load tick the boxes from the
 * flags; Command1_Click stores the ticks back and ends the dialog. Both results are globals, which
 * outlive the dialog, so a cancelled one must leave the flags untouched and the answer empty.
 */
#include "quotewin/environment/TroubleShootings.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QStyle>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

TroubleShootings::TroubleShootings(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TroubleShootings"));
    setWindowTitle(T("Recherche d'anomalies"));
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedDialog, false, false);
    setFixedSize(ui::ToPixels(4230), ui::ToPixels(3570));

    auto* heading = new QLabel(T("S'arrêter sur les lignes qui comportent les anomalies suivantes :"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setGeometry(ui::ToPixels(QRect(60, 60, 4050, 450)));

    // The order is that of the bits: caption i belongs to bit 1 << i, so the third one, amounts
    // without a currency, is 4. Moving a caption changes what the flags kept from an earlier
    // search mean.
    const char* captions[] = {"Les temps unitaires sans type d'heures",
                              "Les montants unitaires sans type de fourniture",
                              "Les montants unitaires sans monnaie",
                              "Les montants unitaires sans quantité",
                              "Les temps unitaires sans quantité",
                              "Les lignes chiffrées sans description",
                              "Les lignes chiffrées sans référence"};
    for (size_t i = 0; i < Check1.size(); ++i) {
        Check1[i] = new ui::CheckBox(T(captions[i]), this);
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // The boxes step down by 300 twips from 540: the last starts at 2340 and ends at 2625,
        // just above the icon.
        Check1[i]->setGeometry(ui::ToPixels(QRect(120, 540 + 300 * int(i), 3990, 285)));
    }

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    icon->setGeometry(ui::ToPixels(QRect(120, 2640, 420, 420)));
    Label1 = new QLabel(T("Pressez la touche F9 après chaque anomalie rencontrée pour trouver la suivante."), this);
    Label1->setWordWrap(true);
    Label1->setGeometry(ui::ToPixels(QRect(600, 2610, 3510, 450)));

    const char* buttons[] = {"&Minute seule", "&Tout le devis", "&Annuler"};
    for (size_t i = 0; i < Command1.size(); ++i) {
        Command1[i] = new ui::CommandButton(T(buttons[i]), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setGeometry(ui::ToPixels(QRect(120 + 1350 * int(i), 3120, 1260, 375)));
        // The index is captured by value, since the loop variable is gone when a click comes.
        connect(Command1[i], &ui::CommandButton::Click, this, [this, i] { Command1_Click(int(i)); });
    }
    Command1[2]->SetCancel(true);
    // Called once the boxes and buttons exist, as it sets values on them.
    Form_Load();
}

void TroubleShootings::Form_Load() {
    ui::CenterOnScreen(*this);
    // Flags of 1029 (1024 + 4 + 1) tick the first and third boxes. The scope bit has no box and is
    // not shown: the whole quotation is the default button again at each opening.
    for (size_t i = 0; i < Check1.size(); ++i)
        Check1[i]->SetValue((AnomalyCheckFlags & (1 << i)) != 0 ? ui::vbChecked : ui::vbUnchecked);
    Command1[1]->SetDefault(true);
}

// Gives 0 with no box ticked and 127 with all of them, so the result never reaches the scope bit.
int TroubleShootings::TickedBits() const {
    int bits = 0;
    for (size_t i = 0; i < Check1.size(); ++i)
        if (Check1[i]->Value() == ui::vbChecked)
            bits |= 1 << i;
    return bits;
}

void TroubleShootings::Command1_Click(int index) {
    switch (index) {
    case 0:
        // The addition acts as a bitwise or, the ticks staying below 1024; the largest sum, 1151,
        // fits 16 bits.
        AnomalyCheckFlags = int16_t(TickedBits() + kOnlyThisMinute);
        DialogText1 = Localize::KeepLiteral(QStringLiteral("OK"));
        break;
    case 1:
        // The flags are replaced, not merged, which also drops a scope bit left by an earlier
        // search of one sheet.
        AnomalyCheckFlags = int16_t(TickedBits());
        DialogText1 = Localize::KeepLiteral(QStringLiteral("OK"));
        break;
    default:
        // The flags are not written here, so the ticks changed before cancelling are forgotten.
        DialogText1.clear();
        break;
    }
    // Closed by the program: the answer stands.
    if (DialogText1.isEmpty())
        reject();
    else
        accept();
}

void TroubleShootings::closeEvent(QCloseEvent* event) {
    // Closed by the window's close box: no search, whatever the boxes say.
    if (DialogText1 != QLatin1String("OK"))
        DialogText1.clear();
    QDialog::closeEvent(event);
}
