#pragma once
#include <QString>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QWidget;

// The boxes and notes that the quotation's update dialog and the line update dialog share: the
// same seventeen choices, captioned and ticked alike at a first opening.
namespace UpdateBoxes {

// Box i (0 to 4) recognising an article by its field, or (5 to 9) copying the field back; the
// recognition boxes ticked, the copies unticked and disabled.
QCheckBox* ChoiceBox(int i, QWidget& parent);
// The seven boxes of the fields to update inside their frame, with the label of the last one.
std::array<QCheckBox*, 7> FieldBoxes(QGroupBox& frame);
// The three notes beside the boxes, the last one the dialog's own.
QLabel* Notes(QWidget& parent, const QString& last);
// One box of the range is ticked.
template <class It> bool AnyTicked(It first, It last);

} // namespace UpdateBoxes

#include <QCheckBox>
#include <algorithm>

template <class It> bool UpdateBoxes::AnyTicked(It first, It last) {
    return std::any_of(first, last, [](const QCheckBox* b) { return b->isChecked(); });
}
