#include "management/ManagementForm.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_Management.h"
#include "management/GestionForm.h"
#include "platform/ui/Modal.h"

#include <QGuiApplication>
#include <QScreen>

namespace ForMainOnly {

void ShowManagementForm() {
    GestionForm form(core::MainWindow() ? core::MainWindow()->Window() : nullptr);
    form.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->geometry().center() - form.rect().center());
    for (;;) {
        DialogText1.clear();
        ui::ShowModal(form);
        // Whatever the window changed, the quotation's formulas show it at once.
        Wendrix::DefineManagementNames();
        if (DialogText1 != QStringLiteral("LAUNCHMSWORD") || !ExportToWordMerge)
            break;
        DialogText1.clear();
        ExportToWordMerge();
        form.Form_Load();
    }
    DialogText1.clear();
}

} // namespace ForMainOnly
