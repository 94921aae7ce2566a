#include "QuoteFileFixture.h"

#include "platform/sheet/Workbook.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/MinuteSheetColumns.h"
#include "quotefile/PassThroughReportGen.h"

#include <QSet>
#include <map>

namespace {

// The sheet control's alignment codes.
constexpr int Left = 2;
constexpr int Centre = 3;
constexpr int Right = 4;

struct Entry {
    int index;
    const char* field;
    const char* caption;
    int position;
    int align;
    const char* format;
    int width;
    bool white;
    bool choosable;
};

void ExpectEntry(const Entry& c) {
    const MinuteFieldTemplate& e = MinuteFieldCatalogue[c.index];
    SCOPED_TRACE(c.field);
    EXPECT_EQ(e.FieldName, QString::fromUtf8(c.field));
    EXPECT_EQ(e.Caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(e.PositionOfField, c.position);
    EXPECT_EQ(e.HAlign, c.align);
    EXPECT_EQ(e.NumberFormat, QString::fromUtf8(c.format));
    EXPECT_EQ(e.Width, c.width);
    EXPECT_EQ(e.WhiteBackground, c.white);
    EXPECT_EQ(e.NumberFormatChoosable, c.choosable);
}

class MinuteFieldCatalogueTest : public QuoteFileTest {};

// The sheets find a column by its field name and place it by its position, and the column dialogs
// list the captions: each must name one entry only, and the shown positions must follow one
// another from the first column without a gap.
TEST_F(MinuteFieldCatalogueTest, NamesCaptionsAndShownPositionsAreEachUnique) {
    MinuteFieldCatalogue = {};
    PassThroughReportGen::InitMinuteColumnNames();
    QSet<QString> names, captions;
    std::map<int, QString> shown;
    for (int i = 0; i < MinuteFieldCount; ++i) {
        const MinuteFieldTemplate& e = MinuteFieldCatalogue[i];
        SCOPED_TRACE(i);
        ASSERT_FALSE(e.FieldName.isEmpty());
        ASSERT_FALSE(e.Caption.isEmpty());
        EXPECT_FALSE(names.contains(e.FieldName.toLower())) << e.FieldName.toStdString();
        EXPECT_FALSE(captions.contains(e.Caption)) << e.Caption.toStdString();
        names.insert(e.FieldName.toLower());
        captions.insert(e.Caption);
        if (e.PositionOfField != 0) {
            EXPECT_TRUE(shown.emplace(e.PositionOfField, e.FieldName).second)
                << "position " << e.PositionOfField << " taken twice";
        }
    }
    ASSERT_EQ(shown.size(), 22u);
    EXPECT_EQ(shown.begin()->first, 1);
    EXPECT_EQ(shown.rbegin()->first, 22);
    EXPECT_EQ(shown.at(1), QStringLiteral("LineNumber"));
    EXPECT_EQ(shown.at(22), QStringLiteral("DatabaseSource"));
}

// The columns every build-up sheet starts with, the hidden task key, and the free numbers, each
// with the caption, place and kind of cell the sheets give it.
TEST_F(MinuteFieldCatalogueTest, ColumnsCallersRelyOnHaveTheirCaptionPositionAndKind) {
    MinuteFieldCatalogue = {};
    PassThroughReportGen::InitMinuteColumnNames();
    const Entry entries[] = {
        {0, "TaskIndex", "Index du poste", 0, Centre, "General", 3000, false, false},
        {2, "Description", "Libellé", 2, Left, "General", 10000, true, false},
        {3, "Unit", "Unité", 3, Centre, "General", 2000, true, false},
        {4, "Quantity", "Qté", 4, Centre, "General", 2000, true, true},
        {19, "Reference", "Référence", 19, Left, "General", 4000, true, false},
        {22, "ArticleDate", "Date de la base", 0, Centre, "dd/mm/yy hh:mm:ss", 4000, false, false},
        {23, "AlterDate", "Date de mise à jour", 0, Centre, "dd/mm/yy hh:mm:ss", 4000, false, true},
        {35, "DataTextString", "Commentaire étendu (!)", 0, Centre, "General", 750, true, false},
        {FirstFreeMinuteField, "FreeUSERNumField01", "Champ libre N°01", 0, Right, "#,##0.00", 3500, true,
         true},
    };
    for (const Entry& e : entries)
        ExpectEntry(e);
    // Every other free number is a column of the first one's kind, numbered after it.
    for (int k = 2; k <= MinuteFieldCount - FirstFreeMinuteField; ++k) {
        const QString two = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
        const QByteArray field = (QStringLiteral("FreeUSERNumField") + two).toUtf8();
        const QByteArray caption = (QStringLiteral("Champ libre N°") + two).toUtf8();
        ExpectEntry({FirstFreeMinuteField + k - 1, field.constData(), caption.constData(), 0, Right,
                     "#,##0.00", 3500, true, true});
    }
}

TEST_F(MinuteFieldCatalogueTest, EntryIBelongsToFieldIOfTheBuildUpTable) {
    PassThroughReportGen::InitMinuteColumnNames();
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(CreateQuotation(), false, true);
    auto t = d->TableDefs()["Minute"];
    ASSERT_EQ(t->Fields().Count(), MinuteFieldCount);
    for (int i = 0; i < MinuteFieldCount; ++i)
        EXPECT_EQ(MinuteFieldCatalogue[i].FieldName, t->Fields()[i].Name()) << i;
}

} // namespace

// A column's number format is the book's code of the layout's text when the text is a sound
// code, General otherwise, whether the text is passed again as it stands or written meanwhile.
TEST(MinuteSheetColumns, AColumnsNumberFormatFollowsTheLayoutsTextWhereverItComesFrom) {
    sheet::Workbook book;
    QString layout = QStringLiteral("0.00");
    layout.detach();
    const uint16_t sound = MinuteLayout::NumberFormatCode(book, layout);
    EXPECT_NE(sound, 0);
    EXPECT_EQ(sound, book.Styles().InternCode(QStringLiteral("0.00")));
    EXPECT_EQ(MinuteLayout::NumberFormatCode(book, layout), sound);
    // Written in place, the layout's string takes a text of its own: checked again.
    const QString bad = QStringLiteral("0.00\"");
    EXPECT_EQ(MinuteLayout::NumberFormatCode(book, bad), 0);
    layout.append(u'"');
    EXPECT_EQ(MinuteLayout::NumberFormatCode(book, layout), 0);
    EXPECT_EQ(MinuteLayout::NumberFormatCode(book, layout), 0);
    layout.chop(1);
    EXPECT_EQ(MinuteLayout::NumberFormatCode(book, layout), sound);
    // A literal and a copy of the text.
    EXPECT_EQ(MinuteLayout::NumberFormatCode(book, QStringLiteral("@")),
              book.Styles().InternCode(QStringLiteral("@")));
    const QString copy = layout;
    EXPECT_EQ(MinuteLayout::NumberFormatCode(book, copy), sound);
}
