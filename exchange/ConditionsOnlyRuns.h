#pragma once
#include "exchange/RequestInterpreter.h"
#include "platform/db/Database.h"

#include <QString>
#include <set>
#include <tuple>

namespace db {
class Database;
}

// The actions of the modes whose requests are conditions only: the calculation sheet of an
// article carried over to every matching article of a base or removed from them, and a specific
// article base made of the matching build-up lines of a quotation.
namespace ConditionsOnlyRuns {

// The first request of these modes: every article with a description, or every line with a
// description and a quantity.
QString InitialRequest(RequestLanguage::Mode mode);

// The sheet file (ArtSheet.TMP of the temporary folder) and the sheet's used rows and columns
// given to each matching article, in one update; a file that cannot be read leaves the article as
// it was and is told once, the run going on.
class SheetCarryOver : public RequestInterpreter::MatchAction {
public:
    SheetCarryOver(QString sheetFile, int rows, int cols) : file_(std::move(sheetFile)), rows_(rows), cols_(cols) {}
    std::vector<int> Positions() const override { return {}; }
    void Matched(db::Recordset& articles, int64_t rowId, const RequestInterpreter::Values& values) override;
    // The error text of the sheet file, empty when every load succeeded.
    const QString& LoadError() const { return loadError_; }

private:
    QString file_;
    int rows_;
    int cols_;
    QString loadError_;
};

// Every matching article loses its sheet: the sheet emptied, both counts 0.
class SheetRemoval : public RequestInterpreter::MatchAction {
public:
    std::vector<int> Positions() const override { return {}; }
    void Matched(db::Recordset& articles, int64_t rowId, const RequestInterpreter::Values& values) override;
};

// Each matching line becomes an article of the new base unless an article of its five keys is
// there already, and is stamped with the base's source value.
class SpecificBase : public RequestInterpreter::MatchAction {
public:
    // `base` is open on the new base; `pathNumber` and `fileName` make the stamp. The currency
    // codes of the quotation by line number, for a base that keeps codes.
    SpecificBase(db::Database& base, int pathNumber, const QString& fileName, std::vector<QString> currencyCodes);
    std::vector<int> Positions() const override;
    void Matched(db::Recordset& lines, int64_t rowId, const RequestInterpreter::Values& values) override;
    const QString& Stamp() const { return stamp_; }
    int Added() const { return added_; }

private:
    db::Database& base_;
    db::RecordsetPtr articles_;
    QString stamp_;
    std::vector<QString> currencyCodes_;
    bool textCurrencies_ = true;
    std::set<std::tuple<QString, QString, QString, QString, QString>> keys_;
    int added_ = 0;
};

// The source-base value of a base: "NN - FILE.ZXB".
QString SourceStamp(int pathNumber, const QString& fileName);

// "Continuation impossible, vérifiez la place sur le disque !" with the error's number and text.
QString DiskFailureText(int32_t number, const QString& description);

} // namespace ConditionsOnlyRuns
