/*
 * Gives access to the environment workbook, marks it as changed, loads it on first use and defines
 * the names its formulas read. LoadENVVar relies on LoadAndActivate to have the workbook in place,
 * then clears the old ENV_ names and defines the current ones from the quotation's path and slot.
 */
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Management.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include <QScopedValueRollback>
#include <algorithm>

namespace {

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

// Case is ignored: "env_Rate" counts as an environment name, "ENVRate" does not.
bool IsEnvironmentName(const QString& name) {
    return name.left(4).compare(QStringLiteral("ENV_"), Qt::CaseInsensitive) == 0;
}

} // namespace

sheet::Workbook& PosteEnvironment::Book() {
    return *state_.EnvironBook;
}

// Grid 1 must exist and be a sheet control, as the cast's result is used unchecked.
ui::SheetControl& PosteEnvironment::Control() {
    return *qobject_cast<ui::SheetControl*>(window_.F1Book1(1));
}

// Besides marking the quotation as modified, this sets the two flags that have the environment
// stored again at the next save.
void PosteEnvironment::MarkEnvironChanged(bool refresh) {
    window_.SetNeedToSave();
    if (refresh)
        window_.SetNeedEnvirRefresh(true);
    state_.UnloadIsOver = false;
    state_.RecordEnvironSheet = true;
}

// Each flag is tested just before its own step, after the pending events of the step before, so an
// activation that those events already did is not repeated.
void PosteEnvironment::LoadAndActivate() {
    if (!EnvironIsLoadedYet) {
        EmulateEnvironForm_Load();
        ui::DoEvents();
    }
    if (!DataSheetIsLoaded) {
        EnvironForm_Activate();
        ui::DoEvents();
    }
}

void PosteEnvironment::LoadENVVar() {
    LoadAndActivate();
    // The names are defined again at every load: the working file need not be written for them.
    const QScopedValueRollback<bool> quiet(loading_, true);
    sheet::Workbook& book = Book();
    // The names are gathered first because deleting them inside the loop would change the
    // collection being walked.
    QStringList old;
    for (const auto& [key, entry] : book.DefinedNames().Names())
        if (IsEnvironmentName(entry.name))
            old << entry.name;
    // A name that a formula still uses keeps a text that shows it is gone, instead of an old value.
    for (const QString& name : old) {
        ui::DoEvents();
        try {
            // The text is set before the deletion, so a name whose deletion is refused is left
            // with it. The error is only logged and the next name is tried.
            book.DefinedNames().DefineText(name, QStringLiteral("#NOM non défini#"));
            book.DefinedNames().DeleteDefinedName(name);
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "environment: name kept:" << name << e.what();
        }
    }
    const int16_t slot = window_.QuotationIDValue;
    const QString path = ForMainOnly::GetQuotationPath(slot);
    try {
        book.DefinedNames().DefineText(L(QStringLiteral("ENV_NomDeFichier")),
                                       Wendrix::GetFileNameOfPath(path));
        book.DefinedNames().DefineText(L(QStringLiteral("ENV_CheminDeFichier")),
                                       Wendrix::GetDirectoryOfPath(path));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "environment: the file names were not defined:" << e.what();
    }
    // With no valid slot there are no variables to define, but the file names above and the
    // management names below still are.
    if (slot >= 0 && slot < ForMainOnly::QuotationSlotCount()) {
        const QuotationSlot& s = ForMainOnly::Slot(slot);
        // Names and values are matched by index. Blank names are unused entries and are skipped; a
        // refused variable is logged without stopping those after it.
        for (size_t i = 0; i < s.EnvironmentVariableNames.size(); ++i) {
            const QString name = basic::Trim(s.EnvironmentVariableNames[i]);
            if (name.isEmpty())
                continue;
            QString value = s.EnvironmentVariableValues[i];
            // Values are kept as typed, with the user's decimal separator, while the workbook is
            // given a point: with a comma as separator, "12,5" is defined as 12.5.
            if (DecimalSeparator != QStringLiteral("."))
                value.replace(DecimalSeparator, QStringLiteral("."), Qt::CaseInsensitive);
            try {
                book.DefinedNames().SetDefinedName(name, value);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "environment: variable not defined:" << name << e.what();
            }
        }
    }
    Wendrix::DefineManagementNames();
}
