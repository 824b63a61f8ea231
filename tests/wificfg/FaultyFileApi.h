#pragma once

#include "wificfg/PosixFileApi.h"

#include <QList>
#include <cerrno>
#include <map>

// The real file calls, with one chosen call made to fail as a failing drive
// makes it fail, and a record of the calls in order.
class FaultyFileApi : public PosixFileApi {
public:
    enum class Call { Open, Write, Fsync, Close, MakeFolder, Rename };

    // The nth call (from 1) of that kind fails with error.
    void failOn(Call call, int nth, int error) { m_faults[call] = {nth, error}; }
    // Every write puts other bytes on the drive than it was given, and says it did well.
    bool corruptWrites = false;

    QList<Call> calls;

    int openAt(int folder, const QByteArray& name, int flags, mode_t mode) override
    {
        return failed(Call::Open) ? -1 : PosixFileApi::openAt(folder, name, flags, mode);
    }
    ssize_t write(int file, const char* data, size_t size) override
    {
        if (failed(Call::Write))
            return -1;
        if (!corruptWrites)
            return PosixFileApi::write(file, data, size);
        QByteArray changed(data, qsizetype(size));
        changed[0] = char(changed[0] ^ 0x20);
        return PosixFileApi::write(file, changed.constData(), size);
    }
    int fsync(int file) override { return failed(Call::Fsync) ? -1 : PosixFileApi::fsync(file); }
    int close(int file) override
    {
        // A failed close still closes: the error is what the drive said about the data.
        const bool fails = failed(Call::Close);
        const int result = PosixFileApi::close(file);
        if (fails)
            errno = m_lastError;
        return fails ? -1 : result;
    }
    int makeFolderAt(int folder, const QByteArray& name, mode_t mode) override
    {
        return failed(Call::MakeFolder) ? -1 : PosixFileApi::makeFolderAt(folder, name, mode);
    }
    int renameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) override
    {
        return failed(Call::Rename) ? -1 : PosixFileApi::renameAt(fromFolder, from, toFolder, to);
    }

private:
    bool failed(Call call)
    {
        calls << call;
        const auto fault = m_faults.find(call);
        if (fault == m_faults.end() || --fault->second.first != 0)
            return false;
        m_lastError = fault->second.second;
        errno = m_lastError;
        return true;
    }

    std::map<Call, std::pair<int, int>> m_faults;
    int m_lastError = 0;
};
