#pragma once
#include "platform/db/TableLayout.h"

#include <QString>
#include <vector>

#include "platform/db/Database.h"

#include <QStringList>

// Creation of empty article and group bases, for the base windows, the base upgrades and the
// format conversion of the repair command.
namespace Temporary {

// Closes a base; a failure to close leaves a log line only.
void CloseQuietly(const db::DatabasePtr& d);
// The tables of a base, the catalogue's own left out, in creation order.
QStringList UserTables(db::Database& d);

// Kinds of article base, each with the fields of the standard one first in the same order.
enum class ArticleKind { Standard, ForcedPrice, PriceList, Virtual };

// The table `Articles` of a base of this kind, with its five indexes.
db::TableLayout ArticlesLayout(ArticleKind kind);
// The five non-unique indexes of `Articles`, in their creation order.
std::vector<db::IndexLayout> ArticleIndexes();
// The kind of a complete base by the field count of its `Articles` (24, 25, 26, 27); any other
// count reads as standard.
ArticleKind KindOfFieldCount(int fields);
// `Articles` of the kind and, for a virtual base, `VirtualInfo`, in an open base without them.
void AppendArticleTables(db::Database& d, ArticleKind kind);

// An empty article base at folder & name (the folder ends with "\"; the file must not exist),
// in the engine's 3.0 format when version3, else 2.0. The flags add the forced selling price
// field, or the virtual-base fields and table. Price-list and downloaded bases are never made
// here: `priceListFields` or `headerTable` set is refused with `failed`, creating nothing. A
// failure of the engine shows its message and sets `failed`; a partly created file stays for the
// caller.
void CreateArticleDatabase(const QString& folder, const QString& name, bool& failed, int option,
                           bool version3, bool forcedSellingPrice, bool virtualBase, bool priceListFields,
                           bool headerTable);
// An empty article base of any kind, price list included, for the upgrades that rebuild a base
// as it was; failures as CreateArticleDatabase.
void CreateArticleBase(const QString& folder, const QString& name, bool& failed, bool version3,
                       ArticleKind kind);
// The family tree `TreeTable` of an article base, added on request: the code, its label and the
// marker, with the primary unique index `TreeIndex` on the code.
db::TableLayout TreeTableLayout();
// The table `Groups` of a group base with its two indexes, under `name`: the group tree
// `TreeGroupsTable` has the same layout.
db::TableLayout GroupsLayout(const QString& name);

// An empty group base; `priceListField` adds the price-list quantity to the group lines.
void CreateGroupDatabase(const QString& folder, const QString& name, bool& failed, int option, bool version3,
                         bool priceListField);

// --- Month names of the downloaded bases' issues
// "janvier" ... "décembre" for 1 to 12, "error" for any other number.
QString GetMonthName(int month);

} // namespace Temporary
