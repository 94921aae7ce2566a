// The sorted bill of materials over quotation files on the disk: the build of its sort file line by
// line, the window that browses it in eight orders, grouped or in detail, and the chooser of the
// files from the real main window.
#include "management/MultiNomenclatures.h"
#include "management/OrderData.h"
#include "management/SortDatabase.h"
#include "platform/db/Database.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/DataGrid.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/dialogs/FileControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/PrintGrouped.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QTest>

namespace {

using namespace testsupport;
using SortDatabase::Request;

const QString NS = QStringLiteral("Non spécifée");
const QString NM = QStringLiteral("Non spécifé");

// The internal quantity multiplies the amounts of the task's lines in the build. With the default
// of 1 they are stored as the line holds them.
QuotationTask MinuteTask(const QString& index, int position, double internalQuantity = 1, bool isAMinute = true) {
    QuotationTask t;
    t.index = index;
    t.position = position;
    t.isAMinute = isAMinute;
    t.fields = {{QStringLiteral("WPRInternalQuantity"), internalQuantity}};
    return t;
}

// The totals follow from the quantity, so a stored row can be worked out by hand. Quantity 2 in a
// task of internal quantity 3 gives 6, supply 2*4*3 = 24, time amount 2*3*3 = 18, time 2*0.5*3 = 3
// and cost 2*7*3 = 42. The forced price goes to FreeDouble2 and the computed one to FreeDouble1.
QuotationLine Line(const QString& task, int line, const QString& description, double quantity,
                   const QString& family = QStringLiteral("Tubes"), double forced = 0, double computed = 10) {
    QuotationLine l;
    l.task = task;
    l.line = line;
    l.description = description;
    l.quantity = quantity;
    l.totalSupply = quantity * 4;
    l.totalTime = quantity * 0.5;
    l.totalCost = quantity * 7;
    l.supplier = QStringLiteral("ACME");
    // A description of two blanks gives the reference "R-  ", which is not blank itself and is
    // therefore stored as it stands.
    l.reference = QStringLiteral("R-") + description.left(3);
    // The selling price of 99 comes out of the build as 99 even under an internal quantity of 3.
    // The kind numbers 2, 1 and 3 are the keys that RulesContent gives to its supply kind,
    // currency and labour rate.
    l.fields = {{QStringLiteral("Familly"), family},
                {QStringLiteral("FreeDouble2"), forced},
                {QStringLiteral("FreeDouble1"), computed},
                {QStringLiteral("TotalAmountForTime"), quantity * 3},
                {QStringLiteral("LineSellingPrice"), 99.0},
                {QStringLiteral("SupplyKind"), 2},
                {QStringLiteral("LocalDouble"), 1},
                {QStringLiteral("TimeKind"), 3}};
    return l;
}

QuotationLine Header(const QString& task) {
    QuotationLine l;
    l.task = task;
    l.line = 0;
    l.description = QStringLiteral("En-tête");
    return l;
}

// One task of every kind the build must skip, and one whose lines walk every line rule.
QuotationContent RulesContent() {
    const QString t1 = TaskIndex({1, 1}), ff = QStringLiteral("FF00000000000001"), t3 = TaskIndex({1, 3}),
                  t4 = TaskIndex({1, 4}), t5 = TaskIndex({1, 5});
    QuotationContent c;
    c.tasks = {MinuteTask(t1, 1, 3), MinuteTask(ff, 2), MinuteTask(t3, 3, 1, false), MinuteTask(t4, 4),
               MinuteTask(t5, 5)};
    c.lines = {Header(t1),
               Line(t1, 1, QStringLiteral("Fourniture et pose"), 0, QStringLiteral("Titre de groupe")),
               Line(t1, 2, QStringLiteral(" d'un regard "), 0, QStringLiteral("Titre de groupe")),
               Line(t1, 3, QStringLiteral("Socle"), 2, QStringLiteral("Montant de groupe"), 50),
               Line(t1, 4, QStringLiteral("  "), 2, QStringLiteral("Tubes"), -1, 12),
               Line(t1, 5, QStringLiteral("Titre perdu"), 0, QStringLiteral("Titre de groupe")),
               Line(t1, 6, QStringLiteral("Vide"), 0, QStringLiteral("Autre")),
               Line(t1, 7, QStringLiteral("Regard"), 1, QStringLiteral("Montant de groupe"), 30),
               Line(t1, 8, QStringLiteral("Coude"), 1, QString(), -98765.4321),
               Header(ff), Line(ff, 1, QStringLiteral("Forfait"), 1),
               Header(t3), Line(t3, 1, QStringLiteral("Sans minute"), 1),
               Line(t4, 1, QStringLiteral("Sans ligne 0"), 1),
               Header(t5), Line(t5, 2, QStringLiteral("Sans ligne 1"), 1)};
    c.lines[4].supplier = QStringLiteral(" ");
    // The bracketed number is dropped on the way to the sort file, where the text reads
    // "Location".
    c.supplyKinds = {{2, QStringLiteral("[02] Location")}};
    c.currencies = {{1, QStringLiteral("USD"), 1.1}};
    c.labourRates = {{3, QStringLiteral("H"), QStringLiteral("Poseur"), 40, 1, 40}};
    return c;
}

class BillOfMaterialsTest : public OpenQuotationFixture {
protected:
    // The log is emptied after the start, so that the tests that compare the exact list of
    // messages count none from the start of the program.
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        StartProgram();
        ui::TestScript::ClearLog();
    }
    // Writes the rules quotation into the test folder. The default name matters, because several
    // tests expect "Regards.DEV" as the recap or pick it by name in the chooser.
    static QString Plain(const QString& name = QStringLiteral("Regards.DEV")) {
        const QString path = Folder + name;
        BuildQuotation(path, RulesContent());
        return path;
    }
    // The rows of a table of the sort file: description, quantity, totals, kind texts, selling
    // price per unit, file.
    static QStringList RowsOf(const QString& table = QStringLiteral("ReindexTable"),
                              const QString& order = QStringLiteral("LineNumber")) {
        QStringList rows;
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(SortDatabase::FilePath(), false, true);
        d->ReadRows(QStringLiteral("SELECT Description, Quantity, TotalSupply, TotalAmountForTime, TotalTime, "
                                   "TotalCost, Supplier, Reference, Familly, UserDefinedField, SupplyKindTexts, "
                                   "DoubleTexts, TimeKindTexts, PriceSellPerUnit, LineSellingPrice FROM %1 ORDER BY %2")
                        .arg(table, order),
                    {}, [&](const db::RowView& r) {
                        QStringList cells;
                        // The bound has to equal the number of columns in the query above.
                        for (int i = 0; i < 15; ++i)
                            cells << r.Text(i);
                        rows << cells.join(QLatin1Char('|'));
                    });
        // Closed before returning, so the helper holds nothing open on the sort file when a test
        // goes on to build or group again.
        d->Close();
        return rows;
    }
    // Calls the build directly, without the chooser or the browsing window, so that a failure here
    // points to the build itself.
    static SortDatabase::Outcome Build(const QStringList& files, Request request = Request::AllLines) {
        return SortDatabase::Build(files, request, {});
    }
    // The user's click on a tool of the main window.
    void Click(const QString& id) {
        QAction* action = main_->SSToolBarsMDIZX->Action(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
    // The chooser shown by its tool with the files of the folder chosen and added.
    void Choose(const QStringList& names, const std::function<void(MultiNomenclatures&)>& act) {
        bool shown = false;
        ui::TestScript::AnswerFormAs<MultiNomenclatures>([&](MultiNomenclatures& d) {
            shown = true;
            d.Dir1->SetPath(Folder);
            d.File1->setFocus();
            for (int i = 0; i < d.File1->count(); ++i)
                d.File1->item(i)->setSelected(names.contains(d.File1->List(i), Qt::CaseInsensitive));
            d.Command1->click();
            act(d);
            d.Command3->click();
        });
        Click(QStringLiteral("ID_Trismultiples"));
        // Without this check a window that did not open would skip the caller's checks and the
        // test would pass with nothing verified.
        EXPECT_TRUE(shown);
    }
};

TEST_F(BillOfMaterialsTest, EachLineKindIsStoredAsTheLineRulesGive) {
    const QString path = Plain();
    // All lines give four rows, the lines with a quantity. The two forced requests give the same
    // two rows here, since the lines priced 50 and 30 are both of the family "Montant de groupe".
    // "Coude" is left out of them although its -98765.4321 is taken as its price.
    struct Case {
        Request request;
        QStringList rows;
    } cases[] = {
        {Request::AllLines,
         {QStringLiteral("Fourniture et pose d'un regard Socle|6|24|18|3|42|ACME|R-Soc|Montant de groupe|") + NM +
              QStringLiteral("|Location|USD|Poseur|50|99"),
          NS + QStringLiteral("|6|24|18|3|42|") + NM + QStringLiteral("|R-  |Tubes|") + NM +
              QStringLiteral("|Location|USD|Poseur|12|99"),
          QStringLiteral("Regard|3|12|9|1.5|21|ACME|R-Reg|Montant de groupe|") + NM +
              QStringLiteral("|Location|USD|Poseur|30|99"),
          QStringLiteral("Coude|3|12|9|1.5|21|ACME|R-Cou|") + NS + QStringLiteral("|") + NM +
              QStringLiteral("|Location|USD|Poseur|-98765.4321|99")}},
        {Request::AllForced,
         {QStringLiteral("Fourniture et pose d'un regard Socle|6|24|18|3|42|ACME|R-Soc|Montant de groupe|") + NM +
              QStringLiteral("|Location|USD|Poseur|50|99"),
          QStringLiteral("Regard|3|12|9|1.5|21|ACME|R-Reg|Montant de groupe|") + NM +
              QStringLiteral("|Location|USD|Poseur|30|99")}},
        {Request::ForcedGroups,
         {QStringLiteral("Fourniture et pose d'un regard Socle|6|24|18|3|42|ACME|R-Soc|Montant de groupe|") + NM +
              QStringLiteral("|Location|USD|Poseur|50|99"),
          QStringLiteral("Regard|3|12|9|1.5|21|ACME|R-Reg|Montant de groupe|") + NM +
              QStringLiteral("|Location|USD|Poseur|30|99")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.request));
        // Emptied for each case, so that the check for no message covers the build of this case
        // alone.
        ui::TestScript::ClearLog();
        const SortDatabase::Outcome outcome = Build({path}, c.request);
        EXPECT_TRUE(outcome.built) << ScriptLog();
        // The recap names the file without its folder.
        EXPECT_EQ(outcome.recap, QStringLiteral("Regards.DEV"));
        EXPECT_EQ(RowsOf(), c.rows);
        EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
    }
}

// Every field of every row of a build over an ordinary quotation, with the type it is stored as,
// in the order the rows were added, against the same lines gathered from the file by one query:
// copies, products by the internal quantity, blank texts named, kind names without their "[nn] "
// prefix, the file's path, the forced or computed price.
TEST_F(BillOfMaterialsTest, EveryFieldIsStoredAsOneQueryOverTheQuotationGivesIt) {
    QuotationContent c = RealisticPricedContent({2, 5, 600});
    // The internal quantities run through 0.75, 1.5, 2.25 and 3 from task to task, so a build that
    // forgot the product or used another task's factor would differ from the query.
    int k = 0;
    for (QuotationTask& t : c.tasks)
        t.fields.push_back({QStringLiteral("WPRInternalQuantity"), 0.75 * (1 + k++ % 4)});
    // Gives one kind a name with a known prefix, which the check near the end looks for without
    // it.
    c.supplyKinds[3].second = QStringLiteral("[04] Location de grue");
    for (size_t i = 5; i < c.lines.size(); i += 37)
        if (c.lines[i].line != 0) {
            c.lines[i].description = QStringLiteral("   ");
            c.lines[i].supplier = QString();
            c.lines[i].quantity = i % 2 ? 0.0 : 2.0;
        }
    const QString path = Folder + QStringLiteral("Grand.DEV");
    BuildQuotation(path, c);
    ASSERT_TRUE(Build({path}).built) << ScriptLog();

    const QStringList fields = SortDatabase::FieldNames();
    // The number selects the bound parameter, 2 for NS and 3 for NM. Numbered parameters let
    // several columns share one bound value.
    const auto blank = [](const QString& f, int name) {
        return QStringLiteral("CASE WHEN trim(coalesce(m.%1, ''), ' ') = '' THEN ?%2 ELSE m.%1 END").arg(f).arg(name);
    };
    // The text is taken from two characters past the bracket. In "[04] Location de grue" the
    // bracket is character 4, so the name starts at character 6. A name without a bracket is kept
    // whole, and a number with no entry in the table gives an empty text rather than NULL.
    const auto kind = [](const char* table, const char* number, const char* name, const QString& field) {
        return QStringLiteral("coalesce((SELECT CASE WHEN instr(d, ']') > 0 THEN trim(substr(d, instr(d, ']') + 2, 50), ' ') "
                              "ELSE d END FROM (SELECT %3 AS d FROM %1 WHERE %2 = coalesce(m.%4, 0))), '')")
            .arg(QLatin1String(table), QLatin1String(number), QLatin1String(name), field);
    };
    QStringList expected;
    // The first 29 fields come from the line itself: texts with a name for blanks, five amounts
    // times the internal quantity, the rest as plain copies. The five expressions added after the
    // loop are the file, the three kind texts and the price, so FieldNames must keep this order
    // for the two sides to match.
    for (int f = 0; f < 29; ++f) {
        const QString name = fields[f];
        if (f == SortDatabase::fDescription || f == SortDatabase::fReference || f == SortDatabase::fFamilly)
            expected << blank(name, 2);
        else if (f == SortDatabase::fSupplier || f == SortDatabase::fUserDefinedField)
            expected << blank(name, 3);
        else if (f == SortDatabase::fQuantity || f == SortDatabase::fTotalSupply || f == SortDatabase::fTotalTime ||
                 f == SortDatabase::fTotalAmountForTime || f == SortDatabase::fTotalCost)
            expected << QStringLiteral("m.%1 * coalesce(w.WPRInternalQuantity, 0)").arg(name);
        else
            expected << QStringLiteral("m.") + name;
    }
    // The position of a field in FieldNames picks the number looked up: 7 for the supply kind, 6
    // for the currency, 13 for the labour rate. For the price, 0 and -1 in FreeDouble2 both mean
    // that nothing is forced.
    expected << QStringLiteral("?1") << kind("SupplyKind", "LineNumberSupplyKind", "SupplyKindDescription", fields[7])
             << kind("CurrencyTable", "LineNumberDouble", "MoneyDescription", fields[6])
             << kind("HoursRates", "LineNumberHoursRates", "HoursRatesDescription", fields[13])
             << QStringLiteral("CASE WHEN coalesce(m.FreeDouble2, 0) NOT IN (0, -1) THEN m.FreeDouble2 ELSE m.FreeDouble1 END");
    // Comparing typeof and quote tells apart values that would print alike, such as integer 2 and
    // real 2.0, or NULL and an empty text. Neither function returns NULL, so one empty field
    // cannot turn the whole joined row into NULL.
    const auto typed = [](const QStringList& values) {
        QStringList out;
        for (const QString& v : values)
            out << QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(v);
        return out.join(QStringLiteral(" || '|' || "));
    };
    const auto rows = [](const QString& file, const QString& sql, const QVariantList& params) {
        QStringList out;
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(file, false, true);
        d->ReadRows(sql, params, [&](const db::RowView& r) { out << r.Text(0); });
        d->Close();
        return out;
    };
    const QStringList gathered = rows(
        path,
        QStringLiteral("SELECT %1 FROM WordProc w JOIN Minute m ON m.TaskIndex = w.WPRIndex AND m.LineNumber >= 1 "
                       "WHERE w.WPRIsAMinute <> 0 AND substr(w.WPRIndex, 1, 2) <> 'FF' AND coalesce(m.Quantity, 0) <> 0 "
                       "AND EXISTS (SELECT 1 FROM Minute z WHERE z.TaskIndex = w.WPRIndex AND z.LineNumber = 0) "
                       "AND EXISTS (SELECT 1 FROM Minute o WHERE o.TaskIndex = w.WPRIndex AND o.LineNumber = 1) "
                       "ORDER BY w.WPRPosOnScreen, w.WPRIndex, m.LineNumber")
            .arg(typed(expected)),
        {path, NS, NM});
    QStringList stored;
    for (const QString& f : fields)
        stored << f;
    // Sorted by _rid, the order in which the rows were added, so the order of the build is
    // compared along with the values.
    const QStringList built =
        rows(SortDatabase::FilePath(), QStringLiteral("SELECT %1 FROM ReindexTable ORDER BY _rid").arg(typed(stored)), {});
    // Two empty lists would be equal, so a large number of rows is demanded first. The equal sizes
    // are asserted before the loop because it indexes both lists with the same counter.
    ASSERT_GT(gathered.size(), 400);
    ASSERT_EQ(built.size(), gathered.size());
    for (int i = 0; i < built.size(); ++i)
        ASSERT_EQ(built[i], gathered[i]) << "row " << i;
    // These two checks make sure that the changed lines really reached the result, and that the
    // comparison above covered a stripped prefix and a named blank.
    EXPECT_TRUE(built.join(QString()).contains(QStringLiteral("text:'Location de grue'")));
    EXPECT_TRUE(built.join(QString()).contains(QStringLiteral("text:'") + NM + u'\''));
}

TEST_F(BillOfMaterialsTest, TheTitlesStopAtTenTheLongTextsAreCutAndAnOverflowWarnsOnce) {
    const QString t = TaskIndex({1, 1});
    QuotationContent c;
    // The largest double is about 1.8e308, so a factor of 1e308 overflows for a quantity of 2 but
    // not for a quantity of 1. Several fields of both amount lines overflow, and still one message
    // is expected.
    c.tasks = {MinuteTask(t, 1, 1e308)};
    c.lines = {Header(t)};
    for (int i = 1; i <= 12; ++i)
        c.lines.push_back(Line(t, i, QStringLiteral("T%1").arg(i), 0, QStringLiteral("Titre de groupe")));
    c.lines.push_back(Line(t, 13, QStringLiteral("Fin"), 2, QStringLiteral("Montant de groupe")));
    // The title and the amount text join to 250 + 1 + 20 = 271 characters. Cut to 254, they keep
    // the 250 x, the blank and three y.
    c.lines.push_back(Line(t, 14, QString(250, u'x'), 0, QStringLiteral("Titre de groupe")));
    c.lines.push_back(Line(t, 15, QString(20, u'y'), 1, QStringLiteral("Montant de groupe")));
    // Zero times 1e308 is a plain 0, which shows that a row with other overflowing fields still
    // gets its valid products.
    c.lines.back().totalCost = 0.0;
    // The 240 letters, the separator and "Long.DEV" make 249 characters, so together with the test
    // folder the path goes beyond the 254 that the field holds.
    const QString folder = Folder + QString(240, u'd') + QLatin1Char('\\');
    fs::MkDir(folder);
    const QString path = folder + QStringLiteral("Long.DEV");
    BuildQuotation(path, c);
    // Queued before the build, because the message box appears while the build is running.
    ui::TestScript::Answer(ui::vbOK);
    ASSERT_TRUE(Build({path}).built) << ScriptLog();
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Un dépassement de capacité a été rencontré.\rLes données riquent d'être "
                                         "eronnées !")});
    const QStringList rows = RowsOf();
    ASSERT_EQ(rows.size(), 2);
    // Titles 1 to 10 kept, 11 and 12 each replacing entry 10.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("T1 T2 T3 T4 T5 T6 T7 T8 T9 T10 T12 Fin|")));
    EXPECT_EQ(rows[1].section(QLatin1Char('|'), 0, 0), (QString(250, u'x') + QLatin1Char(' ') + QString(20, u'y')).left(254));
    // An overflowing product keeps its copied value; the others are still multiplied.
    EXPECT_EQ(rows[0].section(QLatin1Char('|'), 1, 1), QStringLiteral("2"));
    EXPECT_EQ(rows[1].section(QLatin1Char('|'), 5, 5), QStringLiteral("0"));
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(SortDatabase::FilePath(), false, true);
    // A path that is too long loses its beginning and not its end, so the file name stays
    // readable.
    d->ReadRows(QStringLiteral("SELECT TextLibelle FROM ReindexTable"), {}, [&](const db::RowView& r) {
        EXPECT_EQ(r.Text(0).size(), 254);
        EXPECT_TRUE(path.endsWith(r.Text(0)));
    });
    d->Close();
}

TEST_F(BillOfMaterialsTest, RefusedFilesAreNamedWithTheirNumberAndNothingIsBuilt) {
    const QString good = Plain();
    const QString wrong = Folder + QStringLiteral("Faux.DEV");
    BuildQuotation(wrong, RulesContent());
    // A value of 1 marks the selling prices as needing a new calculation, and the build refuses
    // such a quotation. A quotation without the option, made next, is refused as a damaged one.
    Execute(wrong, QStringLiteral("UPDATE OptionsTable SET OptionValue = 1 WHERE OptionLabel = 'GPVIsWrong'"));
    const QString without = Folder + QStringLiteral("SansOption.DEV");
    BuildQuotation(without, RulesContent());
    Execute(without, QStringLiteral("DELETE FROM OptionsTable WHERE OptionLabel = 'GPVIsWrong'"));
    const QString damaged = Folder + QStringLiteral("Abime.DEV");
    {
        QFile f(fs::ToNative(damaged));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ceci n'est pas une base de données, seulement du texte");
    }
    // This file is deliberately not created.
    const QString missing = Folder + QStringLiteral("Parti.DEV");
    const QString empty = Folder + QStringLiteral("Vide.DEV");
    BuildQuotation(empty, {});
    // Three of the cases share this text. Each takes its own copy before putting its path in,
    // since replace changes the string it is called on.
    const QString damagedStart = QStringLiteral("Le fichier ") + damaged +
                                 QStringLiteral(" est invalide ou endommagé. Essayez de le charger sous Zexora ou de le "
                                                "réparer, sinon, enlevez le de votre sélection et rééssayez.\r\rErreur N°:");
    // Where prefix is set the message is compared up to the error number and the blank after it;
    // the text that follows the number is left unchecked.
    const struct {
        QString file;
        QString message;
        bool prefix;
    } cases[] = {
        {wrong, QStringLiteral("Le fichier ") + wrong +
                    QStringLiteral(" nécessite un recalcul des prix de vente. Chargez le sous Zexora et recalculez le "
                                   "ou sortez le de votre sélection !"),
         false},
        {without, QString(damagedStart).replace(damaged, without) + QStringLiteral("003021 "), true},
        {damaged, damagedStart + QStringLiteral("003343 "), true},
        {missing, QString(damagedStart).replace(damaged, missing) + QStringLiteral("003024 "), true},
        {empty, QStringLiteral("La branche sélectionnée ne contient aucune ligne !"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        // The refused file stands second, so the build has to give up after an acceptable one. The
        // empty quotation goes alone, because the lines of the good file would otherwise make the
        // selection not empty.
        EXPECT_FALSE(Build(c.file == empty ? QStringList{empty} : QStringList{good, c.file}).built);
        const QStringList texts = ui::TestScript::MessageTexts();
        // One message per refusal, asserted before the first entry is read.
        ASSERT_EQ(texts.size(), 1) << ScriptLog();
        if (c.prefix)
            EXPECT_TRUE(texts[0].startsWith(c.message)) << texts[0].toStdString();
        else
            EXPECT_EQ(texts[0], c.message);
    }
}

TEST_F(BillOfMaterialsTest, ACompressedAndAPlainFileShareTheRequestAndTheRecapAndNoCopyIsLeft) {
    const QString plain = Plain();
    const QString dvz = Folder + QStringLiteral("Archive.DVZ");
    BuildCompressedQuotation(dvz, RulesContent());
    fs::MkDir(Folder + QStringLiteral("Autre\\"));
    // The second archive has the same name in another folder, so the two unpacked copies must not
    // get in each other's way. The recap drops folders, which is why "Archive.DVZ" appears in it
    // twice.
    const QString twin = Folder + QStringLiteral("Autre\\Archive.DVZ");
    BuildCompressedQuotation(twin, RulesContent());
    const QStringList cacheBefore = FilesIn(Cache);
    // One answer for each of the two archives; the plain file opens no unzip window.
    AnswerZipWindow();
    AnswerZipWindow();
    const SortDatabase::Outcome outcome = Build({dvz, plain, twin}, Request::ForcedGroups);
    ASSERT_TRUE(outcome.built) << ScriptLog();
    EXPECT_EQ(outcome.recap, QStringLiteral("Archive.DVZ ~ Regards.DEV ~ Archive.DVZ"));
    EXPECT_EQ(DialogText6, outcome.recap);
    // Two forced groups from each of the three files, so the request was applied to the unpacked
    // copies as well.
    EXPECT_EQ(RowsOf().size(), 6);
    EXPECT_EQ(FilesIn(Cache), cacheBefore);
    // The archives are unpacked into BOM-* folders under the temporary folder, and none may remain
    // after the build.
    EXPECT_TRUE(QDir(fs::ToNative(TempFolder)).entryList({QStringLiteral("BOM-*")}, QDir::Dirs).isEmpty());

    // A damaged archive stops the build with the unzip window's message, and its folder goes too.
    const QString broken = Folder + QStringLiteral("Casse.DVZ");
    {
        QFile f(fs::ToNative(broken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK pas une archive");
    }
    ui::TestScript::ClearLog();
    // The answers are queued in the order in which the windows appear: the unzip window first,
    // then its message.
    AnswerZipWindow();
    ui::TestScript::Answer(ui::vbOK);
    // The plain file comes first, so the build is already under way when the archive fails.
    EXPECT_FALSE(Build({plain, broken}).built);
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 1) << ScriptLog();
    EXPECT_TRUE(QDir(fs::ToNative(TempFolder)).entryList({QStringLiteral("BOM-*")}, QDir::Dirs).isEmpty());
}

TEST_F(BillOfMaterialsTest, GroupingSumsRunsOfExactKeysOnceAndReusesTheTableForTheSameKey) {
    const QString t = TaskIndex({1, 1});
    QuotationContent c;
    c.tasks = {MinuteTask(t, 1, 2)};
    c.lines = {Header(t)};
    // The spellings test the key: "abc" is a group apart from "ABC", while the trailing blank of
    // "ABC " makes no difference.
    const char* suppliers[] = {"ABC", "abc", "ABC", "Bois", "ABC "};
    for (int i = 0; i < 5; ++i) {
        c.lines.push_back(Line(t, i + 1, QStringLiteral("L%1").arg(i), i + 1));
        c.lines.back().supplier = QString::fromLatin1(suppliers[i]);
    }
    const QString path = Folder + QStringLiteral("Casse.DEV");
    BuildQuotation(path, c);
    ASSERT_TRUE(Build({path}).built) << ScriptLog();
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(SortDatabase::FilePath(), false, false);
    // The argument is a position in the list of eight orders. Positions 1 and 4 both sort by
    // supplier and share the table FirstGroupSupplier, which the second half of the test depends
    // on.
    const SortDatabase::GroupTarget target = SortDatabase::GroupTargetOf(1);
    EXPECT_EQ(target.table, QStringLiteral("FirstGroupSupplier"));
    SortDatabase::GroupLevelOne(*d, QStringLiteral("IndexOnSupplierReference"), target);
    // Closed before RowsOf opens the same file for itself.
    d->Close();
    const QStringList rows = RowsOf(QStringLiteral("FirstGroupSupplier"), QStringLiteral("Supplier, Quantity"));
    ASSERT_EQ(rows.size(), 3);
    // "ABC" (lines 1, 3 and 5 trimmed), "abc" (line 2), "Bois": quantities × 2 summed.
    QStringList sums;
    for (const QString& r : rows)
        sums << r.section(QLatin1Char('|'), 6, 6).trimmed() + QLatin1Char('=') + r.section(QLatin1Char('|'), 1, 1);
    // Sorted here, where capitals come before small letters, so that the expectation does not
    // depend on how the database orders "ABC" and "abc". The sums are (1+3+5)*2 = 18, 4*2 = 8 and
    // 2*2 = 4.
    sums.sort();
    EXPECT_EQ(sums, (QStringList{QStringLiteral("ABC=18"), QStringLiteral("Bois=8"), QStringLiteral("abc=4")}));
    // The selling price per unit of a group stays empty.
    EXPECT_TRUE(rows[0].section(QLatin1Char('|'), 13, 13).isEmpty());
    // Under the other sort of the same key, the rows filled first are kept.
    d = db::DBEngine().DefaultWorkspace()->OpenDatabase(SortDatabase::FilePath(), false, false);
    // The 1000 is a mark: filling the table a second time would bring back 8 or add more rows, so
    // finding it afterwards proves that the grouping left the table alone.
    d->Execute(QStringLiteral("UPDATE FirstGroupSupplier SET Quantity = 1000 WHERE Supplier = 'Bois'"));
    SortDatabase::GroupLevelOne(*d, QStringLiteral("IndexOnSupplierDescription"), SortDatabase::GroupTargetOf(4));
    d->Close();
    EXPECT_EQ(RowsOf(QStringLiteral("FirstGroupSupplier"), QStringLiteral("Supplier")).size(), 3);
    EXPECT_TRUE(RowsOf(QStringLiteral("FirstGroupSupplier"), QStringLiteral("Supplier")).join(QString()).contains(
        QStringLiteral("|1000|")));
}

TEST_F(BillOfMaterialsTest, TheCellsShowTheFormatsOfTheirColumns) {
    // The neutral value of a column is shown as an empty cell, and it differs between columns: 0
    // in columns 5, 8 and 12, both 0 and 1 in column 10, but 1 in column 26, where 0 is written as
    // "0.0000". The decimals vary too: three in column 5, two in 6 and 16, four in 10, 26 and 27.
    const struct {
        int column;
        QVariant value;
        QString text;
    } cases[] = {{5, 0.0, {}},           {5, 2.5, QStringLiteral("2.500")}, {6, 3.456, QStringLiteral("3.46")},
                 {7, 3, QStringLiteral("03")}, {8, 0, {}},              {10, 1.0, {}},
                 {10, 0.0, {}},          {10, 1.25, QStringLiteral("1.2500")}, {12, 0.0, {}},
                 {16, 12.0, QStringLiteral("12.00")}, {26, 1.0, {}},     {26, 0.0, QStringLiteral("0.0000")},
                 {27, 1.5, QStringLiteral("1.5000")}, {2, QStringLiteral("Tube"), QStringLiteral("Tube")},
                 {5, QVariant(), {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(OrderData::CellText(c.column, c.value), c.text) << c.value.toString().toStdString();
    }
}

TEST_F(BillOfMaterialsTest, TheWindowWalksTheEightOrdersGroupsAndDetailsAndHandsTheFileToThePrintout) {
    Plain();
    const QString column21 = OrderData(QStringList{}).Column21Caption();
    // The entries stand in the order of the window's list, since the loop uses its counter both as
    // list index and as array index. In each of them the first sort field is in column 2 and the
    // second in column 3; the fields they displace move to columns 19 to 21.
    const struct {
        const char* index;
        QString caption;
        std::array<int, 5> keys; // columns of Description, Reference, Supplier, Familly, UserDefinedField
        QString table;
    } orders[] = {
        {"IndexOnDesigRefer", QStringLiteral("&Grouper par descriptions"), {2, 3, 19, 20, 21},
         QStringLiteral("FirstGroupDescription")},
        {"IndexOnSupplierReference", QStringLiteral("&Grouper par fabricants"), {19, 3, 2, 20, 21},
         QStringLiteral("FirstGroupSupplier")},
        {"IndexOnUserDefReference", QStringLiteral("&Grouper par ") + column21, {19, 3, 20, 21, 2},
         QStringLiteral("FirstGroupUserKey")},
        {"IndexOnFamilyReference", QStringLiteral("&Grouper par familles"), {19, 3, 20, 2, 21},
         QStringLiteral("FirstGroupFamily")},
        {"IndexOnSupplierDescription", QStringLiteral("&Grouper par fabricants"), {3, 19, 2, 20, 21},
         QStringLiteral("FirstGroupSupplier")},
        {"IndexOnUserDefDescription", QStringLiteral("&Grouper par ") + column21, {3, 19, 20, 21, 2},
         QStringLiteral("FirstGroupUserKey")},
        {"IndexOnFamilyDescription", QStringLiteral("&Grouper par familles"), {3, 19, 20, 2, 21},
         QStringLiteral("FirstGroupFamily")},
        {"IndexOnReferenceDescription", QStringLiteral("&Grouper par références"), {3, 2, 19, 20, 21},
         QStringLiteral("FirstGroupReference")},
    };
    bool walked = false;
    Choose({QStringLiteral("Regards.DEV")}, [&](MultiNomenclatures& chooser) {
        // Registered inside the chooser's own answer and before Command4 is clicked below, because
        // the browsing window opens during that click.
        ui::TestScript::AnswerFormAs<OrderData>([&](OrderData& o) {
            // Before the build: nothing answers and the window does not close.
            EXPECT_FALSE(o.Combo->isEnabled());
            // These handlers are called directly, so the checks do not rest on disabled controls:
            // the handlers themselves have to do nothing until the build is finished.
            o.Combo_Click();
            o.Button_Click(2);
            o.Button_Click(1);
            EXPECT_FALSE(o.BuildFinished);
            o.close();
            EXPECT_TRUE(o.isVisible());
            // The chooser's command is blocked while the browsing window is open and is checked to
            // be free again once it is gone.
            EXPECT_FALSE(chooser.Command4->isEnabled());
            // The build runs in the timer's handler. Calling it here makes the moment certain, so
            // that the state before and after can be checked without waiting.
            o.Timer1_Timer();
            ASSERT_TRUE(o.BuildFinished) << ScriptLog();
            EXPECT_TRUE(o.TDBGrid1->isVisibleTo(&o));
            EXPECT_EQ(o.TDBGrid1->Rows(), 4);
            EXPECT_TRUE(DialogText8.isEmpty());
            for (int p = 0; p < 8; ++p) {
                SCOPED_TRACE(p);
                o.Combo->SetListIndex(p);
                EXPECT_EQ(o.DetailRecordset->Index(), QString::fromLatin1(orders[p].index));
                EXPECT_EQ(o.Button[2]->Caption(), orders[p].caption);
                const int fields[5] = {2, 19, 18, 20, 21};
                const QString names[5] = {QStringLiteral("Description"), QStringLiteral("Reference"),
                                          QStringLiteral("Supplier"), QStringLiteral("Familly"),
                                          QStringLiteral("UserDefinedField")};
                for (int k = 0; k < 5; ++k)
                    EXPECT_EQ(o.TDBGrid1->Columns()[size_t(orders[p].keys[size_t(k)])].field, names[k]) << fields[k];
                EXPECT_FALSE(o.TDBGrid1->isColumnHidden(3));
                EXPECT_TRUE(o.TDBGrid1->isColumnHidden(1));
                EXPECT_EQ(o.TDBGrid1->Columns()[5].caption, QStringLiteral("Quantité"));
                // Grouping changes the state of the window: the group button and the order list
                // are disabled, the detail button is enabled, column 3 gives way and column 5
                // counts articles instead of showing a quantity.
                o.Button[2]->click();
                EXPECT_FALSE(o.DetailShown);
                EXPECT_EQ(o.FirstLevelRecordset->Name(), orders[p].table);
                EXPECT_FALSE(o.Button[2]->isEnabled());
                EXPECT_FALSE(o.Combo->isEnabled());
                EXPECT_TRUE(o.Button[4]->isEnabled());
                EXPECT_EQ(o.TDBGrid1->Columns()[5].caption, QStringLiteral("Nb Articles"));
                EXPECT_FALSE(o.TDBGrid1->isColumnHidden(2));
                EXPECT_TRUE(o.TDBGrid1->isColumnHidden(3));
                EXPECT_TRUE(o.TDBGrid1->isColumnHidden(0));
                for (int always : {5, 11, 16, 17, 18})
                    EXPECT_FALSE(o.TDBGrid1->isColumnHidden(always)) << always;
                // The return to the detail is needed before the next turn, since the order list is
                // disabled while groups are shown. The same four rows must come back.
                o.Button[4]->click();
                EXPECT_TRUE(o.DetailShown);
                EXPECT_TRUE(o.Combo->isEnabled());
                EXPECT_FALSE(o.Button[4]->isEnabled());
                EXPECT_EQ(o.TDBGrid1->Rows(), 4);
            }
            // Sorted by manufacturers and references, grouped: the manufacturer in column 2 and the
            // description in column 19 stay in sight.
            o.Combo->SetListIndex(1);
            o.Button[2]->click();
            EXPECT_EQ(o.TDBGrid1->Text(0, 2), QStringLiteral("ACME"));
            EXPECT_FALSE(o.TDBGrid1->isColumnHidden(19));
            o.Button[4]->click();

            // The minimum size.
            o.resize(10, 10);
            // The limits are in twips and the window is sized in whole pixels, so one pixel of
            // rounding is allowed.
            EXPECT_GE(ui::ToTwips(o.width()), 3090 - ui::TwipsPerPixel);
            EXPECT_GE(ui::ToTwips(o.height()), 2065 - ui::TwipsPerPixel);

            // A value left by another printout. The window has to clear it before the print window
            // opens, which the answer below checks.
            GroupedPrintSource = QStringLiteral("autre");
            bool printed = false;
            ui::TestScript::AnswerFormAs<PrintGrouped>([&](PrintGrouped& print) {
                printed = true;
                EXPECT_TRUE(GroupedPrintSource.isEmpty());
                EXPECT_EQ(DialogText6, QStringLiteral("Regards.DEV"));
                EXPECT_EQ(DialogText9, QStringLiteral("MULTIPLE-ORDERING"));
                print.Button_Click(1);
            });
            o.Button[5]->click();
            EXPECT_TRUE(printed);
            // Set at the end of the walk. An ASSERT that fails earlier leaves the lambda alone,
            // and the check after Choose then reports that the walk was cut short.
            walked = true;
            // The same button that did nothing before the build now ends the window.
            o.Button[1]->click();
        });
        chooser.Option1->SetValue(0, true);
        chooser.Command4->click();
        EXPECT_TRUE(chooser.Command4->isEnabled());
        EXPECT_TRUE(DialogText9.isEmpty());
        EXPECT_TRUE(DialogText8.isEmpty());
    });
    EXPECT_TRUE(walked);
}

TEST_F(BillOfMaterialsTest, TheChooserKeepsOneEntryPerFileRefusesOpenQuotationsAndAnEmptyList) {
    Plain();
    Plain(QStringLiteral("Second.DEV"));
    Poste* open = NewQuotation(QStringLiteral("Ouvert.dev"));
    ASSERT_NE(open, nullptr) << ScriptLog();
    ui::TestScript::ClearLog();
    Choose({QStringLiteral("Regards.DEV"), QStringLiteral("Second.DEV")}, [&](MultiNomenclatures& d) {
        // The same file added again stays one entry.
        d.File1->setFocus();
        // Selects one file that is already in the list, so that adding it again tests the rule of
        // one entry per file.
        for (int i = 0; i < d.File1->count(); ++i)
            d.File1->item(i)->setSelected(d.File1->List(i) == QStringLiteral("Regards.DEV"));
        d.Command1->click();
        EXPECT_EQ(d.Entries(), (QStringList{Folder + QStringLiteral("Regards.DEV"), Folder + QStringLiteral("Second.DEV")}));
        // Removing the selected entries.
        d.List1->setFocus();
        EXPECT_TRUE(d.Command2->isEnabled());
        // Entry 1 is "Second.DEV". The removal happens when Command2 receives the focus, without a
        // click, and the focus then goes back to the list.
        d.List1->SetSelected(1, true);
        d.Command2->setFocus();
        EXPECT_EQ(d.Entries(), QStringList{Folder + QStringLiteral("Regards.DEV")});
        EXPECT_EQ(QApplication::focusWidget(), d.List1);

        // The open quotation, written in another case and with blanks, refuses the request.
        d.List1->AddItem(QStringLiteral("  ") + ForMainOnly::GetQuotationPath(CurrentQuotationSlot).toLower());
        ui::TestScript::Answer(ui::vbOK);
        d.Command4->click();
        const std::vector<ui::DialogRecord> messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << ScriptLog();
        EXPECT_EQ(messages[0].text, QStringLiteral("Le devis ") + d.List1->List(0) +
                                        QStringLiteral(" est déjà ouvert.\rIl ne peut être pris en compte dans une "
                                                       "nomenclature multiple."));
        EXPECT_EQ(messages[0].title, QStringLiteral("Information"));
        EXPECT_TRUE(d.Command4->isEnabled());

        // An empty list.
        d.List1->Clear();
        // Emptied so that the refusal above is not counted with the message for the empty list.
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        d.Command4->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Ajoutez des fichiers à la boite de sélection avant d'appeler cette "
                                             "fonction !")});
        EXPECT_TRUE(d.Command4->isEnabled());
        EXPECT_TRUE(d.Command3->isEnabled());
    });
}

TEST_F(BillOfMaterialsTest, TheThreeOptionsGiveTheirRequestsAndAFailedBuildLeavesTheListAsItWas) {
    Plain();
    const QString empty = Folder + QStringLiteral("Vide.DEV");
    BuildQuotation(empty, {});
    Choose({QStringLiteral("Regards.DEV")}, [&](MultiNomenclatures& d) {
        // The texts are what the chooser leaves in DialogText8 for options 0, 1 and 2, with an
        // empty one for all lines. The expected 4, 2 and 2 rows are those that the same requests
        // give when the build is called directly.
        const QString requests[3] = {QString(), QStringLiteral("ALL-FORCED"), QStringLiteral("FORCED-GROUPS")};
        const int rows[3] = {4, 2, 2};
        for (int option = 0; option < 3; ++option) {
            SCOPED_TRACE(option);
            d.Option1->SetValue(option, true);
            // Starts at -1, a number no grid can show, so a window that did not open fails the
            // comparison below.
            int shown = -1;
            ui::TestScript::AnswerFormAs<OrderData>([&](OrderData& o) {
                // Read before the timer's handler runs, while the request is still waiting to be
                // used; after the window is gone the text must be empty again.
                EXPECT_EQ(DialogText8, requests[option]);
                EXPECT_EQ(DialogText9, QStringLiteral("MULTIPLE-ORDERING"));
                o.Timer1_Timer();
                shown = o.TDBGrid1->Rows();
                o.Button[1]->click();
            });
            d.Command4->click();
            EXPECT_EQ(shown, rows[option]) << ScriptLog();
            EXPECT_TRUE(DialogText8.isEmpty());
        }
        // A file without priced lines: the warning, the window closed, the list unchanged.
        d.List1->Clear();
        d.List1->AddItem(empty);
        const QStringList before = d.Entries();
        ui::TestScript::ClearLog();
        bool closed = false;
        ui::TestScript::AnswerFormAs<OrderData>([&](OrderData& o) {
            o.Timer1_Timer();
            // Nothing is clicked in this answer, so a window no longer visible has closed by
            // itself after the failed build.
            closed = !o.isVisible();
        });
        // Queued before the click and after the window's answer, in the order in which the two
        // appear.
        ui::TestScript::Answer(ui::vbOK);
        d.Command4->click();
        EXPECT_TRUE(closed);
        EXPECT_EQ(d.Entries(), before);
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("La branche sélectionnée ne contient aucune ligne !")});
    });
}

} // namespace
