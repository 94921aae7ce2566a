#pragma once
#include "platform/winsys/Registry.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

// Reading and writing registry values. No routine reports a failure: reads give the default,
// writes and deletions that cannot be made leave the registry as it was.
namespace AccessRegistry {

using winsys::HKEY;
inline constexpr HKEY HKEY_CLASSES_ROOT = winsys::HKEY_CLASSES_ROOT;
inline constexpr HKEY HKEY_CURRENT_USER = winsys::HKEY_CURRENT_USER;
inline constexpr HKEY HKEY_LOCAL_MACHINE = winsys::HKEY_LOCAL_MACHINE;

// A DWORD value; the default for a missing key or value or a value of another type.
int32_t ReadRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t defaultValue = 0);
// A string value up to its first NUL; the default otherwise.
QString ReadRegistryString(HKEY root, const QString& key, const QString& valueName,
                           const QString& defaultValue = {});
// A binary value as a QByteArray; otherwise the default when it is a byte array, else the number 0.
QVariant ReadRegistryBinary(HKEY root, const QString& key, const QString& valueName,
                            const QVariant& defaultValue = {});
// Each write creates the key when missing.
void WriteRegistryString(HKEY root, const QString& key, const QString& valueName, const QString& text);
void WriteRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t number);
void WriteRegistryBinary(HKEY root, const QString& key, const QString& valueName, const QByteArray& bytes);
// Creates the key with its missing parents; an existing key stays as it is.
void CreateRegistryKey(HKEY root, const QString& key);
void DeleteRegistryKey(HKEY root, const QString& key);
void DeleteRegistryValue(HKEY root, const QString& key, const QString& valueName);

} // namespace AccessRegistry
