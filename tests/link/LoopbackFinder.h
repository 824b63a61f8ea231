#pragma once

#include "fcs/app/MatchClockView.h"

#include <QString>

// Discovery as the idle service sees it: robot t is named prefix + (t + 1)
// and answers at 127.0.0.(firstAddress + t).
class LoopbackFinder : public ModuleFinder {
public:
    LoopbackFinder(QString prefix, int firstAddress) : m_prefix(std::move(prefix)), m_first(firstAddress) {}
    static QString NameOf(const QString& prefix, int t) { return prefix + QString::number(t + 1); }
    void RequestRefresh() override {}
    int FindByName(const QString& name, bool& multiple) override
    {
        multiple = false;
        for (int t = 0; t < 4; ++t)
            if (name == NameOf(m_prefix, t))
                return t;
        return -1;
    }
    bool GetAddresses(int index, QString& moduleAddress, QString& localAddress) override
    {
        moduleAddress = QStringLiteral("127.0.0.%1").arg(m_first + index);
        localAddress.clear();
        return true;
    }

private:
    QString m_prefix;
    int m_first;
};
