#pragma once
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPushButton;
namespace ui {
class Timer;
}

namespace core {

// What the update notice needs of the main window that raised it, without the core depending on
// the main-window library above it.
class UpdateNoticeHost {
public:
    virtual ~UpdateNoticeHost() = default;
    virtual QWidget* NoticeOwner() = 0;
    // The newer revision found, for example "mineure (6.04.122)"; holds "bêta" for a beta.
    virtual QString NoticeRevision() const = 0;
    // Retry count shared with the update check.
    virtual int16_t& NoticeRetryCount() = 0;
    // Stops the release and beta timers of the update check.
    virtual void StopUpdateTimers() = 0;
    // Releases the page that the hidden browser holds.
    virtual void QuitBrowser() = 0;
    // The quit command; returns once every quotation it could close is closed.
    virtual void QuitAnyway() = 0;
    // Each opens its page of the maker's site and ends the program.
    virtual void CallTheUpdateWebPage() = 0;
    virtual void CallTheUpdateBetaWebPage() = 0;
    virtual void CallTheInfoWebPage() = 0;
    virtual void CallTheInfoBetaWebPage() = 0;
};

} // namespace core

// The notice of a newer revision in the bottom right corner of the main window: it closes after 8
// seconds, and a click on it leads to the update or information page, closing the quotations first
// with their save prompts.
class NewOne : public QWidget {
    Q_OBJECT

public:
    explicit NewOne(core::UpdateNoticeHost& host);
    ~NewOne() override;

    // Shows the one notice, modeless and owned by the host's window; it deletes itself when it
    // closes. Fails (nullptr) while the windows are locked.
    static NewOne* ShowNotice(core::UpdateNoticeHost& host);
    // The notice while it is shown, else nullptr.
    static NewOne* Current();

    void Form_Load();
    void Timer1_Timer();
    void Timer2_Timer();
    void Close_Click();
    // The action of a click on the notice.
    void OpenUpdatePage();

    ui::Timer* Timer1;
    ui::Timer* Timer2;
    QLabel* Label1;
    QPushButton* Link;
    QPushButton* CloseCross;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    core::UpdateNoticeHost& host_;
};
