/*
 * Declares the POSIX-backed FileApi: each override returns what its system call returns, -1 with
 * errno set on failure, and openAt's mode defaults to 0, which only matters together with O_CREAT.
 */
#pragma once

#include "wificfg/FileApi.h"

// FileApi straight onto the POSIX calls.
class PosixFileApi : public FileApi {
public:
    int openAt(int folder, const QByteArray& name, int flags, mode_t mode = 0) override;
    ssize_t write(int file, const char* data, size_t size) override;
    int fsync(int file) override;
    int close(int file) override;
    int makeFolderAt(int folder, const QByteArray& name, mode_t mode) override;
    int renameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) override;
    int removeAt(int folder, const QByteArray& name) override;
    int statAt(int folder, const QByteArray& name, struct stat* status) override;
};
