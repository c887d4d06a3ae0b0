#include "ui/qt/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <mutex>

namespace fenwix::ui {
namespace {

// Qt Quick's attached Accessible object: a child of its item, with its role,
// name, description and flags as properties and the actions as signals.
QObject* accessible_attached(const QObject* item) {
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            return child;
        }
    }
    return nullptr;
}

// A control of ours is an accessible item that can be clicked or toggled: the
// buttons declare clicked(), the check box rows toggled(). A meter (the
// progress bar) declares its value and range, which Qt Quick 6.4 serves only
// for sliders and the like. The role cannot decide it: the interface is asked
// for while the attached object is being made, before QML has set its role.
bool is_control(const QQuickItem* item) {
    const QMetaObject* meta = item->metaObject();
    return meta->indexOfSignal("clicked()") >= 0 || meta->indexOfSignal("toggled()") >= 0;
}

bool is_meter(const QQuickItem* item) {
    const QMetaObject* meta = item->metaObject();
    return meta->indexOfProperty("value") >= 0 && meta->indexOfProperty("minimumValue") >= 0 &&
           meta->indexOfProperty("maximumValue") >= 0;
}

class ControlAccessible final : public QAccessibleObject,
                                public QAccessibleActionInterface,
                                public QAccessibleValueInterface {
public:
    ControlAccessible(QQuickItem* item, QObject* attached) : QAccessibleObject(item), attached_(attached) {
        // A screen reader that shows the state learns of the change at once.
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    bool isValid() const override { return QAccessibleObject::isValid() && !attached_.isNull(); }
    QWindow* window() const override { return item()->window(); }

    QRect rect() const override {
        const QQuickItem* it = item();
        if (it->window() == nullptr) {
            return {};
        }
        const QPointF top_left = it->mapToGlobal(QPointF(0, 0));
        return QRectF(top_left, QSizeF(it->width(), it->height())).toAlignedRect();
    }

    // The nearest accessible item above, or the window once the top is reached,
    // which is where Qt Quick's own interfaces list this control as a child.
    QAccessibleInterface* parent() const override {
        QQuickWindow* window = item()->window();
        for (QQuickItem* above = item()->parentItem(); above != nullptr; above = above->parentItem()) {
            if (window != nullptr && above == window->contentItem()) {
                return QAccessible::queryAccessibleInterface(window);
            }
            if (accessible_attached(above) != nullptr) {
                return QAccessible::queryAccessibleInterface(above);
            }
        }
        return nullptr;
    }
    // A control is read as a whole: its label is its name.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override {
        return attached_ ? static_cast<QAccessible::Role>(attached_->property("role").toInt()) : QAccessible::NoRole;
    }

    QString text(QAccessible::Text kind) const override {
        if (!attached_) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name:
            return attached_->property("name").toString();
        case QAccessible::Description:
            return attached_->property("description").toString();
        default:
            return {};
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const QQuickItem* it = item();
        state.disabled = !it->isEnabled();
        state.invisible = !it->isVisible() || qFuzzyIsNull(it->opacity()) || it->window() == nullptr ||
                          !it->window()->isVisible();
        state.focusable = it->activeFocusOnTab();
        state.focused = it->hasActiveFocus();
        if (role() == QAccessible::CheckBox) {
            state.checkable = true;
            state.checked = attached_ && attached_->property("checked").toBool();
        }
        state.defaultButton = attached_ && attached_->property("defaultButton").toBool();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        if (type == QAccessible::ValueInterface && is_meter(item())) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return nullptr;
    }

    // A meter is read, never set.
    QVariant currentValue() const override { return item()->property("value"); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return item()->property("maximumValue"); }
    QVariant minimumValue() const override { return item()->property("minimumValue"); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override {
        QStringList names;
        if (!is_control(item())) {
            return names;
        }
        if (role() == QAccessible::CheckBox) {
            names << toggleAction();
        }
        names << pressAction();
        if (item()->activeFocusOnTab()) {
            names << setFocusAction();
        }
        return names;
    }

    // What a click does, and nothing while the control is disabled, as a
    // click on it does nothing.
    void doAction(const QString& name) override {
        if (!attached_ || !item()->isEnabled() || !is_control(item())) {
            return;
        }
        if (name == setFocusAction()) {
            item()->forceActiveFocus(Qt::OtherFocusReason);
        } else if (name == pressAction()) {
            QMetaObject::invokeMethod(attached_, "pressAction");
        } else if (name == toggleAction() && role() == QAccessible::CheckBox) {
            QMetaObject::invokeMethod(attached_, "toggleAction");
        }
    }

    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() || name == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

private:
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QPointer<QObject> attached_;
};

QAccessibleInterface* control_factory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr || !(is_control(item) || is_meter(item))) {
        return nullptr;
    }
    QObject* attached = accessible_attached(item);
    return attached != nullptr ? new ControlAccessible(item, attached) : nullptr;
}

}  // namespace

void install_accessible_controls() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&control_factory); });
}

}  // namespace fenwix::ui
