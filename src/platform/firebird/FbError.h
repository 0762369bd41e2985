#pragma once

#include "platform/KalvorError.h"

namespace Firebird {
class IStatus;
}

// An error reported by the engine: its full message text (all lines of the
// status vector, as the engine formats them), SQLCODE and SQLSTATE.
class FbError : public KalvorError
{
public:
    FbError(const QString &message, int sqlCode = 0, const QString &sqlState = QString(), int gdsCode = 0);

    static FbError fromStatus(Firebird::IStatus *status);

    int sqlCode() const { return m_sqlCode; }
    QString sqlState() const { return m_sqlState; }
    // The first engine error number of the status vector (isc_... code).
    int gdsCode() const { return m_gdsCode; }

private:
    int m_sqlCode;
    QString m_sqlState;
    int m_gdsCode;
};
