#include "ProgressWindow.h"

#include "DownloadJob.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(const QString &itemName, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(itemName);
    setWindowModality(Qt::WindowModal);

    auto *layout = new QVBoxLayout(this);
    m_name = new QLabel(itemName, this);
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
    // Wide enough for "1023.9 MiB of 1023.9 MiB" without changing size.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000.0 MiB of 0000.0 MiB")) +
                    40);
    setProgress({}, 0);
}

void ProgressWindow::setProgress(const TransferProgress &progress, qint64 elapsedMs)
{
    m_transferred->setText(TransferredText(progress));
    m_rate->setText(RateText(progress.bytesDone, elapsedMs));
}

QString ProgressWindow::itemName() const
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
