#pragma once

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

// The few file system calls that writing a settings file makes, relative to
// open folders so that no step can be sent elsewhere by a renamed or linked
// path. Each returns what the system call returns, with errno set on failure;
// tests put a double in between to make any step fail.
class FileApi {
public:
    virtual ~FileApi() = default;

    virtual int openAt(int folder, const QByteArray& name, int flags, mode_t mode = 0) = 0;
    virtual ssize_t write(int file, const char* data, size_t size) = 0;
    virtual int fsync(int file) = 0;
    virtual int close(int file) = 0;
    virtual int makeFolderAt(int folder, const QByteArray& name, mode_t mode) = 0;
    virtual int renameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) = 0;
    virtual int removeAt(int folder, const QByteArray& name) = 0;
    // Never follows a link: a link is reported as one.
    virtual int statAt(int folder, const QByteArray& name, struct stat* status) = 0;

    // The real calls.
    static FileApi& system();
};
