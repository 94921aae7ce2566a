/*
 * Gives the quotation file tests a window without widgets and a quotation file in a temporary
 * folder of their own. The fake window holds the database, the workbooks and the flags that the
 * file routines reach through its two interfaces, and counts some of their calls for the tests to
 * check. A test creates a file, then opens it in slot 0, which registers the window and makes that
 * slot current. The slots are global, so they are emptied both before opening and after the test.
 */
#pragma once
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/QuotationFileLink.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// A quotation window reduced to what the file routines use.
class FakeQuotation : public QuotationWindowLink, public QuotationFileLink {
public:
    // No widget stands behind this window, so it can only serve routines that do without one.
    QWidget* Window() override { return nullptr; }
    int16_t QuotationID() const override { return 0; }
    QString TheWhereAmIString() const override { return QStringLiteral("A"); }
    void SetTheGlobalSharingUSER(const QString&) override {}
    QWidget* Catalog() override { return nullptr; }
    QWidget* F1Book1(int) override { return nullptr; }
    void EGiveFocusToGrid() override {}
    void EndHighlighter() override {}
    std::optional<QString> NodeFullPath(const QString&) const override { return std::nullopt; }
    void Unload() override {}

    // Reads and replaces the public member itself, so a test sees at once which database a routine
    // has left in the window.
    db::DatabasePtr MinuteObject() const override { return minute; }
    void SetMinuteObject(db::DatabasePtr d) override { minute = std::move(d); }
    db::WorkspacePtr MyWorkspace() const override { return db::DBEngine().DefaultWorkspace(); }
    int16_t GetCurrentTabVCI() const override { return currentTab; }
    void SetCurrentTabVCI(int16_t s) override { currentTab = s; }
    bool GetRecordEnvironSheet() const override { return recordEnviron; }
    void SetRecordEnvironSheet(bool v) override { recordEnviron = v; }
    sheet::Workbook& BillWorkbook() override { return bill; }
    sheet::Workbook& EnvironmentWorkbook() override { return environment; }
    void LoadENVVar() override {}
    // Drops the argument and keeps only the number of calls.
    void SetSI(int) override { ++setSICalls; }
    void RemoveBottomLinesRightCols(int) override { bill.Ranges().RemoveBottomLinesRightCols(); }
    void ShowBordereauAfterLoad() override { ++shownAfterLoad; }

    db::DatabasePtr minute;
    int16_t currentTab = 0;
    // While this is false a save leaves the stored environment alone; a save that has stored it
    // sets it back to false.
    bool recordEnviron = false;
    sheet::Workbook bill;
    sheet::Workbook environment;
    int setSICalls = 0;
    int shownAfterLoad = 0;
};

// A private folder per test, Windows paths into it, and a quotation open in slot 0.
class QuoteFileTest : public ::testing::Test {
protected:
    // Declared before the window and therefore destroyed after it, so the folder outlives the
    // database and workbooks the window holds.
    QTemporaryDir dir;
    FakeQuotation window;

    QString NativeOf(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString PathOf(const QString& name) const { return fs::ToWindows(NativeOf(name)); }

    QString CreateQuotation(const QString& name = QStringLiteral("DEVIS.DEV"), bool withoutRows = false,
                            bool buffers = false, bool v30 = true) {
        const QString path = PathOf(name);
        // The flags go on in another order than they come in, with v30 first. All three are bool,
        // so the compiler would not notice a swap.
        CommonCreateDev::CreateQuotationDatabase(path, v30, withoutRows, buffers);
        return path;
    }

    // Opens the quotation as the current slot's window holds it.
    void OpenInSlot(const QString& path) {
        ForMainOnly::ResetQuotationSlots();
        QuotationSlot& s = ForMainOnly::Slot(0);
        // The slot points at a member of the fixture and must be emptied before the fixture goes,
        // which TearDown does.
        s.QuotationWindows = &window;
        s.QuotationSlotInUse = true;
        s.QuotationFilePaths = path;
        CurrentQuotationSlot = 0;
        window.minute = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    }

    // A test may have closed the database itself, in which case it is closed a second time here. A
    // derived fixture that overrides this must call it.
    void TearDown() override {
        if (window.minute)
            window.minute->Close();
        ForMainOnly::ResetQuotationSlots();
    }
};

// Gives the number of the error that f raises, or 0 when it returns normally. Exceptions of other
// types pass through to the caller.
inline int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const basic::Error& e) {
        return e.Number();
    }
    return 0;
}
