/*
 * Builds a caption-and-value grid that stays on top and refuses to close until its owner ends it.
 * The constructor creates the labels and places the window; the running operation then writes into
 * the public labels directly. Closing hangs on one flag, finishing_: closeEvent and reject do
 * nothing while it is false, and Finish sets it before it closes the window.
 */
#include "bases/articles/ShowRecord.h"

#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/winsys/System.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>

using namespace ListArtMatrixTables;

namespace {

// The user field's name in the current quotation's build-up columns, else its usual name.
QString UserFieldName() {
    constexpr size_t kUserFieldColumn = 21;
    // The slot number is checked at both ends before it indexes the table; a slot not in use falls
    // through to the usual name.
    if (CurrentQuotationSlot >= 0 && size_t(CurrentQuotationSlot) < QuotationSlots.size() &&
        QuotationSlots[size_t(CurrentQuotationSlot)].QuotationSlotInUse) {
        const QString name = QuotationSlots[size_t(CurrentQuotationSlot)].MinuteColumns[kUserFieldColumn].name;
        if (!name.isEmpty())
            return name;
    }
    return T("Champ utilisateur");
}

} // namespace

ShowRecord::ShowRecord(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ShowRecord"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Label1 = label("Label1");
    grid->addWidget(Label1, 0, 0, 1, 2);
    Label6 = label("Label6");
    // Trimmed after the cut, so that a name cut just after a space leaves no double gap before the
    // colon.
    Label6->setText(UserFieldName().left(10).trimmed() + QStringLiteral(" :"));
    struct Pair {
        const char* caption;
        QLabel** value;
        const char* name;
    };
    // The order here is the order of the rows. The null caption marks the user field's row, whose
    // caption is Label6 because its text is not a constant.
    const Pair pairs[] = {{"N° de Ligne dans la minute :", &Label13, "Label13"}, {"Description :", &Label7, "Label7"},
                          {"Reference :", &Label8, "Label8"},                    {"Famille :", &Label9, "Label9"},
                          {"Fabricant :", &Label10, "Label10"},                  {nullptr, &Label11, "Label11"},
                          {"Fichier base :", &Label16, "Label16"},               {"Chemin :", &Label17, "Label17"}};
    int row = 1;
    for (const Pair& p : pairs) {
        grid->addWidget(p.caption ? new QLabel(T(p.caption), this) : Label6, row, 0);
        *p.value = label(p.name);
        grid->addWidget(*p.value, row++, 1);
    }
    Label18 = label("Label18");
    QPalette palette = Label18->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Highlight));
    Label18->setPalette(palette);
    grid->addWidget(Label18, row, 0, 1, 2);
    // Centred across the screen, 2500 twips above its middle.
    const int t = winsys::kTwipsPerPixel;
    // sizeHint is in pixels and the centring in twips: the size is multiplied by t and the results
    // divided back. The top is held at 0 or more before the division.
    const QSize size = sizeHint() * t;
    move(Wendrix::GetCenteredLeft(0, winsys::ScreenWidthTwips(), size.width()) / t,
         std::max(0, Wendrix::GetCenteredTop(0, winsys::ScreenHeightTwips(), size.height()) - 2500) / t);
}

void ShowRecord::Finish() {
    finishing_ = true;
    close();
}

void ShowRecord::closeEvent(QCloseEvent* event) {
    if (!finishing_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowRecord::reject() {
    // Escape closes no progress window.
    if (finishing_)
        QDialog::reject();
}
