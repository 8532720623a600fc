#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

// A web view for the services' sign-in pages. The web engine behind it is
// heavy to load, so the program never links it: a plugin supplies the views
// (MXWebViewFactory) and is loaded when the first sign-in sheet opens
// (MXWebViewLoader). Each view browses with a fresh off-the-record profile
// of its own: no cookie, cache or storage outlives it.
class MXWebView
{
public:
    using AddressHandler = std::function<void(const QUrl &address)>;

    virtual ~MXWebView() = default;

    // The view's widget; it belongs to the view and goes with it.
    virtual QWidget *widget() const = 0;
    virtual void load(const QUrl &url) = 0;
    // Shows the page's text as if loaded from a blank address.
    virtual void setHtml(const QString &html) = 0;
    virtual QUrl url() const = 0;
    // The title of the page shown (never to be logged: a landing page may
    // carry a token in it).
    virtual QString title() const = 0;

    // Told each time a page has finished loading (successfully or not), with
    // the main frame's address.
    virtual void setLoadFinishedHandler(AddressHandler handler) = 0;
    // Told each time the main frame's address changes, also when only its
    // fragment does (which finishes no load).
    virtual void setUrlChangedHandler(AddressHandler handler) = 0;
};

// What the web plugin offers.
class MXWebViewFactory
{
public:
    virtual ~MXWebViewFactory() = default;

    // A new view inside the parent, with a profile of its own.
    virtual std::unique_ptr<MXWebView> createWebView(QWidget *parent) = 0;
};

#define MXWebViewFactory_iid "org.murmex.MXWebViewFactory/1"
Q_DECLARE_INTERFACE(MXWebViewFactory, MXWebViewFactory_iid)
