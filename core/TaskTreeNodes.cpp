/*
 * Draws the numbered pictures of a task tree, lays out the dialog in which a branch is picked and
 * fills its tree from the WordProc table. The caller lays the picker out with the pictures, then
 * fills the tree; the filling neither shows the tree nor enables the buttons. The picture numbers
 * tie the parts together: MakePictures must keep the order of the Picture enum, which the filling
 * uses. Rows arrive in screen order and hang by depth, so a parent has to come before its
 * sub-tasks.
 */
#include "core/TaskTreeNodes.h"

#include "core/Localize.h"
#include "core/SelectTreeIndex.h"
#include "platform/db/Database.h"
#include "platform/db/Values.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>

namespace TaskTreeNodes {

// A drawing's place in the table, counted from 1, is its Picture number. The empty drawing holds
// place 6 so that the option keeps 7; taking it out would shift the pictures after it.
std::unique_ptr<ui::ImageList> MakePictures() {
    enum Shape { Folder, OpenFolder, Sheet, Disc, Box, Empty };
    struct Drawing {
        Shape shape;
        QColor colour;
    };
    const Drawing drawings[] = {
        {Folder, QColor(214, 170, 40)},      // 1 branch
        {OpenFolder, QColor(240, 200, 80)},  // 2 branch, open
        {Sheet, Qt::white},                  // 3 task
        {Disc, QColor(60, 120, 200)},        // 4 hourly rates
        {Disc, QColor(40, 160, 70)},         // 5 currencies
        {Empty, Qt::transparent},            // 6 unused
        {Sheet, QColor(150, 190, 240)},      // 7 option
        {Sheet, QColor(230, 80, 70)},        // 8 forced price
        {Sheet, QColor(245, 170, 60)},       // 9 priced by total
        {Box, QColor(150, 100, 50)},         // 10 supplies
        {Folder, QColor(70, 120, 210)},      // 11 option branch
        {OpenFolder, QColor(110, 160, 240)}, // 12 option branch, open
        {Sheet, QColor(255, 255, 170)},      // 13 task, selected
    };
    auto pictures = std::make_unique<ui::ImageList>();
    for (const Drawing& d : drawings) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setPen(d.shape == Empty ? Qt::transparent : QColor(60, 60, 60));
        p.setBrush(d.colour);
        switch (d.shape) {
        case Folder:
            // Qt outlines a rectangle one pixel wider and higher than asked: this one covers
            // columns 1 to 14 and rows 4 to 14.
            p.drawRect(1, 4, 13, 10);
            p.drawRect(1, 2, 5, 2);
            break;
        case OpenFolder:
            p.drawRect(1, 4, 13, 10);
            p.drawLine(3, 7, 14, 7);
            break;
        case Sheet:
            p.drawRect(3, 1, 10, 13);
            p.drawLine(5, 5, 11, 5);
            p.drawLine(5, 8, 11, 8);
            break;
        case Disc:
            p.drawEllipse(2, 2, 11, 11);
            break;
        case Box:
            p.drawRect(2, 4, 11, 9);
            p.drawLine(2, 7, 13, 7);
            break;
        case Empty:
            break;
        }
        p.end();
        pictures->Add(picture);
    }
    return pictures;
}

QString NodeKey(int position) {
    return QString::number(position) + QLatin1Char('A');
}

// Only the plain task changes when selected: three false flags give {3, 13}, while an option gives
// {7, 7}. A forced option shows 8, its option mark hidden.
std::pair<int, int> LeafPictures(bool forced, bool byTotal, bool option) {
    const int picture = forced ? PicForced : byTotal ? PicByTotal : option ? PicOption : PicTask;
    return {picture, picture == PicTask ? PicTaskSelected : picture};
}

namespace {

// A Null column counts as not set.
bool Flag(const QVariant& value) {
    return !db::IsNull(value) && value.toBool();
}

} // namespace

void FillPickerTree(db::Database& quotation, ui::TreeView& tree) {
    tree.Clear();
    // The node last added at each depth: a deeper task goes under the one above it.
    std::array<QString, 9> lastOfDepth;
    // And the picture each of them shows, which its first sub-task changes.
    std::array<int, 9> imageOfDepth{};
    // The two limits are both 20000 but differ in kind: the first is a position that cuts off the
    // parked rows, the second a count of rows.
    quotation.ReadRows(
        Localize::KeepLiteral(QStringLiteral(
            "SELECT WPRPosOnScreen, WPRThirdLines, WPRLabel, WPRIndex, WPRIsAnOption, WPRForcedMode, "
            "WPRByTotal FROM WordProc WHERE WPRPosOnScreen < ?1 ORDER BY WPRPosOnScreen LIMIT ?2")),
        {kParkedPosition, kMostNodes}, [&](const db::RowView& row) {
            const int position = int(row.Number(0));
            QString designation = row.Text(1);
            // A line break would spoil the one-line rows that the uniform row heights of
            // LayOutPicker count on.
            designation.replace(u'\n', u' ').replace(u'\r', u' ');
            const QString text = row.Text(2) + QStringLiteral(" [") + designation.trimmed() + QStringLiteral("]");
            const QString key = NodeKey(position);
            // The cut to 8 keeps the depth inside the arrays, whose slot 0 stays unused; depths 0
            // and 1 both make a top node.
            const int depth = std::min(int(SelectTreeIndex::GetIndexDepth(row.Text(3))), 8);
            if (depth <= 1) {
                tree.Add(QString(), ui::tvwLast, key, text, PicTask);
                tree.SetExpandedImage(key, PicBranchOpen);
                tree.SetExpanded(key, true);
                imageOfDepth[1] = PicTask;
            } else {
                // A level that no task above opened raises: the positions do not follow the tree.
                const QString& parent = lastOfDepth[size_t(depth - 1)];
                // Values 1 and 3 both mark an option.
                const int option = int(row.Number(4));
                const auto [image, selected] = LeafPictures(Flag(row.Value(5)), Flag(row.Value(6)),
                                                            option == 1 || option == 3);
                tree.Add(parent, ui::tvwChild, key, text, image, selected);
                // Only the first sub-task changes the parent's pictures: the slot then holds
                // PicBranch or PicOptionBranch, and neither test passes again. With an option at
                // depth 3, its first sub-task at depth 4 finds 7 in slot 3 and turns it into 11.
                int& shown = imageOfDepth[size_t(depth - 1)];
                if (shown == PicOption) {
                    tree.SetImage(parent, PicOptionBranch);
                    tree.SetExpandedImage(parent, PicOptionBranchOpen);
                    shown = PicOptionBranch;
                } else if (shown != PicOptionBranch && shown != PicBranch) {
                    tree.SetImage(parent, PicBranch);
                    tree.SetSelectedImage(parent, PicBranchOpen);
                    tree.SetExpandedImage(parent, PicBranchOpen);
                    shown = PicBranch;
                }
                imageOfDepth[size_t(depth)] = image;
            }
            // With depths 2, 3, 2, 4 in a row, the second 2 empties slots 3 to 8, so the 4 finds
            // no parent rather than landing under the 3 of the former branch. The pictures need no
            // clearing: a slot is written with its node before a sub-task reads it.
            lastOfDepth[size_t(std::max(depth, 1))] = key;
            // The deeper levels belonged to the branch before.
            for (size_t d = size_t(std::max(depth, 1)) + 1; d < lastOfDepth.size(); ++d)
                lastOfDepth[d].clear();
        });
}

// The dialog owns the controls as their Qt parent, so the returned pointers hold only while it
// lives.
PickerControls LayOutPicker(QDialog& dialog, const ui::ImageList* pictures) {
    const auto T = [](const char* text) { return Localize::TranslateText(QString::fromUtf8(text)); };
    PickerControls c;
    c.tree = new ui::TreeView(&dialog);
    c.tree->setObjectName(QStringLiteral("TreeView1"));
    c.tree->setHeaderHidden(true);
    // One line of text and one picture per task: the tree lays its rows out from the first.
    c.tree->setUniformRowHeights(true);
    c.tree->SetImageList(pictures);
    c.tree->setVisible(false);
    c.ok = new ui::CommandButton(T("&Ok"), &dialog);
    c.ok->setObjectName(QStringLiteral("Command1"));
    c.ok->SetDefault(true);
    c.cancel = new ui::CommandButton(T("&Annuler"), &dialog);
    c.cancel->setObjectName(QStringLiteral("Command2"));
    c.cancel->SetCancel(true);
    c.expandAll = new ui::CommandButton(T("&Déployer tout"), &dialog);
    c.expandAll->setObjectName(QStringLiteral("Command3"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c.expandAll);
    buttons->addStretch();
    buttons->addWidget(c.ok);
    buttons->addWidget(c.cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(c.tree, 1);
    layout->addLayout(buttons);
    for (ui::CommandButton* b : {c.ok, c.cancel, c.expandAll})
        b->setEnabled(false);
    // At 15 twips to the pixel (96 dpi) this makes 417 by 461 pixels.
    dialog.resize(ui::ToPixels(6255), ui::ToPixels(6915));
    // Fixed once its size is known: the border style keeps the size the dialog has.
    ui::ApplyBorderStyle(dialog, ui::BorderStyle::FixedDialog, false, false);
    ui::CenterOnScreen(dialog);
    return c;
}

} // namespace TaskTreeNodes
