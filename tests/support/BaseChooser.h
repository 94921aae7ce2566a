#pragma once
#include "bases/files/GetDataF.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/ListView.h"

#include <QPushButton>
#include <QString>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// The user's answer to the next base chooser, given through its own controls once its first
// refresh has enabled them: the row of `file` (as the folder names it) clicked, then "&Ouvrir";
// "&Annuler" when `file` is empty. `look` sees the chooser before the answer.
inline void AnswerBaseChooser(const QString& file = QString(), std::function<void(GetDataF&)> look = nullptr) {
    ui::TestScript::AnswerFormAs<GetDataF>([file, look](GetDataF& f) {
        EXPECT_TRUE(QTest::qWaitFor([&f] { return f.Button[0]->isEnabled(); }, 5000));
        if (look)
            look(f);
        if (file.isEmpty()) {
            f.Button[2]->click();
            return;
        }
        for (int i = 1; i <= f.ListView1->Count(); ++i) {
            if (f.ListView1->Text(i, 3) != file)
                continue;
            // A click on the row already selected would start renaming it.
            if (f.ListView1->SelectedItem() != i) {
                QTreeWidgetItem* row = f.ListView1->topLevelItem(i - 1);
                f.ListView1->scrollToItem(row);
                QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, {}, f.ListView1->visualItemRect(row).center());
            }
            EXPECT_EQ(f.ListView1->SelectedItem(), i) << file.toStdString();
            f.Button[0]->click();
            return;
        }
        ADD_FAILURE() << "the chooser does not list " << file.toStdString();
        f.Button[2]->click();
    });
}

} // namespace testsupport
