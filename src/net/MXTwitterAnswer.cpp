#include "MXTwitterAnswer.h"

#include "MXTwitterEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>

namespace {

const QString kEmptyArrayText = QStringLiteral("[]");
// zlib: largest window, and 32 more to accept gzip as well as zlib headers.
constexpr int kInflateWindowBits = 15 + 32;
constexpr qsizetype kInflateChunk = 16384;

QJsonValue arrayField(const QJsonValue &answer, const QString &name)
{
    const QJsonValue field = answer.toObject().value(name);
    return field.isArray() ? field : QJsonValue(QJsonArray());
}

} // namespace

std::optional<QString> MXTwitterAnswer::utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray MXTwitterAnswer::inflated(const QByteArray &bytes, bool *tooLarge)
{
    *tooLarge = false;
    z_stream stream{};
    if (inflateInit2(&stream, kInflateWindowBits) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    QByteArray out;
    int result = Z_OK;
    // One byte past the limit tells a body of exactly the limit from a
    // larger one.
    while (result == Z_OK && out.size() <= kMaxUnpackedBytes) {
        const qsizetype before = out.size();
        const qsizetype chunk = std::min(kInflateChunk, kMaxUnpackedBytes + 1 - before);
        out.resize(before + chunk);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = uInt(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    if (out.size() > kMaxUnpackedBytes) {
        *tooLarge = true;
        return {};
    }
    return result == Z_STREAM_END ? out : QByteArray();
}

MXTwitterAnswer::Text MXTwitterAnswer::text(const QByteArray &body)
{
    if (auto text = utf8Text(body))
        return {*text};
    bool tooLarge = false;
    const QByteArray unpacked = inflated(body, &tooLarge);
    if (tooLarge)
        return {QString(), true};
    if (!unpacked.isEmpty()) {
        if (auto text = utf8Text(unpacked))
            return {*text};
    }
    return {};
}

QJsonValue MXTwitterAnswer::decoded(const QString &text, qint32 type)
{
    if (text == kEmptyArrayText)
        return QJsonArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    const QJsonValue answer = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    switch (type) {
    case MXTwitterEngine::Search:
    case MXTwitterEngine::UserMentionsSearch:
        return arrayField(answer, QStringLiteral("results"));
    case MXTwitterEngine::SubscribedLists:
    case MXTwitterEngine::OwnLists:
        return arrayField(answer, QStringLiteral("lists"));
    default:
        return answer;
    }
}
