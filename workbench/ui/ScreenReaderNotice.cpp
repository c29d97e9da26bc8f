#include "ScreenReaderNotice.h"

ScreenReaderNotice::ScreenReaderNotice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void ScreenReaderNotice::announce(const QString &text)
{
    // A notification is presented when it comes to show: hidden first, so
    // that the same text twice is heard twice.
    hide();
    setAccessibleName(text);
    show();
}
