#pragma once
#include "platform/basic/Conversions.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>

// The arithmetic of the bill's prices and quantities: the roundings it relies on, the fixed point
// of four decimals its quantity test counts in, and the 32-bit floats some fields are stored in.
// A C++ double never traps, so every result that reaches a field goes through one of the checks
// below: what would have been an overflow comes back empty.
namespace BillArithmetic {

// The error number that an overflow stands for in the messages.
inline constexpr int32_t kOverflow = 6;

// The value when it is a finite number.
inline std::optional<double> Finite(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// Halves to even at `decimals`; a negative count rounds at the power of ten it names (-1 to tens).
inline double HalfEven(double value, int decimals) {
    if (decimals >= 0)
        return basic::Round(value, decimals);
    const double scale = std::pow(10.0, -decimals);
    return basic::Round(value / scale, 0) * scale;
}

// The value as a whole number of ten-thousandths, halves to even, as a 64-bit integer; empty when
// it lies beyond that range or is not a number.
inline std::optional<int64_t> TenThousandths(double value) {
    const double scaled = basic::Round(value * 10000.0, 0);
    // 2^63 is exact in a double; the range is open at both ends, as the integer's is at the top.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        return std::nullopt;
    return int64_t(scaled);
}

// The nearest 32-bit float, as a double, the way a single-precision field stores it; empty beyond
// the float range or for a value that is not a number.
inline std::optional<double> Single(double value) {
    double narrowed = 0;
    if (!db::JetSingle(value, narrowed))
        return std::nullopt;
    return narrowed;
}

// A failure's code as the messages show it: six digits.
inline QString ErrorCode(int32_t number) {
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

// A level of the workspace's transactions, rolled back unless committed: the writes of a step go
// together or not at all, inside whatever transaction the caller holds.
class Transaction {
public:
    explicit Transaction(db::WorkspacePtr workspace) : workspace_(std::move(workspace)) {
        workspace_->BeginTrans();
        level_ = workspace_->TransactionLevel();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (level_ > 0)
            Rollback();
    }
    void Commit() {
        while (level_ > 0 && workspace_->TransactionLevel() >= level_)
            workspace_->CommitTrans();
        level_ = 0;
    }
    // Never raises: a rollback that fails leaves its line in the log of the caller's library.
    void Rollback() noexcept;

private:
    db::WorkspacePtr workspace_;
    int level_ = 0;
};

} // namespace BillArithmetic
