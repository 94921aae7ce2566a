#pragma once
// The base chooser answered through its own controls, for the tests and the benchmarks alike.
#include "bases/files/GetDataF.h"
#include "platform/ui/controls/ListView.h"

#include <QPushButton>
#include <QString>
#include <QTest>

namespace testsupport {

// The row of `file` (as the folder names it) clicked in a chooser whose first refresh has
// enabled its buttons, then "&Ouvrir"; false, the chooser cancelled, when it does not list it.
inline bool PickInBaseChooser(GetDataF& f, const QString& file) {
    for (int i = 1; i <= f.ListView1->Count(); ++i) {
        if (f.ListView1->Text(i, 3) != file)
            continue;
        // A click on the row already selected would start renaming it.
        if (f.ListView1->SelectedItem() != i) {
            QTreeWidgetItem* row = f.ListView1->topLevelItem(i - 1);
            f.ListView1->scrollToItem(row);
            QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, {}, f.ListView1->visualItemRect(row).center());
        }
        if (f.ListView1->SelectedItem() != i)
            break;
        f.Button[0]->click();
        return true;
    }
    f.Button[2]->click();
    return false;
}
inline bool ChooserReady(GetDataF& f) {
    return QTest::qWaitFor([&f] { return f.Button[0]->isEnabled(); }, 5000);
}

} // namespace testsupport
