/*
 * Shows a filtered copy of a quotation sheet, writes its selected visible rows to a text file and
 * can start an external program afterwards. The settings are shared variables: browsing changes
 * the two paths at once, while StoreTexts copies the two text boxes, so it has to run before the
 * settings are used or saved. Command1_Click and Command2_Click both go through StoreTexts and
 * WriteOrderFile, which reports its success in OrderFileWritten. The preview is rebuilt from the
 * source sheet by FillExportSheet, and selecting_ keeps the selection handler still while code
 * moves the selection.
 */
#include "management/Commande.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_Settings.h"
#include "management/Log.h"
#include "management/OrderFormat.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/winsys/Shell.h"
#include "quotefile/ForMainOnly_VersionCheck.h"

#include <QCloseEvent>
#include <QFileInfo>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// These are field numbers, not sheet columns. colOfField turns them into columns, and the code
// takes a result of 0 or less as a field without a column.
constexpr int kDescription = 2;
constexpr int kQuantity = 4;
constexpr int kReference = 19;
constexpr int kDatabaseSource = 24;

// The message of a program that cannot be started, naming it.
QString ProgramFailure(const QString& program, const basic::Error& e) {
    return T("Le programme de commande ") + program + T(" ne peut pas être lancé :") + QStringLiteral("\r") +
           e.Description();
}

} // namespace

// A path of 41 characters comes out as 40, three dots and its last 37, which keeps the file name
// end in view. The result is for display only; the full path stays in the setting.
QString Commande::ShortPath(const QString& path) {
    return path.size() > 40 ? QStringLiteral("...") + path.right(37) : path;
}

// The parameter is moved into source_, so the body reads source_ alone. The controls have to exist
// before the loading part at the end, because FillExportSheet uses the sheet, both check boxes and
// Command1.
Commande::Commande(Source source, QWidget* parent) : QDialog(parent), source_(std::move(source)) {
    setObjectName(QStringLiteral("Commande"));
    setWindowTitle(T("Exporter vers système de commande"));
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedToolWindow, false, false);
    setFixedSize(ui::ToPixels(QSize(11400, 7600)));

    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->setGeometry(ui::ToPixels(QRect(120, 120, 11160, 3600)));
    const auto frame = [this](const char* name, const char* caption, QRect twips) {
        auto* f = new ui::Frame3D(T(caption), this);
        f->setObjectName(QString::fromLatin1(name));
        f->setGeometry(ui::ToPixels(twips));
        return f;
    };
    SSFrame3 = frame("SSFrame3", "Fichier de description du format (*.txt) :", QRect(120, 3780, 5520, 700));
    Combo1 = new ui::ComboBox(ui::vbComboDropdownList, SSFrame3);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(ui::ToPixels(QRect(120, 300, 5280, 315)));
    SSFrame1 = frame("SSFrame1", "Programme à lancer (*.exe) :", QRect(5760, 3780, 5520, 700));
    Combo2 = new ui::ComboBox(ui::vbComboDropdownList, SSFrame1);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setGeometry(ui::ToPixels(QRect(120, 300, 5280, 315)));
    SSFrame2 = frame("SSFrame2", "Ligne de commande du programme à lancer :", QRect(120, 4540, 5520, 700));
    Text1 = new ui::TextBox(SSFrame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->SetMaxLength(250);
    Text1->setGeometry(ui::ToPixels(QRect(120, 300, 5280, 315)));
    SSFrame4 = frame("SSFrame4", "Chemin et nom complet du fichier à générer :", QRect(5760, 4540, 5520, 700));
    Text2 = new ui::TextBox(SSFrame4);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->SetMaxLength(250);
    Text2->setGeometry(ui::ToPixels(QRect(120, 300, 5280, 315)));
    SSFrame5 = frame("SSFrame5", "Exporter quoi ?", QRect(120, 5300, 11160, 900));
    SSCheck2 = new ui::CheckBox(T("Uniquement les lignes qui comportent une référence"), SSFrame5);
    SSCheck2->setObjectName(QStringLiteral("SSCheck2"));
    SSCheck2->setGeometry(ui::ToPixels(QRect(120, 260, 10800, 280)));
    SSCheck3 = new ui::CheckBox(T("Uniquement les lignes qui proviennent de bases d'articles"), SSFrame5);
    SSCheck3->setObjectName(QStringLiteral("SSCheck3"));
    SSCheck3->setGeometry(ui::ToPixels(QRect(120, 560, 10800, 280)));
    const auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new ui::CommandButton(T(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(ui::ToPixels(QRect(left, 6400, 3600, 450)));
        return b;
    };
    Command1 = button("Command1", "&Générer le fichier et lancer le programme", 120);
    Command2 = button("Command2", "&Simplement générer le fichier", 3900);
    Command3 = button("Command3", "&Quitter", 7680);
    Command1->SetDefault(true);
    Command3->SetCancel(true);

    connect(Command1, &ui::CommandButton::Click, this, &Commande::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &Commande::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &Commande::Command3_Click);
    connect(SSCheck2, &ui::CheckBox::Click, this, &Commande::FillExportSheet);
    connect(SSCheck3, &ui::CheckBox::Click, this, &Commande::FillExportSheet);
    // The rule holds for every change of the selection, the user's in the control and the code's.
    connect(&F1Book1->Book(), &sheet::Workbook::SelectionChanged, this, [this](int) { F1Book1_SelChange(); });
    for (ui::ComboBox* combo : {Combo1, Combo2}) {
        // Each list holds a single entry, the shortened current path, so there is nothing to pick
        // in it. Opening the list or pressing a key in it brings up the file dialog instead.
        const auto browse = [this, combo] {
            if (combo == Combo1)
                BrowseFormatFile();
            else
                BrowseOrderProgram();
        };
        connect(combo, &ui::ComboBox::DropDown, this, browse);
        connect(combo, &ui::ComboBox::KeyDown, this, [browse](int& key, int) {
            // The key is passed by reference; setting it to 0 drops the keystroke, so that it does
            // not also act on the list.
            key = 0;
            browse();
        });
    }

    // Load.
    F1Book1->SetRepaint(false);
    ui::CenterOnScreen(*this);
    sheet::Workbook& preview = F1Book1->Book();
    if (source_.book) {
        try {
            // The contents are copied once, here; later refills renew only sizes, headings,
            // visibility and protection. A failed copy is logged and the dialog still opens with
            // what arrived.
            preview.Ranges().CopySheetFrom(*source_.book, source_.sheet, 0, 1);
            preview.SetMaxRow(source_.book->MaxRow(source_.sheet), 0);
            preview.SetMaxCol(source_.book->MaxCol(source_.sheet), 0);
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "order export: the nomenclature sheet was not copied whole:" << e.what();
        }
    }
    FillExportSheet();
    if (source_.book)
        preview.Formats().CopyPaletteFrom(*source_.book);
    Combo1->AddItem(ShortPath(OrderFormatFile));
    Combo1->setCurrentIndex(0);
    Combo2->AddItem(ShortPath(OrderProgramPath));
    Combo2->setCurrentIndex(0);
    Text1->SetText(OrderProgramArguments);
    Text2->SetText(OrderOutputFile);
    // These four copies are what SaveChangedSettings compares with, so they are taken after the
    // settings were shown and before the user can change them.
    openedFormat_ = OrderFormatFile;
    openedProgram_ = OrderProgramPath;
    openedArguments_ = OrderProgramArguments;
    openedOutput_ = OrderOutputFile;
}

Commande::~Commande() = default;

// Counts the rows of the source sheet, not of the preview, which has at least one. Without a book
// the count is 0 and the export loop of WriteOrderFile does not run.
int Commande::RowCount() const {
    return source_.book ? source_.book->MaxRow(source_.sheet) : 0;
}

int Commande::ColCount() const {
    return source_.book ? source_.book->MaxCol(source_.sheet) : 0;
}

// Works out the visibility of each row and column afresh from the source sheet, which is why
// clearing a check box brings rows back. A row starts with the source's own hidden state, and the
// tests that follow can only hide it, never show it again.
void Commande::FillExportSheet() {
    if (!source_.book)
        return;
    F1Book1->SetRepaint(false);
    sheet::Workbook& preview = F1Book1->Book();
    const sheet::Workbook& nom = *source_.book;
    const int s = source_.sheet;
    const int rows = RowCount();
    const int cols = ColCount();
    const int description = source_.colOfField(kDescription);
    const int quantity = source_.colOfField(kQuantity);
    // A field without a column reads as empty text. With the matching check box ticked, every row
    // then counts as lacking the value and is hidden.
    const auto textOf = [&](int row, int col) { return col > 0 ? preview.TextRC(row, col) : QString(); };
    for (int r = 1; r <= rows; ++r) {
        preview.Layout().SetRowHeight(r, r, nom.Layout().RowHeight(r, s), 0);
        bool hidden = nom.Layout().RowHidden(r, s);
        preview.Display().SetRowHeadingText(r, nom.Display().RowHeadingText(r, s), 0);
        if (description > 0) {
            // A row counts as uncoloured only when both fill colours of its description cell are
            // 0; one other colour is enough to keep it. The grand total is recognised by its exact
            // text and hidden whatever its colour.
            const sheet::Fill fill = nom.Formats().PatternSRC(s, r, description);
            if ((fill.foreground.value == 0 && fill.background.value == 0) ||
                nom.TextSRC(s, r, description) == QLatin1String("TOTAL GENERAL :"))
                hidden = true;
        }
        // The test reads the quantity of the source sheet, so a quantity typed into the preview
        // does not change which rows are shown. Without a quantity column no row is hidden for
        // this reason.
        if (quantity > 0 && nom.NumberSRC(s, r, quantity) == 0)
            hidden = true;
        if (SSCheck2->Value() == ui::vbChecked && basic::Trim(textOf(r, source_.colOfField(kReference))).isEmpty())
            hidden = true;
        if (SSCheck3->Value() == ui::vbChecked &&
            basic::Trim(textOf(r, source_.colOfField(kDatabaseSource))).isEmpty())
            hidden = true;
        preview.Layout().SetRowHidden(r, r, hidden, 0);
    }
    for (int c = 1; c <= cols; ++c) {
        preview.Layout().SetColWidth(c, c, nom.Layout().ColWidth(c, s), 0);
        preview.Display().SetColHeadingText(c, nom.Display().ColHeadingText(c, s), 0);
        // Only columns whose field lies between 0 and 34 can stay visible: 34 is kept, 35 and -1
        // are hidden. A column hidden in the source stays hidden in any case.
        const int field = source_.fieldOfCol(c);
        preview.Layout().SetColHidden(c, c, nom.Layout().ColHidden(c, s) || field > 34 || field < 0, 0);
    }
    preview.SetMaxRow(std::max(1, rows), 0);
    preview.SetMaxCol(std::max(1, cols), 0);
    try {
        // Protection is lifted first because a second run, after a click on a check box, finds the
        // sheet already protected by the first one. It is put back once the cell formats are set.
        preview.Protection().SetProtected(false, 0);
        preview.Formats().FormatRange(0, sheet::Range{1, 1, std::max(1, rows), std::max(1, cols)}, [](sheet::CellFormat& f) {
            f.locked = true;
            f.hidden = true;
        });
        // The whole range was locked just above, so the quantity column has to be unlocked after
        // it. Quantities can then be edited, and since WriteOrderFile reads the preview, the
        // edited values are the ones exported.
        if (quantity > 0)
            preview.Formats().FormatRange(0, sheet::Range{1, quantity, std::max(1, rows), quantity},
                                [](sheet::CellFormat& f) { f.locked = false; });
        preview.Protection().SetProtected(true, 0);
        // Keeps F1Book1_SelChange from answering the selection set here by code.
        selecting_ = true;
        preview.Selections().SetSelection(1, 1, 1, 1, 0);
        preview.SetActiveCell(1, 1, 0);
        preview.Display().SetTopLeft(1, 1, 0);
        selecting_ = false;
    } catch (const basic::Error& e) {
        // Without this reset a failure between the two assignments would leave the selection
        // handler switched off for as long as the dialog lives.
        selecting_ = false;
        qCWarning(lcManagement) << "order export: the preview's protection was not set:" << e.what();
    }
    Command1->setFocus(Qt::OtherFocusReason);
    F1Book1_SelChange();
    F1Book1->SetRepaint(true);
}

// Widens a selection to one block of whole rows, from the topmost to the lowest row touched. Cells
// in rows 3 to 4 and another in row 8 become rows 3 to 8, including the rows between them.
void Commande::F1Book1_SelChange() {
    if (selecting_)
        return;
    sheet::Workbook& preview = F1Book1->Book();
    const std::vector<sheet::Range>& selection = preview.Selections().Selection(0);
    if (selection.empty())
        return;
    const sheet::Range& first = selection.front();
    // A single cell is left alone: it is the plain cursor, needed to edit a quantity.
    // WriteOrderFile does not take it as a choice of rows and asks whether to export everything.
    if (selection.size() == 1 && first.Rows() == 1 && first.Cols() == 1)
        return;
    if (selection.size() == 1 && first.IsWholeRows())
        return;
    // SetSelection below raises SelectionChanged again, and the flag makes that inner call return
    // at once.
    selecting_ = true;
    int row1 = first.row1, row2 = first.row2;
    for (const sheet::Range& r : selection) {
        row1 = std::min(row1, r.row1);
        row2 = std::max(row2, r.row2);
    }
    preview.Selections().SetSelection(row1, 1, row2, sheet::kMaxCols, 0);
    selecting_ = false;
}

void Commande::WriteOrderFile() {
    // Cleared first, so that each early return below leaves the callers with a file that was not
    // written.
    OrderFileWritten = false;
    if (basic::Trim(Text2->text()).isEmpty()) {
        ui::MsgBox(T("Le fichier à créer n'a pas été spécifié !"), ui::vbCritical, QString());
        Text2->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (basic::Trim(OrderFormatFile).isEmpty()) {
        ui::MsgBox(T("Le fichier de définition du format n'a pas été spécifié !"), ui::vbCritical, QString());
        Combo1->setFocus(Qt::OtherFocusReason);
        return;
    }
    sheet::Workbook& preview = F1Book1->Book();
    const std::vector<sheet::Range>& selection = preview.Selections().Selection(0);
    if (selection.empty() || !selection.front().IsWholeRows()) {
        const int answer = ui::MsgBox(T("Vous n'avez pas sélectionné les lignes à exporter.") +
                                          QStringLiteral("\r\r") + T("Voulez vous exporter toutes les lignes affichées ?"),
                                      ui::vbQuestion | ui::vbYesNo, T("Exporter tout ?"));
        if (answer != ui::vbYes) {
            Command1->setFocus(Qt::OtherFocusReason);
            return;
        }
        selecting_ = true;
        // Hidden rows are selected too; the loop below drops them, so the result matches the
        // displayed rows the question speaks of.
        preview.Selections().SetSelection(1, 1, std::max(1, RowCount()), sheet::kMaxCols, 0);
        selecting_ = false;
    }
    OrderFormat::Layout layout;
    try {
        // The format is read before anything is written, so an unreadable description leaves the
        // output file untouched.
        layout = OrderFormat::Read(basic::Trim(OrderFormatFile));
    } catch (const basic::Error& e) {
        ui::MsgBox(OrderFormat::ReadErrorMessage(e.Number(), e.Description()), ui::vbCritical, QString());
        return;
    }
    int first = preview.Selections().Selection(0).front().row1, last = preview.Selections().Selection(0).front().row2;
    for (const sheet::Range& r : preview.Selections().Selection(0)) {
        first = std::min(first, r.row1);
        last = std::max(last, r.row2);
    }
    OrderFormat::RowSource row;
    // The two callbacks capture this variable by reference. The loop has to advance this very
    // variable, or OrderFormat::Line would read the same row each time.
    int current = 0;
    row.text = [&](int field) {
        const int col = source_.colOfField(field);
        return col > 0 ? preview.TextRC(current, col) : QString();
    };
    row.number = [&](int field) {
        const int col = source_.colOfField(field);
        return col > 0 ? preview.NumberRC(current, col) : 0.0;
    };
    QStringList lines;
    for (current = 1; current <= RowCount(); ++current) {
        // Rows hidden by the filters or without height are skipped even inside the selection. With
        // rows 2 to 6 selected and row 4 hidden, the file gets rows 2, 3, 5 and 6.
        if (preview.Layout().RowHidden(current, 0) || preview.Layout().RowHeight(current, 0) <= 0 || current < first || current > last)
            continue;
        lines << OrderFormat::Line(layout, row);
    }
    try {
        // The path comes from the setting and not from the text box checked at the top, so
        // StoreTexts must have run before this method.
        OrderFormat::Write(basic::Trim(OrderOutputFile), lines);
    } catch (const basic::Error& e) {
        ui::MsgBox(OrderFormat::WriteErrorMessage(e.Number(), e.Description()), ui::vbCritical, QString());
        return;
    }
    // With no line to export the flag stays false, so neither is the program started nor the
    // success message shown.
    OrderFileWritten = !lines.isEmpty();
}

void Commande::StoreTexts() {
    OrderProgramArguments = basic::Trim(Text1->text());
    OrderOutputFile = basic::Trim(Text2->text());
}

// Does nothing while the four settings equal the values last saved, or those found on opening if
// none were saved since.
void Commande::SaveChangedSettings() {
    if (OrderFormatFile == openedFormat_ && OrderProgramPath == openedProgram_ &&
        OrderProgramArguments == openedArguments_ && OrderOutputFile == openedOutput_)
        return;
    try {
        Wendrix::SaveSettings();
        // Reached only when the save did not throw. After a failure the old values remain, so the
        // next call sees the difference and tries again.
        openedFormat_ = OrderFormatFile;
        openedProgram_ = OrderProgramPath;
        openedArguments_ = OrderProgramArguments;
        openedOutput_ = OrderOutputFile;
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "order export: the settings were not saved:" << e.what();
        ui::MsgBox(T("Les réglages de l'export n'ont pas pu être enregistrés :") + QStringLiteral("\r") +
                       e.Description(),
                   ui::vbExclamation, QString());
    }
}

bool Commande::StartOrderProgram() {
    const QString program = basic::Trim(OrderProgramPath);
    const QString native = fs::ToNative(program);
    const QFileInfo info(native);
    if (!info.exists() || !info.isFile()) {
        ui::MsgBox(T("Le programme de commande ") + program + T(" est introuvable."), ui::vbCritical, QString());
        return false;
    }
    if (!info.isExecutable()) {
        ui::MsgBox(T("Le programme de commande ") + program + T(" n'est pas un programme exécutable."),
                   ui::vbCritical, QString());
        return false;
    }
    // The arguments are split as a command line is, never handed to a shell.
    QStringList arguments = winsys::SplitCommandLine(QStringLiteral("x ") + OrderProgramArguments);
    // The x put in front holds the place of the program name and is dropped here. Arguments of /f
    // 12 split into x, /f and 12, leaving the last two; empty arguments still leave the x to
    // remove.
    arguments.removeFirst();
    for (QString& a : arguments)
        if (winsys::IsWindowsAbsolutePath(a))
            a = fs::ToNative(a);
    try {
        const int64_t task = winsys::StartDetached(native, arguments);
        ui::DoEvents();
        winsys::AppActivate(task);
    } catch (const basic::Error& e) {
        ui::MsgBox(ProgramFailure(program, e), ui::vbCritical, QString());
        return false;
    }
    return true;
}

void Commande::Command1_Click() {
    StoreTexts();
    WriteOrderFile();
    if (OrderFileWritten) {
        // The program is checked only after the file was written, so a missing program still
        // leaves a usable file. The return passes over the save, which then happens when the
        // dialog is closed.
        if (basic::Trim(OrderProgramPath).isEmpty()) {
            ui::MsgBox(T("Le programme de commande n'a pas été spécifié !"), ui::vbCritical, QString());
            Combo2->setFocus(Qt::OtherFocusReason);
            return;
        }
        StartOrderProgram();
    }
    SaveChangedSettings();
}

void Commande::Command2_Click() {
    StoreTexts();
    WriteOrderFile();
    if (OrderFileWritten)
        ui::MsgBox(T("Le fichier : ") + OrderOutputFile + T(" a été généré !"), ui::vbInformation, QString());
    SaveChangedSettings();
}

void Commande::Command3_Click() {
    StoreTexts();
    SaveChangedSettings();
    ui::DoEvents();
    // Set before done(), so that a close event arriving from it does not store and save a second
    // time.
    closing_ = true;
    done(QDialog::Rejected);
}

// Escape reaches a dialog through reject(), so it is sent the same way as the quit button and the
// settings are saved.
void Commande::reject() {
    Command3_Click();
}

void Commande::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        StoreTexts();
        SaveChangedSettings();
    }
    // For a visible dialog the base class calls reject(), which runs Command3_Click. Settings
    // saved just above compare equal there and are not written twice.
    QDialog::closeEvent(event);
}

void Commande::BrowseFormatFile() {
    Browse(*Combo1, OrderFormatFile, {T("Sélectionnez le fichier de description du format"), QStringLiteral("TXT"),
                                      T("Fichiers text (*.txt)|*.txt"), T("définir format"), QStringLiteral("*.txt")});
}

void Commande::BrowseOrderProgram() {
    Browse(*Combo2, OrderProgramPath,
           {T("Sélectionnez le programme de commande à lancer"), QStringLiteral("EXE"),
            T("Fichiers programmes (*.exe)|*.exe"), T("Programme de commande"), QStringLiteral("*.exe")});
}

// The setting is passed by reference and changes only when a name was chosen. A cancelled dialog
// returns early and leaves the setting, the list and the focus as they were.
void Commande::Browse(ui::ComboBox& combo, QString& setting, const BrowseTexts& texts) {
    ForMainOnly::PickedFilePath.clear();
    if (core::MainWindowLink* w = core::MainWindow())
        w->SetStatusText(1, texts.prompt);
    ui::CommonDialog dialog(this);
    dialog.DefaultExt = texts.extension;
    dialog.Filter = texts.filter;
    dialog.DialogTitle = texts.title;
    dialog.FilterIndex = 1;
    dialog.InitDir = ProgramFolder;
    dialog.FileName = texts.pattern;
    dialog.Flags = ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist | ui::cdlOFNFileMustExist;
    if (!dialog.ShowOpen())
        return;
    const QString chosen = basic::Trim(dialog.FileName);
    if (!chosen.isEmpty()) {
        // The list is emptied first to keep it at one entry. It receives the shortened path, the
        // setting the full one.
        combo.Clear();
        combo.AddItem(ShortPath(chosen));
        combo.setCurrentIndex(0);
        setting = chosen;
    }
    Command1->setFocus(Qt::OtherFocusReason);
}
