#pragma once

#include <QString>

// The application's own OAuth 1.0 credentials with a service.
struct MXOAuthConsumer
{
    QString key;
    QString secret;
};
