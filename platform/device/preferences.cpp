#include "platform/device/preferences.h"

#include <QCoreApplication>

#include <stdexcept>

namespace quorvel::platform {

namespace {
// A write that did not reach the disk must not pass for a saved value.
void ThrowOnFailure(const QSettings& settings) {
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("The preferences file " + settings.fileName().toStdString() +
                                 " could not be written.");
}
}  // namespace

Preferences::Preferences(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

// Qt refuses every read and write of its per-user store while the
// organisation name is unset; the application has none, so its own name
// stands in (the file is then <config>/Quorvel/Quorvel.conf).
Preferences::Preferences()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QCoreApplication::organizationName().isEmpty()
                                                ? QCoreApplication::applicationName()
                                                : QCoreApplication::organizationName(),
                                            QCoreApplication::applicationName())) {}

Preferences& Preferences::Default() {
    static Preferences store;
    return store;
}

bool Preferences::ContainsKey(const QString& key) const {
    std::scoped_lock lock(mutex_);
    return settings_->contains(key);
}

QString Preferences::Get(const QString& key, const QString& defaultValue) const {
    std::scoped_lock lock(mutex_);
    return settings_->value(key, defaultValue).toString();
}

void Preferences::Set(const QString& key, const QString& value) {
    std::scoped_lock lock(mutex_);
    settings_->setValue(key, value);
    settings_->sync();
    ThrowOnFailure(*settings_);
}

void Preferences::Remove(const QString& key) {
    std::scoped_lock lock(mutex_);
    settings_->remove(key);
    settings_->sync();
    ThrowOnFailure(*settings_);
}

}  // namespace quorvel::platform
