#pragma once

#include "platform/MXWebView.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// One sign-in view: a web view on a page of a fresh off-the-record profile.
// The page's console is dropped unread: sign-in pages may print the tokens
// they hand over.
class MXWebEngineView : public MXWebView
{
public:
    explicit MXWebEngineView(QWidget *parent);
    ~MXWebEngineView() override;

    QWidget *widget() const override;
    void load(const QUrl &url) override;
    void setHtml(const QString &html) override;
    QUrl url() const override;
    QString title() const override;
    void setLoadFinishedHandler(AddressHandler handler) override;
    void setUrlChangedHandler(AddressHandler handler) override;

private:
    // The page goes before its profile, the view with its parent or here.
    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    QPointer<QWebEngineView> m_view;
    AddressHandler m_loadFinished;
    AddressHandler m_urlChanged;
};
