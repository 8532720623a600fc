#pragma once

#include <QString>

// An OAuth 1.0 token: a request token during sign-in, an access token after.
// A default token has an empty key and secret, which signs a request as
// coming from no account.
class MXOAuthToken
{
public:
    MXOAuthToken() = default;
    MXOAuthToken(const QString &key, const QString &secret);

    // Reads "oauth_token" and "oauth_token_secret" from a form-encoded answer
    // such as "oauth_token=a&oauth_token_secret=b&user_id=1", whatever the
    // order of its fields. Missing fields stay empty.
    static MXOAuthToken fromFormEncoded(const QString &text);

    QString key() const { return m_key; }
    QString secret() const { return m_secret; }
    bool hasKeyAndSecret() const { return !m_key.isEmpty() && !m_secret.isEmpty(); }

private:
    QString m_key;
    QString m_secret;
};
