#include "AtomicFile.h"

#include <QDir>
#include <QSaveFile>

namespace {
bool fail(QSaveFile &file, const QString &reason, QString *error)
{
    if (error)
        *error = QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") + reason;
    file.cancelWriting();
    return false;
}
} // namespace

bool AtomicFile::write(const QString &path, QByteArrayView data, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file, file.errorString(), error);
    if (file.write(data.data(), data.size()) != data.size())
        return fail(file, file.errorString(), error);
    return commit(file, error);
}

bool AtomicFile::commit(QSaveFile &file, QString *error)
{
    // QSaveFile::commit() does not notice a failed flush of its buffer: flush first.
    if (!file.flush())
        return fail(file, file.errorString(), error);
    if (!file.commit()) {
        if (error)
            *error = QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") +
                     file.errorString();
        return false;
    }
    return true;
}
