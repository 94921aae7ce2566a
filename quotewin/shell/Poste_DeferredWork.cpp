// The work that the main window's zoom combo leaves to the window's Timer6, so that it runs once
// the combo's event has returned.
#include "quotewin/shell/Poste.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "quotewin/Log.h"

void Poste::Timer6_Timer() {
    Timer6->SetEnabled(false);
    sheet::Workbook* book = TheWhereAmIStringValue == QLatin1String("B")   ? state_.BillBook
                            : TheWhereAmIStringValue == QLatin1String("E") ? state_.EnvironBook
                                                                          : nullptr;
    if (book)
        LogFailureOf("the zoom of the sheet", [&] { book->Display().SetZoom(TempValZoom); });
}
