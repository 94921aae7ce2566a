/*
 * Writes the current quotation's tables to a text file and then starts a separate converter
 * program that stands beside this one. The lines are gathered first, from the current slot and
 * from the quotation settings, with empty values standing in when there is no quotation. The file
 * has to be complete before the program starts, so a failed write ends the run with a message. A
 * missing program is reported too, while a failed start is only logged.
 */
#include "bases/files/ForMainOnly_BaseConverter.h"

#include "bases/Log.h"
#include "bases/files/Wendrix_WebUpdate.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Shell.h"
#include "quotefile/QuotationSettings.h"

#include <QFileInfo>

namespace ForMainOnly {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kCr = QStringLiteral("\r");

} // namespace

QStringList BaseConverterLines() {
    // The tables of the current slot: those of its quotation window, or nothing at all.
    static const QuotationSlot kNoQuotation;
    // Starts on an empty static slot, so the loops below need no null test, whether no quotation
    // is open or Slot throws.
    const QuotationSlot* slot = &kNoQuotation;
    QString master;
    if (CurrentQuotationWindow()) {
        try {
            slot = &Slot(CurrentQuotationSlot);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "base converter: no current slot:" << e.what();
        }
        // Asked apart from the slot: the master currency can still be filled in when the slot
        // lookup failed.
        if (QuotationSettingsLink* settings = CurrentQuotationSettings())
            master = settings->Parameters().MasterMoney;
    }
    QStringList lines;
    lines.reserve(302);
    // The blank is part of the line: path 3 is written as " 3".
    lines << QLatin1Char(' ') + QString::number(CurrentPathNumber);
    // Padded and cut to exactly three characters: "F" becomes "F" and two blanks, "EURO" becomes
    // "EUR".
    for (const QString& code : slot->CurrencyCodes)
        lines << code.leftJustified(3, QLatin1Char(' '), true);
    // Stays a line of its own even when empty; leaving it out would move the following names up by
    // one line.
    lines << master;
    for (const QString& kind : slot->SupplyKindNames)
        lines << kind;
    for (const QString& kind : slot->HourlyRateNames)
        lines << kind;
    return lines;
}

void RunBaseConverter() {
    const QString handOff = TempFolder + kConverterHandOffName;
    try {
        fs::WriteTextLines(handOff, BaseConverterLines());
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "base converter: the hand-off file was not written:" << handOff << e.what();
        ui::MsgBox(T("Impossible de créer le fichier") + kCr + handOff + T(" nécessaire") + kCr +
                       T("au module de conversion. Vérifiez") + kCr +
                       T("la place sur le disque et vos droits") + kCr + T("réseau sur ce répertoire !"),
                   ui::vbExclamation);
        // Stops here, so the converter is not started on an absent or outdated hand-off file.
        return;
    }
    QString searched;
    const QString converter = winsys::SiblingProgram(kBaseConverterName, &searched);
    // A file that is present but not executable counts as not found and gets the same message.
    if (converter.isEmpty() || !QFileInfo(converter).isExecutable()) {
        ui::MsgBox(T("Le fichier ") + winsys::SiblingFolderShown(searched) + kBaseConverterName + kCr +
                       T("ne peut être trouvé. Les conversions") + kCr +
                       T("de bases de données sont impossibles !"),
                   ui::vbExclamation);
    } else {
        try {
            const int64_t started =
                winsys::StartDetached(converter, {}, Wendrix::OutsideProgramEnvironment());
            // Pending events are handled before and after the activation, so this program's own
            // windows are up to date when the other one is called to the front.
            ui::DoEvents();
            winsys::AppActivate(started);
            ui::DoEvents();
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "base converter: not started:" << converter << e.what();
        }
    }
    // Reached whether the converter started, failed to start or was not found; only the failed
    // write returns earlier.
    Wendrix::WaitSeconds(1);
}

} // namespace ForMainOnly
