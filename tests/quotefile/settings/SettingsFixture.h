/*
 * Gives each settings test its own quotation file in a temporary folder, with slot 0 and a window
 * bound to it. SetUp creates the file, clears the slots and calls FreshWindow, which tests call
 * again to imitate reopening. The helpers that touch the file share one connection, opened on
 * demand by Minute and closed by CloseMinute when they are done. A test that calls Minute itself
 * has to close the connection before it loads.
 */
#pragma once
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_ColumnSets.h"
#include "quotefile/ForMainOnly_LoadSettings.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_WriteSettings.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A new quotation file in a private folder, open in slot 0 with a fresh quotation window.
class SettingsTest : public ::testing::Test {
protected:
    // Removes the folder when destroyed. Declared before the window, it outlives it.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Poste> window;

    void SetUp() override {
        PassThroughReportGen::InitMinuteColumnNames();
        // The workspace is global and outlasts a single test, so it is set up only if none exists
        // yet.
        if (!TheWorkspace)
            Localize::InitWorkspace();
        path = fs::ToWindows(dir.path() + QStringLiteral("/DEVIS.DEV"));
        CommonCreateDev::CreateQuotationDatabase(path, true, false, false);
        ForMainOnly::ResetQuotationSlots();
        FreshWindow();
    }

    void TearDown() override {
        // The connection belongs to the window's state and has to be closed while the window
        // exists. The slot's pointer is cleared next, so it never points to a destroyed window.
        CloseMinute();
        ForMainOnly::Slot(0).QuotationWindows = nullptr;
        window.reset();
        ForMainOnly::ResetQuotationSlots();
        BordereauPrintArea.clear();
    }

    // A new window in a slot that holds what a new slot holds, as when the file is opened again.
    void FreshWindow() {
        // On the first call there is no window yet, which CloseMinute allows for.
        CloseMinute();
        ForMainOnly::Slot(0).QuotationWindows = nullptr;
        window = std::make_unique<Poste>();
        QuotationSlot& s = ForMainOnly::Slot(0);
        // Wipes the whole slot, so it must come before the window, the in-use flag and the path
        // are set.
        s = QuotationSlot{};
        s.QuotationWindows = window.get();
        s.QuotationSlotInUse = true;
        s.QuotationFilePaths = path;
        // Load and Write pass no slot on, so the current slot must be the one prepared here.
        CurrentQuotationSlot = 0;
        BordereauPrintArea.clear();
    }

    QuotationSlot& Slot() { return ForMainOnly::Slot(0); }
    // Built anew on each call, because FreshWindow replaces the window.
    QuotationSettings::Targets Targets() { return {*window, Slot()}; }

    bool Load() {
        // Starts as true, so a load that returns without setting it counts as failed.
        bool failed = true;
        ForMainOnly::LoadQuotationSettings(failed);
        return !failed;
    }

    // The connection the window writes its settings through.
    db::Database& Minute() {
        if (!window->State().MinuteObjectDatabase)
            window->State().MinuteObjectDatabase = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        return *window->State().MinuteObjectDatabase;
    }
    void CloseMinute() {
        if (window && window->State().MinuteObjectDatabase) {
            // The recordset is released before the database it may depend on is closed. A second
            // call finds no database and does nothing.
            window->State().WPRCloneRecordset.reset();
            window->State().MinuteObjectDatabase->Close();
            window->State().MinuteObjectDatabase.reset();
        }
    }
    void Write(bool withTaskTree = false) {
        // Called only to open the connection, which must be in place before the settings are
        // written.
        Minute();
        ForMainOnly::WriteQuotationSettings(withTaskTree);
        CloseMinute();
    }

    // Direct access to the file between the steps.
    void SetNumber(const QString& label, double value) {
        ForMainOnly::SetQuotationOptionIn(Minute(), label, value);
        CloseMinute();
    }
    void SetText(const QString& label, const QString& value) {
        ForMainOnly::SetQuotationTextOption(Minute(), label, value);
        CloseMinute();
    }
    std::optional<QString> Text(const QString& label) {
        // The value is taken out before the connection closes, as in the other reading helpers.
        auto v = ForMainOnly::GetQuotationTextOption(Minute(), label);
        CloseMinute();
        return v;
    }
    double Number(const QString& label) {
        const double v = ForMainOnly::GetQuotationOptionIn(Minute(), label);
        CloseMinute();
        return v;
    }
    void Execute(const QString& sql, const QVariantList& params = {}) {
        Minute().Execute(sql, params);
        CloseMinute();
    }
    void DropTable(const QString& name) {
        Minute().TableDefs().Delete(name);
        CloseMinute();
    }
    bool HasTable(const QString& name) {
        const bool has = Minute().TableExists(name);
        CloseMinute();
        return has;
    }
    int RowCount(const QString& table) {
        const int n = Minute().OpenRecordset(table)->RecordCount();
        CloseMinute();
        return n;
    }
};
