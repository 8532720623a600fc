#pragma once

#include <QByteArray>
#include <QString>

// The web pages of the sandbox's sites: sign-in pages, profiles, picture
// pages and the like, in one plain look.
namespace HtmlPage {

QString escape(const QString &text);
// A whole page; body is HTML already escaped where it holds outside text.
QByteArray page(const QString &title, const QString &body);

} // namespace HtmlPage
