#pragma once
#include "tests/support/BaseChooserPick.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/ListView.h"

#include <QPushButton>
#include <QString>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// The user's answer to the next base chooser, given through its own controls once its first
// refresh has enabled them: `file` picked, "&Annuler" when `file` is empty. `look` sees the
// chooser before the answer.
inline void AnswerBaseChooser(const QString& file = QString(), std::function<void(GetDataF&)> look = nullptr) {
    ui::TestScript::AnswerFormAs<GetDataF>([file, look](GetDataF& f) {
        EXPECT_TRUE(ChooserReady(f));
        if (look)
            look(f);
        if (file.isEmpty()) {
            f.Button[2]->click();
            return;
        }
        EXPECT_TRUE(PickInBaseChooser(f, file)) << "the chooser does not pick " << file.toStdString();
    });
}

} // namespace testsupport
