#pragma once
#include <QString>

// Creation of empty article and group bases, for the base windows, the base upgrades and the
// format conversion of the repair command.
namespace Temporary {

// An empty article base at folder & name (the folder ends with "\"; the file must not exist),
// in the engine's 3.0 format when version3, else 2.0. The flags add the forced selling price
// field, the virtual-base fields and table, the price-list fields and the header table. A
// failure shows its message and sets `failed`; a partly created file stays for the caller.
void CreateArticleDatabase(const QString& folder, const QString& name, bool& failed, int option,
                           bool version3, bool forcedSellingPrice, bool virtualBase, bool priceListFields,
                           bool headerTable);
// An empty group base; `priceListField` adds the price-list quantity to the group lines.
void CreateGroupDatabase(const QString& folder, const QString& name, bool& failed, int option, bool version3,
                         bool priceListField);

} // namespace Temporary
