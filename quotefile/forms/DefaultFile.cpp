/*
 * Edits the default settings for new quotations in place: choosing a file assigns the global
 * MasterQuotationFile or ManagementBaseFile at once, while the two check boxes are read only on
 * OK. Form_Load therefore takes a snapshot of the settings before the user can act, and reject()
 * hands it back unless the dialog is already closing. Both combo boxes are mere display fields
 * that open a file dialog. The full paths live in the globals, never in the combos, which hold a
 * shortened text.
 */
#include "quotefile/forms/DefaultFile.h"

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Strings.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotefile/NewQuotationDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

// A drop-down list whose opening and any key run a choice instead of showing its one entry.
class ChoiceCombo : public QComboBox {
public:
    ChoiceCombo(QWidget* parent, std::function<void()> choose)
        : QComboBox(parent), choose_(std::move(choose)) {}
    // Qt calls this when the user opens the list, so the file dialog appears in place of the
    // drop-down.
    void showPopup() override { choose_(); }

protected:
    // The event is accepted so that it does not travel on to the dialog: with the focus here,
    // Escape or Enter starts a choice instead of cancelling or pressing the default button.
    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        choose_();
    }

private:
    std::function<void()> choose_;
};

// The main window link may be null, in which case the text is dropped.
void Status(const QString& text) {
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(1, text);
}

// The previous entry is cleared first, so the combo holds exactly one item, an empty one for an
// empty path. The item is shortened by ShownPath and must not be read back as a path.
void ShowOnly(QComboBox* combo, const QString& path) {
    combo->clear();
    combo->addItem(DefaultFile::ShownPath(path));
    combo->setCurrentIndex(0);
}

} // namespace

DefaultFile::DefaultFile(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DefaultFile"));
    setWindowTitle(T(QStringLiteral("Paramètres des devis")));
    auto* frame = new QGroupBox(T(QStringLiteral("Paramètres par défaut des nouveaux devis...")), this);
    auto* grid = new QGridLayout(frame);
    Combo2 = new ChoiceCombo(frame, [this] { ChooseMasterQuotation(); });
    Combo2->setObjectName(QStringLiteral("Combo2"));
    SSCheck1 = new QCheckBox(T(QStringLiteral("Charger ce fichier à la création de devis")), frame);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    Combo1 = new ChoiceCombo(frame, [this] { ChooseManagementBase(); });
    Combo1->setObjectName(QStringLiteral("Combo1"));
    SSCheck2 = new QCheckBox(T(QStringLiteral("Imposer la déclaration en base de gestion")), frame);
    SSCheck2->setObjectName(QStringLiteral("SSCheck2"));
    grid->addWidget(new QLabel(T(QStringLiteral("Devis master")), frame), 0, 0);
    grid->addWidget(Combo2, 0, 1);
    grid->addWidget(SSCheck1, 1, 1);
    grid->addWidget(new QLabel(T(QStringLiteral("Base de gestion")), frame), 2, 0);
    grid->addWidget(Combo1, 2, 1);
    grid->addWidget(SSCheck2, 3, 1);
    Command1 = new QPushButton(T(QStringLiteral("&Ok")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(T(QStringLiteral("&Annuler")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &DefaultFile::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &DefaultFile::Command2_Click);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // This must come after all the widgets exist, since it fills both combos and both check boxes.
    Form_Load();
}

// The end of the path is kept because it carries the file name. A result never exceeds 35
// characters: a path of 35 is shown whole, one of 40 becomes three dots plus its last 32.
QString DefaultFile::ShownPath(const QString& path) {
    const QString trimmed = basic::Trim(path);
    return trimmed.size() > 35 ? QStringLiteral("...") + trimmed.right(32) : trimmed;
}

void DefaultFile::Form_Load() {
    // Taken before either chooser can run; a later snapshot would already contain the user's
    // changes and Cancel could not undo them.
    saved_ = NewQuotationDefaults::Current();
    ShowOnly(Combo2, MasterQuotationFile);
    Combo2->setEnabled(true);
    SSCheck1->setChecked(UseMasterQuotation);
    ShowOnly(Combo1, ManagementBaseFile);
    SSCheck2->setChecked(UseManagementBase);
}

void DefaultFile::ChooseMasterQuotation() {
    Status(T(QStringLiteral("Choisir le devis comportant les paramètres")));
    ui::CommonDialog dialog(this);
    dialog.DefaultExt = L(QStringLiteral("DEV"));
    dialog.Filter = T(QStringLiteral("Fichiers DEVIS compressés (*.dvz)")) + L(QStringLiteral("|*.dvz"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Paramètres par défaut"));
    ForMainOnly::StartInQuotationFolder(dialog, ForMainOnly::LastFileDialogPath, L(QStringLiteral("*.dvz")),
                                        true);
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    // Cancelling the file dialog leaves the setting, the combo and the focus as they were.
    if (!dialog.ShowOpen())
        return;
    if (!dialog.FileName.isEmpty()) {
        ForMainOnly::LastFileDialogPath = dialog.FileName;
        ShowOnly(Combo2, dialog.FileName);
        MasterQuotationFile = dialog.FileName;
    }
    // The focus leaves the combo, where the next key would open the file dialog again, and goes to
    // OK.
    Command1->setFocus();
}

void DefaultFile::ChooseManagementBase() {
    Status(T(QStringLiteral("Sélectionner la base de gestion")));
    ui::CommonDialog dialog(this);
    dialog.DefaultExt = L(QStringLiteral("ZXC"));
    dialog.Filter = T(QStringLiteral("Fichiers GESTION (*.zxc)")) + L(QStringLiteral("|*.zxc"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Base de gestion"));
    // The search starts in the management base folder, or in the program folder when that setting
    // is blank after trimming. Unlike the master quotation choice, this one does not touch
    // LastFileDialogPath.
    dialog.InitDir =
        !basic::Trim(ManagementBaseFolder).isEmpty() ? basic::Trim(ManagementBaseFolder) : ProgramFolder;
    dialog.FileName = L(QStringLiteral("*.zxc"));
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNNoReadOnlyReturn |
                   ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen())
        return;
    if (!dialog.FileName.isEmpty()) {
        ShowOnly(Combo1, dialog.FileName);
        ManagementBaseFile = dialog.FileName;
    }
    Command1->setFocus();
}

void DefaultFile::Command1_Click() {
    // Only the check box states are passed, because the chosen paths are already in the globals.
    NewQuotationDefaults::Keep(SSCheck1->isChecked(), SSCheck2->isChecked());
    // Set before closing so that a reject() arriving afterwards cannot put the old values back
    // over the ones just kept.
    closing_ = true;
    accept();
}

void DefaultFile::Command2_Click() {
    reject();
}

// The Cancel button, Escape and the window's close box all end up here, which is why the restore
// sits in this override and not in the button's handler. The flag makes it happen at most once.
void DefaultFile::reject() {
    if (!closing_)
        NewQuotationDefaults::Restore(saved_);
    closing_ = true;
    QDialog::reject();
}
