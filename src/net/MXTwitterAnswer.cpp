#include "MXTwitterAnswer.h"

#include "MXAnswerPage.h"
#include "MXTwitterEngine.h"
#include "platform/MXPlainText.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <zlib.h>

namespace {

const QString kEmptyArrayText = QStringLiteral("[]");
// A reason is a short sentence; more is not the service speaking.
constexpr qsizetype kMaxErrorTextLength = 200;
// zlib: largest window, and 32 more to accept gzip as well as zlib headers.
constexpr int kInflateWindowBits = 15 + 32;
constexpr qsizetype kInflateChunk = 16384;

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Hands the unpacked stream, piece by piece, to `take` until the stream
// ends, breaks, or `take` answers false. True when the stream ended whole.
template<typename Take>
bool inflateStream(const QByteArray &bytes, Take take)
{
    z_stream stream{};
    if (inflateInit2(&stream, kInflateWindowBits) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    char piece[kInflateChunk];
    int result = Z_OK;
    bool wanted = true;
    while (result == Z_OK && wanted) {
        stream.next_out = reinterpret_cast<Bytef *>(piece);
        stream.avail_out = uInt(sizeof piece);
        result = inflate(&stream, Z_NO_FLUSH);
        wanted = take(QByteArrayView(piece, qsizetype(sizeof piece - stream.avail_out)));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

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
    // A first pass only counts, so a body that unpacks past the bound costs
    // time but never the memory; one within it is unpacked into a buffer of
    // its exact size.
    qsizetype total = 0;
    const bool complete = inflateStream(bytes, [&total](QByteArrayView part) {
        total += part.size();
        return total <= kMaxUnpackedBytes;
    });
    *tooLarge = total > kMaxUnpackedBytes;
    if (*tooLarge || !complete)
        return {};
    QByteArray out;
    out.reserve(total);
    inflateStream(bytes, [&out](QByteArrayView part) {
        out.append(part);
        return true;
    });
    return out;
}

QByteArray MXTwitterAnswer::firstEntries(const QByteArray &json, qsizetype maximum, qsizetype *dropped)
{
    *dropped = 0;
    qsizetype i = 0;
    while (i < json.size() && isJsonBlank(json.at(i)))
        ++i;
    if (i == json.size() || json.at(i) != '[')
        return json;
    // The brackets and braces open at each point, the outermost first.
    QByteArray open;
    bool inString = false;
    qsizetype commas = 0;
    qsizetype cut = -1;
    for (; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            open.append(c == '[' ? ']' : '}');
        } else if (c == ']' || c == '}') {
            if (open.isEmpty() || open.back() != c)
                return json;
            open.chop(1);
            if (open.isEmpty())
                break;
        } else if (c == ',' && open.size() == 1 && ++commas == maximum) {
            cut = i;
        }
    }
    if (cut < 0 || !open.isEmpty())
        return json;
    // As many entries as commas between them, and one more.
    *dropped = commas + 1 - maximum;
    return json.left(cut) + ']';
}

// Every answer's text enters here, so direction controls leave it here:
// what is read from it later cannot turn a line around.
MXTwitterAnswer::Text MXTwitterAnswer::text(const QByteArray &body, qsizetype maximumEntries)
{
    QByteArray readable;
    if (body.isValidUtf8()) {
        readable = body;
    } else {
        bool tooLarge = false;
        readable = inflated(body, &tooLarge);
        if (tooLarge)
            return {QString(), true};
        if (readable.isEmpty() || !readable.isValidUtf8())
            return {};
    }
    // An empty body is text, if no answer.
    if (readable.isEmpty())
        return {QStringLiteral("")};
    qsizetype dropped = 0;
    if (maximumEntries > 0)
        readable = firstEntries(readable, maximumEntries, &dropped);
    const std::optional<QString> text = utf8Text(readable);
    if (!text)
        return {};
    return {MXPlainText::answerWithoutDirectionControls(*text), false, dropped};
}

QJsonValue MXTwitterAnswer::decoded(const QString &text, qint32 type, QString *whyNot)
{
    if (text == kEmptyArrayText)
        return QJsonArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        if (whyNot)
            *whyNot = MXAnswerPage::whyNotJson(text, error);
        return QJsonValue(QJsonValue::Undefined);
    }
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

// {"error": "Not authorized", "request": ...} in the old API,
// {"errors": [{"message": "Could not authenticate you", "code": 32}]} in the
// newer one; some proxies answer a line of plain text.
QString MXTwitterAnswer::errorText(const QByteArray &body)
{
    const std::optional<QString> text = utf8Text(body);
    if (!text)
        return QString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    QString reason;
    if (error.error != QJsonParseError::NoError) {
        // A page of markup says nothing a reader could match.
        if (!text->trimmed().startsWith(QLatin1Char('<')))
            reason = *text;
    } else {
        const QJsonObject answer = document.object();
        const QJsonValue single = answer.value(QLatin1String("error"));
        const QJsonValue list = answer.value(QLatin1String("errors"));
        if (single.isString())
            reason = single.toString();
        else if (list.isString())
            reason = list.toString();
        else
            reason = list.toArray().at(0).toObject().value(QLatin1String("message")).toString();
    }
    return MXPlainText::withoutDirectionControls(reason).simplified().left(kMaxErrorTextLength);
}
