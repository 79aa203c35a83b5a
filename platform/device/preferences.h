#pragma once
// The application's string key-value store. Thread-safe.
#include <QSettings>
#include <QString>

#include <memory>
#include <mutex>

namespace quorvel::platform {

class Preferences {
public:
    // A store in the given INI file; tests use a temporary one.
    explicit Preferences(const QString& filePath);

    // The application's own store (Qt's per-user settings location).
    static Preferences& Default();

    bool ContainsKey(const QString& key) const;
    QString Get(const QString& key, const QString& defaultValue) const;
    void Set(const QString& key, const QString& value);
    void Remove(const QString& key);

private:
    Preferences();

    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace quorvel::platform
