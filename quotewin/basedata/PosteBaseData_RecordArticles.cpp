// Command 3 of the data menu: the selected lines (or the cursor line) recorded as articles of the
// article base the user picks, real or virtual, each new or over the article that stands there
// under the same keys; lines recorded into a real base then point to it.
#include "quotewin/basedata/PosteBaseData_Frame.h"

#include "bases/articles/OverWriteArticles.h"
#include "bases/articles/ShowRecord.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/GetDataF.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/ArticleBaseWrite.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QLabel>

using BuildUpFields::T;
namespace F = BuildUpFields;
using namespace BaseData;

namespace {

// Line break of the message texts, a lone carriage return; the WEB warning spells its own pairs
// instead.
const QString kCr = QStringLiteral("\r");

// The state of one recording, cleared at its start: the base's kind and the standing answers.
struct Recording {
    // Settled step by step before the first line is written: virtual or not, the rights on prices,
    // then what the opened base itself tells.
    ArticleBaseKind kind;
    // Both flags come from the same answer of the overwrite dialog, so they are not true together.
    // They matter only for articles already in the base; new ones are recorded whatever they say.
    bool alwaysOverwrite = false;
    bool neverOverwrite = false;
    // Set by the first yes, so the question on read-only prices comes up once per command and not
    // once per line.
    bool partialRightsAccepted = false;
};

// The user's own name for the user field, as the messages must call it what the sheet calls it.
// Without a quotation slot it is empty, and the messages then simply have a gap there.
QString UserFieldHeading(Poste& window) {
    const QuotationSlot* slot = window.OwnSlot();
    return slot ? slot->MinuteColumns[21].name.trimmed() : QString();
}

// Shared by the refusal of a whole base and by the refusal of one value that is too long.
QString OldFormatAdvice() {
    return T("Convertissez la base SVP en l'ouvrant simplement avec la fonction 'Importer article'.");
}

} // namespace

// Works in three stages: read the lines and turn away those without a key, let the user pick a
// base and settle what may be written there, then walk the lines, looking each one up and writing
// it. Until the base is opened a plain return is enough, as nothing is held. After that each way
// out has to close the base, directly before the walk exists and through finish or stop once it
// does, because these also commit what was written.
void PosteBaseData::RecordArticles(Frame& frame) {
    const QString heading = UserFieldHeading(window_);
    // A first or last line of 0 means no selection, and then the cursor line alone is read, as a
    // range of one.
    const bool wholeLines = buildUp_.SelectedFirstLine != 0 && buildUp_.SelectedLastLine != 0;
    const int32_t cursorLine = int32_t(F::NumberOf(buildUp_.MRecordset->Fields(F::LineNumber)));
    std::vector<LineValues> lines = wholeLines ? ReadLines(frame, buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine)
                                               : ReadLines(frame, cursorLine, cursorLine);
    // Lines without a key are only counted here. They stay in the list and are passed over one by
    // one in the loop further down.
    const auto invalid = std::count_if(lines.begin(), lines.end(), [](const LineValues& l) { return !l.HasKey(); });
    if (wholeLines && invalid > 0) {
        ui::MsgBox(T("Parmi les lignes sélectionnées, certaines ne correspondent pas à des articles enregistrables :") +
                       kCr + T("Elles ne comportent ni description, ni référence, ni ") + heading +
                       T(", ni famille, ni fabricant.") + kCr + kCr + T("Seules les lignes valides seront enregistrées."),
                   ui::vbExclamation);
    } else if (!wholeLines && invalid > 0) {
        ui::MsgBox(T("La ligne sur laquelle se trouve le curseur ne") + kCr + T("correspond pas à un article enregistrable :") +
                       kCr + T("Elle ne comporte ni description, ni référence,") + kCr + T("ni ") + heading +
                       T(", ni famille, ni fabricant."),
                   ui::vbExclamation);
        // With the cursor line alone there is nothing left to record, whereas a selection goes on
        // with its valid lines.
        return;
    }
    // Catches a selection without one valid line, after the message, and also an empty list, where
    // 0 equals 0.
    if (invalid == qsizetype(lines.size()))
        return;

    // The current line's source base is lent to the chooser through DialogText9 and cleared right
    // after, so that no later dialog finds it. The answer comes back in the same shared values:
    // file name in DialogText1, folder in DialogText2, path number in DialogText3. They are copied
    // into locals before the overwrite dialog uses them again.
    DialogText9 = F::TextOf(buildUp_.MRecordset->Fields(F::DatabaseSource)).trimmed();
    BaseKindFilter = QStringLiteral("XDB");
    GetDataF::Choose(&window_);
    DialogText9.clear();
    if (DialogText1.isEmpty() || DialogText2.isEmpty())
        return;
    QString folder = DialogText2;
    // The folder may come with or without its closing backslash: "D:\BASES" and "D:\BASES\" both
    // give "D:\BASES\A.XDB" for the file "A.XDB".
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    const QString fileName = DialogText1.trimmed();
    const QString basePath = folder + fileName;
    bool numbered = false;
    // toInt gives 0 and clears the flag for an empty or non-numeric text, and path 1 then stands
    // in for it.
    int pathNumber = DialogText3.trimmed().toInt(&numbered);
    if (!numbered)
        pathNumber = 1;
    Recording recording;
    // The extension alone decides, in either case of letters, and the kind must be known before
    // the rights are asked for, as virtual bases have rights of their own.
    recording.kind.virtualBase = basePath.toUpper().endsWith(QLatin1String(".VDB"));
    recording.kind.rowsInColumns = state_.ThereAreRowInColsShown;
    const QString rights =
        ForMainOnly::GetDatabaseRights(folder, recording.kind.virtualBase ? QStringLiteral("VIRTUAL") : QStringLiteral("ARTICLES"));
    // Three outcomes: "RO" ends the command, "RWEP" lets it go on without touching prices, and
    // another value counts as full rights.
    if (rights == QLatin1String("RO")) {
        ui::MsgBox(T("Vous n'avez pas l'autorisation nécessaire pour écrire dans la base sélectionnée !"),
                   ui::vbExclamation, T("DROITS REQUIS"));
        return;
    }
    recording.kind.pricesReadOnly = rights == QLatin1String("RWEP");
    const QString sourceText = SourceBaseText(pathNumber, fileName);
    const bool web = EndsWithEditionCode(sourceText);
    // No is the default button, so pressing Enter without reading leaves the base untouched.
    if (web && ui::MsgBox(T("La base sélectionnée est une base WEB !") + QStringLiteral("\r\n") +
                              T("Il est vivement déconseillé d'ajouter des ") + QStringLiteral("\r\n") +
                              T("articles à ce type de base car ils seraient automatiquement") + QStringLiteral("\r\n") +
                              T("détruits à la prochaine mise à jour.") + QStringLiteral("\r\n\r\n") +
                              T("Souhaitez-vous néanmoins continuer ?"),
                          ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) != ui::vbYes)
        return;

    OpenedArticleBase opened = OpenArticleBase(basePath);
    switch (opened.refusal) {
    case OpenRefusal::NoWriteRights:
        ui::MsgBox(T("Vous ne disposez pas de droits d'écriture") + kCr + T("sur cette base.") + kCr +
                       T("La mise à jour est impossible."),
                   ui::vbExclamation);
        return;
    case OpenRefusal::InUse:
        ui::MsgBox(T("La base sélectionnée") + kCr + T("est employée par un autre utilisateur.") + kCr +
                       T("La mise à jour est impossible."),
                   ui::vbExclamation);
        return;
    case OpenRefusal::Unrecognised:
        ui::MsgBox(T("Le format de la base d'articles sélectionnée") + kCr +
                       T("n'est pas reconnu. Assurez vous qu'il s'agit bien d'une base Zexora V3, 5, 5 ou 6 et tentez "
                         "de la réparer à l'aide de Ms Access."),
                   ui::vbExclamation);
        return;
    case OpenRefusal::None:
        break;
    }
    if (opened.oldFormat) {
        // Closed before the message, so the base is not held open for as long as the user takes to
        // read it.
        opened.Close();
        ui::MsgBox(T("La base sélectionnée n'accepte pas les descriptions de plus de 50 caractères ou les références de "
                     "plus de 20 caractères !") +
                       kCr + kCr + OldFormatAdvice(),
                   ui::vbCritical);
        RestoreSheet(frame);
        return;
    }
    // A row of a virtual base refers to an article of another base, so the lines' sources are
    // checked before anything is written. An empty result means the user declined or no line was
    // fit, and the command ends there.
    if (recording.kind.virtualBase) {
        SourceBaseReader sources(BlankPath::AsFolderOne);
        const auto taking = LinesFromBases(lines, sources);
        if (!taking) {
            opened.Close();
            RestoreSheet(frame);
            return;
        }
    }
    // The number of fields of the opened table tells whether it has the forced price layout. This
    // is asked for real bases only.
    recording.kind.forcedPrice = !recording.kind.virtualBase &&
                                 Temporary::KindOfFieldCount(opened.fieldCount) == Temporary::ArticleKind::ForcedPrice;
    // A real WEB base with a readable header identifies its articles by reference alone, which
    // changes the index, the search and what a line must contain.
    if (web && !recording.kind.virtualBase)
        recording.kind.byReference = HeaderReadable(*opened.base);

    // Its prepared queries go before the base closes.
    auto walk = std::make_unique<ArticleWalk>(*opened.base, *opened.articles, recording.kind.virtualBase);
    ShowProgress(frame, T("Enregistrement en base de l'article :"));
    CommandWrites writes;
    // A selection of one line counts as a single line too, and gets the plain yes or no question
    // instead of the dialog with standing answers.
    const bool singleLine = !wholeLines || buildUp_.SelectedFirstLine == buildUp_.SelectedLastLine;
    // The articles committed and the base closed; a commit refused is told unless the caller tells it.
    const auto finish = [&](bool tell = true) {
        // The order matters: the commit comes first, then the walk goes with its queries, then the
        // base closes. The error is returned as well as told, for the caller that words its own
        // message.
        std::optional<basic::Error> refused = writes.Finish();
        walk.reset();
        opened.Close();
        if (refused && tell)
            ui::MsgBox(NotCommittedText(*refused), ui::vbCritical);
        return refused;
    };
    const auto stop = [&] { finish(); };
    for (const LineValues& line : lines) {
        LineSource source;
        // Fixed for the whole command in a real base, but chosen line by line in a virtual one,
        // where each line's own source decides.
        bool byReference = recording.kind.byReference;
        if (recording.kind.virtualBase) {
            // Without a source base there is no article for the virtual row to refer to.
            if (line.databaseSource.trimmed().isEmpty())
                continue;
            source = LineSourceOf(line);
            byReference = source.web;
        }
        // Set again for each line, since neighbouring lines of a virtual base may need different
        // indexes. Find receives the same flag, so index and search agree.
        opened.articles->SetIndex(byReference ? QStringLiteral("IndexOnReference") : QStringLiteral("IndexOnDescription"));
        if (recording.kind.byReference && line.keys[KeyReference].isEmpty()) {
            ui::MsgBox(T("Impossible d'enregistrer dans une base WEB sans référence affectée à l'article !"),
                       ui::vbExclamation, T("Pas de référence"));
            frame.progress.reset();
            stop();
            RestoreSheet(frame);
            return;
        }
        if (!line.HasKey())
            continue;
        ShowLineInProgress(frame, line, fileName, folder);

        // A hit leaves the articles recordset on the article found, which is where BaseDate is
        // read from below.
        const bool found = walk->Find(line, source, recording.kind, ArticleCommand::Record, byReference);
        double baseDate = 0;
        if (found) {
            // Only this line is dropped; the walk goes on with the next.
            if (!recording.kind.virtualBase && HasExtendedCalculation(opened)) {
                ui::MsgBox(T("L'article suivant comporte un calcul étendu.") + kCr + kCr + ArticleLines(line, heading) +
                               kCr + kCr + T("Il ne peut être enregistré sans éditer le calcul."),
                           ui::vbExclamation);
                continue;
            }
            // With one line there is nothing else to do after a no, so refusing ends the command
            // instead of moving on.
            if (singleLine) {
                if (ui::MsgBox(T("L'article suivant est déjà répértorié") + kCr + T("dans la base :") + kCr + kCr +
                                   ArticleLines(line, heading) + kCr + kCr + T("Désirez vous l'écraser ?"),
                               ui::vbYesNo | ui::vbQuestion) != ui::vbYes) {
                    frame.progress.reset();
                    stop();
                    RestoreSheet(frame);
                    return;
                }
            } else if (recording.neverOverwrite) {
                continue;
            } else if (!recording.alwaysOverwrite) {
                // The dialog is handed the article's keys through the shared values, and
                // DialogText1 carries the answer back. That is why the file name had to be copied
                // out of it earlier.
                DialogText1 = line.keys[KeyDescription];
                DialogText2 = line.keys[KeyReference];
                DialogText3 = line.keys[KeyFamily];
                DialogText4 = line.keys[KeySupplier];
                DialogText5 = line.keys[KeyUserField];
                OverWriteArticles dialog(&window_);
                const QRect over = window_.frameGeometry();
                dialog.move(Wendrix::GetCenteredLeft(over.left(), over.width(), dialog.width()),
                            Wendrix::GetCenteredTop(over.top(), over.height(), dialog.height()));
                ui::ShowModal(dialog);
                // A dialog closed without an answer counts as "3", the choice that overwrites
                // nothing. "1" skips this article, "3" skips it and each later one already in the
                // base, "2" overwrites this and the later ones, and another answer overwrites this
                // one only.
                const QString answer = DialogText1.isEmpty() ? QStringLiteral("3") : DialogText1;
                recording.alwaysOverwrite = answer == QLatin1String("2");
                recording.neverOverwrite = answer == QLatin1String("3");
                if (answer == QLatin1String("1") || answer == QLatin1String("3"))
                    continue;
            }
            // The date the standing article carries, handed on to ArticleFields; it stays 0 for a
            // new article.
            baseDate = F::NumberOf(opened.articles->Fields(QStringLiteral("BaseDate")));
        }
        // Prices read-only: the user agrees once to writing the other fields only.
        if (recording.kind.pricesReadOnly && !recording.partialRightsAccepted) {
            // Asked at the first line that is really about to be written, so nothing has gone into
            // the base yet when the user says no.
            if (ui::MsgBox(T("Vous n'avez pas l'autorisation nécessaire pour remplacer des prix, remises et monnaies "
                             "dans la base sélectionnée !") +
                               kCr + kCr +
                               T("Souhaitez-vous continuer en y inscrivant seulement les autres données (temps, types, "
                                 "etc...) ?"),
                           ui::vbYesNo | ui::vbQuestion, T("DROITS PARTIELS")) != ui::vbYes) {
                stop();
                return;
            }
            recording.partialRightsAccepted = true;
        }
        // Taken once per line, so the article and the stamp on its line carry the same moment.
        const double now = basic::Now();
        const std::vector<MappedField> fields =
            ArticleFields(line, recording.kind, ArticleCommand::Record, CurrencyOf(opened, line), baseDate, now);
        try {
            // The callback is given the name of the field the base has no room for, and picks the
            // message: 20 characters for Reference, 50 for the description.
            WriteArticle(opened, found, recording.kind.pricesReadOnly, rights, fields, [&](const QString& field) {
                ui::MsgBox(field == QLatin1String("Reference")
                               ? T("La base sélectionnée n'accepte pas les référence de plus de 20 caractères !") + kCr +
                                     kCr + OldFormatAdvice()
                               : T("La base sélectionnée n'accepte pas les descriptions de plus de 50 caractères !") +
                                     kCr + kCr + OldFormatAdvice(),
                           ui::vbCritical);
            });
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "recording: line" << line.line << "not recorded:" << e.Description();
            frame.progress.reset();
            const std::optional<basic::Error> refused = finish(false);
            ui::MsgBox(T("La ligne ") + QString::number(line.line) + T(" n'a pu être enregistrée dans la base : ") +
                           e.Description() + kCr +
                           (refused ? NotCommittedText(*refused) + kCr + T("Aucune des lignes n'a été enregistrée.")
                                    : T("Les lignes précédentes restent enregistrées.")),
                       ui::vbCritical);
            RestoreSheet(frame);
            return;
        }
        // The stamp waits for the commit, since the base can still refuse the articles at that
        // point. Number, time and source text are captured by value because the loop's own
        // variables are gone by then. Lines recorded into a virtual base keep the source they had.
        if (!recording.kind.virtualBase)
            writes.AfterCommit([this, number = line.line, now, sourceText] { StampLine(number, now, sourceText); });
    }
    // The progress window goes first, as stop may have to show a message about the commit.
    frame.progress.reset();
    stop();
    RefreshSourceBaseWindows(fileName, pathNumber, true);
    RestoreSheet(frame);
}
