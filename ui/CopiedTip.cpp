/*
 * Shows "已复制" in a framed label with tool tip colours at a given screen point, and hides it again
 * after a single-shot timer runs out.
 */
#include "ui/CopiedTip.h"

namespace {

constexpr int ShownFor = 1500; // ms

} // namespace

CopiedTip::CopiedTip(QWidget *owner) : QLabel(QString::fromUtf8("已复制"), owner, Qt::ToolTip)
{
    setObjectName(QStringLiteral("已复制提示"));
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    m_hide.setSingleShot(true);
    m_hide.setInterval(ShownFor);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void CopiedTip::showAt(QPoint globalPos)
{
    adjustSize();
    move(globalPos);
    show();
    raise();
    // Starting a running timer restarts it, so a second copy keeps the tip up for the full 1500 ms
    // after the latest call.
    m_hide.start();
}
