/*
 * Keeps a centred, placeholder-coloured label over the view's viewport, refitted to the viewport
 * on each resize, and shows it only while the model has zero rows. Row inserts and removals,
 * resets and layout changes all rerun follow.
 */
#include "ui/EmptyGridHint.h"

#include <QAbstractItemView>
#include <QEvent>

EmptyGridHint::EmptyGridHint(QAbstractItemView *view, const QString &text)
    : QLabel(text, view->viewport()), m_view(view)
{
    setObjectName(QStringLiteral("空表提示"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::PlaceholderText);
    QAbstractItemModel *model = view->model();
    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, changed, this, &EmptyGridHint::follow);
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyGridHint::follow);
    connect(model, &QAbstractItemModel::layoutChanged, this, &EmptyGridHint::follow);
    // Viewport resizes reach eventFilter, which refits the label; the view's own signals report no
    // size change.
    view->viewport()->installEventFilter(this);
    // Sets the first size and visibility, since no model signal fires for rows already present.
    follow();
}

bool EmptyGridHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Never consumes the event, so the viewport still handles its own resize.
    return false;
}

void EmptyGridHint::follow()
{
    setGeometry(parentWidget()->rect());
    setVisible(m_view->model()->rowCount() == 0);
}
