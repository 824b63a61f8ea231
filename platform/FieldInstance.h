#pragma once

#include <QString>
#include <QStringList>

// Where tervofcs keeps the lock that allows one running copy per user and
// field. A field is the set of addresses discovery listens on (all the PC's
// interfaces when none is given) in one network namespace: the same address
// in another namespace is another field.
namespace FieldInstance {

QString LockPath(const QStringList& listenAddresses);
// The folder and wildcard that match the locks of every field, for TervoDbLg.
QString LockFolder();
QString LockPattern();

}
