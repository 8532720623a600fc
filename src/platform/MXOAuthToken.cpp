/*
 * Holds a token's key and secret and reads them from a form-encoded answer through
 * MXOAuthRequest::formPairs(). When a field repeats, its last value wins.
 */
#include "MXOAuthToken.h"

#include "MXOAuthRequest.h"

MXOAuthToken::MXOAuthToken(const QString &key, const QString &secret)
    : m_key(key)
    , m_secret(secret)
{
}

MXOAuthToken MXOAuthToken::fromFormEncoded(const QString &text)
{
    MXOAuthToken token;
    for (const auto &[name, value] : MXOAuthRequest::formPairs(text.toUtf8())) {
        if (name == QLatin1String("oauth_token"))
            token.m_key = value;
        else if (name == QLatin1String("oauth_token_secret"))
            token.m_secret = value;
    }
    return token;
}
