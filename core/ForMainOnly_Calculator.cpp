/*
 * Walks a short list of program paths, the user's choice first and two fixed Windows paths after
 * it, starts the first one that exists, and ends in one message box when that gives nothing.
 */
#include "core/ForMainOnly_Calculator.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Profile.h"
#include "platform/winsys/Shell.h"

#include <QStringList>

namespace ForMainOnly {

void LaunchCalculator() {
    const QString preferred =
        winsys::GetPrivateProfileString(CalculatorSection, CalculatorKey, QString(), 260, QStringLiteral("ZXV.INI"))
            .trimmed();
    QStringList candidates;
    if (!preferred.isEmpty())
        candidates << preferred;
    candidates << QStringLiteral("C:\\WINDOWS\\Calc.exe") << QStringLiteral("C:\\WINNT\\Calc.exe");
    for (const QString& program : candidates) {
        bool exists = false;
        try {
            exists = fs::FileExists(program);
        } catch (const basic::Error&) {
        }
        // A check that raised an error counts as "not there", so a preferred path that cannot be
        // tested still lets the next one be tried.
        if (!exists)
            continue;
        try {
            // The program is started with no argument and no shell between.
            const QString quoted = QLatin1Char('"') + program + QLatin1Char('"');
            const int64_t task = winsys::Shell(quoted, winsys::vbNormalFocus);
            ui::DoEvents();
            // A task number of 0 gives nothing to bring forward, so the activation is skipped.
            if (task)
                winsys::AppActivate(task);
            ui::DoEvents();
            return;
        } catch (const basic::Error&) {
            // An error here ends the search: the remaining candidates are not tried and the
            // message follows.
            break;
        }
    }
    ui::MsgBox(Localize::TranslateText(QStringLiteral("Le fichier CALC.EXE ne peut")) + QStringLiteral("\r") +
                   Localize::TranslateText(QStringLiteral("être trouvé dans C:\\Windows !")),
               ui::vbCritical, QString());
}

} // namespace ForMainOnly
