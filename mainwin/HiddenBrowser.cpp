/*
 * Loads one page over the network into a bounded byte buffer and pulls link addresses out of it
 * with a regular expression. Navigate drops whatever came before and starts a request; TakeArrived
 * moves arriving bytes into page_, and Finish checks the status, lets go of the reply and emits
 * LoadEnded. The handlers share reply_: non-null means a load that is neither finished nor
 * dropped, and with a null one they return at once.
 */
#include "mainwin/HiddenBrowser.h"

#include "mainwin/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

HiddenBrowser::HiddenBrowser(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
    network_->setCookieJar(nullptr);
    network_->setStrictTransportSecurityEnabled(true);
}

HiddenBrowser::~HiddenBrowser() {
    Quit();
}

void HiddenBrowser::Navigate(const QUrl& url) {
    Quit();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A redirection may stay on https or go to https; never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    // Qt counts this limit as time without any bytes moving, so a slow but steady page can take
    // longer than 20 seconds in all.
    request.setTransferTimeout(TimeoutMs);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &HiddenBrowser::TakeArrived);
    connect(reply_, &QNetworkReply::finished, this, &HiddenBrowser::Finish);
}

bool HiddenBrowser::Busy() const {
    return reply_ && reply_->isRunning();
}

void HiddenBrowser::TakeArrived() {
    if (!reply_)
        return;
    const QByteArray chunk = reply_->readAll();
    // With 524000 bytes held, room is 288: of a 1000-byte chunk, 288 bytes are kept and the load
    // is aborted.
    const qint64 room = MaxPageBytes - page_.size();
    page_.append(chunk.left(std::max<qint64>(room, 0)));
    if (chunk.size() > room) {
        qCWarning(lcMainwin) << "update page: longer than" << MaxPageBytes << "bytes, the rest is ignored";
        reply_->abort();
    }
}

void HiddenBrowser::Finish() {
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    TakeArrived();
    if (reply->error() != QNetworkReply::NoError && reply->error() != QNetworkReply::OperationCanceledError)
        qCWarning(lcMainwin) << "update page:" << reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status >= 300)) {
        // An error page is no update page, whatever links it carries.
        page_.clear();
    }
    // Cleared before the signal, so that a slot of LoadEnded finds Busy() false and may call
    // Navigate at once.
    reply_ = nullptr;
    reply->deleteLater();
    emit LoadEnded();
}

void HiddenBrowser::Stop() {
    if (Busy())
        reply_->abort();
}

void HiddenBrowser::Quit() {
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        // Disconnected before the abort, so that a dropped load emits no LoadEnded.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    page_.clear();
}

QStringList HiddenBrowser::Links() const {
    return LinksOf(page_);
}

QStringList HiddenBrowser::LinksOf(const QByteArray& page) {
    static const QRegularExpression element(
        QStringLiteral(R"re(<\s*(?:a|area)\b[^>]*?\bhref\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(page);
    QStringList links;
    for (auto it = element.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString address = m.captured(1);
        // A group that took no part in the match is null, not merely empty: href='x.htm' leaves
        // group 1 null and fills group 2.
        if (address.isNull())
            address = m.captured(2);
        if (address.isNull())
            address = m.captured(3);
        // The one character reference that addresses commonly carry.
        links << address.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    return links;
}
