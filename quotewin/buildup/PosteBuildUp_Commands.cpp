#include "quotewin/buildup/PosteBuildUp.h"

#include "quotewin/shell/Poste.h"

void PosteBuildUp::MMnuEditItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuEditItem_Click(") + QString::number(index) + QLatin1Char(')'));
}

void PosteBuildUp::MMnuFileItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuFileItem_Click(%1)").arg(index));
    // The open build-up sheet keeps nothing apart from the quotation yet: saving it is saving the
    // quotation through the window.
    if (index == 4 || index == 5)
        window_.MnuFileItem_Click(index);
}

void PosteBuildUp::CopyOneCell() {
    state_.Journal(QStringLiteral("CopyOneCell()"));
}

void PosteBuildUp::PasteOneCell() {
    state_.Journal(QStringLiteral("PasteOneCell()"));
}

void PosteBuildUp::TransferLineFromBordToMin() {
    state_.Journal(QStringLiteral("TransferLineFromBordToMin()"));
}

void PosteBuildUp::SelectAllMinute() {
    state_.Journal(QStringLiteral("SelectAllMinute()"));
}

void PosteBuildUp::MMnuCalcItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuCalcItem_Click(%1)").arg(index));
}

void PosteBuildUp::MMnuDataItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuDataItem_Click(%1)").arg(index));
}

void PosteBuildUp::MinuteSetFont(int italic, int bold, int underline) {
    state_.Journal(QStringLiteral("MinuteSetFont(%1,%2,%3)").arg(italic).arg(bold).arg(underline));
}

void PosteBuildUp::SetStabilo(int color, int pointer) {
    state_.Journal(QStringLiteral("SetStabilo(%1,%2)").arg(color).arg(pointer));
}

void PosteBuildUp::ShowTheRowsGrouped() {
    state_.Journal(QStringLiteral("ShowTheRowsGrouped()"));
}
