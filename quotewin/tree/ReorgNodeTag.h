#pragma once
// What a node of the reorganisation view keeps besides its key and pictures: the option mark of
// the task row it shows, and for a node added in the view the values of the task it becomes when
// the view is left.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>

namespace reorgnode {

inline QVariant TaskTag(int16_t option) {
    return QVariant(int(option));
}

inline QVariant NewTaskTag(int16_t option, const QString& label, const QString& unit, double quantity) {
    return QVariantList{int(option), label, unit, quantity};
}

inline bool IsNewTask(const QVariant& tag) {
    return tag.typeId() == QMetaType::QVariantList;
}

inline int16_t StoredOption(const QVariant& tag) {
    if (IsNewTask(tag)) {
        const QVariantList values = tag.toList();
        return values.isEmpty() ? int16_t(0) : int16_t(values[0].toInt());
    }
    return int16_t(tag.toInt());
}

inline QString NewTaskLabelOf(const QVariant& tag) {
    return IsNewTask(tag) ? tag.toList().value(1).toString() : QString();
}
inline QString NewTaskUnitOf(const QVariant& tag) {
    return IsNewTask(tag) ? tag.toList().value(2).toString() : QString();
}
inline double NewTaskQuantityOf(const QVariant& tag) {
    return IsNewTask(tag) ? tag.toList().value(3).toDouble() : 1.0;
}

} // namespace reorgnode
