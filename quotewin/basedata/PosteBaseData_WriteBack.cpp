// Command 4 of the data menu: each selected line that came from an article base written back over
// its article there, so that the prices, times and kinds changed in the quotation reach the base.
// Only articles that exist are written; every problem of a line asks whether to go on.
#include "quotewin/basedata/PosteBaseData_Frame.h"

#include "bases/articles/ShowRecord.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/ArticleBaseWrite.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QLabel>
#include <map>
#include <set>

using BuildUpFields::T;
namespace F = BuildUpFields;
using namespace BaseData;

namespace {

const QString kCr = QStringLiteral("\r");
// Limit on the remembered entries, which are counted per line and not per base.
constexpr size_t kMostBasesRefreshed = 500;

// Only Yes goes on; another answer counts as a stop.
bool GoOn(const QString& question, int buttons = ui::vbYesNo | ui::vbQuestion, const QString& title = {}) {
    return ui::MsgBox(question, buttons, title) == ui::vbYes;
}

// The bases the command opened, kept open until its end with what each answered when it was
// opened; a base that refused to open is tried again on its next line.
struct KeptBase {
    OpenedArticleBase opened;
    bool headerReadable = false;
    // Set once the header has been tried, whether or not it was readable, so that later lines of
    // the same base do not read it again.
    bool headerTried = false;
    // Built on the base and articles held in opened, so it must be released before they are
    // closed, as CloseAll does.
    std::unique_ptr<ArticleWalk> walk;
};
class KeptBases {
public:
    // Keys are upper case, so one file spelt two ways is opened once. The reference returned stays
    // valid as other bases are added, since map nodes do not move; CloseAll ends it, and a new try
    // on a refused base overwrites what it points to.
    KeptBase& Open(const QString& path) {
        auto it = bases_.find(path.toUpper());
        if (it == bases_.end() || it->second.opened.refusal != OpenRefusal::None)
            it = bases_.insert_or_assign(path.toUpper(), KeptBase{OpenArticleBase(path), false, false, nullptr}).first;
        return it->second;
    }
    void CloseAll() {
        for (auto& [path, base] : bases_) {
            base.walk.reset();
            base.opened.Close();
        }
        bases_.clear();
    }

private:
    std::map<QString, KeptBase> bases_;
};

} // namespace

// Gathers the lines, warns about those that cannot be written, then for each line checks the file,
// the rights and the format, finds the article and writes it. The writes are finished together at
// the end or at a stop, and only then are the bases closed. MRecordset must already be set, as it
// is read without a test.
void PosteBaseData::WriteBack(Frame& frame) {
    const QuotationSlot* slot = window_.OwnSlot();
    const QString heading = slot ? slot->MinuteColumns[21].name.trimmed() : QString();
    // Both ends must be set for the selection to count; otherwise the line of the current record
    // is the only one taken.
    const bool wholeLines = buildUp_.SelectedFirstLine != 0 && buildUp_.SelectedLastLine != 0;
    const int32_t cursorLine = int32_t(F::NumberOf(buildUp_.MRecordset->Fields(F::LineNumber)));
    const std::vector<LineValues> lines = wholeLines
                                              ? ReadLines(frame, buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine)
                                              : ReadLines(frame, cursorLine, cursorLine);
    SourceBaseReader sources(BlankPath::AsFolderOne);
    // A line is valid with a key and a readable base; AsFolderOne takes a designation without a
    // folder number as folder 1. The reader remembers its answers, so the loop below does not work
    // them out again.
    const auto valid = [&](const LineValues& l) { return l.HasKey() && sources.Read(l.databaseSource).has_value(); };
    const auto invalid = std::count_if(lines.begin(), lines.end(), [&](const LineValues& l) { return !valid(l); });
    if (wholeLines && invalid > 0) {
        ui::MsgBox(T("Parmi les lignes sélectionnées, certaines ne correspondent pas à des articles enregistrables :") +
                       kCr + T("Elles ne comportent ni description, ni référence, ni ") + heading +
                       T(", ni famille, ni fabricant.") + kCr + T("Ou encore, elles ne proviennent pas de") + kCr +
                       T("bases de données.") + kCr + kCr + T("Seules les lignes valides seront actualisées."),
                   ui::vbExclamation);
    } else if (!wholeLines && invalid > 0) {
        ui::MsgBox(T("La ligne sur laquelle se trouve le curseur ne") + kCr + T("correspond pas à un article enregistrable :") +
                       kCr + T("Elle ne comporte ni description, ni référence,") + kCr + T("ni ") + heading +
                       T(", ni famille, ni fabricant.") + kCr + T("Ou encore elle ne provient pas d'une") + kCr +
                       T("base de données."),
                   ui::vbExclamation);
        return;
    }
    // Also ends the command when no line was read, as 0 equals 0.
    if (invalid == qsizetype(lines.size()))
        return;

    ShowProgress(frame, T("Mise à jour en base de l'article :"));
    std::vector<std::pair<QString, int>> written;
    bool tooMany = false;
    KeptBases kept;
    CommandWrites writes;
    // The articles committed and the bases closed; a commit refused is told unless the caller tells it.
    const auto finish = [&](bool tell = true) {
        std::optional<basic::Error> refused = writes.Finish();
        kept.CloseAll();
        if (refused && tell)
            ui::MsgBox(NotCommittedText(*refused), ui::vbCritical);
        return refused;
    };
    const auto stop = [&] { finish(); };
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineValues& line = lines[i];
        const bool last = i + 1 == lines.size();
        const std::optional<SourceBase>& source = sources.Read(line.databaseSource);
        const bool web = IsWebBaseName(line.databaseSource.trimmed());
        const auto remember = [&](const QString& name, int path) {
            if (tooMany)
                return;
            if (written.size() == kMostBasesRefreshed) {
                written.clear();
                tooMany = true;
                return;
            }
            written.emplace_back(name, path);
        };
        // A web line needs its reference; for another base, HasKey is enough. The skipped line is
        // remembered with an empty name and folder 0, for which RefreshKeyOf gives no key.
        if (!source || (web && line.keys[KeyReference].isEmpty()) || (!web && !line.HasKey())) {
            remember(QString(), 0);
            continue;
        }
        // The file is the one the line names: unlike Resolve in the article search, no newer issue
        // is looked for, so a dated base replaced since then is reported as not found.
        const QString path = SourceBasePath(*source);
        ShowLineInProgress(frame, line, source->fileName, DataPaths[size_t(source->pathNumber)].trimmed());
        remember(source->fileName, source->pathNumber);

        if (!fs::FileExists(path)) {
            QString question = T("Le fichier : ") + path +
                               T(" ne peut être trouvé. L'article affiché ne pourra donc pas être actualisé.");
            if (IsWebBaseName(path))
                question += kCr + kCr +
                            T("S'agissant d'une base WEB, il est conseillé de mettre à jour les lignes avant de mettre "
                              "à jour les données dans la base.") +
                            kCr + T("Ceci évitera l'apparition de ce message et vous garantira des prix actualisés !");
            if (!GoOn(question + kCr + kCr + T("Souhaitez vous continuer sans actualiser l'article ?"))) {
                stop();
                return;
            }
            continue;
        }
        // Rights are asked for the folder and not for the file: RO refuses the line, RWEP lets it
        // be written with the prices read-only.
        const QString rights = ForMainOnly::GetDatabaseRights(DataPaths[size_t(source->pathNumber)], QStringLiteral("ARTICLES"));
        if (rights == QLatin1String("RO")) {
            const QString refusal = T("Vous n'avez pas l'autorisation nécessaire pour écrire dans la base ") + path;
            // On the last line there is nothing left to go on with, so the refusal is told without
            // a question; stop still commits what was written before.
            if (last) {
                ui::MsgBox(refusal, ui::vbExclamation, T("DROITS REQUIS"));
                stop();
                return;
            }
            if (!GoOn(refusal + kCr + kCr + T("Désirez vous continuer avec les autres articles de la sélection ?"),
                      ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("DROITS REQUIS"))) {
                stop();
                return;
            }
            continue;
        }
        ArticleBaseKind kind;
        kind.pricesReadOnly = rights == QLatin1String("RWEP");
        KeptBase& base = kept.Open(path);
        OpenedArticleBase& opened = base.opened;
        // An old format ends the whole command, where the refusals below ask whether to go on;
        // stop commits the lines already written.
        if (opened.refusal == OpenRefusal::None && opened.oldFormat) {
            ui::MsgBox(T("La base sélectionnée n'accepte pas les descriptions de plus de 50 caractères ou les "
                         "références de plus de 20 caractères !") +
                           kCr + kCr +
                           T("Convertissez la base SVP en l'ouvrant simplement avec la fonction 'Importer article'."),
                       ui::vbCritical);
            stop();
            return;
        }
        if (opened.refusal != OpenRefusal::None) {
            QString question;
            switch (opened.refusal) {
            case OpenRefusal::NoWriteRights:
                question = T("Vous ne disposez pas de droits d'écriture") + kCr + T("sur la base : ") + path + kCr +
                           T("La mise à jour est impossible.") + kCr + T("Souhaitez vous continuer ?");
                break;
            case OpenRefusal::InUse:
                question = T("La base : ") + path + kCr + T("est employée par un autre utilisateur.") + kCr +
                           T("Souhaitez vous continuer ?");
                break;
            default:
                question = T("Le format de la base d'articles :") + kCr + path + kCr +
                           T("n'est pas reconnu. Assurez vous qu'il s'agit") + kCr +
                           T("bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide de Ms Access.") +
                           kCr + kCr + T("Souhaitez vous continuer ?");
                break;
            }
            if (!GoOn(question)) {
                stop();
                return;
            }
            continue;
        }
        // The number of fields alone tells whether the base holds forced prices.
        kind.forcedPrice = Temporary::KindOfFieldCount(opened.fieldCount) == Temporary::ArticleKind::ForcedPrice;
        if (web) {
            // A web base is sought by reference only when its header is readable; otherwise the
            // search goes by description.
            if (!base.headerTried) {
                base.headerReadable = HeaderReadable(*opened.base);
                base.headerTried = true;
            }
            kind.byReference = base.headerReadable;
        }
        // The table is shared by the lines of this base, so the index is set again before each
        // search and must agree with the last argument of Find.
        opened.articles->SetIndex(kind.byReference ? QStringLiteral("IndexOnReference") : QStringLiteral("IndexOnDescription"));
        const LineSource none;
        // Built once per opened base and used again for its later lines.
        if (!base.walk)
            base.walk = std::make_unique<ArticleWalk>(*opened.base, *opened.articles, false);
        const bool found = base.walk->Find(line, none, kind, ArticleCommand::WriteBack, kind.byReference);
        if (!found) {
            if (!GoOn(T("L'article affiché ne peut être trouvé dans") + kCr + T("la base de données spécifiée. La mise") +
                      kCr + T("à jour est impossible.") + kCr + kCr + T("Souhaitez vous continuer ?"))) {
                stop();
                return;
            }
            continue;
        }
        // Told but not asked: this line is left out and the loop goes on.
        if (HasExtendedCalculation(opened)) {
            ui::MsgBox(T("L'article suivant comporte un calcul étendu.") + kCr + kCr + ArticleLines(line, heading) + kCr +
                           kCr + T("Il ne peut être enregistré sans éditer le calcul."),
                       ui::vbExclamation);
            continue;
        }
        // One time serves both the article and the stamp of its line, so the two agree. The
        // article's own date is read before the write.
        const double now = basic::Now();
        const double baseDate = F::NumberOf(opened.articles->Fields(QStringLiteral("BaseDate")));
        try {
            WriteArticle(opened, true, kind.pricesReadOnly, rights,
                         ArticleFields(line, kind, ArticleCommand::WriteBack, CurrencyOf(opened, line), baseDate, now),
                         nullptr);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "write-back: line" << line.line << "not written:" << e.Description();
            // Passing false keeps finish quiet, so that one message tells both the failed line and
            // what became of the earlier ones: kept, or lost too if the commit was refused.
            const std::optional<basic::Error> refused = finish(false);
            ui::MsgBox(T("La ligne ") + QString::number(line.line) + T(" n'a pu être actualisée dans la base : ") +
                           e.Description() + kCr +
                           (refused ? NotCommittedText(*refused) + kCr + T("Aucune des lignes n'a été actualisée.")
                                    : T("Les lignes précédentes restent actualisées.")),
                       ui::vbCritical);
            RestoreSheet(frame);
            return;
        }
        // The stamp waits for the commit, so that a line is not marked for a write that was then
        // refused. number and now are copied because the loop's own variables are gone by then.
        writes.AfterCommit([this, number = line.line, now] { StampLine(number, now); });
    }
    // Comes before the refresh, as the windows read the bases again and must find the committed
    // articles.
    stop();
    frame.progress.reset();
    // A base written from many lines is refreshed once: its windows read it again whole.
    std::set<std::pair<QString, int>> refreshed;
    // Names are compared in upper case together with the folder: Art.zxb and ART.ZXB in folder 2
    // give one refresh, but in folders 2 and 3 they give two.
    for (const auto& [name, path] : written)
        if (refreshed.insert({name.toUpper(), path}).second)
            RefreshSourceBaseWindows(name, path, false);
    RestoreSheet(frame);
}
