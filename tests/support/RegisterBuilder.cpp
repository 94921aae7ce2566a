/*
 * Fills a management register database with rows that tests and benchmarks describe in memory. A
 * register is either created and then filled, or an existing one is added to; both ways go through
 * one helper that opens the database in its own workspace and inserts the whole content in a
 * single transaction. A generator makes content of a chosen size from counter arithmetic alone, so
 * equal arguments give equal rows. Separately, a script hook lets a test act on the management
 * window once its form is shown.
 */
#include "tests/support/RegisterBuilder.h"

#include "management/GestionForm.h"
#include "management/ManagementRegister.h"
#include "management/ManagementRules.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/ui/TestScript.h"

namespace testsupport {

namespace {

// Only inserts, never clears or updates, so rows already in the register stay. It opens no
// transaction itself and relies on the caller's.
void Write(db::Database& d, const RegisterContent& c, bool olderLayout) {
    for (const RegisterClient& k : c.clients)
        d.Execute(QStringLiteral("INSERT INTO \"Client\" (\"CLI-Number\", \"CLI-Company\", \"CLI-Address\", "
                                 "\"CLI-ContactName\", \"CLI-Telephone\", \"CLI-TeleFax\", \"CLI-Email\") "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {k.number, k.company, k.address, k.contact, k.telephone, k.fax, k.email});
    for (const RegisterQuotation& q : c.quotations) {
        QVariantList values = {q.key,
                               q.client,
                               q.number,
                               q.title,
                               q.currency,
                               q.estimatedPrice,
                               q.boundDate,
                               q.delayedDate,
                               q.projectKind,
                               q.state,
                               ManagementRules::PaddedMemo(q.comments)};
        QString sql = QStringLiteral("INSERT INTO \"Quotation\" (\"QUO-VirtualNumber\", "
                                     "\"QUO-ClientNumber\", \"QUO-QuotationNumber\", "
                                     "\"QUO-Title\", \"QUO-Currency\", \"QUO-EstimatedPrice\", "
                                     "\"QUO-BoundDate\", \"QUO-DelayedDate\", "
                                     "\"QUO-ProjectKindNumber\", \"QUO-StoredState\", \"QUO-Comments\"");
        // The two layouts differ by the last amount and last currency columns. Placeholders are
        // filled by position, so the column list, the question marks and the values must grow
        // together: 11 for the older layout, 13 otherwise, the extra two repeating the estimated
        // price and the currency.
        if (olderLayout) {
            sql += QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        } else {
            sql += QStringLiteral(
                ", \"QUO-LastAmount\", \"QUO-LastCurrency\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?)");
            values << q.estimatedPrice << q.currency;
        }
        d.Execute(sql, values);
    }
    // A version belongs to the quotation whose key it carries. A result left empty is stored as
    // null, which keeps "no result" distinct from a result of 0.
    for (const RegisterVersion& v : c.versions)
        d.Execute(QStringLiteral(
                      "INSERT INTO \"VersionTable\" (\"VS-VirtualNumber\", \"VS-VersionNumber\", "
                      "\"VS-StdPrice\", \"VS-PriceVs1\", \"VS-PriceVs2\", \"VS-PriceVs3\", \"VS-PriceVs4\", "
                      "\"VS-TextVs1\", \"VS-TextVs2\", \"VS-TextVs3\", \"VS-TextVs4\", \"VS-Currency\", "
                      "\"VS-WhoQuoteNumber\", \"VS-WhoManageNumber\", \"VS-VersionDate\", "
                      "\"VS-QualityNumber\", \"VS-Comments\", \"VS-Result\") "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {v.key, v.number, v.stdPrice, v.prices[0], v.prices[1], v.prices[2], v.prices[3],
                   v.texts[0], v.texts[1], v.texts[2], v.texts[3], v.currency, v.whoQuote, v.whoManage,
                   v.date, v.quality, ManagementRules::PaddedMemo(v.comments),
                   v.result ? QVariant(*v.result) : basic::NullValue()});
    // The three lists have the same number-and-text shape, so one statement serves them all. Table
    // and column names cannot be bound as parameters and are put into the SQL text; the entries
    // themselves are bound. The pointers refer into the caller's content and are used only during
    // this call.
    const std::tuple<const char*, const char*, const char*, const std::vector<std::pair<double, QString>>*>
        lists[] = {{"ProjectKindTable", "ProjectKindNumber", "ProjectKindString", &c.projectKinds},
                   {"WhoQuoteTable", "WhoQuoteNumber", "WhoQuoteString", &c.estimators},
                   {"WhoManageTable", "WhoManageNumber", "WhoManageString", &c.managers}};
    for (const auto& [table, key, text, entries] : lists)
        for (const auto& [k, t] : *entries)
            d.Execute(
                QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (?, ?)")
                    .arg(QString::fromLatin1(table), QString::fromLatin1(key), QString::fromLatin1(text)),
                {k, t});
}

// The database handle lives inside the try block, so it is released before the workspace is
// closed, on success and on failure alike.
void WriteInOneTransaction(const QString& path, const RegisterContent& content, bool olderLayout) {
    auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("RegisterBuilder"));
    try {
        const db::DatabasePtr d = ws->OpenDatabase(path);
        ws->BeginTrans();
        Write(*d, content, olderLayout);
        ws->CommitTrans();
        d->Close();
    } catch (...) {
        // The workspace is closed and forgotten here too, so a failed write leaves none registered
        // with the engine; the exception then goes on to the test.
        ws->Close();
        db::DBEngine().Forget(ws.get());
        throw;
    }
    ws->Close();
    db::DBEngine().Forget(ws.get());
}

} // namespace

// Creation and writing must get the same layout flag, since it decides which quotation columns the
// insert names.
void BuildRegister(const QString& path, const RegisterContent& content, bool olderLayout) {
    ManagementRegister::Create(path, olderLayout);
    WriteInOneTransaction(path, content, olderLayout);
}

// Expects a register of the current layout, because the insert names the two last-amount columns.
void AddToRegister(const QString& path, const RegisterContent& content) {
    WriteInOneTransaction(path, content, false);
}

RegisterContent LargeRegisterContent(int quotations, int clients, int versions) {
    RegisterContent c;
    const double firstDay = 43831; // 1 January 2020
    // The 20 entries per list match the "% 20" lookups below; change them together. Keys are 0.001
    // day apart, which keeps them distinct within a list.
    for (int i = 0; i < 20; ++i) {
        c.projectKinds.push_back({firstDay + i * 0.001, QStringLiteral("Type %1").arg(i + 1)});
        c.estimators.push_back({firstDay + i * 0.001, QStringLiteral("Chiffreur %1").arg(i + 1)});
        c.managers.push_back({firstDay + i * 0.001, QStringLiteral("Chargé %1").arg(i + 1)});
    }
    for (int i = 0; i < clients; ++i)
        c.clients.push_back({QStringLiteral("C%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                             QStringLiteral("Entreprise %1").arg(i + 1),
                             QStringLiteral("%1 rue des Lilas | %2 | Ville %3")
                                 .arg(i % 200 + 1)
                                 .arg(10000 + i % 90000)
                                 .arg(i % 500),
                             QStringLiteral("Monsieur Contact %1").arg(i + 1),
                             QStringLiteral("01 23 45 67 89"), QStringLiteral("01 23 45 67 80"),
                             QStringLiteral("contact%1@exemple.fr").arg(i + 1)});
    // Revisions are shared out evenly and the last quotation takes the remainder: 25 versions over
    // 10 quotations give 2 to each of the first nine and 7 to the last. With 4 versions over 10,
    // the first four get one each and the others none. The test for 0 avoids a division by zero.
    const int perQuotation = quotations > 0 ? std::max(1, versions / quotations) : 0;
    int written = 0;
    for (int i = 0; i < quotations; ++i) {
        // This one value identifies the quotation and ties its versions to it; the dates below are
        // counted in days from it.
        const double key = ManagementRules::MomentKey(firstDay + i * 0.01);
        const int revisions = i == quotations - 1 ? std::max(0, versions - written)
                                                  : std::min(perQuotation, versions - written);
        // Every fourth quotation, starting with the fourth, has a result, provided it has at least
        // one revision.
        const bool result = i % 4 == 3 && revisions > 0;
        // Without a result the stored state is one past the last revision number: 3 after two
        // revisions, 1 with none. The client index is computed only when there are clients, so a
        // count of 0 gives an empty client number.
        c.quotations.push_back({key, c.clients.empty() ? QString() : c.clients[size_t(i % clients)].number,
                                QStringLiteral("D%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                                QStringLiteral("Chantier %1").arg(i + 1), QStringLiteral("EUR"), 10000.0 + i,
                                key + 30, 0, c.projectKinds[size_t(i % 20)].first,
                                result ? ManagementRules::kResultRow : 1 + revisions,
                                QStringLiteral("Commentaire du devis %1").arg(i + 1)});
        for (int n = 1; n <= revisions; ++n, ++written)
            c.versions.push_back({key,
                                  n,
                                  9000.0 + n,
                                  {100, 200, 0, 0},
                                  {QStringLiteral("Option A"), QStringLiteral("Option B"), {}, {}},
                                  QStringLiteral("EUR"),
                                  c.estimators[size_t(n % 20)].first,
                                  0,
                                  key + n,
                                  n,
                                  QStringLiteral("Révision %1").arg(n),
                                  std::nullopt});
        // The result row is not counted in `written`, so it comes on top of the requested number:
        // 10 quotations with 25 versions produce 27 rows, the fourth and eighth quotations having
        // a result.
        if (result)
            c.versions.push_back({key,
                                  ManagementRules::kResultRow,
                                  9500,
                                  {},
                                  {},
                                  QStringLiteral("EUR"),
                                  0,
                                  c.managers[size_t(i % 20)].first,
                                  key + 60,
                                  0,
                                  QStringLiteral("Gagné"),
                                  1});
    }
    return c;
}

// The action is moved into the callback, which therefore does not depend on the caller's copy. An
// active test clock is advanced before visibility is checked, so whatever that sets off comes
// first; a form not visible by then, or an empty action, is passed over.
void AnswerManagementWindow(std::function<void(GestionForm&)> act) {
    ui::TestScript::AnswerFormAs<GestionForm>([act = std::move(act)](GestionForm& form) {
        if (basic::TestClock* clock = basic::TestClock::Active())
            clock->Advance(500);
        if (form.isVisible() && act)
            act(form);
    });
}

} // namespace testsupport
