#pragma once
#include "tests/quotewin/editing/EditingFixture.h"

#include "core/Globals.h"
#include "platform/basic/Regional.h"

namespace testsupport {

inline constexpr int kBill = 0;
inline constexpr int kTaskSheet = 1, kEdition = 2;

// The quotation of the editing tests, its first task carrying a description block of three rows
// with texts in column A under its heading row, under a comma locale.
class BillFixture : public EditingFixture {
protected:
    void Content(QuotationContent& c) override {
        for (QuotationTask& t : c.tasks)
            if (t.index == RealisticTaskIndex(1, 1))
                t.memo = DescriptionMemo({QStringLiteral("Fouilles"), QStringLiteral("en rigole"),
                                                       QStringLiteral("à la main")},
                                                      {QStringLiteral("a"), QStringLiteral("b")});
    }
    void SetUp() override {
        DecimalSeparator = QStringLiteral(",");
        EditingFixture::SetUp();
    }
    void TearDown() override {
        EditingFixture::TearDown();
        DecimalSeparator = QStringLiteral(".");
    }
    // The routine as the end-of-edit handler calls it, on a cell the keyboard cannot reach.
    QString Store(int sheet, int row, int col, const QString& typed, int16_t& cancel) {
        Book(kBill).SetSheet(sheet);
        Book(kBill).SetActiveCell(row, col, sheet);
        QString text = typed;
        cancel = 0;
        w_->Bill().StoreBordereauEntry(text, cancel);
        return text;
    }
    int HeadingRow() { return int(Book(kBill).NumberSRC(kTaskSheet, 5, 13)); }
    void Leave() {
        if (Grid(kBill).Editing().EditInProgress())
            Key(Qt::Key_Escape);
        ui::TestScript::ClearLog();
    }
    basic::ScopedRegional regional_{basic::RegionalSettings::French()};
};


} // namespace testsupport
