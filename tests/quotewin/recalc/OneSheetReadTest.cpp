#include "tests/quotewin/recalc/RecalcFixture.h"

#include "quotewin/buildup/PosteBuildUp.h"

#include <tuple>
#include <utility>

namespace {

using testsupport::QuotationContent;
using Fields = std::vector<std::pair<QString, QVariant>>;

// The sheet of one task recalculated by the engine reads its lines by one query of the file; a
// walk on the window's cursor is what it replaces, and the file and the cursor afterwards must be
// as that walk leaves them, to the Null and the empty text.
class OneSheetReadTest : public testsupport::RecalcFixture {
protected:
    struct Case {
        const char* name;
        // The lines of the first task from line 1; the second task follows with two lines.
        std::vector<std::pair<int, Fields>> lines;
        bool everything = false;
        // The message of a broken line sequence, at this line; 0 for none.
        int brokenAt = 0;
        // The task whose sheet is priced; its lines are the last of the file for the second.
        QString task = First;
        // The lines were priced once before their units were set.
        bool pricedBefore = false;
    };
    struct After {
        QStringList rows;
        // The line under the cursor afterwards, "EOF" past the last.
        QString cursor;
        QString shownThroughTheCursor;
    };

    static QString Shown(const QVariant& v) {
        if (v.isNull())
            return QStringLiteral("Null");
        if (v.typeId() == QMetaType::QString)
            return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        if (v.typeId() == QMetaType::QByteArray)
            return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex());
        return QString::number(v.toDouble(), 'g', 17);
    }
    static QString CursorLine(db::Recordset& minute) {
        if (minute.NoMatch() || minute.EOF_() || minute.BOF())
            return QStringLiteral("EOF");
        return minute.Fields(QStringLiteral("TaskIndex")).Value().toString() + QLatin1Char('/') +
               Shown(minute.Fields(QStringLiteral("LineNumber")).Value()) + QLatin1Char('/') + minute.Bookmark();
    }

    // The case's quotation opened, its task priced by the engine, by a walk on the cursor when
    // `walk` (the file out of the query's reach), and every column of every line read back.
    After Recalculated(const Case& c, bool walk) {
        After after;
        QuotationContent content = Leaves(2);
        for (const auto& [line, fields] : c.lines)
            content.lines.push_back(Line(First, line, fields));
        content.lines.push_back(Line(Second, 1, {{Qty, 2}, {Price, 3}}));
        content.lines.push_back(
            Line(Second, 2, Fields{{Qty, 1}, {QStringLiteral("TimePerUnit"), 2}, {QStringLiteral("TimeKind"), 2}}));
        ++built_;
        Poste* w = OpenQuotation(content, (walk ? QStringLiteral("Walk%1") : QStringLiteral("Query%1")).arg(built_));
        if (!w)
            return after;
        QuotationSlot& s = Slot();
        s.SupplyCoefficients.fill(1.1);
        s.LabourCoefficients.fill(1.3);
        // A labour kind whose rate names its unit, and one whose rate names none.
        for (const auto& [kind, name, rate] : {std::tuple{2, "[Heure] Maçon", 40.0}, {4, "Aide sans unité", 20.0}}) {
            s.HourlyRateNames[size_t(kind)] = QString::fromUtf8(name);
            s.HourlyRateUnitsPerHour[size_t(kind)] = 1;
            s.HourlyRatesInBase[size_t(kind)] = rate;
        }
        db::DatabasePtr file;
        if (c.pricedBefore) {
            if (walk)
                file = std::exchange(w->State().MinuteObjectDatabase, nullptr);
            RecalcTask(c.task);
            if (walk)
                w->State().MinuteObjectDatabase = file;
        }
        // Units as the file may hold them for a line without one: Null and an empty text.
        Execute(w, QStringLiteral("UPDATE Minute SET TimeUnit = NULL WHERE TaskIndex = ? AND LineNumber % 3 = 1"),
                {c.task});
        Execute(w, QStringLiteral("UPDATE Minute SET TimeUnit = '' WHERE TaskIndex = ? AND LineNumber % 3 = 2"),
                {c.task});
        Execute(w, QStringLiteral("UPDATE Minute SET FreeField = NULL WHERE TaskIndex = ? AND LineNumber % 4 = 0"),
                {c.task});

        // The cursor read the lines before the run, which writes some of them.
        db::Recordset& minute = *w->BuildUp().TableRecordset;
        minute.Seek(QStringLiteral(">="), c.task, 1);
        if (!minute.NoMatch())
            minute.Fields(QStringLiteral("TotalSupply")).Value();
        if (c.brokenAt > 0)
            ui::TestScript::Answer(ui::vbOK);
        w->State().CalcReallyEverything = c.everything;
        if (walk)
            file = std::exchange(w->State().MinuteObjectDatabase, nullptr);
        RecalcTask(c.task);
        if (walk)
            w->State().MinuteObjectDatabase = file;
        w->State().CalcReallyEverything = false;
        after.cursor = CursorLine(minute);
        if (c.brokenAt > 0)
            ExpectOnlyMessage(QStringLiteral("Une suite incorrecte de numéros de lignes a été détectée lors de l'arrivée "
                                             "à la ligne %1.\rDétruisez les lignes qui suivent ou qui précèdent la ligne "
                                             "en erreur en les copiant auparavant pour tenter de les sauvegarder.")
                                  .arg(c.brokenAt, 4, 10, QLatin1Char('0')),
                              ui::vbCritical);
        else
            EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT * FROM Minute ORDER BY TaskIndex, LineNumber, rowid"), db::dbOpenSnapshot);
        for (; !r->EOF_(); r->MoveNext()) {
            QStringList row;
            for (int i = 0; i < r->FieldCount(); ++i)
                row << r->Fields(i).Name() + QLatin1Char('=') + Shown(r->Fields(i).Value());
            after.rows << row.join(QLatin1Char('|'));
        }
        r->Close();
        // What the run wrote shows through the cursor, from where the run left it and elsewhere.
        for (const int line : {1, 2, 3}) {
            minute.Seek(QStringLiteral("="), c.task, line);
            if (minute.NoMatch())
                continue;
            for (const char* field : {"TotalSupply", "TotalTime", "LineSellingPrice", "FreeDouble1", "TimeUnit"})
                after.shownThroughTheCursor += Shown(minute.Fields(QString::fromLatin1(field)).Value()) + QLatin1Char(' ');
            EXPECT_EQ(Shown(minute.Fields(QStringLiteral("TotalSupply")).Value()),
                      Shown(LineField(w, c.task, line, QStringLiteral("TotalSupply"))));
        }
        CloseWindow(w);
        return after;
    }
    int built_ = 0;
};

TEST_F(OneSheetReadTest, TheFileAndTheCursorAreAsAWalkOnTheCursorLeavesThem) {
    const QString Q = QStringLiteral("Quantity"), P = QStringLiteral("PricePerUnit"), K = QStringLiteral("SupplyKind"),
                  TU = QStringLiteral("TimePerUnit"), TK = QStringLiteral("TimeKind"), FF = QStringLiteral("FreeField"),
                  S = QStringLiteral("TotalSupply"), LP = QStringLiteral("LineSellingPrice");
    // Labour of kinds without a unit (0, and a rate named without one) and with one; a line priced
    // already, one unpriced, a group, a kind repaired, and a line numbered past the sheet's lines.
    const std::vector<std::pair<int, Fields>> mixed = {
        {1, {{Q, 2}, {P, 10}, {TU, 0.5}, {TK, 0}}},
        {2, {{Q, 1}, {TU, 1}, {TK, 4}, {FF, QStringLiteral("   ")}}},
        {3, {{Q, 3}, {TU, 1.5}, {TK, 2}, {FF, QStringLiteral("  G")}}},
        {4, {{Q, 1}, {P, 5}, {TK, 0}, {S, 5.5}, {LP, 6.05}, {FF, QString()}}},
        {5, {{Q, 0}, {K, 150}}},
        {6, {{Q, 1}, {P, 2}, {TU, 1}, {TK, 4}, {FF, QStringLiteral("")}}},
        {7, {{Q, 4}, {P, 1}, {TK, 0}}},
        {10000, {{Q, 9}, {P, 9}}}};
    const std::vector<Case> cases = {
        {"lines of every kind", mixed},
        {"everything recomputed", mixed, true},
        {"priced before", mixed, false, 0, First, true},
        {"everything recomputed, priced before", mixed, true, 0, First, true},
        {"the last lines of the file", {{1, {{Q, 2}, {P, 3}}}, {2, {{Q, 1}, {TU, 2}, {TK, 0}}}}, false, 0, Second},
        {"a broken sequence", {{1, {{Q, 2}, {P, 10}, {TK, 0}}}, {2, {{Q, 1}, {P, 4}}}, {4, {{Q, 1}, {P, 7}}}}, false, 3},
        {"a line past 9999 alone", {{10001, {{Q, 1}, {P, 1}}}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const After walked = Recalculated(c, true);
        const After read = Recalculated(c, false);
        ASSERT_FALSE(walked.rows.isEmpty());
        EXPECT_EQ(read.rows, walked.rows);
        EXPECT_EQ(read.cursor, walked.cursor);
        EXPECT_EQ(read.shownThroughTheCursor, walked.shownThroughTheCursor);
    }
}

} // namespace
