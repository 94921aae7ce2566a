/*
 * Gives the group import's field chooser its own object name.
 */
#include "exchange/GroupsList.h"

GroupsList::GroupsList(const QStringList& names, QWidget* parent) : FieldsList(names, parent) {
    setObjectName(QStringLiteral("GroupsList"));
}
