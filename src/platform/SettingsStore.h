#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// Named text values under the application name, a section and a key, kept in one INI file
// per system user. Keys are found without regard to case; a write replaces the value under
// whatever spelling the key already has.
class SettingsStore
{
public:
    static constexpr const char *kAppName = "Zandrift 2.0";

    explicit SettingsStore(const QString &iniPath);
    ~SettingsStore();

    QString get(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    void set(const QString &section, const QString &key, const QString &value);
    void deleteSection(const QString &section);
    bool hasSection(const QString &section) const;
    // Writes pending changes to the file, whole (owner-only); false when it could not be written
    // whole, and the file then holds what it held before.
    [[nodiscard]] bool sync();
    QString fileName() const;
    // Why the store's file cannot be used (something other than a regular file stands at its
    // path, which is never opened then): values are kept for the run only. Empty when usable.
    QString refusal() const { return m_refusal; }

    // The store every part of the program uses. Its file is the standard per-user location
    // unless redirected first; tests redirect it into their own folder.
    static SettingsStore &instance();
    static void redirect(const QString &iniPath);
    static QString defaultPath();

private:
    // Section, then key in the spelling it was first given, then value.
    using Values = QMap<QString, QMap<QString, QString>>;
    QString actualKey(const QString &section, const QString &key) const;
    QString copyPath();
    // INI text to values and back, through QSettings on a private copy; nothing when the copy
    // cannot be written.
    std::optional<Values> parse(const QByteArray &content);
    std::optional<QByteArray> format(const Values &values);

    QTemporaryDir m_copyDir;
    QString m_path;
    QString m_refusal;
    Values m_values;
    Values m_stored; // what the file holds
    int m_copies = 0;
};
