/*
 * Prints the quotation data held by the management window on A4 pages. PrintManagement asks for
 * the printer, then chains OpeningPage, RevisionPage and ResultsPage according to the option
 * selected. The pages read their values straight from the controls of form_, so a revision has to
 * be on show in that window before it can be printed; RevisionPages steps through them with the
 * window's own button handlers. PrintPageFrame must come first on a page, because it sets the
 * origin left_, top_ that the drawing helpers add to their offsets.
 */
#include "management/PrintGestion.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "management/GestionForm.h"
#include "management/Log.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/print/Printer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
// Serves the date and time patterns handed to Format, which go through KeepLiteral and not through
// TranslateText.
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

// The frame of every page, in twips.
constexpr double kFrameWidth = 10275;
constexpr double kFrameHeight = 15000;
constexpr int kLineHeight = 275;
constexpr double kWrapWidth = 8000;
// How far a wrapped block may go: 3 lines for titles and addresses, 21, 26 and 31 lines for the
// comments of the opening, a revision and the result.
constexpr int kShortBlock = 600;
// A limit is the offset of the last line allowed, not a height: 5500 / 275 = 20 steps below the
// first line, hence 21 lines.
constexpr int kOpeningComments = 5500;
constexpr int kRevisionComments = 6875;
constexpr int kResultComments = 8250;

QString Trimmed(const ui::TextBox* box) {
    return basic::Trim(box->Text());
}

// Puts the management window back on the tab and the revision it showed, however the printout
// that stepped it through its revisions ends.
class WindowPlace {
public:
    // Takes note of the tab and revision at once, so it has to be built before anything moves the
    // window.
    explicit WindowPlace(GestionForm& form)
        : form_(form), tab_(form.SSTab1->Tab()), revision_(form.RevisionShown) {}
    ~WindowPlace() {
        // Nothing may leave a destructor, least of all while an error from the printout is
        // unwinding: that would end the program. A failure is therefore logged and the window
        // stays where it got to.
        try {
            while (form_.RevisionShown > revision_)
                form_.Command7_Click();
            // The second condition stops at the last revision, in case the remembered one no
            // longer exists; without it the loop would wait for a number that cannot come.
            while (form_.RevisionShown < revision_ && form_.RevisionShown < form_.RevisionCount - 1)
                form_.Command8_Click();
            form_.SelectTab(tab_);
        } catch (const std::exception& e) {
            qCWarning(lcManagement) << "printout: the window was not put back:" << e.what();
        }
    }
    WindowPlace(const WindowPlace&) = delete;
    WindowPlace& operator=(const WindowPlace&) = delete;

private:
    // A reference, not a copy: the window must outlive this object.
    GestionForm& form_;
    int tab_;
    int revision_;
};

} // namespace

PrintGestion::PrintGestion(GestionForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("PrintGestion"));
    setWindowTitle(T("Imprimer..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    OptionsGroup = new ui::OptionGroup(this);
    // The position of a caption is the value Selected() returns and the case PrintManagement runs,
    // so the order here and the cases there must change together.
    const char* captions[] = {"Les données présentes à l'écran", "Les données d'ouverture et de résultat",
                              "Toute la gestion déclarée", "Toute la gestion "};
    for (int i = 0; i < 4; ++i) {
        Options[size_t(i)] = new ui::OptionButton(T(captions[i]), this);
        Options[size_t(i)]->setObjectName(QStringLiteral("Options_%1").arg(i));
        OptionsGroup->Add(Options[size_t(i)], i);
        layout->addWidget(Options[size_t(i)]);
    }
    Options[0]->setChecked(true);
    auto* buttons = new QHBoxLayout;
    Command1 = new ui::CommandButton(T("&Imprimer"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->SetCancel(true);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    connect(Command1, &ui::CommandButton::Click, this, [this] { PrintManagement(); });
    connect(Command2, &ui::CommandButton::Click, this, [this] { CancelPrint(); });
}

bool PrintGestion::RefuseCloseWhilePrinting() const {
    // The disabled print button doubles as the "printing" flag; there is no separate variable to
    // keep in step.
    return !Command1->isEnabled();
}

void PrintGestion::done(int result) {
    // Qt brings Escape and the close box here through reject(), so this one test holds the dialog
    // open while pages are being drawn.
    if (RefuseCloseWhilePrinting())
        return;
    QDialog::done(result);
}

void PrintGestion::CancelPrint() {
    close();
}

void PrintGestion::PrintManagement() {
    // DoEvents lets clicks through during the printout. With the controls disabled, a second run
    // cannot start and the choice cannot change halfway.
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    for (ui::OptionButton* o : Options)
        o->setEnabled(false);
    ui::CommonDialog dialog(this);
    dialog.Copies = 1;
    dialog.Flags = ui::cdlPDNoPageNums | ui::cdlPDNoSelection;
    dialog.CancelError = true;
    if (!dialog.ShowPrinter()) {
        // The button must be enabled before close(), otherwise done() would take the dialog for
        // still printing and refuse.
        Command1->setEnabled(true);
        close();
        return;
    }
    ui::DoEvents();
    printer_ = &ui::ThePrinter();
    // Page numbers start again with each printout; PrintPageFrame counts up before it prints the
    // number.
    page_ = 0;
    const int choice = OptionsGroup->Selected();
    const int state = form_.CurrentGestionState;
    const int fully = ManagementRules::kResultRow;
    try {
        // Lives inside the try block, so the window is put back when the block is left, whether
        // normally or by an error, and before the dialog closes.
        WindowPlace place(form_);
        switch (choice) {
        case 0:
            // Prints the tab on show, and for the revision tab just the revision displayed.
            switch (form_.SSTab1->Tab()) {
            case 0:
                OpeningPage();
                break;
            case 1:
                RevisionPage();
                break;
            default:
                ResultsPage();
                break;
            }
            break;
        case 1:
            OpeningPage();
            ResultsPage();
            break;
        case 2:
            if (state == 0) {
                ui::MsgBox(T("Aucune donnée de gestion n'est déclarée !"), ui::vbExclamation, QString());
                break;
            }
            OpeningPage();
            if (state < fully) {
                // Below the result row, this choice prints one revision fewer than the state
                // number: state 3 gives the opening and 2 revisions, state 1 the opening alone.
                // The last choice would print 3 revisions for state 3, and the results too.
                RevisionPages(state - 1);
            } else {
                RevisionPages(form_.RevisionCount);
                form_.SelectTab(2);
                ui::DoEvents();
                // The button is read after tab 2 is selected and the pending events have run. The
                // results are printed when it is disabled.
                if (!form_.Command1[0]->isEnabled())
                    ResultsPage();
            }
            break;
        default:
            OpeningPage();
            if (state >= 1) {
                RevisionPages(state < fully ? state : form_.RevisionCount);
                ResultsPage();
            }
            break;
        }
    } catch (const basic::Error& e) {
        // An error that reaches this point ends the printout, but the cursor, the button and the
        // dialog are still dealt with below. The drawing helpers catch their own print errors, so
        // one lost text does not lead here.
        qCWarning(lcManagement) << "printout stopped:" << e.what();
    }
    ui::SetBusyCursor(false);
    Command1->setEnabled(true);
    close();
}

void PrintGestion::RevisionPages(int count) {
    form_.SelectTab(1);
    ui::DoEvents();
    // Goes back to revision 0 first, since the printout starts there whatever was on show. With
    // revision 2 displayed out of 3 and a count of 3, this makes two steps back, then prints 0, 1
    // and 2 with two steps forward.
    for (int k = form_.RevisionShown; k > 0; --k) {
        form_.Command7_Click();
        ui::DoEvents();
    }
    for (int i = 0; i < count; ++i) {
        RevisionPage();
        // No step beyond the last revision. The events are run after a step so that the window has
        // settled before RevisionPage reads its controls.
        if (form_.RevisionShown < form_.RevisionCount - 1) {
            form_.Command8_Click();
            ui::DoEvents();
        }
    }
}

// --- Drawing: a step that fails is left out and the page goes on.

void PrintGestion::Font(double size, bool bold, bool italic) {
    // TextWidth depends on the current font, so callers that align or wrap a text set the font
    // before they measure it.
    printer_->FontName = QStringLiteral("Arial");
    printer_->FontSize = size;
    printer_->FontBold = bold;
    printer_->FontItalic = italic;
}

void PrintGestion::Text(double x, double y, const QString& text) {
    if (text.isEmpty())
        return;
    try {
        printer_->CurrentX = x;
        printer_->CurrentY = y;
        printer_->Print(text);
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "printout: a text was not printed:" << e.what();
    }
}

void PrintGestion::Rule(int y, int thickness) {
    try {
        // `y` counts from the top of the frame and the rule spans its whole width; the line is
        // drawn as a filled box whose height is the thickness.
        printer_->Line(left_, top_ + y, left_ + kFrameWidth, top_ + y + thickness, Qt::black,
                       ui::Printer::LineKind::FilledBox);
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "printout: a rule was not drawn:" << e.what();
    }
}

void PrintGestion::Heading(int y, const QString& text) {
    Font(16, true, false);
    Text(left_ + 550, top_ + y, text);
}

void PrintGestion::Label(int y, const QString& label) {
    Font(10, true, false);
    // Labels are right-aligned: they end 2100 twips from the frame's left edge, while values start
    // at 2220. A label 1500 wide thus begins at 600.
    Text(left_ + 2100 - printer_->TextWidth(label), top_ + y, label);
}

void PrintGestion::Row(int y, const QString& label, const QString& value) {
    Label(y, label);
    Font(10, false, false);
    Text(left_ + 2220, top_ + y, basic::Trim(value));
}

void PrintGestion::PrintPageFrame() {
    // Paper and orientation are set before ScaleWidth and ScaleHeight are read, as the origin is
    // worked out from them.
    printer_->SetPaperSize(ui::PaperA4);
    printer_->SetOrientation(ui::vbPRORPortrait);
    ui::SetBusyCursor(true);
    // Read once, so that the date and the time in the footer belong to the same moment.
    const double edition = basic::Now();
    // Centres the frame, then shifts it 240 left and 50 up. A printable area 11275 wide and 16000
    // high gives (11275 - 10275) / 2 - 240 = 260 and (16000 - 15000) / 2 - 50 = 450.
    left_ = basic::Round((printer_->ScaleWidth() - kFrameWidth) / 2) - 240;
    top_ = basic::Round((printer_->ScaleHeight() - kFrameHeight) / 2) - 50;
    // The four sides are filled bars 20 twips thick, given as left, top, right, bottom.
    const double bars[4][4] = {{left_, top_, left_ + 20, top_ + kFrameHeight},
                               {left_ + 10254, top_, left_ + 10274, top_ + kFrameHeight},
                               {left_, top_, left_ + kFrameWidth, top_ + 20},
                               {left_, top_ + 14980, left_ + kFrameWidth, top_ + kFrameHeight}};
    for (const auto& b : bars) {
        try {
            printer_->Line(b[0], b[1], b[2], b[3], Qt::black, ui::Printer::LineKind::FilledBox);
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "printout: the frame was not drawn:" << e.what();
        }
    }
    Font(12, true, false);
    const QString title = T("GESTION DES DEVIS");
    Text(left_ + basic::Round((kFrameWidth - printer_->TextWidth(title)) / 2), top_ - 450, title);
    Font(6, false, true);
    ++page_;
    const QString number = T("Page ") + QString::number(page_);
    Text(left_ + kFrameWidth - printer_->TextWidth(number), top_ + 15030, number);
    Text(left_, top_ - 160, T("Zexora Windows Vs 5"));
    QString path = basic::Trim(ForMainOnly::GetQuotationPath(CurrentQuotationSlot));
    // Keeps the end of a long path, where the file name is: three dots and the last 57 characters
    // make 60 again.
    if (path.size() > 60)
        path = QStringLiteral("...") + basic::Right(path, 57);
    Text(left_, top_ + 15030,
         T("Edition du ") + basic::Format(edition, L("Short Date")) + T(" à ") +
             basic::Format(edition, L("Long Time")) + T(" - Fichier : ") + path);
}

void PrintGestion::PrintWrappedText(QString text, int y, int limit) {
    // The added line end closes the last line. Without it, a text with no line break would not
    // enter the printing loop at all.
    text += u'\n';
    for (qsizetype p = text.indexOf(QStringLiteral("\r\n")); p >= 0;
         p = text.indexOf(QStringLiteral("\r\n"))) {
        text.replace(p, 2, QStringLiteral("\n"));
        text = basic::RTrim(text);
    }
    Font(10, false, false);
    int offset = 0;
    while (text.contains(u'\n')) {
        QString line = text.left(text.indexOf(u'\n'));
        bool insideWord = false;
        // Shortens the line until it fits, measuring again after each cut, so several words may go
        // one after the other.
        while (printer_->TextWidth(line) > kWrapWidth) {
            int blank = 0;
            // Looks for a blank from the end back to the 20th character. An earlier one is
            // ignored, as breaking there would leave a very short line; the line then loses one
            // character at a time. With the blank found as 25th character, 24 are kept.
            for (int n = int(line.size()); n >= 20; --n)
                if (line.at(n - 1) == u' ') {
                    blank = n;
                    break;
                }
            if (blank > 0) {
                line = line.left(blank - 1);
                insideWord = false;
            } else {
                line.chop(1);
                insideWord = true;
            }
        }
        Text(left_ + 2220, top_ + y + offset, line);
        // A cut at a blank or at the end of a line takes that character away; a cut inside a word
        // goes on with the first character not printed.
        text = basic::RTrim(text.mid(line.size() + (insideWord ? 0 : 1)));
        // Empty lines advance too, although Text prints nothing for them, so the paragraphs keep
        // their spacing.
        offset += kLineHeight;
        // Tested after printing: with a limit of 600, lines go at 0, 275 and 550, then 825 ends
        // the block. Text beyond that is left out, which protects the rows underneath.
        if (offset > limit)
            break;
    }
}

void PrintGestion::EndPage() {
    ui::DoEvents();
    try {
        // Each page is closed as a document of its own, so a failure here costs that page and the
        // following ones are still attempted.
        printer_->EndDoc();
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "printout: a page did not reach the printer:" << e.what();
    }
}

void PrintGestion::OpeningPage() {
    GestionForm& f = form_;
    PrintPageFrame();
    Rule(550, 5);
    Rule(9350, 20);
    Rule(9900, 5);
    Heading(125, T("Informations sur le DEVIS"));
    Heading(9475, T("Informations sur le CLIENT"));
    Row(825, T("Numéro de devis"), Trimmed(f.Devis[2]));
    Label(1100, T("Intitulé"));
    // Three lines at most, at 1100, 1375 and 1650, which leaves 1925 free for the next row.
    PrintWrappedText(Trimmed(f.Devis[0]), 1100, kShortBlock);
    Row(1925, T("Type de projet"), basic::Trim(f.ProjectKind->Text()));
    Row(2200, T("Budget estimé"), Trimmed(f.Devis[1]) + QStringLiteral(" ") + f.Currency1->Caption());
    const QString declared = f.CurrentGestionState != 0
                                 ? basic::Format(f.GestionDevisNumber, L("dd.mm.yyyy")) + T(" à ") +
                                       basic::Format(f.GestionDevisNumber, L("hh:nn"))
                                 : T("Pas encore déclarée");
    Row(2475, T("Date de déclaration"), declared);
    const auto moment = [](double m) {
        return basic::Format(m, L("dd.mm.yyyy")) + T(" à ") + basic::Format(m, L("hh:nn"));
    };
    // The boxes do not pair up in index order: 1 goes with 3 for the answer, 2 with 0 for the
    // postponement.
    const double answer = ManagementRules::ReadPrintedMoment(f.MaskEdBox[1]->Text(), f.MaskEdBox[3]->Text());
    const double postponed =
        ManagementRules::ReadPrintedMoment(f.MaskEdBox[2]->Text(), f.MaskEdBox[0]->Text());
    Row(2750, T("Réponse le"), answer != 0 ? moment(answer) : QString());
    // Shown when it is later than the answer moment. Otherwise the label stands with an empty
    // value, as it does above for an answer moment of 0.
    Row(3025, T("Reportée au"), postponed > answer ? moment(postponed) : QString());
    Row(3300, T("Base de gestion"), f.LabelX->text());
    Label(3575, T("Commentaires"));
    // The 21st line falls at 3575 + 5500 = 9075, one line above the rule at 9350 that opens the
    // client part. Moving either one means changing the limit.
    PrintWrappedText(f.Devis3->Text(), 3575, kOpeningComments);
    Row(10095, T("Numéro de client"), Trimmed(f.Client[6]));
    Row(10370, T("Entreprise"), Trimmed(f.Client[0]));
    // Trimmed after joining, so that a missing title or name leaves no stray blank.
    Row(10645, T("Personne à contacter"),
        basic::Trim(f.Sex->Text() + QStringLiteral(" ") + f.Client[2]->Text()));
    Label(10920, T("Adresse"));
    PrintWrappedText(Trimmed(f.Client[1]), 10920, kShortBlock);
    Row(11470, T("Code postal"), Trimmed(f.Client[7]));
    Row(11745, T("Ville"), Trimmed(f.Client[8]));
    Row(12020, T("Téléphone"), Trimmed(f.Client[3]));
    Row(12295, T("Fax"), Trimmed(f.Client[4]));
    Row(12570, T("Email"), Trimmed(f.Client[5]));
    EndPage();
}

void PrintGestion::RevisionPage() {
    GestionForm& f = form_;
    PrintPageFrame();
    Rule(550, 5);
    Heading(125, T("Informations sur la révision ") + basic::Trim(f.Label5->Caption()));
    Row(825, T("Numéro de devis"), Trimmed(f.Devis[2]));
    Label(1100, T("Intitulé"));
    PrintWrappedText(Trimmed(f.Devis[0]), 1100, kShortBlock);
    const QString currency = QStringLiteral(" ") + f.Currency0->Caption();
    Row(1925, T("Montant HT base"), Trimmed(f.PrixVente) + currency);
    // Each option takes two rows, hence the step of 550: option 1 at 2200 and 2475, option 4 at
    // 3850 and 4125.
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        Row(2200 + 550 * i, T("Libellé option ") + n, Trimmed(f.VarText[size_t(i)]));
        Row(2475 + 550 * i, T("Montant HT option ") + n, Trimmed(f.Variante[size_t(i)]) + currency);
    }
    Row(4675, T("Nom du chiffreur"), basic::Trim(f.WhoQuote->Text()));
    Row(4950, T("Devis émis le"), basic::Trim(f.DateEmission->Text() + T(" à ") + f.TimeEmission->Text()));
    Row(5225, T("Numéro de document"), Trimmed(f.Chrono));
    Label(5775, T("Commentaires"));
    PrintWrappedText(f.Comments->Text(), 5775, kRevisionComments);
    EndPage();
}

void PrintGestion::ResultsPage() {
    GestionForm& f = form_;
    PrintPageFrame();
    Rule(550, 5);
    Heading(125, T("Résultats du devis"));
    Row(825, T("Numéro de devis"), Trimmed(f.Devis[2]));
    Label(1100, T("Intitulé"));
    PrintWrappedText(Trimmed(f.Devis[0]), 1100, kShortBlock);
    // The first option button means pending, the second won, with price and currency; anything
    // else is printed as lost.
    const QString result = f.Option1[0]->Value()   ? T("En attente")
                           : f.Option1[1]->Value() ? T("Gagné au prix de ") + Trimmed(f.WinPrice) +
                                                         QStringLiteral(" ") + f.Currency2->Caption()
                                                   : T("Perdu");
    Row(1925, T("Résultat"), result);
    // A date is printed for a won quotation; pending and lost ones read "Non spécifiée", whatever
    // the date field holds.
    Row(2200, T("Date d'attribution"),
        f.Option1[1]->Value() ? basic::Trim(f.AttribDate->Text()) : T("Non spécifiée"));
    Row(2475, T("Chargé d'affaires"), basic::Trim(f.WhoManage->Text()));
    Label(3025, T("Commentaires"));
    // The longest block: its 31st line falls at 3025 + 8250 = 11275, still well inside the frame
    // of 15000.
    PrintWrappedText(f.LastComments->Text(), 3025, kResultComments);
    EndPage();
}
