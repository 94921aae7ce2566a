#include "management/ManagementForm.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_Management.h"
#include "management/GestionForm.h"
#include "platform/ui/Modal.h"

namespace ForMainOnly {

void ShowManagementForm() {
    QWidget* owner = core::MainWindow() ? core::MainWindow()->Window() : nullptr;
    for (;;) {
        DialogText1.clear();
        {
            // Every showing loads, initialises and closes the window anew; it centres itself.
            GestionForm form(owner);
            ui::ShowModal(form);
        }
        // Whatever the window changed, the quotation's formulas show it at once.
        Wendrix::DefineManagementNames();
        if (DialogText1 != QStringLiteral("LAUNCHMSWORD") || !ExportToWordMerge)
            break;
        DialogText1.clear();
        ExportToWordMerge();
    }
    DialogText1.clear();
}

} // namespace ForMainOnly
