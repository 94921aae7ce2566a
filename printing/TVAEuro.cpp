/*
 * A dialog that edits a ten-character flag string belonging to its caller, plus the centring
 * helper that other dialogs share. Form_Load spreads the string over the controls and FlagsOf
 * packs their state back into the same layout. The string is written only on Ok, so cancelling
 * leaves it as it was.
 */
#include "printing/TVAEuro.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/metrics/Twips.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Any character but '0' counts as set, a blank included. The index must lie inside the string,
// which Form_Load ensures by testing the length first.
bool Set(const QString& flags, int at) {
    return flags.at(at) != QLatin1Char('0');
}

// The count of comment lines in characters 9 and 10; 0 when it is no number or outside 1 to 99.
int CountOf(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 99 ? n : 0;
}

} // namespace

void CentreOnScreen(QWidget& dialog) {
    // Without a screen the dialog simply keeps its position.
    const QScreen* screen = QApplication::primaryScreen();
    if (!screen)
        return;
    // The placement functions count in twips, so the screen and the dialog are both converted
    // before the call and the result goes back to pixels for move.
    const QRect s = ui::ToTwips(screen->availableGeometry());
    const QSize self = ui::ToTwips(dialog.size());
    try {
        dialog.move(ui::ToPixels(QPoint(Wendrix::GetCenteredLeft(s.left(), s.width(), self.width()),
                                        Wendrix::GetCenteredTop(s.top(), s.height(), self.height()))));
    } catch (const basic::Error&) {
        // A screen larger than the twips the placement counts in: the window system places it.
    }
}

// The string is held by reference and must outlive the dialog. Form_Load runs last because it
// fills the controls and sizes the dialog from the finished layout.
TVAEuro::TVAEuro(QString& flags, QWidget* parent) : QDialog(parent), flags_(flags) {
    setObjectName(QStringLiteral("TVAEuro"));
    setWindowTitle(T("TVA, Euro..."));
    SSCheck1 = new ui::CheckBox(T("TVA et montant TTC"), this);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    SSCheck2 = new ui::CheckBox(T("FRF et EURO"), this);
    SSCheck2->setObjectName(QStringLiteral("SSCheck2"));
    SSCheck3 = new ui::CheckBox(T("Zone de commentaires de :"), this);
    SSCheck3->setObjectName(QStringLiteral("SSCheck3"));
    Text1 = new ui::TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Two digits are all the room the count has in the string.
    Text1->SetMaxLength(2);
    Text1->SetDigitsOnly(true);
    Label1 = new ui::Label(T("Lignes"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Command1 = new ui::CommandButton(T("&Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->SetCancel(true);
    connect(Command1, &ui::CommandButton::Click, this, &TVAEuro::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &TVAEuro::Command2_Click);
    connect(SSCheck3, &ui::CheckBox::Click, this, &TVAEuro::SSCheck3_Click);

    auto* grid = new QGridLayout;
    grid->addWidget(SSCheck1, 0, 0, 1, 3);
    grid->addWidget(SSCheck2, 1, 0, 1, 3);
    grid->addWidget(SSCheck3, 2, 0);
    grid->addWidget(Text1, 2, 1);
    grid->addWidget(Label1, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    Form_Load();
}

void TVAEuro::Form_Load() {
    adjustSize();
    CentreOnScreen(*this);
    bool comments = false;
    // A string of any other length counts as no settings: the three boxes are cleared and the
    // count is left untouched.
    if (flags_.size() == 10) {
        SSCheck1->SetValue(Set(flags_, 0) ? 1 : 0);
        SSCheck2->SetValue(Set(flags_, 1) ? 1 : 0);
        if (Set(flags_, 2)) {
            comments = true;
            SSCheck3->SetValue(1);
            // "101     05" ticks the first and third boxes and shows 5 here, without the leading
            // zero.
            Text1->SetText(QString::number(CountOf(flags_.mid(8, 2))));
        }
    } else {
        SSCheck1->SetValue(0);
        SSCheck2->SetValue(0);
    }
    if (!comments)
        SSCheck3->SetValue(0);
    // Set directly instead of relying on SSCheck3_Click, so the state is right whether or not
    // SetValue raises a click.
    Text1->setEnabled(comments);
    Label1->setEnabled(comments);
}

void TVAEuro::SSCheck3_Click() {
    const bool on = SSCheck3->Value() != 0;
    // Only the enabled state changes; a count already typed stays in the box and returns when the
    // zone is ticked again.
    Text1->setEnabled(on);
    Label1->setEnabled(on);
}

QString TVAEuro::FlagsOf(bool tax, bool euro, bool comments, const QString& count) {
    // Starting from ten blanks leaves indexes 3 to 7 blank.
    QString flags(10, QLatin1Char(' '));
    flags[0] = tax ? QLatin1Char('1') : QLatin1Char('0');
    flags[1] = euro ? QLatin1Char('1') : QLatin1Char('0');
    flags[2] = comments ? QLatin1Char('1') : QLatin1Char('0');
    // Pads with zeros to two characters: "7" gives "07", and an empty or refused count gives "00".
    // CountOf never exceeds 99, so n has exactly the two characters copied below.
    const QString n = QStringLiteral("%1").arg(CountOf(count), 2, 10, QLatin1Char('0'));
    flags[8] = n[0];
    flags[9] = n[1];
    return flags;
}

void TVAEuro::Command1_Click() {
    // The count is written whether or not the zone is ticked; readers ignore it then.
    flags_ = FlagsOf(SSCheck1->Value() != 0, SSCheck2->Value() != 0, SSCheck3->Value() != 0, Text1->Text());
    // Comes after the assignment, so that whoever reacts to the accepted result already finds the
    // new flags.
    accept();
}

void TVAEuro::Command2_Click() {
    reject();
}
