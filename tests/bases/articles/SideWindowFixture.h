#pragma once
// Real article bases whose articles carry a calculation sheet, a long text and a picture, the
// article window open on them, and its three side windows as the user opens them from its tools.
#include "bases/articles/ArticleSideWindow.h"
#include "bases/articles/AuxWProc.h"
#include "bases/articles/DefSheetTemplate.h"
#include "bases/articles/GraphicSheet.h"
#include "bases/articles/ListArtSideWindows.h"
#include "bases/articles/WorkSheet.h"
#include "platform/ui/richtext/RichTextEditor.h"
#include "tests/bases/articles/ArticlePanelFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTextEdit>

namespace testsupport {

class SideWindowTest : public ArticlePanelTest {
protected:
    using Kind = ArticleSideWindow::Kind;

    void SetUp() override {
        ArticlePanelTest::SetUp();
        DefSheetTemplate::LayOut(ProgramFolder);
        for (int32_t* g : {&ArticleSheetWindowTop, &ArticleSheetWindowLeft, &ArticleSheetWindowWidth,
                           &ArticleSheetWindowHeight, &ArticleTextWindowTop, &ArticleTextWindowLeft,
                           &ArticleTextWindowWidth, &ArticleTextWindowHeight, &ArticleGraphicWindowTop,
                           &ArticleGraphicWindowLeft})
            *g = 0;
        ArticleTextZoom = 100;
        ArticleTextFontSize = 8;
        ArticleTextSetting6 = ArticleTextSetting7 = ArticleTextSetting10 = ArticleTextSetting11 = 0;
    }
    void TearDown() override {
        for (Kind k : {Kind::Calc, Kind::Picture, Kind::Text})
            if (ArticleSideWindow* side = ArticleSideWindow::Loaded(k))
                side->Unload();
        Settle();
        ArticlePanelTest::TearDown();
    }

    static WorkSheet* Sheet() { return qobject_cast<WorkSheet*>(ArticleSideWindow::Loaded(Kind::Calc)); }
    static AuxWProc* LongText() { return qobject_cast<AuxWProc*>(ArticleSideWindow::Loaded(Kind::Text)); }
    static GraphicSheet* Picture() { return qobject_cast<GraphicSheet*>(ArticleSideWindow::Loaded(Kind::Picture)); }

    // A calculation sheet whose A2 doubles the article's price, B2 is 10 % and C2 its time plus one.
    QByteArray PricingSheet() const {
        return SheetFile({QStringLiteral("=ART_PrixUnit*2"), 0.1, QStringLiteral("=ART_TempsUnit+1")});
    }
    // A long text as the field stores it: rich text in chunks of 128 characters.
    static QString StoredRtf(const QString& plain) {
        ui::RichTextEditor editor;
        editor.SetPlainText(plain);
        return AuxWProcRules::StoredText(editor.TextRTF(), editor.PlainText());
    }
    // The bytes of a picture file of that size in pixels and format ("BMP", "PNG", "JPG", "ICO").
    static QByteArray PictureBytes(QSize size, const char* format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    // A file of the test's temporary folder holding those bytes; its Windows path.
    static QString FileWith(const QString& name, const QByteArray& bytes) {
        const QString path = TempFolder + name;
        fs::WriteAllBytesAtomic(path, bytes);
        return path;
    }

    // Folder 3: "Calcule" with a sheet (stored counts 4 and 8), a text and a picture, "Nu" with
    // none of them, "Texte" with a text only, "Image" with a picture only.
    QString MakeAttachmentBase(const QString& name = QStringLiteral("Annexes.zxb")) {
        const QString path = MakeBase(3, name, Temporary::ArticleKind::Standard, 0);
        AddArticle(path, With(Keys(QStringLiteral("Calcule")),
                              {{QStringLiteral("HardPrice"), 12.5},
                               {QStringLiteral("WorkTime"), 0.5},
                               {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                               {QStringLiteral("SpreadSheet"), PricingSheet()},
                               {QStringLiteral("NbRow"), 4},
                               {QStringLiteral("NbCol"), 8},
                               {QStringLiteral("DataTextString"), StoredRtf(QStringLiteral("Texte du calcul"))},
                               {QStringLiteral("Graphic"), PictureBytes(QSize(40, 30), "BMP")}}));
        AddArticle(path, With(Keys(QStringLiteral("Image")),
                              {{QStringLiteral("HardPrice"), 3.0},
                               {QStringLiteral("Graphic"), PictureBytes(QSize(400, 300), "PNG")}}));
        AddArticle(path, With(Keys(QStringLiteral("Nu")), {{QStringLiteral("HardPrice"), 5.0}}));
        AddArticle(path, With(Keys(QStringLiteral("Texte")),
                              {{QStringLiteral("HardPrice"), 7.0},
                               {QStringLiteral("DataTextString"), StoredRtf(QStringLiteral("Un long texte"))}}));
        return path;
    }
    // The window on that base, in the edit layout when asked (rights RW), on the article named.
    ListArtMatrix* OpenOnArticle(const QString& name, const QString& description, bool edit) {
        WriteRights(3, QStringLiteral("RW"));
        ListArtMatrix* w = Open(3, name);
        if (!w)
            return nullptr;
        if (edit) {
            ClickTool(*w, QStringLiteral("ID_EditMode"));
            EXPECT_EQ(w->SharedModeEdit, 1) << ScriptLog();
        }
        GoTo(*w, description);
        Wait(300);
        ui::TestScript::ClearLog();
        return w;
    }
    // The user clicks one of the three tools.
    static void Press(ListArtMatrix& w, const char* tool) {
        ClickTool(w, QString::fromLatin1(tool));
        Settle();
    }
    // The window comes to the front, as a click on it brings it.
    static void Activate(QWidget* window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        Settle();
    }
    // The user moves the article window's grid one row, as the arrow keys do, and the follow-up runs.
    void MoveGrid(ListArtMatrix& w, int key) {
        Activate(w.window());
        Key(w, key);
        Wait(300);
    }
};

} // namespace testsupport
