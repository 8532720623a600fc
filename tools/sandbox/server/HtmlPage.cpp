/*
 * Wraps caller-supplied body HTML in one fixed page shell with an embedded style sheet. page()
 * escapes only the title, so callers must escape any outside text they put into the body
 * themselves, using escape().
 */
#include "HtmlPage.h"

namespace HtmlPage {

QString escape(const QString &text)
{
    // Qt's escaping turns &, <, > and double quotes into entities, so the result fits both element
    // text and double-quoted attribute values.
    return text.toHtmlEscaped();
}

QByteArray page(const QString &title, const QString &body)
{
    static const QString style = QStringLiteral(
        "body{font-family:sans-serif;margin:0;background:#eef1f5;color:#1f2933}"
        "header{background:#2f4858;color:#fff;padding:10px 18px;font-weight:bold}"
        "main{max-width:560px;margin:18px auto;background:#fff;padding:18px 22px;border-radius:6px;"
        "box-shadow:0 1px 3px rgba(0,0,0,.15)}"
        "h1{font-size:20px;margin-top:0}label{display:block;margin:6px 0}"
        "button{font-size:15px;padding:6px 18px;margin:12px 8px 0 0}"
        "img{max-width:100%;border-radius:4px}.note{color:#52606d;font-size:13px}"
        "ul.scope{columns:2;font-size:12px;color:#52606d}");
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>%2</style></head>"
               "<body><header>Murmex sandbox</header><main>%3</main></body></html>")
        .arg(escape(title), style, body)
        .toUtf8();
}

} // namespace HtmlPage
