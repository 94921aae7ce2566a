#pragma once
// What commands 3 and 4 share around an article base they write into: its opening with the
// three kinds of refusal, the writing of one article, and the messages both give.
#include "quotewin/basedata/ArticleRecording.h"

#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace BaseData {

enum class OpenRefusal { None, NoWriteRights, InUse, Unrecognised };

struct OpenedArticleBase {
    db::DatabasePtr base;
    db::RecordsetPtr articles;
    OpenRefusal refusal = OpenRefusal::None;
    // The first two fields too short for today's descriptions and references.
    bool oldFormat = false;
    int fieldCount = 0;
    bool currencyIsText = false;
    bool hasSpreadSheet = false;
    void Close();
};
// Opened shared, for writing, with its Articles table. A read-only file or folder, or an engine
// that will not write, is no rights; a lock of another program is in use; anything else that stops
// the opening is a format not recognised.
OpenedArticleBase OpenArticleBase(const QString& path);
// The Header table of a web edition can be opened and read: its articles are matched by reference.
bool HeaderReadable(db::Database& base);

// The writes of one command into its article bases: one transaction of the bases' workspace from
// the first article to the command's end (the commit that makes them last is then paid once), each
// article inside a level of its own, so that a failed article is taken back alone and the articles
// written before it stay. What points to the articles (the lines' stamps) waits for the commit, so
// that a commit the disk refuses leaves no line pointing to an article that is not there.
class CommandWrites {
public:
    CommandWrites();
    ~CommandWrites();
    CommandWrites(const CommandWrites&) = delete;
    CommandWrites& operator=(const CommandWrites&) = delete;
    // Run once the articles last, in the order given.
    void AfterCommit(std::function<void()> step);
    // Commits before the bases close and runs the steps; when the engine refuses the commit, every
    // article of the command is taken back, no step runs, and the refusal is returned.
    std::optional<basic::Error> Finish();

private:
    db::WorkspacePtr ws_;
    bool open_ = false;
    std::vector<std::function<void()>> afterCommit_;
};
// "Les articles n'ont pu être enregistrés ..." after a commit refused.
QString NotCommittedText(const basic::Error& e);

// The article at the recordset's place replaced by (or, when `found` is false, added as) the
// mapped fields, all or nothing: an overwrite deletes and adds in one transaction of the base, an
// edit in place (prices read-only) edits. Reference and Description longer than the base takes are
// cut, after `tooLong` hears which. Raises what the engine refused, the base as it was.
void WriteArticle(OpenedArticleBase& opened, bool found, bool editInPlace, const QString& rights,
                  const std::vector<MappedField>& fields, const std::function<void(const QString& field)>& tooLong);

// The extended calculation of the found article: it is not overwritten without its sheet.
bool HasExtendedCalculation(OpenedArticleBase& opened);

// The line's currency as the base keeps currencies: the code of the current quotation for a text
// field, else the number.
Currency CurrencyOf(const OpenedArticleBase& opened, const LineValues& line);

// "Description : ...", "Référence : "... the five values of the messages about one article.
QString ArticleLines(const LineValues& line, const QString& userFieldHeading);

} // namespace BaseData
