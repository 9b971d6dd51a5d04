#pragma once

#include <QByteArray>
#include <QString>

// The server's data folder: made 0700 when missing, refused when another user owns it or
// others may write it, and every write of a document goes through a descriptor of the
// documents folder with O_NOFOLLOW and an atomic rename, so a link planted in the folder is
// never written through.
class DataFolder
{
public:
    DataFolder() = default;
    ~DataFolder();
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;

    // Makes or checks the folder and its "documents" folder; false with the reason.
    bool open(const QString &path, QString *error);
    QString path() const { return m_path; }
    // A path inside the folder for a file kept there (the database); false with the reason
    // when that name is a link or not a plain file.
    bool checkPlainFile(const QString &name, QString *error) const;

    bool writeDocument(qint64 id, const QByteArray &body, QString *error) const;
    bool readDocument(qint64 id, QByteArray *body) const;

private:
    QString m_path;
    int m_documentsFd = -1;
};
