// The attributes of the build-up lines through the main window's tools: the styles of the
// description, the highlighter's colours and its eraser, the print groups made and undone, the
// painting of the rows, and the highlighter armed on the bill in the task and bill views.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "core/Globals.h"
#include "platform/ui/Timer.h"
#include "quotewin/buildup/LineAttributes.h"

namespace {

using testsupport::BuildUpDisplayFixture;
using testsupport::Keyboard;
using namespace BuildUpFields;
namespace A = LineAttributes;

class BuildUpAttributesTest : public BuildUpDisplayFixture {
protected:
    static Fields Attr(const QVariant& text) { return {{QStringLiteral("FreeField"), text}}; }
    QString UndoCaption() { return Tool(QStringLiteral("ID_Annuler")).Name(); }
    // The tool clicked as the user does; a tool the layout of the toolbars keeps out of sight is
    // dispatched as its click would be.
    void Press(const QString& id) {
        if (!main_->SSToolBarsMDIZX->UserClick(id))
            main_->SSToolBarsMDIZX_ToolClick(Tool(id));
    }
    static const sheet::Font& FontOf(Poste* w, int line) {
        return Sheet(w).Formats().FormatSRC(1, RowOf(w, 1, line), w->BuildUp().ThePositionOfDescro).font;
    }
    static int32_t DescriptionFill(Poste* w, int line) { return Fill(w, RowOf(w, 1, line), w->BuildUp().ThePositionOfDescro); }
};

// Bold, then italic and underline on whole lines, read back character by character from texts
// missing, empty, short and full; each tool names its undo point.
TEST_F(BuildUpAttributesTest, TheFontToolsWriteTheirCharacterAndPaintTheDescription) {
    Poste* w = OpenTask({Attr(QVariant()), Attr(QString()), Attr(QStringLiteral("  F")), Attr(QStringLiteral("ABCDEFGHIJ"))});
    ASSERT_NE(w, nullptr);
    const char* expected[] = {"     X    ", "     X    ", "  F  X    ", "ABCDEXGHIJ"};
    for (int line = 1; line <= 4; ++line) {
        CursorOn(w, line);
        Tool(QStringLiteral("ID_Bold_Minutes")).SetState(0);
        Press(QStringLiteral("ID_Bold_Minutes"));
        EXPECT_EQ(Text(w, line, "FreeField"), QString::fromLatin1(expected[line - 1])) << line;
        EXPECT_TRUE(FontOf(w, line).bold) << line;
        // Any character but a space shows its style: line 4's "E" is an italic.
        EXPECT_EQ(FontOf(w, line).italic, line == 4) << line;
    }
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler gras"));
    // Bold off again on line 4 keeps the other characters.
    CursorOn(w, 4);
    Tool(QStringLiteral("ID_Bold_Minutes")).SetState(1);
    Press(QStringLiteral("ID_Bold_Minutes"));
    EXPECT_EQ(Text(w, 4, "FreeField"), QStringLiteral("ABCDE GHIJ"));
    EXPECT_FALSE(FontOf(w, 4).bold);
    // Italic and underline on lines 1 to 3 at once.
    for (const auto& [tool, caption, place] : {std::tuple{"ID_Italic_Minutes", "&Annuler italique", A::ItalicPlace},
                                               std::tuple{"ID_Underline_Minutes", "&Annuler souligné", A::UnderlinePlace}}) {
        SelectLines(w, 1, 3);
        Tool(QString::fromLatin1(tool)).SetState(0);
        Press(QString::fromUtf8(tool));
        EXPECT_EQ(UndoCaption(), QString::fromUtf8(caption));
        for (int line = 1; line <= 3; ++line)
            EXPECT_EQ(Text(w, line, "FreeField").at(place), u'X') << tool << line;
        EXPECT_EQ(Text(w, 4, "FreeField").at(place), QString::fromLatin1("ABCDEFGHIJ").at(place)) << tool;
    }
    EXPECT_TRUE(FontOf(w, 2).italic);
    EXPECT_TRUE(FontOf(w, 2).underline);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
}

// The font tools refuse while a cell is being typed into; they follow the cursor's line.
TEST_F(BuildUpAttributesTest, TheFontToolsRefuseDuringAnEditAndFollowTheCursorsLine) {
    Poste* w = OpenTask({Attr(QStringLiteral("      X   ")), Attr(QString())});
    ASSERT_NE(w, nullptr);
    CursorOn(w, 2);
    Keyboard::Keys(QStringLiteral("Nouveau"));
    ASSERT_TRUE(Grid(w).Editing().EditInProgress());
    ui::TestScript::Answer(ui::vbOK);
    Press(QStringLiteral("ID_Bold_Minutes"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Sortez du mode édition pour employer cette fonction SVP !"), QString()}}));
    Keyboard::Key(Qt::Key_Escape);
    EXPECT_EQ(Text(w, 2, "FreeField").trimmed(), QString());

    const auto underline = [&] { return Tool(QStringLiteral("ID_Underline_Minutes")).State(); };
    CursorOn(w, 1);
    emit w->Timer1->Tick();
    EXPECT_EQ(underline(), 1);
    Keyboard::Key(Qt::Key_Down);
    emit w->Timer1->Tick();
    EXPECT_EQ(underline(), 0);
}

// Each marker and the eraser, on the cursor's line and on whole lines: its letter in place 8, the
// description filled with its colour, the undo point named after it.
TEST_F(BuildUpAttributesTest, EachMarkerAndTheEraserColourTheirLines) {
    Poste* w = OpenTask({Attr(QVariant()), Attr(QStringLiteral("  F")), Attr(QStringLiteral("  G")), {}});
    ASSERT_NE(w, nullptr);
    const struct {
        const char* tool;
        QChar letter;
        const char* caption;
    } markers[] = {{"ID_Jaune", u'Y', "&Annuler marqueur jaune"}, {"ID_Orange", u'O', "&Annuler marqueur orange"},
                   {"ID_Bleu", u'B', "&Annuler marqueur bleu"},   {"ID_Vert", u'G', "&Annuler marqueur vert"},
                   {"ID_Rose", u'P', "&Annuler marqueur rose"},   {"ID_Mauve", u'R', "&Annuler marqueur mauve"}};
    for (const auto& m : markers) {
        const A::Highlighter& h = *A::OfLetter(m.letter);
        CursorOn(w, 1);
        Press(QString::fromLatin1(m.tool));
        EXPECT_EQ(Text(w, 1, "FreeField"), QStringLiteral("       ") + m.letter + QStringLiteral("  ")) << m.tool;
        EXPECT_EQ(DescriptionFill(w, 1), h.plain) << m.tool;
        EXPECT_EQ(UndoCaption(), QString::fromUtf8(m.caption));
        // Lines 2 and 3 together: a group's first and following lines take the shades.
        SelectLines(w, 2, 3);
        Press(QString::fromLatin1(m.tool));
        EXPECT_EQ(Text(w, 2, "FreeField").at(A::HighlighterPlace), m.letter) << m.tool;
        EXPECT_EQ(Text(w, 3, "FreeField").at(A::HighlighterPlace), m.letter) << m.tool;
        EXPECT_EQ(DescriptionFill(w, 2), h.first) << m.tool;
        EXPECT_EQ(DescriptionFill(w, 3), h.following) << m.tool;
        EXPECT_EQ(Text(w, 4, "FreeField").trimmed(), QString()) << m.tool;
    }
    SelectLines(w, 1, 3);
    Press(QStringLiteral("ID_GommeStabilo"));
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler effacer marqueur"));
    EXPECT_EQ(Text(w, 1, "FreeField"), QString(10, u' '));
    EXPECT_EQ(Text(w, 2, "FreeField"), QStringLiteral("  F       "));
    EXPECT_EQ(DescriptionFill(w, 1), A::Rgb(255, 255, 255));
    EXPECT_EQ(DescriptionFill(w, 2), A::Rgb(199, 199, 199));
    EXPECT_EQ(DescriptionFill(w, 3), A::Rgb(215, 215, 215));
    // The group shades are the sheet's palette entries.
    const sheet::Workbook& book = Sheet(w);
    for (const A::Highlighter& h : A::Colours) {
        EXPECT_EQ(book.Formats().PaletteEntry(h.firstEntry), h.first);
        EXPECT_EQ(book.Formats().PaletteEntry(h.followingEntry), h.following);
    }

    // On a row that holds no line the marker only tells the user.
    ui::TestScript::ClearLog();
    Keyboard::Focus(Grid(w), RowOf(w, 1, 1) - 1, Col(w, Description));
    ui::TestScript::Answer(ui::vbOK);
    Press(QStringLiteral("ID_Jaune"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Cette fontion n'est pas applicable à la sélection !\r\rPlacez le curseur "
                                              "sur une ligne de 'minute' valide et non pas sur une entête de minute."),
                               QString()}}));
    EXPECT_EQ(Text(w, 1, "FreeField"), QString(10, u' '));
}

// Grouping and separating whole lines for print.
TEST_F(BuildUpAttributesTest, PrintGroupsAreMadeAndUndoneOnWholeLines) {
    const Fields g = {{QStringLiteral("FreeField"), QStringLiteral("  G       ")},
                      {QStringLiteral("EncodingFreeTextField"), QStringLiteral("12346.986")}};
    Poste* w = OpenTask({{{QStringLiteral("FreeField"), QStringLiteral("  F       ")}}, g, g, g, g, {}, {}});
    ASSERT_NE(w, nullptr);
    const auto marks = [&] {
        QString m;
        for (int line = 1; line <= 7; ++line)
            m += Text(w, line, "FreeField").leftJustified(10).at(A::GroupPlace);
        return m;
    };
    // Separating the first two lines of the group: the third becomes the group's first line.
    SelectLines(w, 1, 2);
    Press(QStringLiteral("ID_Sépareràl'impression"));
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler séparer"));
    EXPECT_EQ(marks(), QStringLiteral("  FGG  "));
    EXPECT_EQ(Text(w, 3, "EncodingFreeTextField"), QString());
    EXPECT_EQ(Text(w, 4, "EncodingFreeTextField"), QStringLiteral("12346.986"));
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_EQ(DescriptionFill(w, 3), A::Rgb(199, 199, 199));
    EXPECT_EQ(DescriptionFill(w, 1), A::Rgb(255, 255, 255));
    // Grouping lines 6 and 7, then line 1 alone.
    SelectLines(w, 6, 7);
    Press(QStringLiteral("ID_Grouperàl'impression"));
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler grouper"));
    EXPECT_EQ(marks(), QStringLiteral("  FGGFG"));
    SelectLines(w, 1, 1);
    Press(QStringLiteral("ID_Grouperàl'impression"));
    EXPECT_EQ(marks(), QStringLiteral("F FGGFG"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    ExpectWindowsBack(w);
    // Without whole lines nothing is done.
    CursorOn(w, 2);
    ui::TestScript::Answer(ui::vbOK);
    Press(QStringLiteral("ID_Grouperàl'impression"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Cette fonction ne peut être appliquée qu'a une sélection de lignes !"),
                               QString()}}));
    EXPECT_EQ(marks(), QStringLiteral("F FGGFG"));
    ExpectWindowsBack(w);
}

// The painting of rows read cell by cell: styles and fills for plain and group lines, the
// selling-price highlight in place of the marker, the nomenclature's styles without colours, the
// binding that never turns a style off, and rows given in reverse.
TEST_F(BuildUpAttributesTest, TheRowsArePaintedFromTheirAttributes) {
    const Fields sold = {{QStringLiteral("LineSellingPrice"), 12.0}};
    auto with = [](Fields f, const Fields& more) {
        f.insert(f.end(), more.begin(), more.end());
        return f;
    };
    Poste* w = OpenTask({Attr(QStringLiteral("  F X  O  ")), with(Attr(QStringLiteral("  G  X    ")), sold),
                         with(Attr(QStringLiteral("       B  ")), sold), Attr(QStringLiteral("       Z  "))});
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    sheet::Workbook& book = Sheet(w);
    const int first = RowOf(w, 1, 1), last = RowOf(w, 1, 4);
    EXPECT_TRUE(FontOf(w, 1).italic);
    EXPECT_TRUE(FontOf(w, 2).bold);
    EXPECT_EQ(DescriptionFill(w, 1), A::OfLetter(u'O')->first);
    EXPECT_EQ(DescriptionFill(w, 2), A::Eraser.following);
    EXPECT_EQ(DescriptionFill(w, 3), A::OfLetter(u'B')->plain);
    // A letter outside the table shows as none.
    EXPECT_EQ(DescriptionFill(w, 4), A::Eraser.plain);

    // The selling-price highlight: 1 Y, 2 G, 3 B, 4 P, 5 O, 6 R on the lines with a price.
    const char letters[] = " YGBPOR";
    for (int option = 1; option <= 6; ++option) {
        w->SurlinedPVLines = int16_t(option);
        int32_t r1 = last, r2 = first;
        b.DisplayAttribs(r1, r2, true);
        EXPECT_EQ(r1, first);
        EXPECT_EQ(r2, last);
        const A::Highlighter& h = *A::OfLetter(QLatin1Char(letters[option]));
        EXPECT_EQ(DescriptionFill(w, 1), A::OfLetter(u'O')->first) << option;
        EXPECT_EQ(DescriptionFill(w, 2), h.following) << option;
        EXPECT_EQ(DescriptionFill(w, 3), h.plain) << option;
        EXPECT_EQ(DescriptionFill(w, 4), A::Eraser.plain) << option;
    }
    // Refresh turns a style off; the binding's mode never does, and leaves an unmarked fill.
    w->SurlinedPVLines = 0;
    book.Formats().FormatRange(1, sheet::Range::Cell(RowOf(w, 1, 4), b.ThePositionOfDescro),
                               [&](sheet::CellFormat& f) {
                                   f.font.bold = true;
                                   f.fill.pattern = 1;
                                   f.fill.foreground = book.Formats().MakeColor(A::Rgb(1, 2, 3));
                               });
    int32_t r = RowOf(w, 1, 4), rr = r;
    b.DisplayAttribs(r, rr, false);
    EXPECT_TRUE(FontOf(w, 4).bold);
    EXPECT_EQ(DescriptionFill(w, 4), A::Rgb(1, 2, 3));
    b.DisplayAttribs(r, rr, true);
    EXPECT_FALSE(FontOf(w, 4).bold);
    EXPECT_EQ(DescriptionFill(w, 4), A::Eraser.plain);
    // Rows outside the sheet change nothing.
    int32_t none = 0, beyond = sheet::kMaxRows + 1;
    b.DisplayAttribs(none, beyond, true);

    // The nomenclature shows the styles only.
    w->TheWhereAmIStringValue = QStringLiteral("N");
    book.Formats().FormatRange(1, sheet::Range::Cell(first, b.ThePositionOfDescro),
                               [&](sheet::CellFormat& f) {
                                   f.fill.foreground = book.Formats().MakeColor(A::Rgb(1, 2, 3));
                                   f.font.italic = false;
                               });
    int32_t n1 = first, n2 = first;
    b.DisplayAttribs(n1, n2, true);
    EXPECT_TRUE(FontOf(w, 1).italic);
    EXPECT_EQ(DescriptionFill(w, 1), A::Rgb(1, 2, 3));
    w->TheWhereAmIStringValue = QStringLiteral("M");
}

// A line the database refuses to change is left as it was and counted in the command's summary;
// the lines changed stay so after the quotation is saved and opened again.
TEST_F(BuildUpAttributesTest, ALineNotChangedIsToldAndTheRestIsSaved) {
    Poste* w = OpenTask({{}, {}, {}});
    ASSERT_NE(w, nullptr);
    RefuseUpdates(w, QStringLiteral("OLD.LineNumber = 2 AND NEW.FreeField IS NOT OLD.FreeField"));
    SelectLines(w, 1, 3);
    ui::TestScript::Answer(ui::vbOK);
    Press(QStringLiteral("ID_Vert"));
    AcceptUpdates(w);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Les attributs de 1 ligne(s) n'ont pas pu être modifiés."), QString()}}));
    EXPECT_EQ(Text(w, 1, "FreeField"), QStringLiteral("       G  "));
    EXPECT_EQ(Text(w, 2, "FreeField").trimmed(), QString());
    ui::TestScript::ClearLog();
    SelectLines(w, 1, 2);
    Press(QStringLiteral("ID_Grouperàl'impression"));
    w->CommitAndBeginTrans(true, QString());
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    const QString saved = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    CloseWindow(w);
    AnswerZipWindow();
    Open(saved);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    w = Current();
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("FreeField")).toString(), QStringLiteral("  F    G  "));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("FreeField")).toString(), QStringLiteral("  G       "));
    EXPECT_EQ(Stored(w, 1, 3, QStringLiteral("FreeField")).toString(), QStringLiteral("       G  "));
}

// In the task and bill views a marker arms the bill: its pointer, the colour to mark with, no
// cell editing, and on the bill of quantities the drawing of a zone; leaving the mode gives all of
// it back.
TEST_F(BuildUpAttributesTest, InTheTaskAndBillViewsAMarkerArmsTheBill) {
    Poste* w = OpenTask({{}});
    ASSERT_NE(w, nullptr);
    auto& bill = *qobject_cast<ui::SheetControl*>(w->F1Book1(0));
    const struct {
        const char* view;
        const char* tool;
        int colour;
        int toolMode;
    } cases[] = {{"B", "ID_Jaune", 3, 2}, {"B", "ID_GommeStabilo", 7, 0}, {"A", "ID_Mauve", 1, 0},
                 {"A", "ID_GommeStabilo", 7, 0}};
    for (const auto& c : cases) {
        w->MenuStrip(QString::fromLatin1(c.view));
        ui::DoEvents();
        Press(QString::fromLatin1(c.tool));
        EXPECT_EQ(HighlighterColor, c.colour) << c.view << c.tool;
        EXPECT_EQ(bill.Display().MousePointer(), 99) << c.view << c.tool;
        EXPECT_EQ(bill.Objects().ToolMode(), c.toolMode) << c.view << c.tool;
        EXPECT_FALSE(bill.Book().Protection().AllowInCellEditing()) << c.view << c.tool;
        ForMainOnly::EndStabiloMode();
        EXPECT_EQ(HighlighterColor, 0);
        EXPECT_EQ(bill.Display().MousePointer(), 0);
        EXPECT_EQ(bill.Objects().ToolMode(), 0);
        EXPECT_TRUE(bill.Book().Protection().AllowInCellEditing());
    }
}

} // namespace
