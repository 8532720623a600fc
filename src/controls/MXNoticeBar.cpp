#include "MXNoticeBar.h"

namespace {

// Dark text on a pale amber ground reads on light and dark themes alike.
const QString kStyle = QStringLiteral(
    "MXNoticeBar { background: #fff3cd; color: #5a4300; border-bottom: 1px solid #e0c463; padding: 6px 10px; }");

} // namespace

MXNoticeBar::MXNoticeBar(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleSheet(kStyle);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    hide();
}

void MXNoticeBar::setNotice(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
}
