#pragma once
#include "platform/db/DBEngine.h"

#include <QSet>
#include <QString>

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
// leading zeros. One is made for each call of the detail; it holds the article base it opened and
// closes it when it goes, whatever way the call ends.
class MarketDetail {
public:
    MarketDetail(ReportGenState& state, ReportWindowLink& window);
    ~MarketDetail();
    MarketDetail(const MarketDetail&) = delete;
    MarketDetail& operator=(const MarketDetail&) = delete;

    // The family columns 107 to 109 of a detail row.
    void WriteFamilyColumns(int row, const MarketLineFields& line);
    // Rows `first` to `last` sorted, and each row identical to the one above it merged into it and
    // deleted; the last detail row after the merge.
    int SortAndMerge(int first, int last);
    // The order numbers of rows `first` to `last` after the bill row's, the sub-total's after them,
    // then the family headings and sub-totals; the last detail row after them. A task laid without
    // its sub-total row (`withSubTotal` false) is numbered only.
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
    // The article base named by a line's source ("NN - FILE.ZXB") opened shared and read-only, and
    // its family code field read when asked; no base counts as open when it cannot be.
    void OpenBase(const QString& source, bool readCodeField);
    void CloseBase();
    QString CodeOf(const MarketLineFields& line) const;
    // The tree families above row code `code`, nearest first, not yet shown.
    std::vector<TreeFamily> TreeFamiliesOf(const QString& code);
    void FamilyFont(int r1, int c1, int r2, int c2);

    ReportGenState& state_;
    ReportWindowLink& window_;
    db::DatabasePtr base_;
    db::RecordsetPtr tree_;
    QString openBase_;
    // The last base that could not be opened in this call: not tried again for every row.
    QString refusedBase_;
    int codeField_ = 0;
    QSet<QString> shownFamilies_;
};
