/*
 * Checks the dialog that formats one drawing object, found by its id in the workbook. The object's
 * type decides which tabs and controls exist, so a callback may touch just those its type brings.
 * Page contents are tested by constructing the dialog directly; edits go through
 * ShowObjectFormatDialog with a scripted callback registered beforehand, and the object is then
 * read back from the workbook. The reference check used for text fields is also tested alone.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/sheetcontrol/dialogs/ColorButton.h"
#include "platform/ui/sheetcontrol/dialogs/ObjectFormatDialog.h"
#include "tests/support/ui/ScriptAsserts.h"

namespace {

using T = sheet::ObjectType;
using ui::ObjectFormatDialog;
using ui::TestScript;

// Adds an object reaching to row 3 and column 3, with the defaults for the rest, and returns the
// id by which the dialog finds it.
int Add(sheet::Workbook& book, T type) {
    sheet::DrawingObject o;
    o.type = type;
    o.row2 = 3;
    o.col2 = 3;
    return book.Objects().AddObject(o);
}

QStringList TabsOf(const ObjectFormatDialog& d) {
    QStringList tabs;
    for (int i = 0; i < d.Tabs->count(); ++i)
        tabs << d.Tabs->tabText(i);
    return tabs;
}

// Tabs are compared by text and order, so a new page or a moved one shows up here. A line has no
// area and gets no fill tab, a chart puts its own page first, and the two controls have neither
// line nor fill.
TEST(ObjectFormat, PagesFollowTheObjectsType) {
    struct Case {
        T type;
        QStringList tabs;
    };
    const Case cases[] = {
        {T::Line, {"Trait", "Propriétés"}},
        {T::Rectangle, {"Trait", "Remplissage", "Propriétés"}},
        {T::Picture, {"Trait", "Remplissage", "Propriétés"}},
        {T::Chart, {"Graphique", "Trait", "Remplissage", "Propriétés"}},
        {T::CheckBox, {"Contrôle", "Propriétés"}},
        {T::DropDown, {"Contrôle", "Propriétés"}},
    };
    for (const Case& c : cases) {
        sheet::Workbook book;
        ObjectFormatDialog d(book, Add(book, c.type));
        EXPECT_EQ(TabsOf(d), c.tabs) << int(c.type);
        // The entry list exists for a drop-down alone; for the other types here the pointer is
        // null.
        EXPECT_EQ(d.Items != nullptr, c.type == T::DropDown) << int(c.type);
    }
}

TEST(ObjectFormat, OkWritesTheLookAndCancelKeepsIt) {
    sheet::Workbook book;
    const int id = Add(book, T::Oval);
    TestScript::AnswerFormAs<ObjectFormatDialog>([](ObjectFormatDialog& d) {
        d.LineStyle->setCurrentIndex(2);
        d.LineWeight->setValue(40);
        d.FillPattern->setCurrentIndex(1); // solid over "no colour": white shows
        d.Name->setText(QStringLiteral(" 0007 "));
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowObjectFormatDialog(book, id));
    const sheet::DrawingObject& o = book.Objects().Object(id);
    EXPECT_EQ(o.lineStyle, 2);
    EXPECT_EQ(o.lineWeight, 40);
    EXPECT_EQ(o.fillPattern, 1);
    EXPECT_EQ(o.fillColor, 0xFFFFFF);
    // The blanks around the name are trimmed, but the text is not read as a number: the leading
    // zeros stay.
    EXPECT_EQ(o.name, QStringLiteral("0007"));

    // A copy is needed, because o refers to the object inside the workbook and would follow a
    // change instead of revealing it.
    const sheet::DrawingObject before = o;
    TestScript::AnswerFormAs<ObjectFormatDialog>([](ObjectFormatDialog& d) {
        d.Visible->setChecked(false);
        d.CancelButton->click();
    });
    EXPECT_FALSE(ui::ShowObjectFormatDialog(book, id));
    TestScript::AnswerFormAs<ObjectFormatDialog>([](ObjectFormatDialog& d) { d.OkButton->click(); });
    EXPECT_FALSE(ui::ShowObjectFormatDialog(book, id)) << "confirmed without change";
    EXPECT_EQ(book.Objects().Object(id), before);
}

// One run of the dialog covers both outcomes: the first OK fails on the linked cell and keeps the
// dialog open, then the fields are corrected and the second OK stores them.
TEST(ObjectFormat, ControlSettingsRefuseAReferenceThatIsNone) {
    sheet::Workbook book;
    const int id = Add(book, T::DropDown);
    TestScript::AnswerFormAs<ObjectFormatDialog>([](ObjectFormatDialog& d) {
        d.LinkedCell->setText(QStringLiteral("pas une cellule"));
        d.OkButton->click();
        EXPECT_TRUE(d.isVisible()) << "stays open";
        d.LinkedCell->setText(QStringLiteral("Feuil1!$B$2"));
        d.SourceRange->setText(QStringLiteral("$H$1:$H$4"));
        d.Items->setPlainText(QStringLiteral("Un\nDeux\n\nTrois"));
        d.OkButton->click();
    });
    // Answers the message raised by the first OK. It is registered before the Show call, since
    // that message appears while the dialog is still running.
    TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(ui::ShowObjectFormatDialog(book, id));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("La référence n'est pas valide.")));
    const sheet::DrawingObject& o = book.Objects().Object(id);
    EXPECT_EQ(o.linkedCell, QStringLiteral("Feuil1!$B$2"));
    EXPECT_EQ(o.sourceRange, QStringLiteral("$H$1:$H$4"));
    // The entries are typed one per line and the empty line is dropped, so three remain out of
    // four lines.
    EXPECT_EQ(o.items, QStringList({"Un", "Deux", "Trois"}));
}

// Accepted are a cell or a range, with or without dollar signs, a sheet name (quoted if it holds a
// blank) and a leading equals sign. IV65536 is column 9 * 26 + 22 = 256. Refused are a missing
// column or row, an open or triple range, three column letters and a six-digit row.
TEST(ObjectFormat, ReferenceTexts) {
    for (const char* good : {"B3", "$A$1:$B$9", "Feuil2!$A$1:$A$5", "'Mes prix'!C4", "=IV65536"})
        EXPECT_TRUE(ui::IsReferenceText(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "B", "3", "A1:", "ABC1", "A1:B2:C3", "A123456"})
        EXPECT_FALSE(ui::IsReferenceText(QString::fromUtf8(bad))) << bad;
}

} // namespace
