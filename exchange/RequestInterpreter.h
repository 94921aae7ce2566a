#pragma once
#include "exchange/RequestLanguage.h"

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Database;
class Recordset;
} // namespace db

// Runs an accepted request list: over the build-up lines of the tasks of a scope of a quotation,
// or over the articles of one base. Each record takes the requests in their order, each seeing
// what the requests before it wrote into the same record; a record is written once, after its
// requests. The run opens no transaction: its caller holds one around it, so that a failure
// takes back every write of the run.
namespace RequestInterpreter {

// A record's values by their position in its table; a null QVariant for an empty value. Only the
// positions the run reads hold a value.
using Values = std::vector<QVariant>;

// What one record became.
struct Outcome {
    bool matched = false; // some request's conditions held
    bool deleted = false; // the article was deleted (base requests)
    std::vector<int> changed; // positions written, in no order, each once
};

// The evaluation of a list over records, without any table.
class Evaluator {
public:
    Evaluator(const RequestLanguage::AcceptedList& list, const RequestLanguage::Catalogue& catalogue,
              bool quotation);
    // Applies the list to `values`; counts each request whose conditions held in `counters`
    // (requests 1 to 21).
    Outcome Treat(Values& values, std::array<int64_t, 21>& counters) const;
    // Whether the conditions of `request` hold on `values`.
    bool Holds(const RequestLanguage::Request& request, const Values& values) const;
    // The positions the list reads or writes, and the size of a record's values.
    std::vector<int> Positions() const;
    int ValueCount() const { return quotation_ ? 32 : 25; }
    // The type of the catalogue's field at a table position (a number for a position outside it).
    RequestLanguage::FieldType TypeAt(int position) const;

private:
    const RequestLanguage::CatalogueField* Field(int number) const;
    const QVariant& Read(int field, const Values& values) const;
    QVariant OperandValue(const RequestLanguage::Operand& operand, const Values& values) const;
    void Assign(const RequestLanguage::Action& action, Values& values, std::vector<int>& changed) const;
    void Blank(Values& values, std::vector<int>& changed) const;

    const RequestLanguage::AcceptedList& list_;
    const RequestLanguage::Catalogue& catalogue_;
    bool quotation_;
    std::vector<const RequestLanguage::CatalogueField*> byNumber_;
};

// Where the run shows its progress and hears the stop button.
class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void TaskShown(const QString& pathText) { (void)pathText; }
    virtual void Counted(int requestNumber, int64_t count) { (void)requestNumber, (void)count; }
    // After every 15th record and at the end.
    virtual void Processed(int64_t count) { (void)count; }
    virtual bool StopAsked() { return false; }
};

// The action of a conditions-only mode on a matching record: `records` is the run's recordset on
// the record's table, for writing it by its row id. A failure raises basic::Error.
class MatchAction {
public:
    virtual ~MatchAction() = default;
    // The positions the action reads.
    virtual std::vector<int> Positions() const = 0;
    virtual void Matched(db::Recordset& records, int64_t rowId, const Values& values) = 0;
};

struct RunResult {
    int64_t processed = 0;
    bool interrupted = false;
    std::array<int64_t, 21> counters{};
    // A write that failed: the run stopped at the record named.
    std::optional<int32_t> failureNumber;
    QString failureDescription;
    QString failedRecord;
};

// The quotation's part: the tasks whose index begins with `prefix`, in display order.
struct QuotationScope {
    db::Database* lines = nullptr; // the connection of the build-up lines
    db::Database* tasks = nullptr; // the connection of the task table
    QString prefix;
    // The tree path text of a task at a screen position, and the mark of wrong selling prices.
    std::function<QString(int16_t position)> pathText;
    std::function<void()> markPricesWrong;
};

// The scope prefix of a 16-character task index: its trailing "00" pairs removed.
QString ScopePrefix(const QString& taskIndex);
// The current-task label: the path cut to its last 22 characters and "..." beyond 25.
QString ShownPath(const QString& path);

RunResult RunOnQuotation(const QuotationScope& scope, const RequestLanguage::AcceptedList& list, RunSink& sink,
                         MatchAction* conditionsOnly = nullptr);

// The articles of a base, each met exactly once, in the order the base keeps them (by row id).
// `rights` go to the write gate.
struct BaseScope {
    db::Database* base = nullptr;
    QString rights;
    bool textCurrencies = true;
    bool hasForcedPrice = true;
};

RunResult RunOnBase(const BaseScope& scope, const RequestLanguage::AcceptedList& list, RunSink& sink,
                    MatchAction* conditionsOnly = nullptr);

} // namespace RequestInterpreter
