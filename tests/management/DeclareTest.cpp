/*
 * Drives the declare button of the management window through the three stages of a quotation: the
 * opening, the revisions and the result. A test builds a register file, opens the window on it
 * with `Show`, types into the boxes, queues the answers to the coming message boxes and then
 * clicks. It checks the messages, the focus and the window's state, and afterwards reads the
 * register and the local copy back with SQL. Answers must be queued before the click, because the
 * click runs the whole declaration including its messages. Time comes from the fixture's test
 * clock, which a second database user in this code also uses to hold the register for a set time.
 */
#include "tests/management/ManagementFixture.h"

#include "core/Wendrix.h"
#include "platform/basic/Regional.h"

#include <limits>

namespace {

using testsupport::ManagementFixture;
using testsupport::RegisterClient;
using testsupport::RegisterContent;
using testsupport::RegisterQuotation;
using testsupport::RegisterVersion;

// The question that comes once the checks of a declaration have passed. The tests compare it whole
// with the text shown, so its spelling, its spacing and the two \r must match the application's to
// the letter.
const QString kConfirm =
    QStringLiteral("ATTENTION : Toutes les déclarations que vous effectuez en base centrale sont "
                   "irréversibles. Elle ne peuvent être altérées que par l'administrateur !") +
    QStringLiteral("\r\rSouhaitez vous continuer ?");

// Another user of the register: a write of his holds the register until the test clock lets it go.
class OtherUser {
public:
    // A workspace of his own gives this user a transaction apart from the window's, which is what
    // lets the two get in each other's way. `ws_` is declared before `d_` and so is initialised
    // first, as opening the database needs it.
    explicit OtherUser(const QString& path)
        : ws_(db::DBEngine().CreateWorkspace(QStringLiteral("autre"))), d_(ws_->OpenDatabase(path)) {}
    // Release comes first so that a write still open is committed, with its `then`, before the
    // workspace closes. Forget then takes the workspace out of the engine, to which the
    // constructor added it under the name "autre".
    ~OtherUser() {
        Release();
        ws_->Close();
        db::DBEngine().Forget(ws_.get());
    }
    // Holds the register from now for `ms` milliseconds of the test clock, then lets it go; `then`
    // runs in the same write just before.
    void HoldFor(basic::TestClock& clock, int ms, std::function<void(db::Database&)> then = {}) {
        ws_->BeginTrans();
        // The marker row turns the open transaction into a real write. Its number, -1, is what
        // Release looks for to delete it again before the commit, so the register keeps no trace
        // of the hold.
        d_->Execute(QStringLiteral(
            "INSERT INTO \"WhoQuoteTable\" (\"WhoQuoteNumber\", \"WhoQuoteString\") VALUES (-1, 'autre')"));
        // Replaced at each hold: the empty default also clears a function left over from an
        // earlier one, which Release would otherwise run a second time.
        then_ = std::move(then);
        // The hold ends when the test clock reaches `ms`, which happens while the window itself
        // waits on that clock. The callback reads `timer_` through `this` when it runs, after the
        // assignment here has stored the id; stopping it first makes the timer fire once.
        timer_ = clock.StartTimer(ms, [this, &clock] {
            clock.StopTimer(timer_);
            Release();
        });
    }
    // Can be called by the test, by the timer or by the destructor: without an open transaction it
    // returns at once, so a second call after the commit changes nothing.
    void Release() {
        if (!ws_->InTransaction())
            return;
        // The marker goes, `then` writes, and one commit publishes both. Another connection
        // therefore sees the extra rows at the very moment the register becomes free, with no gap
        // between the two in which it could write first.
        d_->Execute(QStringLiteral("DELETE FROM \"WhoQuoteTable\" WHERE \"WhoQuoteNumber\" = -1"));
        if (then_)
            then_(*d_);
        ws_->CommitTrans();
    }

private:
    db::WorkspacePtr ws_;
    db::DatabasePtr d_;
    std::function<void(db::Database&)> then_;
    basic::TestClock::TimerId timer_ = 0;
};

// Helpers shared by the tests: filling the opening tab, clicking the button, building a register
// already at a given state, and reading single fields back. The state is the number of the
// revision to declare next: 0 before the opening, 1 for "A", 2 for "B", and 9999 once the result
// is in.
class DeclareTest : public ManagementFixture {
protected:
    void SetUp() override {
        ManagementFixture::SetUp();
        // Set after the base SetUp, so that this value stands whatever the base assigned. It makes
        // the application work on the register file that the tests build and read.
        ManagementBaseFile = Register;
    }

    // The defaults make an opening that passes the field checks, so a test changes just the field
    // it is about. Budget and comments are empty because the opening accepts them so. Dates and
    // times to be typed are bare digits, "15062026" for 15.06.2026, while `postponed` holds the
    // full text of the mask with its dots.
    struct Opening {
        QString client = QStringLiteral("C7");
        QString company = QStringLiteral("Bâtiments Roux");
        QString title = QStringLiteral("Madame");
        QString contact = QStringLiteral("Durand");
        QString street = QStringLiteral("3 place Verte");
        QString zip = QStringLiteral("69001");
        QString town = QStringLiteral("Lyon");
        QString telephone = QStringLiteral("04 78 00");
        QString number = QStringLiteral("D-2026-7");
        QString name = QStringLiteral("Gymnase municipal");
        QString budget;
        QString answer = QStringLiteral("15062026");
        QString answerTime = QStringLiteral("1000");
        QString postponed = QStringLiteral("  .  .    ");
        QString comments;
    };
    // The opening tab typed as the user types it.
    static void Fill(GestionForm& form, const Opening& o) {
        Type(form.Client[6], o.client);
        Type(form.Client[0], o.company);
        Choose(form.Sex, o.title);
        Type(form.Client[2], o.contact);
        Type(form.Client[1], o.street);
        Type(form.Client[7], o.zip);
        Type(form.Client[8], o.town);
        Type(form.Client[3], o.telephone);
        Type(form.Devis[2], o.number);
        Type(form.Devis[0], o.name);
        Type(form.Devis[1], o.budget);
        // The date is put back to the empty mask first and typed only if there is one. Without
        // this reset the case with no answer date would still find the date typed for the case
        // before it.
        form.MaskEdBox[1]->SetText(ManagementRules::kEmptyDate);
        if (!o.answer.trimmed().isEmpty())
            Type(form.MaskEdBox[1], o.answer);
        Type(form.MaskEdBox[3], o.answerTime);
        // Set as a whole instead of typed, because the value already carries the dots of the mask,
        // as in "15.13.2026" or the blank form.
        form.MaskEdBox[2]->SetText(o.postponed);
        Type(form.Devis3, o.comments);
    }
    // Returns the widget that has the focus once the click is over, which is how the tests see
    // where a refused check sends the user. A disabled button ignores click(), so a caller that
    // expects a message needs the button enabled.
    static QWidget* Declare(GestionForm& form) {
        form.Command1[0]->click();
        return QApplication::focusWidget();
    }
    // The register holds the quotation of key 1.5 at `state`, its revisions declared, one estimator
    // and one manager.
    void DeclaredAt(int state) {
        RegisterContent c;
        RegisterQuotation q{1.5, QStringLiteral("C1"), QStringLiteral("D-100"), QStringLiteral("Titre"),
                            QStringLiteral("CHF")};
        q.state = state;
        c.quotations = {q};
        c.estimators = {{3.5, QStringLiteral("Paul Martin")}};
        c.managers = {{4.5, QStringLiteral("Léa Roux")}};
        // State n means that revisions 1 to n-1 exist: state 3 gives numbers 1 and 2 with 100 and
        // 200, state 1 gives none. The bound of 5 stops at four rows, so state 700 stores
        // revisions 1 to 4 instead of 699; the test of the last revision does not need the others.
        for (int n = 1; n < std::min(state, 5); ++n) {
            RegisterVersion v{1.5, n, 100.0 * n};
            // 3.5 is the key of the estimator Paul Martin above; the result test expects the same
            // key in the quotation's summary.
            v.whoQuote = 3.5;
            c.versions.push_back(v);
        }
        testsupport::BuildRegister(Register, c);
    }
    // Key 0 stands for "no key" and reads the table without a condition, which suits a register
    // holding one quotation. The field is pasted into the SQL since a column name cannot be a
    // bound parameter; the key is bound. This method hides the fixture's own `Quotation()`, hence
    // the qualified `ManagementFixture::Quotation()` in the tests.
    static QVariant Quotation(const QString& field, double key = 0) {
        return key == 0 ? Registered(QStringLiteral("SELECT \"%1\" FROM \"Quotation\"").arg(field))
                        : Registered(QStringLiteral(
                                         "SELECT \"%1\" FROM \"Quotation\" WHERE \"QUO-VirtualNumber\" = ?")
                                         .arg(field),
                                     {key});
    }
    // Looks the row up by revision number alone, so the register must hold the revisions of one
    // quotation only. Number 9999 reads the row of the result.
    static QVariant Version(int number, const QString& field) {
        return Registered(
            QStringLiteral("SELECT \"%1\" FROM \"VersionTable\" WHERE \"VS-VersionNumber\" = ?").arg(field),
            {number});
    }
};

// The opening's checks, in their order: each stops with its message (exclamation icon, empty
// title) and the focus where the user must type, writing nothing.
TEST_F(DeclareTest, TheOpeningChecksEachFieldInTurnWritingNothingUntilConfirmed) {
    // The register already holds D-2026-7, the default number of an Opening. Cases that break
    // another field still get their own message instead of the one about the duplicate, which
    // shows that the field checks come before the search in the register.
    testsupport::BuildRegister(
        Register, {{}, {RegisterQuotation{9.5, QStringLiteral("C9"), QStringLiteral("D-2026-7")}}});
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    // A null `message` is also used by the "number registered" case: its text contains the path of
    // the register, known only at run time, so the loop builds it and recognises the case by its
    // name.
    struct Case {
        const char* name;
        std::function<void(Opening&)> change;
        const char* message; // nullptr: the confirmation
        int focus;           // index into the boxes below, -1 unchanged
    };
    // A missing field sends the focus to its box, while a malformed date or time leaves it where
    // it was (-1). The budget "-." is made of characters that can be typed and yet is no number,
    // so it has to be caught here. Both last cases pass the field checks: one meets the registered
    // number, the other gets as far as the confirmation.
    const Case cases[] = {
        {"no client number", [](Opening& o) { o.client.clear(); }, "Le numéro de client n'a pas été entré !",
         0},
        {"no quotation number", [](Opening& o) { o.number.clear(); },
         "Le numéro de devis n'a pas été entré !", 1},
        {"no company", [](Opening& o) { o.company.clear(); },
         "Le nom de l'entreprise cliente n'a pas été spécifié !", 2},
        {"no title", [](Opening& o) { o.name.clear(); }, "L'intitulé du devis n'a pas été spécifié !", 3},
        {"no answer date", [](Opening& o) { o.answer.clear(); }, "La date de réponse n'a pas été spécifiée !",
         4},
        {"answer year 1995", [](Opening& o) { o.answer = QStringLiteral("15061995"); },
         "Le format de la date de réponse est incorrect. La date doit être exprimée sous la forme jj.mm.aaaa "
         "et le "
         "temps sous la forme hh:mm",
         -1},
        {"answer at 25:00", [](Opening& o) { o.answerTime = QStringLiteral("2500"); },
         "Le format de la date de réponse est incorrect. La date doit être exprimée sous la forme jj.mm.aaaa "
         "et le "
         "temps sous la forme hh:mm",
         -1},
        {"postponed month 13", [](Opening& o) { o.postponed = QStringLiteral("15.13.2026"); },
         "Le format de la date de réponse reportée est incorrect. La date doit être exprimée sous la forme "
         "jj.mm.aaaa "
         "et le temps sous la forme hh:mm",
         -1},
        {"budget of a sign and a separator", [](Opening& o) { o.budget = QStringLiteral("-."); },
         "Le budget estimé n'est pas un montant valide !", 5},
        {"number registered", [](Opening&) {}, nullptr, 1},
        {"another number, confirmation refused", [](Opening& o) { o.number = QStringLiteral("D-2026-8"); },
         nullptr, -1},
    };
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // The order is that of the `focus` numbers in the cases: client number, quotation number,
        // company, title, answer date, budget. Moving an entry here changes what the cases expect.
        QWidget* boxes[] = {form.Client[6], form.Devis[2],     form.Client[0],
                            form.Devis[0],  form.MaskEdBox[1], form.Devis[1]};
        for (const Case& k : cases) {
            // A fresh Opening for each round keeps a single change per case, and Fill rewrites the
            // boxes of the tab, so nothing of the previous case is left in the window.
            Opening o;
            k.change(o);
            Fill(form, o);
            // Read after Fill, since typing can move the focus, and before the click: this is the
            // widget expected when a case leaves the focus unchanged.
            QWidget* before = QApplication::focusWidget();
            ui::TestScript::ClearLog();
            // QByteArray compares the characters; two plain `const char*` would compare addresses.
            const bool duplicate = QByteArray(k.name) == "number registered";
            // No to the confirmation keeps the window at state 0 with nothing written, which the
            // checks after the loop rely on.
            ui::TestScript::Answer(duplicate ? ui::vbOK : k.message ? ui::vbOK : ui::vbNo);
            QWidget* focus = Declare(form);
            const auto messages = ui::TestScript::Messages();
            // Exactly one message proves that the first failing check ends the declaration. It
            // must be an ASSERT because the lines below read `messages[0]`; it leaves the lambda,
            // not the test.
            ASSERT_EQ(messages.size(), 1u) << k.name << testsupport::ScriptLog();
            const QString expected =
                duplicate ? QStringLiteral("Le numéro de devis spécifié existe déjà dans la base ") +
                                Register + QStringLiteral(".")
                : k.message ? QString::fromUtf8(k.message)
                            : kConfirm;
            EXPECT_EQ(messages[0].text, expected) << k.name;
            // The condition reads as `(k.message || duplicate) ? exclamation : question`, since ||
            // binds tighter than ?:. Only the confirmation shows the question icon.
            EXPECT_EQ(messages[0].icon, k.message || duplicate ? ui::vbExclamation : ui::vbQuestion)
                << k.name;
            EXPECT_EQ(messages[0].titleKind(), ui::TitleKind::Empty) << k.name;
            EXPECT_EQ(focus, k.focus < 0 ? before : boxes[k.focus]) << k.name;
            EXPECT_EQ(form.CurrentGestionState, 0) << k.name;
            EXPECT_TRUE(form.Command1[0]->isEnabled()) << k.name;
            EXPECT_TRUE(form.Command1[3]->isEnabled()) << k.name;
            EXPECT_TRUE(form.Command1[4]->isEnabled()) << k.name;
        }
        Close(form);
    }));
    // Nothing reached the register: neither the client nor a quotation.
    EXPECT_EQ(Rows(Register, QStringLiteral("Client")), 0);
    // The one row is the quotation put there by BuildRegister.
    EXPECT_EQ(Rows(Register, QStringLiteral("Quotation")), 1);
    EXPECT_EQ(Local(QStringLiteral("QUO-StoredState")).toInt(), 0);
}

// The declared opening: the client and the quotation row as the register keeps them, the window
// locked on its header and ready for revision "A".
TEST_F(DeclareTest, TheOpeningWritesTheClientAndTheQuotationAndPreparesRevisionA) {
    testsupport::BuildRegister(Register, {{}, {}, {}, {{7.5, QStringLiteral("Gymnase")}}});
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    Current()->MasterMoney = QStringLiteral("EUR");
    // The separator and the regional settings are changed together so that "12,5" typed as the
    // budget is read as 12.5.
    DecimalSeparator = QStringLiteral(",");
    basic::ScopedRegional french(basic::RegionalSettings::French());
    // 125 letters and "fin" make 128 characters, exactly one stored piece; the "xy" added below
    // starts the second piece. A mistake in cutting or joining would therefore show right at the
    // border.
    const QString comment = QString(125, u'c') + QStringLiteral("fin");
    ASSERT_TRUE(Show(
        [&](GestionForm& form) {
            Opening o;
            o.zip.clear();
            o.budget = QStringLiteral("12,5");
            // 31 February passes the check and rolls over as DateSerial does: February 2024 has 29
            // days, so day 31 becomes 2 March, the value expected in QUO-BoundDate below.
            o.answer = QStringLiteral("31022024");
            // The blank time mask is accepted too and counts as midnight: the stored date has no
            // fraction.
            o.answerTime = QStringLiteral("  :  ");
            o.comments = comment + QStringLiteral("xy");
            Fill(form, o);
            Choose(form.ProjectKind, QStringLiteral("gymnase"));
            Declare(form);
            EXPECT_EQ(form.CurrentGestionState, 1);
            EXPECT_EQ(form.RevisionCount, 1);
            EXPECT_EQ(form.SSTab1->Tab(), 1);
            EXPECT_EQ(form.Label5->Caption(), QStringLiteral("A"));
            EXPECT_EQ(form.DateEmission->Text(), Today());
            EXPECT_EQ(form.TimeEmission->Text(), NowTime());
            // Once the opening is declared, the client and quotation numbers and the comment are
            // locked. The postponed date stays open, and the "won" option waits for a first
            // revision.
            EXPECT_FALSE(form.Client[6]->isEnabled());
            EXPECT_FALSE(form.Devis[2]->isEnabled());
            EXPECT_TRUE(form.Devis3->Locked());
            EXPECT_TRUE(form.MaskEdBox[2]->isEnabled());
            EXPECT_TRUE(form.PrixVente->isEnabled());
            EXPECT_TRUE(form.Command1[0]->isEnabled());
            EXPECT_FALSE(form.Option1[1]->isEnabled());
            Close(form);
        },
        [] { ui::TestScript::Answer(ui::vbYes); }));
    // This global has to be put back by hand, whereas the regional settings return by themselves
    // when `french` goes out of scope at the end of the test.
    DecimalSeparator = QStringLiteral(".");
    // The key of a quotation is made from the moment of its declaration. It can be computed again
    // here because the test clock has not moved since the click.
    const double key = ManagementRules::MomentKey(basic::Now());
    // Street, zip and town are joined with " | ". The empty zip keeps its place, which leaves two
    // blanks between the bars, so the address can be split again into the same three boxes.
    EXPECT_EQ(Registered(QStringLiteral("SELECT \"CLI-Address\" FROM \"Client\"")).toString(),
              QStringLiteral("3 place Verte |  | Lyon"));
    EXPECT_EQ(Registered(QStringLiteral("SELECT \"CLI-ContactName\" FROM \"Client\"")).toString(),
              QStringLiteral("Madame Durand"));
    EXPECT_EQ(Registered(QStringLiteral("SELECT \"CLI-Telephone\" FROM \"Client\"")).toString(),
              QStringLiteral("04 78 00"));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-StoredState")).toInt(), 1);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-ClientNumber")).toString(), QStringLiteral("C7"));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-QuotationNumber")).toString(), QStringLiteral("D-2026-7"));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-EstimatedPrice")).toDouble(), 12.5);
    // Until a revision is declared, the last amount is the estimated budget; the revision test
    // below shows it being replaced by the price.
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastAmount")).toDouble(), 12.5);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-BoundDate")).toDouble(), basic::DateSerial(2024, 3, 2));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-DelayedDate")).toDouble(), 0);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-Currency")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastCurrency")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-ProjectKindNumber")).toDouble(), 7.5);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-VirtualNumber")).toDouble(), key);
    // A comment of 130 characters is stored as two pieces, the text and 126 blanks...
    const QString stored = Quotation(QStringLiteral("QUO-Comments")).toString();
    // Two pieces of 128 characters: the size is a multiple of the piece, not the length of the
    // text.
    EXPECT_EQ(stored.size(), 256);
    EXPECT_EQ(stored, (comment + QStringLiteral("xy")).leftJustified(256, u' '));
    // ...the copy carries the state, the key and the register...
    EXPECT_EQ(Local(QStringLiteral("QUO-StoredState")).toInt(), 1);
    EXPECT_EQ(Local(QStringLiteral("QUO-VirtualNumber")).toDouble(), key);
    // ...and the window shows it as typed (the padding is trimmed when it is read).
    ASSERT_TRUE(Show([&](GestionForm& form) {
        EXPECT_EQ(form.Devis3->Text(), comment + QStringLiteral("xy"));
        EXPECT_EQ(form.GestionDevisNumber, key);
        Close(form);
    }));
}

// The client number of the register: used unchanged when its values are the window's (letter
// case and blanks aside), else the user chooses; a similar client under another number is offered;
// a new one is written with the opening.
TEST_F(DeclareTest, TheClientCheckHasFourOutcomes) {
    RegisterContent c;
    // C7 differs from the default Opening in letter case and in its empty zip, C8 in everything.
    // C8 also has an e-mail that the test does not type, so finding it in the window proves an
    // import.
    c.clients = {RegisterClient{QStringLiteral("C7"), QStringLiteral("BÂTIMENTS ROUX"),
                                QStringLiteral("3 place verte |  | LYON"), QStringLiteral("MADAME DURAND"),
                                QStringLiteral("04 78 00")},
                 RegisterClient{QStringLiteral("C8"), QStringLiteral("Autre"),
                                QStringLiteral("Ailleurs |  | Nice"), QStringLiteral("Monsieur Blanc"),
                                QStringLiteral("04 93"), QStringLiteral("04 94"),
                                QStringLiteral("blanc@nice.fr")}};
    testsupport::BuildRegister(Register, c);
    const QString known =
        QStringLiteral("Le numéro de client spécifié existe déjà dans la base ") + Register +
        QStringLiteral(" et il comporte des données différentes. Donnez un autre numéro ou importez les "
                       "données correspondantes de la base.\rImporter les données de la base ?");
    const QString similar =
        QStringLiteral("Un client portant le même nom d'entreprise, le même contact à la même adresse "
                       "existe déjà dans la base ") +
        Register + QStringLiteral(".\rImporter les données correspondantes de la base ?");
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // The same client, typed in other letters with blanks around: no question at all.
        Opening o;
        o.company = QStringLiteral("  bâtiments roux ");
        // The register's address for C7 has an empty middle part, so the zip must be empty here
        // too or the two addresses would differ.
        o.zip.clear();
        o.telephone = QStringLiteral("04 78 00 ");
        Fill(form, o);
        ui::TestScript::ClearLog();
        // If a question about the client came up, this No would answer it and the list of messages
        // would differ from the single confirmation. Refusing the confirmation also leaves the
        // window at state 0 for the steps that follow.
        ui::TestScript::Answer(ui::vbNo);
        Declare(form);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList(kConfirm));

        // Other data under that number: No goes back to the number, Yes takes the register's.
        o.telephone = QStringLiteral("04 78 99");
        Fill(form, o);
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbNo);
        EXPECT_EQ(Declare(form), form.Client[6]);
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
        EXPECT_EQ(ui::TestScript::Messages()[0].text, known);
        EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbQuestion);
        EXPECT_EQ(ui::TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
        // Yes copies the register's values and stops there, with the focus on the quotation
        // number: the user sees the imported data before he declares again. Nothing is written, as
        // the counts after the window closes confirm.
        ui::TestScript::Answer(ui::vbYes);
        EXPECT_EQ(Declare(form), form.Devis[2]);
        EXPECT_EQ(form.Client[3]->Text(), QStringLiteral("04 78 00"));
        EXPECT_EQ(form.Client[0]->Text(), QStringLiteral("BÂTIMENTS ROUX"));
        // The stored contact "MADAME DURAND" is split again: the first word selects "Madame" in
        // the list in the list's own spelling, and the rest goes into the name box as stored.
        EXPECT_EQ(form.Sex->Text(), QStringLiteral("Madame"));
        EXPECT_EQ(form.Client[2]->Text(), QStringLiteral("DURAND"));
        EXPECT_EQ(form.Client[6]->Text(), QStringLiteral("C7"));

        // A new number for the company, contact and address of C8: offered; Yes takes C8 whole.
        Opening n;
        n.client = QStringLiteral("C99");
        n.company = QStringLiteral("autre");
        n.street = QStringLiteral("Ailleurs");
        n.zip.clear();
        n.town = QStringLiteral("NICE");
        n.title = QStringLiteral("Monsieur");
        n.contact = QStringLiteral("Blanc");
        Fill(form, n);
        ui::TestScript::ClearLog();
        // No ends the declaration without a confirmation and without moving the focus, unlike the
        // question about a known number, where No leads back to the client number.
        ui::TestScript::Answer(ui::vbNo);
        QWidget* before = QApplication::focusWidget();
        EXPECT_EQ(Declare(form), before);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList(similar));
        ui::TestScript::Answer(ui::vbYes);
        EXPECT_EQ(Declare(form), form.Devis[2]);
        // The import replaces the number typed as well, C99 by C8, so the company is not
        // registered twice.
        EXPECT_EQ(form.Client[6]->Text(), QStringLiteral("C8"));
        EXPECT_EQ(form.Client[5]->Text(), QStringLiteral("blanc@nice.fr"));
        Close(form);
    }));
    EXPECT_EQ(Rows(Register, QStringLiteral("Client")), 2);
    EXPECT_EQ(Rows(Register, QStringLiteral("Quotation")), 0);

    // A new client goes in with the opening.
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Opening o;
        // Neither the number nor the company is in the register, so no question about the client
        // comes before the confirmation and a single Yes is enough.
        o.client = QStringLiteral("C100");
        o.company = QStringLiteral("Nouvelle");
        Fill(form, o);
        ui::TestScript::Answer(ui::vbYes);
        Declare(form);
        EXPECT_EQ(form.CurrentGestionState, 1);
        Close(form);
    }));
    EXPECT_EQ(Rows(Register, QStringLiteral("Client"), QStringLiteral("\"CLI-Number\" = 'C100'")), 1);
    EXPECT_EQ(Rows(Register, QStringLiteral("Quotation")), 1);
}

// The next revision, its checks and what it writes; "A" declared without a document number makes
// "B" the next with "1".
TEST_F(DeclareTest, ARevisionIsCheckedThenWrittenAndTheNextOneIsPrepared) {
    DeclaredAt(1);
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    // The local copy must carry the same key and state as the register built above; the window
    // opens from it, here straight on the revision tab.
    DeclaredCopy(1.5, 1);
    DecimalSeparator = QStringLiteral(",");
    basic::ScopedRegional french(basic::RegionalSettings::French());
    ASSERT_TRUE(Show([&](GestionForm& form) {
        ASSERT_EQ(form.SSTab1->Tab(), 1);
        struct Case {
            const char* name;
            std::function<void()> change;
            const char* message;
            QWidget* focus; // nullptr: unchanged
        };
        const auto fill = [&] {
            // A "-" goes only into a box that holds none: each amount is emptied first.
            for (ui::TextBox* box :
                 {form.PrixVente, form.Variante[0], form.Variante[1], form.Variante[2], form.Variante[3]})
                Type(box, QString());
            // A lone "-" is accepted as a price and stored as 0, as checked further down, while
            // "-," in the cases below is refused as no price at all.
            Key(form.PrixVente, QStringLiteral("-"));
            Key(form.Variante[0], QStringLiteral("12,5"));
            // The blanks around the text stay in the window but are trimmed in the register; both
            // are checked below.
            Type(form.VarText[0], QStringLiteral(" Option béton "));
            Choose(form.WhoQuote, QStringLiteral("Paul Martin"));
            Type(form.DateEmission, QStringLiteral("10012026"));
            Type(form.TimeEmission, QStringLiteral("0800"));
            // Without a document number the revision counts as 0, so the next one is offered "1".
            Type(form.Chrono, QString());
            Type(form.Comments, QStringLiteral("Première"));
        };
        // 2147483648 is 2 to the power 31, one more than a signed 32-bit number can hold, hence
        // the smallest number to be refused for its size.
        const Case cases[] = {
            {"no price", [&] { Type(form.PrixVente, QString()); }, "Le prix de vente n'a pas été spécifié !",
             form.PrixVente},
            {"no estimator", [&] { form.WhoQuote->SetListIndex(-1); },
             "Le nom du chiffreur n'a pas été spécifié !", form.WhoQuote},
            {"no issue date", [&] { form.DateEmission->SetText(ManagementRules::kEmptyDate); },
             "La date de réponse n'a pas été spécifiée !", form.DateEmission},
            {"issue date of 2050", [&] { Type(form.DateEmission, QStringLiteral("01012050")); },
             "Le format de la date de réponse est incorrect. La date doit être exprimée sous la forme "
             "jj.mm.aaaa et le "
             "temps sous la forme hh:mm",
             nullptr},
            {"a price of a sign and a separator",
             [&] {
                 // `fill` has left a "-" in this box and a second one would not go in, so the
                 // price is emptied before "-," is typed. Variante[2] needs no such step, as
                 // `fill` leaves it empty.
                 Type(form.PrixVente, QString());
                 Key(form.PrixVente, QStringLiteral("-,"));
             },
             "Le prix de vente n'a pas été spécifié !", form.PrixVente},
            {"a variant of a sign and a separator", [&] { Key(form.Variante[2], QStringLiteral("-,")); },
             "Le montant de la variante / option N°3 n'est pas un montant valide !", form.Variante[2]},
            {"a document number beyond 32 bits", [&] { Type(form.Chrono, QStringLiteral("2147483648")); },
             "Le numéro de document n'est pas valide !", form.Chrono},
        };
        for (const Case& k : cases) {
            // The boxes are filled again before each change, so that a case fails on its own field
            // and not on what the previous one left behind.
            fill();
            k.change();
            QWidget* before = QApplication::focusWidget();
            ui::TestScript::ClearLog();
            ui::TestScript::Answer(ui::vbOK);
            EXPECT_EQ(Declare(form), k.focus ? k.focus : before) << k.name;
            EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList(QString::fromUtf8(k.message))) << k.name;
            EXPECT_EQ(form.CurrentGestionState, 1) << k.name;
        }
        EXPECT_EQ(Rows(Register, QStringLiteral("VersionTable")), 0);

        fill();
        ui::TestScript::Answer(ui::vbYes);
        Declare(form);
        EXPECT_EQ(form.CurrentGestionState, 2);
        EXPECT_EQ(form.Label5->Caption(), QStringLiteral("B"));
        EXPECT_EQ(form.Chrono->Text(), QStringLiteral("1"));
        // The price is emptied for the next revision, while the text of the variant is kept so
        // that it need not be typed again.
        EXPECT_EQ(form.PrixVente->Text(), QString());
        EXPECT_EQ(form.VarText[0]->Text(), QStringLiteral(" Option béton "));
        EXPECT_EQ(form.DateEmission->Text(), Today());
        // With one revision declared, the result can now be entered as well; at state 1 this
        // option was still disabled.
        EXPECT_TRUE(form.Option1[1]->isEnabled());
        EXPECT_FALSE(form.LastComments->Locked());
        EXPECT_TRUE(form.Command6->isEnabled());
        Close(form);
    }));
    DecimalSeparator = QStringLiteral(".");
    EXPECT_EQ(Version(1, QStringLiteral("VS-StdPrice")).toDouble(), 0);
    EXPECT_EQ(Version(1, QStringLiteral("VS-PriceVs1")).toDouble(), 12.5);
    EXPECT_EQ(Version(1, QStringLiteral("VS-PriceVs2")).toDouble(), 0);
    EXPECT_EQ(Version(1, QStringLiteral("VS-TextVs1")).toString(), QStringLiteral("Option béton"));
    EXPECT_EQ(Version(1, QStringLiteral("VS-WhoQuoteNumber")).toDouble(), 3.5);
    // Date and time share one number whose fraction is the part of the day: 0800 adds 8/24 to 10
    // January 2026.
    EXPECT_EQ(Version(1, QStringLiteral("VS-VersionDate")).toDouble(),
              basic::DateSerial(2026, 1, 10) + 8.0 / 24);
    EXPECT_EQ(Version(1, QStringLiteral("VS-QualityNumber")).toInt(), 0);
    // The revision's currency is the quotation's main one, which the window shows for it.
    EXPECT_EQ(Version(1, QStringLiteral("VS-Currency")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-StoredState")).toInt(), 2);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastQuoteNumber")).toDouble(), 3.5);
    // The lone "-" of the price is carried into the summary as 0.
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastAmount")).toDouble(), 0);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastCurrency")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(Local(QStringLiteral("QUO-StoredState")).toInt(), 2);
}

// The 700th revision (index 699) is the last one: the next declaration is refused.
TEST_F(DeclareTest, TheSevenHundredthRevisionIsTheLastOne) {
    DeclaredAt(700);
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    DeclaredCopy(1.5, 700);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // The letters follow the index, state minus 1. For 699, the 26 single letters are taken
        // off, leaving 673 = 25 x 26 + 23: letter 25 is Z and letter 23 is X, counting A as 0.
        // Index 700 gives "ZY" in the same way.
        EXPECT_EQ(form.Label5->Caption(), QStringLiteral("ZX"));
        Type(form.PrixVente, QStringLiteral("7"));
        Choose(form.WhoQuote, QStringLiteral("Paul Martin"));
        ui::TestScript::Answer(ui::vbYes);
        Declare(form);
        // The state still moves on to 701 and the caption to "ZY"; the limit is met at the next
        // click, not at this one.
        EXPECT_EQ(form.CurrentGestionState, 701);
        EXPECT_EQ(form.Label5->Caption(), QStringLiteral("ZY"));
        Type(form.PrixVente, QStringLiteral("8"));
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Declare(form);
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList(QStringLiteral(
                      "Vous avez atteint l'ultime révision supportée par Zexora (ZZ). Impossible de "
                      "continuer.")));
        EXPECT_EQ(form.CurrentGestionState, 701);
        Close(form);
    }));
    EXPECT_EQ(Version(700, QStringLiteral("VS-StdPrice")).toDouble(), 7);
    EXPECT_EQ(Rows(Register, QStringLiteral("VersionTable"), QStringLiteral("\"VS-VersionNumber\" = 701")),
              0);
}

// The result: its checks, "Perdu" and "Gagné", the summary, and the window locked afterwards.
TEST_F(DeclareTest, TheResultIsCheckedThenDeclaredAndLocksTheWindow) {
    DeclaredAt(3);
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    DeclaredCopy(1.5, 3);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // The same button declares a revision on tab 1 and the result on tab 2, so the tab must be
        // chosen before the click.
        form.SSTab1->SetTab(2);
        struct Case {
            std::function<void()> change;
            const char* message;
            QWidget* focus;
        };
        // Option 0 is pending, 1 won, 2 lost. The boxes are not reset between these cases: the one
        // without a price has to come before those that type 9000, and the later ones type again
        // what they depend on.
        const Case cases[] = {
            {[&] { ClickOption(form.Option1[0]); },
             "Le devis est en attente, vous devez spécifier s'il est gagné ou perdu pour pouvoir le "
             "déclarer.",
             form.Option1[0]},
            {[&] { ClickOption(form.Option1[1]); }, "Le prix de vente n'a pas été spécifié !", form.WinPrice},
            {[&] {
                 ClickOption(form.Option1[1]);
                 Type(form.WinPrice, QStringLiteral("9000"));
                 form.AttribDate->SetText(ManagementRules::kEmptyDate);
             },
             "La date d'attribution n'a pas été spécifiée !", form.AttribDate},
            {[&] {
                 ClickOption(form.Option1[1]);
                 Type(form.WinPrice, QStringLiteral("9000"));
                 Type(form.AttribDate, QStringLiteral("01011990"));
             },
             "Le format de la date d'attribution est incorrect. La date doit être exprimée sous la forme "
             "jj.mm.aaaa et le "
             "temps sous la forme hh:mm",
             nullptr},
        };
        for (const Case& k : cases) {
            k.change();
            QWidget* before = QApplication::focusWidget();
            ui::TestScript::ClearLog();
            ui::TestScript::Answer(ui::vbOK);
            EXPECT_EQ(Declare(form), k.focus ? k.focus : before) << k.message;
            EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList(QString::fromUtf8(k.message)));
        }
        // A lost quotation needs neither price nor date. The last case left 9000 and a refused
        // date typed in, yet the declaration goes through and stores 0 for both.
        ClickOption(form.Option1[2]);
        Choose(form.WhoManage, QStringLiteral("Léa Roux"));
        Type(form.LastComments, QStringLiteral("Trop cher"));
        ui::TestScript::Answer(ui::vbYes);
        Declare(form);
        EXPECT_EQ(form.CurrentGestionState, ManagementRules::kResultRow);
        EXPECT_EQ(form.SSTab1->Tab(), 2);
        EXPECT_FALSE(form.Command1[0]->isEnabled());
        EXPECT_TRUE(form.Command1[3]->isEnabled());
        EXPECT_TRUE(form.Command1[4]->isEnabled());
        EXPECT_FALSE(form.Option1[1]->isEnabled());
        EXPECT_FALSE(form.MaskEdBox[2]->isEnabled());
        EXPECT_TRUE(form.LastComments->Locked());
        // Declaring again is refused.
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        // Calls the handler directly: the button is disabled by now, and a click on it would do
        // nothing, leaving the refusal in the handler untested.
        form.Command1_Click(0);
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList(QStringLiteral(
                      "Le projet a été totalement déclaré. Seul votre administrateur peut y opérer des "
                      "modifications !")));
        Close(form);
    }));
    // The stored result is the index of the chosen option, 2 for lost and 1 for won.
    EXPECT_EQ(Version(9999, QStringLiteral("VS-Result")).toInt(), 2);
    EXPECT_EQ(Version(9999, QStringLiteral("VS-StdPrice")).toDouble(), 0);
    EXPECT_EQ(Version(9999, QStringLiteral("VS-VersionDate")).toDouble(), 0);
    EXPECT_EQ(Version(9999, QStringLiteral("VS-WhoManageNumber")).toDouble(), 4.5);
    // Trimmed because comments are stored padded with blanks to full pieces.
    EXPECT_EQ(Version(9999, QStringLiteral("VS-Comments")).toString().trimmed(), QStringLiteral("Trop cher"));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-StoredState")).toInt(), 9999);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastAmount")).toDouble(), 0);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastResult")).toInt(), 2);
    // The result names no estimator, so the summary keeps the one of the revisions next to the
    // manager chosen here.
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastQuoteNumber")).toDouble(), 3.5);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastManageNumber")).toDouble(), 4.5);
}

// A won result goes to row 9999 like a lost one, but with its price and attribution date, and the
// price becomes the last amount of the quotation. State 2, with a single revision, is the first at
// which the window lets the result be chosen.
TEST_F(DeclareTest, AWonResultStoresItsPriceAndDate) {
    DeclaredAt(2);
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    DeclaredCopy(1.5, 2);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        form.SSTab1->SetTab(2);
        ClickOption(form.Option1[1]);
        Type(form.WinPrice, QStringLiteral("9000.5"));
        Type(form.AttribDate, QStringLiteral("20022026"));
        ui::TestScript::Answer(ui::vbYes);
        Declare(form);
        EXPECT_EQ(form.CurrentGestionState, ManagementRules::kResultRow);
        Close(form);
    }));
    EXPECT_EQ(Version(9999, QStringLiteral("VS-Result")).toInt(), 1);
    EXPECT_EQ(Version(9999, QStringLiteral("VS-StdPrice")).toDouble(), 9000.5);
    // The attribution has no time, so the date is compared without a fraction.
    EXPECT_EQ(Version(9999, QStringLiteral("VS-VersionDate")).toDouble(), basic::DateSerial(2026, 2, 20));
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastAmount")).toDouble(), 9000.5);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastResult")).toInt(), 1);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-LastCurrency")).toString(), QStringLiteral("EUR"));
}

// Another user holding the register: a declaration waits one second at a time and goes through
// when he lets go within the five retries; otherwise the critical message, and nothing changed.
TEST_F(DeclareTest, ARegisterHeldByAnotherUserIsTriedAgainFiveTimes) {
    DeclaredAt(1);
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    DeclaredCopy(1.5, 1);
    OtherUser other(Register);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        const auto fill = [&] {
            Type(form.PrixVente, QStringLiteral("10"));
            Choose(form.WhoQuote, QStringLiteral("Paul Martin"));
        };
        // Held for ten seconds: the whole budget, then the message; the window stays usable.
        fill();
        other.HoldFor(clock_, 10000);
        ui::TestScript::ClearLog();
        // Yes goes to the confirmation, OK to the critical message that follows once the retries
        // are used up.
        ui::TestScript::Answers({ui::vbYes, ui::vbOK});
        int64_t mark = Mark();
        Declare(form);
        // Five waits of 1000 ms on the test clock: a first try, then one after each wait. The hold
        // of ten seconds outlasts them, so the last try fails as well.
        EXPECT_EQ(Elapsed(mark), 5000);
        ASSERT_EQ(ui::TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
        EXPECT_EQ(ui::TestScript::Messages()[1].text,
                  QStringLiteral("Impossible d'accèder à la base ") + Register +
                      QStringLiteral(
                          ". Vérifiez qu'il s'agit bien d'une base de gestion Zexora et qu'elle n'est pas "
                          "vérrouillée en écriture par un autre utilisateur."));
        EXPECT_EQ(ui::TestScript::Messages()[1].icon, ui::vbCritical);
        EXPECT_EQ(form.CurrentGestionState, 1);
        EXPECT_EQ(form.PrixVente->Text(), QStringLiteral("10"));
        EXPECT_TRUE(form.Command1[0]->isEnabled());
        EXPECT_TRUE(form.SSTab1->isEnabled());
        // Half of the ten seconds is still to run, so the register is released by hand; the next
        // hold could not begin its transaction while this one is open.
        other.Release();
        EXPECT_EQ(Rows(Register, QStringLiteral("VersionTable")), 0);

        // Held for three seconds: three waits, then it goes through.
        other.HoldFor(clock_, 3000);
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbYes);
        mark = Mark();
        Declare(form);
        // The release falls due at 3000 ms, at the end of the third wait, and the try that follows
        // succeeds. The price and the estimator are still those typed before the failure, so they
        // are not filled in again.
        EXPECT_EQ(Elapsed(mark), 3000);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList(kConfirm));
        EXPECT_EQ(form.CurrentGestionState, 2);
        Close(form);
    }));
    EXPECT_EQ(Version(1, QStringLiteral("VS-StdPrice")).toDouble(), 10);
    EXPECT_EQ(Quotation(QStringLiteral("QUO-StoredState")).toInt(), 2);
}

// A client that another user gave the same number meanwhile is not overwritten: the user is asked
// again. A key already taken in the same millionth of a day gives way to the next one.
TEST_F(DeclareTest, WhatAnotherUserWroteMeanwhileIsKeptAndAskedAbout) {
    testsupport::BuildRegister(Register);
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    OtherUser other(Register);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Fill(form, Opening{});
        // Between the check and the write, the other user adds client C7 with his own values.
        other.HoldFor(clock_, 1000, [](db::Database& d) {
            // This insert runs at the end of the hold. The window's first check finds no C7 and
            // the user confirms; its write then waits, and after one second the commit brings C7
            // into view. The client therefore has to be checked again on the retry, or the other
            // user's row would be lost.
            d.Execute(QStringLiteral(
                "INSERT INTO \"Client\" (\"CLI-Number\", \"CLI-Company\") VALUES ('C7', 'Sien')"));
        });
        ui::TestScript::ClearLog();
        // Yes confirms the declaration; No answers the question about C7 that the retry raises,
        // which leads back to the client number.
        ui::TestScript::Answers({ui::vbYes, ui::vbNo});
        EXPECT_EQ(Declare(form), form.Client[6]);
        EXPECT_EQ(ui::TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
        // Only the beginning is compared, as the rest of the message contains the path of the
        // register.
        EXPECT_TRUE(ui::TestScript::Messages()[1].text.startsWith(
            QStringLiteral("Le numéro de client spécifié existe déjà dans la base ")));
        EXPECT_EQ(form.CurrentGestionState, 0);

        // A quotation already under the key of this moment: the next millionth of a day.
        Opening o;
        o.client = QStringLiteral("C8");
        Fill(form, o);
        // Added just before the click, while the test clock stands still, so the declaration
        // computes this very key. The number "AUTRE" differs from the one typed, which keeps the
        // check for duplicate numbers out of the way.
        testsupport::AddToRegister(Register,
                                   {{},
                                    {RegisterQuotation{ManagementRegister::NowKey(), QStringLiteral("X"),
                                                       QStringLiteral("AUTRE")}}});
        ui::TestScript::Answer(ui::vbYes);
        Declare(form);
        EXPECT_EQ(form.CurrentGestionState, 1);
        // A millionth of a day is 86.4 ms. Keys are fractional numbers, so they are compared with
        // the small tolerance of EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(form.GestionDevisNumber,
                         ManagementRules::NextMomentKey(ManagementRegister::NowKey()));
        Close(form);
    }));
    EXPECT_EQ(Registered(QStringLiteral("SELECT \"CLI-Company\" FROM \"Client\" WHERE \"CLI-Number\" = 'C7'"))
                  .toString(),
              QStringLiteral("Sien"));
    // The row added under the taken key and the one declared under the next key: neither replaced
    // the other.
    EXPECT_EQ(Rows(Register, QStringLiteral("Quotation")), 2);
}

// A register that refuses the writes (read-only for this user): the transaction is rolled back,
// the critical message told, and the window still shows what the user typed.
TEST_F(DeclareTest, ARefusedWriteRollsTheDeclarationBack) {
    testsupport::BuildRegister(Register);
    ASSERT_NE(ManagementFixture::Quotation(), nullptr);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Fill(form, Opening{});
        // Set on the window's own database object once the window is open, so building the
        // register and reading it back afterwards are not affected. The checks still pass and the
        // confirmation is asked; the refusal comes at the write.
        form.Register->GestionObject->SetWriteFilter({true, {}, {}});
        ui::TestScript::Answers({ui::vbYes, ui::vbOK});
        Declare(form);
        EXPECT_EQ(ui::TestScript::Messages().back().icon, ui::vbCritical);
        EXPECT_EQ(form.CurrentGestionState, 0);
        EXPECT_EQ(form.Devis[0]->Text(), QStringLiteral("Gymnase municipal"));
        EXPECT_TRUE(form.Client[6]->isEnabled());
        Close(form);
    }));
    // Client and quotation belong to one declaration: after a refusal neither row may remain, or
    // the client would be registered without the quotation he came with.
    EXPECT_EQ(Rows(Register, QStringLiteral("Client")), 0);
    EXPECT_EQ(Rows(Register, QStringLiteral("Quotation")), 0);
}

} // namespace
