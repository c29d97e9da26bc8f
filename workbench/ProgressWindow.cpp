#include "ProgressWindow.h"

#include "DownloadJob.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(const QString &itemName, QWidget *owner)
    : QDialog(owner), m_itemName(itemName)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowModality(Qt::WindowModal);

    // Wide enough for "1023.9 MiB of 1023.9 MiB" without changing size.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000.0 MiB of 0000.0 MiB"));
    // A name may be as long as the dropped text was: shown shortened, so the
    // window keeps its size and nothing lays out the whole of it.
    const QString shown = fontMetrics().elidedText(itemName, Qt::ElideMiddle, width);
    setWindowTitle(shown);
    auto *layout = new QVBoxLayout(this);
    m_name = new QLabel(shown, this);
    // The name is outside text: shown as it stands, never as markup.
    m_name->setTextFormat(Qt::PlainText);
    m_transferred = new QLabel(this);
    m_rate = new QLabel(this);
    for (QLabel *label : {m_name, m_transferred, m_rate})
        layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(width + 40);
    setProgress({}, 0);
}

void ProgressWindow::setProgress(const TransferProgress &progress, qint64 elapsedMs)
{
    m_transferred->setText(TransferredText(progress));
    m_rate->setText(RateText(progress.bytesDone, elapsedMs));
}

QString ProgressWindow::shownName() const
{
    return m_name->text();
}

QString ProgressWindow::transferredText() const
{
    return m_transferred->text();
}

QString ProgressWindow::rateText() const
{
    return m_rate->text();
}
