/*
 * Passes each registry call on to the winsys function of the same name, with the arguments
 * unchanged. It keeps no state and checks nothing itself, so the defaults and the handling of
 * failures described in the header are decided in winsys.
 */
#include "core/AccessRegistry.h"

namespace AccessRegistry {

int32_t ReadRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t defaultValue) {
    // The winsys:: prefix is needed here and below: unqualified, the name would also find this
    // namespace's own function, which would then call itself.
    return winsys::ReadRegistryLong(root, key, valueName, defaultValue);
}

QString ReadRegistryString(HKEY root, const QString& key, const QString& valueName,
                           const QString& defaultValue) {
    return winsys::ReadRegistryString(root, key, valueName, defaultValue);
}

QVariant ReadRegistryBinary(HKEY root, const QString& key, const QString& valueName,
                            const QVariant& defaultValue) {
    // The default goes through untouched; winsys does the choosing between it and the number 0.
    return winsys::ReadRegistryBinary(root, key, valueName, defaultValue);
}

void WriteRegistryString(HKEY root, const QString& key, const QString& valueName, const QString& text) {
    winsys::WriteRegistryString(root, key, valueName, text);
}

void WriteRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t number) {
    winsys::WriteRegistryLong(root, key, valueName, number);
}

void WriteRegistryBinary(HKEY root, const QString& key, const QString& valueName, const QByteArray& bytes) {
    winsys::WriteRegistryBinary(root, key, valueName, bytes);
}

void CreateRegistryKey(HKEY root, const QString& key) {
    winsys::CreateRegistryKey(root, key);
}

void DeleteRegistryKey(HKEY root, const QString& key) {
    winsys::DeleteRegistryKey(root, key);
}

void DeleteRegistryValue(HKEY root, const QString& key, const QString& valueName) {
    winsys::DeleteRegistryValue(root, key, valueName);
}

} // namespace AccessRegistry
