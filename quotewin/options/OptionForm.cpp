#include "quotewin/options/OptionForm.h"

#include "core/Globals.h"
#include "core/Localize.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

QString OptionForm::TabCaption(int tab) {
    static const char* const captions[TabCount] = {
        "&Calculs", "C&ouleurs",     "Sé&curité",   "&Arrondis", "Ar&borescence",
        "&Données", "&Mises à jour", "Répertoires", "",          "En&vironnement",
        "",         "Met&hode"};
    return tab >= 0 && tab < TabCount ? QString::fromUtf8(captions[tab]) : QString();
}

OptionForm::OptionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Options")));
    RoundedOnly = DialogText8.compare(QLatin1String("ROUNDEDONLY"), Qt::CaseInsensitive) == 0;
    auto* layout = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    for (int tab = 0; tab < TabCount; ++tab) {
        auto* page = new QWidget(SSTab1);
        const QString caption = TabCaption(tab);
        SSTab1->addTab(page, Localize::TranslateText(caption));
        SSTab1->setTabVisible(tab, !caption.isEmpty());
        if (RoundedOnly)
            SSTab1->setTabEnabled(tab, tab == RoundingTab || tab == MethodTab);
    }
    BuildRoundingTabs();
    const int asked = RoundedOnly ? RoundingTab : int(std::lround(DialogNumber10));
    SSTab1->setCurrentIndex(asked >= 0 && asked < TabCount && !TabCaption(asked).isEmpty() ? asked : 0);
    layout->addWidget(SSTab1);
    auto* buttons = new QDialogButtonBox(this);
    Command1 = buttons->addButton(Localize::TranslateText(QStringLiteral("&Ok")), QDialogButtonBox::AcceptRole);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 =
        buttons->addButton(Localize::TranslateText(QStringLiteral("&Annuler")), QDialogButtonBox::RejectRole);
    Command2->setObjectName(QStringLiteral("Command2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionForm::Ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
