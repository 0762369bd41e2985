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

// Marks every regular file the process holds open as closed on exec. The
// engine opens a collection file and its lock files without that mark and
// holds flock()s on them; a program started afterwards (a browser opened
// through the desktop, a helper process) would inherit them and keep the
// file locked after we let go of it, so that opening it again fails with
// "Database already opened with engine instance". Called after each attach.
void keepEngineFilesFromChildren();

// Ends the engine's work before the process ends, waiting at most
// `timeoutMs` for its threads. Left to the library's own exit handler, the
// wait has no limit, and a thread the engine still waits for (a stopped
// service, a sweep) can keep the process from ever ending. Attachments made
// afterwards fail. Quiet: the process is ending either way.
void shutdown(unsigned timeoutMs = 5000);

Firebird::IMaster *master();
Firebird::IUtil *util();

// The engine's user name; embedded mode checks no password, but the name
// decides who owns the objects, so every attachment uses the same one.
inline constexpr const char *UserName = "SYSDBA";

} // namespace FbEnvironment
