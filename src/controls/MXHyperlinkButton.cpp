#include "MXHyperlinkButton.h"

#include "platform/MXPlainText.h"
#include "platform/MXWebAddress.h"

#include <QPainter>
#include <QUrl>

MXHyperlinkButton::MXHyperlinkButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &MXHyperlinkButton::open);
}

void MXHyperlinkButton::setTitle(const QString &title)
{
    setText(title);
    updateGeometry();
}

void MXHyperlinkButton::setURL(const QString &url)
{
    m_url = url;
    // The address is someone's profile field: shown as the text it is, and
    // as much of it as a field shows; the whole address is opened.
    setToolTip(MXPlainText::toolTip(MXPlainText::shownField(url)));
}

QSize MXHyperlinkButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 4, fontMetrics().height() + 2};
}

void MXHyperlinkButton::open()
{
    const QUrl url(m_url, QUrl::StrictMode);
    if (url.isValid())
        MXWebAddress::openInBrowser(url);
}

void MXHyperlinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(palette().color(QPalette::Link));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));
}
