#pragma once

#include "platform/MXWebView.h"

#include <QObject>

// The web plugin: sign-in pages on Qt WebEngine, kept out of the program so
// that only a user who opens a sign-in sheet pays for loading the engine.
class MXWebEnginePlugin : public QObject, public MXWebViewFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MXWebViewFactory_iid)
    Q_INTERFACES(MXWebViewFactory)
public:
    std::unique_ptr<MXWebView> createWebView(QWidget *parent) override;
};
