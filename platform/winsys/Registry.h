#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

// The registry, kept as text files:
// - the user's file `registry.ini` in the installation root holds every hive;
// - an optional machine file (MachineRegistryPath(), by default /etc/zx6/registry.ini, normally
//   writable by root only) holds machine-wide values of HKEY_LOCAL_MACHINE and
//   HKEY_CLASSES_ROOT. For those two hives a value or key of the machine file hides the user's
//   one, and writes and deletions go to the machine file: when it cannot be written they change
//   nothing, as a refused write to the machine registry changes nothing.
//
// File format (UTF-8, one key per section, keys and value names matched without regard to case):
//
//     ; comment
//     [HKEY_CURRENT_USER\Control Panel\International]
//     sDecimal=sz:,
//     DISPLAY=dword:00000001
//     Blob=hex:01,ff,20
//
// A section names a key by its full path, hive first. A value line is `name=type:data` with the
// types `sz` (text), `dword` (eight hexadecimal digits) and `hex` (bytes, comma-separated). In a
// name, "%", "=", "[", "]", ";", line breaks and NUL are written as "%XX"; in text data "%", line
// breaks and NUL are. The empty value name (the key's default value) is written "@". A key with no
// values is a section with no lines; a key's parents exist as soon as the key does.
//
// As in the original, no routine reports a failure: reads give the default, writes that cannot be
// made leave the registry unchanged (and are logged).
namespace winsys {

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Native path of the user's registry file.
QString UserRegistryPath();
// Native path of the machine file: the one set by SetMachineRegistryPath, else $ZX6_MACHINE_REGISTRY,
// else /etc/zx6/registry.ini.
QString MachineRegistryPath();
// An empty path goes back to the default.
void SetMachineRegistryPath(const QString& nativePath);

// A DWORD value; `defaultValue` when the key or the value is missing or the value is of another type.
int32_t ReadRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t defaultValue = 0);
// A text value up to its first NUL; `defaultValue` when missing or of another type.
QString ReadRegistryString(HKEY root, const QString& key, const QString& valueName,
                           const QString& defaultValue = {});
// A binary value as a QByteArray; when missing or of another type, `defaultValue` if it holds a
// byte array, else the number 0.
QVariant ReadRegistryBinary(HKEY root, const QString& key, const QString& valueName,
                            const QVariant& defaultValue = {});

// Each write creates the key and its parents when missing.
void WriteRegistryString(HKEY root, const QString& key, const QString& valueName, const QString& text);
void WriteRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t number);
void WriteRegistryBinary(HKEY root, const QString& key, const QString& valueName, const QByteArray& bytes);
// Creates the key (and parents); an existing key is left unchanged.
void CreateRegistryKey(HKEY root, const QString& key);
// Deletes the key with its values and its subkeys.
void DeleteRegistryKey(HKEY root, const QString& key);
void DeleteRegistryValue(HKEY root, const QString& key, const QString& valueName);

bool RegistryKeyExists(HKEY root, const QString& key);
// Names of the direct subkeys and of the values of a key, as written, in file order.
QStringList RegistrySubKeys(HKEY root, const QString& key);
QStringList RegistryValueNames(HKEY root, const QString& key);

// A text value read from the machine file only: for machine policy that a user must not be able
// to set for himself in his own file.
QString ReadMachineRegistryString(HKEY root, const QString& key, const QString& valueName,
                                  const QString& defaultValue = {});

} // namespace winsys
