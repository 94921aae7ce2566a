// The picture window on real bases: its size for the picture, the picture loaded into the article,
// deleted from it, the four kinds of picture file, the file that is no picture, the copy that
// fails and the consultation that changes nothing.
#include "tests/bases/articles/SideWindowFixture.h"

#include "platform/basic/Clock.h"
#include "platform/basic/DateTime.h"
#include "platform/ui/picture/Picture.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/System.h"
#include "tests/platform/ui/picture/WmfBuilder.h"

#include <QAction>

namespace {

using ui::TestScript;
using namespace testsupport;

// The picture window writes to the base as soon as a tool has run, unlike a window that records on
// leaving. The tests can thus read the field straight after Tool.
class PictureTest : public SideWindowTest {
protected:
    ListArtMatrix* w = nullptr;
    QString path;

    // Opens the article on a fresh base, then its picture window, and clears the log so that its
    // first entry comes from the test's own actions. Returns null when the article could not be
    // opened.
    GraphicSheet* OpenPicture(const QString& description, bool edit) {
        path = MakeAttachmentBase();
        w = OpenOnArticle(QStringLiteral("Annexes.zxb"), description, edit);
        if (!w)
            return nullptr;
        Press(*w, "ID_Graphic");
        TestScript::ClearLog();
        return Picture();
    }
    // The field may come back as a date or as a serial number, so both are brought to a QDateTime
    // before they are compared.
    static QDateTime DateOf(const QVariant& v) {
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : basic::DateTimeFromSerial(v.toDouble());
    }
    // Runs a toolbar action and lets the pending events finish. The ASSERT lines need a function
    // returning void, and they leave this helper, not the test that called it.
    static void Tool(GraphicSheet& g, const char* id) {
        QAction* a = g.SSActiveToolBars1->Action(QString::fromLatin1(id));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled()) << id;
        a->trigger();
        Settle();
    }
};

TEST_F(PictureTest, TheWindowTakesThePicturesSizeWithinTheScreen) {
    struct Case {
        QSizeF picture;
        QPoint place;
        QSize screen;
        bool edit;
        QSize window;
    };
    // The width is the picture's plus 100, at least 3575. The height is the picture's plus 680 in
    // edit mode, at least 2000, or plus 300 in consultation, at least 1500. In the fourth case the
    // screen decides: 7000 - 2000 - 200 = 4800 and 5000 - 1000 - 200 = 3800. In the last one it
    // leaves 900 - 30 - 200 = 670 of height, and the minimum of 2000 wins.
    const Case cases[] = {
        {{400, 300}, {30, 30}, {30000, 20000}, true, {3575, 2000}},
        {{6000, 4000}, {30, 30}, {30000, 20000}, true, {6100, 4680}},
        {{6000, 4000}, {30, 30}, {30000, 20000}, false, {6100, 4300}},
        // Limited by the screen's right and bottom edges less 200.
        {{6000, 4000}, {2000, 1000}, {7000, 5000}, true, {4800, 3800}},
        {{1300, 100}, {30, 30}, {30000, 20000}, false, {3575, 1500}},
        {{9000, 9000}, {30, 30}, {4000, 900}, true, {3770, 2000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicSheetRules::WindowFor(c.picture, c.place, c.screen, c.edit), c.window)
            << c.picture.width() << "x" << c.picture.height() << " at " << c.place.x() << "," << c.place.y();
    // The picture is centred in the width less 110. One that is wider than this, such as 3500
    // against 3465, starts at 0 and not at a negative place.
    EXPECT_EQ(GraphicSheetRules::PictureLeft(3575, 600), (3575 - 110 - 600) / 2);
    EXPECT_EQ(GraphicSheetRules::PictureLeft(3575, 3500), 0);
}

TEST_F(PictureTest, APictureLoadedIsStoredAtOnceWithTheDateAndDeletingLeavesOneBlank) {
    GraphicSheet* g = OpenPicture(QStringLiteral("Nu"), true);
    ASSERT_NE(g, nullptr) << ScriptLog();
    EXPECT_EQ(g->WindowTwips().size(), QSize(3575, 2000));
    EXPECT_FALSE(g->Picture1->isVisible());
    EXPECT_TRUE(g->SSActiveToolBars1->Action(QStringLiteral("ID_Load"))->isEnabled());
    // The value 5 is a marker: loading must leave it alone, and deleting must set it back to 0.
    Execute(path, QStringLiteral("UPDATE Articles SET GraphicFormat = 5 WHERE Description = 'Nu'"));
    // The clock is moved after the window has opened, so the date expected below can only come
    // from a recording made later.
    basic::TestClock::Active()->Advance(60000);
    const QDateTime now = basic::Clock::Current().Now();

    const struct {
        const char* file;
        QByteArray bytes;
    } files[] = {{"photo.bmp", PictureBytes(QSize(60, 40), "BMP")},
                 {"photo.jpg", PictureBytes(QSize(80, 50), "JPG")},
                 {"dessin.wmf", wmftest::RedBoxPicture().Bytes()},
                 {"icone.ico", PictureBytes(QSize(32, 32), "ICO")}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const QString file = FileWith(QString::fromLatin1(f.file), f.bytes);
        // The chosen path is queued before the tool runs, as the file dialog opens while it does.
        TestScript::AnswerPaths({file});
        Tool(*g, "ID_Load");
        EXPECT_TRUE(NoMessageShown()) << ScriptLog();
        EXPECT_TRUE(g->Picture1->isVisible());
        // The file's bytes are stored unchanged, with no conversion between formats, and each file
        // replaces the one before.
        EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("Graphic")).toByteArray(), f.bytes);
    }
    // The first entry of the log is the file dialog, recognised by its title.
    EXPECT_EQ(TestScript::Log().front().text, QStringLiteral("Charger graphique"));
    EXPECT_EQ(DateOf(Stored(path, QStringLiteral("Nu"), QStringLiteral("AlterDate"))), now);
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("GraphicFormat")).toInt(), 5);
    // The metafile of two inches by one sets the window's size.
    EXPECT_EQ(g->WindowTwips().width(), 3575);

    Tool(*g, "ID_Delete");
    EXPECT_FALSE(g->Picture1->isVisible());
    // Deleting writes a single blank, not an empty value, and the window must read that blank as
    // no picture.
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("Graphic")).toString(), QStringLiteral(" "));
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("GraphicFormat")).toInt(), 0);
    EXPECT_EQ(DateOf(Stored(path, QStringLiteral("Nu"), QStringLiteral("AlterDate"))), now);
    // Opened again on the article, the window shows no picture.
    Press(*w, "ID_Graphic");
    // The first press closes the window and this one opens it again, so the picture is read afresh
    // from the base.
    Press(*w, "ID_Graphic");
    ASSERT_NE(Picture(), nullptr);
    EXPECT_FALSE(Picture()->Picture1->isVisible());
    EXPECT_EQ(Picture()->WindowTwips().size(), QSize(3575, 2000));
}

TEST_F(PictureTest, AFileThatIsNoPictureOrCannotBeCopiedIsToldAndNothingIsStored) {
    GraphicSheet* g = OpenPicture(QStringLiteral("Image"), true);
    ASSERT_NE(g, nullptr) << ScriptLog();
    // Kept to show that neither failure below touches the stored picture.
    const QByteArray before = Stored(path, QStringLiteral("Image"), QStringLiteral("Graphic")).toByteArray();
    const QString text = FileWith(QStringLiteral("faux.bmp"), QByteArray("pas une image"));
    TestScript::AnswerPaths({text});
    TestScript::Answer(ui::vbOK);
    Tool(*g, "ID_Load");
    EXPECT_TRUE(MessageShown(QStringLiteral("Format d'image non reconnu : ") + text)) << ScriptLog();
    EXPECT_EQ(TestScript::Messages().front().icon, ui::vbExclamation);
    EXPECT_EQ(Stored(path, QStringLiteral("Image"), QStringLiteral("Graphic")).toByteArray(), before);

    // The scratch file's place is taken by a folder: the copy fails.
    fs::Kill(TempFolder + QStringLiteral("GraphicD.TMP"));
    // With a folder of that name in place, the scratch file cannot be written, and the load stops
    // before it reaches the article.
    fs::MkDir(TempFolder + QStringLiteral("GraphicD.TMP"));
    const QString photo = FileWith(QStringLiteral("photo.png"), PictureBytes(QSize(10, 10), "PNG"));
    // Without this, the check on the first message below would still see the one about the format.
    TestScript::ClearLog();
    TestScript::AnswerPaths({photo});
    TestScript::Answer(ui::vbOK);
    Tool(*g, "ID_Load");
    EXPECT_TRUE(MessageShown(QStringLiteral("Impossible de copier le fichier ") + photo +
                             QStringLiteral(". Vérifiez la place dans le dossier ") + TempFolder))
        << ScriptLog();
    EXPECT_EQ(TestScript::Messages().front().icon, ui::vbCritical);
    EXPECT_EQ(Stored(path, QStringLiteral("Image"), QStringLiteral("Graphic")).toByteArray(), before);
    // The folder is removed so that the scratch file can be written again.
    fs::RmDir(TempFolder + QStringLiteral("GraphicD.TMP"));

    // Cancelling the choice does nothing.
    TestScript::ClearLog();
    TestScript::AnswerCancel();
    Tool(*g, "ID_Load");
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

TEST_F(PictureTest, InConsultationThePictureShowsAndTheToolbarStaysDisabled) {
    GraphicSheet* g = OpenPicture(QStringLiteral("Image"), false);
    ASSERT_NE(g, nullptr) << ScriptLog();
    EXPECT_TRUE(g->Picture1->isVisible());
    // The expected size is worked out from the same picture in twips, then turned into pixels, the
    // unit of the widget's size.
    const QSize picture = ui::Picture::FromBytes(PictureBytes(QSize(400, 300), "PNG")).SizeTwips().toSize();
    EXPECT_EQ(g->Picture1->size(), picture / winsys::kTwipsPerPixel);
    EXPECT_FALSE(g->SSActiveToolBars1->Action(QStringLiteral("ID_Load"))->isEnabled());
    EXPECT_FALSE(g->SSActiveToolBars1->Action(QStringLiteral("ID_Delete"))->isEnabled());
    // The consultation's rule for the height: the picture's plus 300, and no less than 1500.
    EXPECT_EQ(g->WindowTwips().height(), std::max(1500, picture.height() + 300));
    // Moved back to the grid, the window remembers its place.
    g->SetWindowTwips(600, 450, g->WindowTwips().width(), g->WindowTwips().height());
    Activate(g);
    // Leaving the window is what records its place, so the globals are read after this.
    // SetWindowTwips takes left before top: 600 is the left and 450 the top.
    Activate(w->window());
    EXPECT_EQ(ArticleGraphicWindowTop, 450);
    EXPECT_EQ(ArticleGraphicWindowLeft, 600);
}

} // namespace
