#pragma once
#include "core/ForMainOnly_Slots.h"
#include "quotewin/shell/Poste.h"

#include <QChar>

// The quotation that the main window's commands act on: the window of the current slot, and the
// view code it shows (X with none open).
namespace MainContext {

inline Poste* CurrentWindow() {
    return dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
}

inline QChar CurrentView() {
    const QString code = ForMainOnly::GetWhereAmI();
    return code.isEmpty() ? QChar(u'X') : code.at(0);
}

} // namespace MainContext
