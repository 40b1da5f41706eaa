#pragma once

// Puts remote pictures (the lobby's news banners) into picture elements: from memory when the
// address was loaded before in this run, else from the cache file in the data folder, else from
// the network, after which the file stays for later runs. Requests are served strictly one after
// another from a queue; an address asked for twice is fetched once.
//
// Cache files live in <data folder>/images/, named by the SHA-1 of the address (40 lower-case hex
// digits, no extension); they are never refreshed. A download is written to the cache only when it
// is complete, within the size limit and decodes as a picture: it goes to a temporary file first,
// which is renamed into place (QSaveFile), so a failed, cut-short or non-picture answer never
// leaves a broken file that would stick for the life of the install. A cache file that does not
// decode (written by something else) is removed and fetched again once.
//
// The picture an element is given is the cache file's local address; the view's image loading
// keeps the decoded picture in memory for the run.
//
// Everything runs on the UI thread; downloads report back between frames.

#include "platform/ui/Elements.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace pavonex::imagecache {

class ImageManager : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString dataFolder;                       // empty: the program's app data folder
        QNetworkAccessManager *network = nullptr; // null: one of its own
        qint64 maxBytes = 4 * 1024 * 1024;        // a larger answer is cut off and dropped
    };

    ImageManager();
    explicit ImageManager(Options options);
    ~ImageManager() override;

    // The live manager; made with the default options on first use.
    static ImageManager &instance();
    // Installs manager as the live one (tests); null goes back to the default.
    static void setInstance(ImageManager *manager);

    static QString Hash(const QString &input);

    void ShowImage(ui::ImageElement *img, const QString &url);

    QString cacheFolder() const;
    QString cachePath(const QString &url) const;
    // Whether no entry waits or runs.
    bool idle() const { return !processing_ && entries_.isEmpty(); }
    int downloads() const { return downloads_; }

signals:
    // Every entry's end, shown or not (tests wait for it).
    void entryDone(const QString &url, bool shown);

private:
    struct Entry
    {
        QString url;
        QPointer<ui::ImageElement> image;
        QString path;
    };

    void Process();
    void Load(const Entry &entry, bool afterDownload);
    void Download(const Entry &entry);
    void finish(const Entry &entry, const QString &picture);

    Options options_;
    QNetworkAccessManager *network_;
    QQueue<Entry> entries_;
    QHash<QString, QString> caches_; // address -> the verified local picture
    bool processing_ = false;
    int downloads_ = 0;
};

} // namespace pavonex::imagecache
