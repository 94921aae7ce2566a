#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Hand-off of a message to the desktop's mail program: the program composes it, the user sends
// it. The desktop's mail helper gets the message as an argument list; when there is none, or it
// fails, the message is written as an unsent MIME message (.eml) in the temporary folder and that
// file is opened, which any mail program offers to send.
namespace winsys::Mail {

// The desktop's mail helper ("xdg-email" unless set); an empty name sends every message by the
// file route.
QString MailHelper();
void SetMailHelper(const QString& programName);

// Opens a session. There is no login with a desktop hand-off: true whenever a route exists (the
// file route always does).
bool SignOn(const QString& userName = {}, const QString& password = {});
void SignOff();

// Hands over a message with at most one attachment (a Windows path; empty for none) and the
// given recipients (none: the user fills them in). Raises 53 when the attachment is missing, and
// the file layer's error when the message file cannot be written.
void Send(const QString& subject, const QString& body, const QString& attachment, bool showDialog = true,
          const QStringList& recipients = {});

// The MIME text of an unsent message: UTF-8 headers and body, each attachment (native paths)
// in base64, lines ending with CR LF.
QByteArray BuildUnsentMessage(const QStringList& recipients, const QString& subject, const QString& body,
                              const QStringList& nativeAttachments);
// Writes such a message in the temporary folder; returns its Windows path.
QString WriteUnsentMessage(const QStringList& recipients, const QString& subject, const QString& body,
                           const QStringList& nativeAttachments);

} // namespace winsys::Mail
