#pragma once
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/sheet/Workbook.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The look-ups of articles prepared on one source base: one statement per index and number of
// keys given, each reading the fields a line carries and the size of the article's calculation
// sheet in one step; and, during a walk, the base's read lock kept between two looks at events.
struct GroupSourceFinders {
    QStringList fields; // in the table's order
    bool hasSheet = false;
    std::map<int, std::unique_ptr<db::Statement>> statements;
    std::unique_ptr<db::ReadHold> hold;
};

// The source bases of a walk over many groups (the check of a whole group base): the lookups of
// its groups take a base opened earlier in the walk from here rather than opening it again at
// each switch from one base to another. The most recently used stay open, read-only, until the
// walk ends with this object; their read locks are held between two runs of the window's events,
// which come every kEventsEveryMs at most.
class GroupSourceBases {
public:
    GroupSourceBases() = default;
    GroupSourceBases(const GroupSourceBases&) = delete;
    GroupSourceBases& operator=(const GroupSourceBases&) = delete;
    ~GroupSourceBases();

    static constexpr int kEventsEveryMs = 50;
    // The window's events (the user's input too unless `withoutUserInput`), when the last run is
    // kEventsEveryMs old or there was none, the read locks given back first: a writer of a source
    // base, or the stop button, waits no longer than that. True when they ran.
    bool LetEventsRun(bool withoutUserInput = false);

private:
    friend class GroupSourceLookup;
    struct Base {
        QString key;
        db::DatabasePtr base;
        db::RecordsetPtr articles;
        int articlesIndex = -1;
        int fieldCount = 0;
        bool forcedPriceBase = false;
        std::shared_ptr<GroupSourceFinders> finders;
    };
    void ReleaseReads();
    static void Close(Base& base);
    QElapsedTimer sinceEvents_;
    static constexpr size_t kMostKept = 16;
    // The most recently used first.
    std::vector<Base> bases_;
};

// A group line does not hold its article: it points to it by data path, base file name and the
// five keys, and the article is read again from its base each time the group is inserted or
// checked. One lookup object lives for one transfer: it keeps the base of the previous line open
// (the next line of the same base reuses it; the bases of a longer walk stay in its
// GroupSourceBases), the discount file of the downloaded bases once it is opened, and the answer
// to the missing-discount warning. Everything is opened read-only: nothing is ever written into a
// source base or the discount file.
class GroupSourceLookup {
public:
    // The keys in the content sheet's order: description, reference, family, supplier, user field.
    struct Request {
        std::array<QString, 5> keys;
        double path = 1;
        QString baseName;
    };
    enum class Outcome { Found, Unresolved, Abandon };
    struct Result {
        Outcome outcome = Outcome::Unresolved;
        // The status shown in the progress panel and the check report's text of a problem.
        QString status;
        QString report;
        // A problem of a downloaded base after which the line is still sought.
        bool webProblem = false;
        // Found: the article's fields by name, the file actually opened and its path number.
        std::vector<std::pair<QString, QVariant>> fields;
        QString openedFileName;
        int pathNumber = 1;
        // A forced-price base: SellingPriceForced is the 25th of exactly 25 fields.
        bool forcedPriceBase = false;
        // The article's own calculation sheet gave these.
        bool fromCalcSheet = false;
        double calcPrice = 0, calcDiscount = 0, calcTime = 0;
        // The discount of an article of a discount-coded downloaded base (from Remises.rem).
        bool discountFromFile = false;
        double fileDiscount = 0;
        QVariant Field(const char* name) const;
    };

    // `recognise`: the five check boxes "Reconnaître les articles non Web sur :".
    // `checkMode`: problems are reported, not asked about.
    // `kept`: the bases of a longer walk, which outlive this lookup (none: each base is closed at
    // the next switch and at the end).
    GroupSourceLookup(const std::array<bool, 5>& recognise, bool checkMode, GroupSourceBases* kept = nullptr);
    ~GroupSourceLookup();

    Result Locate(const Request& request);
    // Closes what is open (the end of a transfer).
    void Close();

    // The report line of a missing discount in checking mode (empty when none), read after Locate.
    const QString& DiscountReport() const { return discountReport_; }

    // --- What the steps are made of, tested on their own.
    // The bare file name of a group line: no folder part, no way up.
    static bool IsBareName(const QString& name);
    // The name the line points to, with the newest issue of its family in `folder` for a dated
    // downloaded base of data folder 9 or 10 ("~WEB" lines included).
    static QString ResolveIssue(const QString& folder, int path, const QString& fileName);
    // The first letter of each word in capitals, the rest in lower case.
    static QString ProperCase(const QString& text);
    // The index and its field order chosen by the first non-blank key.
    static int ChosenIndex(const std::array<QString, 5>& keys);

private:
    bool OpenBase(const QString& fullPath, Result& result);
    // The base in use given back: closed, or noted in `kept_` with the index its table is on.
    void ReleaseBase();
    void CheckWebBase(Result& result);
    bool OpenDiscountFile(Result& result);
    bool SeekArticle(const std::array<QString, 5>& keys, Result& result);
    // The seek of `prefix` on `index` through the base's prepared look-up: nothing when the
    // article has a calculation sheet to evaluate, which the table's recordset reads.
    std::optional<bool> FindPrepared(int index, const QVariantList& prefix, Result& result);
    bool EvaluateCalcSheet(const db::Recordset& article, Result& result);
    void LookUpFileDiscount(Result& result);

    std::array<bool, 5> recognise_;
    bool checkMode_;
    GroupSourceBases* kept_ = nullptr;
    QString openPath_;
    QString openFileName_;
    db::DatabasePtr base_;
    // Its table of articles, on the index of the last seek.
    db::RecordsetPtr articles_;
    int articlesIndex_ = -1;
    std::shared_ptr<GroupSourceFinders> finders_;
    // The ordinals of the fields a record carries, and of the calculation sheet, in `fieldsOf_`.
    const db::Recordset* fieldsOf_ = nullptr;
    std::vector<std::pair<int, QString>> ordinals_;
    int sheetOrdinal_ = -1;
    bool forcedPriceBase_ = false;
    bool usesDiscountFile_ = false;
    db::DatabasePtr discountBase_;
    db::RecordsetPtr discountTable_;
    bool discountFileOpen_ = false;
    QString supplierCode_;
    bool stopDiscountWarnings_ = false;
    QString discountReport_;
    std::unique_ptr<sheet::Workbook> calcBook_;
};
