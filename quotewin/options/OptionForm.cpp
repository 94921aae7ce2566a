#include "quotewin/options/OptionForm.h"

#include "core/Globals.h"
#include "core/Localize.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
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
        // Every page scrolls, so that no screen is too small for the dialog and its buttons.
        auto* scroll = new QScrollArea(SSTab1);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(new QWidget(scroll));
        const QString caption = TabCaption(tab);
        SSTab1->addTab(scroll, Localize::TranslateText(caption));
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

QWidget* OptionForm::Page(int tab) const {
    auto* scroll = qobject_cast<QScrollArea*>(SSTab1->widget(tab));
    return scroll ? scroll->widget() : nullptr;
}

void OptionForm::FitToScreen(const QRect& available) {
    // A scroll area asks for little room whatever it holds: the dialog is given what its largest
    // page asks for instead, besides what the tabs, the margins and the buttons take.
    QSize pages(0, 0), areas(0, 0);
    for (int tab = 0; tab < TabCount; ++tab) {
        pages = pages.expandedTo(Page(tab)->sizeHint());
        areas = areas.expandedTo(SSTab1->widget(tab)->sizeHint());
    }
    const QSize wanted = sizeHint() - areas + pages;
    // The window manager's title bar and borders come on top of the dialog's own size.
    const int border = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight) + border;
    const QSize room(std::max(1, available.width() - border), std::max(1, available.height() - title));
    QSize size = wanted.boundedTo(room);
    // A page cut short gets a scroll bar: room for it where there is some.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (size.height() < wanted.height())
        size.setWidth(std::min(room.width(), size.width() + bar));
    if (size.width() < wanted.width())
        size.setHeight(std::min(room.height(), size.height() + bar));
    setMaximumSize(room);
    resize(size);
}

void OptionForm::setVisible(bool visible) {
    const QScreen* shownOn = visible && !Fitted ? screen() : nullptr;
    if (shownOn) {
        Fitted = true;
        FitToScreen(shownOn->availableGeometry());
    }
    QDialog::setVisible(visible);
    // Centred over its owner, the dialog may still stick out of the screen by its frame.
    if (shownOn) {
        const QRect available = shownOn->availableGeometry();
        const QRect frame = frameGeometry();
        const int dx = std::max(available.left() - frame.left(), std::min(0, available.right() - frame.right()));
        const int dy = std::max(available.top() - frame.top(), std::min(0, available.bottom() - frame.bottom()));
        if (dx != 0 || dy != 0)
            move(pos() + QPoint(dx, dy));
    }
}
