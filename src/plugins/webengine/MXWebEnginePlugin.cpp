/*
 * Hands out a new sign-in view, inside the parent, per call.
 */
#include "MXWebEnginePlugin.h"

#include "MXWebEngineView.h"

std::unique_ptr<MXWebView> MXWebEnginePlugin::createWebView(QWidget *parent)
{
    return std::make_unique<MXWebEngineView>(parent);
}
