#pragma once
#include "exchange/FieldsList.h"

// The field chooser of the group list import: the group's reference, its name, its quantity and
// the 26 cell instructions.
class GroupsList : public FieldsList {
    Q_OBJECT

public:
    GroupsList(const QStringList& names, QWidget* parent = nullptr);
};
