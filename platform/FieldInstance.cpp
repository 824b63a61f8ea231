/*
 * Names the field lock file in the instance lock folder after the process's network namespace
 * number and its listen addresses. The same addresses in the same namespace, in any order, give
 * the same name.
 */
#include "platform/FieldInstance.h"

#include "platform/InstanceLock.h"

#include <QDir>

#include <unistd.h>

namespace {
// "net:[4026531840]" names the namespace; its number is enough.
QString networkNamespace()
{
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/net", link, sizeof link - 1);
    QString digits;
    for (ssize_t i = 0; i < n; ++i)
        if (link[i] >= '0' && link[i] <= '9')
            digits += QLatin1Char(link[i]);
    // When the link cannot be read, n is -1 and the loop adds nothing, so the namespace "0" is
    // used.
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}
}

namespace FieldInstance {

QString LockFolder()
{
    return InstanceLock::RuntimeFolder();
}

QString LockPattern()
{
    return QStringLiteral("tervofcs-field-*.lock");
}

QString LockPath(const QStringList& listenAddresses)
{
    QStringList addresses = listenAddresses;
    addresses.sort();
    addresses.removeDuplicates();
    const QString field = addresses.isEmpty() ? QStringLiteral("all") : addresses.join(QLatin1Char('+'));
    return QDir(LockFolder()).filePath(QStringLiteral("tervofcs-field-%1-%2.lock").arg(networkNamespace(), field));
}

}
