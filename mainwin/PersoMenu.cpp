/*
 * A dialog in which the user chooses the menu tools to hide, by moving rows between a list of
 * present tools and a list of removed ones. The constructor fills both lists from the tool
 * registry and the stored ids; a move then changes the tool at once, while storing waits for the
 * question asked on closing. Each row carries its tool's ID in a hidden column, which leads back
 * to the registry. A tag of 1 on a tool marks it as removed.
 */
#include "mainwin/PersoMenu.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/Log.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The type of the tools the lists never show.
constexpr int UnlistedToolType = 7;

// A tool's name as the lists show it: without the first "&" that marks its access key.
QString ListedName(const QString& name) {
    QString text = name;
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        text.remove(amp, 1);
    return text;
}

QTreeWidget* NewList(const char* caption, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderLabels({QString(20, QLatin1Char(' ')) + T(caption), T("Index")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Hidden from the user but still read by IdOf; moving and saving rely on it, as the shown name
    // does not identify a tool.
    list->setColumnHidden(1, true);
    return list;
}

void AddItem(QTreeWidget& list, const QString& text, const QString& id) {
    // Giving the list as parent appends the row and makes the list its owner.
    new QTreeWidgetItem(&list, {text, id});
}

QString IdOf(const QTreeWidgetItem& item) {
    return item.text(1);
}

} // namespace

PersoMenu::PersoMenu(ui::ToolRegistry& bars, QWidget* owner) : QDialog(owner), bars_(bars) {
    setObjectName(QStringLiteral("PersoMenu"));
    setWindowTitle(T("Personnalisation des menus"));
    ListView1 = NewList("Liste des menus présents", this);
    ListView2 = NewList("Liste des menus à retirer", this);
    AddButton = new QPushButton(T("&Ajouter >>"), this);
    RemoveButton = new QPushButton(T("<< &Retirer"), this);
    CloseButton = new QPushButton(T("&Fermer"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton);
    buttons->addWidget(RemoveButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListView1);
    layout->addLayout(buttons);
    layout->addWidget(ListView2);
    // Both buttons stay disabled until a list receives the focus, which eventFilter then turns
    // into the matching button.
    AddButton->setEnabled(false);
    RemoveButton->setEnabled(false);
    Changed = false;
    // Room for the captions of a long menu, as the lists' columns take the dialog's width.
    resize(720, 480);

    // Every tool is made visible while the lists are filled: the hidden ones are hidden again
    // from the preferences.
    {
        // Tool events are held back while visibility changes in bulk. The former value is
        // restored, not simply true, so that a suspension begun by a caller stays in force.
        const bool events = ToolEventsEnabled;
        ToolEventsEnabled = false;
        for (const std::unique_ptr<ui::Tool>& tool : bars_.AllTools()) {
            tool->SetVisible(true);
            // Tools that fail this test have been made visible too, but get no row on the left.
            if (tool->Customizable() && !tool->Name().isEmpty() && tool->Type() != UnlistedToolType)
                AddItem(*ListView1, ListedName(tool->Name()), tool->ID());
        }
        ReadHiddenMenuItems();
        ToolEventsEnabled = events;
    }
    // A removed tool stays on the right only when the left list holds it; its twin on the left
    // goes.
    for (int i = ListView2->topLevelItemCount() - 1; i >= 0; --i) {
        // Walks backwards, so that deleting a row does not shift the indexes still to be visited.
        QTreeWidgetItem* removed = ListView2->topLevelItem(i);
        // The match is on the shown name in column 0. With "Ouvrir" in both lists the left row
        // goes; with "Ouvrir" only on the right, the right row goes.
        const QList<QTreeWidgetItem*> present = ListView1->findItems(removed->text(0), Qt::MatchExactly, 0);
        if (present.isEmpty())
            delete removed;
        else
            delete present.first();
    }
    // An empty list gives a null item, and nothing is made current.
    if (QTreeWidgetItem* first = ListView1->topLevelItem(0))
        ListView1->setCurrentItem(first);

    ListView1->installEventFilter(this);
    ListView2->installEventFilter(this);
    connect(AddButton, &QPushButton::clicked, this, [this] { Move(*ListView1, *ListView2, true); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { Move(*ListView2, *ListView1, false); });
    connect(CloseButton, &QPushButton::clicked, this, &PersoMenu::Close_Click);
}

PersoMenu::~PersoMenu() = default;

bool PersoMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The filter is installed on the two lists alone, so a watched object that is not the left
        // one is the right one. Focus passing on to a button changes nothing here, which keeps
        // that button enabled for its click.
        const bool left = watched == ListView1;
        AddButton->setEnabled(left);
        RemoveButton->setEnabled(!left);
    }
    return QDialog::eventFilter(watched, event);
}

void PersoMenu::ReadHiddenMenuItems() {
    for (const QString& id : ToolPersonalization::ReadHiddenMenuItems()) {
        ui::Tool* tool = bars_.Find(id);
        // A stored id without a tool in the registry gets no row, so the next save drops it.
        if (!tool)
            continue;
        AddItem(*ListView2, ListedName(tool->Name()), tool->ID());
        tool->SetVisible(false);
        tool->SetTagVariant(1);
    }
}

void PersoMenu::Move(QTreeWidget& from, QTreeWidget& to, bool toRemoved) {
    Changed = true;
    const QList<QTreeWidgetItem*> selected = from.selectedItems();
    for (QTreeWidgetItem* item : selected) {
        if (item->isDisabled())
            continue;
        // The target gets a new row with the same name and ID; the old rows are deleted only after
        // the loop, because the selection still points to them.
        AddItem(to, item->text(0), IdOf(*item));
        if (ui::Tool* tool = bars_.Find(IdOf(*item))) {
            tool->SetVisible(!toRemoved);
            // An empty QVariant clears the mark, so that ApplyHiddenMenuItems does not hide a tool
            // that was put back.
            tool->SetTagVariant(toRemoved ? QVariant(1) : QVariant());
        }
    }
    // Deleting an item also takes it out of its tree.
    qDeleteAll(selected);
}

bool PersoMenu::SaveHiddenMenuItems() {
    QStringList ids;
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        ids << IdOf(*ListView2->topLevelItem(i));
    // The right list is written as a whole; when it is empty, an empty list of ids is written.
    return ToolPersonalization::WriteHiddenMenuItems(ids);
}

void PersoMenu::ApplyHiddenMenuItems() {
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        if (ui::Tool* tool = bars_.Find(IdOf(*ListView2->topLevelItem(i))))
            tool->SetTagVariant(1);
    // The second pass goes by the tag and not by the list, so it hides every tool marked 1, also
    // one without a row on the right.
    for (const std::unique_ptr<ui::Tool>& tool : bars_.AllTools())
        if (tool->TagVariant() == QVariant(1))
            tool->SetVisible(false);
}

bool PersoMenu::MayClose() {
    if (!Changed)
        return true;
    // The third button, Cancel, is the default, so a hasty Enter keeps the dialog open and neither
    // saves nor drops the changes.
    const int answer = ui::MsgBox(T("La personnalisation des menus a été modifiée.") + QLatin1Char('\r') +
                                      T("Voulez-vous l'enregistrer ?"),
                                  ui::vbQuestion | ui::vbYesNoCancel | ui::vbDefaultButton3,
                                  T("Enregistrement personnalisation des menus"));
    if (answer == ui::vbCancel)
        return false;
    if (answer == ui::vbYes) {
        // A failed save is reported but does not hold the dialog open: the choice still applies to
        // the running program.
        if (!SaveHiddenMenuItems())
            ToolPersonalization::TellNotSaved();
        ApplyHiddenMenuItems();
        Changed = false;
    }
    return true;
}

void PersoMenu::Close_Click() {
    if (MayClose())
        QDialog::done(QDialog::Accepted);
}

// Qt brings both Escape and the window's close box here, so they ask the same question as the
// button. Close_Click ends through QDialog::done, which does not call reject again.
void PersoMenu::reject() {
    Close_Click();
}
