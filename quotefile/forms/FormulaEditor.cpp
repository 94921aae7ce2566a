/*
 * Shows a minute layout as a sheet in one of two modes, fixed at construction by the global
 * DialogText8: typing the formula of one free column, or previewing the layout with its profiles.
 * The constructor copies the layout into Copy and starts a timer, whose tick calls BuildTheCols to
 * lay out the sheet and then prepares the chosen mode. Formula mode hands its result back through
 * the layout dialog's Text3 field. Preview mode replaces the layout dialog's work layout only when
 * a loaded profile is applied, so cancelling leaves that layout untouched.
 */
#include "quotefile/forms/FormulaEditor.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/MinuteLayoutProfile.h"
#include "quotefile/forms/MinuteLayoutStore.h"
#include "quotefile/forms/MinutesAttrib.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Longest formula taken, in characters, counted without the leading @ that marks a column total.
constexpr int kMaxFormula = 255;

// The editor's sheet names no other sheet: a reference to one reads nothing of the build-up line.
class NoOtherSheet : public sheet::formula::SheetNames {
public:
    std::optional<int> SheetIdOf(const QString&) const override { return std::nullopt; }
    QString SheetNameOf(int) const override { return {}; }
};

// The error lines of the profile messages: single carriage returns, as the messages are built.
QString ErrorLines(const QString& head, const basic::Error& e) {
    return head + QStringLiteral("\r\rErreur N°") + QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) +
           QLatin1Char('\r') + e.Description();
}

} // namespace

// DialogText8 must be set before construction, as the mode and the column number are read from it
// here and not again. Val turns "07" into 7; that number plus 35 is the index of the free column's
// definition.
FormulaEditor::FormulaEditor(MinutesAttrib& layout, MinuteLayoutStore& store, QWidget* parent)
    : QDialog(parent ? parent : &layout), layout_(layout), store_(store) {
    setObjectName(QStringLiteral("FormulaEditor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    preview_ = DialogText8 == QLatin1String("PREVIEW");
    number_ = preview_ ? 0 : int(basic::Val(DialogText8));
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->Display().SetShowTabs(false);
    const auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(T(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Otherwise QDialog could press one of these buttons when Enter is typed in the dialog.
        b->setAutoDefault(false);
        return b;
    };
    Command1 = button("&Ok", "Command1");
    Command2 = button("&Annuler", "Command2");
    Command3 = button("&Ok", "Command3");
    Command4 = button("&Annuler", "Command4");
    Command5 = button("&Charger un profil...", "Command5");
    Command6 = button("&Enregister le profil...", "Command6");
    Command7 = button("&Information", "Command7");
    SSCheck1 = new QCheckBox(T("Afficher le total de la minute au bas de la colonne"), this);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    // Both sets of buttons exist in either mode and only their visibility differs, so shared code
    // such as Timer1_Timer can touch Command1 without testing the mode.
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command7), static_cast<QWidget*>(SSCheck1)})
        w->setVisible(!preview_);
    for (QWidget* w : {Command3, Command4, Command5, Command6})
        w->setVisible(preview_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SSCheck1);
    buttons->addStretch();
    for (QWidget* w : {Command5, Command6, Command7, Command1, Command2, Command3, Command4})
        buttons->addWidget(w);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(F1Book1, 1);
    layoutBox->addLayout(buttons);
    resize(900, preview_ ? 560 : 260);
    setWindowTitle(preview_ ? T("Aperçu des minutes - Gestion des profils [") +
                                  Wendrix::GetFileNameOfPath(store_.QuotationPath()) + QLatin1Char(']')
                            : T("Editeur de formules"));
    F1Book1->setVisible(false);

    // Everything the editor changes, including the positions BuildTheCols rewrites, goes into this
    // copy.
    Copy = layout_.Work;

    connect(Command1, &QPushButton::clicked, this, &FormulaEditor::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &FormulaEditor::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command5, &QPushButton::clicked, this, &FormulaEditor::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &FormulaEditor::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &FormulaEditor::Command7_Click);
    // While a cell edit is open the cell does not yet hold what is being typed, so OK and the
    // total check box stay disabled. Three different signals can end an edit and each must release
    // them. The connections below capture this helper by value because it is local to the
    // constructor.
    const auto editing = [this](bool on) {
        editing_ = on;
        Command1->setEnabled(!on);
        SSCheck1->setEnabled(!on);
    };
    connect(F1Book1, &ui::SheetControl::StartEdit, this, [editing](int, QString&, bool&) { editing(true); });
    connect(F1Book1, &ui::SheetControl::EndEdit, this, [editing](int, QString&, bool&) { editing(false); });
    connect(F1Book1, &ui::SheetControl::CancelEdit, this, [editing](int) { editing(false); });
    connect(F1Book1, &ui::SheetControl::LeaveEditMode, this, [editing](int) { editing(false); });

    ui::SetBusyCursor(true);
    connect(&Timer1, &ui::Timer::Tick, this, &FormulaEditor::Timer1_Timer);
    Timer1.SetEnabled(true);
}

void FormulaEditor::Timer1_Timer() {
    // Switched off first so that the set-up runs once.
    Timer1.SetEnabled(false);
    Command1->setEnabled(false);
    SSCheck1->setEnabled(false);
    ui::SetBusyCursor(false);
    BuildTheCols();
    sheet::Workbook& book = F1Book1->Book();
    if (preview_) {
        book.Selections().SetSelection(1, 1, 1, 1);
        F1Book1->SetActiveCell(1, 1);
        F1Book1->View().ShowActiveCell();
        book.Protection().SetProtected(true);
        F1Book1->setFocus();
        Command3->setFocus();
        return;
    }
    // BuildTheCols replaced the column headings with field captions, so the letters the user needs
    // to write references are put in row 1 instead.
    for (int c = 4; c <= usedColumns_; ++c)
        book.SetTextSRC(1, 1, c, Wendrix::GetColumnLetters(c));
    // BuildTheCols leaves the sheet protected with both rows locked. Protection is lifted to
    // format and unlock the formula cell, then set again, so that this is the one cell open to
    // typing.
    book.Protection().SetProtected(false);
    // Zero means that the layout placed no column for the edited number; after the message,
    // editing goes on in column 4, the first one that shows a field.
    if (editColumn_ == 0) {
        ui::MsgBox(T("Erreur"), ui::vbCritical, QString());
        editColumn_ = 4;
    }
    F1Book1->SetActiveCell(2, editColumn_);
    F1Book1->SetSelection(2, editColumn_, 2, editColumn_);
    book.Formats().FormatRange(1, sheet::Range::Cell(2, editColumn_), [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(255);
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 18 * 20;
        f.font.bold = true;
        f.locked = false;
    });
    F1Book1->View().ShowActiveCell();
    book.Protection().SetProtected(true);
    F1Book1->setFocus();
    QString current = layout_.Text3->text().trimmed();
    // A leading @ in the stored text means that the column has a total. "@D2*2" ticks the box and
    // puts D2*2 in the cell; Command1_Click adds the @ again.
    if (current.startsWith(QLatin1Char('@'))) {
        SSCheck1->setChecked(true);
        current = current.mid(1).trimmed().left(kMaxFormula);
    } else {
        SSCheck1->setChecked(false);
    }
    if (!current.isEmpty()) {
        try {
            book.SetFormulaSRC(1, 2, editColumn_, current);
        } catch (const basic::Error&) {
            // The engine refused it: the cell starts without formula.
        }
    }
    // A cell without a formula starts with a lone equals sign, ready to be completed.
    // Command1_Click treats it, if left as it is, as no formula.
    if (book.FormulaSRC(1, 2, editColumn_).isEmpty())
        book.SetEntrySRC(1, 2, editColumn_, QStringLiteral("="));
    store_.DefineRateNames(book);
    F1Book1->Editing().StartCellEdit();
    // The same state as the StartEdit handler sets, put in place here for the edit opened by code.
    editing_ = true;
    Command1->setEnabled(false);
    SSCheck1->setEnabled(false);
}

// Checks the cell and writes its formula to Text3. A plain entry such as 5 yields text but no
// formula and is refused, whereas an empty cell or a lone equals sign is accepted and clears the
// field. A refusal leaves the dialog open with the entry in place.
void FormulaEditor::Command1_Click() {
    if (editing_)
        return;
    DialogText8.clear();
    const sheet::Workbook& book = F1Book1->Book();
    const QString formula = book.FormulaSRC(1, 2, editColumn_).trimmed();
    const QString text = book.TextSRC(1, 2, editColumn_).trimmed();
    // An entry the engine did not take as a formula, one the stored field cannot hold, or one that
    // reads a column the layout hides: the computed column would read nothing there.
    bool failed = (formula.isEmpty() && !text.isEmpty() && text != QLatin1String("=")) || formula.size() > kMaxFormula;
    if (!failed && !formula.isEmpty())
        failed = ReadsAHiddenColumn(formula);
    if (failed) {
        ui::MsgBox(T("Formule incorrecte !"), ui::vbCritical, QString());
        F1Book1->setFocus();
        return;
    }
    // An empty formula is stored without the @, even when the total is ticked, since there would
    // be nothing to add up.
    if (SSCheck1->isChecked())
        layout_.Text3->setText(formula.isEmpty() ? QString() : QLatin1Char('@') + formula);
    else
        layout_.Text3->setText(formula);
    accept();
}

// Compiles the formula as if it stood in the edited cell and tests each column of each area it
// refers to. A reference to A2 is refused because BuildTheCols hides columns 1 to 3; one to D2:F2
// passes only if columns 4, 5 and 6 are all in use and visible. A formula that does not compile
// also returns true, so the caller shows the same message for both cases.
bool FormulaEditor::ReadsAHiddenColumn(const QString& formula) const {
    const sheet::Workbook& book = F1Book1->Book();
    const int sheetId = book.SheetId(1);
    try {
        const sheet::formula::Formula compiled =
            sheet::formula::Formula::Compile(formula, {sheetId, 2, editColumn_}, NoOtherSheet());
        for (const sheet::formula::Area& area : compiled.References(sheetId))
            for (int c = area.rect.col1; c <= area.rect.col2; ++c)
                if (c > usedColumns_ || !book.Layout().IsColumnVisible(c, 1))
                    return true;
    } catch (const basic::Error&) {
        return true;
    }
    return false;
}

void FormulaEditor::Command3_Click() {
    // The button's caption is the state: Command5_Click sets it once a profile is loaded, and
    // until then the button merely closes the window. The text compared here and the one set there
    // must stay identical.
    if (Command3->text() == T("A&ppliquer")) {
        // BuildTheCols shortened this name to "(!)", so the long one is put back before the copy
        // replaces the work layout.
        Copy.ColumnDefinerWorkArray[35].name = T("Commentaire étendu (!)");
        layout_.Work = Copy;
        DialogText8 = QStringLiteral("VALIDATED");
    }
    accept();
}

void FormulaEditor::Command7_Click() {
    ui::MsgBox(T("Entrez une formule de type Ms Excel(TM). Vous pouvez employer la syntaxe MOXX pour référencer un "
                 "taux horaire exprimé dans la monnaie courante. Exemple =MO03 renvoie le taux horaire du type de "
                 "personnel N°3."),
               ui::vbInformation, T("Information"));
    F1Book1->setFocus();
}

void FormulaEditor::SetCaptionFromFile(const QString& path) {
    setWindowTitle(T("Aperçu des minutes - Gestion des profils [") + basic::ProperCase(Wendrix::GetFileNameOfPath(path)) +
                   QLatin1Char(']'));
}

// Starts from the last profile used, or from the program folder when there is none. It returns
// false on a cancelled dialog, a blank name or a path that fails validation; path may already have
// been overwritten in the last two cases, so use it only after true.
bool FormulaEditor::AskProfilePath(bool save, QString& path) {
    ui::CommonDialog dialog(this);
    dialog.DialogTitle = save ? T("Enregistrer le profil de minute") : T("Charger un profil de minute");
    dialog.DefaultExt = QStringLiteral("PFM");
    dialog.Filter = T("Fichiers PROFILS MINUTE|*.pfm");
    dialog.FilterIndex = 1;
    const QString last = store_.SharedPFMFile();
    if (last.isEmpty()) {
        dialog.InitDir = ProgramFolder;
        dialog.FileName = QStringLiteral("*.pfm");
    } else {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(last);
        dialog.FileName = Wendrix::GetFileNameOfPath(last);
    }
    dialog.Flags = save ? ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt | ui::cdlOFNHideReadOnly |
                              ui::cdlOFNNoReadOnlyReturn
                        : ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly |
                              ui::cdlOFNNoReadOnlyReturn;
    if (!(save ? dialog.ShowSave() : dialog.ShowOpen()))
        return false;
    path = dialog.FileName.trimmed();
    return !path.isEmpty() && Wendrix::ValidateFilePath(path, QStringLiteral(".PFM"));
}

void FormulaEditor::Command6_Click() {
    QString path;
    if (!AskProfilePath(true, path))
        return;
    store_.SetSharedPFMFile(path);
    try {
        // What is written is the copy as BuildTheCols left it, or as last loaded and laid out
        // again. The chosen path is remembered even if the write fails.
        MinuteLayoutProfile::Write(path, Copy);
    } catch (const basic::Error& e) {
        ui::MsgBox(ErrorLines(T("Impossible d'écrire le fichier !"), e), ui::vbCritical, QString());
        return;
    }
    SetCaptionFromFile(path);
}

void FormulaEditor::Command5_Click() {
    QString path;
    if (!AskProfilePath(false, path))
        return;
    store_.SetSharedPFMFile(path);
    MinuteLayoutProfile::Loaded loaded;
    try {
        // The profile is read into a separate object, so a failure cannot leave Copy half
        // replaced. A failed read also closes the editor as a cancel, with the layout dialog's
        // work layout unchanged.
        loaded = MinuteLayoutProfile::Read(path, layout_.WereFromNoms != 0);
    } catch (const basic::Error& e) {
        ui::MsgBox(ErrorLines(T("Impossible de lire le fichier !"), e), ui::vbCritical, QString());
        reject();
        return;
    }
    Copy = loaded.layout;
    SetCaptionFromFile(path);
    Command3->setText(T("A&ppliquer"));
    loaded_ = true;
    BuildTheCols();
    // Shown after the sheet has been laid out again, so the user sees the loaded profile behind
    // the message.
    if (loaded.hadRows)
        ui::MsgBox(T("Le profil que vous chargez comporte des lignes présentées en colonnes. Ces colonnes ne seront "
                     "pas affichées en mode 'Nomenclatures' !"),
                   ui::vbInformation, T("Impossible d'afficher les lignes présentées en colonnes"));
}
