/*
 * Drives the print dialog from an open quotation window and checks the calls the shared printer
 * recorded. A test lays out a register, opens a quotation and, while the window is shown, queues
 * the dialog answers before the print button is clicked. The recorded lines are split into pages
 * at their EndDoc and compared either call by call, with positions computed from font measures, or
 * by their texts alone. The printer object, its font and its recording outlive a single print, so
 * the log is cleared before each click and recording is switched off at tear-down.
 */
#include "tests/management/ManagementFixture.h"

#include "management/PrintGestion.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Format.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"

namespace {

using testsupport::ManagementFixture;
using testsupport::RegisterContent;
using testsupport::RegisterQuotation;
using testsupport::RegisterVersion;

// Declared and Print bring a printout about; Pages and Texts take the recording apart; At, Width
// and Corner compute what a call should look like. The helpers that read the recording must run
// before the next Print, which empties it.
class PrintTest : public ManagementFixture {
protected:
    void SetUp() override {
        ManagementFixture::SetUp();
        // Comes after the base set-up and points the application at this test's own register, the
        // file the tests then fill through Register.
        ManagementBaseFile = Register;
        ui::ThePrinter().SetRecording(true);
        // The printer is one object for the whole program, so calls left by an earlier test would
        // otherwise count as pages of this one.
        ui::ThePrinter().ClearRecorded();
    }
    void TearDown() override {
        ui::ThePrinter().SetRecording(false);
        ManagementFixture::TearDown();
    }
    // Lays out one quotation, key 1.5, as it stands at the given state, then asks for the matching
    // copy with the same key and state. The tests open the quotation with Quotation() before
    // calling this. State 3 writes revisions 1 and 2 with amounts 100 and 200, so the third
    // revision is the next to declare.
    void Declared(int state) {
        RegisterContent c;
        RegisterQuotation q{1.5, QStringLiteral("C1"), QStringLiteral("D-100"), QStringLiteral("Titre")};
        q.state = state;
        c.quotations = {q};
        c.estimators = {{3.5, QStringLiteral("Paul Martin")}};
        // Version rows run from 1 to one below the state, and the cap of 5 keeps the result state,
        // a far larger number, to four revisions: 100, 200, 300 and 400.
        for (int n = 1; n < std::min(state, 5); ++n) {
            RegisterVersion v{1.5, n, 100.0 * n};
            v.whoQuote = 3.5;
            c.versions.push_back(v);
        }
        if (state == ManagementRules::kResultRow) {
            // The result is a version row too, told apart by its special version number. Its
            // result code 2 is what the result page prints as Perdu.
            RegisterVersion lost{1.5, ManagementRules::kResultRow, 0};
            lost.result = 2;
            c.versions.push_back(lost);
        }
        testsupport::BuildRegister(Register, c);
        DeclaredCopy(1.5, state);
    }
    // The printout of one choice, the printer dialog answered with the PDF printer, or cancelled.
    static void Print(GestionForm& form, int choice, bool cancel = false,
                      const std::function<void()>& more = {}) {
        // Answers are queued before the click at the end, because that click opens the dialogs and
        // they take their answers from the script. The order follows the order of the dialogs: the
        // choice form first, then the printer dialog.
        ui::TestScript::AnswerFormAs<PrintGestion>([choice](PrintGestion& p) {
            p.OptionsGroup->SetValue(choice, true);
            p.Command1->click();
        });
        if (cancel) {
            ui::TestScript::AnswerCancel();
        } else {
            // Choosing the PDF printer by name lets the print go on without depending on the
            // printers installed on the machine.
            ui::PrinterChoice printer;
            printer.printerName = ui::Printer::PdfPrinterName;
            ui::TestScript::AnswerValue(printer.ToVariant());
        }
        // Further answers go in behind the two above, for a message that comes up after the
        // printer was chosen.
        if (more)
            more();
        // Emptied at the last moment, so that Recorded holds the calls of this print alone and
        // page counts need no offset.
        ui::ThePrinter().ClearRecorded();
        form.Command1[3]->click();
    }
    // The recorded calls, page by page.
    static std::vector<QStringList> Pages() {
        // Starts with one open page; an EndDoc closes it and opens the next. Calls A, EndDoc, B,
        // EndDoc give the pages A, B and an empty one.
        std::vector<QStringList> pages(1);
        for (const QString& line : ui::ThePrinter().Recorded()) {
            if (line == QLatin1String("EndDoc")) {
                pages.emplace_back();
                continue;
            }
            pages.back() << line;
        }
        // Drops the page still open after the last EndDoc. Without an EndDoc that is the only
        // page, so the result is empty even if something was drawn; calls after the last EndDoc
        // are left out as well.
        pages.pop_back();
        return pages;
    }
    // The texts printed on a page, without their positions.
    static QStringList Texts(const QStringList& page) {
        // Cuts at the first colon and blank, which ends the font part: "Print 100,200 Arial 10 B:
        // Ville" gives "Ville". A text with a colon of its own, such as the edition line, stays
        // whole because later ones are not looked at.
        QStringList texts;
        for (const QString& line : page)
            if (line.startsWith(QLatin1String("Print ")))
                texts << line.mid(line.indexOf(QLatin1String(": ")) + 2);
        return texts;
    }
    // The call that prints `text` at a row of the page, by its font.
    static QString At(double x, double y, double size, bool bold, bool italic, const QString& text) {
        // Builds the line in the recorder's format: size 10 in bold gives "Arial 10 B: ", size 6
        // in italics "Arial 6 I: ". The text is filled in last, since a percent sign and digit
        // inside it would be taken as a place for a later argument.
        return QStringLiteral("Print %1,%2 Arial %3%4%5: %6")
            .arg(std::lround(x))
            .arg(std::lround(y))
            .arg(size)
            .arg(bold ? QStringLiteral(" B") : QString())
            .arg(italic ? QStringLiteral(" I") : QString())
            .arg(text);
    }
    static double Width(const QString& text, double size, bool bold, bool italic) {
        // TextWidth measures in the printer's current font, so the font is set first. It stays set
        // afterwards: two measures in different fonts need two calls of this helper.
        ui::Printer& p = ui::ThePrinter();
        p.FontName = QStringLiteral("Arial");
        p.FontSize = size;
        p.FontBold = bold;
        p.FontItalic = italic;
        return p.TextWidth(text);
    }
    // The page's frame: its left and top corner.
    static std::pair<double, double> Corner() {
        // Paper and orientation are set before measuring, as the printable size depends on them.
        // The frame is 10275 wide and 15000 high, centred and then moved 240 to the left and 50
        // up: a printable width of 11275 gives 1000 / 2 - 240 = 260.
        ui::Printer& p = ui::ThePrinter();
        p.SetPaperSize(ui::PaperA4);
        p.SetOrientation(ui::vbPRORPortrait);
        return {basic::Round((p.ScaleWidth() - 10275) / 2) - 240,
                basic::Round((p.ScaleHeight() - 15000) / 2) - 50};
    }
};

// The opening page, call by call: the frame, the title, the page number, the two small lines, the
// rules, the headings and every row where it belongs.
TEST_F(PrintTest, TheOpeningPageIsDrawnCallByCall) {
    // Only the fourth list, the project kinds, is filled: the window needs the kind Gymnase to
    // choose it below.
    testsupport::BuildRegister(Register, {{}, {}, {}, {{7.5, QStringLiteral("Gymnase")}}});
    ASSERT_NE(Quotation(), nullptr);
    QString path;
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Type(form.Client[6], QStringLiteral("C7"));
        Type(form.Client[0], QStringLiteral("Roux"));
        Type(form.Client[2], QStringLiteral("Durand"));
        Type(form.Client[1], QStringLiteral("3 place Verte"));
        Type(form.Client[8], QStringLiteral("Lyon"));
        Type(form.Devis[2], QStringLiteral("D-7"));
        Type(form.Devis[0], QStringLiteral("Gymnase"));
        Type(form.Devis[1], QStringLiteral("1500"));
        // Only digits are typed, the mask brings the separators: this date and the 1000 typed next
        // are expected on paper as 15.06.2026 à 10:00.
        Type(form.MaskEdBox[1], QStringLiteral("15062026"));
        Type(form.MaskEdBox[3], QStringLiteral("1000"));
        // Postponed to the answer moment itself: not printed.
        Type(form.MaskEdBox[2], QStringLiteral("15062026"));
        Type(form.MaskEdBox[0], QStringLiteral("1000"));
        Choose(form.ProjectKind, QStringLiteral("Gymnase"));
        Type(form.Devis3, QStringLiteral("Lot unique"));
        // Read while the quotation is still open in its slot; the edition line at the foot of the
        // page must end with this path.
        path = ForMainOnly::GetQuotationPath(CurrentQuotationSlot).trimmed();
        Print(form, 0);
        Close(form);
    }));
    const auto [L, T] = Corner();
    const double now = basic::Now();
    const std::vector<QStringList> pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    // Labels are right-aligned: the width is taken off so that they end at L + 2100, and a label
    // 600 wide starts at L + 1500. L and T are captured by name with an initializer because a
    // structured binding cannot be captured implicitly before C++20.
    const auto label = [&, L = L, T = T](int y, const QString& text) {
        return At(L + 2100 - Width(text, 10, true, false), T + y, 10, true, false, text);
    };
    // Values start at a fixed L + 2220, 120 to the right of where the labels end, in the regular
    // font.
    const auto value = [&, L = L, T = T](int y, const QString& text) {
        return At(L + 2220, T + y, 10, false, false, text);
    };
    const QString black = QStringLiteral("#000000");
    const auto bar = [&](double x1, double y1, double x2, double y2) {
        return QStringLiteral("Line %1,%2-%3,%4 %5 BF")
            .arg(std::lround(x1))
            .arg(std::lround(y1))
            .arg(std::lround(x2))
            .arg(std::lround(y2))
            .arg(black);
    };
    const QString title = QStringLiteral("GESTION DES DEVIS");
    const QString edition = QStringLiteral("Edition du ") + basic::Format(now, QStringLiteral("Short Date")) +
                            QStringLiteral(" à ") + basic::Format(now, QStringLiteral("Long Time")) +
                            QStringLiteral(" - Fichier : ") + path;
    // The order counts, since the comparison goes by index. Rows are 275 apart, and a field with
    // room for several lines pushes the next one down: the title at 1100 has three lines, so the
    // project type comes at 1100 + 3 * 275 = 1925, and the address at 10920 has two, so the
    // postcode comes at 11470. A label without a value after it stands for an empty field, for
    // which no empty text is printed.
    const QStringList expected = {
        bar(L, T, L + 20, T + 15000),
        bar(L + 10254, T, L + 10274, T + 15000),
        bar(L, T, L + 10275, T + 20),
        bar(L, T + 14980, L + 10275, T + 15000),
        At(L + basic::Round((10275 - Width(title, 12, true, false)) / 2), T - 450, 12, true, false, title),
        At(L + 10275 - Width(QStringLiteral("Page 1"), 6, false, true), T + 15030, 6, false, true,
           QStringLiteral("Page 1")),
        At(L, T - 160, 6, false, true, QStringLiteral("Zexora Windows Vs 5")),
        At(L, T + 15030, 6, false, true, edition),
        bar(L, T + 550, L + 10275, T + 555),
        bar(L, T + 9350, L + 10275, T + 9370),
        bar(L, T + 9900, L + 10275, T + 9905),
        At(L + 550, T + 125, 16, true, false, QStringLiteral("Informations sur le DEVIS")),
        At(L + 550, T + 9475, 16, true, false, QStringLiteral("Informations sur le CLIENT")),
        label(825, QStringLiteral("Numéro de devis")),
        value(825, QStringLiteral("D-7")),
        label(1100, QStringLiteral("Intitulé")),
        value(1100, QStringLiteral("Gymnase")),
        label(1925, QStringLiteral("Type de projet")),
        value(1925, QStringLiteral("Gymnase")),
        label(2200, QStringLiteral("Budget estimé")),
        value(2200, QStringLiteral("1500 EUR")),
        label(2475, QStringLiteral("Date de déclaration")),
        value(2475, QStringLiteral("Pas encore déclarée")),
        label(2750, QStringLiteral("Réponse le")),
        value(2750, QStringLiteral("15.06.2026 à 10:00")),
        label(3025, QStringLiteral("Reportée au")),
        label(3300, QStringLiteral("Base de gestion")),
        value(3300, Register),
        label(3575, QStringLiteral("Commentaires")),
        value(3575, QStringLiteral("Lot unique")),
        label(10095, QStringLiteral("Numéro de client")),
        value(10095, QStringLiteral("C7")),
        label(10370, QStringLiteral("Entreprise")),
        value(10370, QStringLiteral("Roux")),
        label(10645, QStringLiteral("Personne à contacter")),
        value(10645, QStringLiteral("Monsieur Durand")),
        label(10920, QStringLiteral("Adresse")),
        value(10920, QStringLiteral("3 place Verte")),
        label(11470, QStringLiteral("Code postal")),
        label(11745, QStringLiteral("Ville")),
        value(11745, QStringLiteral("Lyon")),
        label(12020, QStringLiteral("Téléphone")),
        label(12295, QStringLiteral("Fax")),
        label(12570, QStringLiteral("Email")),
    };
    // Stops the test on a different number of calls, so the loop below cannot index past the end
    // of the page.
    ASSERT_EQ(pages[0].size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pages[0][i], expected[i]) << i;
}

// Long titles and comments wrap at their last blank from the 20th character, a word too long for a
// line breaks inside it, and a block stops at its number of lines.
TEST_F(PrintTest, LongTextsWrapAtTheirLastBlankAndStopAtTheirLines) {
    testsupport::BuildRegister(Register);
    ASSERT_NE(Quotation(), nullptr);
    // Wide letters: 150 characters make more than three lines of 8000 twips.
    QString words;
    for (int i = 1; words.size() < 400; ++i)
        words += QStringLiteral("WWWWWW%1 ").arg(i);
    // Has no blank at all, so the only way to fit it is to break inside the word.
    const QString word = QString(120, u'w');
    QStringList comment;
    for (int i = 1; i <= 25; ++i)
        comment << QStringLiteral("ligne %1").arg(i);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Type(form.Devis[0], words.left(150));
        Type(form.Client[1], word);
        form.Devis3->SetText(comment.join(QStringLiteral("\r\n")));
        Print(form, 0);
        Close(form);
    }));
    const auto [L, T] = Corner();
    const QStringList page = Pages().at(0);
    // Collects the value texts on consecutive rows from firstY. The prefix has no B or I, which
    // leaves out the bold labels, and a row without a value adds nothing, so the size of the list
    // is the number of lines printed.
    const auto linesAt = [&, L = L, T = T](int firstY, int count) {
        QStringList lines;
        for (int k = 0; k < count; ++k) {
            const QString prefix = QStringLiteral("Print %1,%2 Arial 10: ")
                                       .arg(std::lround(L + 2220))
                                       .arg(std::lround(T + firstY + 275 * k));
            for (const QString& call : page)
                if (call.startsWith(prefix))
                    lines << call.mid(prefix.size());
        }
        return lines;
    };
    // The title: three lines at most, each cut before a blank and within 8000 twips.
    const QStringList title = linesAt(1100, 4);
    // Four rows were asked for: the fourth, at 1100 + 825 = 1925, is the project type's, which has
    // no value here. A fourth title line would show up there.
    ASSERT_EQ(title.size(), 3) << title.join(u'|').toStdString();
    for (const QString& line : title) {
        EXPECT_LE(Width(line, 10, false, false), 8000);
        // The earliest blank to cut at is the 20th character, which leaves at least 19 before it.
        EXPECT_GE(line.size(), 19);
    }
    // The blank at a cut is dropped, so joining with one blank gives back the beginning of the
    // text; what lies beyond the third line is lost.
    EXPECT_TRUE(words.startsWith(title.join(u' ')));
    // The address of one long word: cut inside it, the next line going on with the next character.
    const QStringList address = linesAt(10920, 3);
    ASSERT_GE(address.size(), 2);
    // Joined with nothing between: a cut inside a word may neither drop nor repeat a character.
    EXPECT_TRUE(word.startsWith(address.join(QString())));
    EXPECT_LE(Width(address[0], 10, false, false), 8000);
    // One more letter would pass 8000, which shows that the line was filled as far as it goes.
    EXPECT_GT(Width(address[0] + u'w', 10, false, false), 8000);
    // The opening's comments: 21 lines, the 22nd not printed.
    const QStringList comments = linesAt(3575, 25);
    // The block is 21 rows high: 3575 + 21 * 275 = 9350, exactly where the rule above the client's
    // part is drawn, so a 22nd line would land on it.
    EXPECT_EQ(comments, comment.mid(0, 21));
}

// The edition line keeps a path of 60 characters whole and cuts a longer one to its last 57.
TEST_F(PrintTest, TheEditionLineCutsAPathOf61Characters) {
    testsupport::BuildRegister(Register);
    for (int length : {60, 61}) {
        // The 13 characters taken off are the 4 of the extension and 9 for the folder: for 60 that
        // means 47 letters. The path length asserted below fails if the test folder ever has
        // another length.
        const QString name = QString(length - 13, u'p') + QStringLiteral(".dev");
        ASSERT_NE(Quotation(name), nullptr);
        const QString path = ForMainOnly::GetQuotationPath(CurrentQuotationSlot).trimmed();
        ASSERT_EQ(path.size(), length);
        ASSERT_TRUE(Show([&](GestionForm& form) {
            Print(form, 0);
            Close(form);
        }));
        const QStringList texts = Texts(Pages().at(0));
        // Three dots and 57 characters make 60 again, so the 61-character path loses its first
        // four characters.
        const QString shown = length > 60 ? QStringLiteral("...") + path.right(57) : path;
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t.startsWith(QLatin1String("Edition du ")) &&
                   t.endsWith(QStringLiteral(" - Fichier : ") + shown);
        })) << length;
        // The next pass opens a quotation of its own, so this window is closed first.
        CloseWindow(Current());
    }
}

// What each choice prints: the pages in order, numbered from 1, each a print job of its own; the
// window stepped through its revisions and brought back to where it was.
TEST_F(PrintTest, EachChoicePrintsItsPagesAndTheWindowEndsWhereItWas) {
    ASSERT_NE(Quotation(), nullptr);
    Declared(3);
    // The opening page has two headings of this form; leaving out the client's makes one entry per
    // page.
    const auto headings = [](const std::vector<QStringList>& pages) {
        QStringList out;
        for (const QStringList& page : pages)
            for (const QString& t : Texts(page))
                if ((t.startsWith(QStringLiteral("Informations sur l")) &&
                     !t.endsWith(QStringLiteral("CLIENT"))) ||
                    t == QStringLiteral("Résultats du devis"))
                    out << t;
        return out;
    };
    const auto numbers = [](const std::vector<QStringList>& pages) {
        QStringList out;
        for (const QStringList& page : pages)
            for (const QString& t : Texts(page))
                if (t.startsWith(QLatin1String("Page ")))
                    out << t;
        return out;
    };
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // Two declared revisions put the window on the third, index 2, lettered C.
        ASSERT_EQ(form.Label5->Caption(), QStringLiteral("C"));
        // What the window shows: the revision shown.
        Print(form, 0);
        EXPECT_EQ(headings(Pages()), QStringList(QStringLiteral("Informations sur la révision C")));

        // What is declared, from revision C: "<<" twice, the opening, A and B; the window ends on C.
        Print(form, 2);
        // Revision C is on screen but not declared, so this choice stops at B.
        EXPECT_EQ(headings(Pages()),
                  QStringList({"Informations sur le DEVIS", "Informations sur la révision A",
                               "Informations sur la révision B"}));
        EXPECT_EQ(numbers(Pages()), QStringList({"Page 1", "Page 2", "Page 3"}));
        EXPECT_EQ(form.Label5->Caption(), QStringLiteral("C"));
        EXPECT_EQ(form.SSTab1->Tab(), 1);
        // The revision pages read the revisions the window showed.
        EXPECT_TRUE(Texts(Pages().at(1)).contains(QStringLiteral("100.00 EUR")));
        EXPECT_TRUE(Texts(Pages().at(2)).contains(QStringLiteral("200.00 EUR")));

        // Everything, from the opening tab with revision A shown: four... five pages, back on A.
        form.Command7->click();
        // Each click goes back one revision, from C to B and from B to A, whose index 0 is
        // expected again after printing.
        form.Command7->click();
        form.SelectTab(0);
        Print(form, 3);
        // Unlike the choice before, this one takes in revision C and the result although neither
        // is declared.
        EXPECT_EQ(headings(Pages()),
                  QStringList({"Informations sur le DEVIS", "Informations sur la révision A",
                               "Informations sur la révision B", "Informations sur la révision C",
                               "Résultats du devis"}));
        EXPECT_EQ(numbers(Pages()), QStringList({"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}));
        EXPECT_EQ(form.SSTab1->Tab(), 0);
        EXPECT_EQ(form.RevisionShown, 0);

        // The opening and the result.
        Print(form, 1);
        EXPECT_EQ(headings(Pages()), QStringList({"Informations sur le DEVIS", "Résultats du devis"}));
        Close(form);
    }));
    // Still the recording of the last print, the opening and the result: the log was cleared
    // before that click and not since.
    EXPECT_EQ(ui::ThePrinter().Recorded().count(QStringLiteral("EndDoc")), 2);
}

TEST_F(PrintTest, AllOfAQuotationAtItsSecondRevisionIsFourPages) {
    ASSERT_NE(Quotation(), nullptr);
    // One declared revision, A; the window goes on to B. The pages are the opening, A, B and the
    // result.
    Declared(2);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Print(form, 3);
        const std::vector<QStringList> pages = Pages();
        ASSERT_EQ(pages.size(), 4u);
        EXPECT_TRUE(Texts(pages[3]).contains(QStringLiteral("Page 4")));
        // No result row exists, so the result page falls back on its waiting texts.
        EXPECT_TRUE(Texts(pages[3]).contains(QStringLiteral("En attente")));
        EXPECT_TRUE(Texts(pages[3]).contains(QStringLiteral("Non spécifiée")));
        Close(form);
    }));
}

// A fully declared quotation: what is declared ends with the result once the window's result tab
// shows nothing left to declare.
TEST_F(PrintTest, WhatIsDeclaredOfAFullyDeclaredQuotationEndsWithTheResult) {
    ASSERT_NE(Quotation(), nullptr);
    Declared(ManagementRules::kResultRow);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Print(form, 2);
        const std::vector<QStringList> pages = Pages();
        // The opening, the four revisions the window holds, the result.
        ASSERT_EQ(pages.size(), 6u);
        EXPECT_TRUE(Texts(pages[5]).contains(QStringLiteral("Résultats du devis")));
        // Comes from the result code 2 that Declared writes in the result row.
        EXPECT_TRUE(Texts(pages[5]).contains(QStringLiteral("Perdu")));
        EXPECT_EQ(form.SSTab1->Tab(), 2);
        Close(form);
    }));
}

// Nothing declared, a cancelled printer dialog: nothing printed; the dialog refuses to close while
// it prints.
TEST_F(PrintTest, NothingIsPrintedWithoutADeclarationOrAPrinter) {
    testsupport::BuildRegister(Register);
    ASSERT_NE(Quotation(), nullptr);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // Forgets earlier messages, so the one looked for below was shown by this print.
        ui::TestScript::ClearLog();
        // The extra answer is for the message that nothing is declared; it is queued after the
        // printer's.
        Print(form, 2, false, [] { ui::TestScript::Answer(ui::vbOK); });
        EXPECT_TRUE(Pages().empty());
        EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Aucune donnée de gestion n'est déclarée !")));
        EXPECT_EQ(ui::TestScript::Messages().back().icon, ui::vbExclamation);

        Print(form, 0, true);
        // Stricter than an empty Pages, which would also be empty after drawing calls without an
        // EndDoc.
        EXPECT_TRUE(ui::ThePrinter().Recorded().isEmpty());

        PrintGestion dialog(form, &form);
        dialog.show();
        // A disabled button is how the dialog knows that a print is under way; here it is set by
        // hand, without printing. Closing is then ignored and the dialog stays visible until the
        // button is enabled again.
        dialog.Command1->setEnabled(false);
        EXPECT_TRUE(dialog.RefuseCloseWhilePrinting());
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        dialog.Command1->setEnabled(true);
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(form.Command1[3]->isEnabled());
        Close(form);
    }));
}

} // namespace
