/*
 * Offers three options for the word processor export and keeps them in a text file of one number
 * per line. The file has two readers built on WordOptionLines: LoadExportOptions sets the boxes,
 * and the static ReadOptions gives the values without a dialog. They treat missing or odd lines
 * differently, but agree on the 0 and 1 that Command4_Click writes.
 */
#include "reportgen/window/ExportWord.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

using Localize::TranslateText;

namespace {

// An absent file and a failed read both give an empty list, so each reader falls back on its own
// defaults.
QStringList WordOptionLines() {
    try {
        if (fs::FileExists(ExportWord::OptionsFile()))
            return fs::ReadTextLines(ExportWord::OptionsFile());
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace

ExportWord::ExportWord(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Check1(new QCheckBox(TranslateText(QStringLiteral("Convertir le tableau en texte")), this)),
      Check2(new QCheckBox(TranslateText(QStringLiteral("Supprimer les mentions 'Sous total, total...'")), this)),
      Check3(new QCheckBox(TranslateText(QStringLiteral("Lancer Microsoft® Word")), this)),
      Command4(new QPushButton(TranslateText(QStringLiteral("&Exporter")), this)),
      Command5(new QPushButton(TranslateText(QStringLiteral("&Annuler")), this)) {
    setObjectName(QStringLiteral("ExportWord"));
    setWindowTitle(TranslateText(QStringLiteral("Exporter vers Microsoft® Word")));
    auto* column = new QVBoxLayout(this);
    column->addWidget(Check1);
    column->addWidget(Check2);
    column->addWidget(Check3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command4);
    buttons->addWidget(Command5);
    column->addLayout(buttons);
    Command4->setDefault(true);
    // As designed: the text unticked, the totals and the start ticked.
    Check2->setChecked(true);
    Check3->setChecked(true);
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    // Must follow the designed ticks, which stay wherever the file has no usable line.
    LoadExportOptions();
    DialogText1.clear();
}

QString ExportWord::OptionsFile() { return ProgramFolder + QStringLiteral("ZXXPWORD.INI"); }

void ExportWord::LoadExportOptions() {
    const QStringList lines = WordOptionLines();
    // Line order of the file, shared with Command4_Click and with the field order of Options.
    const std::array<QCheckBox*, 3> boxes{Check1, Check2, Check3};
    for (int i = 0; i < 3 && i < lines.size(); ++i) {
        bool ok = false;
        const int v = lines[i].trimmed().toInt(&ok);
        if (ok && (v == 0 || v == 1))
            boxes[i]->setChecked(v == 1);
    }
}

ExportWord::Options ExportWord::ReadOptions() {
    const QStringList lines = WordOptionLines();
    // More lenient than the boxes: "2" counts as on here, while LoadExportOptions ignores it.
    // Without a file all three options are on, although the dialog would show Check1 unticked.
    const auto line = [&](int i) {
        if (i >= lines.size())
            return true;
        bool ok = false;
        const int v = lines[i].trimmed().toInt(&ok);
        return !ok || v != 0;
    };
    // The values are matched to the fields by position, so the fields of Options cannot be
    // reordered alone.
    return {line(0), line(1), line(2)};
}

void ExportWord::Command4_Click() {
    const auto line = [](QCheckBox* box) { return box->isChecked() ? QStringLiteral(" 1 ") : QStringLiteral(" 0 "); };
    // Errors are swallowed, so a file that cannot be replaced does not prevent the "EXPORT"
    // answer.
    try {
        if (fs::FileExists(OptionsFile()))
            fs::Kill(OptionsFile());
        fs::WriteTextLines(OptionsFile(), {line(Check1), line(Check2), line(Check3)});
    } catch (const std::exception&) {
    }
    DialogText1 = QStringLiteral("EXPORT");
    accept();
}

void ExportWord::Command5_Click() {
    DialogText1.clear();
    // Calls the base class by name because the override of reject() leads back here.
    QDialog::reject();
}

// Routes Escape and the title bar's close button through the cancel handler, which empties
// DialogText1.
void ExportWord::reject() { Command5_Click(); }
