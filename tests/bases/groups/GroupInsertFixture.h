#pragma once
// Groups inserted into a real quotation: article bases made by the creation routines, a group
// base with simple and calculation groups, the quotation built by the shared builder and shown on
// its build-up sheet, the group window opened through the real opener.
#include "bases/articles/TransferFile.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowTree.h"
#include "mainwin/MDIZX.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/bases/groups/GroupWindowFixture.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/DiscountFileBuilder.h"
#include "tests/support/QuotationBuilder.h"

#include <QVariantMap>

namespace testsupport {

class GroupInsertTest : public GroupWindowTest {
protected:
    void SetUp() override {
        GroupWindowTest::SetUp();
        // The transfer file another test left behind.
        QFile::remove(fs::ToNative(TransferFile::Path()));
    }
    static QString TaskKey() { return TaskIndex({1, 1}); }

    // The article base "Plomberie.ZXB" of folder 3: Tube, Coude, Vanne.
    static QString MakePlumbing() {
        const QString path = MakeBase(3, QStringLiteral("Plomberie.ZXB"), Temporary::ArticleKind::Standard, 0);
        AddArticleFields(path, {{QStringLiteral("Description"), QStringLiteral("Tube")},
                                {QStringLiteral("Reference"), QStringLiteral("T1")},
                                {QStringLiteral("Familly"), QStringLiteral("CU")},
                                {QStringLiteral("Unit"), QStringLiteral("m")},
                                {QStringLiteral("HardPrice"), 12.5},
                                {QStringLiteral("PriceOff"), 10.0},
                                {QStringLiteral("WorkTime"), 0.25}});
        AddArticleFields(path, {{QStringLiteral("Description"), QStringLiteral("Coude")},
                                {QStringLiteral("Reference"), QStringLiteral("C1")},
                                {QStringLiteral("Unit"), QStringLiteral("U")},
                                {QStringLiteral("HardPrice"), 3.0}});
        AddArticleFields(path, {{QStringLiteral("Description"), QStringLiteral("Vanne")},
                                {QStringLiteral("Reference"), QStringLiteral("V1")},
                                {QStringLiteral("Unit"), QStringLiteral("U")},
                                {QStringLiteral("HardPrice"), 40.0}});
        return path;
    }
    static LineRow Line(double quantity, const QString& description, const QString& reference,
                        const QString& base = QStringLiteral("Plomberie.ZXB"), int path = 3) {
        LineRow l;
        l.quantity = quantity;
        l.description = description;
        l.reference = reference;
        l.base = base;
        l.path = path;
        return l;
    }
    // The group base "Chantier.GRP" of folder 2: groups A (Tube), B (Coude), C (Vanne), each
    // listed in that order.
    static QString MakeSite() {
        const QString path = MakeGroups(2, QStringLiteral("Chantier.GRP"),
                                        {{QStringLiteral("A"), QStringLiteral("RA"), 1001},
                                         {QStringLiteral("B"), QStringLiteral("RB"), 1002},
                                         {QStringLiteral("C"), QStringLiteral("RC"), 1003}});
        AddLines(path, 1001, {Line(2, QStringLiteral("Tube"), QStringLiteral("T1"))});
        AddLines(path, 1002, {Line(1, QStringLiteral("Coude"), QStringLiteral("C1"))});
        AddLines(path, 1003, {Line(1, QStringLiteral("Vanne"), QStringLiteral("V1"))});
        return path;
    }

    // The same site with a second line in group B whose article its base does not hold.
    static QString MakeSiteWithAMissingArticle() {
        const QString path = MakeGroups(2, QStringLiteral("Chantier.GRP"),
                                        {{QStringLiteral("A"), QStringLiteral("RA"), 1001},
                                         {QStringLiteral("B"), QStringLiteral("RB"), 1002},
                                         {QStringLiteral("C"), QStringLiteral("RC"), 1003}});
        AddLines(path, 1001, {Line(2, QStringLiteral("Tube"), QStringLiteral("T1"))});
        AddLines(path, 1002, {Line(1, QStringLiteral("Coude"), QStringLiteral("C1")),
                              Line(1, QStringLiteral("Introuvable"), QStringLiteral("X9"))});
        AddLines(path, 1003, {Line(1, QStringLiteral("Vanne"), QStringLiteral("V1"))});
        return path;
    }

    // A quotation of one task "A" with its lines 0 and 1, shown on that task's build-up sheet.
    Poste* OpenQuotation() {
        const QString path = Folder + QStringLiteral("Groupes.DEV");
        BuildQuotation(path, IndentedContent({QStringLiteral("A")}));
        OpenQuotationFixture::Open(path);
        Poste* w = Current();
        if (!w)
            return nullptr;
        w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(1));
        w->MenuStrip(QStringLiteral("M"));
        ui::DoEvents();
        ui::TestScript::ClearLog();
        return w;
    }
    // The build-up lines of the task after line 0, in their order.
    static QStringList MinuteLines(Poste* w, const QString& field = QStringLiteral("Description")) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber").arg(field),
            db::dbOpenSnapshot, {TaskKey()});
        QStringList lines;
        for (; !r->EOF_(); r->MoveNext())
            lines << r->Fields(0).Value().toString();
        r->Close();
        return lines;
    }
    static QVariant MinuteField(Poste* w, const QString& description, const QString& field) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND Description = ?").arg(field),
            db::dbOpenSnapshot, {TaskKey(), description});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    // The row of the list that shows this group.
    static int RowOf(ListGroupMatrix& w, const QString& name) {
        for (int r = 1; r <= w.State().ListedGroupCount(); ++r)
            if (List(w).TextSRC(1, r, 2) == name)
                return r;
        ADD_FAILURE() << "no row lists " << name.toStdString();
        return 0;
    }
    // The user marks the group with a right click on its row, a second later than the last mark.
    void Mark(ListGroupMatrix& w, const QString& name) {
        Pass(1000);
        const int row = RowOf(w, name);
        const QRect cell = w.F1BookGROUP[0]->View().CellRectangle(row, 2);
        w.Insertion().F1BookGROUP_MouseDown(0, ui::vbRightButton, 0, cell.center().x(), cell.center().y());
    }
    // The group window once the build-up view has shown its insert tools.
    ListGroupMatrix* OpenSite() {
        ListGroupMatrix* w = Open(2, QStringLiteral("Chantier.GRP"));
        if (w)
            Pass(1100);
        return w;
    }
    static ui::Tool& MainUndo(MDIZX* main) { return main->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Annuler")); }
};

} // namespace testsupport
