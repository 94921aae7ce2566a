/*
 * A dialog that copies quantities between a quotation and its five scenarios and switches the
 * display of the scenario columns. It moves no data itself: after a confirmation it asks the
 * SimulationsLink to do the copy. The constructor leaves the controls disabled under a busy cursor
 * and starts a one-shot timer, whose handler lifts both.
 */
#include "printing/Simulations.h"

#include "core/Localize.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "printing/TVAEuro.h"
#include "quotefile/forms/Sharing.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

// The link is kept by reference and must outlive the dialog. The widgets have the dialog as
// parent, so Qt deletes them with it.
Simulations::Simulations(SimulationsLink& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("Simulations"));
    setWindowTitle(T("Scénarii sur les quantités"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 10; ++i) {
        const QString caption =
            i < 5 ? T("Transférer la simulation #%1 dans les quantités du devis").arg(i + 1)
                  : T("Transférer les quantités du devis vers la simulation #%1").arg(i - 4);
        auto* button = new ui::CommandButton(caption, this);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // The index is captured by value, because the loop variable is gone by the time a click
        // arrives.
        connect(button, &ui::CommandButton::Click, this, [this, i] { Command1_Click(i); });
        Command1[size_t(i)] = button;
        layout->addWidget(button);
    }
    SSCheck1 = new ui::CheckBox(T("Afficher les colonnes (à la droite du bordereau)"), this);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    layout->addWidget(SSCheck1);
    Command3 = new ui::CommandButton(T("&Fermer"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->SetCancel(true);
    connect(Command3, &ui::CommandButton::Click, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command3);
    layout->addLayout(buttons);

    // The box shows the flag as it stands; only a click after loading acts on it.
    ui::SetBusyCursor(true);
    // Undone by Timer1_Timer. If the timer were not started, the dialog would stay locked, its
    // close button included.
    EnableControls(false);
    // Set before the signal is connected and while loading_ is still true, so showing the flag
    // cannot write it back through the link.
    SSCheck1->SetValue(link_.SimColumnsShown() ? 1 : 0);
    connect(SSCheck1, &ui::CheckBox::Click, this, &Simulations::SSCheck1_Click);
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Simulations::Timer1_Timer);
    Timer1->start();
    loading_ = false;
    // The size must be settled first, since CentreOnScreen computes the position from the current
    // size.
    adjustSize();
    CentreOnScreen(*this);
}

void Simulations::EnableControls(bool enabled) {
    for (ui::CommandButton* button : Command1)
        button->setEnabled(enabled);
    SSCheck1->setEnabled(enabled);
    Command3->setEnabled(enabled);
}

void Simulations::Timer1_Timer() {
    Timer1->stop();
    EnableControls(true);
    ui::SetBusyCursor(false);
}

void Simulations::SSCheck1_Click() {
    if (loading_)
        return;
    // The flag is stored first, so that the refresh hook runs with the new state in place. The
    // hook is tested because it may not be set.
    link_.SetSimColumnsShown(SSCheck1->Value() != 0);
    if (ForMainOnly::ShowShareAndSimColumns)
        ForMainOnly::ShowShareAndSimColumns();
}

void Simulations::Command1_Click(int index) {
    if (index < 0 || index > 9)
        return;
    // Index 2 gives n = 3 here and index 7 gives n = 3 in the other branch, so both halves number
    // the scenarios 1 to 5.
    if (index < 5) {
        // The second button, No, is the default in both questions, so a hasty Enter overwrites
        // nothing. Any answer but Yes leaves the data alone.
        const int n = index + 1;
        if (ui::MsgBox(T("Cette opération  va remplacer les quantités du devis par celles de la colonne de "
                         "simulation N°") +
                           QString::number(n) + QStringLiteral("\r\r") + T("Souhaitez vous tout de même continuer ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                       T("ATTENTION : CHANGEMENT DES QUANTITES !")) != ui::vbYes)
            return;
        link_.ScenarioIntoQuantities(n);
    } else {
        const int n = index - 4;
        if (ui::MsgBox(T("Cette opération  va remplacer les valeurs présentes dans la colonne de simulation N°") +
                           QString::number(n) + QStringLiteral("\r\r") + T("Souhaitez vous tout de même continuer ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("Procéder au remplacement ?")) !=
            ui::vbYes)
            return;
        link_.QuantitiesIntoScenario(n);
    }
}
