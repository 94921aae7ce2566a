/*
 * Shows four export options, restores them from a small text file and saves them when the export
 * is confirmed. The constructor applies the designed ticks, then the file, then the dependencies
 * between Check2, Check4 and Check6, which the click handlers maintain afterwards. Ticking Check6
 * forces Check2 on and locks it, while ticking Check4 clears and locks Check6. The outcome is left
 * in DialogText1.
 */
#include "reportgen/window/ExportWhat.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"

#include <QCheckBox>
#include <array>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Localize::TranslateText;

ExportWhat::ExportWhat(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Check2(new QCheckBox(TranslateText(QStringLiteral("Supprimer les colonnes masquées")), this)),
      Check4(new QCheckBox(TranslateText(QStringLiteral("Supprimer les entêtes de pages")), this)),
      Check6(new QCheckBox(this)),
      Check1(new QCheckBox(TranslateText(QStringLiteral("Lancer Microsoft® Excel")), this)),
      Picture1(new QLabel(this)),
      Command4(new QPushButton(TranslateText(QStringLiteral("&Exporter")), this)),
      Command5(new QPushButton(TranslateText(QStringLiteral("&Annuler")), this)) {
    setObjectName(QStringLiteral("ExportWhat"));
    setWindowTitle(TranslateText(QStringLiteral("Exporter vers Microsoft® Excel")));
    auto* column = new QVBoxLayout(this);
    column->addWidget(Check2);
    column->addWidget(Check4);
    column->addWidget(Check6);
    auto* launch = new QHBoxLayout;
    launch->addWidget(Picture1);
    launch->addWidget(Check1);
    launch->addStretch();
    column->addLayout(launch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command4);
    buttons->addWidget(Command5);
    column->addLayout(buttons);
    Command4->setDefault(true);
    // As designed: the transfer and the start ticked.
    Check6->setChecked(true);
    Check1->setChecked(true);
    connect(Check4, &QCheckBox::clicked, this, [this] { Check4_Click(); });
    connect(Check6, &QCheckBox::clicked, this, [this] { Check6_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });

    // Runs after the designed ticks are set, so an absent file or a bad line leaves them standing.
    LoadExportOptions();
    DialogText1.clear();
    Check6->setText(TranslateText(QStringLiteral(
        "Transfèrer les paramètres d'impression : zoom, mise en page, entête, couleurs... (Fonction plus lente)")));
    // Check6 acts on Check2 before Check4 acts on Check6. With 0, 1, 1, 1 in the file, Check2 is
    // ticked here because of Check6, then Check4 clears and locks Check6, and Check2 stays ticked
    // but can be changed.
    Check2->setChecked(Check6->isChecked() || Check2->isChecked());
    Check2->setEnabled(!Check6->isChecked());
    if (Check4->isChecked())
        Check6->setChecked(false);
    Check6->setEnabled(!Check4->isChecked());
    if (!Check6->isChecked())
        Check2->setEnabled(true);
    loaded_ = true;
}

QString ExportWhat::OptionsFile() { return ProgramFolder + QStringLiteral("ZXXPRTWH.INI"); }

void ExportWhat::LoadExportOptions() {
    if (!fs::FileExists(OptionsFile()))
        return;
    QStringList lines;
    try {
        lines = fs::ReadTextLines(OptionsFile());
    } catch (const std::exception&) {
        return;
    }
    // This is the order of the file's lines, not the boxes' numeric order; it must match the list
    // written by Command4_Click.
    const std::array<QCheckBox*, 4> boxes{Check2, Check4, Check6, Check1};
    for (int i = 0; i < 4 && i < lines.size(); ++i) {
        bool ok = false;
        const int v = lines[i].trimmed().toInt(&ok);
        // Only 0 and 1 are taken. A line such as "2" or "abc" changes nothing, and the lines after
        // it are still read.
        if (ok && (v == 0 || v == 1))
            boxes[i]->setChecked(v == 1);
    }
}

void ExportWhat::Check6_Click() {
    if (!loaded_)
        return;
    if (Check6->isChecked()) {
        Check2->setChecked(true);
        Check2->setEnabled(false);
    } else {
        Check2->setEnabled(true);
    }
}

void ExportWhat::Check4_Click() {
    if (!loaded_)
        return;
    if (Check4->isChecked()) {
        Check6->setChecked(false);
        // setChecked does not emit clicked, so the handler is called directly to unlock Check2.
        Check6_Click();
        Check6->setEnabled(false);
    } else {
        // Check6 becomes available again but stays unticked until the user ticks it.
        Check6->setEnabled(true);
    }
}

void ExportWhat::Command4_Click() {
    const auto line = [](QCheckBox* box) { return box->isChecked() ? QStringLiteral(" 1 ") : QStringLiteral(" 0 "); };
    // A failure to delete or write the file is swallowed: the options may not be kept, but the
    // dialog still answers "EXPORT".
    try {
        if (fs::FileExists(OptionsFile()))
            fs::Kill(OptionsFile());
        fs::WriteTextLines(OptionsFile(), {line(Check2), line(Check4), line(Check6), line(Check1)});
    } catch (const std::exception&) {
    }
    DialogText1 = QStringLiteral("EXPORT");
    accept();
}

void ExportWhat::Command5_Click() {
    DialogText1.clear();
    // The qualified call is needed: the class's own reject() comes back to this method and would
    // recurse without end.
    QDialog::reject();
}

// Escape and the title bar's close button arrive here, so they empty DialogText1 just as the
// cancel button does.
void ExportWhat::reject() { Command5_Click(); }
