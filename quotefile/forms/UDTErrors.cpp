/*
 * Shows a text report in a read-only view and prints it inside a drawn frame, with a title above
 * and a footer below. The constructor builds the widgets, then Form_Load sets the font and page
 * layout and reads the report from the temporary folder. A print goes from the printer dialog
 * through the printer settings to a new layout, and the view then calls Decorate for a page's
 * frame and texts. FrameLeft and FrameTop feed both the layout and the decoration, which keeps the
 * text inside the frame.
 */
#include "quotefile/forms/UDTErrors.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/richtext/RichTextEditor.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/winsys/Folders.h"
#include "quotefile/Log.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The literals hold accents in UTF-8, so they are decoded before the translation looks them up.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The printed frame, in twips: the text and its frame are centred on the page.
constexpr double kFrameWidth = 10000;
constexpr double kFrameHeight = 15000;

// On a page 11906 twips wide this gives (11906 - 10000) / 2 = 953. A page narrower than the frame
// gives a negative value, which LayOutForPrinter raises to 0 for its margin.
double FrameLeft(const ui::Printer& printer) {
    return std::round((printer.ScaleWidth() - kFrameWidth) / 2);
}
// The frame sits 70 twips above the exact centre: a height of 16838 gives 919 - 70 = 849.
double FrameTop(const ui::Printer& printer) {
    return std::round((printer.ScaleHeight() - kFrameHeight) / 2 - 70);
}

// The window and the view back as they were, whichever way the print ends.
class PrintGuard {
public:
    // Printing pumps events between pages, so the view and both buttons are disabled first: a
    // click could otherwise start a second print or close the window in the middle of this one.
    explicit PrintGuard(UDTErrors& window) : window_(window) {
        for (QWidget* w : Parts())
            w->setEnabled(false);
        ui::SetBusyCursor(true);
    }
    ~PrintGuard() {
        ui::SetBusyCursor(false);
        for (QWidget* w : Parts())
            w->setEnabled(true);
    }
    PrintGuard(const PrintGuard&) = delete;
    PrintGuard& operator=(const PrintGuard&) = delete;

private:
    // Constructor and destructor walk this same list, so a widget added here is both disabled and
    // enabled again.
    std::array<QWidget*, 3> Parts() const {
        return {window_.VisualWriter1, window_.Command1, window_.Command3};
    }
    UDTErrors& window_;
};

} // namespace

UDTErrors::UDTErrors(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UDTErrors"));
    setWindowTitle(T("Liste des erreurs"));
    VisualWriter1 = new ui::RichTextEditor(this);
    VisualWriter1->SetReadOnly(true);
    Command1 = new QPushButton(T("&Retour"), this);
    Command1->setDefault(true);
    Command3 = new QPushButton(T("&Imprimer"), this);
    Timer1 = new QTimer(this);
    // Fires once after Form_Load has started it, to put the focus into the text when the window is
    // up.
    Timer1->setSingleShot(true);
    Timer1->setInterval(250);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command3);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(VisualWriter1, 1);
    layout->addLayout(buttons);
    resize(720, 620);
    connect(Command1, &QPushButton::clicked, this, [this] { accept(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (VisualWriter1->Text)
            VisualWriter1->Text->setFocus();
    });
    // Must stay last: it uses the view and the timer created above.
    Form_Load();
}

QString UDTErrors::ReportPath() {
    // The name is appended as it is, so the folder has to end with its separator.
    return winsys::TempFolder() + Localize::KeepLiteral(QStringLiteral("UDTERROR.TMP"));
}

QString UDTErrors::Text() const {
    QString text = VisualWriter1->PlainText();
    // Line ends are unified first, so the test below needs to know LF only. One final break goes,
    // no more: "a\r\nb\r\n" becomes "a\nb", while "a\n\n" keeps one LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void UDTErrors::ShowReport(QWidget* owner) {
    UDTErrors window(owner);
    if (owner)
        ui::ShowModal(window, *owner);
    else
        ui::ShowModal(window);
}

// Font and page layout are set before the text goes in. A report that cannot be read is logged and
// leaves the view empty, and the window still opens.
void UDTErrors::Form_Load() {
    ui::CenterOnScreen(*this);
    ClearErrorText();
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    VisualWriter1->Text->document()->setDefaultFont(font);
    LayOutForPrinter();
    try {
        // Shown as the run wrote it: a notice's LF inside its line shows as a second line.
        VisualWriter1->SetPlainText(fs::DecodeText(fs::ReadAllBytes(ReportPath())));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "error list: the report was not read:" << e.what();
    }
    Timer1->start();
}

void UDTErrors::ClearErrorText() {
    VisualWriter1->SetPlainText(QString());
}

// Runs at load and again before a print, because the margins depend on the page size the printer
// reports at that moment.
void UDTErrors::LayOutForPrinter() {
    // The text column inside the printed frame, at character size 10.
    ui::Printer& printer = ui::ThePrinter();
    ui::RichTextEditor::PageLayout page;
    const double left = FrameLeft(printer), top = FrameTop(printer);
    page.marginLeft = std::max(0.0, left);
    page.marginTop = std::max(0.0, top);
    // The text runs from left to left + 9500. Decorate's side lines end at left - 220 and begin at
    // left + 9739, which leaves 220 twips free on one side and 239 on the other.
    page.textWidth = kFrameWidth - 500;
    // The text stops 14800 twips below the top margin, 130 above the bottom line that Decorate
    // starts at 14930.
    page.pageHeight = page.marginTop + kFrameHeight - 200;
    page.marginBottom = 0;
    VisualWriter1->SetPageLayout(page);
}

int UDTErrors::PageCount() const {
    return VisualWriter1->PageCount();
}

// On entry lastPage holds the page count, which bounds the dialog. firstPage is written only when
// the user picks a page range, so the caller must preset it.
void UDTErrors::SetupPrinterDialog(int16_t& copies, int16_t& firstPage, int16_t& lastPage, int16_t& cancelled) {
    copies = 1;
    cancelled = 0;
    try {
        ui::CommonDialog dialog(QApplication::activeWindow());
        dialog.Copies = 1;
        dialog.FromPage = 1;
        dialog.ToPage = lastPage;
        dialog.Min = 1;
        dialog.Max = lastPage;
        dialog.Flags = ui::cdlPDNoSelection;
        // A cancel may come back as a false result or as an error; both end with cancelled at -1,
        // and so does a dialog that fails.
        dialog.CancelError = true;
        if (!dialog.ShowPrinter()) {
            cancelled = -1;
            return;
        }
        copies = int16_t(std::max(1, dialog.Copies));
        // Flags works both ways: it sets the dialog up and afterwards tells whether a page range
        // was chosen.
        if (dialog.Flags & ui::cdlPDPageNums) {
            firstPage = int16_t(dialog.FromPage);
            lastPage = int16_t(dialog.ToPage);
        }
    } catch (const basic::Error& e) {
        qCInfo(lcQuotefile) << "error list: printer dialog:" << e.what();
        cancelled = -1;
    }
}

QString UDTErrors::FooterText(const QString& path, const QString& date, const QString& time) {
    QString shown = path.trimmed();
    // A path of up to 60 characters stays whole. A longer one keeps its last 57, and the three
    // dots bring it to 60.
    if (shown.size() > 60)
        shown = shown.right(57) + QStringLiteral("...");
    return T("Edition du ") + date + T(" à ") + time + T(" - Fichier : ") + shown;
}

void UDTErrors::Decorate(ui::Printer& printer, int page, int pages, const QString& footer) {
    const double left = FrameLeft(printer), top = FrameTop(printer);
    using Kind = ui::Printer::LineKind;
    // Four filled boxes about 20 twips thick make the frame, whose outer size of 10000 by 15000
    // matches the two constants.
    printer.Line(left - 240, top - 50, left - 220, top + 14950, Qt::black, Kind::FilledBox);
    printer.Line(left + 9739, top - 50, left + 9759, top + 14950, Qt::black, Kind::FilledBox);
    printer.Line(left - 240, top - 50, left + 9760, top - 30, Qt::black, Kind::FilledBox);
    printer.Line(left - 240, top + 14930, left + 9760, top + 14950, Qt::black, Kind::FilledBox);
    printer.FontName = QStringLiteral("Arial");
    printer.FontSize = 12;
    printer.FontBold = true;
    printer.FontItalic = false;
    const QString title = T("LISTE DES ERREURS");
    // The frame's outer edge lies 240 twips left of the text, hence the shift. A title 2000 wide
    // starts at left + 3760 and is centred on left + 4760, the middle of the frame. The font must
    // be set before TextWidth measures.
    printer.CurrentX = std::round(left + (kFrameWidth - printer.TextWidth(title)) / 2 - 240);
    printer.CurrentY = top - 500;
    printer.Print(title);
    printer.FontSize = 6;
    printer.FontBold = false;
    printer.FontItalic = true;
    printer.CurrentX = left - 240;
    printer.CurrentY = top + 14980;
    printer.Print(footer);
    const QString number = T("Page ") + QString::number(page) + QLatin1Char('/') + QString::number(pages);
    // Ends the page number flush with the frame's right edge, measured in the small font set
    // above.
    printer.CurrentX = left + 9760 - printer.TextWidth(number);
    printer.CurrentY = top + 14980;
    printer.Print(number);
}

void UDTErrors::Command3_Click() {
    // The dialog's values are 16-bit, so a longer report is held at 32767 pages.
    int16_t pages = int16_t(std::min(PageCount(), 32767));
    int16_t first = 1, last = pages, copies = 1, cancelled = 0;
    SetupPrinterDialog(copies, first, last, cancelled);
    if (cancelled != 0)
        return;
    ui::Printer& printer = ui::ThePrinter();
    // Taken after the dialog, so a cancelled print never touches the window. It also gives the
    // window back when printing throws.
    PrintGuard guard(*this);
    printer.FollowDefault();
    printer.SetPaperSize(9);
    printer.SetOrientation(1);
    // Has to follow the paper and orientation settings, which change the size that the margins are
    // derived from.
    LayOutForPrinter();
    pages = int16_t(std::min(PageCount(), 32767));
    // The clock is read once, so date and time belong together and the pages share one footer.
    const double now = basic::Now();
    const QString footer = FooterText(ForMainOnly::GetQuotationPath(CurrentQuotationSlot),
                                      basic::Format(now, QStringLiteral("Short Date")),
                                      basic::Format(now, QStringLiteral("Long Time")));
    try {
        // The view calls back with the page number and the count while it prints. The events
        // handled around Decorate keep the window alive, which is why PrintGuard has to hold for
        // the whole call.
        VisualWriter1->PrintPages(printer, first, last, copies, [&](int page, int count) {
            ui::DoEvents();
            Decorate(printer, page, count, footer);
            ui::DoEvents();
        });
    } catch (const std::exception& e) {
        qCWarning(lcQuotefile) << "error list: printing stopped:" << e.what();
        ui::MsgBox(T("Erreur d'impression ! vérifiez votre imprimante, vos liaisons et la place disponible sur le "
                     "disque."),
                   ui::vbCritical, QString());
    }
}
