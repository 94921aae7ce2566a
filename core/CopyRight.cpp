/*
 * Builds a fixed-size about box out of labels and shows it modally. The constructor creates the
 * labels and routes the events of the clickable ones to eventFilter; ShowAbout then has Form_Load
 * centre the box and fill in the version texts before the modal loop starts. From there a left
 * click on a link label opens its address, and one on Label1 ends the box.
 */
#include "core/CopyRight.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "core/Wendrix.h"
#include "platform/ui/Modal.h"
#include "platform/winsys/Log.h"
#include "platform/winsys/System.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Sizes are kept in twips, the unit Form_Load centres in, and divided by winsys::kTwipsPerPixel
// where Qt wants pixels.
constexpr int WidthTwips = 9525;
constexpr int HeightTwips = 7890;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

} // namespace

CopyRight::CopyRight(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint), Zexora(new QLabel(this)),
      Tollverk(new QLabel(this)), SupportTollverk(new QLabel(this)), SupportFennor(new QLabel(this)),
      brontec(new QLabel(this)), Label1(new QLabel(this)), VersionLT(new QLabel(this)) {
    setObjectName(QStringLiteral("CopyRight"));
    setWindowTitle(T(QStringLiteral("Informations et support technique")));
    setFixedSize(WidthTwips / winsys::kTwipsPerPixel, HeightTwips / winsys::kTwipsPerPixel);
    setStyleSheet(QStringLiteral("CopyRight { background: #eef2f7; }"));

    auto* layout = new QGridLayout(this);
    int row = 0;
    // Every index of Label7 gets an object, but only 0, 4 and 9 receive a grid row here and a text
    // in ShowVersionInfo.
    for (size_t i = 0; i < Label7.size(); ++i) {
        Label7[i] = new QLabel(this);
        Label7[i]->setObjectName(QStringLiteral("Label7_%1").arg(i));
    }
    for (const size_t i : {size_t(0), size_t(4), size_t(9)})
        layout->addWidget(Label7[i], row++, 0, 1, 2);
    const struct {
        QLabel* label;
        const char* name;
        const char16_t* text;
    } links[] = {
        {Zexora, "Zexora", u"Le site de Zexora"},
        {Tollverk, "Tollverk", u"Le site de l'éditeur"},
        {SupportTollverk, "SupportTollverk", u"Écrire au support technique de l'éditeur"},
        {SupportFennor, "SupportFennor", u"Écrire au support technique"},
        {brontec, "brontec", u"Le site de l'éditeur du générateur d'états"},
    };
    for (const auto& link : links) {
        link.label->setObjectName(QString::fromLatin1(link.name));
        link.label->setText(T(QString::fromUtf16(link.text)));
        link.label->setCursor(Qt::PointingHandCursor);
        link.label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        // QLabel has no clicked signal, so the dialog watches its events. A link added to this
        // table also needs an entry in the targets of eventFilter, or a click on it does nothing.
        link.label->installEventFilter(this);
        layout->addWidget(link.label, row++, 0, 1, 2);
    }
    // An empty row takes the spare height and pushes the rows below it to the bottom.
    layout->setRowStretch(row++, 1);
    VersionLT->setObjectName(QStringLiteral("VersionLT"));
    VersionLT->setText(QStringLiteral("Version LT"));
    layout->addWidget(VersionLT, row++, 0, 1, 2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(T(QStringLiteral("Fermer")));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);
    layout->addWidget(Label1, row++, 0, 1, 2);
}

// The box lives on the stack and goes with its labels once the modal call returns. Form_Load has
// to run first, as the constructor sets neither the position nor the version texts.
void CopyRight::ShowAbout(QWidget* parent) {
    CopyRight box(parent);
    box.Form_Load();
    ui::ShowModal(box);
}

void CopyRight::Form_Load() {
    const int top = Wendrix::GetCenteredTop(0, winsys::ScreenHeightTwips(), HeightTwips);
    const int left = Wendrix::GetCenteredLeft(0, winsys::ScreenWidthTwips(), WidthTwips);
    move(left / winsys::kTwipsPerPixel, top / winsys::kTwipsPerPixel);
    VersionLT->setVisible(false);
    ShowVersionInfo();
}

void CopyRight::ShowVersionInfo() {
    Label7[0]->setText(QStringLiteral("Zexora"));
    Label7[4]->setText(
        QStringLiteral("%1.%2.%3").arg(ZX6_VERSION_MAJOR).arg(ZX6_VERSION_MINOR).arg(ZX6_VERSION_REVISION));
    // The blanks around "Service Pack" are part of the text to translate; a translation without
    // them would run the three parts together.
    Label7[9]->setText(VersionText + T(QStringLiteral(" Service Pack ")) + ServicePackText);
}

// Reacts to the release of the left button; true ends the handling of that event, and the rest
// goes on to QDialog.
bool CopyRight::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    if (watched == Label1) {
        accept();
        return true;
    }
    // The table holds pointers to the address strings, so a click uses the value they have at that
    // moment.
    const std::pair<QObject*, const QString*> targets[] = {
        {Zexora, &URLCalls::ProductWebSite},
        {Tollverk, &URLCalls::MakerWebSite},
        {SupportTollverk, &URLCalls::MakerSupportMail},
        {SupportFennor, &URLCalls::SupportFirmMail},
        {brontec, &URLCalls::ReportMakerWebSite},
    };
    for (const auto& [label, address] : targets)
        if (watched == label) {
            URLCalls::OpenUrl(*address);
            return true;
        }
    return QDialog::eventFilter(watched, event);
}
