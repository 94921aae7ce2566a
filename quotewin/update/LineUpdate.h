#pragma once
// The update of one task's build-up lines from the article bases they came from, without any
// window: the call's state (the base open for searching, the discount file, the newest web
// issues), the walk over the lines, the search of each line's article and what is written into
// the line. The quotation window's routine builds one per call with its cursor on the lines and
// a reporter (the report file of a whole update, or the questions of the build-up sheet); a test
// or a benchmark builds one on any cursor.
#include "bases/files/KeptOpen.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "quotewin/update/UpdateChoices.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sheet {
class Workbook;
}

namespace LineUpdateDetail {
// The fields of an article the update reads, their places in a base's table found once.
enum ArticleField {
    Description,
    Reference,
    Familly,
    Supplier,
    UserDefinedField,
    Unit,
    Currencies,
    SupplyKind,
    KindOfWork,
    WorkTime,
    HardPrice,
    PriceOff,
    SellingPriceForced,
    AlterDate,
    SpreadSheet,
    ArticleFieldCount
};
struct WebIssue {
    QString family; // upper case
    QString fileName;
    int issue = 0;
};
} // namespace LineUpdateDetail

// The bases an update opened and found fit, open read-only and shared with their table of
// articles, and the discount file: kept for one call, or for a whole run over the quotation's
// tasks, so that the lines of a base met again reach it without opening it anew.
class KeptBases : public KeptOpen::Held {
public:
    struct Base {
        db::DatabasePtr base;
        db::RecordsetPtr articles;
        // Per LineUpdateDetail::ArticleField, its ordinal in `articles`, -1 when the base lacks it.
        std::array<int, LineUpdateDetail::ArticleFieldCount> ordinal{};
        QString index;
        bool forcedPrices = false;
        // The web header, read once.
        bool headerRead = false, header = false;
        QString type, code, ownName;
        // The file's identity when it was opened: a file put in its place meanwhile is another base.
        std::pair<quint64, quint64> file{};
    };
    KeptBases() = default;
    ~KeptBases() override;
    KeptBases(const KeptBases&) = delete;
    KeptBases& operator=(const KeptBases&) = delete;
    // By the full path in upper case; nullptr when not kept.
    Base* Find(const QString& key);
    Base& Keep(const QString& key, Base base);
    db::DatabasePtr discountFile;
    // Its table of discounts, and what its header said of each supplier code checked.
    db::RecordsetPtr remises;
    std::vector<std::pair<QString, QString>> checkedSuppliers;

    // The bases of the build-up sheet's update stay open a moment after each call (KeptOpen), so
    // that calls made one after another (the lines replaced one by one, a new selection updated at
    // once) find them open with their pages read. TakeIdle gives what is still kept, without a base
    // whose file was replaced meanwhile and with what was read of the headers and of the discount
    // file forgotten; KeepIdle keeps a call's bases.
    static constexpr int kIdleMs = 1000;
    static std::unique_ptr<KeptBases> TakeIdle();
    static void KeepIdle(std::unique_ptr<KeptBases> bases);

private:
    void ForgetWhatMayHaveChanged();
    std::vector<std::pair<QString, std::unique_ptr<Base>>> bases_;
};

// What may stop the work on a line, in the order the walk meets them.
enum class UpdateProblem { NoReference, MissingBase, BaseInUse, WebBase, UnreadableBase, ArticleNotFound };

struct UpdateProblemInfo {
    UpdateProblem kind = UpdateProblem::ArticleNotFound;
    int line = 0;
    bool lastLine = false;
    QString displayName; // the base file name, or for a web line its family & " [DATE].ZXB"
    QString folder;
    QString name;
    QString message; // the web base's message
};

// Where the problems of a call go. Each answer is true to go on with the next line and false to
// end the call.
class UpdateReporter {
public:
    virtual ~UpdateReporter() = default;
    virtual bool Problem(const UpdateProblemInfo& problem) = 0;
    // The line goes on with currency row 99.
    virtual void CurrencyMissing(int line, const QString& code) = 0;
    // The line is written with a discount of 0 unless the answer is false.
    virtual bool ZeroDiscount(int line, const QString& reason) = 0;
    // The first line of the call whose article was found (sheet mode counts these).
    virtual void Found() {}
    // Sheet mode shows the line being worked on.
    virtual void Showing(const std::array<QString, 5>& values, int line, const QString& name,
                         const QString& folder, int pathNumber, bool web) {
        (void)values, (void)line, (void)name, (void)folder, (void)pathNumber, (void)web;
    }
    // Set by the call: a reporter runs it before it lets pending events run or asks the user.
    std::function<void()> beforeEvents;

    // Before the call or the reporter asks the user something.
    virtual void BeforeQuestion() { BeforeEvents(); }

protected:
    void BeforeEvents() const {
        if (beforeEvents)
            beforeEvents();
    }
};

// What the call reads of the quotation and of the program's settings.
struct LineUpdateContext {
    // The quotation's lines on the index of task and line.
    db::Recordset* minute = nullptr;
    std::array<QString, 11> dataPaths{};
    std::array<QString, 100> currencyCodes{};
    bool rowsInColumnsShown = false;
    bool importWithNoPriceOff = false;
    // Set between two lines by the progress window's stop.
    std::function<bool()> cancelled;
    // Engine mode, every sixth line: the line and the last line; `beforeEvents` is run before
    // pending events are let run.
    std::function<void(int line, int last, const std::function<void()>& beforeEvents)> progress;
    // The bases kept open by the run that makes the calls; none: the call keeps its own.
    KeptBases* kept = nullptr;
    // The workbook that evaluates the articles' calculation sheets.
    sheet::Workbook* calcBook = nullptr;
};

struct LineUpdateRequest {
    int firstLine = 0, lastLine = 0;
    QString task;
    bool fromSheet = false;
    QStringList chosenBases;
    UpdateChoices choices;
    // Forced mode: this base (in the form of a line's source) and this reference for every line.
    QString forcedBase, forcedReference;
    // A fallback base for lines without a source: file name and path number.
    QString fallbackName;
    int fallbackPath = 1;
};

class LineUpdate {
public:
    LineUpdate(const LineUpdateContext& context, UpdateReporter& reporter);
    ~LineUpdate();
    LineUpdate(const LineUpdate&) = delete;
    LineUpdate& operator=(const LineUpdate&) = delete;

    // Walks the lines of the range, from its first line to its last or to a missing line.
    void Run(LineUpdateRequest& request);

    int UpdatedLines() const { return updated_; }
    bool Stopped() const { return stopped_; }
    // The last line's base file or article was missing (forced mode sets ForcedBaseMissed).
    bool LastLineMissed() const { return lastMissed_; }
    // The full path of the last base opened for searching.
    const QString& LastOpenedPath() const { return lastOpened_; }
    // Bases examined and opened for searching during the call.
    int BasesOpened() const { return basesOpened_; }

    // --- What the steps are made of, tested on their own.
    // The path number, the folder and the bare base name of a line's source; nullopt when the
    // name is not a bare file name.
    struct Source {
        int pathNumber = 1;
        QString folder;
        QString name;
    };
    static std::optional<Source> SourceOf(const QString& databaseSource, const QString& name, bool hasFallback,
                                          int fallbackPath, const std::array<QString, 11>& dataPaths);
    // The currency row of a code in the quotation's table, 99 when it lacks it, 0 for no code.
    static int CurrencyRow(const QString& code, const std::array<QString, 100>& codes);

private:
    bool HandleLine(int line, LineUpdateRequest& request);
    // Part of the source bases.
    QString NewestIssue(int pathNumber, const QString& folder, const QString& name);
    std::optional<UpdateProblemInfo> CheckBase(const QString& folder, const QString& name, int pathNumber, bool web,
                                               UpdateProblemInfo problem);
    void OpenDiscountFile(const QString& supplierCode, const QString& baseOwnName, QString& message);
    void CloseBase();
    void CloseDiscountFile();
    bool FindArticle(const std::array<QString, 5>& values, const std::array<bool, 5>& flags, bool web);
    // The article field of the current base, Null when the base lacks it.
    QVariant ArticleValue(LineUpdateDetail::ArticleField field) const;
    // The reads of the bases share one hold on their files for a few milliseconds at a time
    // instead of taking and dropping it per statement; the hold is let go before anything waits
    // on the user or the event loop, so that another program writing a base waits no longer
    // than that.
    void HoldReads();
    void ReleaseReads();
    void ReleaseReadsIfOld();
    // The time written into the lines: read from the clock once per hold, as the lines of one
    // hold are written within a few milliseconds of each other.
    double HoldTime();
    // Part of the values.
    enum class Calc { None, Values, Declined, Ignored };
    Calc EvaluateSheet(double& price, double& discount, double& time);
    bool WriteLine(int line, int pathNumber, const QString& baseName, const UpdateChoices& choices, bool sheetValues, double sheetPrice, double sheetDiscount,
                   double sheetTime);
    void WriteCurrency(int line);

    LineUpdateContext c_;
    UpdateReporter& reporter_;
    std::unique_ptr<KeptBases> ownBases_;
    KeptBases* kept_ = nullptr;
    // The base open for searching.
    QString openPath_;
    QString lastOpened_;
    // The last line's base path and its key in upper case.
    QString lastPath_, lastKey_;
    KeptBases::Base* current_ = nullptr;
    bool fromDiscountFile_ = false;
    // The discount file's table, reached once a base needed it.
    db::Recordset* remises_ = nullptr;
    QString supplierCode_;
    std::array<std::optional<std::vector<LineUpdateDetail::WebIssue>>, 2> newest_;
    std::array<std::optional<std::pair<QString, QString>>, 2> lastNewest_;
    int updated_ = 0;
    int basesOpened_ = 0;
    bool holding_ = false;
    qint64 heldSinceMs_ = 0;
    std::optional<double> holdTime_;
    bool stopped_ = false;
    bool lastMissed_ = false;
};
