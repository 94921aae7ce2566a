// The management register of a firm after years of work (10,000 quotations, 10,000 clients,
// 30,000 version rows) and a quotation of the tests' builder, against baselines in the same run:
// - each picker opened (its snapshot, the grid bound and shown) against the raw SQLite statement
//   returning the same rows into a vector;
// - an opening declared (the window's look-ups: the client number, the similar-client search, the
//   duplicate-number walk; then the transaction writing the client and the quotation) against the
//   raw statements doing the same look-ups and inserts in one transaction;
// - the management window's initialisation, from Timer1 to the window shown, on a quotation with
//   700 declared revisions, against the raw reads of the rows it loads, and against those reads
//   followed by one painting of the filled window.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "management/ClientList.h"
#include "management/GestionForm.h"
#include "management/ManagementRegister.h"
#include "management/ManagementRules.h"
#include "management/QuotationsList.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Strings.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "tests/support/RegisterBuilder.h"

#include <array>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kQuotations = 10000;
constexpr int kClients = 10000;
constexpr int kVersions = 30000;
constexpr int kRevisions = 700;
// The key that ties the quotation to its 700 version rows and to the row written in the
// quotation's own file. It is looked up by equality on a floating-point column; 40000.5 has an
// exact binary form, so the comparison holds.
constexpr double kDeclaredKey = 40000.5;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
std::unique_ptr<ManagementRegister> g_register;
QString g_registerPath;
// The register's path in the form SQLite's C interface takes, for the baselines that open the file
// themselves.
QByteArray g_registerFile;
// Counts the openings of both declaring benchmarks together, so that no client or quotation number
// comes twice. In a plain run the first takes N1 to N20 and its baseline N21 to N40.
int g_declared = 0;

// Prepares everything the benchmarks share, in an order that matters: the register file is built
// first, then the quotation is opened and given rows that point to that register, and last the
// register is opened for the pickers and the openings. Returns false when the quotation's window
// did not open, and g_register then stays empty.
bool Open() {
    g_registerPath = testsupport::TestQuotationFolder + QStringLiteral("Gestion.zxc");
    testsupport::RegisterContent content =
        testsupport::LargeRegisterContent(kQuotations, kClients, kVersions);
    // The quotation the window opens: 700 revisions declared, the 701st in preparation.
    testsupport::RegisterQuotation declared{kDeclaredKey, content.clients[0].number,
                                            QStringLiteral("REVISIONS"),
                                            QStringLiteral("Sept cents révisions")};
    declared.state = kRevisions + 1;
    content.quotations.push_back(declared);
    // Revision 1 costs 1001, is dated 40001.5 and takes estimator 1; revision 20 wraps round to
    // estimator 0. The content must therefore hold at least 20 estimators.
    for (int n = 1; n <= kRevisions; ++n) {
        testsupport::RegisterVersion v{kDeclaredKey, n, 1000.0 + n};
        v.whoQuote = content.estimators[size_t(n % 20)].first;
        v.date = kDeclaredKey + n;
        v.comments = QStringLiteral("Révision %1").arg(n);
        content.versions.push_back(v);
    }
    testsupport::BuildRegister(g_registerPath, content);
    g_registerFile = QFile::encodeName(fs::ToNative(g_registerPath));

    testsupport::QuotationShape shape;
    Poste* w = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Gestion.DEV"),
                                                testsupport::RealisticPricedContent(shape));
    if (!w)
        return false;
    // The quotation is already open in its window, so its rows are added through a second opening
    // of the file named by the current slot, closed again below.
    const db::DatabasePtr copy =
        TheWorkspace->OpenDatabase(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
    // The key and the register's path stored here are what links the quotation to its register;
    // the state 701 is one past the last declared revision.
    copy->Execute(QStringLiteral(
                      "INSERT INTO ManagementQuotationTable (\"QUO-ClientNumber\", \"QUO-QuotationNumber\", "
                      "\"QUO-StoredState\", \"QUO-VirtualNumber\", \"QUO-Database\") VALUES (?, ?, ?, ?, ?)"),
                  {content.clients[0].number, QStringLiteral("REVISIONS"), kRevisions + 1, kDeclaredKey,
                   g_registerPath});
    // The revision in preparation, 701, gets its row in the quotation's file only: the register's
    // version rows for this key stop at 700.
    copy->Execute(
        QStringLiteral(
            "INSERT INTO ManagementVersionTable (\"VS-VersionNumber\", \"VS-StdPrice\") VALUES (?, '5')"),
        {kRevisions + 1});
    copy->Close();
    g_register = ManagementRegister::Open(g_registerPath);
    return true;
}

// --- Pickers

template <class Picker> void OpenPicker(benchmark::State& state) {
    // One pass covers the picker's whole life: construction, showing, the events that paint it,
    // hiding and destruction. The row count of the last pass goes into a counter, to be set beside
    // that of the raw baseline.
    int rows = 0;
    for (auto _ : state) {
        Picker picker(*g_register->GestionObject);
        picker.show();
        ui::DoEvents();
        rows = picker.TDBGrid1->Rows();
        picker.hide();
    }
    state.counters["rows"] = rows;
}

void BM_OpenClientPicker(benchmark::State& state) {
    OpenPicker<ClientList>(state);
}
void BM_OpenQuotationPicker(benchmark::State& state) {
    OpenPicker<QuotationsList>(state);
}

// Columns must match what the statement returns: SQLite leaves a read past the last column
// undefined, and a smaller number would leave columns out of the work measured. The statement is
// prepared once, before the loop, so the passes time only stepping and copying.
template <int Columns> void RawRows(benchmark::State& state, const char* sql) {
    const benchsupport::RawQuery query(g_registerFile, sql);
    if (!query.Error().empty()) {
        state.SkipWithError("the register could not be read");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* s = query.Statement();
        // Rewinds the statement, which the previous pass left at its end.
        sqlite3_reset(s);
        std::vector<std::array<QString, Columns>> out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::array<QString, Columns> row;
            for (int c = 0; c < Columns; ++c)
                row[size_t(c)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            out.push_back(std::move(row));
        }
        rows = int(out.size());
        // Keeps the compiler from dropping the vector, of which only the size is used otherwise.
        benchmark::DoNotOptimize(out);
    }
    state.counters["rows"] = rows;
}

void BM_BaselineClientRows(benchmark::State& state) {
    RawRows<7>(state, "SELECT * FROM \"Client\" WHERE \"CLI-Number\" <> '' ORDER BY \"CLI-Number\"");
}
void BM_BaselineQuotationRows(benchmark::State& state) {
    RawRows<17>(
        state,
        "SELECT * FROM \"Quotation\" WHERE \"QUO-QuotationNumber\" <> '' ORDER BY \"QUO-QuotationNumber\"");
}

// --- Declaring an opening

ManagementRegister::Opening NextOpening(int n) {
    // Opening 7 has client N7, company "Nouvelle 7" and quotation NOUVEAU-7. The address and the
    // contact are the same for each n, so the company is what keeps a new client from equalling an
    // earlier one in the baseline's three-field comparison.
    ManagementRegister::Opening o;
    o.client = {QStringLiteral("N%1").arg(n),
                QStringLiteral("Nouvelle %1").arg(n),
                QStringLiteral("1 rue | 75001 | Paris"),
                QStringLiteral("Madame Durand"),
                QStringLiteral("01"),
                QStringLiteral("02"),
                QStringLiteral("n@x.fr")};
    o.quotationNumber = QStringLiteral("NOUVEAU-%1").arg(n);
    o.title = QStringLiteral("Chantier nouveau");
    o.currency = QStringLiteral("EUR");
    o.projectKind = QStringLiteral("Type 5");
    o.estimatedPrice = 1000;
    o.boundDate = 46100;
    return o;
}

void BM_DeclareOpening(benchmark::State& state) {
    ManagementRegister& r = *g_register;
    for (auto _ : state) {
        const ManagementRegister::Opening o = NextOpening(++g_declared);
        const bool known = r.SeekClient(o.client.number);
        // The similar-client search runs only for an unknown number. Each opening brings a new
        // number, so the search is part of each successful pass.
        const bool similar = !known && r.FindSimilarClient(o.client);
        const bool taken = r.QuotationNumberTaken(o.quotationNumber);
        const ManagementRegister::OpeningResult result = r.DeclareOpening(o);
        // A match in any look-up means the numbers were not new, and the pass would have measured
        // other work; the run is then reported as an error instead of a time.
        if (known || similar || taken || result.outcome != ManagementRegister::OpeningOutcome::Declared) {
            state.SkipWithError("the opening was not declared");
            break;
        }
        // The next one comes a moment later, as another user's would.
        basic::TestClock::Active()->Advance(100);
    }
}

void BM_BaselineDeclareOpening(benchmark::State& state) {
    // The walk's connection is opened for writing because the inserts below go through it too.
    const benchsupport::RawQuery walk(
        g_registerFile, "SELECT \"CLI-Company\", \"CLI-Address\", \"CLI-ContactName\" FROM \"Client\"",
        SQLITE_OPEN_READWRITE);
    if (!walk.Error().empty()) {
        state.SkipWithError("the register could not be read");
        return;
    }
    sqlite3* db = walk.Connection();
    // Waits up to 250 ms for a lock held by another connection to the register instead of failing
    // at once.
    sqlite3_busy_timeout(db, 250);
    sqlite3_stmt *client = nullptr, *numbers = nullptr, *addClient = nullptr, *key = nullptr,
                 *addQuotation = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM \"Client\" WHERE \"CLI-Number\" = ?", -1, &client, nullptr);
    sqlite3_prepare_v2(db, "SELECT \"QUO-QuotationNumber\" FROM \"Quotation\"", -1, &numbers, nullptr);
    // No columns are named, so the seven values must be bound in the order of the table's columns.
    sqlite3_prepare_v2(db, "INSERT INTO \"Client\" VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &addClient, nullptr);
    sqlite3_prepare_v2(db, "SELECT 1 FROM \"Quotation\" WHERE \"QUO-VirtualNumber\" = ?", -1, &key, nullptr);
    // Nine values are bound around three constants: the delayed date is 0, the stored state 1 and
    // the comments empty. Parameters 8 and 9 are thus the last amount and its currency, which
    // repeat the estimated price and the currency of parameters 6 and 5.
    sqlite3_prepare_v2(
        db,
        "INSERT INTO \"Quotation\" (\"QUO-VirtualNumber\", \"QUO-ClientNumber\", \"QUO-QuotationNumber\", "
        "\"QUO-Title\", \"QUO-Currency\", \"QUO-EstimatedPrice\", \"QUO-BoundDate\", \"QUO-DelayedDate\", "
        "\"QUO-StoredState\", \"QUO-Comments\", \"QUO-LastAmount\", \"QUO-LastCurrency\") "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, '', ?, ?)",
        -1, &addQuotation, nullptr);
    const auto text = [](sqlite3_stmt* s, int i, const QString& v) {
        // The UTF-8 bytes die when the lambda returns, so SQLITE_TRANSIENT is needed to make
        // SQLite take its own copy.
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    };
    for (auto _ : state) {
        const ManagementRegister::Opening o = NextOpening(++g_declared);
        // Takes the write lock before the look-ups, so no other connection can add the same client
        // or number between the check and the insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_reset(client);
        text(client, 1, o.client.number);
        const bool known = sqlite3_step(client) == SQLITE_ROW;
        bool similar = false;
        sqlite3_stmt* w = walk.Statement();
        sqlite3_reset(w);
        // Reads on to the last client even after a match; a match only spares the later
        // comparisons. The time thus depends on the size of the table and not on where a similar
        // client stands. A known client skips the walk altogether.
        while (!known && sqlite3_step(w) == SQLITE_ROW)
            similar =
                similar ||
                (QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(w, 0))).toUpper() ==
                     o.client.company.toUpper() &&
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(w, 1))).toUpper() ==
                     o.client.address.toUpper() &&
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(w, 2))).toUpper() ==
                     o.client.contact.toUpper());
        bool taken = false;
        sqlite3_reset(numbers);
        // The stored number is trimmed and both sides are put in capitals, so " nouveau-3 " in the
        // table would count as NOUVEAU-3. This is done in code, row by row, so the whole table is
        // read.
        while (sqlite3_step(numbers) == SQLITE_ROW)
            taken = taken || QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(numbers, 0)))
                                     .trimmed()
                                     .toUpper() == o.quotationNumber.toUpper();
        sqlite3_reset(addClient);
        text(addClient, 1, o.client.number);
        text(addClient, 2, o.client.company);
        text(addClient, 3, o.client.address);
        text(addClient, 4, o.client.contact);
        text(addClient, 5, o.client.telephone);
        text(addClient, 6, o.client.fax);
        text(addClient, 7, o.client.email);
        sqlite3_step(addClient);
        double k = ManagementRegister::NowKey() + 0.5;
        // Moves the key forward until no quotation holds it; a free key leaves at the first
        // look-up.
        for (;;) {
            sqlite3_reset(key);
            sqlite3_bind_double(key, 1, k);
            if (sqlite3_step(key) != SQLITE_ROW)
                break;
            k = ManagementRules::NextMomentKey(k);
        }
        sqlite3_reset(addQuotation);
        sqlite3_bind_double(addQuotation, 1, k);
        text(addQuotation, 2, o.client.number);
        text(addQuotation, 3, o.quotationNumber);
        text(addQuotation, 4, o.title);
        text(addQuotation, 5, o.currency);
        sqlite3_bind_double(addQuotation, 6, o.estimatedPrice);
        sqlite3_bind_double(addQuotation, 7, o.boundDate);
        sqlite3_bind_double(addQuotation, 8, o.estimatedPrice);
        text(addQuotation, 9, o.currency);
        // An insert that succeeds returns SQLITE_DONE, as it has no row to give.
        const bool written = sqlite3_step(addQuotation) == SQLITE_DONE;
        // The commit is inside the timed pass, since writing to disk is part of declaring an
        // opening.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (known || similar || taken || !written) {
            state.SkipWithError("the raw opening was not declared");
            break;
        }
        // Moves the test clock by the same step as BM_DeclareOpening.
        basic::TestClock::Active()->Advance(100);
    }
    // Finalizes the five statements prepared here; the walk's own statement belongs to the
    // RawQuery object.
    for (sqlite3_stmt* s : {client, numbers, addClient, key, addQuotation})
        sqlite3_finalize(s);
}

// --- The window's initialisation

void BM_WindowInitialisation(benchmark::State& state) {
    int revisions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new window for each pass, since the initialisation to be timed happens once after a
        // window is shown. Building it and painting it empty stay outside the timing.
        auto form = std::make_unique<GestionForm>();
        form->show();
        // The window is drawn during the 500 ms before its timer, as on the screen.
        ui::DoEvents();
        state.ResumeTiming();
        // Timer1's tick: the quotation's tables, the register opened and read, the tab chosen.
        basic::TestClock::Active()->Advance(500);
        // The clock has only been moved: the events processed here let the timer's work run and
        // the filled window be painted, all within the timing.
        ui::DoEvents();
        state.PauseTiming();
        // Read before the window is closed and destroyed, both of which are left out of the
        // timing.
        revisions = form->RevisionCount;
        form->reject();
        form.reset();
        state.ResumeTiming();
    }
    // The 700 declared revisions plus the one in preparation. Any other count means the timer's
    // work did not run or did not finish, and the time would say nothing.
    if (revisions != kRevisions + 1)
        state.SkipWithError("the window did not load its revisions");
    state.counters["revisions"] = revisions;
}

// The same raw reads, then the window, already filled and shown, painted once: the window must be
// seen to be shown, and no read alone shows it.
void RawInitialisationReads(benchmark::State& state, GestionForm* paint);

void BM_BaselineInitialisationReads(benchmark::State& state) { RawInitialisationReads(state, nullptr); }

void BM_BaselineInitialisationReadsAndPaint(benchmark::State& state) {
    auto form = std::make_unique<GestionForm>();
    form->show();
    ui::DoEvents();
    // Brings the window to its filled state before the reads start, by the same 500 ms step as in
    // BM_WindowInitialisation, so that each pass repaints a full window and never fills one.
    basic::TestClock::Active()->Advance(500);
    ui::DoEvents();
    RawInitialisationReads(state, form.get());
    form->reject();
}

// Runs the raw reads for both baselines. With a null paint it times the reads alone; otherwise
// each pass ends with one repaint of that window, which the caller keeps alive and closes.
void RawInitialisationReads(benchmark::State& state, GestionForm* paint) {
    const QByteArray copyFile = benchsupport::WorkingCopyFileName();
    const benchsupport::RawQuery copy(copyFile, "SELECT * FROM ManagementQuotationTable");
    if (!copy.Error().empty()) {
        state.SkipWithError("the quotation could not be read");
        return;
    }
    sqlite3_stmt* version = nullptr;
    // Asks for revision 701 and for number 9999 in one statement. It is prepared once on the
    // quotation's file, which stays open through all passes.
    sqlite3_prepare_v2(copy.Connection(),
                       "SELECT * FROM ManagementVersionTable WHERE \"VS-VersionNumber\" IN (?, 9999)", -1,
                       &version, nullptr);
    // These run on the register and are prepared again in each pass, because its connection is new
    // each time. The fifth takes the highest version number up to 9998, which is 700 among the
    // revisions added by Open(); number 9999 is read apart.
    const char* const reads[] = {
        "SELECT \"ProjectKindString\" FROM \"ProjectKindTable\" ORDER BY \"ProjectKindNumber\"",
        "SELECT \"WhoQuoteString\" FROM \"WhoQuoteTable\" ORDER BY \"WhoQuoteNumber\"",
        "SELECT \"WhoManageString\" FROM \"WhoManageTable\" ORDER BY \"WhoManageNumber\"",
        "SELECT * FROM \"Quotation\" WHERE \"QUO-VirtualNumber\" = ?1",
        "SELECT \"VS-VersionNumber\" FROM \"VersionTable\" WHERE \"VS-VirtualNumber\" = ?1 AND "
        "\"VS-VersionNumber\" <= 9998 "
        "ORDER BY \"VS-VersionNumber\" DESC LIMIT 1",
        "SELECT * FROM \"VersionTable\" WHERE \"VS-VirtualNumber\" = ?1 AND \"VS-VersionNumber\" = 9999",
        "SELECT \"ProjectKindString\" FROM \"ProjectKindTable\" WHERE \"ProjectKindNumber\" = ?1",
    };
    int values = 0;
    for (auto _ : state) {
        // The register is opened by each showing, as the window opens it.
        sqlite3* db = nullptr;
        sqlite3_open_v2(g_registerFile.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // What is registered on an SQLite connection lasts only as long as that connection, so
        // this is repeated after each opening and before the first statement is prepared.
        db::detail::RegisterFunctions(db);
        QStringList read;
        // Steps a statement to its end and keeps each field as text. The column count comes from
        // the statement, so the SELECT * reads need no fixed width.
        const auto collect = [&](sqlite3_stmt* s) {
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    read << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        };
        sqlite3_reset(copy.Statement());
        collect(copy.Statement());
        sqlite3_reset(version);
        // Must follow the reset: SQLite refuses to bind a value to a statement that has been
        // stepped and not reset.
        sqlite3_bind_int(version, 1, kRevisions + 1);
        collect(version);
        for (const char* sql : reads) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
            // Statements without a parameter answer this with SQLITE_RANGE and run unchanged, so
            // the loop need not tell them apart.
            sqlite3_bind_double(s, 1, kDeclaredKey);
            collect(s);
            // Has to come before the close: sqlite3_close refuses to close a connection that still
            // has statements.
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        if (paint)
            paint->repaint();
        values = int(read.size());
        benchmark::DoNotOptimize(read);
    }
    sqlite3_finalize(version);
    state.counters["values"] = values;
}

// The fixed count becomes part of the reported name, as in "BM_OpenClientPicker/iterations:10",
// and main must use that full name. The pickers are registered ahead of the openings, so in a
// plain run they read the register before the openings add rows to it.
BENCHMARK(BM_OpenClientPicker)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineClientRows)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenQuotationPicker)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQuotationRows)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclareOpening)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineDeclareOpening)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowInitialisation)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineInitialisationReads)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineInitialisationReadsAndPaint)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

// Hands over the preparation, the pairs of names whose ratio is wanted, and a last step that
// closes the register explicitly instead of leaving it to the destruction of globals. The window's
// initialisation stands in two pairs, once against the reads alone and once against the reads with
// a painting.
int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_OpenClientPicker/iterations:10", "BM_BaselineClientRows/iterations:10"},
         {"BM_OpenQuotationPicker/iterations:10", "BM_BaselineQuotationRows/iterations:10"},
         {"BM_DeclareOpening/iterations:20", "BM_BaselineDeclareOpening/iterations:20"},
         {"BM_WindowInitialisation/iterations:10", "BM_BaselineInitialisationReads/iterations:10"},
         {"BM_WindowInitialisation/iterations:10", "BM_BaselineInitialisationReadsAndPaint/iterations:10"}},
        [] { g_register.reset(); });
}
