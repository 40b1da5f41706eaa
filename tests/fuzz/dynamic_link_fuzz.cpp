// The first dynamic link of an installation, as the client reads it from any text a link may
// carry (command line, a second launch, a phone's link service).
//
// Properties: the query splits into pairs whose keys and values hold neither '&' nor '='; what is
// stored is the value of the last pair of its key, without control characters and at most
// kMaxLinkValueLength long; a link longer than kMaxLinkLength stores nothing; only app links are
// delivered by the link service.

#include "FuzzSupport.h"

#include "account/tracking/Tracking.h"
#include "platform/device/Device.h"
#include "platform/links/DynamicLinks.h"
#include "platform/prefs/PreferenceStore.h"

#include <QTemporaryDir>

using namespace pavonex;

namespace {

bool printable(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    static QTemporaryDir folder;
    static platform::PreferenceStore store(platform::PreferenceStore::Options{folder.path(), false});
    const QString link = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const std::vector<account::LinkPair> pairs = account::splitLinkQuery(link);
    for (const account::LinkPair &pair : pairs) {
        FUZZ_CHECK(!pair.key.contains(u'&') && !pair.key.contains(u'='));
        FUZZ_CHECK(!pair.value.contains(u'&') && !pair.value.contains(u'='));
    }

    store.DeleteAll();
    account::OnDynamicLink(store, platform::PlatformKind::Android, link);
    FUZZ_CHECK(store.GetInt(account::kFirstRunLinkKey) == 1);
    const std::pair<const char *, QString> keys[] = {{"utm_campaign", account::kLinkCampaignKey},
                                                     {"utm_source", account::kLinkSourceKey},
                                                     {"partner", account::kLinkPartnerKey}};
    for (const auto &[queryKey, storeKey] : keys) {
        std::optional<QString> last;
        for (const account::LinkPair &pair : pairs)
            if (pair.key == QLatin1String(queryKey))
                last = pair.value;
        FUZZ_CHECK(store.HasKey(storeKey) == last.has_value());
        if (!last)
            continue;
        const QString stored = store.GetString(storeKey);
        FUZZ_CHECK(stored.size() <= account::kMaxLinkValueLength);
        FUZZ_CHECK(printable(stored));
        // Nothing but dropped characters and the cut separate it from the value in the link.
        QString kept;
        for (const QChar c : *last)
            if (printable(QString(c)))
                kept.append(c);
        FUZZ_CHECK(stored == kept.left(account::kMaxLinkValueLength));
    }
    if (link.size() > account::kMaxLinkLength)
        FUZZ_CHECK(pairs.empty());

    platform::DynamicLinks &service = platform::DynamicLinks::instance();
    bool delivered = false;
    service.setHandler([&delivered](const QString &) { delivered = true; });
    service.deliver(link);
    service.setHandler({});
    FUZZ_CHECK(!delivered || platform::DynamicLinks::isAppLink(link));
    return 0;
}
