/*
 * Shows the suppliers of the discount file with their details and discounts, and lets a user with
 * the rights change the current discounts. Form_Load prepares the sheets and starts a timer, whose
 * tick opens the file and fills the list; choosing a base then fills both sheets through
 * ShowSelectedBase. SaveDiscounts writes the changed rows back in one transaction. The enabled
 * state of Command1 doubles as the mark of unsaved changes: edits set it, and ShowSelectedBase,
 * Command2_Click and Command7_Click read it before the sheet is refilled or the window closed.
 */
#include "bases/articles/RemisesManager.h"

#include "bases/Log.h"
#include "bases/articles/DiscountRule.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/winsys/System.h"

#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const char* const kMonths[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                 "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// The month must lie between 1 and 12, as it indexes the table directly: 3 and 2024 give "mars
// 2024".
QString IssueText(int month, int year) {
    return T(kMonths[month - 1]) + QLatin1Char(' ') + QString::number(year);
}

int Px(int twips) {
    return twips / winsys::kTwipsPerPixel;
}

// Positions and sizes are in twips. A negative size, which a subtraction of margins can give, is
// taken as zero.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Px(left), Px(top), Px(std::max(0, width)), Px(std::max(0, height)));
}

QPixmap Bullet(const QColor& colour) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(colour);
    g.drawEllipse(QRectF(3, 3, 10, 10));
    return p;
}

QString TextOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

} // namespace

RemisesManager::RemisesManager(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RemisesManager"));
    setWindowTitle(T("Gestion des remises"));
    auto* listFrame = new QFrame(this);
    listFrame->setObjectName(QStringLiteral("SSFrame2"));
    listFrame->setFrameShape(QFrame::Box);
    auto* listTitle = new QLabel(T("Bases disponibles"), listFrame);
    listTitle->move(6, 2);
    ListView1 = new ui::ListView(listFrame);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    Place(listFrame, 60, 60, 5400, 4200);
    Place(ListView1, 60, 250, 5280, 3880);
    SSFrame1 = new QFrame(this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    SSFrame1->setFrameShape(QFrame::Box);
    SSFrame3 = new QFrame(this);
    SSFrame3->setObjectName(QStringLiteral("SSFrame3"));
    SSFrame3->setFrameShape(QFrame::Box);
    // Sheet 1 holds the supplier's details and sheet 0 the discounts; the numbers of the frames do
    // not follow those of the sheets.
    F1Book1[1] = new ui::SheetControl(SSFrame1);
    F1Book1[1]->setObjectName(QStringLiteral("F1Book1_1"));
    F1Book1[0] = new ui::SheetControl(SSFrame3);
    F1Book1[0]->setObjectName(QStringLiteral("F1Book1_0"));
    Label1 = new QLabel(T("ERREUR ! DONNEES NON DISPONIBLES"), SSFrame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        Label1->setPalette(p);
    }
    Label1->hide();
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(T(caption), this);
        b->setObjectName(QString::fromLatin1(name));
    };
    button(Command3, "Command3", "&Copier la sélection");
    button(Command4, "Command4", "C&oller");
    button(Command5, "Command5", "&Effacer la sélection");
    button(Command1, "Command1", "&Enregistrer");
    button(Command6, "Command6", "&Imprimer");
    button(Command2, "Command2", "&Quitter");
    button(Command7, "Command7", "&Voir produits");
    for (QPushButton* b : {Command1, Command3, Command4, Command5, Command6})
        b->setEnabled(false);
    // Created stopped; Form_Load starts it once everything is in place.
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, false, this);

    connect(Timer1, &ui::Timer::Tick, this, &RemisesManager::Timer1_Timer);
    connect(ListView1, &ui::ListView::ItemClick, this, [this](int) { ShowSelectedBase(); });
    connect(ListView1, &ui::ListView::KeyUp, this, [this](int&, int) { ShowSelectedBase(); });
    // These three buttons act on the discount sheet, so they are disabled while the list has the
    // focus; SheetFocus enables them again.
    connect(ListView1, &ui::ListView::GotFocus, this, [this] {
        for (QPushButton* b : {Command3, Command4, Command5})
            b->setEnabled(false);
    });
    connect(Command1, &QPushButton::clicked, this, &RemisesManager::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &RemisesManager::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &RemisesManager::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &RemisesManager::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &RemisesManager::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &RemisesManager::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &RemisesManager::Command7_Click);
    ui::SheetControl* discounts = F1Book1[0];
    // A finished cell edit is what marks the discounts as changed.
    connect(discounts, &ui::SheetControl::EndEdit, this, [this](int, QString&, bool&) {
        if (!DiscountReadOnly_)
            Command1->setEnabled(true);
    });
    // Besides the read-only case, an edit is refused while a Ctrl combination is held, so that a
    // shortcut does not open the cell for typing.
    connect(discounts, &ui::SheetControl::StartEdit, this, [this](int, QString&, bool& cancel) {
        if (EditKeyLock_ || DiscountReadOnly_)
            cancel = true;
    });
    connect(discounts, &ui::SheetControl::KeyDown, this,
            [this](int, int& key, int shift) { DiscountSheet_KeyDown(key, shift); });
    // The lock ends only when no modifier key is held any more; releasing the letter before Ctrl
    // keeps it.
    connect(discounts, &ui::SheetControl::KeyUp, this, [this](int, int&, int shift) {
        if (shift == 0)
            EditKeyLock_ = false;
    });
    connect(discounts, &ui::SheetControl::KeyPress, this, [this](int, int& key) { DiscountSheet_KeyPress(key); });
    connect(discounts, &ui::SheetControl::GotFocus, this, [this](int) { SheetFocus(0); });
    connect(F1Book1[1], &ui::SheetControl::GotFocus, this, [this](int) { SheetFocus(1); });
    // Comes last because it uses the widgets and the timer created above.
    Form_Load();
}

RemisesManager::~RemisesManager() {
    // closeEvent may already have done this; a second call finds the pointers empty and does
    // nothing.
    CloseFile();
}

void RemisesManager::Show(QWidget* owner) {
    RemisesManager manager(owner);
    ui::ShowModal(manager);
}

void RemisesManager::Form_Load() {
    // The file needs no login: the private workspace only keeps the manager's transaction apart
    // from the other windows' work.
    DiscountWorkspace_ = db::Engine::Instance().CreateWorkspace(QStringLiteral("#Workspace100#"));
    // Kept disabled until Timer1_Timer has opened the file.
    ListView1->setEnabled(false);
    ListView1->AddColumn(T("           Nom de la base de données"), 3350);
    ListView1->AddColumn(T("Date d'émission"), 1800, Qt::AlignHCenter);
    // The column of zero width carries the supplier code of each row, which ShowSelectedBase reads
    // as column 3.
    ListView1->AddColumn(T("Code FAB"), 0);
    ListView1->SetHideColumnHeaders(true);
    ImageList1_ = std::make_unique<ui::ImageList>();
    // Image 1, green, marks a base with an issue found in data path 9, image 2, red, one without;
    // FillBaseList chooses by these numbers.
    ImageList1_->Add(Bullet(QColor(0, 160, 0)));
    ImageList1_->Add(Bullet(QColor(200, 0, 0)));
    ListView1->SetImageList(ImageList1_.get());

    sheet::Workbook& data = F1Book1[1]->Book();
    // FillDataSheet writes the values beside these labels by the same row numbers, so the two must
    // be changed together.
    static const std::pair<int, const char*> labels[] = {
        {1, "Nom de la base"},           {2, "Type de base"},         {3, "Service émetteur"},
        {4, "Dernière mise à jour remises"}, {5, "N° du tarif"},      {6, "Catlogue associé"},
        {7, "Prochain tarif vers le"},   {9, "Base à jour ou obsolète"}, {10, "Date d'acquisition de la base"},
        {12, "Nom du fabricant"},        {13, "Adresse du fabricant"}, {14, "Téléphone"},
        {15, "Télécopie"},               {17, "Commentaires"}};
    for (const auto& [row, text] : labels)
        data.SetTextRC(row, 1, T(text));
    data.Layout().SetColWidthTwips(1, 1, 2800);
    data.Layout().SetColWidthTwips(2, 2, 5200);
    data.SetMaxRow(17);
    data.SetMaxCol(2);
    data.Protection().SetProtected(true);

    sheet::Workbook& book = F1Book1[0]->Book();
    static const char* const headings[2][6] = {
        {"Code", "Code", "Remise (%)", "", "libellé de la", "libellé de la"},
        {"Fabricant", "Remise", "courante", "précédente", "famille de remise", "famille de produits"}};
    // The headings take rows 1 and 2; discounts therefore start at row 3 throughout the class.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            book.SetTextRC(r + 1, c + 1, T(headings[r][c]));
    book.Layout().SetColWidthTwips(1, 4, 1200);
    book.Layout().SetColWidthTwips(5, 6, 3600);
    book.SetMaxCol(6);
    book.SetMaxRow(2);
    book.Protection().SetProtected(true);
    DiscountLoaded_ = false;
    Timer1->SetEnabled(true);
}

void RemisesManager::Timer1_Timer() {
    // Stopped first, so that the file is opened once and no further tick arrives while a message
    // box is open.
    Timer1->SetEnabled(false);
    FilePath_ = DiscountRule::DiscountFilePath();
    if (FilePath_.isEmpty()) {
        ui::MsgBox(T("Impossible de trouver le fichier ") + DataPaths[9] + QStringLiteral("Remises.rem") +
                       QStringLiteral("\n\n") + T("Vérifiez que vous avez bien téléchargé le fichier dans le chemin N°9."),
                   ui::vbCritical, QString());
        close();
        return;
    }
    if (!OpenDiscountFile()) {
        close();
        return;
    }
    ListView1->setEnabled(true);
    ListView1->setFocus();
    // Set only after the file is open; until then SheetFocus keeps the copy, paste and erase
    // buttons disabled.
    DiscountLoaded_ = true;
}

// Returns false after telling the user and closing whatever had been opened; the caller then
// closes the window. The rights are read first, because they decide whether the database is opened
// read-only.
bool RemisesManager::OpenDiscountFile() {
    if (ForMainOnly::GetDatabaseRights(DataPaths[9], QStringLiteral("DISCOUNTS")) == QLatin1String("RO")) {
        DiscountReadOnly_ = true;
        setWindowTitle(windowTitle() + T(" (Lecture seule)"));
    }
    try {
        DiscountDatabase_ = DiscountWorkspace_->OpenDatabase(FilePath_, false, DiscountReadOnly_);
        HeaderTable_ = DiscountDatabase_->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        // The index gives the list its order while it is filled. It must be changed to FABIndex
        // before a base is shown, since FillDataSheet seeks the header by supplier code and Seek
        // works on the current index.
        HeaderTable_->SetIndex(QStringLiteral("NAMEIndex"));
        FillBaseList();
        HeaderTable_->SetIndex(QStringLiteral("FABIndex"));
        DiscountTable_ = DiscountDatabase_->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
        // This index is sought by supplier code and discount family together, in FillDiscountSheet
        // and SaveDiscounts.
        DiscountTable_->SetIndex(QStringLiteral("MainIndex"));
    } catch (const basic::Error& e) {
        ui::MsgBox(T("Impossible d'ouvrir le fichier ") + DataPaths[9] + QStringLiteral("Remises.rem") +
                       QLatin1Char('\n') +
                       T("Assurez vous qu'il ne soit pas employé par une autre application que Zexora.") +
                       QStringLiteral("\n\n") + e.Description(),
                   ui::vbCritical);
        DiscountLoadFailed_ = true;
        CloseFile();
        return false;
    }
    if (ListView1->Count() > 0) {
        ListView1->SetSelectedItem(1);
        ShowSelectedBase();
    }
    ListView1->setFocus();
    Command6->setEnabled(true);
    Command7->setEnabled(true);
    return true;
}

void RemisesManager::FillBaseList() {
    ListView1->Clear();
    db::Recordset& header = *HeaderTable_;
    if (header.RecordCount() == 0)
        return;
    for (header.MoveFirst(); !header.EOF_(); header.MoveNext()) {
        const QString name = TextOf(header.Fields(QStringLiteral("DatabaseName")).Value()).trimmed();
        const std::optional<ForMainOnly::DatedBaseName> issue = ForMainOnly::ParseDatedBaseName(name);
        // Only bases whose name carries an issue date are listed.
        if (!issue)
            continue;
        const QString shown = basic::ProperCase(name.left(name.size() - 11).trimmed());
        // The newest issue of the base found in data path 9, read by the same rule as the row.
        std::optional<ForMainOnly::DatedBaseName> newest;
        try {
            for (QString f = fs::Dir(DataPaths[9] + shown + QStringLiteral(" [????].ZXB")); !f.isEmpty(); f = fs::Dir()) {
                const std::optional<ForMainOnly::DatedBaseName> file = ForMainOnly::ParseDatedBaseName(f);
                // The question marks of the pattern match any characters, so each file found must
                // still parse as a dated name before it counts.
                if (file && (!newest || file->IssueValue() > newest->IssueValue()))
                    newest = file;
            }
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "issues of" << shown << "not listed:" << e.Description();
        }
        // The file in data path 9 takes precedence over the header row; the row's own date is
        // shown when no issue is found there.
        const ForMainOnly::DatedBaseName& dated = newest ? *newest : *issue;
        ListView1->AddItem({shown, IssueText(dated.month, dated.year),
                            TextOf(header.Fields(QStringLiteral("code_fab")).Value())},
                           {}, newest ? 1 : 2);
    }
}

// Does nothing before the file is open or without a selected row. Pending changes are dealt with
// first, because filling the sheet again replaces them.
void RemisesManager::ShowSelectedBase() {
    if (!DiscountDatabase_ || ListView1->SelectedItem() < 1)
        return;
    if (Command1->isEnabled()) {
        // CurrentSupplierCode_ still names the base whose discounts are in the sheet, although the
        // list selection may already be on another. Answering no drops the changes.
        if (ui::MsgBox(T("Enregistrer les modifications pour le code fab : ") + CurrentSupplierCode_ + T(" ?"),
                       ui::vbYesNo | ui::vbInformation) == ui::vbYes) {
            if (!SaveDiscounts())
                return; // the changes stay in the sheet, to be saved again
        }
    }
    Command1->setEnabled(false);
    // Must be set before the two fills, which both seek by it.
    CurrentSupplierCode_ = ListView1->Text(ListView1->SelectedItem(), 3);
    FillDataSheet();
    FillDiscountSheet();
    ListView1->setFocus();
}

void RemisesManager::FillDataSheet() {
    sheet::Workbook& data = F1Book1[1]->Book();
    bool found = false;
    try {
        // Relies on FABIndex being the current index of the header. An error counts as not found,
        // and the red label then takes the place of the sheet.
        HeaderTable_->Seek(QStringLiteral("="), CurrentSupplierCode_);
        found = !HeaderTable_->NoMatch();
    } catch (const basic::Error&) {
    }
    F1Book1[1]->setVisible(found);
    Label1->setVisible(!found);
    if (!found)
        return;
    db::Recordset& h = *HeaderTable_;
    // A field that cannot be read gives a blank cell, so that nothing remains from the supplier
    // shown before.
    auto text = [&](int row, const char* field) {
        try {
            data.SetTextRC(row, 2, TextOf(h.Fields(QString::fromLatin1(field)).Value()));
        } catch (const basic::Error&) {
            data.SetTextRC(row, 2, QString());
        }
    };
    // Takes either a date or a serial number and writes a number with a date format: 45292 appears
    // as 01/01/2024.
    auto date = [&](int row, const QVariant& v) {
        const double serial = v.typeId() == QMetaType::QDateTime ? basic::DateSerialFromDateTime(v.toDateTime())
                                                                   : v.toDouble();
        data.SetNumberRC(row, 2, serial);
        data.Formats().FormatRange(0, sheet::Range{row, 2, row, 2}, [&data](sheet::CellFormat& f) {
            f.numberFormat = data.Styles().InternCode(QStringLiteral("dd/mm/yyyy"));
        });
    };
    text(1, "DatabaseName");
    text(2, "DatabaseType");
    text(3, "Origin");
    text(5, "NumTarif");
    text(6, "NumCatalogue");
    try {
        const QVariant expiry = h.Fields(QStringLiteral("ExpiryDate")).Value();
        if (expiry.isNull() || expiry.toDouble() == 0)
            data.SetTextRC(7, 2, T("NC"));
        else
            date(7, expiry);
    } catch (const basic::Error&) {
        data.SetTextRC(7, 2, T("NC"));
    }
    text(9, "Free1");
    try {
        const QVariant acquired = h.Fields(QStringLiteral("DataDate")).Value();
        if (acquired.isNull())
            data.SetTextRC(10, 2, QString());
        else
            date(10, acquired);
    } catch (const basic::Error&) {
        data.SetTextRC(10, 2, QString());
    }
    text(12, "SupplierName");
    text(13, "Adresse");
    text(14, "Telephone");
    text(15, "Fax");
    text(17, "Comment");
    // The comment can run over several lines, so its row is fitted to the text at each fill.
    data.Layout().SetRowHeightAuto(17, 1, 17, 2);
}

// Replaces the discount rows with those of CurrentSupplierCode_. Protection is lifted for the fill
// and restored at the end, once the locks have been set for the new number of rows.
void RemisesManager::FillDiscountSheet() {
    sheet::Workbook& book = F1Book1[0]->Book();
    book.Protection().SetProtected(false);
    if (book.MaxRow() > 2)
        book.Ranges().ClearRange(3, 1, book.MaxRow(), 6, sheet::ClearKind::All);
    // Rows hidden for the previous supplier or view are shown again before they are reused.
    book.Layout().SetRowHidden(3, std::max(3, book.MaxRow()), false);
    // Gives the fill room to work in; the sheet is cut to the rows used once their number is
    // known.
    book.SetMaxRow(1000);
    shownDiscounts_.clear();
    int r = 3;
    try {
        db::Recordset& t = *DiscountTable_;
        // With an empty family the seek lands on the supplier's first row, and the loop goes on in
        // index order until the code changes. Codes are compared without regard to case or outer
        // spaces.
        t.Seek(QStringLiteral(">="), CurrentSupplierCode_, QString());
        for (; !t.NoMatch() && !t.EOF_(); t.MoveNext()) {
            if (TextOf(t.Fields(QStringLiteral("code_fab")).Value()).trimmed().toUpper() !=
                CurrentSupplierCode_.trimmed().toUpper())
                break;
            const QString familyLabel = TextOf(t.Fields(QStringLiteral("libfamr")).Value());
            // A row without a discount family label is hidden in the discounts view but still
            // filled and recorded, so the match between rows and shownDiscounts_ is the same in
            // both views.
            book.Layout().SetRowHidden(r, r, !ShowProducts_ && familyLabel.isEmpty());
            book.SetTextRC(r, 1, TextOf(t.Fields(QStringLiteral("code_fab")).Value()));
            book.SetTextRC(r, 2, TextOf(t.Fields(QStringLiteral("FamPR")).Value()));
            book.SetTextRC(r, 5, familyLabel);
            book.SetTextRC(r, 6, TextOf(t.Fields(QStringLiteral("libfamp")).Value()));
            const QVariant current = t.Fields(QStringLiteral("CurrentMonth")).Value();
            if (current.isNull())
                book.Ranges().ClearRange(r, 3, r, 3, sheet::ClearKind::Contents);
            else if (current.toDouble() == -1)
                book.SetTextRC(r, 3, T("Erreur"));
            else
                book.SetNumberRC(r, 3, current.toDouble());
            const QVariant before = t.Fields(QStringLiteral("MonthBefore")).Value();
            if (before.isNull())
                book.Ranges().ClearRange(r, 4, r, 4, sheet::ClearKind::Contents);
            else
                book.SetNumberRC(r, 4, before.toDouble());
            // Keeps the text of the cell and not the value of the field, because SaveDiscounts
            // compares it with the cell's text to find changed rows. Row r is entry r - 3.
            shownDiscounts_.push_back(book.TextRC(r, 3));
            ++r;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "discounts of" << CurrentSupplierCode_ << "not read:" << e.Description();
    }
    // r is the next free row: four discounts leave it at 7 and the sheet ends at row 6. With none
    // it is still 3, and only the two heading rows remain.
    book.SetMaxRow(std::max(2, r - 1));
    // Only the current discounts take input.
    book.Formats().FormatRange(0, sheet::Range{1, 1, book.MaxRow(), 6},
                               [](sheet::CellFormat& f) { f.locked = true; });
    // Without discounts the range would run from row 3 back to row 2.
    if (r > 3)
        book.Formats().FormatRange(0, sheet::Range{3, 3, r - 1, 3},
                                   [](sheet::CellFormat& f) { f.locked = false; });
    book.Protection().SetProtected(true);
    // The caption offers the other view, and Command7_Click reads it to learn which one is wanted.
    Command7->setText(ShowProducts_ ? T("&Remises seules") : T("&Voir produits"));
    book.Layout().SetColHidden(3, 4, ShowProducts_);
    // The products view hides columns 3 and 4, so the active cell goes to column 1 there.
    F1Book1[0]->SetActiveCell(3, ShowProducts_ ? 1 : 3);
}

// Writes the changed discounts in one transaction, so that the file takes all of them or none.
// Invalid entries do not stop the save: they are stored as -1 and the result is still true. False
// means a database error, after which Command1 stays enabled and the changes can be saved again.
bool RemisesManager::SaveDiscounts() {
    sheet::Workbook& book = F1Book1[0]->Book();
    bool errorShown = false, highWarned = false;
    const int last = book.MaxRow();
    try {
        DiscountWorkspace_->BeginTrans();
        db::Recordset& t = *DiscountTable_;
        for (int r = 3; r <= last; ++r) {
            const size_t shownAt = size_t(r - 3);
            const QString typed = book.TextRC(r, 3);
            // Unchanged rows are not written, so a discount that another user has altered
            // meanwhile is not overwritten by the old value on screen.
            if (shownAt < shownDiscounts_.size() && shownDiscounts_[shownAt] == typed)
                continue;
            // The row of the file is found again by its own keys: rows added or removed by other
            // users since the sheet was filled do not shift it.
            t.Seek(QStringLiteral("="), book.TextRC(r, 1), book.TextRC(r, 2));
            // The row has been removed from the file since the fill, so there is nothing left to
            // update.
            if (t.NoMatch())
                continue;
            // Stays null when the cell was emptied, which clears the discount in the file.
            QVariant value;
            const QString trimmed = typed.trimmed();
            if (!trimmed.isEmpty()) {
                double d = 0;
                const bool number = basic::TryParseNumber(trimmed, d);
                // 0 to 99.9 is accepted: 99.5 is stored with the warning, while 100, -5 or a text
                // becomes "Erreur" in the cell and -1 in the file. Each of the two messages
                // appears at most once per save, however many rows are concerned.
                if (number && d >= 0 && d <= 99.9) {
                    value = Wendrix::RoundValue(d, 3);
                    if (d > 99 && !highWarned) {
                        highWarned = true;
                        ui::MsgBox(T("Les remises supérieures à 99 % sont conservées dans le fichier, mais les "
                                     "insertions d'articles les appliquent comme une remise nulle."),
                                   ui::vbExclamation);
                    }
                } else {
                    book.Protection().SetProtected(false);
                    book.SetTextRC(r, 3, T("Erreur"));
                    book.Protection().SetProtected(true);
                    value = -1.0;
                    if (!errorShown) {
                        errorShown = true;
                        ui::MsgBox(T("Des erreurs ont été rencontrées.") + QStringLiteral("\n\n") +
                                       T("Vérifiez la colonne 'remises' du code ") + CurrentSupplierCode_ + T(" SVP !"),
                                   ui::vbCritical);
                    }
                }
            }
            // Update stores the record opened by Edit; an error between the two leaves an edit
            // pending, which the handler below cancels.
            t.Edit();
            t.Fields(QStringLiteral("CurrentMonth")).SetValue(value);
            t.Update();
        }
        DiscountWorkspace_->CommitTrans();
    } catch (const basic::Error& e) {
        // The pending edit is cancelled before the transaction is rolled back. A failure of this
        // cleanup is ignored, so that the user is still told of the first error.
        try {
            if (DiscountTable_ && DiscountTable_->EditMode() != db::dbEditNone)
                DiscountTable_->CancelUpdate();
            if (DiscountWorkspace_->InTransaction())
                DiscountWorkspace_->Rollback();
        } catch (const basic::Error&) {
        }
        ui::MsgBox(T("Les remises n'ont pas pu être enregistrées :") + QStringLiteral("\n\n") + e.Description(),
                   ui::vbCritical, T("Enregistrement impossible"));
        return false;
    }
    // Done only after the commit: the texts now on screen become the reference for the next save.
    // After a failure the old ones stay, so the changed rows are tried again.
    for (int r = 3; r <= last; ++r) {
        const size_t at = size_t(r - 3);
        if (at < shownDiscounts_.size())
            shownDiscounts_[at] = book.TextRC(r, 3);
    }
    Command1->setEnabled(false);
    ListView1->setFocus();
    return true;
}

void RemisesManager::Command1_Click() {
    SaveDiscounts();
}

void RemisesManager::Command2_Click() {
    if (Command1->isEnabled())
        ShowSelectedBase();
    close();
}

void RemisesManager::Command3_Click() {
    try {
        F1Book1[0]->Clipboard().EditCopy();
    } catch (const basic::Error&) {
        ui::Beep();
    }
    // Gives the focus back to the sheet after the click on the button, so the user can go on from
    // the same selection.
    F1Book1[0]->setFocus();
}

void RemisesManager::Command4_Click() {
    if (!DiscountReadOnly_)
        Command1->setEnabled(true);
    try {
        // Locked cells refuse the paste, hence the message about the one column that takes input.
        F1Book1[0]->Clipboard().EditPaste();
    } catch (const basic::Error&) {
        ui::MsgBox(T("Il n'est possible de coller des données que dans la colonne 'Remise courante' !"), ui::vbCritical);
    }
    F1Book1[0]->setFocus();
}

void RemisesManager::Command5_Click() {
    if (!DiscountReadOnly_)
        Command1->setEnabled(true);
    sheet::Workbook& book = F1Book1[0]->Book();
    try {
        // The selection can consist of several ranges; the first one refused ends the loop with
        // the message.
        for (const sheet::Range& r : book.Selections().Selection())
            book.Ranges().ClearRange(r.row1, r.col1, r.row2, r.col2, sheet::ClearKind::Contents, true);
    } catch (const basic::Error&) {
        ui::MsgBox(T("Il n'est possible d'effacer des données que dans la colonne 'Remise courante' !"),
                   ui::vbCritical);
    }
    F1Book1[0]->setFocus();
}

void RemisesManager::Command6_Click() {
    sheet::Workbook& book = F1Book1[0]->Book();
    sheet::PageSetup page = book.Print().Page();
    // The area ends at the last discount: a sheet of 40 rows gives "A1:F40".
    page.printArea = QStringLiteral("A1:F") + QString::number(book.MaxRow());
    // The two heading rows are repeated on each printed page.
    page.printTitles = QStringLiteral("A1:IV2");
    page.printGridLines = false;
    page.printHeadings = false;
    // The base's name is taken from the details sheet, where FillDataSheet put it in row 1.
    page.header = T("Fabricant : ") + F1Book1[1]->Book().TextRC(1, 2);
    page.footer = T("Zexora pour Windows V6                    Date d'émission : ") +
                  QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("    Page &P/&N");
    page.fitToPage = true;
    page.fitWidth = 1;
    // One page wide with a very generous height: the width alone sets the scale, and a long list
    // runs over several pages.
    page.fitHeight = 1000;
    page.leftMargin = page.rightMargin = 0.8;
    try {
        book.Print().SetPageSetup(page);
        ui::Printer printer;
        F1Book1[0]->Dialogs().PrintDialog(printer);
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbCritical);
    }
}

void RemisesManager::Command7_Click() {
    // The wanted view is read from the caption, not by flipping the flag. If the save below fails,
    // the caption has not changed, so the next click asks for the same view again.
    ShowProducts_ = Command7->text() == T("&Voir produits");
    Command7->setEnabled(false);
    // The changes of the sheet are asked about before it is filled again.
    const bool changed = Command1->isEnabled();
    if (changed) {
        if (ui::MsgBox(T("Enregistrer les modifications pour le code fab : ") + CurrentSupplierCode_ + T(" ?"),
                       ui::vbYesNo | ui::vbInformation) == ui::vbYes &&
            !SaveDiscounts()) {
            // The switch is given up when the save failed, because filling the sheet would discard
            // the changes.
            Command7->setEnabled(true);
            return;
        }
        Command1->setEnabled(false);
    }
    FillDiscountSheet();
    Command7->setEnabled(true);
}

// Runs before the sheet handles the key; setting keyCode to 0 keeps the key from it.
void RemisesManager::DiscountSheet_KeyDown(int& keyCode, int shift) {
    EditKeyLock_ = false;
    constexpr int kDelete = 46, kCtrl = 2;
    // Delete clears cells without passing through Command5_Click, so the change is marked here.
    if (keyCode == kDelete) {
        if (DiscountReadOnly_) {
            keyCode = 0;
            Command1->setEnabled(false);
        } else {
            Command1->setEnabled(true);
        }
    }
    // shift is a set of bits, so Ctrl together with another modifier counts too.
    if (shift & kCtrl) {
        if (keyCode == 'C') {
            // The key is taken from the sheet so that the copy is made once, by Command3_Click;
            // Ctrl+V is treated likewise.
            keyCode = 0;
            if (!DiscountReadOnly_)
                Command3_Click();
        } else if (keyCode == 'V') {
            keyCode = 0;
            if (!DiscountReadOnly_)
                Command4_Click();
        }
        // Set for every Ctrl combination, not just C and V; the StartEdit handler then refuses to
        // open a cell.
        EditKeyLock_ = true;
    }
}

void RemisesManager::DiscountSheet_KeyPress(int& keyAscii) {
    // Character 3 is what Ctrl+C produces. It is dropped before the read-only test, so trying to
    // copy does not bring up the message about missing rights.
    if (keyAscii == 3) {
        keyAscii = 0;
        return;
    }
    if (DiscountReadOnly_ && keyAscii != 0) {
        keyAscii = 0;
        ui::MsgBox(T("Vous n'avez pas l'autorisation nécessaire pour modifier les tables de remises !"),
                   ui::vbExclamation, T("LECTURE SEULE"));
    }
}

void RemisesManager::SheetFocus(int index) {
    // Copy, paste and erase work on the discount sheet alone, so focus on the details sheet
    // disables them, as does a read-only file.
    const bool on = index == 0 && DiscountLoaded_ && !DiscountReadOnly_;
    for (QPushButton* b : {Command3, Command4, Command5})
        b->setEnabled(on);
}

// Closes in the reverse order of opening: tables, database, workspace. An error in one step is
// ignored so that the others are still released, and resetting each pointer makes a repeated call
// harmless.
void RemisesManager::CloseFile() {
    for (db::RecordsetPtr* rs : {&HeaderTable_, &DiscountTable_}) {
        if (*rs) {
            try {
                (*rs)->Close();
            } catch (const basic::Error&) {
            }
            rs->reset();
        }
    }
    if (DiscountDatabase_) {
        try {
            DiscountDatabase_->Close();
        } catch (const basic::Error&) {
        }
        DiscountDatabase_.reset();
    }
    if (DiscountWorkspace_) {
        try {
            DiscountWorkspace_->Close();
        } catch (const basic::Error&) {
        }
        DiscountWorkspace_.reset();
    }
}

void RemisesManager::closeEvent(QCloseEvent* event) {
    // A tick after the window has closed would try to open the file with a workspace that no
    // longer exists.
    Timer1->SetEnabled(false);
    CloseFile();
    QDialog::closeEvent(event);
}

void RemisesManager::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int tw = winsys::kTwipsPerPixel;
    if (!FirstResizeDone_) {
        // Set before the size is changed, because that change brings another resize event, which
        // must go on to the layout below.
        FirstResizeDone_ = true;
        const QScreen* screen = QGuiApplication::primaryScreen();
        // A screen wider than 14600 twips gets a window of 14600 by 10000; on a smaller one the
        // window is maximised.
        if (screen && screen->availableGeometry().width() * tw > 14600)
            resize(Px(14600), Px(10000));
        else
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Below 10000 by 7500 twips the layout stops shrinking with the window.
    const int width = std::max(10000, this->width() * tw), height = std::max(7500, this->height() * tw);
    const int listWidth = 5400 + 60;
    // With a width of 14600 the details frame starts at 5520 and is 14600 - 5460 - 250 = 8890
    // wide, so it ends at 14410.
    Place(SSFrame1, listWidth + 60, 60, width - listWidth - 250, 4200);
    Place(F1Book1[1], 60, 60, width - listWidth - 250 - 250, 4080);
    Place(Label1, 200, 200, width - listWidth - 600, 400);
    // The discount frame takes the height that is left: at 10000 it is 4900 high and ends at 9200,
    // above the buttons, which start at 9540.
    Place(SSFrame3, 60, 4300, width - 150, height - 4200 - 400 - 500);
    Place(F1Book1[0], 60, 60, width - 150 - 250, height - 4200 - 400 - 500 - 350);
    int x = 60;
    for (QPushButton* b : {Command3, Command4, Command5, Command1, Command6, Command7, Command2}) {
        Place(b, x, height - 460, 1800, 360);
        x += 1900;
    }
}
