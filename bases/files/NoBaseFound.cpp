/*
 * Offers three ways on when the management data cannot be found and answers through the global
 * DialogText1. Each button passes its index to Command1_Click, which picks the answer and closes
 * the dialog.
 */
#include "bases/files/NoBaseFound.h"

#include "core/Globals.h"
#include "core/Localize.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

NoBaseFound::NoBaseFound(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NoBaseFound"));
    setWindowTitle(T("Données introuvables"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The middle text is empty because the caller fills that label.
    const char* const labels[] = {"La base contenant les données de gestion :", "",
                                  "n'a pu être trouvée ou ne contient pas les données demandées."};
    const char* const buttons[] = {"&Rechercher la base manuellement...",
                                   "&Ouvrir la gestion en lecture seule", "&Annuler"};
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(T(labels[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        layout->addWidget(Label1[i]);
    }
    for (int i = 0; i < 3; ++i) {
        Command1[i] = new QPushButton(T(buttons[i]), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        layout->addWidget(Command1[i]);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command1[0]->setDefault(true);
}

// `index` must be 0, 1 or 2, as it picks the answer directly.
void NoBaseFound::Command1_Click(int index) {
    static const char* const answers[] = {"LOOKAHEAD", "OPENANYWAY", ""};
    DialogText1 = QString::fromLatin1(answers[index]);
    // Buttons 0 and 1 both end as Accepted, so the caller has to read DialogText1 to tell them
    // apart.
    done(index == 2 ? QDialog::Rejected : QDialog::Accepted);
}

void NoBaseFound::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own Escape handling would only reject, without emptying DialogText1.
        Command1_Click(2);
        return;
    }
    QDialog::keyPressEvent(event);
}
