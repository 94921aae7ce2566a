/*
 * Runs the checks that stand between choosing a base and using it, and the operation that adds
 * missing article fields, against real files built in the fixture's folder. A test writes a base
 * with one of the helpers, queues the answers to the coming message boxes, calls the check, then
 * reads the logged messages and the file left on disk. The log and the queue in TestScript are
 * shared by the rounds of a test, so answers go in before the call and the log is cleared before
 * messages are counted again. Several tests also hold the base elsewhere, or take write rights
 * away, and then compare its bytes with a copy read beforehand.
 */
#include "tests/bases/BasesFixture.h"

#include "bases/files/Temporary.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "platform/db/Schema.h"
#include "platform/db/TableLayout.h"

#include <QDir>
#include <optional>

namespace {

using ui::TestScript;

// These texts are compared whole with what the checks show, so spelling, spaces and the \r breaks
// are part of the expectation.
const QString kInUse = "La base d'articles sélectionnée est employée en écriture par un autre utilisateur.";
const QString kReadOnlyFolder =
    "La base d'articles sélectionnée est placé sur un répertoire qui n'est accessible "
    "qu'en lecture.\rConsultez votre administrateur réseau\rpour obtenir des droits "
    "complets.";
const QString kBadFormat =
    "Le format de la base d'articles sélectionnée n'est pas reconnu. Assurez vous qu'il "
    "s'agit\rbien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide de Ms Access";
const QString kGroupReadOnlyFolder =
    "La base de groupes sélectionnée est placé sur un répertoire qui n'est "
    "accessible qu'en lecture.\rConsultez votre administrateur réseau\rpour obtenir "
    "des droits complets.";
// Ends with a full stop where kBadFormat has none, so one text cannot be derived from the other by
// swapping the noun.
const QString kGroupBadFormat =
    "Le format de la base de groupes sélectionnée n'est pas reconnu. Assurez vous "
    "qu'il s'agit\rbien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à "
    "l'aide de Ms Access.";
const QString kWiden =
    "La base sélectionnée ne supporte pas les descriptions longues (255 caractères) ou les "
    "références longues (50 caractères) apparues dans la version 6. Elle va être convertie "
    "dans le nouveau format !";
const QString kCannotResize =
    "Le changement de taille de la description est impossible. Assurez vous que la base "
    "n'est pas protégée en écriture SVP.";

class BaseChecksTest : public BasesTest {
protected:
    // The flag starts true, so a creator that returned without setting it would fail the
    // expectation. PathOf gives the path form the checks take, while NativeOf gives the one used
    // here with QFile.
    QString NewArticleBase(const QString& name) {
        bool failed = true;
        Temporary::CreateArticleDatabase(Folder(), name, failed, 0, true, false, false, false, false);
        EXPECT_FALSE(failed);
        return PathOf(name);
    }
    QString NewGroupBase(const QString& name) {
        bool failed = true;
        Temporary::CreateGroupDatabase(Folder(), name, failed, 0, true, false);
        EXPECT_FALSE(failed);
        return PathOf(name);
    }
    // Returns void because ASSERT_TRUE needs it. A failed open ends this helper alone, not the
    // calling test. The file is closed when f goes out of scope, so the bytes are on disk by the
    // time the caller goes on.
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(NativeOf(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An article base of an older version: the key fields narrow, an index of its own, a tree.
    // Its fields after the first 14 are those of `kind` after field 23, the first of them (a price)
    // set on every row.
    QString OldBase(const QString& name, int rows, int version = db::dbVersion30,
                    int32_t descriptionSize = 50,
                    Temporary::ArticleKind kind = Temporary::ArticleKind::ForcedPrice) {
        auto d = db::DBEngine().DefaultWorkspace()->CreateDatabase(PathOf(name), db::dbLangGeneral, version);
        const db::TableLayout full = Temporary::ArticlesLayout(kind);
        db::TableLayout t = full;
        // Fields 0 to 13 stay and those from 24 on are appended below. A full layout of 25 fields
        // therefore gives 14 + 1 = 15, one of 27 gives 17, and one of 24 gives just the first 14.
        t.fields.resize(14);
        t.fields[0].size = descriptionSize;
        // The reference width follows the description width: 50 gives a narrow 20, while 250 or
        // 255 gives the wide 50. One argument thus makes both keys narrow or both wide.
        t.fields[1].size = descriptionSize >= 250 ? 50 : 20;
        // The quotes belong to the stored default. It gives the comparison of defaults after
        // widening a value that could be lost.
        t.fields[5].defaultValue = "\"u\"";
        for (size_t i = 24; i < full.fields.size(); ++i)
            t.fields.push_back(full.fields[i]);
        // Stays empty for a layout of 24 fields or fewer, which has no price to fill; the row loop
        // then skips that column.
        const QString price = full.fields.size() > 24 ? full.fields[24].name : QString();
        // Replaces the indexes of the layout with one under a name of its own, so a rebuilt table
        // can be told from a copied one by its index names.
        t.indexes = {{"OldOrder", {"Reference"}, false, false, false}};
        db::CreateTableFromLayout(*d, t);
        // A second table with one row, which later queries look for to show that rebuilding the
        // base carries more than the articles.
        db::CreateTableFromLayout(*d, {"TreeTable", {{"Node", db::dbText, 20, "", true, false}}, {}});
        d->Execute("INSERT INTO TreeTable (Node) VALUES ('PLB')");
        auto rs = d->OpenRecordset("Articles");
        // Row i holds i * 1.5 as HardPrice and i * 2.0 as the kind's price, so sums can be worked
        // out: 40 rows give 0 + ... + 39 = 780, hence 1170 and 1560.
        for (int i = 0; i < rows; ++i) {
            rs->AddNew();
            rs->Fields("Description").SetValue(QStringLiteral("Article %1").arg(i));
            rs->Fields("Reference").SetValue(QStringLiteral("R%1").arg(i));
            rs->Fields("HardPrice").SetValue(i * 1.5);
            if (!price.isEmpty())
                rs->Fields(price).SetValue(i * 2.0);
            rs->Update();
        }
        // Both handles are closed before the path is returned; a base still open here could be
        // taken for one in use by the check that follows.
        rs->Close();
        d->Close();
        return PathOf(name);
    }
    // Reads the table description and closes the base again, so the call can stand before or after
    // a check without leaving the file held.
    static db::TableInfo ArticlesOf(const QString& path) {
        auto d = Open(path);
        db::TableInfo t = d->TableDefs()["Articles"]->Info();
        d->Close();
        return t;
    }
    static QStringList IndexNames(const db::TableInfo& t) {
        QStringList n;
        for (const auto& x : t.indexes)
            n << x.name;
        // Sorted so that comparisons do not depend on the order in which the engine lists the
        // indexes.
        n.sort();
        return n;
    }
};

// Takes the refusals one by one, unusable files first and bases held by others next, and ends with
// both bases accepted once they are free.
TEST_F(BaseChecksTest, FindingsGiveTheirMessageAndTitle) {
    const QString base = NewArticleBase("BATI.ZXB");
    const QString groups = NewGroupBase("LOTS.GRP");
    WriteFile("TEXTE.ZXB", "ceci n'est pas une base");
    // Keeps the first 1024 bytes of a good base and fills up to 4096 with 0xFF. The file is still
    // recognised as a database but cannot be read, which is what separates Corrupt from
    // NotADatabase below.
    WriteFile("ABIME.ZXB", Bytes(NativeOf("BATI.ZXB")).left(1024) + QByteArray(3072, '\xFF'));
    WriteFile("ABIME.GRP", Bytes(NativeOf("LOTS.GRP")).left(1024) + QByteArray(3072, '\xFF'));
    struct Case {
        QString path;
        bool article;
        QString text, title;
        // Most cases rely on this default; the two damaged files override it with the critical
        // icon.
        int icon = ui::vbExclamation;
    };
    // A damaged base of ours is named as such, with the command that salvages it.
    const QString damaged =
        QStringLiteral("La base est probablement endommagée. Essayez de la récupèrer avec "
                       "la fonction 'Réparer un devis ou une base'.");
    // A sound base handed to the check of the other kind is refused as a bad format, and so is a
    // path where no file exists. Neither gets a message of its own.
    const std::vector<Case> cases = {
        {PathOf("TEXTE.ZXB"), true, kBadFormat, "Format invalide"},
        {PathOf("ABIME.ZXB"), true, damaged, "Base endommagée", ui::vbCritical},
        {PathOf("ABIME.GRP"), false, damaged, "Base endommagée", ui::vbCritical},
        {groups, true, kBadFormat, "Format invalide"}, // a base without articles
        {PathOf("ABSENTE.ZXB"), true, kBadFormat, "Format invalide"},
        {PathOf("TEXTE.ZXB"), false, kGroupBadFormat, "Format invalide"},
        {base, false, kGroupBadFormat, "Format invalide"},
    };
    // Damaged and foreign files are told apart from bases in use by their engine errors.
    const auto openError = [](const QString& path) {
        try {
            Open(path)->Close();
        } catch (const basic::Error& e) {
            return e.Number();
        }
        // Zero means that the base opened without an error.
        return 0;
    };
    EXPECT_EQ(openError(PathOf("TEXTE.ZXB")), db::err::NotADatabase);
    EXPECT_EQ(openError(PathOf("ABIME.ZXB")), db::err::Corrupt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Queued before the call, because the box is answered while the check is still running.
        TestScript::Answer(ui::vbOK);
        EXPECT_FALSE(c.article ? Wendrix::CheckArticleDatabase(c.path) : Wendrix::CheckGroupDatabase(c.path));
        const auto m = TestScript::Messages();
        ASSERT_EQ(m.size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(m[0].text, c.text);
        EXPECT_EQ(m[0].title, c.title);
        EXPECT_EQ(m[0].icon, c.icon);
        // Without this the next case would find two messages where exactly one is asserted.
        TestScript::ClearLog();
    }

    // A holder in another process, or in another workspace of this one: "in use".
    auto other = db::DBEngine().CreateWorkspace("autre");
    // Rounds 0 and 1 hold the article base, then the group base, from another process; rounds 2
    // and 3 do the same from the other workspace. Odd rounds take the groups.
    for (int round = 0; round < 4; ++round) {
        const QString path = round % 2 ? groups : base;
        std::optional<HeldElsewhere> process;
        db::DatabasePtr held;
        if (round < 2) {
            // The holder lives in the optional, so it lets go of the base at the end of the round.
            process.emplace(path);
            ASSERT_TRUE(process->Held());
        } else {
            held = other->OpenDatabase(path, true);
        }
        TestScript::Answer(ui::vbOK);
        const bool article = path == base;
        EXPECT_FALSE(article ? Wendrix::CheckArticleDatabase(path) : Wendrix::CheckGroupDatabase(path));
        const auto m = TestScript::Messages();
        ASSERT_EQ(m.size(), 1u) << testsupport::ScriptLog();
        if (article) {
            EXPECT_EQ(m[0].text, kInUse);
            EXPECT_EQ(m[0].title, "Base ouverte en écriture");
        } else {
            EXPECT_EQ(m[0].text,
                      "La base de groupes : " + path +
                          " est déjà employée en écriture par un autre utilisateur.\r\rRéessayez plus "
                          "tard SVP.");
            EXPECT_EQ(m[0].title, "Base employée en écriture");
        }
        TestScript::ClearLog();
        // Closed by hand so that the two checks after the loop find both bases free.
        if (held)
            held->Close();
    }
    other->Close();

    // With the holders gone the same files pass without a message, which shows that the refusals
    // neither changed them nor kept them open.
    EXPECT_TRUE(Wendrix::CheckArticleDatabase(base));
    EXPECT_TRUE(Wendrix::CheckGroupDatabase(groups));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// Two separate causes are tried in turn: first the files are read-only in a writable folder, then
// the files are writable again and the folder is not.
TEST_F(BaseChecksTest, ReadOnlyFilesAndFolders) {
    const QString base = NewArticleBase("BATI.ZXB");
    const QString groups = NewGroupBase("LOTS.GRP");
    for (const char* f : {"BATI.ZXB", "LOTS.GRP"})
        QFile::setPermissions(NativeOf(f), QFile::Permissions(0x4444));
    // The article base is taken read-only; the group window needs to write its base.
    const auto run = [&](const QString& path, bool article) {
        // Permission bits do not stop a privileged account such as root, so the check has to run
        // as an ordinary user. The outcome comes back as one string, either "ok" or
        // "refused|title|text" taken from the first message, and is compared outside.
        return AsUnprivileged([&] {
            TestScript::Reset();
            TestScript::Answer(ui::vbOK);
            const bool ok = article ? Wendrix::CheckArticleDatabase(path) : Wendrix::CheckGroupDatabase(path);
            const auto m = TestScript::Messages();
            return std::string(ok ? "ok" : "refused") +
                   (m.empty() ? std::string()
                              : "|" + m[0].title.value_or("").toStdString() + "|" + m[0].text.toStdString());
        });
    };
    // The same file permissions give opposite results: the article base passes, while the group
    // base is refused with the bad format message rather than one about rights.
    EXPECT_EQ(run(base, true), "ok");
    EXPECT_EQ(run(groups, false), ("refused|Format invalide|" + kGroupBadFormat).toStdString());

    // Rights on the files are given back first, so that the next refusal can come from the folder
    // alone.
    for (const char* f : {"BATI.ZXB", "LOTS.GRP"})
        OpenToOthers(NativeOf(f));
    // Read and execute without write: the files can still be reached, but nothing can be created
    // beside them.
    QFile::setPermissions(dir.path(), QFile::Permissions(0x5555));
    EXPECT_EQ(run(base, true),
              ("refused|Répertoire inaccessible en écriture|" + kReadOnlyFolder).toStdString());
    // Deleting a file needs write access to its folder, so the folder is reopened before the test
    // ends.
    OpenToOthers(dir.path());
    TestScript::Reset();
}

// Follows a narrow base with rows through the widening: structure, rows, second table and
// leftovers are compared, then the check is run once more on the result.
TEST_F(BaseChecksTest, NarrowKeysAreWidenedWithRowsAndDefaultsKept) {
    const QString path = OldBase("ANCIEN.ZXB", 40);
    // Taken before the check, which rewrites the table in place under the same path.
    const db::TableInfo before = ArticlesOf(path);
    TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(Wendrix::CheckArticleDatabase(path));
    const auto m = TestScript::Messages();
    ASSERT_EQ(m.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(m[0].text, kWiden);
    EXPECT_EQ(m[0].titleKind(), ui::TitleKind::Empty);

    const db::TableInfo after = ArticlesOf(path);
    // Fatal on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(after.fields.size(), before.fields.size());
    for (size_t i = 0; i < after.fields.size(); ++i) {
        SCOPED_TRACE(after.fields[i].name.toStdString());
        EXPECT_EQ(after.fields[i].name, before.fields[i].name);
        EXPECT_EQ(after.fields[i].type, before.fields[i].type);
        EXPECT_EQ(after.fields[i].defaultValue, before.fields[i].defaultValue);
        EXPECT_EQ(after.fields[i].allowZeroLength, before.fields[i].allowZeroLength);
        // Just the two keys change width, the description from 50 to 255 and the reference from 20
        // to 50; the other fields keep theirs.
        EXPECT_EQ(after.fields[i].size, i == 0 ? 255 : i == 1 ? 50 : before.fields[i].size);
    }
    // OldOrder is gone and five other indexes stand in its place, so the indexes are built anew
    // and not carried over.
    EXPECT_EQ(IndexNames(after), (QStringList{"IndexOnDescription", "IndexOnFamilly", "IndexOnReference",
                                              "IndexOnSupplier", "IndexOnUserDefinedKey"}));
    const QString native = NativeOf("ANCIEN.ZXB");
    EXPECT_EQ(Sqlite(native, "SELECT count(*), sum(HardPrice), sum(SellingPriceForced) FROM Articles;"),
              "40|1170.0|1560.0");
    // HardPrice 3 belongs to row 2, as 2 * 1.5 = 3, so its description and reference must still be
    // on the same row.
    EXPECT_EQ(Sqlite(native, "SELECT Description, Reference FROM Articles WHERE HardPrice = 3;"),
              "Article 2|R2");
    EXPECT_EQ(Sqlite(native, "SELECT Node FROM TreeTable;"), "PLB");
    // The widening must not leave its working file behind.
    EXPECT_FALSE(QFile::exists(NativeOf("ANCIEN.TMP")));

    // Once wide, the test passes without a word.
    TestScript::ClearLog();
    EXPECT_TRUE(Wendrix::CheckArticleDatabase(path));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// Narrow keys without rows, and wide keys in a version 2.0 file, both pass silently and byte for
// byte unchanged. Being in the old version is thus not enough by itself to start a conversion.
TEST_F(BaseChecksTest, EmptyOrWideBasesAreLeftAlone) {
    const QString empty = OldBase("VIDE.ZXB", 0);
    // A description of 250 already counts as wide, though the widening itself goes to 255.
    const QString wide = OldBase("LARGE.ZXB", 3, db::dbVersion20, 250);
    const QByteArray emptyBytes = Bytes(NativeOf("VIDE.ZXB")), wideBytes = Bytes(NativeOf("LARGE.ZXB"));
    EXPECT_TRUE(Wendrix::CheckArticleDatabase(empty));
    EXPECT_TRUE(Wendrix::CheckArticleDatabase(wide));
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(Bytes(NativeOf("VIDE.ZXB")), emptyBytes);
    EXPECT_EQ(Bytes(NativeOf("LARGE.ZXB")), wideBytes);
}

// A narrow version 2.0 base is converted and widened in one go: the conversion message is the
// single one shown, yet the description comes out at 255. The former file stays beside it under a
// prefixed name, still in version 2.0 with width 50 and its 12 rows.
TEST_F(BaseChecksTest, OldFormatIsConvertedAndKeptUnderItsOldName) {
    const QString path = OldBase("VIEUX.ZXB", 12, db::dbVersion20);
    const QByteArray old = Bytes(NativeOf("VIEUX.ZXB"));
    TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(Wendrix::CheckArticleDatabase(path));
    const auto m = TestScript::Messages();
    ASSERT_EQ(m.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(m[0].text, "La base est en version 2.0 seulement. Elle va être convertie.");
    EXPECT_EQ(m[0].title, "Version 16 bits");
    EXPECT_EQ(m[0].icon, ui::vbExclamation);

    auto d = Open(path);
    EXPECT_EQ(d->Version(), "3.0");
    EXPECT_EQ(d->TableDefs()["Articles"]->RecordCount(), 12);
    EXPECT_EQ(d->TableDefs()["Articles"]->Info().fields[0].size, 255);
    d->Close();
    const QString backup = "Ancienne version de VIEUX.ZXB";
    ASSERT_TRUE(QFile::exists(NativeOf(backup)));
    auto b = Open(PathOf(backup));
    EXPECT_EQ(b->Version(), "2.0");
    EXPECT_EQ(b->TableDefs()["Articles"]->Info().fields[0].size, 50);
    EXPECT_EQ(b->TableDefs()["Articles"]->RecordCount(), 12);
    b->Close();
    EXPECT_EQ(Bytes(NativeOf(backup)).size(), old.size());
}

// A second workspace has the base open in shared mode, which is enough to prevent the widening.
// The announcement of the widening is then not shown, just the failure.
TEST_F(BaseChecksTest, WideningThatCannotHoldTheBaseLeavesItAsItWas) {
    const QString path = OldBase("PARTAGE.ZXB", 5);
    const QByteArray before = Bytes(NativeOf("PARTAGE.ZXB"));
    auto other = db::DBEngine().CreateWorkspace("autre");
    auto shared = other->OpenDatabase(path, false, true);
    TestScript::Answers({ui::vbOK});
    EXPECT_FALSE(Wendrix::CheckArticleDatabase(path));
    const auto m = TestScript::Messages();
    ASSERT_EQ(m.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(m[0].text, kCannotResize);
    // The other handle is released before the bytes are read and compared.
    shared->Close();
    other->Close();
    EXPECT_EQ(Bytes(NativeOf("PARTAGE.ZXB")), before);
    // The exact listing also rules out a working file or a backup left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"PARTAGE.ZXB"});
}

TEST_F(BaseChecksTest, AConversionThatCannotKeepTheOldFileLeavesTheBaseAsItWas) {
    const QString path = OldBase("VIEUX.ZXB", 4, db::dbVersion20);
    // A backup already exists under the name the conversion wants, and the holder below keeps it
    // from being replaced.
    OldBase("Ancienne version de VIEUX.ZXB", 1, db::dbVersion20);
    const QByteArray before = Bytes(NativeOf("VIEUX.ZXB"));
    HeldElsewhere backupInUse(PathOf("Ancienne version de VIEUX.ZXB"));
    ASSERT_TRUE(backupInUse.Held());
    TestScript::Answers({ui::vbOK, ui::vbOK});
    EXPECT_FALSE(Wendrix::CheckArticleDatabase(path));
    const auto m = TestScript::Messages();
    ASSERT_EQ(m.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(m[0].title, "Version 16 bits");
    // The text goes on with a detail that is not pinned here, so only its fixed beginning is
    // compared.
    EXPECT_TRUE(m[1].text.startsWith("Impossible de convertir le fichier " + path +
                                     "\r\n\r\nAssurez vous que vous disposez bien des droits en écriture "
                                     "nécessaires.\r\n\r\n"))
        << m[1].text.toStdString();
    EXPECT_EQ(m[1].title, "Conversion impossible");
    EXPECT_EQ(m[1].icon, ui::vbCritical);
    // The failure comes after the conversion was announced, and still the base must be byte for
    // byte what it was.
    EXPECT_EQ(Bytes(NativeOf("VIEUX.ZXB")), before);
    EXPECT_FALSE(QFile::exists(NativeOf("VIEUX.TMP")));
}

// Starts from 15 fields and 3000 rows, so that the progress texts, the final field count and the
// price sum can each be worked out exactly.
TEST_F(BaseChecksTest, AddingFieldsKeepsEveryFieldAndShowsProgress) {
    const QString path = OldBase("PRIX.ZXB", 3000, db::dbVersion30, 255);
    QStringList shown;
    auto base = Open(path);
    TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(Wendrix::AddMissingArticleFields(base, [&](const QString& t) { shown << t; }));
    // The call empties the caller's pointer when it succeeds, so the base has to be reopened by
    // path afterwards.
    EXPECT_FALSE(base);
    QStringList expected{"Création fichier..."};
    // Progress is reported at rows 0, 14, 28 and so on up to 2996, which makes 215 texts, and the
    // total is then reported once on its own.
    for (int n = 0; n < 3000; n += 14)
        expected << QStringLiteral("%1/3000").arg(n);
    expected << "3000/3000";
    EXPECT_EQ(shown, expected);
    const auto m = TestScript::Messages();
    ASSERT_EQ(m.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(m[0].text,
              "L'adjonction de champs a été correctement réalisée. Ouvrez à nouveau la base de données "
              "pour les utiliser.");
    EXPECT_EQ(m[0].icon, ui::vbInformation);

    // A forced-price base stays one, its prices with it; the tree comes along.
    const db::TableInfo t = ArticlesOf(path);
    EXPECT_EQ(t.fields.size(), 25u);
    EXPECT_EQ(Temporary::KindOfFieldCount(int(t.fields.size())), Temporary::ArticleKind::ForcedPrice);
    const QString native = NativeOf("PRIX.ZXB");
    // The rows 0 to 2999 add up to 4498500, and twice that is 8997000. count(LastUserInformation)
    // skips nulls, so 0 shows that the added column exists and is null in every row.
    EXPECT_EQ(
        Sqlite(native, "SELECT count(*), sum(SellingPriceForced), count(LastUserInformation) FROM Articles;"),
        "3000|8997000.0|0");
    EXPECT_EQ(Sqlite(native, "SELECT Node FROM TreeTable;"), "PLB");
    // No backup is kept here, unlike after a version conversion.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"PRIX.ZXB"});
}

TEST_F(BaseChecksTest, AddingFieldsKeepsTheKindOfTheBase) {
    using Temporary::ArticleKind;
    struct Case {
        ArticleKind kind;
        const char* name;
        const char* price;
        size_t fields;
    };
    // The bases start with 14, 16 and 17 fields and must end with 24, 26 and 27. The number of
    // fields is what identifies the kind, so a wrong total would turn one kind into another.
    for (const Case& c : {Case{ArticleKind::Standard, "STD.ZXB", "", 24},
                          Case{ArticleKind::PriceList, "TARIF.ZXB", "KordanexPrice", 26},
                          Case{ArticleKind::Virtual, "VIRT.VDB", "SellingPriceForced", 27}}) {
        SCOPED_TRACE(c.name);
        const QString path = OldBase(c.name, 30, db::dbVersion30, 255, c.kind);
        auto base = Open(path);
        TestScript::Answer(ui::vbOK);
        ASSERT_TRUE(Wendrix::AddMissingArticleFields(base, [](const QString&) {}))
            << testsupport::ScriptLog();
        const db::TableInfo t = ArticlesOf(path);
        EXPECT_EQ(t.fields.size(), c.fields);
        EXPECT_EQ(Temporary::KindOfFieldCount(int(t.fields.size())), c.kind);
        if (*c.price) {
            // NOT INDEXED makes SQLite read the table itself, so the sum comes from the rows and
            // not from an index. 30 rows give 435 * 2 = 870.
            EXPECT_EQ(Sqlite(NativeOf(c.name),
                             QStringLiteral("SELECT sum(%1) FROM Articles NOT INDEXED;").arg(c.price)),
                      "870.0");
        }
        auto d = Open(path);
        // OldBase does not create this table, so for a virtual base it has to come from the adding
        // of fields.
        EXPECT_EQ(d->TableExists("VirtualInfo"), c.kind == ArticleKind::Virtual);
        d->Close();
        TestScript::ClearLog();
    }
}

TEST_F(BaseChecksTest, AddingFieldsRefusesABaseThatCannotBeWritten) {
    const QString path = OldBase("LECTURE.ZXB", 3);
    const QByteArray before = Bytes(NativeOf("LECTURE.ZXB"));
    // Opened read-only by the caller, whose handle decides what the operation may do.
    auto base = Open(path, false, true);
    QStringList shown;
    TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(Wendrix::AddMissingArticleFields(base, [&](const QString& t) { shown << t; }));
    EXPECT_TRUE(
        testsupport::MessageShown("Vous ne pouvez modifier cette base car\rvous ne disposez pas des droits "
                                  "d'écriture\rou parce qu'elle est actuellement ouverte\rpar un autre "
                                  "utilistateur."));
    // An empty list shows that the refusal comes before the first progress text, so before any
    // copying starts.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(Bytes(NativeOf("LECTURE.ZXB")), before);
}

} // namespace
