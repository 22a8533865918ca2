#include "platform/SettingsStore.h"

#include "platform/FileModes.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
std::unique_ptr<SettingsStore> &globalStore()
{
    static std::unique_ptr<SettingsStore> store;
    return store;
}
// QSettings reads "/" and "\\" in names as group separators ("colCountry/Region" is one key).
QString encodeName(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('/'), QLatin1String("%2F"));
    out.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return out;
}

QString decodeName(const QString &name)
{
    QString out = name;
    out.replace(QLatin1String("%5C"), QLatin1String("\\"));
    out.replace(QLatin1String("%2F"), QLatin1String("/"));
    out.replace(QLatin1String("%25"), QLatin1String("%"));
    return out;
}
// Something (a FIFO, a folder, a link) stands at path, where a regular file may not.
bool standsThere(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString notAFile(const QString &path)
{
    return QStringLiteral("The settings file \"%1\" is not a regular file; settings changed now are kept only until "
                          "Zandrift ends.")
        .arg(QDir::toNativeSeparators(path));
}
} // namespace

SettingsStore::SettingsStore(const QString &iniPath) : m_path(iniPath)
{
    // QSettings never opens the file itself: it would read a FIFO at the file or at its lock
    // file for ever, write through a link, and call a file it could not write whole saved. It
    // only turns text into values and back, on private copies; the file is read here and
    // written whole or not at all.
    if (!writablePath(iniPath) && standsThere(iniPath)) {
        m_refusal = notAFile(iniPath);
        return;
    }
    if (!QFileInfo::exists(iniPath))
        return;
    QFile file;
    QString why;
    std::optional<Values> values;
    if (openRegularFile(file, iniPath, &why)) {
        values = parse(file.readAll());
        if (!values)
            why = QStringLiteral("no room for a private copy");
    }
    // A file that cannot be read would be replaced by the values of this run alone.
    if (!values) {
        m_refusal = QStringLiteral("The settings file \"%1\" cannot be read (%2); settings changed now are kept "
                                   "only until Zandrift ends.")
                        .arg(QDir::toNativeSeparators(iniPath), why);
        return;
    }
    m_values = *values;
    m_stored = m_values;
}

SettingsStore::~SettingsStore()
{
    // Not once the program is past its end (the global store): QSettings' own globals may be
    // gone by then. Every change is saved where it is made.
    if (QCoreApplication::instance())
        static_cast<void>(sync());
}

QString SettingsStore::copyPath()
{
    // A new name each time: QSettings keeps a file's values for the next object on the same name.
    return m_copyDir.isValid() ? m_copyDir.filePath(QStringLiteral("copy%1.ini").arg(++m_copies)) : QString();
}

std::optional<SettingsStore::Values> SettingsStore::parse(const QByteArray &content)
{
    const QString copy = copyPath();
    // It holds the dial-up password as the file does.
    if (copy.isEmpty() || !file_modes::createOwnerOnly(copy))
        return std::nullopt;
    QFile file(copy);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
    file.close();
    Values values;
    if (written) {
        const QSettings ini(copy, QSettings::IniFormat);
        for (const QString &name : ini.allKeys()) {
            const qsizetype slash = name.indexOf(QLatin1Char('/'));
            if (slash > 0)
                values[decodeName(name.left(slash))].insert(decodeName(name.mid(slash + 1)),
                                                            ini.value(name).toString());
        }
    }
    QFile::remove(copy);
    if (!written)
        return std::nullopt;
    return values;
}

std::optional<QByteArray> SettingsStore::format(const Values &values)
{
    const QString copy = copyPath();
    if (copy.isEmpty() || !file_modes::createOwnerOnly(copy))
        return std::nullopt;
    bool written = false;
    {
        QSettings ini(copy, QSettings::IniFormat);
        for (auto section = values.cbegin(); section != values.cend(); ++section) {
            for (auto key = section->cbegin(); key != section->cend(); ++key)
                ini.setValue(encodeName(section.key()) + QLatin1Char('/') + encodeName(key.key()), key.value());
        }
        ini.sync();
        written = ini.status() == QSettings::NoError;
    }
    std::optional<QByteArray> content;
    QFile file(copy);
    if (written && file.open(QIODevice::ReadOnly))
        content = file.readAll();
    file.close();
    QFile::remove(copy);
    return content;
}

QString SettingsStore::actualKey(const QString &section, const QString &key) const
{
    const auto found = m_values.constFind(section);
    if (found == m_values.cend())
        return {};
    for (auto k = found->cbegin(); k != found->cend(); ++k) {
        if (k.key().compare(key, Qt::CaseInsensitive) == 0)
            return k.key();
    }
    return {};
}

QString SettingsStore::get(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QString k = actualKey(section, key);
    if (k.isEmpty())
        return defaultValue;
    return m_values.value(section).value(k, defaultValue);
}

void SettingsStore::set(const QString &section, const QString &key, const QString &value)
{
    QString k = actualKey(section, key);
    if (k.isEmpty())
        k = key;
    m_values[section].insert(k, value);
}

void SettingsStore::deleteSection(const QString &section)
{
    m_values.remove(section);
}

bool SettingsStore::hasSection(const QString &section) const
{
    return m_values.contains(section);
}

bool SettingsStore::sync()
{
    if (m_refusal.isEmpty() && !writablePath(m_path) && standsThere(m_path))
        m_refusal = notAFile(m_path);
    if (!m_refusal.isEmpty())
        return false;
    if (m_values == m_stored)
        return true;
    const std::optional<QByteArray> content = format(m_values);
    // The first save makes the file's folder (under the user's configuration folder).
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (content && writeFileWhole(m_path, *content, NewFileAccess::OwnerOnly)) {
        m_stored = m_values;
        return true;
    }
    // What could not be written is not taken for stored; a later write is judged on its own.
    m_values = m_stored;
    return false;
}

QString SettingsStore::fileName() const
{
    return m_path;
}

QString SettingsStore::defaultPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir(base).filePath(QStringLiteral("Zandrift/") + QLatin1String(kAppName) + QStringLiteral(".ini"));
}

SettingsStore &SettingsStore::instance()
{
    auto &store = globalStore();
    if (!store)
        store = std::make_unique<SettingsStore>(defaultPath());
    return *store;
}

void SettingsStore::redirect(const QString &iniPath)
{
    globalStore() = std::make_unique<SettingsStore>(iniPath);
}
