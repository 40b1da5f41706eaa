/*
 * Keeps one process-wide table from a name to its view and factory, and builds elements from it.
 * Registration calls fill the table; instantiate() looks a name up, runs its factory and checks
 * the result before handing it out. The table has no lock, so callers must not use it from several
 * threads at once.
 */
#include "platform/ui/UiResources.h"

#include <QHash>

namespace pavonex::ui {

namespace {

struct Resource
{
    QUrl view;
    UiResources::Factory factory;
};

QHash<QString, Resource> &registry()
{
    // Built on first use, so registration works even from another file's static initialisers.
    static QHash<QString, Resource> resources;
    return resources;
}

} // namespace

void UiResources::add(const QString &name, const QUrl &view, Factory factory)
{
    registry().insert(name, Resource{view, std::move(factory)});
}

bool UiResources::addIfAbsent(const QString &name, const QUrl &view, Factory factory)
{
    if (registry().contains(name))
        return false;
    add(name, view, std::move(factory));
    return true;
}

void UiResources::remove(const QString &name)
{
    registry().remove(name);
}

bool UiResources::contains(const QString &name)
{
    return registry().contains(name);
}

QUrl UiResources::viewOf(const QString &name)
{
    // An unknown name yields a default Resource, hence an empty URL and no error.
    return registry().value(name).view;
}

QUrl UiResources::viewIn(const QString &folder, const QString &name)
{
    return QUrl(QStringLiteral("qrc:/Pavonex/%1/%2.qml").arg(folder, name));
}

UiElement *UiResources::instantiate(const QString &name, UiElement *parent)
{
    const auto found = registry().constFind(name);
    if (found == registry().constEnd() || !found->factory) {
        qCCritical(lcUi) << "no interface resource named" << name;
        return nullptr;
    }
    // Copied: a factory may register resources itself.
    const Resource resource = *found;
    UiElement *element = resource.factory(parent);
    if (!element)
        return nullptr;
    // An element under another parent is destroyed here, so a failed call hands the caller nothing
    // to clean up.
    if (element->parentElement() != parent) {
        qCCritical(lcUi) << "interface resource" << name << "was not made under the given parent";
        element->destroy();
        return nullptr;
    }
    // A name the factory has set itself is kept.
    if (element->objectName().isEmpty())
        element->setObjectName(name);
    element->markAsResource(name, resource.view);
    return element;
}

} // namespace pavonex::ui
