#pragma once

#include <QString>

namespace Firebird {
class IMaster;
class IUtil;
}

// Process-wide set-up of the embedded engine.
namespace FbEnvironment {

// Sets the engine's lock and temp folders to private folders of the user
// unless the environment already names them. The engine reads them at its
// first call only, and its default lock folder under /tmp is claimed by
// whichever user comes first, locking everybody else out.
void prepare();

// Sets the lock and temp folders explicitly (tests, tools).
void prepareIn(const QString &lockFolder, const QString &tempFolder);

Firebird::IMaster *master();
Firebird::IUtil *util();

// The engine's user name; embedded mode checks no password, but the name
// decides who owns the objects, so every attachment uses the same one.
inline constexpr const char *UserName = "SYSDBA";

} // namespace FbEnvironment
