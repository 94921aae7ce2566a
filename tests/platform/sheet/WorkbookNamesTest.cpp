#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

TEST(DefinedNames, KindsOfDefinitionsReadBackAsText) {
    Workbook book;
    book.SetNumSheets(2);
    book.SetSheetName(2, "Quantités");
    book.SetDefinedName("MO01", "12.500000");
    book.DefineText("ENV_CheminDeFichier", "D:\\Devis\\");
    book.DefineText("GES_Num_Révision", "");
    book.DefineText("ART_Cité", "dit \"Le Grand\"");
    book.DefineReference("WRITE_1", 2, 1, 27);
    book.SetDefinedName("PxNetFourn._ACIER_E_CO_M_5P", "Quantités!$B$7");
    book.SetDefinedName("Total", "SUM(Quantités!$A$1:$A$3)*2");
    EXPECT_EQ(book.DefinedName("mo01"), "12.5");
    EXPECT_EQ(book.DefinedName("ENV_CheminDeFichier"), "\"D:\\Devis\\\"");
    EXPECT_EQ(book.DefinedName("GES_Num_Révision"), "\"\"");
    EXPECT_EQ(book.DefinedName("ART_Cité"), "\"dit \"\"Le Grand\"\"\"");
    EXPECT_EQ(book.DefinedName("WRITE_1"), "Quantités!$AA$1");
    EXPECT_EQ(book.DefinedName("PxNetFourn._ACIER_E_CO_M_5P"), "Quantités!$B$7");
    EXPECT_EQ(book.DefinedName("Total"), "SUM(Quantités!$A$1:$A$3)*2");
    EXPECT_EQ(ErrorOf([&] { book.DefinedName("absent"); }), err::NoSuchName);
}

TEST(DefinedNames, NamesAreOrderedWithoutRegardToCaseAndKeepTheirCase) {
    Workbook book;
    for (const char* n : {"beta", "ALPHA", "Gamma", "alpha2"})
        book.DefineNumber(QString::fromUtf8(n), 1);
    book.DefineNumber("Beta", 2); // the same name: redefined, spelling of the new call
    ASSERT_EQ(book.NameCount(), 4);
    EXPECT_EQ(book.NameAt(1), "ALPHA");
    EXPECT_EQ(book.NameAt(2), "alpha2");
    EXPECT_EQ(book.NameAt(3), "Beta");
    EXPECT_EQ(book.NameAt(4), "Gamma");
    EXPECT_EQ(ErrorOf([&] { book.NameAt(5); }), err::InvalidArgument);
}

TEST(DefinedNames, InvalidNamesAreRefused) {
    Workbook book;
    for (const char* bad : {"A1", "iv65536", "R1C1", "R", "C", "TRUE", "1abc", "avec blanc", "a-b", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { book.DefineNumber(QString::fromUtf8(bad), 1); }), err::InvalidName);
    }
    for (const char* good : {"MO99", "IW1", "A65537", "_x", "GES_Numéro_AQ", "PxNetUtilis._X"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(ErrorOf([&] { book.DefineNumber(QString::fromUtf8(good), 1); }), 0);
    }
    EXPECT_EQ(ErrorOf([&] { book.DefineNumber(QString(256, u'n'), 1); }), err::InvalidName);
    // A definition written with the regional decimal comma is no formula.
    EXPECT_EQ(ErrorOf([&] { book.SetDefinedName("ART_Prix", "12,5000"); }), err::InvalidFormula);
}

TEST(DefinedNames, FormulasUseNamesAndDeletionOfAUsedNameIsRefused) {
    Workbook book;
    book.DefineNumber("MO03", 20);
    book.DefineNumber("Unused", 1);
    book.SetNumberRC(2, 5, 3);
    book.SetFormulaRC(2, 6, "E2*MO03");
    EXPECT_EQ(book.NumberRC(2, 6), 60);
    book.DefineNumber("MO03", 30);
    book.Recalc();
    EXPECT_EQ(book.NumberRC(2, 6), 90);
    EXPECT_EQ(ErrorOf([&] { book.DeleteDefinedName("mo03"); }), err::NameInUse);
    book.DeleteDefinedName("Unused");
    EXPECT_FALSE(book.HasName("unused"));
    // Clearing a family: redefine as the placeholder text, then delete what is no longer used.
    book.DefineText("MO03", "#NOM non défini#");
    book.Recalc();
    EXPECT_EQ(book.TextRC(2, 6), "#VALUE!");
    book.SetTextRC(2, 6, "");
    book.DeleteDefinedName("MO03");
    EXPECT_EQ(book.NameCount(), 0);
}

TEST(DefinedNames, ReferencesOfNamesFollowInsertedRows) {
    Workbook book;
    book.DefineReference("Cell", 1, 5, 2);
    book.InsertRange(1, 1, 2, 256, Shift::Down);
    EXPECT_EQ(book.DefinedName("Cell"), "Feuil1!$B$7");
    book.DeleteRange(1, 1, 1, 256, Shift::Up);
    EXPECT_EQ(book.DefinedName("Cell"), "Feuil1!$B$6");
}
