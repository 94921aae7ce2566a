#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"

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

} // namespace sheettest
