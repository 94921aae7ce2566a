/*
 * Exercises defined names: how numbers, texts, references and formulas read back, which spellings
 * are refused, what keeps a name from being deleted, and when the change count moves. Names are
 * found without regard to case. Cells and other definitions that use a name hold it in place, so
 * the order of deletions decides what can go. Formulas using a redefined name are recalculated
 * before their values are read. ErrorOf gives the code of the error its function raises, or 0 when
 * there is none.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

TEST(DefinedNames, KindsOfDefinitionsReadBackAsText) {
    Workbook book;
    book.SetNumSheets(2);
    // The sheet is named before the definitions, since two of them refer to it by this name in
    // their text.
    book.SetSheetName(2, "Quantités");
    // Definitions are parsed, not kept as typed: the trailing zeros are gone when it reads back as
    // 12.5.
    book.DefinedNames().SetDefinedName("MO01", "12.500000");
    book.DefinedNames().DefineText("ENV_CheminDeFichier", "D:\\Devis\\");
    book.DefinedNames().DefineText("GES_Num_Révision", "");
    // A text reads back as a formula would write it, in quotes with the inner ones doubled: dit
    // "Le Grand" becomes "dit ""Le Grand""".
    book.DefinedNames().DefineText("ART_Cité", "dit \"Le Grand\"");
    // Arguments are sheet, row, column. Column 27 comes just after the 26 single letters, hence
    // $AA$1.
    book.DefinedNames().DefineReference("WRITE_1", 2, 1, 27);
    book.DefinedNames().SetDefinedName("PxNetFourn._ACIER_E_CO_M_5P", "Quantités!$B$7");
    book.DefinedNames().SetDefinedName("Total", "SUM(Quantités!$A$1:$A$3)*2");
    EXPECT_EQ(book.DefinedNames().DefinedName("mo01"), "12.5");
    EXPECT_EQ(book.DefinedNames().DefinedName("ENV_CheminDeFichier"), "\"D:\\Devis\\\"");
    EXPECT_EQ(book.DefinedNames().DefinedName("GES_Num_Révision"), "\"\"");
    EXPECT_EQ(book.DefinedNames().DefinedName("ART_Cité"), "\"dit \"\"Le Grand\"\"\"");
    EXPECT_EQ(book.DefinedNames().DefinedName("WRITE_1"), "Quantités!$AA$1");
    EXPECT_EQ(book.DefinedNames().DefinedName("PxNetFourn._ACIER_E_CO_M_5P"), "Quantités!$B$7");
    EXPECT_EQ(book.DefinedNames().DefinedName("Total"), "SUM(Quantités!$A$1:$A$3)*2");
    EXPECT_EQ(ErrorOf([&] { book.DefinedNames().DefinedName("absent"); }), err::NoSuchName);
}

TEST(DefinedNames, NamesAreOrderedWithoutRegardToCaseAndKeepTheirCase) {
    Workbook book;
    for (const char* n : {"beta", "ALPHA", "Gamma", "alpha2"})
        book.DefinedNames().DefineNumber(QString::fromUtf8(n), 1);
    book.DefinedNames().DefineNumber("Beta", 2); // the same name: redefined, spelling of the new call
    ASSERT_EQ(book.DefinedNames().NameCount(), 4);
    // Positions start at 1. An order by character code would put Beta and Gamma before alpha2, as
    // capitals come first there.
    EXPECT_EQ(book.DefinedNames().NameAt(1), "ALPHA");
    EXPECT_EQ(book.DefinedNames().NameAt(2), "alpha2");
    EXPECT_EQ(book.DefinedNames().NameAt(3), "Beta");
    EXPECT_EQ(book.DefinedNames().NameAt(4), "Gamma");
    EXPECT_EQ(ErrorOf([&] { book.DefinedNames().NameAt(5); }), err::InvalidArgument);
}

TEST(DefinedNames, InvalidNamesAreRefused) {
    Workbook book;
    // Refused are names that read as a cell (iv65536 is the last one of 256 columns by 65536
    // rows), as row and column notation or as a constant, and those with a leading digit, a blank
    // or a minus sign, or with no character.
    for (const char* bad : {"A1", "iv65536", "R1C1", "R", "C", "TRUE", "1abc", "avec blanc", "a-b", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { book.DefinedNames().DefineNumber(QString::fromUtf8(bad), 1); }),
                  err::InvalidName);
    }
    // IW1 and A65537 look like cells but lie just off the sheet: IW is column 9 * 26 + 23 = 257,
    // one past IV, and 65537 is one row too many. So they are free to be names.
    for (const char* good : {"MO99", "IW1", "A65537", "_x", "GES_Numéro_AQ", "PxNetUtilis._X"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(ErrorOf([&] { book.DefinedNames().DefineNumber(QString::fromUtf8(good), 1); }), 0);
    }
    EXPECT_EQ(ErrorOf([&] { book.DefinedNames().DefineNumber(QString(256, u'n'), 1); }), err::InvalidName);
    // A definition written with the regional decimal comma is no formula.
    EXPECT_EQ(ErrorOf([&] { book.DefinedNames().SetDefinedName("ART_Prix", "12,5000"); }),
              err::InvalidFormula);
}

TEST(DefinedNames, FormulasUseNamesAndDeletionOfAUsedNameIsRefused) {
    Workbook book;
    book.DefinedNames().DefineNumber("MO03", 20);
    book.DefinedNames().DefineNumber("Unused", 1);
    book.SetNumberRC(2, 5, 3);
    // Cell F2 reads E2 to its left: 3 * 20 = 60, computed as the formula is written. After the
    // redefinition below it takes a Recalc to reach 3 * 30 = 90.
    book.SetFormulaRC(2, 6, "E2*MO03");
    EXPECT_EQ(book.NumberRC(2, 6), 60);
    book.DefinedNames().DefineNumber("MO03", 30);
    book.Calc().Recalc();
    EXPECT_EQ(book.NumberRC(2, 6), 90);
    // The use in F2 blocks the deletion, even with the name asked for in lower case.
    EXPECT_EQ(ErrorOf([&] { book.DefinedNames().DeleteDefinedName("mo03"); }), err::NameInUse);
    book.DefinedNames().DeleteDefinedName("Unused");
    EXPECT_FALSE(book.DefinedNames().HasName("unused"));
    // Clearing a family: redefine as the placeholder text, then delete what is no longer used.
    book.DefinedNames().DefineText("MO03", "#NOM non défini#");
    book.Calc().Recalc();
    EXPECT_EQ(book.TextRC(2, 6), "#VALUE!");
    // Writing over the formula removes the last use of MO03. Without this step the deletion below
    // would be refused like the first one.
    book.SetTextRC(2, 6, "");
    book.DefinedNames().DeleteDefinedName("MO03");
    EXPECT_EQ(book.DefinedNames().NameCount(), 0);
}

TEST(DefinedNames, ReferencesOfNamesFollowInsertedRows) {
    Workbook book;
    book.DefinedNames().DefineReference("Cell", 1, 5, 2);
    // Two full rows inserted at the top move the reference from row 5 to 7; deleting one brings it
    // to 6. The range spans all 256 columns, so whole rows move.
    book.Ranges().InsertRange(1, 1, 2, 256, Shift::Down);
    EXPECT_EQ(book.DefinedNames().DefinedName("Cell"), "Feuil1!$B$7");
    book.Ranges().DeleteRange(1, 1, 1, 256, Shift::Up);
    EXPECT_EQ(book.DefinedNames().DefinedName("Cell"), "Feuil1!$B$6");
}

// Names deleted together go and stay as they would one after the other: a name a cell uses
// stays, a name used only by the definition of a name deleted before it goes, a name used by the
// definition of one deleted after it stays, a name using itself goes, an unknown one is passed over.
TEST(WorkbookNamesTogether, DeletedTogetherAsOneAfterTheOther) {
    // Definitions and the cell spell the names in another case than they were defined with, the
    // accented PRÉCIS included, so a search for uses that minds case would delete too much. Garde
    // is not in the list to delete and so keeps holding Précis.
    const auto prepare = [](Workbook& b) {
        b.DefinedNames().DefineNumber(QStringLiteral("EnCellule"), 1);
        b.DefinedNames().DefineNumber(QStringLiteral("Base"), 2);
        b.DefinedNames().SetDefinedName(QStringLiteral("Double"), QStringLiteral("BASE*2"));
        b.DefinedNames().DefineNumber(QStringLiteral("Suivant"), 3);
        b.DefinedNames().SetDefinedName(QStringLiteral("Avant"), QStringLiteral("suivant+1"));
        b.DefinedNames().DefineNumber(QStringLiteral("Seul"), 4);
        b.DefinedNames().DefineNumber(QStringLiteral("Précis"), 5);
        b.DefinedNames().SetDefinedName(QStringLiteral("Garde"), QStringLiteral("PRÉCIS"));
        b.SetFormulaSRC(1, 1, 1, QStringLiteral("encellule+1"));
    };
    const std::vector<QString> names = {QStringLiteral("encellule"), QStringLiteral("Double"),
                                        QStringLiteral("Base"),      QStringLiteral("Suivant"),
                                        QStringLiteral("Avant"),     QStringLiteral("Inconnu"),
                                        QStringLiteral("Seul"),      QStringLiteral("Précis")};
    Workbook together, alone;
    prepare(together);
    prepare(alone);
    // Returns the names it could not delete, in the order of the list and as spelled there:
    // "encellule", not the defined "EnCellule".
    const std::vector<QString> kept = together.DefinedNames().DeleteUnusedNames(names);
    std::vector<QString> keptAlone;
    for (const QString& n : names) {
        // An unknown name is passed over before the try, since an error raised for it would put it
        // among the kept ones.
        if (!alone.DefinedNames().HasName(n))
            continue;
        try {
            alone.DefinedNames().DeleteDefinedName(n);
        } catch (const basic::Error&) {
            keptAlone.push_back(n);
        }
    }
    EXPECT_EQ(kept, keptAlone);
    // A1 holds encellule. Double goes first and so frees Base. Suivant is met while Avant still
    // uses it and stays, though Avant goes right after: there is no second pass over the list.
    EXPECT_EQ(kept, (std::vector<QString>{QStringLiteral("encellule"), QStringLiteral("Suivant"),
                                          QStringLiteral("Précis")}));
    QStringList left, leftAlone;
    for (int i = 1; i <= together.DefinedNames().NameCount(); ++i)
        left << together.DefinedNames().NameAt(i);
    for (int i = 1; i <= alone.DefinedNames().NameCount(); ++i)
        leftAlone << alone.DefinedNames().NameAt(i);
    // Comparing what remains catches a name deleted but reported as kept. Both books should end
    // with EnCellule, Garde, Précis and Suivant.
    EXPECT_EQ(left, leftAlone);
    // The surviving name still serves its cell: 1 + 1.
    EXPECT_EQ(together.NumberSRC(1, 1, 1), 2);
}

// A holder of what a book's names were may skip looking at them while the count stands: so every
// way the names change moves it, in this book only, and nothing else does.
TEST(DefinedNames, TheChangeCountMovesWithEveryChangeOfTheNamesAndOnlyThen) {
    Workbook book;
    book.SetNumSheets(2);
    book.DefinedNames().DefineNumber("MO01", 12);
    book.DefinedNames().SetDefinedName("Total", "SUM(Feuil1!$A$1:$A$3)");
    book.DefinedNames().DefineNumber("Libre", 1);
    Workbook other;
    other.DefinedNames().DefineNumber("MO01", 12);
    // Both books define MO01 as 12, yet their counts differ: a count tells whose names it speaks
    // of, so equal content is no reason for equal counts.
    EXPECT_NE(other.DefinedNames().ChangeCount(), book.DefinedNames().ChangeCount());
    // Taken before the cases run, so reading it back brings Total and Libre again after they were
    // renamed and deleted.
    const QByteArray bytes = book.ToBytes();
    // The cases run in order on the same book and lean on each other: Note is added before it is
    // deleted, and Total is renamed before the book is read back. A new case has to fit the names
    // present at its place. Redefining a name with its own value counts as a move, because the
    // count follows the act and not a comparison of values.
    const struct {
        const char* what;
        std::function<void()> change;
        bool moves;
    } cases[] = {
        {"a cell written", [&] { book.SetNumberSRC(1, 1, 1, 5); }, false},
        {"a name read", [&] { (void)book.DefinedNames().DefinedName("MO01"); }, false},
        {"a name redefined as it is", [&] { book.DefinedNames().DefineNumber("MO01", 12); }, true},
        {"a name redefined", [&] { book.DefinedNames().DefineNumber("MO01", 13); }, true},
        {"a name added", [&] { book.DefinedNames().DefineText("Note", "x"); }, true},
        {"a name deleted", [&] { book.DefinedNames().DeleteDefinedName("Note"); }, true},
        {"none of the unused deleted", [&] { book.DefinedNames().DeleteUnusedNames({"Absent"}); }, false},
        {"an unused one deleted", [&] { book.DefinedNames().DeleteUnusedNames({"Libre"}); }, true},
        {"a name renamed", [&] { book.DefinedNames().RenameDefinedName("Total", "Somme"); }, true},
        {"the book read from a file", [&] { book.FromBytes(bytes); }, true},
        {"the book restored from a copy of the other", [&] { book.RestoreFrom(other); }, true},
        {"a sheet deleted", [&] { book.SetNumSheets(2); book.DeleteSheets(2); }, true},
        {"the book cleared", [&] { book.ClearWorkbook(); }, true},
    };
    for (const auto& c : cases) {
        const uint64_t before = book.DefinedNames().ChangeCount();
        // The other book's count is taken before the change as well, since restoring from that
        // book must neither move its count nor hand it over.
        const uint64_t others = other.DefinedNames().ChangeCount();
        c.change();
        EXPECT_EQ(book.DefinedNames().ChangeCount() != before, c.moves) << c.what;
        // Matters most after RestoreFrom, when both books hold the same names: equal counts would
        // let a holder mistake one book for the other.
        EXPECT_NE(book.DefinedNames().ChangeCount(), others) << c.what;
        EXPECT_EQ(other.DefinedNames().ChangeCount(), others) << c.what;
    }
    // A copy is a state of its own.
    const std::unique_ptr<Workbook> copy = book.Clone();
    // Book and copy can change separately from here on, so a count remembered for one must not
    // match the other.
    EXPECT_NE(copy->DefinedNames().ChangeCount(), book.DefinedNames().ChangeCount());
}
