/*
 * Replaces Qt's accessible interface for combo boxes with one that reports the current text as the
 * value. The name comes from the widget's accessible name or buddy label, with the current text as
 * the fallback. The factory is registered with QAccessible once per process. It answers only when
 * asked for the class name QComboBox with a widget object.
 */
#include "NamedComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace {
class ComboBoxInterface : public QAccessibleWidget
{
public:
    explicit ComboBoxInterface(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    // The name is the accessible name or the buddy label's caption; the current text only
    // when there is neither.
    QString text(QAccessible::Text t) const override
    {
        // Value is checked first, so the value is always the current text, whatever the name is.
        if (t == QAccessible::Value)
            return box()->currentText();
        const QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            return box()->currentText();
        return text;
    }

    // The list of choices, as for any combo box.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        // The popup list view is the only child; any other index has none.
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only the popup view is found, at index 0; a null or any other interface gives -1.
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::showMenuAction(),
                QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString &name) override
    {
        // Both listed actions open the popup; other action names do nothing.
        if (name == QAccessibleActionInterface::showMenuAction() ||
            name == QAccessibleActionInterface::pressAction())
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Returning null leaves the object to Qt's other factories and built-in interfaces.
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    return new ComboBoxInterface(static_cast<QComboBox *>(object));
}
} // namespace

void NamedComboBoxAccessible::install()
{
    // The function-local static runs the lambda on the first call only, so repeated install calls
    // register the factory once.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
