#pragma once
#include <QDialog>
#include <array>

namespace ui {
class CommandButton;
class Label;
} // namespace ui

// What to do with an article that a recording of several build-up lines finds already in the
// chosen base. Request: DialogText1 to DialogText5 the article's description, reference, family,
// supplier and user field. Answer in DialogText1: "0" overwrite it, "1" keep it, "2" overwrite it
// and every later one, "3" (also the close box) keep it and every later one.
class OverWriteArticles : public QDialog {
    Q_OBJECT
public:
    explicit OverWriteArticles(QWidget* parent = nullptr);

    std::array<ui::Label*, 8> Label{}; // 1 to 7
    std::array<ui::CommandButton*, 4> Command{};

    void Command_Click(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
};
