#pragma once
#include "bases/articles/TransferFile.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

// The refresh of the articles of a virtual base from their source bases, one article at a time,
// and the state a transfer run keeps from one article to the next: the open source base, the
// newest issues of the dated bases of data paths 9 and 10, the discount file. A virtual article is
// never sent on as it was stored: it is looked up again in its source, priced with the source's
// data (its calculation sheet, its supplier's discount), compared with the stored copy and, when
// the user may and agrees, the copy is brought up to date. No widget here: questions and
// messages go through the prompts the caller gives, so that the same run serves the article
// window, its tests and its benchmark.
namespace VirtualRefresh {

// What the virtual base keeps as its own, from the list "Utiliser" of its window.
class Mode {
public:
    explicit Mode(int index = 0) : index_(index < 0 || index > 7 ? 0 : index) {}
    bool KeepsTimesAndTypes() const { return (index_ & 1) != 0; }
    bool KeepsForcedPrice() const { return (index_ & 2) != 0; }
    bool KeepsDescription() const { return (index_ & 4) != 0; }
    int Index() const { return index_; }

private:
    int index_;
};

// What the refresh asks of the user.
class Prompts {
public:
    virtual ~Prompts() = default;
    // An error box (the skips, a sheet that cannot be saved).
    virtual void Error(const QString& text, const QString& title) = 0;
    // A warning box with an empty title (an article imported without its discount).
    virtual void Warning(const QString& text) = 0;
    // The question whether the stored copy is to be updated (No by default); true for Yes.
    virtual bool AskUpdate(const QString& text, const QString& title) = 0;
    // The progress window shows the article being refreshed.
    virtual void Showing(const QStringList& keys, const QString& baseName, const QString& folder) {
        (void)keys, (void)baseName, (void)folder;
    }
};

// An old base keeps its currency as a line number: its code, when the number is one of the table.
std::optional<QString> CurrencyCode(int number);

// Where the block of a refreshed article comes from.
enum class BlockFrom { StoredCopy, Source, AsStored };

struct Outcome {
    enum class Kind { Skip, Problem, Refreshed } kind = Kind::Skip;
    // A problem's text, asked by the run.
    QString problem;
    // The run ends once the problem's answer is applied.
    bool endsRun = false;
    // The current source path is forgotten on Yes, on No.
    bool forgetSourceOnYes = false;
    bool forgetSourceOnNo = false;
    // Refreshed: where the block comes from, and whether the copy was updated.
    BlockFrom from = BlockFrom::StoredCopy;
    bool updated = false;
};

// The run state of one transfer from a virtual base.
class Run {
public:
    // `virtualBase` is the window's own base, written under `rights`; `fullRights` is the
    // window's write test, taken once.
    Run(db::DatabasePtr virtualBase, const QString& rights, bool fullRights, Mode mode, Prompts& prompts);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Refreshes the virtual article on which `article` stands (a recordset on the virtual base's
    // `Articles`).
    Outcome Refresh(db::Recordset& article);
    // The answer to a problem: its side effects applied.
    void Answered(const Outcome& problem, bool yes);
    // The block of the article of the last refresh (or of `article` as stored after a problem
    // answered Yes), with the quantity of its selection slot.
    TransferFile::Block Block(db::Recordset& article, BlockFrom from, double quantity);
    // Pending events run, as often as the window needs to follow the run and take a click: a
    // hundred articles refreshed in a blink would otherwise pay for a pass over the event queue
    // each, several times over.
    void LetEventsRun();
    // A transaction of writes begun on the workspace before the run, at `level`, for a write made
    // on the run's behalf (the window's write test of its rights): the run's updates join it and
    // are committed with it.
    void TakeWrites(db::WorkspacePtr workspace, int level);
    // The levels of `workspace` from `level` up committed; when the commit fails they are rolled
    // back and the failure raised again.
    static void EndWrites(db::Workspace& workspace, int level);
    // Whether a copy of the virtual base was changed during the run.
    bool Changed() const { return changed_; }
    // The source tables and the discount file closed (the end of the run).
    void Close();

    // Read by the tests.
    const QString& CurrentSourcePath() const { return sourcePath_; }
    bool DiscountBase() const { return discountBase_; }
    bool SourceReadOnly() const { return readOnly_; }

private:
    // The run's writes into the virtual base go in one transaction of the workspace, begun at the
    // first write and committed before the user is asked or told anything (a problem included)
    // and at the end of the run: the updates are written together, and no hold on the base lasts
    // while a question waits.
    void BeginWrites();
    void CommitWrites();
    Prompts& Asking();
    Outcome Problem(const QString& text);
    bool OpenSource(const QString& folder, const QString& name, int pathNumber, Outcome& problem);
    bool OpenDiscountFile(const QString& baseDatabaseName, Outcome& problem);
    QString NewestIssue(int pathNumber, const QString& name);
    bool Calculate(double& price, double& time);
    QVariant SourceValue(const char* field) const;
    // The current source set aside, open, for the articles of the same base further on; and taken
    // back (false when that base was not opened in this run).
    void Park();
    bool Resume(const QString& path);

    db::DatabasePtr base_;
    QString rights_;
    bool fullRights_;
    Mode mode_;
    Prompts& prompts_;
    bool changed_ = false;
    static constexpr qint64 kEventsEveryMs = 20;
    QElapsedTimer sinceEvents_;
    db::WorkspacePtr writes_;
    int writesLevel_ = 0;

    // The open source base.
    QString sourcePath_;
    QString sourceName_;
    int sourcePathNumber_ = 0;
    db::DatabasePtr source_;
    db::RecordsetPtr sourceTable_;
    bool sourceOk_ = false;
    bool sourceEmpty_ = false;
    bool readOnly_ = false;
    bool forcedPrice_ = false;
    bool dated_ = false;
    bool discountBase_ = false;
    QString supplierCode_;
    // The other source bases opened in this run, by path.
    struct Source {
        QString name;
        int pathNumber = 0;
        db::DatabasePtr base;
        db::RecordsetPtr table;
        bool ok = false, empty = false, readOnly = false, forcedPrice = false, dated = false, discountBase = false;
        QString supplierCode;
    };
    std::map<QString, Source> parked_;
    // The source bases and the discount file the last run left open (KeptOpen), taken at the
    // first article; this run's are kept in turn at its end.
    struct Kept;
    std::unique_ptr<Kept> kept_;
    bool keptTaken_ = false;
    Kept& KeptFromLastRun();
    void KeepForNextRun();
    // The newest issue of each family, per folder 9 and 10, scanned once a run.
    std::map<int, std::map<QString, std::pair<QString, int>>> editions_;
    // The discount file, opened once a run; `discountsTried_` once it has been tried.
    db::DatabasePtr discountFile_;
    db::RecordsetPtr remises_;
    bool discountsTried_ = false;
    bool discountsUsable_ = false;

    // The last refresh: the stored copy and the source's figures.
    bool copyCurrent_ = false;
    double price_ = 0, time_ = 0, discount_ = 0;
    int n_ = 0;
};

} // namespace VirtualRefresh
