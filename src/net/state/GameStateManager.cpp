/*
 * Keeps the ids of read inbox messages in memory and mirrors them as comma-joined text in the
 * preference store, which is consulted for them only while the copy in memory is empty.
 */
#include "net/state/GameStateManager.h"

#include "net/state/Constant.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"

namespace pavonex::net {

GameStateManager::GameStateManager(platform::PreferenceStore *store) : store_(store) {}

GameStateManager &GameStateManager::Instance()
{
    static GameStateManager instance;
    return instance;
}

platform::PreferenceStore &GameStateManager::store() const
{
    // Resolved at each call, so building the manager does not yet touch the program's store.
    return store_ ? *store_ : platform::PreferenceStore::instance();
}

QStringList GameStateManager::ListIdAlreadyRead()
{
    if (!listIdAlreadyRead_.isEmpty())
        return listIdAlreadyRead_;
    listIdAlreadyRead_.clear();
    const QString stored = store().GetString(Constant::MESSAGE_READ);
    // Splitting an empty text would give a list holding one empty id, since empty parts are kept;
    // "3,7" gives two ids.
    if (!stored.isEmpty())
        listIdAlreadyRead_ = stored.split(QLatin1Char(','), Qt::KeepEmptyParts);
    return listIdAlreadyRead_;
}

void GameStateManager::SetListIdAlreadyRead(const QStringList &ids)
{
    qCCritical(platform::lcNet).noquote() << "Set ListIdAlreadyRead";
    listIdAlreadyRead_ = ids;
    store().SetString(Constant::MESSAGE_READ, ids.join(QLatin1Char(',')));
}

} // namespace pavonex::net
