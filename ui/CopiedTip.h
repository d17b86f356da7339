#pragma once

#include <QLabel>
#include <QTimer>

// "已复制" for a moment beside what was copied, in the look of a tool tip: a copy shows nothing
// else, and the window's fixed layout has no room for a message.
class CopiedTip : public QLabel
{
    Q_OBJECT

public:
    explicit CopiedTip(QWidget *owner);

    // Shows the tip with its top left corner at `globalPos` and hides it again shortly after.
    void showAt(QPoint globalPos);

private:
    QTimer m_hide;
};
