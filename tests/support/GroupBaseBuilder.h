#pragma once
// Group bases for the tests and the benchmarks: a base made by the program's creation routine in a
// data folder, its groups with their references and selling prices, and the lines of a group.
#include <QString>
#include <QVariant>
#include <vector>

namespace testsupport {

// One group as the test writes it; a null value stays null in the base.
struct GroupRow {
    QString name;
    QVariant reference;
    int master = 0; // MasterGroupIndex: the number its lines carry; 0 for a tree folder
    QVariant unit = QStringLiteral("Ens");
    QVariant price = 0.0;
};

// One line of a group: the columns of the content sheet.
struct LineRow {
    double quantity = 1;
    QString description = {};
    QString reference = {};
    int path = 1;
    QString base = QStringLiteral("Plomberie.ZXB");
    QString family = {};
    QString supplier = {};
    QString userField = {};
    QString future = {};
};

// An empty group base `name` made as the program makes one in `folder` (a Windows folder ending
// with "\"); its path.
QString MakeGroupBase(const QString& folder, const QString& name);

// The shape of a group base made by an older version of the program.
struct OldGroupBaseShape {
    bool format20 = false;      // the engine's 2.0 file format
    int descriptionSize = 255;  // of ArticleDescription (and 50 for ArticleReference when 255)
    int groupFields = 6;        // the first n of the current fields of Groups
    bool referenceIndex = true; // IndexOnGroupReference
    bool priceList = false;     // a Kordanex table, and the price-list quantity of the lines
    bool tree = false;          // a TreeGroupsTable
};
// A group base `name` of that older shape in `folder`, through the database layer, with the groups
// "Baignoire" (1001, two lines) and "Chauffe-eau" (1002, one line); its path.
QString MakeGroupBase(const QString& folder, const QString& name, const OldGroupBaseShape& shape);
// The groups written into the table of a closed base, in one transaction.
void AddGroups(const QString& path, const std::vector<GroupRow>& groups,
               const QString& table = QStringLiteral("Groups"));
// The lines of the group numbered `master`, in their order, after those it already has.
void AddGroupLines(const QString& path, int master, const std::vector<LineRow>& lines);
// `count` groups "Groupe 00001"... referenced "R00001"..., numbered from 1001.
std::vector<GroupRow> NumberedGroups(int count);

} // namespace testsupport
