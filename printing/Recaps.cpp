#include "printing/Recaps.h"

#include "core/Localize.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "printing/TVAEuro.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

Recaps::Recaps(const QString& title, const std::vector<Line>& lines, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Recaps"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Récapitulatif")) + QStringLiteral(" - ") + title);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const Line& line : lines) {
        auto* caption = new ui::Label(line.caption, this);
        auto* value = new ui::Label(line.value, this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        Captions.push_back(caption);
        Values.push_back(value);
        ++row;
    }
    Command1 = new ui::CommandButton(Localize::TranslateText(QStringLiteral("&Fermer")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command1->SetCancel(true);
    connect(Command1, &ui::CommandButton::Click, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    adjustSize();
    CentreOnScreen(*this);
}
