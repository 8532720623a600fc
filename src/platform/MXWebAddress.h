#pragma once

#include <QString>
#include <QUrl>

// Addresses taken from outside (the services' answers, links in other
// people's posts) are used only when they are web addresses: http or https
// with a host. Anything else (file:, data:, javascript:, smb: ...) would
// read the disk, run code or hand the address to some other program, so it
// is neither fetched nor opened.
class MXWebAddress
{
public:
    // The scheme of a web address, http or https, whether or not the address
    // names a site: "https://" has it and still leads nowhere.
    static bool hasWebScheme(const QUrl &url);
    // A web address: valid, with a web scheme and a host to ask.
    static bool isWebAddress(const QUrl &url);

    // The address to download from when it is a web address; an empty URL
    // otherwise. Every download of an address from outside goes through it.
    static QUrl fetchable(const QUrl &url);
    static QUrl fetchable(const QString &text);

    // The address as a line names it, by its scheme alone, since the rest
    // may carry anything: "an ftp: address", "a mailto: address". A scheme
    // read aloud letter by letter (ftp, http, smb) takes the article of its
    // first letter's name, one read as a word (mailto, file) that of the
    // word; a scheme not known here is named as "an address of the x:
    // kind", where no article hangs on how it is read.
    static QString kindOf(const QUrl &url);

    // Opens the address in the user's browser when it is a web address;
    // false, with one line on the log, when it is not.
    static bool openInBrowser(const QUrl &url);
};
