// The update of build-up lines from their article bases: the call as the recalculation's update
// run and the build-up sheet make it, the walk over the task's lines, and the search of each
// line's article in its base.
#include "quotewin/update/ForMainOnly_UpdateLines.h"

#include "bases/articles/ShowRecord.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "bases/files/GetDataF.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/Folders.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/windows/WindowLock.h"
#include "printing/Recalcul.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/update/LineUpdate.h"
#include "quotewin/update/UpdateReporters.h"

#include <QElapsedTimer>
#include <utility>

namespace {

namespace F = BuildUpFields;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

QString Counter(int line, int last) {
    return QStringLiteral("%1/%2").arg(line, 4, 10, QLatin1Char('0')).arg(last, 4, 10, QLatin1Char('0'));
}

void ShowCounter(int line, int last) {
    if (Recalcul* progress = Recalcul::Shown())
        progress->Evolut->SetCaption(Counter(line, last));
}

QString Text(db::Recordset& rs, int field) {
    const QVariant v = rs.Fields(field).Value();
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The line fields of the five identifying values, in the order of the article's
// (LineUpdateDetail::ArticleField).
const int kLineKeys[5] = {F::Description, F::Reference, F::Familly, F::Supplier, F::UserDefinedField};

// The index chosen by the first value given and recognised, and the order of the five values in it.
struct IndexChoice {
    const char* name;
    int order[5];
};
const IndexChoice kIndexes[5] = {
    {"IndexOnDescription", {0, 1, 3, 2, 4}},
    {"IndexOnReference", {1, 0, 3, 2, 4}},
    {"IndexOnSupplier", {3, 0, 1, 2, 4}},
    {"IndexOnFamilly", {2, 0, 1, 3, 4}},
    {"IndexOnUserDefinedKey", {4, 0, 1, 3, 2}},
};
// Description, reference, supplier, family: the order in which the first value picks the index.
const int kIndexByField[4] = {0, 1, 3, 2};

// The cursor on the line of the task, false when the task has no such line. Coming from the
// line before, the next row of the index is that line unless lines are missing or the cursor
// went elsewhere meanwhile: a step then costs less than a seek.
bool PlaceOnLine(db::Recordset& minute, const QString& task, int line, bool fromPrevious) {
    if (fromPrevious) {
        minute.MoveNext();
        if (!minute.EOF_()) {
            const QVariant& number = minute.Fields(F::LineNumber).Value();
            if (!number.isNull() && number.toInt() == line && minute.Fields(F::TaskIndex).Value().toString() == task)
                return true;
        }
    }
    minute.Seek(QStringLiteral("="), task, line);
    return !minute.NoMatch();
}

// How far the search walks from the seek position, each way.
constexpr int kWalk = 101;

} // namespace

LineUpdate::LineUpdate(const LineUpdateContext& context, UpdateReporter& reporter)
    : c_(context), reporter_(reporter) {
    if (!c_.kept)
        ownBases_ = std::make_unique<KeptBases>();
    kept_ = c_.kept ? c_.kept : ownBases_.get();
    reporter_.beforeEvents = [this] { ReleaseReads(); };
}

LineUpdate::~LineUpdate() {
    reporter_.beforeEvents = nullptr;
    ReleaseReads();
    CloseBase();
    CloseDiscountFile();
}

void LineUpdate::Run(LineUpdateRequest& request) {
    stopped_ = false;
    lastMissed_ = false;
    // The hold on the bases ends with the call, whichever way it ends.
    struct Release {
        LineUpdate& update;
        ~Release() { update.ReleaseReads(); }
    } release{*this};
    bool onPrevious = false;
    for (int line = request.firstLine; line <= request.lastLine; ++line) {
        ReleaseReadsIfOld();
        if (c_.cancelled && c_.cancelled())
            break;
        if (!request.fromSheet && line % 6 == 0 && c_.progress)
            c_.progress(line, request.lastLine, reporter_.beforeEvents);
        if (!PlaceOnLine(*c_.minute, request.task, line, onPrevious))
            break;
        // After a write the rows read ahead are read again: a seek is then the cheaper move.
        const int written = updated_;
        if (!HandleLine(line, request)) {
            stopped_ = true;
            break;
        }
        onPrevious = updated_ == written;
    }
    CloseBase();
}

bool LineUpdate::HandleLine(int line, LineUpdateRequest& request) {
    db::Recordset& minute = *c_.minute;
    const UpdateChoices& choices = request.choices;
    const bool forced = request.fromSheet && !request.forcedBase.isEmpty() && !request.forcedReference.isEmpty();
    std::array<bool, 5> flags;
    for (int i = 0; i < 5; ++i)
        flags[size_t(i)] = choices.Match(i);
    std::array<QString, 5> values;
    QString keptReference;
    int identifiers = 5;
    QString name;
    const QString source = Text(minute, F::DatabaseSource);
    if (forced) {
        values[1] = request.forcedReference;
        keptReference = values[1];
        identifiers = 1;
        name = basic::ProperCase(request.fallbackName);
    } else {
        for (size_t i = 0; i < 5; ++i) {
            values[i] = Text(minute, kLineKeys[i]);
            if (values[i].isEmpty() || choices.MatchIsUnset(int(i)))
                --identifiers;
        }
        // A web line is recognised by its reference whatever the boxes say: it is kept aside
        // before the values not recognised are emptied.
        keptReference = values[1];
        for (size_t i = 0; i < 5; ++i)
            if (choices.MatchIsUnset(int(i)))
                values[i].clear();
        if (!source.isEmpty())
            name = basic::ProperCase(source.mid(4).trimmed());
        else if (!request.fallbackName.isEmpty())
            name = basic::ProperCase(request.fallbackName);
    }
    if (c_.rowsInColumnsShown) {
        const int encoding = minute.Fields(F::EncodingFreeNumField).asInt();
        if (encoding == 1 || encoding == 2)
            name.clear();
    }
    std::optional<Source> where;
    if (name.size() >= 5 && name.endsWith(QLatin1String(".ZXB"), Qt::CaseInsensitive))
        where = SourceOf(source, name, !request.fallbackName.isEmpty(), request.fallbackPath, c_.dataPaths);
    if (!where)
        return true; // unidentified: skipped without a word
    const QString newest = NewestIssue(where->pathNumber, where->folder, where->name);
    const bool web = !newest.isEmpty();
    if (web) {
        where->name = newest;
        flags = {false, true, false, false, false};
        values = {QString(), keptReference, QString(), QString(), QString()};
    }
    if (!request.fromSheet) {
        const QString key = web ? QStringLiteral("%1 - ").arg(where->pathNumber, 2, 10, QLatin1Char('0')) + newest
                                : source;
        const bool chosen = std::any_of(request.chosenBases.cbegin(), request.chosenBases.cend(), [&](const QString& b) {
            return b.trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (!chosen)
            return true;
    }
    if (identifiers < 1)
        return true;
    reporter_.Showing(values, line, where->name, where->folder, where->pathNumber, web);

    UpdateProblemInfo problem;
    problem.line = line;
    problem.lastLine = line == request.lastLine;
    problem.folder = where->folder;
    problem.name = where->name;
    problem.displayName = where->name;
    if (web) {
        const auto dated = where->name.lastIndexOf(QLatin1Char('['));
        problem.displayName = basic::ProperCase(where->name.left(dated).trimmed()) + QStringLiteral(" [DATE].ZXB");
    }
    const auto report = [&](UpdateProblem kind) {
        problem.kind = kind;
        if (problem.lastLine && (kind == UpdateProblem::MissingBase || kind == UpdateProblem::ArticleNotFound))
            lastMissed_ = true;
        return reporter_.Problem(problem);
    };
    if (web && values[1].isEmpty())
        return report(UpdateProblem::NoReference);
    const QString path = where->folder + where->name;
    HoldReads();
    // A base kept open exists: its handle reads it whatever happens to its name meanwhile. The
    // lines of a base come in runs: its key is made once a run.
    if (path != lastPath_) {
        lastPath_ = path;
        lastKey_ = path.toUpper();
    }
    const QString& key = lastKey_;
    bool exists = key == openPath_ || kept_->Find(key) != nullptr;
    try {
        exists = exists || fs::FileExists(path);
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "line update: base not found:" << path << e.what();
    }
    if (!exists)
        return report(UpdateProblem::MissingBase);
    if (key != openPath_) {
        if (const auto failed = CheckBase(where->folder, where->name, where->pathNumber, web, problem)) {
            problem = *failed;
            return report(problem.kind);
        }
        lastOpened_ = path;
    }
    if (!FindArticle(values, flags, web))
        return report(UpdateProblem::ArticleNotFound);
    reporter_.Found();
    double price = 0, discount = 0, time = 0;
    const Calc calc = EvaluateSheet(price, discount, time);
    if (calc == Calc::Declined)
        return false;
    return WriteLine(line, where->pathNumber, where->name, choices, calc == Calc::Values, price, discount, time);
}

bool LineUpdate::FindArticle(const std::array<QString, 5>& values, const std::array<bool, 5>& flags, bool web) {
    int chosen = 4;
    if (web) {
        chosen = 1;
    } else {
        for (int k = 0; k < 4; ++k) {
            const int field = kIndexByField[k];
            if (!values[size_t(field)].isEmpty() && flags[size_t(field)]) {
                chosen = k;
                break;
            }
        }
    }
    const IndexChoice& index = kIndexes[chosen];
    db::Recordset& articles = *current_->articles;
    const QString indexName = QString::fromLatin1(index.name);
    if (current_->index != indexName) {
        articles.SetIndex(indexName);
        current_->index = indexName;
    }
    // The seek takes the values up to the first empty one: an article's empty field may hold
    // Null, which sorts before an empty text, and a seek past it would miss the article; the walk
    // from the seek position then tests the whole match.
    QVariantList keys;
    if (web) {
        keys << values[1];
    } else {
        for (int f : index.order) {
            if (values[size_t(f)].isEmpty())
                break;
            keys << values[size_t(f)];
        }
    }
    std::array<QString, 5> wanted;
    for (size_t i = 0; i < 5; ++i)
        if (flags[i])
            wanted[i] = values[i].toUpper();
    const auto matches = [&] {
        for (size_t i = 0; i < 5; ++i) {
            if (!flags[i])
                continue;
            const QVariant& v = ArticleValue(LineUpdateDetail::ArticleField(i));
            const QString field = v.isNull() ? QString() : v.toString().trimmed().toUpper();
            if (field != wanted[i])
                return false;
        }
        return true;
    };
    try {
        if (keys.isEmpty()) {
            if (articles.BOF() && articles.EOF_())
                return false;
            articles.MoveFirst();
        } else {
            articles.Seek(QStringLiteral(">="), keys);
            if (articles.NoMatch())
                return false;
        }
        if (matches())
            return true;
        const QString start = articles.Bookmark();
        for (int k = 0; k < kWalk; ++k) {
            articles.MoveNext();
            if (articles.EOF_())
                return false;
            if (matches())
                return true;
        }
        articles.SetBookmark(start);
        for (int k = 0; k < kWalk; ++k) {
            articles.MovePrevious();
            if (articles.BOF())
                return false;
            if (matches())
                return true;
        }
    } catch (const basic::Error& e) {
        // Reading a field of no record ends the search, as the table's ends do.
        qCDebug(lcQuotewin) << "line update: search ended:" << e.what();
    }
    return false;
}

namespace ForMainOnly {

namespace {

// The pre-scan of sheet mode: at the first line that names no article, the question whether to
// take a base for such lines from the chooser. The fallback base, or nothing.
void AskForFallback(Poste& window, const QString& task, int first, int last, LineUpdateRequest& request) {
    // The lines read in one pass, in their order, up to a missing line.
    const db::DatabasePtr& quotation = window.State().MinuteObjectDatabase;
    if (!quotation || !quotation->IsOpen())
        return;
    bool unidentified = false, ended = false;
    int expected = first;
    quotation->ReadRows(
        QStringLiteral("SELECT LineNumber, Description, Reference, Familly, Supplier, UserDefinedField, "
                       "DatabaseSource FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= ?2 AND LineNumber <= ?3 "
                       "ORDER BY LineNumber"),
        {task, first, last}, [&](const db::RowView& row) {
            if (ended || row.IsNull(0) || int(row.Number(0)) != expected) {
                ended = true;
                return;
            }
            ++expected;
            bool anyKey = false;
            for (int column = 1; column <= 5; ++column)
                anyKey = anyKey || !row.Text(column).trimmed().isEmpty();
            const QString source = row.Text(6).trimmed();
            bool numbered = false;
            source.left(2).toInt(&numbered);
            if (anyKey && !source.mid(4).trimmed().isEmpty() && numbered)
                return;
            unidentified = ended = true;
        });
    if (unidentified) {
        QString userField;
        if (CurrentQuotationSlot >= 0 && size_t(CurrentQuotationSlot) < QuotationSlots.size())
            userField = QuotationSlots[size_t(CurrentQuotationSlot)].MinuteColumns[F::UserDefinedField].name;
        const int answer = ui::MsgBox(
            T("Parmi les lignes sélectionnées, certaines ne correspondent pas à des articles issus de bases ou elles "
              "ne comportent ni description, ni référence, ni ") +
                userField + T(", ni famille, ni fabricant.") + QStringLiteral("\r\n\r\n") +
                T("Voulez vous tout de même tenter une mise à jour à partir d'une base à spécifier pour ces lignes ?"),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("Tenter la mise à jour des lignes non identifiées ?"));
        if (answer == ui::vbYes) {
            DialogText1.clear();
            DialogText2.clear();
            BaseKindFilter = Localize::KeepLiteral(QStringLiteral("ZXB"));
            GetDataF::Choose(&window);
            DialogText9.clear();
            if (!DialogText1.isEmpty() && !DialogText2.isEmpty()) {
                request.fallbackName = DialogText1;
                request.fallbackPath = CurrentPathNumber;
            }
        }
    }
}

KeptBases* runBases = nullptr;

} // namespace

KeepBasesForRun::KeepBasesForRun() : bases_(std::make_unique<KeptBases>()) {
    runBases = bases_.get();
}

KeepBasesForRun::~KeepBasesForRun() {
    runBases = nullptr;
}

std::optional<UpdateRequest> ReadUpdateRequest() {
    const QString path = winsys::TempFolder() + Localize::KeepLiteral(QStringLiteral("Update.TMP"));
    QStringList lines;
    try {
        if (!fs::FileExists(path))
            return std::nullopt;
        lines = fs::ReadTextLines(path);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "line update: the update choices were not read:" << e.what();
        return std::nullopt;
    }
    if (lines.size() < UpdateChoices::Count)
        return std::nullopt;
    UpdateRequest request;
    for (int i = 0; i < UpdateChoices::Count; ++i) {
        if (lines[i] != QLatin1String("Y") && lines[i] != QLatin1String("N"))
            return std::nullopt;
        request.choices.AsTexts()[size_t(i)] = lines[i];
    }
    for (qsizetype i = UpdateChoices::Count; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            request.bases << lines[i];
    return request;
}

void UpdateLinesFromDatabases(int16_t& firstLine, int16_t& lastLine, QString& taskIndex, int16_t& fromSheet,
                              int16_t& linesReported, fs::File* report, QStringList& chosenBases,
                              QString& taskHeading, std::array<QString, 17>& choices, QString& forcedBase,
                              QString& forcedReference, int16_t& quietSingleMiss, int16_t& forcedBaseMissed) {
    linesReported = 0;
    forcedBaseMissed = 0;
    if (firstLine == 0 || lastLine == 0) {
        ui::MsgBox(T("Sélectionnez les lignes à mettre à jour") + QStringLiteral("\r") +
                       T("avant d'appeler la fonction !"),
                   ui::vbExclamation, QString());
        return;
    }
    if (lastLine < firstLine)
        Wendrix::SwapValues(firstLine, lastLine);
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window || !window->BuildUp().TableRecordset)
        return;
    db::Recordset& minute = *window->BuildUp().TableRecordset;
    const QString task = taskIndex;
    const bool sheetMode = fromSheet != 0;
    if (!sheetMode) {
        minute.Seek(QStringLiteral("<"), task, F::EndOfTask);
        lastLine = !minute.NoMatch() && minute.Fields(F::TaskIndex).asText() == task
                       ? int16_t(minute.Fields(F::LineNumber).asInt())
                       : int16_t(0);
        ShowCounter(0, lastLine);
    }

    LineUpdateRequest request;
    request.firstLine = firstLine;
    request.lastLine = lastLine;
    request.task = task;
    request.fromSheet = sheetMode;
    request.chosenBases = chosenBases;
    request.choices = UpdateChoices(choices);
    request.forcedBase = forcedBase;
    request.forcedReference = forcedReference;
    const bool forced = sheetMode && !forcedBase.isEmpty() && !forcedReference.isEmpty();
    if (forced) {
        request.fallbackName = forcedBase.mid(4).trimmed();
        bool ok = false;
        request.fallbackPath = forcedBase.left(2).trimmed().toInt(&ok);
        if (!ok || request.fallbackPath < 1 || request.fallbackPath > 10)
            request.fallbackPath = 1;
    } else if (sheetMode) {
        AskForFallback(*window, task, firstLine, lastLine, request);
    }

    LineUpdateContext context;
    context.minute = &minute;
    context.dataPaths = DataPaths;
    if (const QuotationSlot* slot = window->OwnSlot())
        context.currencyCodes = slot->CurrencyCodes;
    context.rowsInColumnsShown = window->State().ThereAreRowInColsShown;
    context.importWithNoPriceOff = window->ImportWithNoPriceOff;
    context.cancelled = [window] { return window->State().GlobalCancel; };
    context.progress = [](int line, int last, const std::function<void()>& beforeEvents) {
        ShowCounter(line, last);
        // Pending events (the repaint, the stop button) run a few dozen times a second, which
        // answers the stop at once, rather than at every sixth line of every task.
        constexpr qint64 EventsEveryMs = 25;
        static QElapsedTimer sinceEvents;
        if (sinceEvents.isValid() && sinceEvents.elapsed() < EventsEveryMs)
            return;
        sinceEvents.start();
        if (beforeEvents)
            beforeEvents();
        ui::DoEvents();
    };
    context.calcBook = Wendrix::FormulaBufferBook ? Wendrix::FormulaBufferBook() : nullptr;
    if (!sheetMode)
        context.kept = runBases;

    std::unique_ptr<ShowRecord> shown;
    if (sheetMode) {
        try {
            shown = std::make_unique<ShowRecord>(window);
            shown->Label1->setText(T("Mise à jour ligne à partir de la base pour l'article :"));
            shown->show();
        } catch (const std::exception& e) {
            qCInfo(lcQuotewin) << "line update: the information window is not shown:" << e.what();
            shown.reset();
        }
    }
    ui::BusyCursor hourglass;
    if (!sheetMode) {
        // The run holds the transaction and the report; a failure of the file reaches it.
        if (!report)
            return;
        ReportLines lines(*report, taskHeading);
        LineUpdate update(context, lines);
        update.Run(request);
        UpdatedLineCount += update.UpdatedLines();
        if (lines.ErrorsWritten())
            linesReported = -1;
        if (lines.WriteFailed())
            window->State().GlobalCancel = true;
        return;
    }
    SheetQuestions questions(firstLine == lastLine, quietSingleMiss == -1, shown.get());
    QString lastBase;
    bool missed = false;
    // The bases of the call before, when it ended a moment ago; kept for the call after.
    std::unique_ptr<KeptBases> bases = KeptBases::TakeIdle();
    context.kept = bases.get();
    {
        BillArithmetic::Transaction transaction(window->MyWorkspace());
        LineUpdate update(context, questions);
        try {
            update.Run(request);
            transaction.Commit();
        } catch (const basic::Error& e) {
            transaction.Rollback();
            qCWarning(lcQuotewin) << "line update: the lines were not written:" << e.what();
            if (shown)
                shown->Finish();
            shown.reset();
            ui::MsgBox(T("La mise à jour des lignes a échoué : les lignes restent telles qu'elles étaient.") +
                           ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical, QString());
            return;
        }
        UpdatedLineCount += update.UpdatedLines();
        lastBase = update.LastOpenedPath();
        missed = update.LastLineMissed();
    }
    KeptBases::KeepIdle(std::move(bases));
    if (questions.ArticleFound())
        linesReported = -1;
    if (forced && missed)
        forcedBaseMissed = -1;
    if (shown)
        shown->Finish();
    shown.reset();
    if (forced && firstLine == lastLine && quietSingleMiss == -1 && missed)
        window->BuildUp().Commands().BaseData().PositionOnDatabaseFromUpdate(int16_t(request.fallbackPath), lastBase,
                                                                              forcedReference);
}

} // namespace ForMainOnly
