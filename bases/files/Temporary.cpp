/*
 * Builds the layouts of article and group bases and creates those bases empty, with helpers to
 * close a base, list its tables and name a month. Lists of FieldDef pass through LayoutOf to
 * become table layouts, which db::CreateTableFromLayout turns into tables. The two functions that
 * create a file catch basic::Error, close what was opened, set `failed` and show a message, so
 * callers test `failed` and need no catch for that error. ArticlesLayout and KindOfFieldCount
 * depend on the same field counts and must change together.
 */
#include "bases/files/Temporary.h"

#include "bases/Log.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/TableLayout.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"

#include <vector>

namespace Temporary {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;

// One field of a table in short form; only the text fields give a size other than 0.
struct FieldDef {
    const char* name;
    int16_t type;
    int32_t size = 0;
    const char* defaultValue = "";
};

// Table, field and index names go through KeepLiteral and not TranslateText, since they must be
// the same in every language for the tables to be found by name.
QString L(const char* text) {
    return KeepLiteral(QString::fromUtf8(text));
}

// The order of `fields` is the sort order of the index, the first field leading. `primary` fills
// both flags of the layout, so an index made without it has neither set.
db::IndexLayout IndexOf(const char* name, std::initializer_list<const char*> fields, bool primary = false) {
    db::IndexLayout x{L(name), {}, primary, primary};
    for (const char* f : fields)
        x.fields << L(f);
    return x;
}

// Every text of a base may be left empty.
db::TableLayout LayoutOf(const char* name, const std::vector<FieldDef>& fields,
                         std::vector<db::IndexLayout> indexes = {}) {
    db::TableLayout layout{L(name), {}, std::move(indexes)};
    for (const FieldDef& fd : fields)
        layout.fields.push_back({L(fd.name), fd.type, fd.size, QString::fromUtf8(fd.defaultValue),
                                 fd.type == db::dbText || fd.type == db::dbMemo});
    return layout;
}

void AppendTable(db::Database& d, const char* name, const std::vector<FieldDef>& fields,
                 std::vector<db::IndexLayout> indexes = {}) {
    db::CreateTableFromLayout(d, LayoutOf(name, fields, std::move(indexes)));
}

// Both variants say the same thing; `articleLayout` only chooses between four short lines, each
// translated by itself, and one long sentence translated whole.
void ShowCreationFailure(const QString& file, const basic::Error& e, bool articleLayout) {
    const QString cr = QStringLiteral("\r");
    QString text = TranslateText(QStringLiteral("Le fichier")) + cr + file + cr +
                   TranslateText(QStringLiteral("ne peut être créé.")) + cr;
    if (articleLayout)
        text += TranslateText(QStringLiteral("Vérifiez qu'il n'est pas employé")) + cr +
                TranslateText(QStringLiteral("par un autre utilisateur,")) + cr +
                TranslateText(QStringLiteral("que le disque sélectionné soit accessible")) + cr +
                TranslateText(QStringLiteral("en écriture et qu'il ne soit pas plein !")) + cr;
    else
        text += TranslateText(
                    QStringLiteral("Vérifiez qu'il n'est pas employé par un autre utilisateur, que le disque "
                                   "sélectionné soit accessible en écriture et qu'il ne soit pas plein !")) +
                cr;
    // The error number is padded with zeros to six digits: 75 shows as "000075".
    text += cr + TranslateText(QStringLiteral("Erreur N°")) +
            QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) + cr + e.Description();
    ui::MsgBox(text, ui::vbOKOnly | ui::vbCritical, QString());
}

} // namespace

// Accepts null, and logs a basic::Error instead of passing it on, so it can be called from a catch
// block without a second error hiding the first.
void CloseQuietly(const db::DatabasePtr& d) {
    if (!d)
        return;
    try {
        d->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "closing" << d->Name() << "failed:" << e.what();
    }
}

QStringList UserTables(db::Database& d) {
    QStringList names;
    auto defs = d.TableDefs();
    // Attributes is a set of bits, so the system flag is tested with a mask; a table carrying
    // other flags beside it is still left out.
    for (int i = 0; i < defs.Count(); ++i)
        if (!(defs[i]->Attributes() & db::dbSystemObject))
            names << defs[i]->Name();
    return names;
}

// The common list has 24 fields. ForcedPrice adds one and makes 25, PriceList adds two and makes
// 26, Virtual adds three and makes 27. KindOfFieldCount reads the kind back from these totals, so
// a field added here shifts them and has to be matched there.
db::TableLayout ArticlesLayout(ArticleKind kind) {
    using namespace db;
    std::vector<FieldDef> fields = {{"Description", dbText, 255}, {"Reference", dbText, 50},
                                    {"Familly", dbText, 20},      {"UserDefinedField", dbText, 20},
                                    {"Supplier", dbText, 20},     {"Unit", dbText, 10},
                                    {"Currencies", dbText, 3},    {"SupplyKind", dbInteger},
                                    {"WorkTime", dbDouble},       {"KindOfWork", dbInteger},
                                    {"HardPrice", dbDouble},      {"PriceOff", dbDouble},
                                    {"BaseDate", dbDate},         {"AlterDate", dbDate},
                                    {"NbCol", dbInteger},         {"NbRow", dbInteger},
                                    {"RealDotWidth", dbInteger},  {"RealDotHeight", dbInteger},
                                    {"PrintedWidth", dbInteger},  {"SpreadSheet", dbMemo},
                                    {"Graphic", dbMemo},          {"GraphicFormat", dbInteger},
                                    {"DataTextString", dbMemo},   {"LastUserInformation", dbText, 25}};
    // A virtual base also carries the forced selling price, ahead of its two source fields.
    if (kind == ArticleKind::ForcedPrice || kind == ArticleKind::Virtual)
        fields.push_back({"SellingPriceForced", dbDouble, 0, "0"});
    if (kind == ArticleKind::Virtual) {
        fields.push_back({"DatabaseSourcePath", dbInteger, 0, "0"});
        fields.push_back({"DatabaseSourceName", dbText, 255});
    } else if (kind == ArticleKind::PriceList) {
        fields.push_back({"KordanexPrice", dbDouble, 0, "0"});
        fields.push_back({"KordanexTime", dbDouble, 0, "0"});
    }
    TableLayout layout = LayoutOf("Articles", fields);
    layout.indexes = ArticleIndexes();
    return layout;
}

// The same five fields make up each index, with a different one leading, so articles can be read
// in order of any of the five. None is primary, so these indexes do not require articles to differ
// from one another.
std::vector<db::IndexLayout> ArticleIndexes() {
    return {
        IndexOf("IndexOnDescription",
                {"Description", "Reference", "Supplier", "Familly", "UserDefinedField"}),
        IndexOf("IndexOnReference", {"Reference", "Description", "Supplier", "Familly", "UserDefinedField"}),
        IndexOf("IndexOnSupplier", {"Supplier", "Description", "Reference", "Familly", "UserDefinedField"}),
        IndexOf("IndexOnFamilly", {"Familly", "Description", "Reference", "Supplier", "UserDefinedField"}),
        IndexOf("IndexOnUserDefinedKey",
                {"UserDefinedField", "Description", "Reference", "Supplier", "Familly"})};
}

// Reverses the totals of ArticlesLayout: 25, 26 and 27 name their kind, and any other count, the
// plain 24 included, is taken as Standard.
ArticleKind KindOfFieldCount(int fields) {
    switch (fields) {
    case 25:
        return ArticleKind::ForcedPrice;
    case 26:
        return ArticleKind::PriceList;
    case 27:
        return ArticleKind::Virtual;
    default:
        return ArticleKind::Standard;
    }
}

// A virtual base gets a second table, VirtualInfo, created here without a row; writing its date is
// left to the caller.
void AppendArticleTables(db::Database& d, ArticleKind kind) {
    db::CreateTableFromLayout(d, ArticlesLayout(kind));
    if (kind == ArticleKind::Virtual)
        AppendTable(d, "VirtualInfo", {{"CreatingDate", db::dbDouble, 0, "0"}});
}

void CreateArticleBase(const QString& folder, const QString& name, bool& failed, bool version3,
                       ArticleKind kind) {
    using namespace db;
    failed = false;
    // The two parts are joined as they are, so `folder` must end with its separator: "D:\Bases\"
    // and "new.mdb" give "D:\Bases\new.mdb".
    const QString file = folder + name;
    ui::BusyCursor busy;
    // Declared before the try so the catch can close a base that was created but whose tables
    // failed.
    DatabasePtr d;
    try {
        d = DBEngine().DefaultWorkspace()->CreateDatabase(file, dbLangGeneral,
                                                          version3 ? dbVersion30 : dbVersion20);
        AppendArticleTables(*d, kind);
        // Closed inside the try, so an error while closing also counts as a failed creation;
        // CloseQuietly would only log it.
        d->Close();
    } catch (const basic::Error& e) {
        CloseQuietly(d);
        failed = true;
        ShowCreationFailure(file, e, true);
    }
}

void CreateArticleDatabase(const QString& folder, const QString& name, bool& failed, int /*option*/,
                           bool version3, bool forcedSellingPrice, bool virtualBase, bool priceListFields,
                           bool headerTable) {
    // Price-list and downloaded bases come from their suppliers' programs: a layout made here
    // under those kinds would pass for one of them without its content.
    if (priceListFields || headerTable) {
        // This refusal is logged and reported through `failed` alone, with no message box, unlike
        // a creation that fails.
        qCWarning(lcBases) << "base creation refused: price-list fields or header table asked for"
                           << folder + name;
        failed = true;
        return;
    }
    // Virtual is tested first: when both flags are set it wins, and nothing is lost because its
    // layout already includes SellingPriceForced.
    CreateArticleBase(folder, name, failed, version3,
                      virtualBase          ? ArticleKind::Virtual
                      : forcedSellingPrice ? ArticleKind::ForcedPrice
                                           : ArticleKind::Standard);
}

db::TableLayout TreeTableLayout() {
    using namespace db;
    TableLayout layout = LayoutOf("TreeTable", {{"FamilyValue", dbText, 20},
                                                {"FamilyText", dbText, 250},
                                                {"MarkerField", dbInteger, 0, "0"}});
    // The primary index allows one row for each FamilyValue.
    layout.indexes = {IndexOf("TreeIndex", {"FamilyValue"}, true)};
    return layout;
}

// The layout is built under the name "Groups" and renamed at the end, so tables of the same
// structure can be made under different names.
db::TableLayout GroupsLayout(const QString& name) {
    using namespace db;
    // Text defaults carry their own double quotes inside the string, while number defaults such as
    // 0 are written bare.
    TableLayout layout = LayoutOf("Groups", {{"GroupName", dbText, 254, "\"Non spécifié\""},
                                             {"MasterGroupIndex", dbLong},
                                             {"GroupReference", dbText, 20, "\"Non spécifiée\""},
                                             {"GroupUnit", dbText, 20, "\"Non spécifiée\""},
                                             {"GroupSellingPrice", dbDouble, 0, "0"},
                                             {"XtendedCalc", dbMemo}},
                                  {IndexOf("IndexOnGroupName", {"GroupName"}),
                                   IndexOf("IndexOnGroupReference", {"GroupReference"})});
    layout.name = name;
    return layout;
}

// Follows the same course as CreateArticleBase: `failed` is cleared first, the base is closed
// inside the try, and an error closes it quietly before the message is shown.
void CreateGroupDatabase(const QString& folder, const QString& name, bool& failed, int /*option*/,
                         bool version3, bool priceListField) {
    using namespace db;
    ui::BusyCursor busy;
    failed = false;
    const QString file = folder + name;
    DatabasePtr d;
    try {
        d = DBEngine().DefaultWorkspace()->CreateDatabase(file, dbLangGeneral,
                                                          version3 ? dbVersion30 : dbVersion20);
        // Both tables get the same fields and indexes and differ only in name.
        for (const char* table : {"Groups", "TreeGroupsTable"})
            db::CreateTableFromLayout(*d, GroupsLayout(L(table)));
        std::vector<FieldDef> lines = {
            {"ArticleOrder", dbInteger, 0, "0"},   {"ArticleDescription", dbText, 255},
            {"ArticleReference", dbText, 50},      {"ArticleFamilly", dbText, 20},
            {"ArticleSupplier", dbText, 20},       {"ArticleUserField", dbText, 20},
            {"ArticleQuantity", dbDouble, 0, "0"}, {"ArticlePath", dbByte, 0, "0"},
            {"ArticleDatabase", dbText, 40},       {"ArticleFutureUse", dbText, 20},
            {"AuxGroupIndex", dbLong, 0, "0"}};
        if (priceListField)
            lines.push_back({"KordanexQuantity", dbDouble, 0, "0"});
        AppendTable(*d, "ArticlesInGroup", lines,
                    {IndexOf("IndexOnArticleOrder", {"AuxGroupIndex", "ArticleOrder"}, true)});
        d->Close();
    } catch (const basic::Error& e) {
        CloseQuietly(d);
        failed = true;
        ShowCreationFailure(file, e, false);
    }
}

// --- Month names of the downloaded bases' issues
QString GetMonthName(int month) {
    static const char* const names[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                        "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    // Months count from 1, so 1 reads names[0], "janvier", and 12 reads names[11]; 0 or 13 answers
    // the text "error" and does not touch the array.
    if (month < 1 || month > 12)
        return QStringLiteral("error");
    return QString::fromUtf8(names[month - 1]);
}

} // namespace Temporary
