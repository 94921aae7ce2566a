// The page setup dialog of the report: what it reads from the profile and the report book, the
// key filter of its number boxes, its toolbar acting on the box last focused, and what "&Ok"
// writes back.
#include "reportgen/window/ConfigPrinter.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/toolbars/ToolDesign.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The literals hold accented letters, so they are decoded as UTF-8 before the translation looks
// them up.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The sheet of Book[2] that holds the page settings, all in column 1: rows 4 and 5 the header and
// footer as typed, row 6 a work cell for the font dialog, rows 7 and 8 the composed header and
// footer strings, rows 9 and 10 their distances from the page edge.
constexpr int kParamSheet = 2;
constexpr int kMaxBoxText = 255;
const char* const kBand = "Header";

// The identifiers must match those tested in SSActiveToolBars1_ToolClick, and the band name must
// match kBand, by which BuildControls fetches the toolbar.
const char* const kDesign = R"zx6(
band Header top
  ID_Font
  -
  ID_NbSheet
  ID_Date
  ID_Heure
  ID_Fichier
  -
  ID_AlignLeft
  ID_Center
  ID_AlignRight
caption ID_Font Choix des polices
caption ID_NbSheet Numéro de page
caption ID_Date Date de l'impression
caption ID_Heure Heure de l'impression
caption ID_Fichier Nom du fichier
caption ID_AlignLeft &Aligner à gauche
caption ID_Center &Centrer le texte
caption ID_AlignRight &Aligner à droite
tip ID_Font Choix des polices
tip ID_NbSheet Numéro de page
tip ID_Date Date de l'impression
tip ID_Heure Heure de l'impression
tip ID_Fichier Nom du fichier
tip ID_AlignLeft &Aligner à gauche
tip ID_Center &Centrer le texte
tip ID_AlignRight &Aligner à droite
)zx6";

// What a cell's horizontal code makes of a box: left for general and left, centred, right
// for anything else.
int BoxAlignmentOf(int horizontal) {
    // The result is one of 2, 3 and 4, the codes that SetBoxAlignment and StoreBox work with.
    return horizontal <= 2 ? 2 : horizontal == 3 ? 3 : 4;
}

QString TrimmedBoxText(const QString& text) {
    // The cut comes before the trim, so a text with blanks at either end can come out shorter than
    // 255.
    return text.left(kMaxBoxText).trimmed();
}

// A number box keeps digits only; what else was typed or pasted goes, with a beep.
void KeepDigits(QLineEdit& box) {
    const QString text = box.text();
    QString digits;
    // isDigit also accepts the digits of other scripts, hence the test for codes below 128.
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    if (digits != text) {
        ui::Beep();
        // setText does not emit textEdited, the signal that leads here, so the correction does not
        // call this function again.
        box.setText(digits);
    }
}

} // namespace

// The controls must exist before the profile is loaded, since loading writes straight into them.
ConfigPrinter::ConfigPrinter(ReportGen& owner) : QDialog(&owner), owner_(owner) {
    setObjectName(QStringLiteral("ConfigPrinter"));
    setWindowTitle(T("Configurer l'impression"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    BuildControls();
    LoadFromProfile();
}

ConfigPrinter::~ConfigPrinter() = default;

void ConfigPrinter::BuildControls() {
    auto* root = new QVBoxLayout(this);
    // Two characters at most, so a number box holds 0 to 99 or nothing. Keys are checked by
    // eventFilter before they arrive; KeepDigits then deals with what comes in by another way,
    // such as a paste.
    const auto numberBox = [this](QWidget* parent, const QString& name) {
        auto* box = new QLineEdit(parent);
        box->setObjectName(name);
        box->setMaxLength(2);
        box->setFixedWidth(40);
        box->installEventFilter(this);
        // textEdited fires for the user's changes and not for setText, so the values filled in by
        // the loading functions do not pass through the filter.
        connect(box, &QLineEdit::textEdited, this, [box] { KeepDigits(*box); });
        return box;
    };
    // QTextEdit has no maximum length of its own, so the limit is applied after each change, typed
    // or pasted.
    const auto textBox = [this](QWidget* parent, const QString& name) {
        auto* box = new QTextEdit(parent);
        box->setObjectName(name);
        box->setAcceptRichText(false);
        box->setFixedHeight(60);
        box->installEventFilter(this);
        connect(box, &QTextEdit::textChanged, this, [box] {
            // The profile's cell holds 255 characters at most.
            const QString text = box->toPlainText();
            if (text.size() > kMaxBoxText) {
                // setPlainText emits textChanged as well; without the blocker this handler would
                // be entered again from within itself.
                const QSignalBlocker still(box);
                box->setPlainText(text.left(kMaxBoxText));
                // Replacing the text sends the cursor to the start, where further typing would
                // land in front of the existing text.
                box->moveCursor(QTextCursor::End);
            }
        });
        return box;
    };

    // The header's and the footer's frames: the text, then its distance from the page edge.
    const auto textFrame = [&](QGroupBox*& frame, const char* title, int number, QTextEdit*& text,
                               QLineEdit*& distance, const char* label) {
        frame = new QGroupBox(T(title), this);
        frame->setObjectName(QStringLiteral("SSFrame%1").arg(number));
        // Frame 1 gets Text2 for its text and Text1 for its distance, frame 2 gets Text4 and
        // Text3. The pointers come in by reference, so this call also fills the dialog's members.
        text = textBox(frame, QStringLiteral("Text%1").arg(number * 2));
        distance = numberBox(frame, QStringLiteral("Text%1").arg(number * 2 - 1));
        auto* grid = new QGridLayout(frame);
        grid->addWidget(text, 0, 0, 1, 2);
        grid->addWidget(new QLabel(T(label), frame), 1, 0);
        grid->addWidget(distance, 1, 1);
    };
    textFrame(SSFrame1, "Entête", 1, Text2, Text1, "Distance du haut de page (mm)");
    textFrame(SSFrame2, "Pied de page", 2, Text4, Text3, "Distance du bas de page (mm)");

    // The toolbar acts on a box: it takes no focus from it.
    auto* toolPanel = new QWidget(this);
    toolPanel->setObjectName(QStringLiteral("SSFrame5"));
    SSActiveToolBars1 = new ui::ToolBarsControl(this);
    SSActiveToolBars1->setObjectName(QStringLiteral("SSActiveToolBars1"));
    ui::LoadToolDesign(*SSActiveToolBars1, QString::fromUtf8(kDesign));
    SSActiveToolBars1->Attach(*toolPanel);
    QToolBar* bar = SSActiveToolBars1->ToolBar(QString::fromUtf8(kBand));
    bar->setMovable(false);
    bar->setFocusPolicy(Qt::NoFocus);
    // A focus policy is not inherited by child widgets, so each button of the bar is set by
    // itself. A click that took the focus would pull it out of the text box being edited.
    for (QWidget* w : bar->findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    auto* tb = new QHBoxLayout(toolPanel);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->addWidget(bar);
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ToolClick, this, [this](ui::Tool* tool) {
        if (tool)
            SSActiveToolBars1_ToolClick(*tool);
    });

    SSFrame3 = new QGroupBox(T("Marges en mm"), this);
    SSFrame3->setObjectName(QStringLiteral("SSFrame3"));
    auto* g3 = new QGridLayout(SSFrame3);
    const char* const margins[] = {"Haute", "Basse", "Gauche", "Droite"};
    // The order top, bottom, left, right is shared with the arrays in ShowReportSettings and
    // Command1_Click; changing it here alone would swap margins. Two pairs go on each grid row:
    // index 3 lands on row 1, with its label in column 2 and its box in column 3.
    for (int i = 0; i < 4; ++i) {
        Text002[i] = numberBox(SSFrame3, QStringLiteral("Text002_%1").arg(i));
        g3->addWidget(new QLabel(T(margins[i]), SSFrame3), i / 2, (i % 2) * 2);
        g3->addWidget(Text002[i], i / 2, (i % 2) * 2 + 1);
    }

    // A doubled ampersand shows as one; a single one would mark a shortcut letter instead.
    SSFrame6 = new QGroupBox(T("Alignement && Orientation"), this);
    SSFrame6->setObjectName(QStringLiteral("SSFrame6"));
    // Radio buttons with the same parent exclude each other, so checking one is enough to clear
    // the other.
    Option001[0] = new QRadioButton(T("Portrait"), SSFrame6);
    Option001[1] = new QRadioButton(T("Paysage"), SSFrame6);
    Option001[0]->setChecked(true);
    Horiz = new QCheckBox(T("Horizontalement"), SSFrame6);
    Vertic = new QCheckBox(T("Verticalement"), SSFrame6);
    auto* g6 = new QGridLayout(SSFrame6);
    g6->addWidget(new QLabel(T("Orientation"), SSFrame6), 0, 0);
    g6->addWidget(Option001[0], 1, 0);
    g6->addWidget(Option001[1], 2, 0);
    g6->addWidget(new QLabel(T("Centrer"), SSFrame6), 0, 1);
    g6->addWidget(Horiz, 1, 1);
    g6->addWidget(Vertic, 2, 1);

    SSFrame7 = new QGroupBox(T("Noir && blanc ou couleur"), this);
    SSFrame7->setObjectName(QStringLiteral("SSFrame7"));
    BlackWhite = new QCheckBox(T("Imprimer en noir && blanc"), SSFrame7);
    (new QVBoxLayout(SSFrame7))->addWidget(BlackWhite);

    Command1 = new QPushButton(T("&Ok"), this);
    Command2 = new QPushButton(T("&Annuler"), this);
    Command003 = new QPushButton(T("&Sélectionner et configurer l'imprimante"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command003->setObjectName(QStringLiteral("Command003"));
    // The default button answers the Enter key when no other control uses it.
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &ConfigPrinter::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ConfigPrinter::Command2_Click);
    connect(Command003, &QPushButton::clicked, this, &ConfigPrinter::Command003_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command003);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    root->addWidget(toolPanel);
    root->addWidget(SSFrame1);
    root->addWidget(SSFrame2);
    auto* lower = new QHBoxLayout;
    lower->addWidget(SSFrame3);
    lower->addWidget(SSFrame6);
    lower->addWidget(SSFrame7);
    root->addLayout(lower);
    root->addLayout(buttons);
}

// Takes the box's look in the form that the profile cells are written with. The size is rounded to
// whole points, and the colour comes from the palette because a QFont has none.
ConfigPrinter::WorkFont ConfigPrinter::FontOfBox(const QTextEdit& box) {
    const QFont f = box.font();
    WorkFont w;
    w.name = f.family();
    w.size = int(std::lround(f.pointSizeF()));
    w.bold = f.bold();
    w.italic = f.italic();
    w.underline = f.underline();
    w.strikeout = f.strikeOut();
    w.color = box.palette().color(QPalette::Text);
    return w;
}

// The counterpart of FontOfBox for a cell of the parameter sheet. An empty name or a zero size
// stands for the book's default, which is filled in here so that the box gets a complete font.
ConfigPrinter::WorkFont ConfigPrinter::FontOfCell(const sheet::Workbook& templ, int cell) {
    const sheet::Font f = templ.Formats().FontSRC(kParamSheet, cell, 1);
    WorkFont w;
    w.name = f.name.isEmpty() ? templ.Formats().DefaultFontName() : f.name;
    // Twentieths of a point become whole points: 200 gives 10, and 210, which is 10.5, rounds to
    // 11.
    w.size = int(std::lround((f.size20 ? f.size20 : templ.Formats().DefaultFontSize20()) / 20.0));
    w.bold = f.bold;
    w.italic = f.italic;
    w.underline = f.underline;
    w.strikeout = f.strikeout;
    w.color = QColor::fromRgb(QRgb(templ.Formats().Resolve(f.color)));
    return w;
}

void ConfigPrinter::SetBoxFont(QTextEdit& box, const WorkFont& w) {
    QFont f(w.name);
    // Qt refuses a point size of zero or less, so the size is kept at 1 or more.
    f.setPointSize(std::max(1, w.size));
    f.setBold(w.bold);
    f.setItalic(w.italic);
    f.setUnderline(w.underline);
    f.setStrikeOut(w.strikeout);
    box.setFont(f);
    QPalette p = box.palette();
    // The text colour goes into the same palette role that FontOfBox reads, so a colour survives
    // the way from cell to box and back.
    p.setColor(QPalette::Text, w.color);
    box.setPalette(p);
}

// The alignment is set as the document's default option, so it applies to the whole text and not
// to the paragraph under the cursor. Codes other than 3 and 4 align left.
void ConfigPrinter::SetBoxAlignment(QTextEdit& box, int code) {
    const Qt::Alignment a = code == 3 ? Qt::AlignHCenter : code == 4 ? Qt::AlignRight : Qt::AlignLeft;
    QTextOption option = box.document()->defaultTextOption();
    option.setAlignment(a);
    box.document()->setDefaultTextOption(option);
}

// Fills the text boxes and distances from Book[2], then leaves the page settings to
// ShowReportSettings, which takes them from Book[1].
void ConfigPrinter::LoadFromProfile() {
    sheet::Workbook& templ = *owner_.Book[2];
    templ.SetSheet(kParamSheet);
    templ.Calc().SetAutoRecalc(false);
    const auto load = [&](QTextEdit& box, int cell, int& alignment) {
        box.setPlainText(TrimmedBoxText(templ.TextSRC(kParamSheet, cell, 1)));
        SetBoxFont(box, FontOfCell(templ, cell));
        // The code is kept in HeaderAlignment or FooterAlignment through the reference; the
        // toolbar changes it there and Command1_Click hands it to StoreBox.
        alignment = BoxAlignmentOf(templ.Formats().FormatSRC(kParamSheet, cell, 1).alignment.horizontal);
        SetBoxAlignment(box, alignment);
    };
    load(*Text2, 4, HeaderAlignment);
    load(*Text4, 5, FooterAlignment);
    // Rows 9 and 10 are those where Command1_Click stores the two distances.
    const int top = owner_.Outputs().CorrectedHeaderDistance(9);
    const int bottom = owner_.Outputs().CorrectedHeaderDistance(10);
    Text1->setText(QString::number(top));
    Text3->setText(QString::number(bottom));
    // The busy cursor is taken off at the end of ShowReportSettings, called last here.
    ui::SetBusyCursor(true);
    // Must be false before ShowReportSettings runs, so that this first showing takes the
    // orientation from the report book.
    PrinterSettingsShown = false;
    HeaderBoxTargeted = true;
    // The dialog counts as cancelled from the start; Command1_Click alone clears this text.
    DialogText1 = QStringLiteral("CANCELED");
    for (QLineEdit* box : Text002)
        box->clear();
    ShowReportSettings();
}

// Runs at loading and again after each printer set-up. A default printer that cannot be followed
// is logged, and the settings are still shown.
void ConfigPrinter::ShowReportSettings() {
    try {
        ui::ThePrinter().FollowDefault();
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "page setup: the default printer is not followed:" << e.what();
    }
    const sheet::PageSetup& page = owner_.Book[1]->Print().Page(1);
    // The orientation comes from the book on the first showing; later ones keep the user's choice.
    // The centring, black and white and margin controls are read again from the book each time.
    if (!PrinterSettingsShown)
        Option001[page.landscape ? 1 : 0]->setChecked(true);
    Horiz->setChecked(page.centerHorizontally);
    Vertic->setChecked(page.centerVertically);
    BlackWhite->setChecked(page.blackAndWhite);
    const double inches[] = {page.topMargin, page.bottomMargin, page.leftMargin, page.rightMargin};
    // The book holds inches and the boxes whole millimetres: 0.75 inch is 19.05 and shows as 19.
    for (int i = 0; i < 4; ++i)
        Text002[i]->setText(QString::number(std::lround(inches[i] * 25.4)));
    PrinterSettingsShown = true;
    ui::SetBusyCursor(false);
}

bool ConfigPrinter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Focus going to any other control leaves the flag as it was, so the toolbar still acts on
        // the text box used last.
        if (watched == Text2)
            HeaderBoxTargeted = true;
        else if (watched == Text4)
            HeaderBoxTargeted = false;
    } else if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        // Digits, backspace and tab pass; any other character is refused. Keys without a
        // character (arrows, Home, Delete) move or edit as usual.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Control combinations pass so that copy and paste keep working; pasted text is then
        // cleaned by KeepDigits.
        const bool passes = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
                            key->key() == Qt::Key_Backtab || text.isEmpty() ||
                            (text.size() == 1 && text.front() >= u'0' && text.front() <= u'9') ||
                            (key->modifiers() & Qt::ControlModifier);
        if (!passes) {
            ui::Beep();
            // Returning true ends the event here, so the character does not reach the box.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Builds a string in the spreadsheet header notation: alignment, font name, size, styles, then the
// text. With &L, Arial, 8 points, bold and the text Page &P, the result is &L&"Arial"&08&BPage &P.
// Ampersands in the text are left as they are, which is what lets the field codes work.
QString ConfigPrinter::HeaderString(const QString& alignCode, const WorkFont& font, const QString& text) {
    // The range 4 to 24 fits the two-digit size field: 30 points becomes 24, and 8 is written 08.
    const int size = std::clamp(font.size, 4, 24);
    QString s = alignCode + QStringLiteral("&\"") + font.name + QStringLiteral("\"&") +
                QStringLiteral("%1").arg(size, 2, 10, QLatin1Char('0'));
    if (font.bold)
        s += QStringLiteral("&B");
    if (font.italic)
        s += QStringLiteral("&I");
    if (font.underline)
        s += QStringLiteral("&U");
    if (font.strikeout)
        s += QStringLiteral("&S");
    return s + text.trimmed();
}

// Applies a tool to the header or footer box, whichever Target gives. The changes stay in the box
// and its alignment code; rows 4 and 5 of the profile are written when Command1_Click runs.
void ConfigPrinter::SSActiveToolBars1_ToolClick(ui::Tool& tool) {
    const QString id = tool.ID();
    QTextEdit* box = Target();
    // Inserting at the cursor replaces the selected text, if there is any.
    const auto code = [&](const char* field) { box->textCursor().insertText(QString::fromUtf8(field)); };
    if (id == QLatin1String("ID_Font")) {
        sheet::Workbook& templ = *owner_.Book[2];
        templ.SetSheet(kParamSheet);
        // The font dialog works on a cell, so row 6 serves as a go-between: the box's font is put
        // there, the dialog changes it, and the result is read back. If the dialog changes
        // nothing, the box receives its own font again.
        templ.Selections().SetSelection(6, 1, 6, 1, kParamSheet);
        const WorkFont w = FontOfBox(*box);
        // rgb() carries the opacity in its top byte; the mask keeps the 24 bits of colour, since
        // an opaque colour would otherwise turn into a negative number.
        templ.Formats().SetFont(w.name, w.size, w.bold, w.italic, w.underline, w.strikeout,
                                int32_t(w.color.rgb() & 0xFFFFFF), -1, -1);
        ui::ShowFontDialog(templ, this);
        ui::DoEvents();
        SetBoxFont(*box, FontOfCell(templ, 6));
    } else if (id == QLatin1String("ID_NbSheet")) {
        code(" &P ");
    } else if (id == QLatin1String("ID_Date")) {
        code(" &D ");
    } else if (id == QLatin1String("ID_Heure")) {
        code(" &T ");
    } else if (id == QLatin1String("ID_Fichier")) {
        code(" &F ");
    } else if (id == QLatin1String("ID_AlignLeft") || id == QLatin1String("ID_Center") ||
               id == QLatin1String("ID_AlignRight")) {
        // TargetAlignment gives a reference to the stored code, so the choice is kept for StoreBox
        // as well as shown in the box.
        TargetAlignment() = id == QLatin1String("ID_AlignLeft") ? 2 : id == QLatin1String("ID_Center") ? 3 : 4;
        SetBoxAlignment(*box, TargetAlignment());
    }
    // Typing can go on at once, also after the font dialog, which had taken the focus.
    box->setFocus();
}

// The settings are shown again whether or not the set-up was confirmed. PrinterSettingsShown is
// true by then, so an orientation picked in the dialog is kept.
void ConfigPrinter::Command003_Click() {
    ui::CommonDialog dialog(this);
    dialog.Flags = ui::cdlPDPrintSetup;
    // A set-up cancelled or failing leaves the settings shown as they were.
    if (dialog.ShowPrinter())
        ui::ThePrinter().SetOutputFile(QString());
    ShowReportSettings();
}

void ConfigPrinter::Command2_Click() {
    DialogText1 = QStringLiteral("CANCELED");
    reject();
}

// Closing by the title bar does not pass through Command2_Click, so the cancel mark is set here
// too.
void ConfigPrinter::closeEvent(QCloseEvent* e) {
    DialogText1 = QStringLiteral("CANCELED");
    QDialog::closeEvent(e);
}

// Stores a box twice: the plain text with its font and alignment in its own cell, from which
// LoadFromProfile fills the box next time, and the composed string three rows lower, row 4 to 7
// and row 5 to 8.
void ConfigPrinter::StoreBox(const QTextEdit& box, int alignment, int cell) {
    sheet::Workbook& templ = *owner_.Book[2];
    templ.SetTextSRC(kParamSheet, cell, 1, box.toPlainText());
    // SetFont and SetAlignment are given no cell and work on the selection, so it must be moved to
    // this cell first.
    templ.Selections().SetSelection(cell, 1, cell, 1, kParamSheet);
    WorkFont w = FontOfBox(box);
    templ.Formats().SetFont(w.name, w.size, w.bold, w.italic, w.underline, w.strikeout,
                            int32_t(w.color.rgb() & 0xFFFFFF), -1, -1);
    // Only the horizontal alignment is the box's: the cell keeps its own wrap, vertical
    // alignment and orientation.
    templ.Formats().SetAlignment(alignment, -1, -1, -1);
    // Code 2 gives the left section, 4 the right one, and anything else the centre.
    const QString alignCode = alignment == 2 ? QStringLiteral("&L") : alignment == 4 ? QStringLiteral("&R")
                                                                                       : QStringLiteral("&C");
    templ.SetTextSRC(kParamSheet, cell + 3, 1, HeaderString(alignCode, w, box.toPlainText()));
}

// Writes the header, footer and distances to the profile, the orientation to the report book as
// well, and the remaining choices to the owner's fields.
void ConfigPrinter::Command1_Click() {
    sheet::Workbook& templ = *owner_.Book[2];
    templ.SetSheet(kParamSheet);
    templ.Calc().SetAutoRecalc(false);
    StoreBox(*Text2, HeaderAlignment, 4);
    StoreBox(*Text4, FooterAlignment, 5);
    // An empty box converts to 0, which ClampedDistance then receives like any other value.
    templ.SetNumberSRC(kParamSheet, 9, 1, ClampedDistance(Text1->text().toDouble()));
    templ.SetNumberSRC(kParamSheet, 10, 1, ClampedDistance(Text3->text().toDouble()));
    // A copy of the page setup is changed and set back, so everything except the orientation keeps
    // its value in the book. Margins, centring and black and white are handed over through the
    // owner's fields below.
    sheet::PageSetup page = owner_.Book[1]->Print().Page(1);
    page.landscape = Option001[1]->isChecked();
    owner_.Book[1]->Print().SetPageSetup(page, 1);
    owner_.ReportOrientation = page.landscape ? 2 : 1;
    owner_.BlackWhite = BlackWhite->isChecked();
    owner_.HorizPrint = Horiz->isChecked();
    owner_.VerticPrint = Vertic->isChecked();
    int* const margins[] = {&owner_.ReportTopMargin, &owner_.ReportBottomMargin, &owner_.ReportLeftMargin,
                            &owner_.ReportRightMargin};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // The leading zero makes an empty box read as 0 instead of failing, while 15 becomes 015
        // and still reads as 15, the conversion being decimal. Should it fail all the same, the
        // owner's margin stays unchanged.
        const int value = (QStringLiteral("0") + Text002[i]->text().trimmed()).toInt(&ok);
        if (ok)
            *margins[i] = value;
    }
    // An empty text tells the caller that the dialog was confirmed, so it is cleared before accept
    // ends the dialog.
    DialogText1.clear();
    accept();
}
