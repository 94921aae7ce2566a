// The characters typed into the sheets, as far as the in-cell edits need them until the sheets'
// own key handling comes: on the build-up sheet a letter typed into a pick-list column (the
// currency, supply kind and labour kind of a line, and the currency of a supply kind's columns)
// opens that list over the cell instead of an edit, and a protected cell refuses it.
#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include <QPushButton>
#include <QScopeGuard>

namespace {

constexpr int BuildUpGrid = 2;
constexpr int kEditButtonHeight = 255;

using BuildUpFields::T;

} // namespace

void Poste::F1Book1_KeyPress(int index, int& keyAscii) {
    if (index != BuildUpGrid)
        return;
    using namespace BuildUpFields;
    sheet::Workbook& book = *state_.BuildUpBook;
    if (!book.RepaintOn())
        book.SetRepaint(true);
    if (book.Selection().empty())
        return;
    const sheet::Range sel = book.Selection().front();
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    if (sel.col1 < 2 || sel.col2 > 255 || digit)
        return;
    const int row = book.Row(), col = book.Col();
    const sheet::CellFormat& format = book.FormatSRC(0, row, col);
    const auto refuse = [&](const QString& message, const QString& title) {
        ui::MsgBox(message, ui::vbExclamation, title);
        keyAscii = 0;
        FocusViewControl();
    };
    if (TheWhereAmIStringValue == QLatin1String("N")) {
        const bool black = format.fill.pattern == 1 && book.Resolve(format.fill.foreground) == 0 &&
                           book.Resolve(format.fill.background) == 0;
        if (black || format.locked)
            return refuse(T("Edition impossible !"), QString());
    } else if (format.locked) {
        if (buildUp_->TheRowsAreShownGrouped)
            return refuse(T("Déployez les groupes SVP si vous souhaitez éditer ce champ SVP."),
                          T("Edition impossible !"));
        return refuse(T("Edition impossible !"), QString());
    }
    if (sel.row1 != sel.row2)
        return;

    // The list of the column: the currency in the second column of a supply kind's group, and the
    // lists of the three coded fields.
    const int code = buildUp_->GetTheStoredColInt(col);
    ui::ListBox* list = nullptr;
    int16_t kind = 0;
    if (code >= PosteBuildUp::KindColumnCode + 1 && code <= PosteBuildUp::KindColumnCode + 98) {
        if (col >= 2 && buildUp_->GetTheStoredColInt(col - 1) == code &&
            (col < 3 || buildUp_->GetTheStoredColInt(col - 2) != code)) {
            list = buildUp_->CurrencyList;
            kind = 4;
        }
    } else if (code == LocalDouble) {
        list = buildUp_->CurrencyList;
        kind = 4;
    } else if (code == SupplyKind) {
        list = buildUp_->SupplyList;
        kind = 6;
    } else if (code == TimeKind) {
        list = buildUp_->HoursList;
        kind = 5;
    }
    auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[BuildUpGrid]);
    if (!list || !grid)
        return;
    if (!buildUp_->Line().PrepareMinuteEdit()) {
        keyAscii = 0;
        return;
    }
    keyAscii = 0;

    // On the cell's top-left corner, kept inside the sheet with the button under it.
    const QRect cell = ui::ToPixels(grid->CellRectangle(row, col));
    const QRect area = grid->geometry();
    const int button = ui::ToPixels(kEditButtonHeight);
    QPoint at = area.topLeft() + cell.topLeft();
    if (at.y() + list->height() + button > area.bottom())
        at.setY(std::max(area.top(), area.bottom() - list->height() - button));
    if (at.x() + list->width() > area.right())
        at.setX(std::max(area.left(), area.right() - list->width()));
    list->move(at);
    // The entry of the cell's number ("07 - ..." selects the seventh); none for 0 or a text.
    bool ok = false;
    const int number = basic::Trim(book.TextSRC(0, row, col)).left(2).toInt(&ok);
    const int entry = ok && number >= 1 && number <= list->count() ? number - 1 : -1;
    if (!EditButton) {
        EditButton = new QPushButton(this);
        EditButton->setObjectName(QStringLiteral("EditButton"));
    }
    EditButton->setText(T("Editer"));
    EditButton->setGeometry(at.x(), at.y() + list->height(), list->width(), button);
    EditButton->setVisible(true);
    EditButton->raise();
    list->setVisible(true);
    list->raise();
    PickListOpening = true;
    const auto opened = qScopeGuard([this] { PickListOpening = false; });
    list->setFocus(Qt::OtherFocusReason);
    // Chosen once the list has the focus, which would otherwise make its first entry current.
    LogFailureOf("build-up: the pick list's entry", [&] {
        if (entry >= 0)
            list->setCurrentRow(entry);
        else
            list->SetListIndex(-1);
    });
    PickListKind = kind;
}
