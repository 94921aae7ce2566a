#pragma once
#include "platform/db/DBEngine.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

struct ReportGenState;
class ReportWindowLink;

// The fields of a build-up line that the market detail reads; an empty field reads "".
struct MarketLineFields {
    QString familly;
    QString databaseSource;
    QString reference;
    QString supplier;
    QString userDefinedField;
};

// The detail of one task in the "Marchés au bordereau" reports: its rows sorted and the identical
// ones merged, grouped by article family with a heading and a sub-total per family, the headings of
// the family tree of the article base the lines came from, and the references without their
// leading zeros. One is made for each call of the detail; it holds the article bases it opened and
// lets them go when it goes, whatever way the call ends: kept open a moment for the next call (the
// pagination lays the tasks one call each), let go once the program is idle or wants the file
// alone.
class MarketDetail {
public:
    // `overflows(rows)` tells whether a report of `rows` rows passes the sheet, and says so to the
    // user when it does (the detail's overflow); `sums(empty row, last detail row, sub-total row)`
    // writes a task's sub-total formulas over its rows again.
    MarketDetail(ReportGenState& state, ReportWindowLink& window, std::function<bool(int)> overflows,
                 std::function<void(int, int, int)> sums);
    ~MarketDetail();
    MarketDetail(const MarketDetail&) = delete;
    MarketDetail& operator=(const MarketDetail&) = delete;

    // The family columns 107 to 109 of a detail row.
    void WriteFamilyColumns(int row, const MarketLineFields& line);
    // Rows `first` to `last` sorted, and each row identical to the one above it merged into it; the
    // merged rows stay (their rows are the last argument's) until `NumberAndGroup` gives their
    // places to the family rows or deletes them. In the reports by families the rows keep their
    // places until then too, and move once, into the sort's order among the family rows: nothing
    // in between may read them by their order.
    int SortAndMerge(int first, int last);
    // The order numbers of rows `first` to `last` after the bill row's, the sub-total's after them,
    // then the family headings and sub-totals; the last detail row after them. A task laid without
    // its sub-total row (`withSubTotal` false) is numbered only; one whose headings the sheet
    // cannot hold is numbered only, once `overflows` has said so.
    int NumberAndGroup(int billRow, int first, int last, bool withSubTotal);
    // The leading zeros of the references and of the family sub-totals' labels of rows `from` to
    // `to` removed.
    void StripReferences(int from, int to);

    // "01.02.03" gives "1.2.3", "0105 0020" gives "105 20", "00.01" gives "00.1".
    static QString StripLeadingZeros(const QString& text);

    // What no family is, so that lines without one sort last.
    static const QString kNoFamily;

private:
    struct TreeFamily {
        QString value;
        QString text;
    };
    // What the family grouping lays with one detail row, found before any row is inserted.
    struct FamilyStep {
        int row = 0;         // the detail row, as it stands before the family rows go in
        bool opens = false;  // the row starts a family
        bool closes = false; // ... and a family ends above it, whose sub-total goes there
        bool named = false;  // the family it starts has a heading: it is not the lines without one
        QString family;
        std::optional<QString> text;
        double closedCost = 0;
        double closedSelling = 0;
        QString closedLabel;
        std::vector<TreeFamily> tree; // the tree headings above the row, nearest first
    };
    // The steps of rows `first` to `last`, with the last family's sums and label.
    std::vector<FamilyStep> PlanFamilies(int first, int last, double& cost, double& selling, QString& label);
    static int RowsOf(const FamilyStep& step);
    bool Merged(int row) const;
    int MergedAbove(int row) const;
    // The merged rows deleted; `last` after them.
    int DropMerged(int last);
    // Rows `first` to `last` in the order the merge's sort found, as they stand.
    std::vector<int> RowsInOrder(int first, int last) const;
    // Rows `first` to `last` moved into that order, where no family rows are laid among them.
    void Arrange(int first, int last);
    // The headings, sub-totals and tree headings of the steps laid among rows `first` to `last`;
    // the last detail row after them.
    // The last family's sub-total, under the detail rows when shown.
    struct LastFamily {
        bool shown;
        double cost;
        double selling;
        QString label;
        const std::function<void(int, int, int)>& sums;
    };
    int LayFamilyRows(int first, int last, const std::vector<FamilyStep>& plan, const LastFamily& closing,
                      const std::function<void(int, double, double, const QString&)>& subTotal,
                      const std::function<void(int)>& rightAligned);
    // The article base named by a line's source ("NN - FILE.ZXB") opened shared and read-only, and
    // its family code field read when asked; no base counts as open when it cannot be.
    void OpenBase(const QString& source, bool readCodeField);
    // The open base set aside among the kept ones (`keep`) or closed; none is open after.
    void CloseBase(bool keep = true);
    // The base of `key` (its folder and name in upper case) as this or the last calls left it,
    // when it is still the same file.
    bool TakeKept(const QString& key);
    QString CodeOf(const MarketLineFields& line) const;
    // A row of the open base's family tree as a seek on its index finds it, its fields as stored:
    // each reads as the field would (a Null raises when read, as the field does).
    struct TreeRow {
        bool found = false;
        QVariant fields[3]; // the marker read when asked
        QString Text(int field) const;
    };
    // The seek's row, sought once while the base's file stays as it was: every line of a task, and
    // every task, asks again for the same parents.
    const TreeRow& Sought(const QString& comparison, const QString& key, bool withMarker = false);
    // What was read in one base: the rows sought, by comparison, key and whether the marker was
    // read; and by row code, the families its seeks found above it, nearest first, as found
    // whether shown or not (every task's lines ask again for the same codes).
    struct SoughtRows {
        std::map<std::tuple<QString, QString, bool>, TreeRow> rows;
        std::map<QString, std::vector<TreeFamily>> above;
        bool empty() const { return rows.empty() && above.empty(); }
        void swap(SoughtRows& other) {
            rows.swap(other.rows);
            above.swap(other.above);
        }
        void merge(SoughtRows& other) {
            rows.merge(other.rows);
            above.merge(other.above);
        }
    };
    // What tells that the open base's file changed since (the commits of other connections and the
    // changes of its own) read into `openState_`; none when it cannot be read.
    void ReadFileState();
    // The tree families above row code `code`, nearest first, not yet shown.
    std::vector<TreeFamily> TreeFamiliesOf(const QString& code);
    // The tree families above row code `code` as the seeks find them, nearest first, whether
    // shown or not; `whole` false when a read failed on the way (what came before it stands).
    std::vector<TreeFamily> FamiliesAbove(const QString& code, bool& whole);
    void FamilyFont(int r1, int c1, int r2, int c2);

    ReportGenState& state_;
    ReportWindowLink& window_;
    std::function<bool(int)> overflows_;
    std::function<void(int, int, int)> sums_;
    struct KeptBases;
    std::unique_ptr<KeptBases> kept_;
    db::DatabasePtr base_;
    db::RecordsetPtr tree_;
    QString openBase_;
    QString openKey_;
    // The last base that could not be opened in this call: not tried again for every row.
    QString refusedBase_;
    // The last line's source, as written and trimmed in upper case.
    QString sourceText_;
    QString sourceKey_;
    int codeField_ = 0;
    QSet<QString> shownFamilies_;
    // By base (its key), the rows sought in it as its file stood when the base was opened or taken
    // back.
    std::map<QString, SoughtRows> sought_;
    std::pair<quint64, quint64> openFile_;
    std::optional<std::pair<qint64, qint64>> openState_;
    std::chrono::steady_clock::time_point openStateRead_;
    // The rows merged into the row above them and not yet deleted, in order.
    std::vector<int> merged_;
    // The task's rows in the sort's order where the family report leaves them in place until its
    // rows are laid; empty when they stand in order.
    std::vector<int> sorted_;
};
