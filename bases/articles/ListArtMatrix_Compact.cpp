// The compaction of an article base from its window: the doubles removed, the file rewritten by
// the engine without its free space and swapped in, the window reloaded over the base.
#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtSideWindows.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/files/CompactBase.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/ui/Events.h"
#include "platform/ui/windows/WindowLock.h"

#include <QElapsedTimer>
#include <array>

namespace {

// The articles in the order of IndexOnDescription, whose five keys it compares.
const QString kWalk =
    QStringLiteral("SELECT _rid, Description, Reference, Supplier, Familly, UserDefinedField FROM Articles "
                   "ORDER BY Description, Reference, Supplier, Familly, UserDefinedField, _rid");

// How far the search for doubles has come, in the main window's first status panel; the panel
// gets its text back at the end.
class Progress {
public:
    explicit Progress(int64_t total) : main_(core::MainWindow()), total_(std::max<int64_t>(1, total)) {
        if (main_)
            kept_ = main_->StatusText(1);
        clock_.start();
        Show(0);
    }
    ~Progress() { Done(); }
    // The panel's own text back, before the window asks or tells anything.
    void Done() {
        if (main_)
            main_->SetStatusText(1, kept_);
        main_ = nullptr;
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Every few hundredths of a second the text follows and the windows repaint.
    void Step(int64_t done) {
        if (clock_.elapsed() < 50)
            return;
        clock_.restart();
        Show(done);
    }
    // The same over another count, under another text.
    void Restart(const char* text, int64_t total) {
        what_ = text;
        total_ = std::max<int64_t>(1, total);
        clock_.restart();
        Show(0);
    }
    void Text(const QString& text) {
        if (main_)
            main_->SetStatusText(1, text);
        ui::DoEventsExceptUserInput();
    }

private:
    void Show(int64_t done) { Text(ListArtMatrixTables::T(what_).arg(done * 100 / total_)); }

    core::MainWindowLink* main_;
    const char* what_ = "Recherche des doublons : %1 %";
    int64_t total_;
    QString kept_;
    QElapsedTimer clock_;
};

// The doubles of the base: every article whose five keys equal those of the article kept before
// it, as the index compares texts, a missing key reading as an empty text.
std::vector<int64_t> FindDoubles(db::Database& base, int64_t& articles, Progress& progress) {
    std::vector<int64_t> doubles;
    std::array<QString, 5> kept;
    bool first = true;
    articles = 0;
    base.ReadRows(kWalk, {}, [&](const db::RowView& row) {
        ++articles;
        bool same = !first;
        for (int k = 0; k < 5 && same; ++k)
            same = db::compareText(row.Text(k + 1), kept[size_t(k)]) == 0;
        if (same) {
            doubles.push_back(int64_t(row.Number(0)));
        } else {
            for (int k = 0; k < 5; ++k)
                kept[size_t(k)] = row.Text(k + 1);
            first = false;
        }
        progress.Step(articles);
    });
    return doubles;
}

} // namespace

void ListArtMatrix::CompactBase() {
    StopIdleTimer();
    if (!Editing().CheckFullRights(false) || !ArticleWriteGate::MayDeleteArticles(state_.BaseRights_)) {
        Grid().GiveFocusToSSSheet();
        ReinitTimer10();
        return;
    }
    EnableDisable(false, false);
    SideWindows().UnloadArticleSheets();
    SaveWindowState();
    const QString base = state_.BasePath_;
    const int path = MyPathNum;
    const QString rights = state_.BaseRights_;
    // The reload at the end takes the base back with empty keys.
    state_.Reopening_ = true;

    CompactBase::Outcome outcome = CompactBase::Outcome::Unchanged;
    {
        ui::BusyCursor busy;
        CloseBase();
        const int64_t oldSize = CompactBase::FileSize(base);
        const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
        db::DatabasePtr exclusive;
        int64_t count = 0;
        try {
            CompactBase::RefuseWhenInUse(base);
            exclusive = ws->OpenDatabase(base, true, false);
            if (!exclusive->IndexExists(QStringLiteral("Articles"), QStringLiteral("IndexOnDescription")))
                db::Raise(db::err::NotAnIndex, QStringLiteral("IndexOnDescription"));
            exclusive->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Articles"), {},
                                [&count](const db::RowView& row) { count = int64_t(row.Number(0)); });
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "compaction: no exclusive opening of" << base << e.what();
            Temporary::CloseQuietly(exclusive);
            exclusive.reset();
            CompactBase::ShowErrorForm(CompactBase::ExclusiveOpenMessage(), e);
        }
        std::vector<int64_t> doubles;
        if (exclusive) {
            try {
                Progress progress(count);
                int64_t articles = 0;
                doubles = FindDoubles(*exclusive, articles, progress);
                count = articles;
                if (!doubles.empty()) {
                    progress.Restart("Suppression des doublons : %1 %", int64_t(doubles.size()));
                    ws->BeginTrans();
                    try {
                        ArticleWriteGate::DeleteArticleRows(
                            *exclusive, doubles, rights, true,
                            [&progress](size_t done) { progress.Step(int64_t(done)); });
                        ws->CommitTrans();
                    } catch (...) {
                        ws->Rollback();
                        throw;
                    }
                }
                exclusive->Close();
                exclusive.reset();
                progress.Text(ListArtMatrixTables::T("Optimisation de la base en cours..."));
                const CompactBase::Result result = CompactBase::Compact(
                    base, false, {QStringLiteral("Articles"), count - int64_t(doubles.size())});
                outcome = result.outcome;
                progress.Done();
                if (outcome == CompactBase::Outcome::Compacted)
                    CompactBase::AskToKeepOldFile(
                        base,
                        ListArtMatrixTables::T("L'optimisation a réussi. ") +
                            QString::number(doubles.size()) +
                            ListArtMatrixTables::T(" article(s) en doublon(s) ont (a) été supprimé(s). La "
                                                   "taille a été réduite de ") +
                            basic::Format(CompactBase::Reduction(oldSize, result.newSize),
                                          QStringLiteral("0.00")) +
                            ListArtMatrixTables::T("%."),
                        result);
            } catch (const basic::Error& e) {
                // The doubles stay: the deletion ran in one transaction.
                qCWarning(lcBases) << "compaction: the doubles of" << base << "were not removed:" << e.what();
                Temporary::CloseQuietly(exclusive);
                CompactBase::ShowErrorForm(CompactBase::FailedMessage(), e);
            }
        }
    }
    if (outcome == CompactBase::Outcome::BaseLost) {
        state_.Reopening_ = false;
        UnloadMe();
        return;
    }
    ui::SetBusyCursor(false);
    EnableDisable(true, false);
    DialogText10.clear();
    Reload(base, path);
    ReinitTimer10();
}
