#pragma once
// Bases whose articles carry the values the panel, the editing and the transfers are about, made
// by the creation routines and filled field by field.
#include "bases/files/Temporary.h"
#include "platform/basic/Regional.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "tests/bases/articles/ArticleWindowFixture.h"
#include "tests/support/DiscountFileBuilder.h"

#include <QDateTime>
#include <QLabel>
#include <QVariantMap>

namespace testsupport {

class ArticlePanelTest : public ArticleWindowTest {
protected:
    std::unique_ptr<basic::ScopedRegional> regional;

    void SetUp() override {
        ArticleWindowTest::SetUp();
        // A comma locale, where the numbers shown tell the separator apart.
        regional = std::make_unique<basic::ScopedRegional>(basic::RegionalSettings::French());
        DecimalSeparator = QStringLiteral(",");
    }
    void TearDown() override {
        ArticleWindowTest::TearDown();
        regional.reset();
    }

    // One article a map of its fields; the five keys default to "A", "" ...
    static void AddArticle(const QString& path, const QVariantMap& fields) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        rs->AddNew();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            rs->Fields(it.key()).SetValue(it.value());
        rs->Update();
        rs->Close();
        d->Close();
    }
    // A standard base whose Currencies holds line numbers, as bases of older versions do.
    static QString MakeNumericCurrencyBase(int n, const QString& name) {
        db::TableLayout layout = Temporary::ArticlesLayout(Temporary::ArticleKind::Standard);
        for (db::FieldLayout& f : layout.fields)
            if (f.name == QLatin1String("Currencies"))
                f = db::FieldLayout{f.name, db::dbInteger, 0, QString(), false, false};
        auto d = db::DBEngine().DefaultWorkspace()->CreateDatabase(Path(n, name), db::dbLangGeneral);
        db::CreateTableFromLayout(*d, layout);
        d->Close();
        return Path(n, name);
    }
    // A calculation sheet whose row 2 holds these values: numbers, texts, and formulas after "=".
    QByteArray SheetFile(const QVariantList& row2) const {
        sheet::Workbook book;
        for (int c = 0; c < row2.size(); ++c) {
            const QVariant& v = row2[c];
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                book.SetNumberRC(2, c + 1, v.toDouble());
            else if (v.toString().startsWith(QLatin1Char('=')))
                book.SetFormulaRC(2, c + 1, v.toString().mid(1));
            else
                book.SetTextRC(2, c + 1, v.toString());
        }
        const QString file = TempFolder + QStringLiteral("fixture.vts");
        book.Write(file);
        QByteArray bytes = fs::ReadAllBytes(file);
        fs::Kill(file);
        return bytes;
    }
    // A field of the article of that description as the base holds it now.
    static QVariant Stored(const QString& path, const QString& description, const QString& field) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        auto rs = d->OpenRecordset(QStringLiteral("SELECT %1 FROM Articles WHERE Description = ?1").arg(field),
                                   db::dbOpenSnapshot, {description});
        const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0).Value();
        rs->Close();
        d->Close();
        return v;
    }
    static QString Text(QLabel* l) { return l->text(); }
    static QDateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s));
    }
    static QVariantMap Keys(const QString& description, const QString& family = QStringLiteral("F1")) {
        return {{QStringLiteral("Description"), description},
                {QStringLiteral("Reference"), QStringLiteral("R-") + description},
                {QStringLiteral("Familly"), family},
                {QStringLiteral("Supplier"), QStringLiteral("S")},
                {QStringLiteral("Unit"), QStringLiteral("m2")}};
    }
    static QVariantMap With(QVariantMap base, const QVariantMap& more) {
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            base.insert(it.key(), it.value());
        return base;
    }
    // The grid's current row moved onto the article of this description.
    static void GoTo(ListArtMatrix& w, const QString& description) {
        for (int r = 1; r <= ListArtMatrix::kRows; ++r)
            if (Cell(w, r, 2) == description) {
                w.F1BookART->SetActiveCell(r, 2);
                w.Panel().F1BookART_SelChange();
                return;
            }
        ADD_FAILURE() << "no row shows " << description.toStdString();
    }
    // A downloaded base of folder 9 with its header naming the supplier, and the discount file.
    QString MakeDiscountBase(const QString& file, const std::vector<DiscountRow>& discounts) {
        const QString path = MakeBase(9, file, Temporary::ArticleKind::Standard, 0);
        WriteSupplierHeader(path, QStringLiteral("Tarif avec CODE REMISE"), QStringLiteral(" fab1 "), file);
        DiscountHeaderRow header;
        header.codeFab = QStringLiteral("FAB1");
        header.databaseName = file;
        WriteDiscountFile(Path(9, QStringLiteral("Remises.rem")), {header}, discounts);
        return path;
    }
};

} // namespace testsupport
