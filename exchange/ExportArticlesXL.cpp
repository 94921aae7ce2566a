/*
 * Copies articles from a database into a workbook built in memory, saves it and hands it to the
 * spreadsheet application. ExportArticles() leads the whole run: it finds the source and the count
 * for the chosen scope, locks the dialog, lays out the template, lets Writer fill one row an
 * article, then saves. The whole base is read through a recordset opened here, while filter and
 * selection borrow the article window's own recordset, whose position is put back afterwards. The
 * enabled state of the first option doubles as the busy flag, so the dialog must be unlocked
 * before it can close.
 */
#include "exchange/ExportArticlesXL.h"

#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix_System.h"
#include "exchange/Log.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/ui/windows/WindowLock.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <optional>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kLineBreaks = QStringLiteral("\r\n\r\n");

// The columns of an article row: heading, note, field, and whether it is a number.
struct Column {
    const char* heading;
    const char* note;
    const char* field;
    bool number;
};
// The order here is the order of the sheet's columns, counted from 1: column c is entry c - 1. The
// headings and the rows both follow it.
constexpr std::array<Column, 13> kColumns = {{
    {"Nom", "254 caractères maxi", "Description", false},
    {"Référence", "50 caractères maxi", "Reference", false},
    {"Unité", "10 caractères maxi", "Unit", false},
    {"Prix public", "", "HardPrice", true},
    {"Remise (%)", "", "PriceOff", true},
    {"Monnaie (ex:FRF)", "", "Currencies", false},
    {"Type de FO (0à99)", "", "SupplyKind", true},
    {"Temps", "", "WorkTime", true},
    {"Type de MO (0à99)", "", "KindOfWork", true},
    {"Prix de vente forcé", "Forcé à zéro si égal à -1. Si égal à zéro, non forcé", "SellingPriceForced", true},
    {"Famille", "20 caractères maxi", "Familly", false},
    {"Fabricant", "20 caractères maxi", "Supplier", false},
    {"Champ utilisateur", "20 caractères maxi", "UserDefinedField", false},
}};
// These two are sheet columns counted from 1, so they must move with their entries in kColumns:
// "Monnaie" is the sixth, "Prix de vente forcé" the tenth.
constexpr int kForcedPriceColumn = 10;
constexpr int kCurrencyColumn = 6;

// The main window owns the dialog when there is one; otherwise the article window does.
QWidget* Owner(QWidget& window) {
    return core::MainWindow() ? core::MainWindow()->Window() : &window;
}

int TooMany(const QString& first, const QString& second) {
    return ui::MsgBox(first + QStringLiteral("\r\n") + second + kLineBreaks +
                          T("Souhaitez vous exporter les 50000 premiers articles ?"),
                      ui::vbQuestion | ui::vbYesNo, T("Trop d'articles"));
}

} // namespace

// The rows written from one recordset's current record; a field that cannot be read leaves its
// cell empty, and is counted so that the user hears of it.
struct ExportArticlesXL::Writer {
    sheet::Workbook& book;
    bool forcedPrices;
    bool currencyCodes;
    int row = kFirstRow;
    // Counts cells, not articles; ExportArticles() adds one more if the reading breaks off.
    int unread = 0;

    void Write(db::Recordset& rs) {
        for (int c = 1; c <= int(kColumns.size()); ++c) {
            const Column& column = kColumns[size_t(c - 1)];
            // The field is not even asked for when forcedPrices is false, so its absence does not
            // count as an unread cell.
            if (c == kForcedPriceColumn && !forcedPrices)
                continue;
            try {
                const QVariant v = rs.Fields(QString::fromLatin1(column.field)).Value();
                // A null value is no failure: the cell stays empty and unread does not change.
                if (v.isNull())
                    continue;
                if (c == kCurrencyColumn && !currencyCodes)
                    book.SetTextSRC(1, row, c, v.toString().trimmed());
                else if (column.number)
                    book.SetNumberSRC(1, row, c, v.toDouble());
                else
                    book.SetTextSRC(1, row, c, v.toString());
            } catch (const std::exception& e) {
                // The failure stays within one cell, and the loop goes on with the next column of
                // the same article.
                ++unread;
                qCDebug(lcExchange) << "article export: a cell left empty:" << e.what();
            }
        }
        // The row advances even when cells failed, so each call of Write() takes one sheet row.
        ++row;
    }
};

// An empty workbook is made at once because Book() dereferences the pointer, even before a first
// export.
ExportArticlesXL::ExportArticlesXL(ListArtMatrix& window)
    : QDialog(Owner(window)), window_(window), book_(std::make_unique<sheet::Workbook>()) {
    setObjectName(QStringLiteral("ExportArticlesXL"));
    setWindowTitle(T("Export vers Microsoft Excel®"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(T("Exporter :"), this), 0, 0, 1, 2);
    const char* captions[] = {"Toute la base d'articles", "Seulement les articles correspondant au filtre courant",
                              "Seulement les articles sélectionnés"};
    // The index of a button is the scope number that ExportArticles() tests: 0 the whole base, 1
    // the filter, 2 the selection.
    for (int i = 0; i < 3; ++i) {
        Option1[size_t(i)] = new QRadioButton(T(captions[i]), this);
        Option1[size_t(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        layout->addWidget(Option1[size_t(i)], i + 1, 0, 1, 2);
    }
    Option1[0]->setChecked(true);
    Label3 = new QLabel(T("Exporter"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(T("Annuler"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    for (QLabel* label : {Label3, Label4}) {
        label->setFrameShape(QFrame::Panel);
        label->setAlignment(Qt::AlignCenter);
        // A QLabel has no clicked signal, so its mouse releases are caught in eventFilter().
        label->installEventFilter(this);
    }
    layout->addWidget(Label3, 4, 0);
    layout->addWidget(Label4, 4, 1);
    ProgressBar1 = new QProgressBar(this);
    // The scale leaves room around the rows: reading a base or filter runs from 2 to 102, 105 is
    // set before the saving and 110 after the writing.
    ProgressBar1->setRange(0, 110);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1, 5, 0, 1, 2);
    // The keyboard's two buttons, out of sight: Enter exports, Escape closes.
    Command2 = new QPushButton(T("Export"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setDefault(true);
    Command2->setFixedSize(0, 0);
    Command1 = new QPushButton(T("Cancel"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFixedSize(0, 0);
    connect(Command2, &QPushButton::clicked, this, &ExportArticlesXL::ExportArticles);
    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    layout->addWidget(Command2, 6, 0);
    layout->addWidget(Command1, 6, 1);
}

ExportArticlesXL::~ExportArticlesXL() = default;

QString ExportArticlesXL::ExportFile() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("XLHeadSh.xlsx"));
}

void ExportArticlesXL::Install() {
    ListArtMatrixEditing::ShowArticleExport = &ExportArticlesXL::ShowOver;
}

void ExportArticlesXL::Uninstall() {
    ListArtMatrixEditing::ShowArticleExport = nullptr;
}

// The dialog lives on the stack and is gone when the function returns; DialogNumber10 is set
// before it is built and goes back to 0 once the modal display has ended.
void ExportArticlesXL::ShowOver(ListArtMatrix& window) {
    DialogNumber10 = window.MyID;
    ExportArticlesXL dialog(window);
    ui::CenterOnScreen(dialog);
    ui::ShowModal(dialog, *Owner(window));
    DialogNumber10 = 0;
}

void ExportArticlesXL::LayOutTemplate(sheet::Workbook& book) {
    // The second sheet has to exist before it can be named and filled.
    book.SetNumSheets(2);
    book.SetSheetName(1, QStringLiteral("Articles"));
    book.SetSheetName(2, QStringLiteral("TreeView"));
    book.SetTextSRC(1, 1, 2, T("TRAME DE CONTRUCTION AUTOMATISEE DES BASES D'ARTICLES DE ZEXORA V6"));
    book.SetTextSRC(1, 2, 1, T("Articles"));
    book.Formats().FormatRange(1, sheet::Range{1, 1, 2, 2}, [](sheet::CellFormat& f) {
        f.font.bold = true;
        f.font.size20 = 240;
    });
    for (int c = 1; c <= int(kColumns.size()); ++c) {
        book.SetTextSRC(1, 3, c, T(kColumns[size_t(c - 1)].heading));
        if (*kColumns[size_t(c - 1)].note)
            book.SetTextSRC(1, 4, c, T(kColumns[size_t(c - 1)].note));
    }
    // The range is given as first row, first column, last row, last column: here rows 3 and 4 over
    // all 13 columns.
    const sheet::Range headings{3, 1, 4, int(kColumns.size())};
    book.Formats().FormatRange(1, headings, [](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = sheet::Color{12632256, 0};
        f.alignment.wrap = true;
        f.alignment.horizontal = 3;
    });
    book.Formats().FormatRange(1, sheet::Range{3, 1, 3, int(kColumns.size())},
                               [](sheet::CellFormat& f) { f.font.bold = true; });
    book.Layout().SetColWidthTwips(1, 1, 5000, 1);
    book.Layout().SetColWidthTwips(2, int(kColumns.size()), 1500, 1);
    // The family tree: its heading, its notes and a few example rows.
    book.SetTextSRC(2, 3, 1, T("Arborescence"));
    book.SetTextSRC(2, 4, 1, T("Libellé"));
    book.SetTextSRC(2, 5, 1, T("254 caractères maxi"));
    book.SetTextSRC(2, 5, 2, T("Mettre un X dans la case d'index"));
    const char* examples[][2] = {{"Plomberie", "X"}, {"Tubes", ""}, {"Raccords", ""}};
    for (int r = 0; r < 3; ++r) {
        book.SetTextSRC(2, 6 + r, 1, T(examples[r][0]));
        // An X would move one column to the right with each row. Only the first example has one,
        // so it lands in row 6, column 2.
        if (*examples[r][1])
            book.SetTextSRC(2, 6 + r, 2 + r, QString::fromLatin1(examples[r][1]));
    }
    book.SetSheet(1);
}

// Relies on EnableControls() and InitOptions() switching the first option along with the rest;
// enabling it alone elsewhere would end the busy state.
bool ExportArticlesXL::Working() const {
    return !Option1[0]->isEnabled();
}

// Locks the dialog for the length of an export, contrary to what the name suggests, and first
// notes the checked option in chosen_ for InitOptions() to restore.
void ExportArticlesXL::EnableControls() {
    for (int i = 0; i < 3; ++i)
        if (Option1[size_t(i)]->isChecked())
            chosen_ = i;
    for (QWidget* w : std::initializer_list<QWidget*>{Option1[0], Option1[1], Option1[2], Label3, Label4, Command1,
                                                      Command2})
        w->setEnabled(false);
}

void ExportArticlesXL::InitOptions() {
    for (QWidget* w : std::initializer_list<QWidget*>{Option1[0], Option1[1], Option1[2], Label3, Label4, Command1,
                                                      Command2})
        w->setEnabled(true);
    Option1[size_t(chosen_)]->setChecked(true);
}

void ExportArticlesXL::ExportArticles() {
    // The reading loop lets events through, so a second start during an export has to be turned
    // away here.
    if (Working())
        return;
    int scope = 0;
    for (int i = 0; i < 3; ++i)
        if (Option1[size_t(i)]->isChecked())
            scope = i;
    db::DatabasePtr base;
    db::RecordsetPtr rs;
    int32_t count = 0;
    QString kept;
    std::vector<QString> bookmarks;
    try {
        if (scope == 0) {
            base = db::DBEngine().DefaultWorkspace()->OpenDatabase(window_.ZeFullBaseName, false, true);
            rs = base->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
            // A sort number outside the table is brought to its nearest end, so -1 takes the first
            // index and the lookup stays within bounds.
            const int key = std::clamp(window_.ActiveIndexArticles, 0, int(ListArtMatrixTables::kSortIndexes.size()) - 1);
            // The index sets the order of reading, and so also which articles are the first 50000
            // of a larger base.
            rs->SetIndex(QString::fromLatin1(ListArtMatrixTables::kSortIndexes[size_t(key)]));
            count = rs->RecordCount();
        } else if (scope == 1) {
            if (window_.ThePattern.isEmpty() || !window_.ListArtArticleRecordset) {
                ui::MsgBox(T("Sélectionnez un filtre avant d'appeler cette fonction SVP."), ui::vbExclamation,
                           T("Pas de filtre"));
                close();
                return;
            }
            rs = window_.ListArtArticleRecordset;
            // This recordset belongs to the article window, and counting and reading both move it;
            // the bookmark is the way back.
            kept = rs->Bookmark();
            if (!rs->EOF_() || rs->RecordCount() > 0) {
                // Going to the last record first matters where, as with DAO dynasets, the count
                // covers only the records visited so far.
                rs->MoveLast();
                count = rs->RecordCount();
            }
            if (!kept.isEmpty())
                rs->SetBookmark(kept);
        } else {
            // Empty places in the selection are skipped and the others keep their order. At most
            // 100 bookmarks result, so a selection cannot reach the limit.
            for (int p = 0; p < 100; ++p)
                if (const QString b = window_.Selection().GetBookmark(p); !b.isEmpty())
                    bookmarks.push_back(b);
            if (bookmarks.empty() || !window_.ListArtArticleRecordset) {
                ui::MsgBox(T("Sélectionnez les articles à exporter SVP !"), ui::vbExclamation, T("Pas de sélection"));
                close();
                return;
            }
            rs = window_.ListArtArticleRecordset;
            kept = rs->Bookmark();
            count = int32_t(bookmarks.size());
        }
    } catch (const std::exception& e) {
        qCWarning(lcExchange) << "article export: the articles were not reached:" << e.what();
        ui::MsgBox(T("Les articles n'ont pas pu être lus : ") + QString::fromUtf8(e.what()), ui::vbCritical);
        // Nothing has been locked yet, so the dialog simply stays open for another try.
        return;
    }
    if (count > kLimit) {
        const int answer =
            scope == 0 ? TooMany(T("La base comporte plus de 50000 articles. Si vous continuez, seuls les 50000 "
                                   "premiers (selon le classement en cours) seront exportés."),
                                 T("Pour exporter toute la base, employez les filtres ou ouvrez la directement avec "
                                   "Ms Access SVP"))
                       : TooMany(T("Le filtre en cours renvoie plus de 50000 articles. Si vous continuez, seuls les "
                                   "50000 premiers (selon le filtre en cours) seront exportés."),
                                 T("Pour exporter toute la base, employez mieux les filtres ou ouvrez la directement "
                                   "avec Ms Access SVP"));
        if (answer != ui::vbYes)
            return;
        // The lowered count bounds both the rows inserted and the reading: with 60000 articles,
        // the loop stops after 50000.
        count = kLimit;
    }

    EnableControls();
    // Held in an optional so that the busy cursor can be dropped before a message box opens.
    std::optional<ui::BusyCursor> hourglass(std::in_place);
    // Each export starts from a new workbook, so no rows of an earlier one remain.
    book_ = std::make_unique<sheet::Workbook>();
    sheet::Workbook& book = *book_;
    try {
        book.SetRepaint(false);
        LayOutTemplate(book);
        // The first article uses the existing row 5 and only the others need inserted rows: three
        // articles insert rows 6 and 7.
        if (count > 1)
            book.Ranges().InsertCells(1, sheet::Range::Rows(kFirstRow + 1, kFirstRow + count - 1),
                                      sheet::Shift::Down);
    } catch (const std::exception& e) {
        qCWarning(lcExchange) << "article export: the template was not laid out:" << e.what();
        hourglass.reset();
        ui::MsgBox(T("Les articles n'ont pas pu être lus : ") + QString::fromUtf8(e.what()), ui::vbCritical);
        InitOptions();
        return;
    }
    Writer writer{book, window_.ThisIsAForcedPriceOne, window_.DirectCURRENCYData};
    int gauge = 2;
    ProgressBar1->setValue(gauge);
    try {
        if (scope == 2) {
            // The articles follow the order of the bookmarks; the gauge stays at 2 meanwhile, as
            // the selection is small.
            for (const QString& b : bookmarks) {
                rs->SetBookmark(b);
                writer.Write(*rs);
            }
        } else {
            rs->MoveFirst();
            for (int32_t n = 0; n < count && !rs->EOF_(); rs->MoveNext()) {
                writer.Write(*rs);
                ++n;
                // After 250 of 1000 articles the gauge shows 2 + 25 = 27. The division is reached
                // only inside the loop, where count is at least 1.
                const int shown = 2 + int(std::lround(double(n) * 100.0 / double(count)));
                // Events are let through only when the gauge moves, about a hundred times at most,
                // rather than once an article.
                if (shown != gauge) {
                    gauge = shown;
                    ProgressBar1->setValue(gauge);
                    ui::DoEvents();
                }
            }
        }
    } catch (const std::exception& e) {
        // A broken reading does not end the export: the rows written so far are still saved, and
        // this count brings up the warning afterwards.
        ++writer.unread;
        qCWarning(lcExchange) << "article export: the reading stopped:" << e.what();
    }
    try {
        // The base opened here is closed, whereas a borrowed recordset stays open and only returns
        // to the article it stood on.
        if (scope == 0) {
            rs->Close();
            base->Close();
        } else if (!kept.isEmpty()) {
            rs->SetBookmark(kept);
        }
    } catch (const std::exception& e) {
        qCDebug(lcExchange) << "article export: the window's article not found again:" << e.what();
    }
    book.SetRepaint(true);
    const bool saved = SaveAndOpenInExcel();
    hourglass.reset();
    // The warning speaks of the exported file, so it appears only when that file was written.
    if (saved && writer.unread > 0)
        ui::MsgBox(T("Certains articles n'ont pas pu être lus dans la base : leurs cellules sont restées vides "
                     "dans le fichier exporté."),
                   ui::vbExclamation);
    // Must come before close(), because closeEvent() refuses while the controls are locked.
    InitOptions();
    close();
}

bool ExportArticlesXL::SaveAndOpenInExcel() {
    ProgressBar1->setValue(105);
    const QString file = ExportFile();
    // Without a successful removal of the former file nothing is written, and the caller gets
    // false.
    if (!SpreadsheetProgram::RemoveFormerExport(file))
        return false;
    try {
        book_->Write(file, sheet::FileType::SpreadsheetV5);
    } catch (const std::exception& e) {
        // A basic::Error carries its own description; other exceptions give their what() text.
        const auto* error = dynamic_cast<const basic::Error*>(&e);
        ui::MsgBox(T("Impossible d'enregistrer : ") + file + kLineBreaks +
                       (error ? error->Description() : QString::fromUtf8(e.what())),
                   ui::vbCritical);
        return false;
    }
    ProgressBar1->setValue(110);
    // A program that does not start is only logged: the file exists by then, so the result is
    // still true.
    if (SpreadsheetProgram::HandOverWorkbook(file, this) == SpreadsheetProgram::Handover::NotStarted)
        qCWarning(lcExchange) << "article export: the spreadsheet application did not start on" << file;
    return true;
}

void ExportArticlesXL::closeEvent(QCloseEvent* event) {
    if (Working()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape calls reject() directly instead of sending a close event first, so the busy test is
// needed here as well.
void ExportArticlesXL::reject() {
    if (!Working())
        QDialog::reject();
}

// The framed labels act as buttons.
bool ExportArticlesXL::eventFilter(QObject* watched, QEvent* event) {
    // The cast holds because the filter is installed only on the two labels; testing for enabled
    // keeps them dead during an export.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QWidget*>(watched)->isEnabled()) {
        if (watched == Label3) {
            ExportArticles();
            return true;
        }
        if (watched == Label4) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
