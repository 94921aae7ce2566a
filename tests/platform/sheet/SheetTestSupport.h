#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"

namespace sheettest {

// Number of the basic::Error the call raises, 0 when it raises none.
inline int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const basic::Error& e) {
        return e.Number();
    }
    return 0;
}

// Displayed texts depend on the regional separators; tests fix the French ones.
class FrenchDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        sheet::SetSeparators(sheet::DisplaySeparators{QChar(u','), QChar(u' '), QStringLiteral("€")});
    }
    void TearDown() override { sheet::FollowRegionalSeparators(); }
};

// The workbook's structure changes: insertions, deletions, moves, copies and their formulas.
class Structure : public FrenchDisplay {
protected:
    // Column A holds 1..n, column B doubles column A by formula.
    void Fill(int n) {
        for (int r = 1; r <= n; ++r) {
            book.SetNumberRC(r, 1, r);
            book.SetFormulaRC(r, 2, QStringLiteral("A%1*2").arg(r));
        }
    }
    sheet::Workbook book;
};

} // namespace sheettest
