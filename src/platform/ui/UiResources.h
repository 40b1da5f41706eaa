#pragma once

// The named interface resources: for each name ("Toast", "DialogPopup", "HomeScene", ...) a
// factory that builds the controller element, and the QML view that shows it. Screens and popups
// are made by name through here, so the code that shows one need not know its type.
//
// Registration is explicit (static libraries drop unreferenced registrars): each subsystem has a
// function that adds its resources, which the app and the tests call. A later registration of a
// name replaces the earlier one, except through addIfAbsent (for stand-ins).

#include "platform/ui/UiElement.h"

#include <functional>

namespace pavonex::ui {

class UiResources
{
public:
    using Factory = std::function<UiElement *(UiElement *parent)>;

    static void add(const QString &name, const QUrl &view, Factory factory);
    static bool addIfAbsent(const QString &name, const QUrl &view, Factory factory);
    template <typename Element>
    static void add(const QString &name, const QUrl &view)
    {
        add(name, view, [](UiElement *parent) -> UiElement * { return new Element(parent); });
    }
    static void remove(const QString &name);
    static bool contains(const QString &name);
    static QUrl viewOf(const QString &name);

    // The view of a resource kept next to its code: qrc:/Pavonex/<folder>/<name>.qml, folder
    // relative to src/ (for example "services/popups").
    static QUrl viewIn(const QString &folder, const QString &name);

    // A fresh instance of the resource as the last child of parent (listed in the parent's
    // popups), named after the resource; null, with an error logged, for an unknown name.
    static UiElement *instantiate(const QString &name, UiElement *parent);
    // The same, typed; null (nothing left behind) when the resource is of another type.
    template <typename Element>
    static Element *instantiate(const QString &name, UiElement *parent)
    {
        UiElement *made = instantiate(name, parent);
        if (auto *typed = qobject_cast<Element *>(made))
            return typed;
        if (made) {
            qCCritical(lcUi) << "interface resource" << name << "is not a"
                             << Element::staticMetaObject.className();
            made->destroy();
        }
        return nullptr;
    }
};

} // namespace pavonex::ui
