/*
 * Edits one macro slot, chosen by DialogNumber2, which the caller sets before building the window.
 * The constructor lays out the defaults and then loads the slot's block over them. File choices
 * are held as the text of the four labels and options as check boxes, and SaveMacroParms gathers
 * both into a Slot. A save rewrites the whole file and answers through DialogText1, which stays
 * empty on any other way out.
 */
#include "reportgen/window/MacroParms.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "reportgen/window/MacroFile.h"
#include "reportgen/window/ReportGen.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Localize::TranslateText;

namespace {

QString UnnamedMacro() { return TranslateText(QStringLiteral("Macro sans nom")); }

QString SpreadsheetFilter() { return TranslateText(QStringLiteral("Fichiers Ms Excel")) + QStringLiteral("|*.xlsx;*.xlsm;*.xls"); }

} // namespace

MacroParms::MacroParms(ReportGen& owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Text1(new QLineEdit(UnnamedMacro(), this)),
      Command1(new QPushButton(TranslateText(QStringLiteral("Nom du fichier Ms Excel à créer en exportant (*.XLS)")), this)),
      Command2(new QPushButton(TranslateText(QStringLiteral("Nom du fichier master, contenant les macros Ms Excel (*.XLS)")), this)),
      Command3(new QPushButton(TranslateText(QStringLiteral("Nom du fichier Ms Excel résultant à ouvrir (*.XLS)")), this)),
      Command6(new QPushButton(TranslateText(QStringLiteral("Nom du fichier profil à employer (*.PFL)")), this)),
      Check1(new QCheckBox(TranslateText(QStringLiteral("Lancer Ms Excel")), this)),
      Check2(new QCheckBox(TranslateText(QStringLiteral("Supprimer les colonnes masquées")), this)),
      Check3(new QCheckBox(TranslateText(QStringLiteral("Supprimer les entêtes des pages suivantes")), this)),
      Check4(new QCheckBox(TranslateText(QStringLiteral("Supprimer l'entête de première page")), this)),
      Check5(new QCheckBox(TranslateText(QStringLiteral("Supprimer l'entête d'options")), this)),
      Command4(new QPushButton(TranslateText(QStringLiteral("&Valider")), this)),
      Command5(new QPushButton(TranslateText(QStringLiteral("&Annuler")), this)), owner_(owner) {
    setObjectName(QStringLiteral("MacroParms"));
    setWindowTitle(TranslateText(QStringLiteral("Paramètres de la macro")));
    Text1->setMaxLength(50);
    auto* column = new QVBoxLayout(this);
    auto* name = new QGridLayout;
    name->addWidget(new QLabel(TranslateText(QStringLiteral("Nom de la macro :")), this), 0, 0);
    name->addWidget(Text1, 0, 1);
    column->addLayout(name);
    // The index ties each button to its label and to the row ChooseFile expects, so Command6
    // stands at 3 for the profile.
    const std::array<QPushButton*, 4> buttons{Command1, Command2, Command3, Command6};
    for (int i = 0; i < 4; ++i) {
        Label1[i] = new QLabel(this);
        Label1[i]->setFrameShape(QFrame::Box);
        Label1[i]->setAutoFillBackground(true);
        Label1[i]->setStyleSheet(QStringLiteral("QLabel { background: white }"));
        Label1[i]->setMinimumWidth(420);
        Label1[i]->installEventFilter(this);
        column->addWidget(buttons[i]);
        column->addWidget(Label1[i]);
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { ChooseFile(i); });
    }
    // Boxes start ticked, and LoadMacroParms changes one only when its line reads 0 or 1. The
    // order here is the order on screen, not that of the file lines.
    for (QCheckBox* box : {Check2, Check4, Check3, Check5, Check1}) {
        box->setChecked(true);
        column->addWidget(box);
    }
    // The clicked signal comes from the user, not from setChecked, so loading a block does not
    // raise the warning.
    for (QCheckBox* box : {Check4, Check3, Check5})
        connect(box, &QCheckBox::clicked, this, [this, box] { WarnHeaderRemoval(box); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Command4);
    row->addWidget(Command5);
    column->addLayout(row);
    Command4->setDefault(true);
    connect(Command4, &QPushButton::clicked, this, [this] { SaveMacroParms(); });
    connect(Command5, &QPushButton::clicked, this, [this] { reject(); });
    // Loading needs the labels and boxes made above, and it replaces their defaults.
    LoadMacroParms();
    Text1->selectAll();
    Text1->setFocus();
    // Cleared so that the caller finds an empty answer unless SaveMacroParms fills it.
    DialogText1.clear();
    loaded_ = true;
}

// Without a file, or without a block numbered DialogNumber2, the constructor's defaults stay.
void MacroParms::LoadMacroParms() {
    if (!fs::FileExists(MacroFile::Path()))
        return;
    const std::vector<QStringList> blocks = MacroFile::ReadBlocks();
    const int at = MacroFile::FindBlock(blocks, int(DialogNumber2));
    if (at < 0)
        return;
    const QStringList& b = blocks[size_t(at)];
    Text1->setText(b.value(1).trimmed().isEmpty() ? UnnamedMacro() : b.value(1));
    Label1[0]->setText(b.value(2));
    Label1[1]->setText(b.value(3));
    Label1[2]->setText(b.value(4));
    Label1[3]->setText(b.value(9));
    const std::array<std::pair<QCheckBox*, int>, 5> boxes{
        {{Check2, 5}, {Check4, 6}, {Check3, 7}, {Check1, 8}, {Check5, 10}}};
    for (const auto& [box, line] : boxes) {
        bool ok = false;
        const int v = b.value(line).trimmed().toInt(&ok);
        // Any other content, such as an empty line of a short file, leaves the box ticked as the
        // constructor set it.
        if (ok && (v == 0 || v == 1))
            box->setChecked(v == 1);
    }
}

// Warns when the box just ticked is the only one of the three header boxes on. With all three off,
// ticking Check4 warns; ticking Check3 next makes the count 2 and stays silent.
void MacroParms::WarnHeaderRemoval(QCheckBox* ticked) {
    if (!loaded_ || !ticked->isChecked())
        return;
    if (int(Check4->isChecked()) + int(Check3->isChecked()) + int(Check5->isChecked()) != 1)
        return;
    ui::MsgBox(TranslateText(QStringLiteral("Le fait de supprimer une entête quelconque empêche de transférer les "
                                            "éventuels graphiques et supprime les sauts de page dans l'état exporté !")),
               ui::vbInformation, TranslateText(QStringLiteral("REMARQUE")));
}

void MacroParms::ChooseFile(int row) {
    ui::CommonDialog dialog(&owner_);
    // The master and the profile are inputs and must exist. The export and the result are outputs,
    // so a new name is accepted as long as its folder exists.
    const bool mustExist = row == 1 || row == 3;
    // The titles are kept untranslated and translated at each call, so the static table does not
    // freeze one language.
    static const std::array<const char*, 4> titles{"Fichier d'export Ms Excel", "Fichier contenant la macro Ms Excel",
                                                   "Fichier résultant Ms Excel", "Fichier profil à exporter"};
    dialog.DialogTitle = TranslateText(QString::fromUtf8(titles[size_t(row)]));
    if (row == 3) {
        dialog.Filter = TranslateText(QStringLiteral("Fichiers Profils Zexora")) + QStringLiteral("|*.PFL");
        dialog.DefaultExt = QStringLiteral("PFL");
    } else {
        dialog.Filter = SpreadsheetFilter();
        dialog.DefaultExt = QStringLiteral("xlsx");
    }
    dialog.Flags = ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly | ui::cdlOFNNoReadOnlyReturn |
                   (mustExist ? ui::cdlOFNFileMustExist : 0);
    if (dialog.ShowOpen()) {
        const QString chosen = dialog.FileName.trimmed();
        if (!chosen.isEmpty()) {
            // The label is the only place the choice is kept; SaveMacroParms reads it from there.
            Label1[size_t(row)]->setText(MacroFile::ProperCase(chosen));
            // This is only a notice: the chosen name has already been taken and stays.
            if (!mustExist && fs::FileExists(chosen))
                ui::MsgBox(TranslateText(QStringLiteral("Ce fichier sera détruit lors de l'éxécution de la macro !")),
                           ui::vbExclamation, TranslateText(QStringLiteral("ATTENTION")));
        }
    }
    Command4->setFocus();
}

// Makes a click on a file label act like the button above it; returning true ends the handling of
// the event there.
bool MacroParms::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < 4; ++i)
            if (watched == Label1[size_t(i)]) {
                ChooseFile(i);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void MacroParms::SaveMacroParms() {
    std::vector<QStringList> blocks = MacroFile::ReadBlocks();
    // ReadBlocks gives blank blocks when there is no file, so a first save fills all ten slots
    // with default blocks before its own is put in.
    if (!fs::FileExists(MacroFile::Path()))
        for (int k = 0; k < MacroFile::kSlots; ++k)
            blocks[size_t(k)] = MacroFile::EmptyBlock(k);
    MacroFile::Slot s;
    // The default text is stored as an empty name, which LoadMacroParms turns back into the
    // default text.
    s.name = Text1->text() == UnnamedMacro() ? QString() : Text1->text();
    s.exportFile = Label1[0]->text();
    s.masterFile = Label1[1]->text();
    s.resultFile = Label1[2]->text();
    s.profileFile = Label1[3]->text();
    s.removeHiddenCols = Check2->isChecked();
    s.removeFirstPageHeader = Check4->isChecked();
    s.removeNextHeaders = Check3->isChecked();
    s.launch = Check1->isChecked();
    s.removeOptionHeader = Check5->isChecked();
    // Every block gets its position as its number, and the edited one is replaced whole. With
    // blocks numbered 0 to 9 and DialogNumber2 at 3, block 3 takes the new lines while the others
    // keep theirs. In a block whose first line is no number, position decides: it takes the
    // definition at DialogNumber2, otherwise just its number.
    for (int k = 0; k < MacroFile::kSlots; ++k) {
        QStringList& b = blocks[size_t(k)];
        bool ok = false;
        const int number = b.value(0).trimmed().toInt(&ok);
        if (ok && number != int(DialogNumber2))
            b[0] = QString::number(k);
        else if (ok || k == int(DialogNumber2))
            b = MacroFile::ToBlock(k, s);
        else
            b[0] = QString::number(k);
    }
    // On failure the window stays open with its entries, and DialogText1 is still empty, so the
    // user can try again or cancel.
    if (!MacroFile::Write(blocks)) {
        ui::MsgBox(TranslateText(QStringLiteral("Impossible d'enregistrer les macros dans ")) + MacroFile::Path() +
                       TranslateText(QStringLiteral(" : les définitions précédentes sont conservées.")),
                   ui::vbExclamation, TranslateText(QStringLiteral("ERREUR")));
        return;
    }
    // The text as shown, not the stored name, so the caller's label can display the default text
    // too.
    DialogText1 = Text1->text();
    accept();
}

// Escape and the title bar's close button come through here as well as the cancel button, so each
// of them gives an empty answer.
void MacroParms::reject() {
    DialogText1.clear();
    QDialog::reject();
}
