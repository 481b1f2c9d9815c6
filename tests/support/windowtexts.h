#pragma once

// What a user reads in a window: every title, caption, tooltip, placeholder, combo box item,
// table header and menu entry of a widget and its children, for the translation checks.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

namespace testsupport {

// Each text with where it was found ("QLabel coverageReachPixels").
inline QList<QPair<QString, QString>> visibleTexts(QWidget *root)
{
    QList<QPair<QString, QString>> texts;
    const auto add = [&texts](const QObject *o, const QString &text) {
        texts.append({o->metaObject()->className() + QStringLiteral(" ") + o->objectName(), text});
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (w->isWindow())
            add(w, w->windowTitle());
        add(w, w->toolTip());
        if (auto *l = qobject_cast<QLabel *>(w))
            add(w, l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(w, b->text());
        if (auto *e = qobject_cast<QLineEdit *>(w))
            add(w, e->placeholderText());
        if (auto *g = qobject_cast<QGroupBox *>(w))
            add(w, g->title());
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(w, c->itemText(i));
        }
        if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
            for (int i = 0; i < v->model()->columnCount(); ++i)
                add(w, v->model()->headerData(i, Qt::Horizontal).toString());
        }
        for (const QAction *a : w->actions()) {
            add(a, a->text());
            add(a, a->toolTip() == QString(a->text()).remove(u'&') ? QString() : a->toolTip());
        }
    }
    return texts;
}

} // namespace testsupport
