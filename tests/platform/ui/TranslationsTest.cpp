// Qt's own texts in French, from the translations the system ships: the test main loads them as
// the programs' start does.
#include "platform/ui/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Separators are skipped, and each text is cut at its first tab, after which Qt's menus put the
// shortcut. The expected lists therefore hold captions alone, mnemonics included.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    return texts;
}

TEST(QtTranslations, StandardButtonsAndEditingMenusAreFrench) {
    EXPECT_TRUE(ui::LoadQtTranslations(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel |
                         QDialogButtonBox::Save);
    QStringList buttons;
    for (QAbstractButton* button : box.buttons())
        buttons << button->text();
    // The order of the buttons in the box depends on the platform's style, so the texts are
    // sorted. The "&" sorts before the letters, which puts &Non and &Oui first.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui"), QStringLiteral("Annuler"),
                                    QStringLiteral("Enregistrer")}));
    QLineEdit edit;
    // createStandardContextMenu leaves the menu to its caller, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    EXPECT_EQ(Texts(menu->actions()),
              (QStringList{QStringLiteral("&Annuler"), QStringLiteral("&Rétablir"), QStringLiteral("Co&uper"),
                           QStringLiteral("Cop&ier"), QStringLiteral("Co&ller"), QStringLiteral("Supprimer"),
                           QStringLiteral("Tout sélectionner")}));
}

} // namespace
