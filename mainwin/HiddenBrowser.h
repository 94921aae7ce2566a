#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The main window's hidden browser for the update check: it fetches one page at a time and gives
// the addresses of its links. Nothing of a page is ever run or shown; a page is plain text that
// is only searched for link addresses, and what is kept of it is bounded.
class HiddenBrowser : public QObject {
    Q_OBJECT

public:
    explicit HiddenBrowser(QObject* parent = nullptr);
    ~HiddenBrowser() override;

    // Longest wait for a page, and most bytes kept of it.
    static constexpr int TimeoutMs = 20000;
    static constexpr qint64 MaxPageBytes = 512 * 1024;

    // Starts loading the page, without cache or cookies, after dropping any earlier one.
    void Navigate(const QUrl& url);
    // True while a load is in progress.
    bool Busy() const;
    // Ends a load in progress; what has arrived stays readable.
    void Stop();
    // Ends a load and releases the page.
    void Quit();
    // Addresses of the links (<a> and <area> elements) of the page, in document order.
    QStringList Links() const;

    // The links of a page's text.
    static QStringList LinksOf(const QByteArray& page);

signals:
    // A load ended, whatever its outcome.
    void LoadEnded();

private:
    void TakeArrived();
    void Finish();

    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QByteArray page_;
};
