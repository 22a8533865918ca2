// A full disk is ordinary: a file the program rewrites (the settings, the snipes' held writes)
// is written whole or not at all, and a save that could not be made says so.
#include "FullDisk.h"
#include "engine/DeferredWrites.h"
#include "platform/FileModes.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(FullDisk::Kind)

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What the folder holds besides the filler: no temporary may be left behind.
QStringList names(const QString &folder)
{
    QStringList out = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    out.removeAll(QStringLiteral(".filler"));
    return out;
}

void setMany(SettingsStore &store, const QString &value)
{
    for (int i = 0; i < 12; ++i)
        store.set(QStringLiteral("user ann"), QStringLiteral("colColumn %1").arg(i), value);
    store.set(QStringLiteral("appsettings"), QStringLiteral("closewarn"), QStringLiteral("terces"));
}
} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_disk;
    QString m_unavailable;
    int m_disks = 0;

    // The folder the files live in, on the chosen full disk; skips the row when it cannot be.
    std::unique_ptr<FullDisk> disk(FullDisk::Kind kind)
    {
        m_disk = m_dir.filePath(QStringLiteral("disk%1").arg(++m_disks));
        if (!QDir().mkpath(m_disk))
            return nullptr;
        auto full = std::make_unique<FullDisk>(kind);
        m_unavailable = full->prepare(m_disk);
        if (!m_unavailable.isEmpty())
            return nullptr;
        return full;
    }

    static void kinds(const char *what)
    {
        QTest::addColumn<FullDisk::Kind>("kind");
        QTest::newRow(qPrintable(QStringLiteral("%1 on a full tmpfs").arg(QLatin1String(what))))
            << FullDisk::Kind::Tmpfs;
        QTest::newRow(qPrintable(QStringLiteral("%1 past a file-size limit").arg(QLatin1String(what))))
            << FullDisk::Kind::FileSizeLimit;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void settingsKeepTheirOldFile_data() { kinds("settings"); }
    void settingsKeepTheirOldFile()
    {
        QFETCH(FullDisk::Kind, kind);
        auto full = disk(kind);
        if (!full)
            QSKIP(qPrintable(m_unavailable));
        const QString path = QDir(m_disk).filePath(QStringLiteral("Zandrift 2.0.ini"));
        QByteArray before;
        {
            SettingsStore store(path);
            setMany(store, QStringLiteral("3"));
            QVERIFY(store.sync());
            before = readAll(path);
            QVERIFY(before.size() > 200);
        }
        SettingsStore store(path);
        setMany(store, QStringLiteral("a longer value than before"));
        QVERIFY(full->fill());
        const bool saved = store.sync();
        full->lift();
        QVERIFY(!saved);
        QCOMPARE(readAll(path), before);
        QCOMPARE(file_modes::permissions(path), 0600);
        QCOMPARE(names(m_disk), QStringList{QStringLiteral("Zandrift 2.0.ini")});
        // What could not be written is not taken for stored.
        QCOMPARE(store.get(QStringLiteral("user ann"), QStringLiteral("colColumn 1")), QStringLiteral("3"));
        // With room again, the next save is judged on its own.
        store.set(QStringLiteral("user ann"), QStringLiteral("colColumn 1"), QStringLiteral("4"));
        QVERIFY(store.sync());
        QCOMPARE(SettingsStore(path).get(QStringLiteral("user ann"), QStringLiteral("colColumn 1")),
                 QStringLiteral("4"));
    }

    void heldWritesKeepTheirOldFile_data() { kinds("held writes"); }
    void heldWritesKeepTheirOldFile()
    {
        QFETCH(FullDisk::Kind, kind);
        auto full = disk(kind);
        if (!full)
            QSKIP(qPrintable(m_unavailable));
        // What a run kept: a log row and a status change of two snipes.
        const QString seed = m_dir.filePath(QStringLiteral("seed.json"));
        {
            QFile f(seed);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"writes":[
                {"auction":7,"user":1,"at":"2026-12-10T09:05:03.000","message":"Final bid sent"},
                {"auction":7,"user":1,"at":"2026-12-10T09:05:04.000","columns":{"AUC_Status":4}},
                {"auction":9,"user":1,"at":"2026-12-10T09:06:00.000","message":"Preparatory bid sent"}],
                "finalPostsSent":[7]})");
        }
        DeferredWrites writes;
        QMap<qint32, PostedBid> sent;
        QVERIFY(writes.loadHeld(seed, sent));
        QCOMPARE(writes.held(), 3);
        const QString path = QDir(m_disk).filePath(QStringLiteral("auction-held.json"));
        QVERIFY(writes.saveHeld(path, sent));
        const QByteArray before = readAll(path);
        QVERIFY(before.contains("Final bid sent"));

        QVERIFY(full->fill());
        sent.insert(9, PostedBid{25.0, 1});
        const bool kept = writes.saveHeld(path, sent);
        full->lift();
        QVERIFY(!kept);
        QCOMPARE(readAll(path), before);
        QCOMPARE(file_modes::permissions(path), 0600);
        QCOMPARE(names(m_disk), QStringList{QStringLiteral("auction-held.json")});
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "TestFullDisk.moc"
