/*
 * Shows the settings of the toolbar control as boxes and a combo, and writes each change straight
 * back to it. The control is the only holder of the settings: a click goes through Apply, which
 * makes the change, and DisplayForm then reads everything back, so the boxes follow the control
 * and not the click. As the dialog keeps no earlier values, closing it takes nothing back; done()
 * merely stores what the control holds by then.
 */
#include "mainwin/Customize.h"

#include "core/Localize.h"
#include "mainwin/Log.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/Error.h"
#include "platform/ui/toolbars/ToolRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

Customize::Customize(ui::ToolRegistry& bars, QWidget* owner) : QDialog(owner), bars_(bars) {
    setObjectName(QStringLiteral("Customize"));
    setWindowTitle(T("Personnaliser"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* menus = new QGroupBox(T("Menus et barres d'outils personnalisés"), this);
    SSCheck1 = new QCheckBox(T("Afficher en &haut des menus les dernières commandes utilisées"), menus);
    SSCheck2 = new QCheckBox(T("Afficher les men&us entiers après un court délai"), menus);
    SSCommand2 = new QPushButton(T("&Réinitialiser les menus"), menus);
    SSCommand3 = new QPushButton(T("&Personnaliser ..."), menus);
    auto* menusLayout = new QVBoxLayout(menus);
    menusLayout->addWidget(SSCheck1);
    menusLayout->addWidget(SSCheck2);
    auto* menuButtons = new QHBoxLayout;
    menuButtons->addWidget(SSCommand2);
    menuButtons->addWidget(SSCommand3);
    menuButtons->addStretch();
    menusLayout->addLayout(menuButtons);

    auto* others = new QGroupBox(T("Autres paramètres personnalisés"), this);
    SSCheck3 = new QCheckBox(T("&Grandes icônes"), others);
    SSCheck4 = new QCheckBox(T("Afficher les Info-bulles"), others);
    SSCheck5 = new QCheckBox(T("&Afficher les touches de raccourci dans les Info-bulles"), others);
    auto* label = new QLabel(T("A&nimation de menus :"), others);
    Combo1 = new QComboBox(others);
    // The order of the names is the setting: the index goes to SetMenuAnimations and comes back
    // from MenuAnimations, so "Déroule" is 2. Sorting the list or inserting a name in the middle
    // would give the stored numbers another meaning.
    for (const char* name : {"(Aucune)", "Aléatoire", "Déroule", "Diapositive", "Explosion", "De coté"})
        Combo1->addItem(T(name));
    // The combo has no caption to carry a shortcut letter; the label's letter moves the focus to
    // it instead.
    label->setBuddy(Combo1);
    auto* othersLayout = new QVBoxLayout(others);
    othersLayout->addWidget(SSCheck3);
    othersLayout->addWidget(SSCheck4);
    othersLayout->addWidget(SSCheck5);
    auto* animation = new QHBoxLayout;
    animation->addWidget(label);
    animation->addWidget(Combo1);
    animation->addStretch();
    othersLayout->addLayout(animation);

    SSCommand1 = new QPushButton(T("&Fermer"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(menus);
    layout->addWidget(others);
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(SSCommand1);
    layout->addLayout(close);

    // The boxes are filled before anything is connected. Later calls do not feed back either:
    // clicked and activated come from the user, not from setChecked or setCurrentIndex.
    DisplayForm();

    // Two boxes share one mode: 0 is off, 1 is on with the full menus after a delay, 2 is on
    // without them. Ticking this box gives 2, so the second box starts cleared.
    connect(SSCheck1, &QCheckBox::clicked, this,
            [this](bool on) { Apply([&] { bars_.SetPersonalizedMenus(on ? 2 : 0); }); });
    // Clearing this box goes back to 2 and not to 0, so the personalised menus stay on.
    connect(SSCheck2, &QCheckBox::clicked, this,
            [this](bool on) { Apply([&] { bars_.SetPersonalizedMenus(on ? 1 : 2); }); });
    connect(SSCheck3, &QCheckBox::clicked, this, [this](bool on) { Apply([&] { bars_.SetLargeIcons(on); }); });
    connect(SSCheck4, &QCheckBox::clicked, this, [this](bool on) { Apply([&] { bars_.SetShowToolTips(on); }); });
    connect(SSCheck5, &QCheckBox::clicked, this,
            [this](bool on) { Apply([&] { bars_.SetShowShortcutsInToolTips(on); }); });
    connect(Combo1, &QComboBox::activated, this,
            [this](int index) { Apply([&] { bars_.SetMenuAnimations(index); }); });
    connect(SSCommand2, &QPushButton::clicked, this, [this] { bars_.ResetMenus(); });
    // The flag is set before accept(), which closes the dialog; whoever opened it reads the flag
    // afterwards.
    connect(SSCommand3, &QPushButton::clicked, this, [this] {
        PersonalizeMenusNext = true;
        accept();
    });
    connect(SSCommand1, &QPushButton::clicked, this, &QDialog::accept);
}

Customize::~Customize() = default;

void Customize::Apply(const std::function<void()>& change) {
    // While DisplayForm fills the boxes, no change may go back to the control.
    if (displaying_)
        return;
    try {
        change();
    } catch (const basic::Error& e) {
        // The control keeps a setting it refuses; the boxes show what it kept.
        qCWarning(lcMainwin) << "customize:" << e.what();
    }
    // Placed after the try, so it runs for an accepted change and a refused one alike. One change
    // also moves other boxes: clearing SSCheck1 disables SSCheck2.
    DisplayForm();
}

void Customize::DisplayForm() {
    displaying_ = true;
    // Mode 2 ticks the first box alone, mode 1 ticks both, and mode 0 clears both and disables the
    // second.
    const int mode = bars_.PersonalizedMenus();
    SSCheck1->setChecked(mode != 0);
    SSCheck2->setEnabled(mode != 0);
    SSCheck2->setChecked(mode == 1);
    SSCheck3->setChecked(bars_.LargeIcons());
    const bool tips = bars_.ShowToolTips();
    SSCheck4->setChecked(tips);
    // Without tooltips there are no shortcuts to show in them: the box is cleared, the control
    // keeps its own setting for when the tooltips come back.
    SSCheck5->setEnabled(tips);
    SSCheck5->setChecked(tips && bars_.ShowShortcutsInToolTips());
    Combo1->setCurrentIndex(bars_.MenuAnimations());
    displaying_ = false;
}

// Accepting, rejecting and the close button all end here, which makes it the one place to save. A
// failed save is told while the dialog is still there, but does not keep it open.
void Customize::done(int result) {
    if (!ToolPersonalization::WritePersonalizedMenu(bars_))
        ToolPersonalization::TellNotSaved();
    QDialog::done(result);
}
