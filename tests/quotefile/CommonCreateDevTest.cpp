/*
 * Creates quotation databases and reads them back through the database layer to pin their schema,
 * first rows, key rules, variants and creation time. The expected schema is a compact text table:
 * ExpectedTables lists the tables in file order, Numbered expands runs of like-named fields, and
 * Parse turns each entry into the values that the schema test compares with the real field. The
 * other tests go by the rows and errors that the database itself gives. Each test creates its own
 * files, so none depends on another having run.
 */
#include "QuoteFileFixture.h"

#include <QFile>
#include <chrono>

namespace {

using namespace db;

// One expected field, written as the file format gives it: "Name:Kind[size][:default]" with the
// kinds T text, M memo, O long binary, B boolean, I integer, L long, S single, D double. Texts and
// memos default to the empty text and allow zero-length strings unless marked "!" (not allowed)
// or ":-" (no default); numbers default to 0 unless another default or "-" is given.
struct Expected {
    QString name;
    int16_t type;
    // Set for text fields and left 0 for the other kinds, whose reported size the schema test does
    // not compare.
    int32_t size;
    // Holds the default as expression text, not as a value: the empty text is written as two quote
    // characters and zero as the character 0. An empty string here means the field has no default.
    QString defaultValue;
    bool allowZeroLength;
};

// Splits an entry at its colons into name, kind and optional default, so neither a name nor a
// default may contain a colon. "CoeffOnPrice:D:1" gives a double with default 1. An entry without
// a kind would fail at parts[1], and an unknown kind letter would leave type at 0, which then
// shows up as a type mismatch in the schema test.
Expected Parse(const QString& layout) {
    const QStringList parts = layout.split(QLatin1Char(':'));
    Expected e{parts[0], 0, 0, {}, false};
    QString kind = parts[1];
    // The mark has to come off before the size is read: "T16!" becomes "T16", from which the
    // digits after the letter give 16. With the mark left on, toInt would fail and return 0.
    const bool noZero = kind.endsWith(QLatin1Char('!'));
    if (noZero)
        kind.chop(1);
    const QChar k = kind[0];
    // An absent third part gives an empty string, which the end of the function takes as "use the
    // default of the kind". The dash is a separate value because "no default" must be told apart
    // from "nothing stated".
    const QString def = parts.size() > 2 ? parts[2] : QString();
    switch (k.toLatin1()) {
    case 'T':
        e.type = dbText;
        e.size = kind.mid(1).toInt();
        break;
    case 'M':
        e.type = dbMemo;
        break;
    case 'O':
        e.type = dbLongBinary;
        break;
    case 'B':
        e.type = dbBoolean;
        break;
    case 'I':
        e.type = dbInteger;
        break;
    case 'L':
        e.type = dbLong;
        break;
    case 'S':
        e.type = dbSingle;
        break;
    case 'D':
        e.type = dbDouble;
        break;
    }
    // Zero-length permission has a meaning here for text and memo alone, so other kinds expect
    // false whether or not the mark is present.
    const bool textual = e.type == dbText || e.type == dbMemo;
    e.allowZeroLength = textual && !noZero;
    // The dash is tested first, as it would otherwise be taken for a literal default. After it
    // come the stated default and last the default of the kind. Long binary fields share the
    // quoted empty text with text and memo, although they do not count as textual for the
    // zero-length rule.
    if (def == QLatin1String("-"))
        e.defaultValue.clear();
    else if (!def.isEmpty())
        e.defaultValue = def;
    else
        e.defaultValue = (textual || e.type == dbLongBinary) ? QStringLiteral("\"\"") : QStringLiteral("0");
    return e;
}

// Builds one entry for each number from "from" to "to", both included, padded with zeros to the
// given width. Numbered("WPRHoursK", 0, 99, "S") runs from "WPRHoursK00:S" to "WPRHoursK99:S". The
// width is a minimum, so a longer number is not cut.
QStringList Numbered(const QString& prefix, int from, int to, const QString& kind, int digits = 2) {
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << prefix + QStringLiteral("%1").arg(k, digits, 10, QLatin1Char('0')) + QLatin1Char(':') + kind;
    return out;
}

struct ExpectedIndex {
    QString name;
    // The order counts: the two WordProc indexes hold the same two fields and differ in which
    // comes first, and so in the order in which they deliver the rows.
    QStringList fields;
    bool primary;
    bool unique;
};

struct ExpectedTable {
    QString name;
    QStringList fields;
    std::vector<ExpectedIndex> indexes;
};

// The order of tables and of fields within a table is part of the expectation, since the schema
// test compares table names as a list and fields by position. Indexes are looked up by name, so
// their order does not matter. A field added to the file format must be entered here at its exact
// place, and for WordProc and Minute the field total in the schema test changes with it.
std::vector<ExpectedTable> ExpectedTables() {
    QStringList wordProc = {"WPRIndex:T16",
                            "WPRPosOnScreen:I",
                            "WPRLabel:T15",
                            "WPRUnit:T10",
                            "WPRQuantity:D",
                            "WPRPricePerUnit:D",
                            "WPRtotalPrice:D",
                            "WPRCoeff:S",
                            "WPRByTotal:B",
                            "WPRForcedMode:B",
                            "WPRForcedPricePerUnit:D",
                            "WPRForcedTotalPrice:D",
                            "WPRForcedCoeff:S",
                            "WPRDataIsWrong:B",
                            "WPRPRDataFromMinute:D",
                            "WPRIsAMinute:B",
                            "WPRSellingPricePerUnit:D",
                            "WPRSellingTotalPrice:D",
                            "WPRForcedSellingPricePerUnit:D",
                            "WPRForcedSellingTotalPrice:D",
                            "WPRInternalQuantity:D",
                            "WPRThirdLines:T240",
                            "WPRDataMemo:M"};
    // Adds 200 fields in two blocks, all the hours first and then all the supplies, not in
    // alternating pairs. With the 23 entries above, the 19 below and the five quantities at the
    // end they make up the 247 that the schema test counts.
    wordProc << Numbered("WPRHoursK", 0, 99, "S") << Numbered("WPRSupplyK", 0, 99, "S");
    wordProc << QStringList{
        "WPRSellingPriceIsWrong:B", "WPRFullPath:T30",    "WPRWholeMinuteIndex:D", "WPRLineInExcel:L",
        "WPRIsAnOption:I",          "WPRPVFromMinute:D",  "WPRBordText01:T40",     "WPRBordValue01:D",
        "WPRBordText02:T40",        "WPRBordValue02:D",   "WPRBordText03:T40",     "WPRBordValue03:D",
        "WPRBordText04:T40",        "WPRBordValue04:D",   "WPRBordText05:T40",     "WPRBordValue05:D",
        "WPRTotalPVFromMinute:D",   "WPRPVAfterCoeffs:D", "TheTaskOwner:T40"};
    // A width of 1 gives TheAlternateQty1 to TheAlternateQty5. The default width of 2 would
    // produce TheAlternateQty01, which is a different field name.
    wordProc << Numbered("TheAlternateQty", 1, 5, "D", 1);

    // Two entries leave the usual text rules: TaskIndex refuses zero-length text, and
    // DataTextString has no default, so a new row leaves it Null. The four coefficients marked
    // ":1" start at 1 where other numbers start at 0.
    QStringList minute = {"TaskIndex:T16!",
                          "LineNumber:L",
                          "Description:T250",
                          "Unit:T10",
                          "Quantity:D",
                          "PricePerUnit:D",
                          "LocalDouble:I",
                          "SupplyKind:I",
                          "PriceOff:D",
                          "CoeffOnPrice:D:1",
                          "TotalSupply:D",
                          "TimePerUnit:D",
                          "TimeUnit:T10",
                          "TimeKind:I",
                          "CoeffOnTime:D:1",
                          "TotalTime:D",
                          "TotalAmountForTime:D",
                          "TotalCost:D",
                          "Supplier:T20",
                          "Reference:T50",
                          "Familly:T20",
                          "UserDefinedField:T20",
                          "ArticleDate:D",
                          "AlterDate:D",
                          "DatabaseSource:T40",
                          "FreeField:T10",
                          "KSPForSupply:S:1",
                          "KSPForTime:S:1",
                          "LineSellingPrice:D",
                          "IndexForWholeMinute:D",
                          "FreeDouble1:D",
                          "FreeDouble2:D",
                          "EncodingFreeTextField:T10",
                          "EncodingFreeNumField:D",
                          "FreeUSERTextField:T250",
                          "DataTextString:M:-"};
    // Sixty fields, FreeUSERNumField01 to FreeUSERNumField60, join the 36 above for the 96 that
    // the schema test counts.
    minute << Numbered("FreeUSERNumField", 1, 60, "D");

    QStringList version = {"VS-VersionNumber:I", "VS-StdPrice:T20"};
    // All four VS-PriceVs fields come before the four VS-TextVs fields, with single digits and no
    // padding.
    version << Numbered("VS-PriceVs", 1, 4, "T20", 1) << Numbered("VS-TextVs", 1, 4, "T70", 1);
    version << QStringList{"VS-WhoQuoteString:T50", "VS-VersionDate:T20", "VS-VersionTime:T20",
                           "VS-QualityNumber:T20",  "VS-Comments:M",      "VS-WhoManageString:T50",
                           "VS-Result:I",           "VS-Currency:T10"};

    // An empty last list means that the table must have no index at all, as with EnvironTable and
    // ManagementQuotationTable. The schema test checks the index count, so an extra index fails as
    // well as a missing one.
    return {
        {"WordProc",
         wordProc,
         {{"MasterIndex", {"WPRIndex", "WPRPosOnScreen"}, true, true},
          {"ScreenIndex", {"WPRPosOnScreen", "WPRIndex"}, false, true}}},
        {"Minute", minute, {{"IndexOnTaskAndLine", {"TaskIndex", "LineNumber"}, false, true}}},
        {"CurrencyTable",
         {"LineNumberDouble:I:-", "MoneyDescription:T5", "KMoneyVersusBasis:D", "KBasisVersusMoney:D"},
         {{"CurrencyIndex", {"LineNumberDouble"}, true, true}}},
        {"HoursRates",
         {"LineNumberHoursRates:I", "HoursRatesDescription:T50", "HoursRatesValue:D", "HoursRatesUnit:T10",
          "HoursRatesMoney:I", "UnitPerHour:D", "HoursRatesInBasisDouble:D"},
         {{"HoursRatesIndex", {"LineNumberHoursRates"}, true, true}}},
        {"SupplyKind",
         {"LineNumberSupplyKind:I", "SupplyKindDescription:T50"},
         {{"SupplyKindIndex", {"LineNumberSupplyKind"}, true, true}}},
        {"OptionsTable",
         {"OptionLabel:T40", "OptionValue:D"},
         {{"OptionIndex", {"OptionLabel"}, true, true}}},
        {"OptionsTextTable",
         {"OptionTextLabel:T40", "OptionTextValue:T250"},
         {{"OptionTextIndex", {"OptionTextLabel"}, true, true}}},
        {"EnvironTable", {"DataString:O", "CurrentSheet:I"}, {}},
        {"ManagementQuotationTable",
         {"QUO-ClientNumber:T15",   "QUO-QuotationNumber:T25",
          "QUO-EstimatedPrice:T20", "QUO-BoundDate:T20",
          "QUO-BoundTime:T20",      "QUO-DelayedDate:T20",
          "QUO-DelayedTime:T20",    "QUO-ProjectKindString:T50",
          "QUO-Title:T150",         "QUO-StoredState:I",
          "QUO-VirtualNumber:D",    "QUO-Comments:M",
          "QUO-Currency:T10",       "QUO-Database:T250",
          "QUO-Company:T50",        "QUO-Contact:T75",
          "QUO-Address:T250",       "QUO-Telephone:T20",
          "QUO-Telefax:T20",        "QUO-Email:T40"},
         {}},
        {"ManagementVersionTable", version, {{"ManagementVersionIndex", {"VS-VersionNumber"}, true, true}}},
    };
}

// The definitions also list the engine's own system tables. They are told apart by a bit in the
// attributes, hence the mask instead of a comparison with the whole value. The names keep the
// order of the definitions, which the callers compare.
QStringList UserTables(Database& d) {
    QStringList names;
    auto defs = d.TableDefs();
    for (int i = 0; i < defs.Count(); ++i)
        if ((defs[i]->Attributes() & dbSystemObject) == 0)
            names << defs[i]->Name();
    return names;
}

int Rows(Database& d, const QString& table) {
    return d.OpenRecordset(table)->RecordCount();
}

class CreateQuotationTest : public QuoteFileTest {};

TEST_F(CreateQuotationTest, SchemaReadsBackExactlyAsTheFileFormatGivesIt) {
    const QString path = CreateQuotation();
    auto d = DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
    EXPECT_EQ(d->Version(), QStringLiteral("3.0"));
    const auto expected = ExpectedTables();
    QStringList names;
    for (const auto& t : expected)
        names << t.name;
    // Stops the test on a mismatch, because the loop below looks up each expected table by name in
    // the file.
    ASSERT_EQ(UserTables(*d), names);
    // Guards the expectation itself: a slip in a Numbered range or a lost entry shows up here as a
    // wrong total, apart from any fault in the created file.
    const std::map<QString, int> counts = {{"WordProc", 247}, {"Minute", 96}};
    for (const auto& t : expected) {
        SCOPED_TRACE(t.name.toStdString());
        auto def = d->TableDefs()[t.name];
        if (counts.count(t.name)) {
            EXPECT_EQ(t.fields.size(), counts.at(t.name));
        }
        // Has to be fatal, as the loop runs over the fields in the file and uses the same position
        // in t.fields, which a longer table would overrun.
        ASSERT_EQ(def->Fields().Count(), t.fields.size());
        for (int i = 0; i < def->Fields().Count(); ++i) {
            const Expected e = Parse(t.fields[i]);
            const Field f = def->Fields()[i];
            SCOPED_TRACE(e.name.toStdString());
            EXPECT_EQ(f.Name(), e.name);
            EXPECT_EQ(f.OrdinalPosition(), i);
            EXPECT_EQ(f.Type(), e.type);
            if (e.type == dbText) {
                EXPECT_EQ(f.Size(), e.size);
            }
            EXPECT_EQ(f.DefaultValue(), e.defaultValue);
            EXPECT_EQ(f.AllowZeroLength(), e.allowZeroLength);
            // No field is required, not even the members of a primary key, so the file format
            // leaves it to the keys and the zero-length rule to refuse rows.
            EXPECT_FALSE(f.Required());
        }
        ASSERT_EQ(def->Indexes().Count(), int(t.indexes.size()));
        for (const auto& xe : t.indexes) {
            const Index x = def->Indexes()[xe.name];
            EXPECT_EQ(x.Name(), xe.name);
            EXPECT_EQ(x.FieldNames(), xe.fields);
            EXPECT_EQ(x.Primary(), xe.primary) << xe.name.toStdString();
            EXPECT_EQ(x.Unique(), xe.unique) << xe.name.toStdString();
            EXPECT_FALSE(x.IgnoreNulls());
        }
    }
}

TEST_F(CreateQuotationTest, NewQuotationHoldsItsInitialRows) {
    const QString path = CreateQuotation();
    auto d = DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
    EXPECT_EQ(Rows(*d, "WordProc"), 2);
    EXPECT_EQ(Rows(*d, "Minute"), 2);
    EXPECT_EQ(Rows(*d, "CurrencyTable"), 99);
    EXPECT_EQ(Rows(*d, "HoursRates"), 99);
    EXPECT_EQ(Rows(*d, "SupplyKind"), 99);
    EXPECT_EQ(Rows(*d, "EnvironTable"), 1);
    EXPECT_EQ(Rows(*d, "OptionsTable"), 251);
    EXPECT_EQ(Rows(*d, "OptionsTextTable"), 13);
    EXPECT_EQ(Rows(*d, "ManagementQuotationTable"), 0);
    EXPECT_EQ(Rows(*d, "ManagementVersionTable"), 0);

    auto tasks = d->OpenRecordset("WordProc");
    // ScreenIndex sorts by WPRPosOnScreen first, so MoveFirst lands on the task at position 0 and
    // MoveNext on the one at position 1, whatever order the rows were stored in.
    tasks->SetIndex("ScreenIndex");
    tasks->MoveFirst();
    EXPECT_EQ(tasks->Fields("WPRIndex").asText(), "0100000000000000");
    EXPECT_EQ(tasks->Fields("WPRPosOnScreen").asInt(), 0);
    EXPECT_EQ(tasks->Fields("WPRLabel").asText(), "");
    EXPECT_EQ(tasks->Fields("WPRIsAMinute").asInt(), 0);
    EXPECT_EQ(tasks->Fields("WPRQuantity").asDouble(), 1.0);
    // The schema gives this field a default of 0, so Null can only be there because creation
    // stores it expressly. A row left to its defaults would read 0 and fail here.
    EXPECT_TRUE(tasks->Fields("WPRForcedPricePerUnit").IsNull());
    EXPECT_TRUE(tasks->Fields("WPRForcedCoeff").IsNull());
    tasks->MoveNext();
    EXPECT_EQ(tasks->Fields("WPRIndex").asText(), "0101000000000000");
    EXPECT_EQ(tasks->Fields("WPRPosOnScreen").asInt(), 1);
    EXPECT_EQ(tasks->Fields("WPRLabel").asText(), "A");
    EXPECT_EQ(tasks->Fields("WPRUnit").asText(), "Ens.");
    // True in a boolean field reads as -1 and not 1, the usual value in this kind of database.
    EXPECT_EQ(tasks->Fields("WPRIsAMinute").asInt(), -1);
    EXPECT_EQ(tasks->Fields("WPRTotalPrice").asDouble(), 0.0);
    EXPECT_TRUE(tasks->Fields("WPRForcedTotalPrice").IsNull());
    EXPECT_EQ(tasks->Fields("WPRHoursK42").asDouble(), 0.0);

    auto lines = d->OpenRecordset("Minute");
    lines->SetIndex("IndexOnTaskAndLine");
    for (int line = 0; line <= 1; ++line) {
        lines->Seek("=", QStringLiteral("0101000000000000"), line);
        ASSERT_FALSE(lines->NoMatch());
        EXPECT_EQ(lines->Fields("CoeffOnPrice").asDouble(), 1.0);
        EXPECT_EQ(lines->Fields("KSPForTime").asDouble(), 1.0);
        EXPECT_EQ(lines->Fields("Description").asText(), "");
        // Description and DataTextString both hold no text yet, but only the second lacks a
        // default, so one reads as empty text and the other as Null.
        EXPECT_TRUE(lines->Fields("DataTextString").IsNull());
    }

    auto money = d->OpenRecordset("CurrencyTable");
    money->SetIndex("CurrencyIndex");
    const struct {
        int line;
        const char* code;
        double rate;
    } rates[] = {
        {1, "EUR", 1.0}, {2, "FRF", 6.55957}, {9, "IEP", 0.787564}, {11, "PTE", 200.482}, {12, "", 0}};
    for (const auto& r : rates) {
        money->Seek("=", r.line);
        ASSERT_FALSE(money->NoMatch()) << r.line;
        EXPECT_EQ(money->Fields("MoneyDescription").asText(), QString::fromLatin1(r.code));
        EXPECT_EQ(money->Fields("KBasisVersusMoney").asDouble(), r.rate);
        EXPECT_EQ(money->Fields("KMoneyVersusBasis").asDouble(), r.rate == 0 ? 0.0 : 1.0 / r.rate);
    }
    money->Seek("=", 0);
    EXPECT_TRUE(money->NoMatch());

    auto env = d->OpenRecordset("EnvironTable");
    env->MoveFirst();
    EXPECT_EQ(env->Fields("CurrentSheet").asInt(), 2);
    EXPECT_EQ(env->Fields("DataString").FieldSize(), 0);

    auto options = d->OpenRecordset("OptionsTable");
    // No index is set yet, so first and last follow the order of the rows in the table. By label
    // the last row could not be Shared_Rounded_Minute, because VersionIdentifier sorts after it.
    // Setting OptionIndex before these checks would break them.
    options->MoveFirst();
    EXPECT_EQ(options->Fields("OptionLabel").asText(), "Envir_Mode");
    options->MoveLast();
    EXPECT_EQ(options->Fields("OptionLabel").asText(), "Shared_Rounded_Minute");
    options->SetIndex("OptionIndex");
    const std::pair<const char*, double> values[] = {
        {"VersionIdentifier", 603}, {"TVA_Double", 19.6}, {"NoGet_Color", -2147483648.0}, {"KForSupply99", 1},
        {"Shared_SizeLevel_7", 8},  {"Print_Word", 127},  {"NotRecalc_Tree", -1}};
    for (const auto& [label, value] : values) {
        options->Seek("=", QString::fromLatin1(label));
        ASSERT_FALSE(options->NoMatch()) << label;
        EXPECT_EQ(options->Fields("OptionValue").asDouble(), value) << label;
    }
    auto texts = d->OpenRecordset("OptionsTextTable");
    texts->SetIndex("OptionTextIndex");
    texts->Seek("=", QStringLiteral("Language_Of_Letters"));
    // The accented letter also shows that text beyond ASCII comes through storage unchanged.
    EXPECT_EQ(texts->Fields("OptionTextValue").asText(), QStringLiteral("Français (standard)"));
    texts->Seek("=", QStringLiteral("Shared_Top_Title"));
    EXPECT_EQ(texts->Fields("OptionTextValue").asText(), QStringLiteral("DETAIL ESTIMATIF"));
}

// The arguments after the file name are, in turn, without rows, as a buffer, and the newer format.
// Each variant is opened in a block of its own, so its database object is released before the next
// file is created.
TEST_F(CreateQuotationTest, VariantsWithoutRowsAsBufferAndInTheOlderFormat) {
    {
        auto d = DBEngine().DefaultWorkspace()->OpenDatabase(CreateQuotation("EMPTY.DEV", true), false, true);
        for (const QString& t : UserTables(*d))
            EXPECT_EQ(Rows(*d, t), 0) << t.toStdString();
        // Keeps the loop above from passing on nothing: with no tables listed it would have
        // checked no row count.
        EXPECT_EQ(UserTables(*d).size(), 10);
    }
    {
        auto d = DBEngine().DefaultWorkspace()->OpenDatabase(CreateQuotation("GLBUFFER.TMP", true, true),
                                                             false, true);
        EXPECT_EQ(UserTables(*d), (QStringList{"WordProc", "Minute", "CurrencyTable"}));
        // Row counts cannot be negative, so a sum of 0 means that each of the three tables is
        // empty.
        EXPECT_EQ(Rows(*d, "WordProc") + Rows(*d, "Minute") + Rows(*d, "CurrencyTable"), 0);
        EXPECT_EQ(d->TableDefs()["Minute"]->Indexes().Count(), 1);
    }
    {
        // A buffer asked with rows gets only the two task rows.
        auto d = DBEngine().DefaultWorkspace()->OpenDatabase(CreateQuotation("BUF2.TMP", false, true), false,
                                                             true);
        EXPECT_EQ(Rows(*d, "WordProc"), 2);
        // A full quotation has two rows here, and a buffer leaves them out even when rows are
        // asked for.
        EXPECT_EQ(Rows(*d, "Minute"), 0);
    }
    {
        auto d = DBEngine().DefaultWorkspace()->OpenDatabase(CreateQuotation("OLD.DEV", true, false, false),
                                                             false, true);
        EXPECT_EQ(d->Version(), QStringLiteral("2.0"));
    }
}

TEST_F(CreateQuotationTest, BlankPathOnlyBeepsAndAnExistingFileIsRefusedUntouched) {
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        // Cleared on each pass, so that the single log entry expected below belongs to this call
        // and not to the previous blank path.
        ui::TestScript::ClearLog();
        CommonCreateDev::CreateQuotationDatabase(blank, true, false, false);
        ASSERT_EQ(ui::TestScript::Log().size(), 1u);
        EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Beep);
    }
    // The beep must be the whole effect: no file may appear in the test folder under some made-up
    // name.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    QFile existing(NativeOf("TAKEN.DEV"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // The content is no database, so the refusal must come from the file being there and not from
    // its format. Reading the same bytes back afterwards shows that it was neither truncated nor
    // replaced.
    existing.write("not a quotation");
    existing.close();
    EXPECT_EQ(ErrorOf([&] { CreateQuotation("TAKEN.DEV"); }), err::DatabaseExists);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("not a quotation"));

    // Any error will do for a missing folder, as the exact number is left open. ErrorOf gives 0
    // when nothing is raised.
    EXPECT_NE(ErrorOf([&] { CreateQuotation("NO_SUCH_FOLDER/X.DEV"); }), 0);
    EXPECT_FALSE(QFile::exists(NativeOf("NO_SUCH_FOLDER/X.DEV")));
}

TEST_F(CreateQuotationTest, KeysAndRulesOfTheTables) {
    // Opened without the two flags that the reading tests pass, because this test inserts and
    // edits rows.
    auto d = DBEngine().DefaultWorkspace()->OpenDatabase(CreateQuotation());
    const QString insertLine = "INSERT INTO \"Minute\" (\"TaskIndex\", \"LineNumber\") VALUES (?1, ?2)";
    EXPECT_EQ(ErrorOf([&] { d->Execute(insertLine, {QString(), 5}); }), err::ZeroLength);
    EXPECT_EQ(ErrorOf([&] {
                  d->Execute(insertLine, {QStringLiteral("0101000000000000"), 1});
              }),
              err::DuplicateKey);

    const QString insertTask = "INSERT INTO \"WordProc\" (\"WPRIndex\", \"WPRPosOnScreen\") VALUES (?1, ?2)";
    EXPECT_EQ(ErrorOf([&] {
                  d->Execute(insertTask, {QStringLiteral("0101000000000000"), 1});
              }),
              err::DuplicateKey);
    // The key is the pair of index and position: the same WPRIndex at position 7 is a new key and
    // goes in.
    EXPECT_EQ(ErrorOf([&] { d->Execute(insertTask, {QStringLiteral("0101000000000000"), 7}); }), 0);

    auto money = d->OpenRecordset("CurrencyTable");
    money->AddNew();
    // AddNew shows the defaults before anything is saved. LineNumberDouble has none and reads
    // Null, while LineNumberHoursRates below starts at 0. CancelUpdate drops the new row, so the
    // tables keep their contents.
    EXPECT_TRUE(money->Fields("LineNumberDouble").IsNull());
    money->CancelUpdate();
    auto rates = d->OpenRecordset("HoursRates");
    rates->AddNew();
    EXPECT_EQ(rates->Fields("LineNumberHoursRates").asInt(), 0);
    rates->CancelUpdate();

    auto tasks = d->OpenRecordset("WordProc");
    tasks->MoveFirst();
    // Field lookup ignores case, but Name gives back the spelling stored in the file, with its
    // small t. Code that compares field names must allow for that.
    EXPECT_EQ(tasks->Fields("WPRTotalPrice").Name(), QStringLiteral("WPRtotalPrice"));
    EXPECT_EQ(ErrorOf([&] {
                  tasks->Edit();
                  // Sixteen characters for a field of 15. The error comes from the assignment
                  // itself, before any Update, so the edit is still open and has to be cancelled
                  // afterwards.
                  tasks->Fields("WPRLabel") = QStringLiteral("0123456789ABCDEF");
              }),
              err::FieldTooSmall);
    tasks->CancelUpdate();
}

TEST_F(CreateQuotationTest, CreationIsFast) {
    // The steady clock cannot be set back or forward during the run, so the difference is real
    // elapsed time.
    const auto start = std::chrono::steady_clock::now();
    CreateQuotation("FAST.DEV");
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Puts the time into the test report on success too, so a slow drift can be seen long before
    // the limit below is reached.
    RecordProperty("create_ms", QString::number(ms, 'f', 1).toStdString());
    EXPECT_LT(ms, 1000.0) << "creating a quotation took " << ms << " ms";
}

} // namespace
