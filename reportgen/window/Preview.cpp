/*
 * Shows a paginated report one page at a time, or only its print options, by moving the print area
 * of the report sheet itself. A one-shot timer first lifts the protection, shrinks the separator
 * rows and counts them; page changes then go through DisplayPage, which finds the rows between two
 * separators, has more rows paginated when needed, sets header and footer and draws the picture.
 * Pagination runs while events are pumped, so the busy button states and an application-wide event
 * filter keep other commands from starting meanwhile. Unload puts the separator heights, palette
 * entry and selection back and must run before the dialog goes away.
 */
#include "reportgen/window/Preview.h"

#include "core/Getpage.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

using Localize::TranslateText;
constexpr int kReportSheet = 1;
// LastLineMade above this value means the report is paginated to its end; up to it, LastLineMade
// is compared with row numbers to see how far pagination has come.
constexpr int32_t kPaginationComplete = 99999;
// What a walk of the pagination asks for to reach the report's end.
constexpr int32_t kWholeReport = 65535;
// The rows a page shown asks the pagination for beyond the row reached.
constexpr int32_t kRowsAhead = 150;
// Page ranges one print area takes at most; a longer report prints in several areas, one
// document in the end.
constexpr size_t kRangesPerArea = 1000;
// Separator rows have this height while the dialog is open and go back to the screen height below
// in Unload.
constexpr int kSeparatorHeightOutput = 30;
constexpr int kSeparatorHeightScreen = 400;
constexpr int32_t kSilver = 0xC0C0C0;
constexpr int32_t kAlmostWhite = 0xFFFFFE; // red 254, green and blue 255 (BGR)

QString T(const QString& s) { return TranslateText(s); }

} // namespace

// Builds the widgets of both modes, then lays out only what the mode needs. Apart from the page
// setup, the report sheet is left alone here; Timer1, created enabled, does the first count and
// display once events run.
Preview::Preview(ReportGen& owner)
    : QDialog(&owner), owner_(owner), Frame1(new QFrame(this)),
      Command1(new QPushButton(T(QStringLiteral("&Imprimer")), Frame1)),
      Command2(new QPushButton(T(QStringLiteral("&Fermer")), Frame1)),
      Command3(new QPushButton(T(QStringLiteral("<< &Page précédente")), Frame1)),
      Command4(new QPushButton(T(QStringLiteral("Page &suivante >>")), Frame1)),
      Command5(new QPushButton(T(QStringLiteral("&A&tteindre")), Frame1)),
      Command6(new QPushButton(T(QStringLiteral("&Mise en page...")), Frame1)), SSPanel2(new QFrame(this)),
      Label20(new QLabel(SSPanel2)), Command11(new QPushButton(T(QStringLiteral("&Impression standard")), SSPanel2)),
      Command7(new QPushButton(T(QStringLiteral("I&mpression Microsoft® Excel")), SSPanel2)),
      Command12(new QPushButton(T(QStringLiteral("&Annuler")), SSPanel2)), Picture1(new QLabel(this)),
      SSPanel1(new QLabel(Picture1)), Timer1(new ui::Timer(QStringLiteral("Timer1"), 250, true, this)),
      Timer2(new ui::Timer(QStringLiteral("Timer2"), 500, false, this)) {
    setObjectName(QStringLiteral("Preview"));
    printOnly_ = owner_.Outputs().JustPrint != 0;
    // Borrowed from the owner, which keeps the book; the pointer must not be used after the owner
    // drops or replaces Book[1].
    book_ = owner_.Book[1].get();

    // The button bar of the preview.
    Label1[1] = new QLabel(QStringLiteral("1"), Frame1);
    auto* bar = new QHBoxLayout(Frame1);
    bar->setContentsMargins(2, 2, 2, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, Command2, Command3, Label1[1], Command4, Command5,
                                                      Command6})
        bar->addWidget(w);
    bar->addStretch();
    Label1[1]->setAlignment(Qt::AlignCenter);
    Label1[1]->setMinimumWidth(60);

    // The print options.
    Option1[0] = new QRadioButton(T(QStringLiteral("&Toutes les pages")), SSPanel2);
    Option1[1] = new QRadioButton(T(QStringLiteral("La page courante")), SSPanel2);
    Option1[2] = new QRadioButton(T(QStringLiteral("Une sélection de pages")), SSPanel2);
    Label1[0] = new QLabel(T(QStringLiteral("de")), SSPanel2);
    Label1[2] = new QLabel(T(QStringLiteral("à")), SSPanel2);
    auto* panel = new QVBoxLayout(SSPanel2);
    panel->addWidget(Option1[0]);
    panel->addWidget(Option1[1]);
    auto* range = new QHBoxLayout;
    range->addWidget(Option1[2]);
    range->addWidget(Label1[0]);
    for (int i = 0; i < 2; ++i) {
        Text1[i] = new QLineEdit(SSPanel2);
        // Three characters limit a typed page number to 999.
        Text1[i]->setMaxLength(3);
        Text1[i]->setFixedWidth(40);
        // The filter lets eventFilter choose the range option when a field gets the focus and
        // refuse unwanted keys.
        Text1[i]->installEventFilter(this);
    }
    range->addWidget(Text1[0]);
    range->addWidget(Label1[2]);
    range->addWidget(Text1[1]);
    panel->addLayout(range);
    panel->addWidget(Label20);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command11);
    buttons->addWidget(Command7);
    buttons->addWidget(Command12);
    panel->addLayout(buttons);
    SSPanel2->setFrameShape(QFrame::StyledPanel);
    // The panel stands over the page in the preview: it paints its own background so that the
    // page does not show through its options.
    SSPanel2->setBackgroundRole(QPalette::Window);
    SSPanel2->setAutoFillBackground(true);
    SSPanel2->adjustSize();
    // setChecked does not emit clicked, so Option1_Click does not run here and the two range
    // labels are greyed by hand below.
    Option1[0]->setChecked(true);
    Label1[0]->setEnabled(false);
    Label1[2]->setEnabled(false);
    Command11->setDefault(true);
    Picture1->setAutoFillBackground(true);
    Picture1->setStyleSheet(QStringLiteral("background: white"));
    Picture1->setAlignment(Qt::AlignCenter);
    SSPanel1->hide();
    SSPanel2->hide();
    Label20->hide();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    connect(Timer1, &ui::Timer::Tick, this, &Preview::Timer1_Timer);
    connect(Timer2, &ui::Timer::Tick, this, &Preview::Timer2_Timer);

    // The load.
    firstDisplayDone_ = false;
    setWindowTitle(T(QStringLiteral("Imprimer")));
    // The footer is emptied before the print parameters are applied; DisplayPage writes the real
    // one later. A failure here is ignored so that the dialog still opens.
    try {
        sheet::PageSetup page = book_->Print().Page(kReportSheet);
        page.footer.clear();
        book_->Print().SetPageSetup(page, kReportSheet);
        owner_.Outputs().SetPrintParms();
    } catch (const std::exception&) {
    }
    // Integer division: 500 / 15 gives a bar 33 pixels high.
    Frame1->setFixedHeight(500 / 15);
    // Print only: the options panel becomes the whole dialog, and the bar and the page picture
    // stay hidden.
    if (printOnly_) {
        setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        Frame1->hide();
        SetButtonStates(true);
        CanceledByUser = false;
        SSPanel2->setEnabled(true);
        SSPanel2->setFrameShape(QFrame::NoFrame);
        SSPanel2->move(0, 0);
        SSPanel2->show();
        // No page is shown in this mode, so there is no current page to choose.
        Option1[1]->setEnabled(false);
        Picture1->setEnabled(false);
        Picture1->hide();
        // Label20 carries the pagination progress here, as SSPanel1 does over the page in preview.
        // It is shown before adjustSize so that the panel's size includes it.
        Label20->show();
        Label20->clear();
        Command11->setEnabled(true);
        Command12->setEnabled(true);
        SSPanel2->adjustSize();
        // The dialog is the panel plus a fixed margin: 100 / 15 = 6 pixels across and 350 / 15 =
        // 23 down.
        setFixedSize(SSPanel2->width() + 100 / 15, SSPanel2->height() + 350 / 15);
    } else {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
        setWindowTitle(T(QStringLiteral("Aperçu avant impression")));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(3, 0, 3, 3);
        column->addWidget(Frame1);
        column->addWidget(Picture1, 1);
        Frame1->show();
        Label20->hide();
        resize(800, 600);
        // Resize events caused by maximizing come before the first display, and resizeEvent
        // ignores them until firstDisplayDone_ is set.
        setWindowState(Qt::WindowMaximized);
    }
    Command7->setEnabled(true);
    CanceledByUser = false;
    if (!printOnly_)
        SetButtonStates(false);
}

// Covers a dialog destroyed without passing through done; after done the call returns at once,
// because unloaded_ is set.
Preview::~Preview() { Unload(); }

// A row separates two pages when the text of its first column is recognised by the outputs object.
// Page search, page breaks and row heights all rest on this test.
bool Preview::IsSeparator(int32_t row) const { return owner_.Outputs().IsSeparatorText(book_->TextSRC(kReportSheet, row, 1)); }

QString Preview::LastColumnLetters() const {
    // An empty cache means not yet computed. An empty sheet still gives a valid column, since the
    // number is raised to 1.
    if (lastColumnLetters_.isEmpty())
        lastColumnLetters_ = Wendrix::GetColumnLetters(std::max(1, book_->LastUsedColumn(kReportSheet)));
    return lastColumnLetters_;
}

// Prepares the sheet, counts the separators and shows page 1. It runs once per count: counted_
// blocks a second run until Command6_Click clears it after a change of page setup.
void Preview::Timer1_Timer() {
    Timer1->SetEnabled(false);
    if (counted_)
        return;
    counted_ = true;
    lastColumnLetters_.clear();
    // A high provisional limit, so that the next-page command is not stopped while the real count
    // is unknown.
    LastPageIn = 10000;
    pageCountKnown_ = false;
    firstDisplayDone_ = false;
    try {
        // The selection is saved before the sheet is changed, for Unload to put back.
        savedSelection_ = book_->Selections().Selection(kReportSheet);
        savedProtected_ = book_->Protection().Protected(kReportSheet);
        book_->Protection().SetProtected(false, kReportSheet);
        // The silver fill of the separator rows shows as white while the dialog is open.
        book_->Formats().SetPaletteEntry(15, kAlmostWhite);
    } catch (const std::exception&) {
    }
    int32_t separators = 0;
    separatorRows_.clear();
    const int32_t last = book_->LastUsedRow(kReportSheet);
    for (int32_t r = 1; r <= last; ++r) {
        if (!IsSeparator(r))
            continue;
        ++separators;
        // Rows are noted in ascending order; DisplayPage relies on this to take a page's bounds
        // from neighbouring entries.
        separatorRows_.push_back(r);
        book_->Layout().SetRowHeight(r, r, kSeparatorHeightOutput, kReportSheet);
        lastSeparatorRow_ = r;
    }
    // The count is final only when pagination has reached the end. Separators stand between pages,
    // so 3 separators make 4 pages.
    if (owner_.LastLineMade > kPaginationComplete) {
        LastPageIn = 1 + separators;
        pageCountKnown_ = true;
    }
    LocalPage = 1;
    DisplayPage(LocalPage, false);
    firstDisplayDone_ = true;
}

// Redraws once after a resize: resizeEvent hides the page and starts this timer instead of drawing
// at each size step.
void Preview::Timer2_Timer() {
    Timer2->SetEnabled(false);
    if (!redrawPending_)
        return;
    redrawPending_ = false;
    if (!printOnly_)
        Picture1->show();
    DisplayPage(LocalPage, false);
}

// Fits the print area onto one sheet, one page wide and one high, so that a report page fills a
// single sheet whatever its number of rows.
void Preview::SetPrintScale() {
    try {
        sheet::PageSetup page = book_->Print().Page(kReportSheet);
        page.printHeadings = false;
        page.scale = 400;
        page.fitToPage = true;
        page.fitWidth = 1;
        page.fitHeight = 1;
        book_->Print().SetPageSetup(page, kReportSheet);
    } catch (const std::exception&) {
    }
}

bool Preview::SetAreaText(const QString& area) {
    try {
        book_->Print().SetPrintArea(area, kReportSheet);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Turns a page number into a print area. The page is passed by reference because a number past the
// end comes back as the last page. On cancel it returns early, with the page number unchanged and
// CanceledByUser set, which a caller must test before going on.
void Preview::DisplayPage(int32_t& page, bool ForPageRange) {
    CanceledByUser = false;
    const QString letters = LastColumnLetters();
    int32_t lastRow = std::max(1, book_->LastUsedRow(kReportSheet));
    // Starts from the whole used area; it is narrowed once the rows of the page are known.
    SetAreaText(QStringLiteral("$A$1:$%1$%2").arg(letters).arg(lastRow));
    SetPrintScale();

    int32_t count = 0, first = 1;
    bool found = false;
    // A report paginated to its end keeps its separators while the dialog is open: a page is
    // found from the rows the first count noted.
    const bool known = !ForPageRange && owner_.LastLineMade > kPaginationComplete && counted_ &&
                       int32_t(separatorRows_.size()) + 1 == LastPageIn;
    // With separators noted at rows 40 and 80, page 1 is rows 1 to 40 and page 2 is rows 41 to 80.
    // Page 3 has no closing separator: first becomes 81 and the last-page branch below sets the
    // area.
    if (known) {
        count = int32_t(separatorRows_.size());
        if (page >= 1 && page <= count) {
            first = page == 1 ? 1 : separatorRows_[page - 2] + 1;
            SetAreaText(QStringLiteral("$A$%1:$%2$%3").arg(first).arg(letters).arg(separatorRows_[page - 1]));
            found = true;
        } else {
            first = count ? separatorRows_.back() + 1 : 1;
        }
    }
    // Without noted rows the sheet is walked from the top. lastRow can grow inside the loop, as
    // pagination adds rows while the walk goes on.
    for (int32_t row = 1; !known && row <= lastRow; ++row) {
        // More rows are asked for when fewer than 10 lie beyond the current one. With LastLineMade
        // at 100, row 90 passes, but row 91 (100 < 101) starts a walk that asks for rows up to 241
        // for a page shown.
        if (owner_.LastLineMade < row + 10 && owner_.LastLineMade <= kPaginationComplete) {
            // Must be cleared before the pagination starts, since the loop below waits for it to
            // become true.
            owner_.PartPagingIsDone = false;
            owner_.DoNotDisplayGraphics = false;
            const QString progress = T(QStringLiteral("Pagination à partir de : Page "));
            if (printOnly_) {
                Label20->setText(progress + QString::number(count));
            } else {
                SSPanel1->setText(T(QStringLiteral("Pagination à partir de : Page : ")) + QString::number(count));
                SSPanel1->adjustSize();
                SSPanel1->show();
            }
            // A print of several pages needs every page: the rest is paginated in one walk, as the
            // export does, since each walk ends by settling and recalculating the whole report.
            // A page shown needs only the rows up to it.
            owner_.Pages().PositionPageBreaks(false, ForPageRange ? kWholeReport : row + kRowsAhead, false, false);
            // The pagination may have widened the report, so the cached column is dropped.
            lastColumnLetters_.clear();
            // Only the dialog's own cancel reaches it while the pagination runs on.
            pumping_ = true;
            // A print disables its panel; its cancel stays usable while the pagination runs.
            const bool panelEnabled = SSPanel2->isEnabledTo(this), cancelEnabled = Command12->isEnabledTo(SSPanel2);
            SSPanel2->setEnabled(true);
            Command12->setEnabled(true);
            // Installed on the application, the filter sees input meant for other windows too. It
            // must be removed and pumping_ cleared on both outcomes, so the cancel test comes only
            // after that.
            qApp->installEventFilter(this);
            while (!owner_.PartPagingIsDone && !CanceledByUser)
                ui::DoEvents();
            ui::DoEvents();
            qApp->removeEventFilter(this);
            Command12->setEnabled(cancelEnabled);
            SSPanel2->setEnabled(panelEnabled);
            pumping_ = false;
            SSPanel1->hide();
            owner_.DoNotDisplayGraphics = false;
            if (CanceledByUser)
                return;
            // The new rows are taken in, and the separators among them get the dialog's height.
            // Rows before the current one were handled earlier, and a height already right is not
            // set again.
            lastRow = std::max(1, book_->LastUsedRow(kReportSheet));
            for (int32_t r = row; r <= lastRow; ++r)
                if (IsSeparator(r) && book_->Layout().RowHeight(r, kReportSheet) != kSeparatorHeightOutput)
                    book_->Layout().SetRowHeight(r, r, kSeparatorHeightOutput, kReportSheet);
        }
        if (!IsSeparator(row))
            continue;
        // The separator closes the page being counted: for page 2 the walk stops at the second
        // one, and first then holds the row after the first one.
        ++count;
        if (!ForPageRange && count == page) {
            SetAreaText(QStringLiteral("$A$%1:$%2$%3").arg(first).arg(letters).arg(row));
            found = true;
            break;
        }
        if (!ForPageRange)
            first = row + 1;
    }
    if (ForPageRange) {
        try {
            // Old breaks are cleared first so that repeated prints do not pile them up. A
            // separator in row 40 puts the break before row 41, which keeps the separator at the
            // foot of its page.
            book_->Print().ClearPageBreaks(kReportSheet);
            for (int32_t r = 2; r <= lastRow; ++r)
                if (IsSeparator(r - 1))
                    book_->Print().AddRowPageBreak(r, kReportSheet);
        } catch (const std::exception&) {
        }
    }
    // Reached for the last page, for a number past the end and for every range print. Asking for
    // page 9 of a report with 3 separators gives page 4 and fixes the count at 4; a range print
    // gets the whole sheet and returns the number of pages.
    if (!found) {
        SetAreaText(QStringLiteral("$A$%1:$%2$%3").arg(ForPageRange ? 1 : first).arg(letters).arg(lastRow));
        page = std::max(1, count + 1);
        LastPageIn = page;
        pageCountKnown_ = true;
    }
    if (!printOnly_)
        Label1[1]->setText(PageIndicator());
    SetPrintScale();

    // Header and footer from parameter cells 7 and 8 of the template.
    const sheet::Workbook& templ = *owner_.Book[2];
    const QString header = ProcessHeaderCode(templ.TextSRC(2, 7, 1).trimmed(), false, ForPageRange);
    const QString footer = ProcessHeaderCode(templ.TextSRC(2, 8, 1).trimmed(), true, ForPageRange);
    if (CanceledByUser)
        return;
    try {
        sheet::PageSetup ps = book_->Print().Page(kReportSheet);
        ps.header = header;
        ps.footer = footer;
        book_->Print().SetPageSetup(ps, kReportSheet);
    } catch (const std::exception&) {
    }
    // A range print leaves the picture alone, as its print area is no longer a single page.
    if (!printOnly_ && !ForPageRange)
        DrawPage();
    // Ends the dialog from inside the display. Control still returns to the calling command, so
    // code after DisplayPage runs on a dialog already unloaded.
    if (owner_.IntegrityCheckFailed) {
        ShowIntegrityMessage(lastRow);
        done(QDialog::Rejected);
    }
}

// Prepares the template's codes. &P stays in the text and only the first page number is set: the
// area of page 3 would otherwise print as page 1. The first &F is replaced by the quotation's file
// name.
QString Preview::ProcessHeaderCode(QString text, bool footer, bool ForPageRange) {
    if (text.contains(QStringLiteral("&P"))) {
        // The footer prefers firstPrintPage_ when it is not 0. DisplayPage handles the footer
        // after the header, so its number stands when both contain &P.
        int first = footer ? firstPrintPage_ : (ForPageRange ? 1 : LocalPage);
        if (footer && firstPrintPage_ == 0)
            first = ForPageRange ? 1 : LocalPage;
        try {
            sheet::PageSetup ps = book_->Print().Page(kReportSheet);
            ps.firstPageNumber = std::max(1, first);
            book_->Print().SetPageSetup(ps, kReportSheet);
        } catch (const std::exception&) {
        }
    }
    const int at = text.indexOf(QStringLiteral("&F"));
    if (at >= 0) {
        QString name = QuotationDisplayPath;
        // Without a backslash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole
        // name.
        name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
        text = (text.left(at) + QLatin1Char(' ') + basic::ProperCase(name) + text.mid(at + 2)).trimmed();
    }
    return text;
}

// Renders the current print area into an image the size of Picture1. Events are handled first so
// that a pending layout can settle that size; a label still under 50 pixels either way gets a
// default size.
void Preview::DrawPage() {
    ui::DoEvents();
    QSize size = Picture1->size();
    if (size.width() < 50 || size.height() < 50)
        size = QSize(595, 842);
    pagePicture_ = QImage(size, QImage::Format_RGB32);
    pagePicture_.fill(Qt::white);
    try {
        ui::SheetPrinter printer(*book_, kReportSheet);
        QPainter painter(&pagePicture_);
        // Index 0 is enough, since the print area holds one report page fitted to one sheet.
        printer.RenderPage(painter, 0, QRectF(QPointF(0, 0), QSizeF(size)));
    } catch (const basic::Error& e) {
        // Bad margins get an added hint, as the user can correct them in the page setup. After
        // either message the image is still set, so the picture of a former page does not remain.
        if (e.Number() == sheet::err::BadPageMargins)
            ui::MsgBox(e.Description() + QStringLiteral("\r\n\r\n") +
                           T(QStringLiteral("Ajustez les valeurs de marge correctement dans 'Configurer l'impression'.")),
                       ui::vbExclamation, T(QStringLiteral("ERREUR NON PREVUE")));
        else
            ui::MsgBox(e.Description(), ui::vbCritical, T(QStringLiteral("ERREUR NON PREVUE")));
    }
    Picture1->setPixmap(QPixmap::fromImage(pagePicture_));
}

void Preview::ShowIntegrityMessage(int32_t row) { ui::MsgBox(ReportPages::IntegrityMessage1(row), ui::vbCritical, QString()); }

QString Preview::PageIndicator() const {
    return pageCountKnown_ ? QStringLiteral("%1/%2").arg(LocalPage).arg(LastPageIn) : QString::number(LocalPage);
}

// Also switches the mouse wheel, since a wheel turn runs the same page commands. In print-only
// mode the wheel stays off.
void Preview::SetButtonStates(bool Busy) {
    if (!printOnly_)
        wheelHooked_ = !Busy;
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, Command2, Command3, Command4, Command5, Command6, Label1[1]})
        w->setEnabled(!Busy);
}

// The bar is disabled first because DisplayPage pumps events, and a second click could otherwise
// start a page change inside this one. The same holds for the commands below.
void Preview::Command3_Click() {
    SetButtonStates(true);
    LocalPage = std::max<int32_t>(1, LocalPage - 1);
    DisplayPage(LocalPage, false);
    SetButtonStates(false);
}

void Preview::Command4_Click() {
    SetButtonStates(true);
    // While the count is unknown LastPageIn is 10000, so this may step past the end; DisplayPage
    // then corrects LocalPage and the limit.
    LocalPage = std::min<int32_t>(LastPageIn, LocalPage + 1);
    DisplayPage(LocalPage, false);
    SetButtonStates(false);
}

void Preview::wheelEvent(QWheelEvent* e) {
    if (!wheelHooked_)
        return;
    if (e->angleDelta().y() < 0)
        Command4_Click();
    else
        Command3_Click();
}

void Preview::Command5_Click() {
    SetButtonStates(true);
    // Reset first, so that a value above 0 after the dialog can only be a new choice; 0 shows the
    // current page again. A number too large is brought back by DisplayPage.
    DialogNumber8 = 0;
    {
        Getpage dialog(this);
        ui::ShowModal(dialog, *this);
    }
    ui::SetBusyCursor(true);
    if (DialogNumber8 > 0)
        LocalPage = int32_t(std::lround(DialogNumber8));
    DisplayPage(LocalPage, false);
    ui::SetBusyCursor(false);
    SetButtonStates(false);
}

void Preview::Command6_Click() {
    SetButtonStates(true);
    // Cleared so that an earlier "CANCELED" is not taken for the answer of this call.
    DialogText1.clear();
    owner_.Outputs().ShowConfigPrinter();
    if (DialogText1 != QStringLiteral("CANCELED")) {
        ui::SetBusyCursor(true);
        owner_.Outputs().AfterConfigPrinter();
        DialogText1.clear();
        try {
            sheet::PageSetup page = book_->Print().Page(kReportSheet);
            page.footer.clear();
            book_->Print().SetPageSetup(page, kReportSheet);
        } catch (const std::exception&) {
        }
        owner_.Outputs().SetPrintParms();
        // The new setup may change the pagination, so the count is run again by hand. This also
        // returns the preview to page 1.
        counted_ = false;
        Timer1_Timer();
        ui::SetBusyCursor(false);
    }
    DisplayPage(LocalPage, false);
    SetButtonStates(false);
}

void Preview::Command2_Click() {
    SetButtonStates(true);
    done(QDialog::Rejected);
}

// Opens the print options centred over the page. The bar stays disabled until the panel's cancel
// enables it again.
void Preview::Command1_Click() {
    SetButtonStates(true);
    CanceledByUser = false;
    SSPanel2->setEnabled(true);
    SSPanel2->adjustSize();
    SSPanel2->move((width() - SSPanel2->width()) / 2, (height() - SSPanel2->height()) / 2);
    SSPanel2->show();
    SSPanel2->raise();
    Picture1->setEnabled(true);
    Command11->setEnabled(true);
    Command12->setEnabled(true);
}

// Cancel has three meanings: stop a running pagination, close a print-only dialog, or put the
// options away and return to the page. The pumping_ test comes first because in the first case the
// dialog must stay open until the waiting loop has ended.
void Preview::Command12_Click() {
    if (pumping_) {
        // The walk stops; the command that started it ends without printing.
        CanceledByUser = true;
        return;
    }
    if (printOnly_) {
        SetButtonStates(true);
        done(QDialog::Rejected);
        return;
    }
    SSPanel2->hide();
    Picture1->setEnabled(false);
    Picture1->raise();
    SetButtonStates(false);
    CanceledByUser = true;
    if (!pumping_)
        DrawPage();
}

// The page fields stay enabled for every option, because entering one selects the range option
// through eventFilter; only the labels follow the choice.
void Preview::Option1_Click(int index) {
    Text1[0]->setEnabled(true);
    Text1[1]->setEnabled(true);
    Label1[0]->setEnabled(index == 2);
    Label1[2]->setEnabled(index == 2);
}

void Preview::Command11_Click() { PrintPages(false); }
void Preview::Command7_Click() { PrintPages(true); }

// Serves two installations: on the application during pagination, where it swallows mouse and
// keyboard input except for the cancel button, and on the two page fields the rest of the time.
bool Preview::eventFilter(QObject* watched, QEvent* event) {
    if (pumping_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            // The cancel of the dialog still stops the pagination.
            return watched != Command12;
        // Paint, timer and other events pass, so the progress text is still drawn while the
        // pagination works.
        default:
            return false;
        }
    }
    // The event is not consumed here, so the field still gets its normal focus handling.
    if (event->type() == QEvent::FocusIn && (watched == Text1[0] || watched == Text1[1]))
        Option1[2]->setChecked(true);
    if (event->type() == QEvent::KeyPress && (watched == Text1[0] || watched == Text1[1])) {
        if (Getpage::RefusesKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Preview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Before the first display there is nothing to redraw, and in print-only mode there is no
    // picture.
    if (printOnly_ || !firstDisplayDone_)
        return;
    SSPanel2->hide();
    Picture1->hide();
    redrawPending_ = true;
    Timer2->SetEnabled(true);
}

void Preview::closeEvent(QCloseEvent* e) {
    // No closing by the close box while a print runs.
    if (printing_ || (SSPanel2->isVisible() && !Command12->isEnabled())) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Every normal way out passes here, including the close box, which QDialog turns into a reject.
// The sheet is restored before the modal call returns to the window.
void Preview::done(int r) {
    Unload();
    QDialog::done(r);
}

// Does nothing when the first count never ran, as the sheet was not yet changed, or when it has
// already run.
void Preview::Unload() {
    if (unloaded_ || !counted_)
        return;
    unloaded_ = true;
    try {
        book_->Formats().SetPaletteEntry(15, kSilver);
        // The sheet is walked again instead of using separatorRows_, because pagination after the
        // first count may have added separators missing from that list.
        const int32_t last = book_->LastUsedRow(kReportSheet);
        for (int32_t r = 1; r <= last; ++r)
            if (IsSeparator(r))
                book_->Layout().SetRowHeight(r, r, kSeparatorHeightScreen, kReportSheet);
        // An empty list means no selection was saved, so the present one is kept.
        if (!savedSelection_.empty())
            book_->Selections().SetSelection(savedSelection_, kReportSheet);
        book_->Protection().SetProtected(true, kReportSheet);
    } catch (const std::exception&) {
    }
    wheelHooked_ = false;
}
